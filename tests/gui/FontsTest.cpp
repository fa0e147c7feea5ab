/*
 * Checks how VKFontInfo descriptors resolve a family, style and height to an embedded face in
 * VKFontInfo::fts_, to an installed face or to the fallback, and that the shared descriptors of
 * both look-and-feels keep their values. hasGlyph tells a real outline from the shape a face draws
 * for characters it lacks, so the coverage test can show which characters each embedded face
 * holds. drawText and sameImage compare renderings pixel by pixel to show that classic family
 * names draw the embedded faces. LanguageScope sets VKLocalisedStrings::langType_ for one scope
 * and puts the old value back, so the language-dependent fonts can be checked without changing
 * later tests.
 */
#include "GuiTestSupport.h"

#include "base/VKLocalisedStrings.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKFontInfo.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <gtest/gtest.h>

namespace
{
// True when the font has an outline of its own for the character: not empty and not the shape it
// draws for a character it lacks.
bool hasGlyph (const juce::Font& font, juce::juce_wchar c)
{
    // Lays the single character out at the origin and turns it into one path, so two characters
    // can be compared by their outlines.
    const auto outline = [&font] (juce::juce_wchar ch) {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (ch), 0.0f, 0.0f);
        juce::Path p;
        glyphs.createPath (p);
        return p;
    };
    const auto path = outline (c);
    const auto missing = outline (0xe0ff); // a private-use character no face here has
    // When the face draws nothing for a missing character, any non-empty outline counts. Otherwise
    // the outline must differ in bounds from the missing-character shape, so a real glyph whose
    // box happens to equal that shape is counted as missing.
    return ! path.isEmpty() && (missing.isEmpty() || path.getBounds() != missing.getBounds());
}

// Every call draws the same text at the same size and position into a 160 x 24 white image, so two
// fonts give identical images only when their glyphs are the same.
juce::Image drawText (const juce::Font& font)
{
    return GuiTest::render (160, 24, juce::Colours::white, [&] (juce::Graphics& g) {
        g.setColour (juce::Colours::black);
        g.setFont (font);
        g.drawSingleLineText ("Grimward 9-string", 2, 17);
    });
}

// Walks the size of `a` only, so `b` must be at least as large; drawText makes both the same size.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

struct LanguageScope
{
    // Saves the current language before overwriting it, so nested scopes unwind in reverse order.
    explicit LanguageScope (int language) : saved (VKLocalisedStrings::langType_) { VKLocalisedStrings::langType_ = language; }
    ~LanguageScope() { VKLocalisedStrings::langType_ = saved; }
    int saved;
};
} // namespace

TEST (Fonts, DescriptorsFindEmbeddedThenInstalledFacesElseTheFallback)
{
    // The installed-face cases below depend on this family being present, so the test stops here
    // without it.
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("DejaVu Sans")); // fonts-dejavu-core

    struct Case
    {
        const char* family;
        const char* style;
        float height;
        const char* expectFamily;
        const char* expectStyle;
        float expectHeight;
        int expectIndex;
    };
    // An index of -1 marks a face that is not embedded. Every miss lands on the same fallback,
    // STHeiTi Light at 13, whatever height was asked for.
    const Case cases[] = {
        { "Helvetica", "Regular", 12.0f, "Helvetica", "Regular", 12.0f, 3 },
        { "VornakSoundTab", "Bold", 20.0f, "VornakSoundTab", "Bold", 20.0f, 8 },
        { "DINPro", "Light", 12.0f, "STHeiTi", "Light", 13.0f, -1 },
        { "DINPro", "regular", 12.0f, "STHeiTi", "Light", 13.0f, -1 },  // embedded pairs match exactly
        { "dejavu sans", "Book", 11.0f, "dejavu sans", "Book", 11.0f, -1 }, // installed, other letter case
        { "DejaVu Sans", "Heavy", 11.0f, "STHeiTi", "Light", 13.0f, -1 }, // installed without that style
        { "No Such Family", "Regular", 30.0f, "STHeiTi", "Light", 13.0f, -1 },
    };
    for (const auto& c : cases)
    {
        const VKFontInfo info (c.family, c.style, c.height);
        EXPECT_EQ (info.family, c.expectFamily) << c.family << " " << c.style;
        EXPECT_EQ (info.style, c.expectStyle) << c.family << " " << c.style;
        EXPECT_FLOAT_EQ (info.height, c.expectHeight) << c.family << " " << c.style;
        EXPECT_EQ (info.typefaceIndex, c.expectIndex) << c.family << " " << c.style;
    }

    const VKFontInfo tab ("VornakSoundTab", "Bold", 20.0f);
    EXPECT_FLOAT_EQ (tab.getFont().getHeight(), 20.0f);
    // Comparing typeface pointers shows that the descriptor draws the embedded typeface object
    // itself, not a second load of the same font.
    EXPECT_EQ (tab.getFont().getTypefacePtr(), VKFontInfo::fts_[8].getTypefacePtr());
    // A height of zero is raised to 0.1 rather than kept.
    EXPECT_FLOAT_EQ (VKFontInfo ("Helvetica", "Regular", 0.0f).getFont().getHeight(), 0.1f);
}

TEST (Fonts, SharedDescriptorsKeepTheirFamiliesStylesAndSizes)
{
    struct Case
    {
        const VKSharedFontInfo& info;
        const char* family;
        const char* style;
        float height;
        int index;
    };
    const Case cases[] = {
        { VKLookAndFeelV1::widgetFontInfo_, "DINPro", "Regular", 16.0f, 0 },
        { VKLookAndFeelV1::tabFontInfo_, "VornakSoundTab", "Regular", 16.0f, 8 },
        // 12.5 rather than 12: the embedded Helvetica's em is 10 pixels then, the least a user reads.
        { VKLookAndFeelWhite::textENFontInfo_, "Helvetica", "Regular", 12.5f, 3 },
        { VKLookAndFeelWhite::smallTitleENFontInfo_, "Helvetica", "Bold", 12.5f, 4 },
        { VKLookAndFeelWhite::titleENFontInfo_, "HelveticaNeue LT 67 MdCn", "Regular", 18.0f, 5 },
        { VKLookAndFeelWhite::textCNFontInfo_, "FZHei-B01T", "Regular", 12.0f, 6 },
        { VKLookAndFeelWhite::smallTitleCNFontInfo_, "FZDaHei-B02T", "Regular", 14.0f, 7 },
        { VKLookAndFeelWhite::titleCNFontInfo_, "FZDaHei-B02T", "Regular", 16.0f, 7 },
        { VKLookAndFeelWhite::textSliderFontInfo_, "DINPro", "Medium", 16.0f, 1 },
    };
    for (const auto& c : cases)
    {
        const VKFontInfo& info = c.info;
        EXPECT_EQ (info.family, c.family);
        EXPECT_EQ (info.style, c.style) << c.family;
        EXPECT_FLOAT_EQ (info.height, c.height) << c.family;
        EXPECT_EQ (info.typefaceIndex, c.index) << c.family;
    }

    // A copy at another height leaves the shared entry alone.
    const auto widget = VKLookAndFeelV1::widgetFontInfo_.getFont();
    EXPECT_FLOAT_EQ (widget.getHeight(), 16.0f);
    EXPECT_EQ (widget.getTypefacePtr(), VKFontInfo::fts_[0].getTypefacePtr());
    // The embedded entry stays at its own height of 14 while the shared descriptor serves 16.
    EXPECT_FLOAT_EQ (VKFontInfo::fts_[0].getHeight(), 14.0f);
    EXPECT_EQ (VKLookAndFeelWhite::textColour_, juce::Colour (0xff000000));
    EXPECT_EQ (VKLookAndFeelWhite::titleColour_, juce::Colour (0xff3c3c3c));
}

TEST (Fonts, EmbeddedFacesCoverTheirCharacters)
{
    // Faces 0 to 7 are text faces and each must hold a Latin letter. Face 8 is the tab glyph face
    // and is checked on its own below.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE (hasGlyph (VKFontInfo::fts_[i], 'A')) << "face " << i;
    for (int i : { 6, 7 })
        EXPECT_TRUE (hasGlyph (VKFontInfo::fts_[i], 0x4e2d)) << "face " << i; // a common hanzi
    // Faces 6 and 7 are the same typeface object, so the two CN descriptors load it once.
    EXPECT_EQ (VKFontInfo::fts_[6].getTypefacePtr(), VKFontInfo::fts_[7].getTypefacePtr()); // one shared copy

    // Every character the tab view draws with the glyph font, and nothing it does not provide.
    const juce::String tabCharacters = juce::String ("()0123456789:;<=>?ABCDEFGHIJabcdefghiklmnopqrstuvwxy")
                                       + juce::String::charToString (0x037e);
    const auto& tab = VKFontInfo::fts_[8];
    EXPECT_EQ (tab.getTypefaceName(), "VornakSoundTab");
    for (auto c : tabCharacters)
        EXPECT_TRUE (hasGlyph (tab, c)) << "tab glyph " << juce::String::charToString (c);
    // A letter outside the tab set must fail, which shows hasGlyph rejects the face's
    // missing-character shape.
    EXPECT_FALSE (hasGlyph (tab, 'Z'));

    // A sheet of the faces for a person to look at.
    GuiTest::save (GuiTest::render (900, 520, juce::Colours::white, [&] (juce::Graphics& g) {
                       g.setColour (juce::Colours::black);
                       for (int i = 0; i < 8; ++i)
                       {
                           // A copy, so setting the height here leaves the shared entry untouched.
                           auto f = VKFontInfo::fts_[i];
                           f.setHeight (22.0f);
                           g.setFont (f);
                           g.drawSingleLineText (juce::String (i) + "  " + f.getTypefaceName() + " " + f.getTypefaceStyle()
                                                     + "  Grimward 0123 " + juce::String::fromUTF8 ("\xe4\xb8\xad\xe6\x96\x87"),
                                                 10, 30 + 40 * i);
                       }
                       // The tab set is drawn in two rows split after 27 characters, ending the
                       // first row at "I", so the large glyphs fit the 900-pixel sheet.
                       auto t = tab;
                       t.setHeight (50.0f);
                       g.setFont (t);
                       g.drawSingleLineText (tabCharacters.substring (0, 27), 10, 400);
                       g.drawSingleLineText (tabCharacters.substring (27), 10, 480);
                   }),
                   "fonts-embedded");
    // Face 0 has no hanzi, which shows the hanzi check above tells the faces apart.
    EXPECT_FALSE (hasGlyph (VKFontInfo::fts_[0], 0x4e2d));
}

TEST (Fonts, ClassicFamilyNamesDrawTheEmbeddedFaces)
{
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("DejaVu Sans")); // fonts-dejavu-core

    // The reference image drawn with an installed face. Each case must differ from it, so a name
    // that silently drew the system font would fail.
    const auto dejaVu = drawText (juce::Font ("DejaVu Sans", 12.0f, juce::Font::plain));
    struct Case
    {
        juce::Font asked;
        int face;
    };
    const Case cases[] = {
        { juce::Font ("Helvetica", 12.0f, juce::Font::plain), 3 },
        { juce::Font ("Arial", 12.0f, juce::Font::plain), 3 },
        { juce::Font ("Verdana", 12.0f, juce::Font::plain), 3 },
        { juce::Font (12.0f), 3 },
        { juce::Font ("Helvetica", 12.0f, juce::Font::bold), 4 },
        { juce::Font ("STHeiTi", "Light", 12.0f), 6 },
    };
    for (const auto& c : cases)
    {
        auto embedded = VKFontInfo::fts_[c.face];
        embedded.setHeight (12.0f);
        const auto asked = drawText (c.asked);
        // Identical pixels with the embedded face at the same height show that the name was
        // redirected to that face.
        EXPECT_TRUE (sameImage (asked, drawText (embedded))) << c.asked.getTypefaceName();
        EXPECT_FALSE (sameImage (asked, dejaVu)) << c.asked.getTypefaceName();
    }
    GuiTest::save (drawText (juce::Font ("Helvetica", 12.0f, juce::Font::plain)), "font-helvetica-12");
}

TEST (Fonts, ChineseInterfaceTakesTheCNFaces)
{
    auto& white = VKLookAndFeelWhite::getDefault();
    juce::TextButton button;
    juce::Label label;
    const auto en = VKFontInfo::fts_[3].getTypefacePtr();
    const auto cn = VKFontInfo::fts_[6].getTypefacePtr();
    {
        // Chinese in the sense this test uses. Leaving the block restores the language that was
        // set before it.
        LanguageScope chinese (1);
        EXPECT_EQ (white.getTextButtonFont (button, 20).getTypefacePtr(), cn);
        EXPECT_EQ (VKLookAndFeelWhite::getTextFont().getTypefacePtr(), cn);
        // Menus, combo boxes and labels stay on the EN text face in every language.
        EXPECT_EQ (white.getPopupMenuFont().getTypefacePtr(), en);
        EXPECT_EQ (white.getLabelFont (label).getTypefacePtr(), en);
    }
    // Lasts to the end of the test and then restores the language that was active when the test
    // began.
    LanguageScope english (0);
    EXPECT_EQ (white.getTextButtonFont (button, 20).getTypefacePtr(), en);
}

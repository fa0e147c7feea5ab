/*
 * Tests three skins (look-and-feel classes): the base skin, the main skin (V1) and the white skin.
 * They check colour tables, font and item sizes, the drawing of popup menu items, combo boxes,
 * scrollbars, tooltips and table headers, and how menu and tooltip text is split into parts. Each
 * skin is a shared instance from getDefault(). Drawing is checked by rendering one skin call into
 * an image with GuiTest::render and sampling pixels or dark-column extents. getTooltipBounds
 * stores its chosen corner in the skin's tooltipCorner, so each test reads that field straight
 * after the call.
 */
#include "GuiTestSupport.h"

#include "EditorShots.h"
#include "base/VKLocalisedStrings.h"
#include "gui/lookandfeel/VKFontInfo.h"
#include "gui/lookandfeel/VKLookAndFeel.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataCommon.h>
#include <gtest/gtest.h>

namespace
{
// One row of a colour table: a JUCE colour id and the ARGB value the skin must return for it,
// written as one 32-bit number.
struct ColourCase
{
    int id;
    juce::uint32 argb;
};

// Checks every row with EXPECT rather than ASSERT, so all wrong entries in a table are reported in
// one run. Each message gives the skin's name and the id in hex, so the failing row can be found
// in the table.
void expectColours (juce::LookAndFeel& skin, std::initializer_list<ColourCase> table, const char* name)
{
    for (const auto& c : table)
        EXPECT_EQ (skin.findColour (c.id).getARGB(), c.argb) << name << " colour id 0x" << juce::String::toHexString (c.id);
}

// Scans whole columns, starting at the left or the right edge, and returns the x of the first
// column holding a pixel darker than brightness 0.5. It returns -1 if there is none. From the
// right in a 200-wide image, i 0 checks x 199, i 1 checks x 198, and so on, so the result marks
// the outer edge of the ink on that side.
int darkestColumn (const juce::Image& image, bool fromLeft)
{
    for (int i = 0; i < image.getWidth(); ++i)
    {
        const int x = fromLeft ? i : image.getWidth() - 1 - i;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getBrightness() < 0.5f)
                return x;
    }
    return -1;
}

// A combo box that also carries the VKSelfDrawingComboBox base, so positionComboBoxText can be
// called with it and its effect on the label checked.
struct SelfDrawing : juce::ComboBox, VKSelfDrawingComboBox
{
};
} // namespace

TEST (Skins, ColourTablesAsDesigned)
{
    expectColours (VKLookAndFeel::getDefault(),
                   { { 0x1000600, 0xff000000 }, { 0x1000700, 0xffd2d2d2 }, { 0x1000800, 0xff000000 }, { 0x1000900, 0xffffffff },
                     { 0x1001b00, 0xff006092 }, { 0x1001c10, 0xff00b0ec }, { 0x1001c00, 0xffe8e8e8 }, { 0x1000400, 0xff006092 },
                     { 0x1000401, 0xff1c1616 }, { 0x1000300, 0xff1c1616 }, { 0x1000281, 0xffffffff }, { 0x1000103, 0xffe8e8e8 },
                     { 0x1000102, 0xffe8e8e8 }, { 0x1000100, 0xff3c3737 }, { 0x1000101, 0xff3c3737 }, { 0x1000200, 0x0cffffff },
                     { 0x1000202, 0xff316ac5 }, { 0x1000203, 0xffffffff }, { 0x1000205, 0xff00b0ec }, { 0x1000c00, 0x7fd7aa5f },
                     { 0x1000d00, 0x0cffffff }, { 0x1000b00, 0x0cffffff }, { 0x1000a00, 0xffffffff }, { 0x1000e00, 0x7fd7aa5f },
                     { 0x1002810, 0xff494545 }, { 0x1002800, 0x00000000 } },
                   "base");
    expectColours (VKLookAndFeelV1::getDefault(),
                   { { 0x1001b00, 0xffd2d2d2 }, { 0x1001c10, 0xffffffff }, { 0x1001c00, 0xff000000 }, { 0x1000700, 0xffeeeeee },
                     { 0x1000900, 0xffaae2f7 }, { 0x1000600, 0xff000000 }, { 0x1000a00, 0xffdcdcdc }, { 0x1000c00, 0xffffffff },
                     { 0x1000b00, 0xffd2d2d2 }, { 0x1000281, 0xffdcdcdc }, { 0x1000201, 0xffffffff }, { 0x1000200, 0x00000000 },
                     { 0x1000202, 0xff006088 }, { 0x1000203, 0xffffffff }, { 0x1000205, 0x00ffffff }, { 0x1000206, 0x00000000 },
                     { 0x1001400, 0xffffffff }, { 0x1000103, 0xffdcdcdc }, { 0x1000400, 0xff3c3c3c } },
                   "main");
    expectColours (VKLookAndFeelWhite::getDefault(),
                   { { 0x1001b00, 0xf2262121 }, { 0x1001c10, 0xff006092 }, { 0x1001c00, 0xffe8e8e8 }, { 0x1000700, 0xfff6f6f6 },
                     { 0x1000900, 0xffaae2f7 }, { 0x1000600, 0xff000000 }, { 0x1000a00, 0xff000000 }, { 0x1000c00, 0xffffffff },
                     { 0x1000b00, 0xffd2d2d2 }, { 0x1000281, 0xff000000 }, { 0x1000201, 0xff00b0ec }, { 0x1000200, 0x00000000 },
                     { 0x1000202, 0xff00b0ec }, { 0x1000203, 0xffffffff }, { 0x1000205, 0x00ffffff }, { 0x1000206, 0x00000000 },
                     { 0x1001400, 0xff0000ff }, { 0x1002800, 0x00ffffff }, { 0x1000103, 0xff000000 }, { 0x1006501, 0xff000000 },
                     { 0x1000300, 0xfffafafa }, { 0x1000400, 0xbf000000 } },
                   "white");
    // Ids the white skin does not set keep the main skin's.
    EXPECT_EQ (VKLookAndFeelWhite::getDefault().findColour (juce::TextEditor::highlightedTextColourId).getARGB(), 0xffffffffu);
    // These ids are compared with the main skin's live values rather than fixed numbers, so a
    // change to the main skin does not have to be repeated here.
    for (int id : { (int) juce::TextButton::buttonColourId, (int) juce::TextButton::buttonOnColourId, (int) juce::TextButton::textColourOffId,
                    (int) juce::ComboBox::arrowColourId, (int) juce::ComboBox::buttonColourId, (int) juce::ScrollBar::trackColourId,
                    (int) juce::ListBox::outlineColourId, (int) juce::ListBox::textColourId, (int) juce::Label::backgroundColourId,
                    (int) juce::PopupMenu::highlightedTextColourId, (int) juce::Slider::thumbColourId, (int) juce::AlertWindow::backgroundColourId,
                    (int) juce::TextEditor::shadowColourId, (int) juce::ToggleButton::tickColourId })
        EXPECT_EQ (VKLookAndFeelWhite::getDefault().findColour (id).getARGB(), VKLookAndFeelV1::getDefault().findColour (id).getARGB())
            << "colour id 0x" << juce::String::toHexString (id);
}

TEST (Skins, BaseSkinEdgeCases)
{
    auto& skin = VKLookAndFeel::getDefault();
    juce::TextButton button;
    // Heights 16 and 17 give fonts of 12 and 15, so a shift of the size boundary by one breaks one
    // of the two checks.
    EXPECT_FLOAT_EQ (skin.getTextButtonFont (button, 16).getHeight(), 12.0f);
    EXPECT_FLOAT_EQ (skin.getTextButtonFont (button, 17).getHeight(), 15.0f);
    EXPECT_EQ (skin.getTextButtonFont (button, 17).getTypefaceName(), "Verdana");

    // With or without a separator, the base skin sets the height to 15 and returns the width it
    // was given (80) unchanged.
    for (bool separator : { false, true })
    {
        int w = 80, h = 0;
        skin.getIdealPopupMenuItemSize ("Item", separator, 20, w, h);
        EXPECT_EQ (h, 15);
        EXPECT_EQ (w, 80);
    }

    // A title bar 20 high: an 18-wide close button at the right, 4 pixels in.
    juce::DocumentWindow window ("w", juce::Colours::black, 0, false);
    juce::TextButton close, maximise;
    // Title bar at x 10, y 0, 300 wide and 20 high, with no minimise button. The close button is
    // expected at 10 + 300 - 18 - 4 = 288.
    skin.positionDocumentWindowButtons (window, 10, 0, 300, 20, nullptr, &maximise, &close, true);
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (10 + 300 - 18 - 4, 0, 18, 20));
    // The maximise button sits one button width plus the same 4-pixel gap further left: 288 - 22 =
    // 266.
    EXPECT_EQ (maximise.getX(), close.getX() - 18 - 4);

    // A disabled combo box still draws its arrows, at 30 % of the arrow colour's alpha.
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible (box);
    box.setColour (juce::ComboBox::arrowColourId, juce::Colours::white);
    box.setColour (juce::ComboBox::backgroundColourId, juce::Colours::black);
    for (bool enabled : { true, false })
    {
        // The box is disabled through its parent, because a JUCE component counts as disabled when
        // any parent is.
        parent.setEnabled (enabled);
        const auto image = GuiTest::render (40, 20, juce::Colours::black, [&] (juce::Graphics& g) {
            skin.drawComboBox (g, 40, 20, false, 20, 0, 20, 20, box);
        });
        // A white arrow over black shows the arrow's alpha as brightness: 1.0 when enabled, and
        // about 0.3 when the 30 % alpha is blended over black.
        const auto arrow = image.getPixelAt (30, 7); // inside the upper triangle
        EXPECT_NEAR (arrow.getBrightness(), enabled ? 1.0f : 0.3f, 0.03f) << "enabled " << enabled;
    }

    // An icon without pixels in the title bar draws as no icon instead of dividing by zero.
    juce::Image noPixels;
    const auto bar = GuiTest::render (200, 24, juce::Colours::black, [&] (juce::Graphics& g) {
        skin.drawDocumentWindowTitleBar (window, g, 200, 24, 0, 200, &noPixels, true);
    });
    // Only a completed render with a valid image is required; what the bar looks like is not
    // checked.
    EXPECT_TRUE (bar.isValid());
}

TEST (Skins, MainSkinMenuItemsAndBoxes)
{
    auto& skin = VKLookAndFeelV1::getDefault();

    // Sizes: 24 high; separators 150 wide; text width + 44; mode items from their translation in
    // the CN text face.
    struct SizeCase
    {
        const char* text;
        bool separator;
        int width;
    };
    // The expected width is the string width rounded up, plus 44. A text 50.2 pixels wide gives 51
    // + 44 = 95.
    const auto widthIn = [] (const juce::Font& f, const juce::String& t) { return (int) std::ceil (f.getStringWidthFloat (t)) + 44; };
    // Mode items are measured in their translated text with the white skin's CN text font, not the
    // menu's own font. Separators are always 150 wide whatever their text.
    const SizeCase sizes[] = {
        { "", true, 150 },
        { "Open Riff...", false, widthIn (VKLookAndFeelV1::widgetFontInfo_.getFont(), "Open Riff...") },
        { "LMSLIDE", false, widthIn (VKLookAndFeelWhite::textCNFontInfo_.getFont(), juce::translate ("LMSLIDE")) },
        { "lmSlide", false, widthIn (VKLookAndFeelWhite::textCNFontInfo_.getFont(), juce::translate ("lmSlide")) },
    };
    for (const auto& c : sizes)
    {
        int w = 0, h = 0;
        // The standard height of 17 is passed in, yet the main skin returns 24 for every case.
        skin.getIdealPopupMenuItemSize (c.text, c.separator, 17, w, h);
        EXPECT_EQ (h, 24) << c.text;
        EXPECT_EQ (w, c.width) << c.text;
    }
    // Matching ignores case but needs the whole word, so a trailing "s" is enough to reject it.
    EXPECT_TRUE (VKLookAndFeelV1::isModeItem ("LmSlIdE"));
    EXPECT_FALSE (VKLookAndFeelV1::isModeItem ("lmSlides"));

    const juce::Colour background (0xffeeeeee);
    // Renders one 200 x 24 item labelled "Item", with no shortcut text, icon or text colour.
    const auto item = [&] (bool separator, bool active, bool highlighted, bool ticked, bool sub) {
        return GuiTest::render (200, 24, background, [&] (juce::Graphics& g) {
            skin.drawPopupMenuItem (g, { 0, 0, 200, 24 }, separator, active, highlighted, ticked, sub, "Item", {}, nullptr, nullptr);
        });
    };
    // A separator is a thin rule across the middle of its gap, clear of the edges.
    const auto rule = item (true, true, true, true, true);
    EXPECT_FALSE (GuiTest::near (rule.getPixelAt (100, 12), background, 4));
    EXPECT_TRUE (GuiTest::near (rule.getPixelAt (100, 6), background));
    EXPECT_TRUE (GuiTest::near (rule.getPixelAt (2, 12), background));
    // Ticked: the cyan square at (2, 1); unticked: nothing there.
    EXPECT_TRUE (GuiTest::near (item (false, true, false, true, false).getPixelAt (4, 3), juce::Colour (0xff00b0ec), 12));
    EXPECT_TRUE (GuiTest::near (item (false, true, false, false, false).getPixelAt (4, 3), background));
    // Inactive: the same square at 30 %.
    const auto faded = item (false, false, false, true, false).getPixelAt (4, 3);
    // The expected colour is the background moved 30 % of the way toward the cyan, which is the
    // square drawn at 30 % alpha over the background.
    EXPECT_TRUE (GuiTest::near (faded, background.interpolatedWith (juce::Colour (0xff00b0ec), 0.3f), 12));
    // Highlighted: the pale cyan inside the one-pixel margin, not on it.
    const auto lit = item (false, true, true, false, false);
    // The highlight fill is the pale cyan that also appears in the main skin's table. Column 0
    // stays background because the fill keeps a one-pixel margin.
    EXPECT_TRUE (GuiTest::near (lit.getPixelAt (100, 12), juce::Colour (0xffaae2f7), 2));
    EXPECT_TRUE (GuiTest::near (lit.getPixelAt (0, 12), background));
    // Sub-menu: the chevron lies right of x 168 and the text stops before it.
    const auto sub = item (false, true, false, false, true);
    EXPECT_GE (darkestColumn (sub, false), 168);
    EXPECT_LT (darkestColumn (sub, false), 200);
    // A reference render draws "Item" at x 0 in the popup menu font. The item's text must begin
    // exactly 28 pixels further right than that text.
    EXPECT_EQ (darkestColumn (sub, true), 28 + darkestColumn (GuiTest::render (200, 24, background, [&] (juce::Graphics& g) {
                                                   g.setColour (juce::Colours::black);
                                                   g.setFont (skin.getPopupMenuFont());
                                                   g.drawFittedText ("Item", 0, 1, 140, 22, juce::Justification::centredLeft, 1);
                                               }), true));

    // Combo-box labels.
    struct BoxCase
    {
        const char* name;
        int width;
        int labelWidth;
        float fontHeight;
    };
    // Boxes under 60 wide give the label the full width (59 gives 59). From 60 up, 20 pixels are
    // left for the arrow (60 gives 40, 80 gives 60). The two sequencer box names get a 14-high
    // font; name matching is case-sensitive, so the upper-case name keeps 16.
    const BoxCase boxes[] = {
        { "box", 59, 59, 16.0f },
        { "box", 60, 40, 16.0f },
        { "seqQuantizeBox", 80, 60, 14.0f },
        { "seqTimeSignatureBox", 80, 60, 14.0f },
        { "SEQQUANTIZEBOX", 80, 60, 16.0f },
    };
    for (const auto& c : boxes)
    {
        juce::ComboBox box (c.name);
        box.setSize (c.width, 20);
        juce::Label label;
        skin.positionComboBoxText (box, label);
        EXPECT_EQ (label.getWidth(), c.labelWidth) << c.name << " " << c.width;
        EXPECT_FLOAT_EQ (label.getFont().getHeight(), c.fontHeight) << c.name;
    }
    SelfDrawing selfDrawing;
    selfDrawing.setSize (100, 20);
    juce::Label hidden;
    // For a self-drawing combo box, the label is given empty bounds.
    skin.positionComboBoxText (selfDrawing, hidden);
    EXPECT_TRUE (hidden.getBounds().isEmpty());

    // A hovered scrollbar thumb of 0xff3c3c3c lightens to 0xff636363.
    juce::ScrollBar bar (true);
    // The bar uses the skin so that drawScrollbar reads the thumb colour through it. This is
    // undone before the bar goes out of scope.
    bar.setLookAndFeel (&skin);
    for (bool over : { false, true })
    {
        const auto image = GuiTest::render (15, 100, juce::Colours::black, [&] (juce::Graphics& g) {
            // The thumb starts at 20 and is 40 long, so the sample at y 40 falls inside it.
            skin.drawScrollbar (g, bar, 0, 0, 15, 100, true, 20, 40, over, false);
        });
        EXPECT_EQ (image.getPixelAt (7, 40).getARGB(), over ? 0xff636363u : 0xff3c3c3cu);
    }
    bar.setLookAndFeel (nullptr);
}

TEST (Skins, MenuItemsShowTheirKeysInAColumnOfTheirOwn)
{
    struct Case
    {
        const char* text;
        const char* name;
        const char* keys;
    };
    // Trailing bracketed keys move to the keys column. A second bracket is read as a held modifier
    // ("2 or hold Shift"). A bracket holding a word that is not keys, or text that is nothing but
    // a bracket, stays in the name.
    const Case cases[] = {
        { "Undo (Ctrl + Z)", "Undo", "Ctrl + Z" },
        { "Move (2)(Shift)", "Move", "2 or hold Shift" },
        { "Split (3)(Ctrl + Alt)", "Split", "3 or hold Ctrl + Alt" },
        { "Delete (Delete)", "Delete", "Delete" },
        { "Select All Notes (Ctrl + A)", "Select All Notes", "Ctrl + A" },
        { "Glue (4)", "Glue", "4" },
        { "Open Riff...", "Open Riff...", "" },
        { "Sus (Sustain)", "Sus (Sustain)", "" }, // a bracket that is not keys stays in the name
        { "(Ctrl + Z)", "(Ctrl + Z)", "" },
    };
    for (const auto& c : cases)
    {
        const auto parts = VKLookAndFeelV1::splitMenuText (c.text);
        EXPECT_EQ (parts.name, c.name) << c.text;
        EXPECT_EQ (parts.keys, c.keys) << c.text;
    }

    // The keys are drawn right-aligned: the item's right end has ink, and the item is wide
    // enough for both columns.
    auto& skin = VKLookAndFeelV1::getDefault();
    int w = 0, h = 0;
    // The item is rendered at exactly its ideal width, so the right-aligned keys must fit inside
    // it.
    skin.getIdealPopupMenuItemSize ("Redo (Ctrl + Shift + Z)", false, 17, w, h);
    const juce::Colour background (0xffeeeeee);
    const auto image = GuiTest::render (w, 24, background, [&] (juce::Graphics& g) {
        skin.drawPopupMenuItem (g, { 0, 0, w, 24 }, false, true, false, false, false, "Redo (Ctrl + Shift + Z)", {}, nullptr, nullptr);
    });
    // Returns true if any pixel in columns x0 to x1 - 1 differs from the background by more than
    // 40.
    const auto inkIn = [&] (int x0, int x1) {
        for (int x = x0; x < x1; ++x)
            for (int y = 0; y < 24; ++y)
                if (! GuiTest::near (image.getPixelAt (x, y), background, 40))
                    return true;
        return false;
    };
    // The keys end somewhere in the last 30 columns but leave the final 7 blank, which shows a
    // right margin.
    EXPECT_TRUE (inkIn (w - 30, w - 8));
    EXPECT_FALSE (inkIn (w - 7, w));

    // A single picture stands centred on its line, ticked or not; a two-frame strip shows the
    // frame of the state.
    juce::Image single (juce::Image::ARGB, 20, 20, true), strip (juce::Image::ARGB, 20, 40, true);
    single.clear (single.getBounds(), juce::Colours::red);
    strip.clear ({ 0, 0, 20, 20 }, juce::Colours::red);
    strip.clear ({ 0, 20, 20, 20 }, juce::Colours::blue);
    for (const bool ticked : { false, true })
    {
        juce::DrawableImage singleIcon (single), stripIcon (strip);
        const auto draw = [&] (juce::Drawable& icon) {
            return GuiTest::render (200, 24, background, [&] (juce::Graphics& g) {
                skin.drawPopupMenuItem (g, { 0, 0, 200, 24 }, false, true, false, ticked, false, "Select (1)", {}, &icon, nullptr);
            });
        };
        const auto a = draw (singleIcon), b = draw (stripIcon);
        // Red at both y 3 and y 20 shows the whole 20-high picture drawn across the 24-high line
        // in either tick state.
        EXPECT_TRUE (GuiTest::near (a.getPixelAt (10, 3), juce::Colours::red)) << ticked;
        EXPECT_TRUE (GuiTest::near (a.getPixelAt (10, 20), juce::Colours::red)) << ticked;
        // The strip's midpoint shows the lower (blue) frame when ticked and the upper (red) frame
        // when not, so only one frame is drawn at a time.
        EXPECT_TRUE (GuiTest::near (b.getPixelAt (10, 12), ticked ? juce::Colours::blue : juce::Colours::red)) << ticked;
    }
}

TEST (Skins, WhiteSkinTooltipPlacement)
{
    auto& skin = VKLookAndFeelWhite::getDefault();
    const juce::Rectangle<int> parent (0, 0, 1600, 1000);
    const juce::String text = "Pick Attack\n*Accent of picked notes";
    const auto layout = skin.layoutTooltipText (text, juce::Colours::black);
    // Bubble size is the text layout's size plus 34 across and 32 down, truncated to int. Empty
    // text therefore gives exactly 34 x 32, as checked below.
    const int tw = (int) (layout.getWidth() + 34.0f), th = (int) (layout.getHeight() + 32.0f);

    struct Case
    {
        juce::Point<int> mouse;
        int corner;
        juce::Point<int> topLeft;
    };
    // The parent is 1600 x 1000 with its centre at (800, 500). Bit 1 of the corner is set when the
    // mouse is right of the centre, and bit 2 when it is below. Bubbles go right by 4 or left by
    // tw + 12, and down by 10 or up by th + 6. For example, (1200, 200) gives corner 1 at (1200 -
    // (tw + 12), 210). The centre itself counts as neither right nor below.
    const Case cases[] = {
        { { 800, 500 }, 0, { 804, 510 } },                     // the centre itself: below right
        { { 1200, 800 }, 3, { 1200 - (tw + 12), 800 - (th + 6) } },
        { { 1200, 200 }, 1, { 1200 - (tw + 12), 210 } },
        { { 300, 800 }, 2, { 304, 800 - (th + 6) } },
        { { 1590, 10 }, 1, { 1590 - (tw + 12), 20 } },
    };
    for (const auto& c : cases)
    {
        const auto bounds = skin.getTooltipBounds (text, c.mouse, parent);
        // tooltipCorner is written by the getTooltipBounds call just before it, so this must stay
        // directly after that call.
        EXPECT_EQ (skin.tooltipCorner, c.corner) << c.mouse.toString();
        EXPECT_EQ (bounds.getPosition(), c.topLeft) << c.mouse.toString();
        EXPECT_EQ (bounds.getWidth(), tw);
    }

    // Pushed back inside the parent on the right; the corner stays.
    ASSERT_LT (tw, 200);
    // The mouse is left of this parent's centre, so corner 0 places the bubble to the right, and
    // the bubble is then shifted left until its right edge is the parent's 200.
    const auto pushed = skin.getTooltipBounds (text, { 100, 10 }, { 0, 0, 200, 1000 });
    EXPECT_EQ (skin.tooltipCorner, 0);
    EXPECT_EQ (pushed.getRight(), 200);

    EXPECT_EQ (skin.getTooltipBounds ({}, { 10, 10 }, parent).getWidth(), 34);
    EXPECT_EQ (skin.getTooltipBounds ({}, { 10, 10 }, parent).getHeight(), 32);

    // Long text wraps at no more than 400 pixels over several lines, and the bubble follows the
    // wrapped width plus 34.
    const auto wide = juce::String::repeatedString ("wide tooltip text ", 20);
    const auto wideLayout = skin.layoutTooltipText (wide, juce::Colours::black);
    EXPECT_LE (wideLayout.getWidth(), 400.0f);
    EXPECT_GT (wideLayout.getNumLines(), 1);
    EXPECT_EQ (skin.getTooltipBounds (wide, { 10, 10 }, parent).getWidth(), (int) (wideLayout.getWidth() + 34.0f));
}

TEST (Skins, TooltipTitleStandsApartAndTheStarIsNotShown)
{
    struct Case
    {
        const char* text;
        const char* title;
        const char* body;
    };
    // The first line is the title. A leading star on the body is dropped together with one
    // following space. A body without a star is kept as it is, and a single line gives an empty
    // body.
    const Case cases[] = {
        { "Pick Attack\n*Accent of picked notes", "Pick Attack", "Accent of picked notes" },
        { "Cycle Plus\nMore cycles for each note.", "Cycle Plus", "More cycles for each note." },
        { "Microphone 1", "Microphone 1", "" },
        { "Stars\n* 5 is best", "Stars", "5 is best" },
        { "", "", "" },
    };
    for (const auto& c : cases)
    {
        const auto parts = VKLookAndFeelWhite::splitTooltip (c.text);
        EXPECT_EQ (parts.title, c.title) << c.text;
        EXPECT_EQ (parts.body, c.body) << c.text;
    }

    // The title's line is bold in the accent colour; the explanation below it is plain text.
    auto& skin = VKLookAndFeelWhite::getDefault();
    const auto layout = skin.layoutTooltipText ("Pick Attack\n*Accent of picked notes", juce::Colours::white);
    // The first line's first run is taken as the title and the last line's first run as the body.
    ASSERT_GE (layout.getNumLines(), 3);
    const auto& title = *layout.getLine (0).runs.getFirst();
    const auto& body = *layout.getLine (layout.getNumLines() - 1).runs.getFirst();
    EXPECT_TRUE (title.font.isBold());
    EXPECT_EQ (title.colour, VKLookAndFeelWhite::tooltipTitleColour_);
    EXPECT_FALSE (body.font.isBold());
    EXPECT_EQ (body.colour, juce::Colours::white);
    // Counts glyphs over every run of every line. Equal counts with and without the star show that
    // the star produces no glyph.
    const auto glyphsOf = [] (const juce::TextLayout& l) {
        int n = 0;
        for (int i = 0; i < l.getNumLines(); ++i)
            for (auto* run : l.getLine (i).runs)
                n += run->glyphs.size();
        return n;
    };
    EXPECT_EQ (glyphsOf (layout), glyphsOf (skin.layoutTooltipText ("Pick Attack\nAccent of picked notes", juce::Colours::white)));
}

TEST (Skins, TooltipBubblePointsAtTheMouseFromEachCorner)
{
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    for (int corner = 0; corner < 4; ++corner)
    {
        // The mouse is placed at a quarter or three-quarter point of the primary display's user
        // area. Bit 1 picks the right side and bit 2 the lower side. On a 1600 x 1000 area at the
        // origin, corner 3 puts it at (1200, 750).
        const juce::Point<int> mouse (area.getX() + area.getWidth() * ((corner & 1) ? 3 : 1) / 4,
                                      area.getY() + area.getHeight() * ((corner & 2) ? 3 : 1) / 4);
        int chosen = -1;
        // captureTooltip reports the corner it used through chosen. The pixel checks below depend
        // on it, so a wrong corner ends the test here.
        const auto bubble = GrwShots::captureTooltip (mouse, "Tuner\n*Tunes the string", chosen);
        ASSERT_EQ (chosen, corner);
        // Saves each capture as an image named tooltip-corner-N.
        GuiTest::save (bubble, "tooltip-corner-" + juce::String (corner));

        const int w = bubble.getWidth(), h = bubble.getHeight();
        const bool right = (corner & 1) != 0, bottom = (corner & 2) != 0;
        // The pointer reaches into the chosen corner; the other corners are rounded off and
        // transparent; the body is the dark plate inside its cyan rim.
        const auto pixel = [&] (bool r, bool b) { return bubble.getPixelAt (r ? w - 2 : 1, b ? h - 2 : 1); };
        EXPECT_GT (pixel (right, bottom).getAlpha(), 128) << "corner " << corner;
        EXPECT_EQ (pixel (! right, bottom).getAlpha(), 0) << "corner " << corner;
        EXPECT_EQ (pixel (right, ! bottom).getAlpha(), 0) << "corner " << corner;
        EXPECT_EQ (pixel (! right, ! bottom).getAlpha(), 0) << "corner " << corner;
        // A point 8 pixels down at the centre lies inside the body, which must have the tooltip
        // plate colour.
        EXPECT_TRUE (GuiTest::near (bubble.getPixelAt (w / 2, 8), VKLookAndFeelWhite::tooltipColour_));
        // The rim: a cyan line on the body's edge, 5 pixels in from the window's.
        const auto rim = bubble.getPixelAt (w / 2, bottom ? h - 5 : 4);
        EXPECT_GT ((int) rim.getBlue(), (int) rim.getRed() + 40) << "corner " << corner << " " << rim.toString();
    }
}

TEST (Skins, WhiteSkinTableHeader)
{
    auto& skin = VKLookAndFeelWhite::getDefault();
    // The header's component name steers the layout. Each render draws column "Name" with id 1,
    // 120 x 24, neither hovered nor pressed, using the given flags.
    const auto column = [&] (const juce::String& headerName, int flags) {
        juce::TableHeaderComponent header;
        header.setName (headerName);
        return GuiTest::render (120, 24, juce::Colour (0xffeeeeee), [&] (juce::Graphics& g) {
            skin.drawTableHeaderColumn (g, header, "Name", 1, 120, 24, false, false, flags);
        });
    };

    // The separator: one pixel at the right edge, y 1 to 23.
    const auto plain = column ("list", 0);
    // The separator colour is at the right column in mid-height, while row 0 keeps the background.
    EXPECT_EQ (plain.getPixelAt (119, 12).getARGB(), 0xffd8d8d8u);
    EXPECT_EQ (plain.getPixelAt (119, 0).getARGB(), 0xffeeeeeeu);

    // "centerLeft" in any case puts the title at the left; anything else centres it.
    for (const char* name : { "centerLeft", "CENTERLEFT" })
        EXPECT_LE (darkestColumn (column (name, 0), true), 6) << name;
    EXPECT_GT (darkestColumn (plain, true), 30);

    // Sorted: an arrow in an 8 x 20 box at the right end of the text area (x 106..113), which
    // becomes 12 pixels narrower (the title centres further left).
    const auto sorted = column ("list", juce::TableHeaderComponent::sortedForwards);
    // The sort arrow narrows the text area by 12, so the centred title starts further left than in
    // the plain column.
    EXPECT_LT (darkestColumn (sorted, true), darkestColumn (plain, true));
    int arrowLeft = 1000, arrowRight = -1;
    // Finds the extent of every pixel darker than 0.75 between x 90 and 117. The arrow's box (106
    // to 113) may be exceeded by one pixel on each side.
    for (int x = 90; x < 118; ++x)
        for (int y = 0; y < 24; ++y)
            if (sorted.getPixelAt (x, y).getBrightness() < 0.75f)
            {
                arrowLeft = juce::jmin (arrowLeft, x);
                arrowRight = juce::jmax (arrowRight, x);
            }
    EXPECT_GE (arrowLeft, 105);
    EXPECT_LE (arrowRight, 114);
}

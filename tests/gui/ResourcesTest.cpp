#include "GuiTestSupport.h"

#include "ArtManifest.h"
#include "EditorShots.h"
#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "gui/EditorGeometry.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"

#include <BinaryDataAMP.h>
#include <BinaryDataCommon.h>
#include <BinaryDataLocal.h>
#include <BinaryDataTab.h>
#include <gtest/gtest.h>

#include <map>

namespace
{
using NamedResource = const char* (*) (const char*, int&);

// Every namespace of the manifest and where its embedded files are found.
const std::map<juce::String, NamedResource> artNamespaces {
    { "BinaryDataAMP", &BinaryDataAMP::getNamedResource },
    { "BinaryDataCommon", &BinaryDataCommon::getNamedResource },
    { "BinaryDataLocal", &BinaryDataLocal::getNamedResource },
    { "BinaryDataTab", &BinaryDataTab::getNamedResource },
};

std::vector<GrwArt::ManifestEntry> manifest()
{
    std::vector<GrwArt::ManifestEntry> entries;
    juce::String error;
    EXPECT_TRUE (GrwArt::readManifest (juce::File (GRW_ART_MANIFEST), entries, error)) << error;
    return entries;
}

juce::Image artPicture (const juce::String& nameSpace, const juce::String& symbol)
{
    int size = 0;
    const char* data = artNamespaces.at (nameSpace) (symbol.toRawUTF8(), size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// The mean colour of the pixels of `area` that are mostly opaque, and how many there are.
std::pair<juce::Colour, int> meanOpaqueColour (const juce::Image& image, juce::Rectangle<int> area)
{
    double r = 0.0, g = 0.0, b = 0.0;
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (c.getAlpha() < 200)
                continue;
            r += c.getRed();
            g += c.getGreen();
            b += c.getBlue();
            ++n;
        }
    if (n == 0)
        return { juce::Colours::transparentBlack, 0 };
    return { juce::Colour ((juce::uint8) (r / n), (juce::uint8) (g / n), (juce::uint8) (b / n)), n };
}

bool frameIsEmpty (const juce::Image& image, int y0, int height)
{
    for (int y = y0; y < y0 + height; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

TEST (ArtResources, EveryEmbeddedImageMatchesTheManifest)
{
    const auto entries = manifest();
    ASSERT_FALSE (entries.empty());

    // A labelled contact sheet of everything, for a person to look at.
    constexpr int cellW = 300, labelH = 34, columns = 4;
    std::vector<juce::Image> images;
    for (const auto& e : entries)
    {
        SCOPED_TRACE ((e.nameSpace + "::" + e.symbol).toStdString());
        const auto found = artNamespaces.find (e.nameSpace);
        ASSERT_NE (found, artNamespaces.end()) << "namespace not listed in this test";
        int size = 0;
        const char* data = found->second (e.symbol.toRawUTF8(), size);
        ASSERT_NE (data, nullptr);
        const auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), e.width);
        EXPECT_EQ (image.getHeight(), e.height);
        for (int k = 0; k < e.frames; ++k)
            EXPECT_EQ (frameIsEmpty (image, k * e.frameHeight(), e.frameHeight()), e.frameMayBeEmpty (k)) << "frame " << k;
        images.push_back (image);
    }

    // Small pictures three times as large (pixels kept sharp), large ones shrunk to the cell.
    const auto scaleFor = [] (const juce::Image& image) {
        return image.getWidth() <= 90 ? 3.0f : juce::jmin (1.0f, (float) (cellW - 20) / (float) image.getWidth());
    };
    int sheetH = 0, rowH = 0;
    std::vector<juce::Point<int>> places;
    for (size_t i = 0; i < images.size(); ++i)
    {
        if (i % columns == 0)
        {
            sheetH += rowH;
            rowH = 0;
        }
        const float scale = scaleFor (images[i]);
        places.push_back ({ (int) (i % columns) * cellW, sheetH });
        rowH = juce::jmax (rowH, (int) ((float) images[i].getHeight() * scale) + labelH + 20);
    }
    sheetH += rowH;
    juce::Image sheet (juce::Image::RGB, columns * cellW, sheetH, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff2a2424));
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto& e = entries[i];
        const float scale = scaleFor (images[i]);
        const auto at = places[i];
        // A checkerboard behind each picture shows its transparency.
        const juce::Rectangle<int> box (at.x + 10, at.y + 10, (int) ((float) e.width * scale), (int) ((float) e.height * scale));
        g.fillCheckerBoard (box.toFloat(), 6.0f, 6.0f, juce::Colour (0xff555555), juce::Colour (0xff777777));
        g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
        {
            // A scaled picture is clipped through an edge table of the whole clip region: the
            // cell's, not the sheet's, which is tens of thousands of rows.
            const juce::Graphics::ScopedSaveState cellOnly (g);
            g.reduceClipRegion (box);
            g.drawImage (images[i], box.toFloat());
        }
        g.setColour (juce::Colour (0xffe8e8e8));
        g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
        g.drawText (e.symbol + "  " + juce::String (e.width) + "x" + juce::String (e.height) + "  " + juce::String (e.frames)
                        + (e.frames == 1 ? " frame" : " frames"),
                    at.x + 10, box.getBottom() + 4, cellW - 20, 15, juce::Justification::left);
        g.setColour (juce::Colour (0xff9a9a9a));
        g.drawText (e.owner + ", " + e.recipe, at.x + 10, box.getBottom() + 19, cellW - 20, 15, juce::Justification::left);
    }
    // In pages no taller than common image viewers open (many refuse more than 16,000 rows),
    // cut between rows of pictures.
    constexpr int maxPageH = 8000;
    std::vector<int> rowTops;
    for (const auto& at : places)
        if (rowTops.empty() || rowTops.back() != at.y)
            rowTops.push_back (at.y);
    rowTops.push_back (sheetH);
    int pageTop = 0, page = 1;
    for (size_t r = 1; r < rowTops.size(); ++r)
    {
        if (r + 1 == rowTops.size() || rowTops[r + 1] - pageTop > maxPageH)
        {
            GuiTest::save (sheet.getClippedImage ({ 0, pageTop, sheet.getWidth(), rowTops[r] - pageTop }),
                           "contact-sheet-" + juce::String (page++));
            pageTop = rowTops[r];
        }
    }
}

TEST (ArtResources, PicturesWhoseContentTheControlsRelyOn)
{
    // The output meter's bar: thirteen one-pixel lines every 8 rows, red-orange, three amber,
    // nine green, all at alpha 230, transparent between them, across the whole width.
    const auto meter = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_445,
                                                        BinaryDataCommon::temp_binary_data_445Size);
    ASSERT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 12, 97));
    for (int y = 0; y < 97; ++y)
        for (int x = 0; x < 12; ++x)
        {
            const auto c = meter.getPixelAt (x, y);
            if (y % 8 != 0)
            {
                EXPECT_EQ (c.getAlpha(), 0) << "row " << y;
                continue;
            }
            const auto want = y == 0 ? juce::Colour (238, 61, 0) : y <= 24 ? juce::Colour (238, 180, 0) : juce::Colour (0, 167, 85);
            EXPECT_EQ (c.getAlpha(), 230) << "row " << y;
            EXPECT_TRUE (GuiTest::near (c.withAlpha ((juce::uint8) 255), want, 2)) << "row " << y << " " << c.toDisplayString (true);
        }

    // The rating strip: frame k shows k gold stars, counted as gold runs along the frame's middle.
    const auto stars = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_472,
                                                        BinaryDataCommon::temp_binary_data_472Size);
    const int frameH = stars.getHeight() / 6;
    for (int k = 0; k < 6; ++k)
    {
        int runs = 0;
        bool inRun = false;
        for (int x = 0; x < stars.getWidth(); ++x)
        {
            const auto c = stars.getPixelAt (x, k * frameH + frameH / 2);
            const bool gold = c.getAlpha() > 128 && c.getRed() > 150 && c.getGreen() > 100 && c.getBlue() < 110;
            runs += gold && ! inRun ? 1 : 0;
            inRun = gold;
        }
        EXPECT_EQ (runs, k) << "frame " << k;
    }

    // The headstock lies over the nine tuning pegs (they take the clicks through it), so it must be
    // see-through over each peg's knob, or the pegs vanish under the picture.
    namespace Geo = EditorGeometry;
    const auto head = juce::ImageCache::getFromMemory (BinaryDataLocal::temp_binary_data_0, BinaryDataLocal::temp_binary_data_0Size);
    for (int i = 0; i < Geo::numStringRows; ++i)
    {
        const juce::Point<int> centre (Geo::tunerX[i] - Geo::headstockX + Geo::tunerSize / 2,
                                       Geo::tunerY[i] - Geo::headstockY + Geo::tunerSize / 2);
        int covered = 0;
        for (int y = centre.y - 10; y <= centre.y + 10; ++y)
            for (int x = centre.x - 10; x <= centre.x + 10; ++x)
                if (head.getBounds().contains (x, y) && centre.getDistanceFrom ({ x, y }) <= 10
                    && head.getPixelAt (x, y).getAlpha() > 40)
                    ++covered;
        EXPECT_EQ (covered, 0) << "tuner " << i;
    }
}

TEST (ArtResources, ManifestRejectsMalformedLines)
{
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        { "# only a comment\n\nBinaryDataCommon temp_binary_data_1 10 20 2 owner chevron empty=0", true },
        { "BinaryDataCommon temp_binary_data_1 10 20 2 13.101", false },                 // no recipe
        { "BinaryDataCommon temp_binary_data_1 10 21 2 owner chevron", false },         // not whole frames
        { "BinaryDataCommon temp_binary_data_1 0 20 1 owner chevron", false },          // no width
        { "BinaryDataCommon temp_binary_data_1 10 20 1 owner chevron size", false },    // option without value
        { "A s 1 1 1 p r\nA s 2 2 1 o r", false },                                      // listed twice
    };
    for (const auto& c : cases)
    {
        std::vector<GrwArt::ManifestEntry> entries;
        juce::String error;
        EXPECT_EQ (GrwArt::parseManifest (c.text, entries, error), c.ok) << c.text;
        EXPECT_EQ (error.isEmpty(), c.ok) << c.text;
    }
}

TEST (Screens, EveryRegisteredPictureIsSizedAndNotBlank)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);

    // Every key the pages translate while being built and painted must be in the shipped file.
    GrwText::KeyRecorder recorder;
    GrwShots::setSettledPictures (false);
    for (const auto& shot : GrwShots::registry())
    {
        const auto image = shot.make (processor);
        ASSERT_TRUE (image.isValid()) << shot.name;
        EXPECT_GE (image.getWidth(), 100) << shot.name;
        EXPECT_GE (image.getHeight(), 60) << shot.name;
        EXPECT_GT (GuiTest::shareDifferentFrom (image, image.getPixelAt (0, 0)), 0.05) << shot.name;
        GuiTest::save (image, shot.kind + "-" + shot.name);
    }
    GrwShots::setSettledPictures (true);
    EXPECT_EQ (GrwShots::find ("popup", "nope"), nullptr);

    const juce::LocalisedStrings shipped (juce::File (GRW_TRANSLATION_FILE).loadFileAsString(), false);
    EXPECT_GE (recorder.getKeys().size(), 3);
    for (const auto& key : recorder.getKeys())
        EXPECT_TRUE (shipped.getMappings().containsKey (key)) << "\"" << key << "\" is missing from Translation_EN.txt";
}

TEST (Translation, ShippedFileIsInstalledAndBuiltIn)
{
    const juce::File file (GRW_TRANSLATION_FILE);
    const juce::LocalisedStrings shipped (file.loadFileAsString(), false);
    EXPECT_EQ (VKLocalisedStrings::builtInEnglish(), file.loadFileAsString());

    // The set-up step of the tests' home installed it into the localisation folder.
    const juce::File installed (LocalAppInfo::getInstance().getLocalisationPath() + "/Translation_EN.txt");
    EXPECT_EQ (installed.loadFileAsString(), file.loadFileAsString());

    // The load-failure notice is a sentence, and the table in use gives it.
    const auto notice = shipped.translate ("LoadSamplesFailed");
    EXPECT_TRUE (notice.endsWithChar ('.') && notice.containsChar (' ')) << notice;
    EXPECT_EQ (juce::translate ("LoadSamplesFailed"), notice);

    // Tooltip keys carry the label key plus "C" and read as title, new line, "*", body.
    for (const auto& key : shipped.getMappings().getAllKeys())
    {
        if (key.endsWith ("C") && shipped.getMappings().containsKey (key.dropLastCharacters (1)))
        {
            EXPECT_TRUE (shipped.translate (key).contains ("\n*")) << key;
        }
    }
}

TEST (ArtResources, HeaderGuitarHasOneSetOfStringsWhereTheClicksLand)
{
    namespace Geo = EditorGeometry;
    const auto guitar = artPicture ("BinaryDataLocal", "temp_binary_data_14");
    const auto head = artPicture ("BinaryDataLocal", "temp_binary_data_0");
    ASSERT_TRUE (guitar.isValid() && head.isValid());
    const auto brightness = [] (juce::Colour c) { return c.getPerceivedBrightness() * c.getFloatAlpha(); };
    const auto rowMiddle = [] (int row, int column) { return (Geo::boundaryY (row, column) + Geo::boundaryY (row + 1, column)) / 2; };

    for (int s = 0; s < Geo::numStringRows; ++s)
    {
        SCOPED_TRACE ("string " + std::to_string (s));
        const int row = 8 - s;
        const auto strip = artPicture ("BinaryDataLocal", "temp_binary_data_" + juce::String (11 - s));
        ASSERT_EQ (strip.getHeight() / 3, Geo::stringStripHeight[s]);
        // At rest the string lies inside its row at every fret column it crosses: the lit middle of
        // the string (its shadow does not count) between the row's boundary lines.
        for (int c = 1; c < Geo::numFretColumns; ++c)
        {
            const int x = (Geo::fretXL[c] + Geo::fretXR[c]) / 2 - Geo::stringStripX;
            double weight = 0.0, sum = 0.0;
            for (int y = 0; y < Geo::stringStripHeight[s]; ++y)
            {
                const double w = brightness (strip.getPixelAt (x, y));
                weight += w;
                sum += w * y;
            }
            ASSERT_GT (weight, 0.5) << "no string at column " << c;
            const double y = Geo::stringStripY[s] + sum / weight;
            EXPECT_GT (y, Geo::boundaryY (row, c) + 1.0) << "column " << c;
            EXPECT_LT (y, Geo::boundaryY (row + 1, c) - 1.0) << "column " << c;
        }
        // The string reaches both ends of its picture, where the guitar picture carries it on to the
        // nut and to the saddle.
        for (const int x : { 0, Geo::stringStripWidth - 1 })
        {
            float brightest = 0.0f;
            for (int y = 0; y < Geo::stringStripHeight[s]; ++y)
                brightest = juce::jmax (brightest, brightness (strip.getPixelAt (x, y)));
            EXPECT_GT (brightest, 0.4f) << "end at " << x;
        }
        // The guitar picture draws no second string along the row (columns without inlays).
        for (const int c : { 1, 2, 4, 6, 8, 10, 11, 13, 14, 16, 18, 20, 22, 23 })
        {
            const int x = (Geo::fretXL[c] + Geo::fretXR[c]) / 2;
            EXPECT_LT (brightness (guitar.getPixelAt (x, rowMiddle (row, c))), 0.3f) << "column " << c;
        }
        // The headstock meets the neck: the head is drawn up to the nut in both pictures that show
        // that stretch (the fretboard display covers the headstock picture's right end).
        const int y = rowMiddle (row, 0);
        for (int x = Geo::fretBoardBound[0]; x < Geo::fretXR[0]; ++x)
            EXPECT_GT (guitar.getPixelAt (x, y).getAlpha(), 200) << "guitar at " << x;
        EXPECT_GT (head.getPixelAt (head.getWidth() - 1, y - Geo::headstockY).getAlpha(), 200);
    }

    // Nothing of the guitar below the header: the pages lie there, and the effects page's frame is
    // cut from the guitar picture's lower rows.
    for (int y = Geo::headerHeight; y < guitar.getHeight(); ++y)
        for (int x = 0; x < guitar.getWidth(); x += 3)
            ASSERT_EQ (guitar.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;
}

TEST (ArtResources, PagePicturesHideTheWindowArtAndClearTheAmpBar)
{
    // The effects pages' art is opaque, so nothing of the window behind them shows through.
    for (const auto* symbol : { "temp_binary_data_1", "temp_binary_data_4", "temp_binary_data_5", "temp_binary_data_32" })
    {
        const auto page = artPicture ("BinaryDataCommon", symbol);
        int seeThrough = 0;
        for (int y = 0; y < page.getHeight(); ++y)
            for (int x = 0; x < page.getWidth(); ++x)
                seeThrough += page.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;
        EXPECT_EQ (seeThrough, 0) << symbol;
    }

    // The amp page's bottom bar (from y 557) covers the last rows of the heads and cabinets (placed
    // at y 115): each ends above it, only its shadow may reach below.
    constexpr int barTop = 557 - 115;
    const char* faces[] = { "temp_binary_data_68", "temp_binary_data_72", "temp_binary_data_94",
                            "temp_binary_data_77", "temp_binary_data_83", "temp_binary_data_82" };
    const char* cabinets[] = { "temp_binary_data_69", "temp_binary_data_73", "temp_binary_data_97", "temp_binary_data_79",
                               "temp_binary_data_78", "temp_binary_data_84", "temp_binary_data_90" };
    std::vector<const char*> pictures (std::begin (faces), std::end (faces));
    pictures.insert (pictures.end(), std::begin (cabinets), std::end (cabinets));
    for (const auto* symbol : pictures)
    {
        const auto picture = artPicture ("BinaryDataAMP", symbol);
        int strongest = 0;
        for (int y = barTop; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                strongest = juce::jmax (strongest, (int) picture.getPixelAt (x, y).getAlpha());
        EXPECT_LT (strongest, 160) << symbol;
        EXPECT_GT (meanOpaqueColour (picture, { 0, barTop - 40, picture.getWidth(), 30 }).second, 0) << symbol << " ends too early";
    }

    // The bar's picture leaves its top rows clear: the mixer's lowest buttons reach to y 558.
    const auto bar = artPicture ("BinaryDataAMP", "temp_binary_data_106");
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < bar.getWidth(); ++x)
            ASSERT_EQ (bar.getPixelAt (x, y).getAlpha(), 0) << x << ", " << y;

    // Each head has a look of its own: any two faces differ over most of their area, not only in
    // where their controls sit.
    std::vector<juce::Image> faceImages;
    for (const auto* symbol : faces)
        faceImages.push_back (artPicture ("BinaryDataAMP", symbol));
    for (size_t i = 0; i < faceImages.size(); ++i)
        for (size_t j = i + 1; j < faceImages.size(); ++j)
        {
            double difference = 0.0;
            int n = 0;
            for (int y = 0; y < barTop; y += 3)
                for (int x = 0; x < faceImages[i].getWidth(); x += 3)
                {
                    const auto a = faceImages[i].getPixelAt (x, y), b = faceImages[j].getPixelAt (x, y);
                    difference += (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                   + std::abs (a.getBlue() - b.getBlue())) / 3.0;
                    ++n;
                }
            EXPECT_GT (difference / n, 20.0) << faces[i] << " and " << faces[j];
        }
}

TEST (ArtResources, KeysAndTheOutputMeterReadAtAGlance)
{
    // In every skin and role a white key and a black key differ clearly, and a held key changes
    // clearly: on the dark skins (2 and the default 3) it lights up.
    const auto frameColour = [] (const juce::Image& image, int frame) {
        const int h = image.getHeight() / 2;
        return meanOpaqueColour (image, { 0, frame * h, image.getWidth(), h }).first;
    };
    std::map<std::pair<juce::String, juce::String>, float> whites, blacks;
    for (const auto& e : manifest())
    {
        if (e.recipe != "piano-key" || e.frames != 2 || (e.option ("kind") == "white" && e.option ("shape", "0") != "0"))
            continue;
        SCOPED_TRACE ((e.symbol + " " + e.option ("kind") + " skin " + e.option ("skin") + " set " + e.option ("set")).toStdString());
        const auto image = artPicture (e.nameSpace, e.symbol);
        const auto rest = frameColour (image, 0), held = frameColour (image, 1);
        EXPECT_GT (std::abs (held.getRed() - rest.getRed()) + std::abs (held.getGreen() - rest.getGreen())
                       + std::abs (held.getBlue() - rest.getBlue()),
                   60);
        if (e.option ("skin") != "1")
        {
            EXPECT_GT (held.getPerceivedBrightness() - rest.getPerceivedBrightness(), 0.15f);
        }
        (e.option ("kind") == "white" ? whites : blacks)[{ e.option ("skin"), e.option ("set") }] = rest.getPerceivedBrightness();
    }
    ASSERT_FALSE (whites.empty());
    for (const auto& [key, white] : whites)
    {
        if (blacks.count (key) != 0)
        {
            EXPECT_GT (white - blacks[key], 0.12f) << "skin " << key.first << " set " << key.second;
        }
    }

    // The main page's meter: every line the level lights lies in a segment of the empty bar, and
    // the segments are apart.
    const auto lit = artPicture ("BinaryDataCommon", "temp_binary_data_445");
    const auto empty = artPicture ("BinaryDataCommon", "temp_binary_data_444");
    ASSERT_EQ (lit.getBounds(), empty.getBounds());
    const float well = empty.getPixelAt (0, 4).getPerceivedBrightness();
    for (int y = 0; y < lit.getHeight(); y += 8)
    {
        EXPECT_GT (empty.getPixelAt (6, y).getPerceivedBrightness(), well + 0.02f) << "row " << y;
        if (y + 4 < empty.getHeight())
        {
            EXPECT_LT (empty.getPixelAt (6, y + 4).getPerceivedBrightness(), well + 0.01f) << "row " << y + 4;
        }
    }
}

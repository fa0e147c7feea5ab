/*
 * Paints each editor page, and each section of the settings panel, through a renderer that records
 * the size and place of every text glyph, and reports each cluster of glyphs drawn below ten
 * pixels. GlyphSizes collects the glyphs while a component paints, and smallText groups the small
 * ones into places. The test first fills a riff, loads two sample songs, shows the tuner readout,
 * switches the amp view and hovers a knob, so that text which appears only with that content is
 * painted and checked too.
 */
#include "EditorTestSupport.h"
#include "GuiTestSupport.h"

#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKSliders.h"
#include "params/KORParameterList.h"
#include "performance/VKRiffer.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKImageStripButtons.h"

#include "SampleSongs.h"

#include <gtest/gtest.h>

namespace
{
// A software renderer that notes the size of every glyph it draws: the font's em (its point
// size, which is what "10 px" text means) and where the glyph stands in the picture.
class GlyphSizes : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        const auto& font = getFont();
        // The tablature symbol font draws signs (bends, rests, clefs), not words.
        if (font.getTypefaceName() == VKLookAndFeelV1::tabFontInfo_.getFont().getTypefaceName())
        {
            juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
            return;
        }
        const auto typeface = font.getTypefacePtr();
        const float toPoints = typeface != nullptr ? typeface->getHeightToPointsFactor() : 1.0f;
        // The em is the font height converted to points, times the transform's linear scale, which
        // is the square root of the determinant's magnitude. For example, a 12 px font with a
        // points factor of 0.8 drawn at 2x zoom gives 12 × 0.8 × 2 = 19.2.
        const float em = font.getHeight() * toPoints * std::sqrt (std::abs (t.getDeterminant()));
        // The glyph's origin is mapped through its own transform, then shifted by the renderer's
        // current offset, so places are in the picture's coordinates.
        const auto at = juce::Point<float>().transformedBy (t) + stack->transform.offset.toFloat();
        glyphs.push_back ({ em, at.roundToInt() });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyph, t);
    }

    struct Glyph
    {
        float em;
        juce::Point<int> at;
    };
    std::vector<Glyph> glyphs;
};

// The places in `c`'s picture where text is drawn smaller than `minimum` pixels (one line per
// cluster of small glyphs).
juce::StringArray smallText (juce::Component& c, float minimum)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    GlyphSizes probe (image);
    {
        juce::Graphics g (probe);
        c.paintEntireComponent (g, true);
    }
    juce::StringArray places;
    // This starts far from any real glyph, so the first small glyph always opens a place.
    juce::Point<int> last (-1000, -1000);
    for (const auto& glyph : probe.glyphs)
        if (glyph.em < minimum - 0.05f)
        {
            // A small glyph more than 40 px from the previous small one opens a new place, and
            // closer ones join the current cluster. Because last follows every small glyph, small
            // glyphs at x 10, 16 and 100 on one line give two places.
            if (glyph.at.getDistanceFrom (last) > 40)
                places.add (juce::String (glyph.em, 1) + " px at " + glyph.at.toString());
            last = glyph.at;
        }
    return places;
}
} // namespace

TEST (ReadableText, NothingAUserReadsIsSmallerThanTenPixels)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    auto& list = processor.getParameters();
    list.animationDisabled = true;

    // A riff with string, FX and strum notes, so the grid draws its note names and beat numbers.
    auto& riffer = *list.riffer;
    auto& riff = *riffer.getEditedRiff();
    riff.clear();
    riff.measures = 2;
    riffer.setupGridFromRiff();
    for (int r = 0; r < VKRiff::numStrings; ++r)
        riffer.addNote (2 * r, r, r % 5, 90, false)->end = 2 * r + 1;
    riffer.addNote (4, VKRiff::fxRow, 0, 80, false)->articulation = 2;
    riffer.addNote (10, VKRiff::chordRow, 0, 100, false)->end = 11;
    riffer.riffInital (false);

    const auto check = [&] (juce::Component& c, const juce::String& what) {
        for (const auto& place : smallText (c, 10.0f))
            ADD_FAILURE() << what << ": text of " << place;
    };
    const auto onPage = [&] (const char* page, const std::function<void (GrwAudioProcessorEditor&)>& prepare) {
        list.currentPage = page;
        // Each call builds a fresh editor after currentPage is set, so the page just chosen is the
        // one painted.
        std::unique_ptr<GrwAudioProcessorEditor> editor (dynamic_cast<GrwAudioProcessorEditor*> (processor.createEditorIfNeeded()));
        editor->setVisible (true);
        if (prepare)
            prepare (*editor);
        GuiTest::deliverPosted();
        check (*editor, page);
        // The processor is told about the deletion before the unique_ptr destroys the editor at
        // the end of the lambda.
        processor.editorBeingDeleted (editor.get());
    };
    onPage ("main", {});
    // The tuner readout, as it shows while a peg is held.
    onPage ("main", [] (GrwAudioProcessorEditor& e) {
        e.updateTunerText (0);
        e.tunerStringLabel->setVisible (true);
        e.tunerPitchLabel->setVisible (true);
    });
    onPage ("riff", [] (GrwAudioProcessorEditor& e) { e.riffPanel->riffChanged(); });
    // Songs with chord names, effect labels, texts, markers and measure numbers.
    for (const char* name : { "Sample.gp5", "Sample.gpx" })
    {
        // The temporary file keeps the song's extension, dot included (".gp5" or ".gpx").
        const juce::TemporaryFile song (juce::String (name).fromLastOccurrenceOf (".", true, false));
        const auto bytes = GrwTabWriter::sampleFile (name).bytes;
        ASSERT_TRUE (song.getFile().replaceWithData (bytes.data(), bytes.size()));
        onPage ("tab", [&song] (GrwAudioProcessorEditor& e) { e.tabPanel->loadFile (song.getFile().getFullPathName()); });
    }
    for (int view : { 0, 1 })
    {
        list.ampView = view;
        onPage ("amp", [] (GrwAudioProcessorEditor& e) {
            auto& face = *e.ampPanel->headPanel->faces[0];
            e.ampPanel->valueLabel->showHovered (face.knobs[0]);
        });
    }
    list.ampView = 0;

    // An editor is kept open while the settings panel is checked and released through
    // editorBeingDeleted afterwards.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    VKSettingsPanelV1 panel (&processor, &list, &processor.getInstrument(), &processor.getController());
    for (auto* button : { panel.systemButton.get(), panel.midiButton.get(), panel.sampleButton.get(), panel.rifferButton.get(),
                          panel.displayButton.get(), panel.aboutButton.get() })
    {
        // Each section button is toggled synchronously, then posted messages are delivered, so
        // that section is showing before the panel is painted.
        button->setToggleState (true, juce::sendNotificationSync);
        GuiTest::deliverPosted();
        // A failure names the section by the first line of its button's tooltip.
        check (panel, "settings " + button->getTooltip().upToFirstOccurrenceOf ("\n", false, false));
    }
    processor.editorBeingDeleted (editor.get());
    list.currentPage = "main";
    list.animationDisabled = false;
}

#pragma once

// The riff page over the suite's shared processor, for the page's tests.

#include "GuiTestSupport.h"

#include "plugin/Headless.h"
#include "plugin/KRLocalPluginController.h"
#include "plugin/PluginProcessor.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "params/KORParameterList.h"
#include "performance/VKRiffer.h"

#include <gtest/gtest.h>

inline GrwAudioProcessor& riffProcessor()
{
    static std::unique_ptr<GrwAudioProcessor> processor = [] {
        auto p = std::make_unique<GrwAudioProcessor>();
        GrwHeadless::waitUntilLoaded (*p);
        return p;
    }();
    return *processor;
}

using Grid = VKRiffMapV2;

// The riff page on the desktop over the suite's processor, with an empty one-measure 4/4 riff,
// answers and alerts recorded instead of shown.
class RiffPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto& riff = list().currentRiff;
        riff.clear();
        riff.measures = 1;
        riff.timeSignature = 2;
        riff.quantize = 2;
        riff.tempo = 120;
        riff.name = "Test Riff";
        riff.folder = {};
        riffer().setupGridFromRiff();
        riffer().riffInital (false);
        processor().setParameterFromGUI (18, 0.0f, nullptr); // no audition unless a test asks
        list().riffNoteDisp = 1;

        host = std::make_unique<GuiTest::DesktopHost> (1250, 320);
        page = std::make_unique<VKRiffPanelV3> (riffer(), &processor(), &list(), &processor().getController(), nullptr);
        host->addAndMakeVisible (*page);
        page->ask = [this] (const juce::String& m, const juce::String& confirm) {
            questions.add (m);
            confirmWords.add (confirm);
            return answer;
        };
        page->tell = [this] (const juce::String& m) { messages.add (m); };
        map().alertSound = [this] { ++alerts; };
        map().runMenu = [] (juce::PopupMenu&) { return 0; };
        GuiTest::deliverPosted();
    }

    void TearDown() override
    {
        page.reset();
        host.reset();
        list().currentRiff.clear();
        riffer().riffInital (false);
    }

    static GrwAudioProcessor& processor() { return riffProcessor(); }
    static KORParameterList& list() { return processor().getParameters(); }
    static VKRiffer& riffer() { return *list().riffer; }
    static VKRiff& riff() { return list().currentRiff; }
    Grid& map() { return *page->map; }

    // A note placed directly in the riff (as a loaded file would hold it), then a fresh history.
    VKRiffNote& put (int begin, int end, int row, int fret = 0, int velocity = 100)
    {
        auto* n = riffer().addNote (begin, row, fret, velocity, false);
        n->end = end;
        return *n;
    }
    void settle()
    {
        riffer().riffInital (false);
        page->riffChanged();
    }

    // The centre of a grid cell in the grid's coordinates.
    static juce::Point<float> cell (int step, int row)
    {
        const int y = row == VKRiff::fxRow ? 153 : row == VKRiff::chordRow ? 165 : (12 - 12) / 2 + (8 - row) * 12 + 42 + 3;
        return { (float) (34 * step + 17), (float) (y + 5) };
    }

    std::vector<std::pair<int, int>> notesOf (int row)
    {
        std::vector<std::pair<int, int>> spans;
        for (const auto& n : riff().rows[(size_t) VKRiff::listOfRow (row)])
            spans.emplace_back (n.begin, n.end);
        return spans;
    }

    std::unique_ptr<GuiTest::DesktopHost> host;
    std::unique_ptr<VKRiffPanelV3> page;
    juce::StringArray questions, confirmWords, messages;
    bool answer = true;
    int alerts = 0;
};

// A controller whose audio-side queues the test reads instead of an audio block.
struct QueueProbe : KRLocalPluginController
{
    explicit QueueProbe (GrwAudioProcessor& p) : KRLocalPluginController (p) {}
    std::vector<VKCtrlMsg> messages()
    {
        std::vector<VKCtrlMsg> taken;
        for (VKCtrlMsg m; audioMessages.pop (m);)
            taken.push_back (m);
        return taken;
    }
    std::vector<VKMidiEvent> events()
    {
        std::vector<VKMidiEvent> taken;
        for (VKMidiEvent e; midiEvents.pop (e);)
            taken.push_back (e);
        return taken;
    }
};

#include "plugin/Headless.h"
#include "engine/VKAudioModule.h"
#include "engine/VKVoiceLog.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

namespace
{
constexpr double exportRate = 44100.0;
constexpr int exportBlockSize = 512;
// Just short of one "4/4" measure at 120 bpm (two seconds), where the riff would start over.
constexpr int measureBlocks = 170;
constexpr int tailBlocks = 40;

struct Started
{
    int string, fret, group;
    bool operator== (const Started& o) const { return string == o.string && fret == o.fret && group == o.group; }
};

std::ostream& operator<< (std::ostream& os, const Started& s)
{
    return os << "{string " << s.string << ", fret " << s.fret << ", group " << s.group << "}";
}

std::vector<Started> startedVoices (const VKVoiceLog& log)
{
    std::vector<Started> out;
    for (int i = 0; i < log.size(); ++i)
        if (log[i].kind == 0 && log[i].started)
            out.push_back ({ log[i].string, log[i].fret, log[i].group });
    return out;
}

struct Instance
{
    Instance() : processor (GrwHeadless::createProcessor (exportRate, exportBlockSize)), log (4096)
    {
        head.playing = true;
        head.bpm = 120.0;
        processor->setPlayHead (&head);
        processor->getInstrument().getAudioModule().voiceLog = &log;
    }

    ~Instance()
    {
        processor->getInstrument().getAudioModule().voiceLog = nullptr;
        processor->setPlayHead (nullptr);
    }

    // Renders, handing each event of the sequence (timestamps in seconds) to the block it falls in.
    void render (int count, const juce::MidiMessageSequence* sequence = nullptr)
    {
        juce::AudioBuffer<float> buffer (2, exportBlockSize);
        juce::MidiBuffer midi;
        int next = 0;
        for (int b = 0; b < count; ++b)
        {
            midi.clear();
            const double start = (double) b * exportBlockSize;
            while (sequence != nullptr && next < sequence->getNumEvents())
            {
                const auto& m = sequence->getEventPointer (next)->message;
                const double frame = m.getTimeStamp() * exportRate;
                if (frame >= start + exportBlockSize)
                    break;
                if (! m.isMetaEvent())
                    midi.addEvent (m, juce::jlimit (0, exportBlockSize - 1, (int) (frame - start)));
                ++next;
            }
            processor->processBlock (buffer, midi);
        }
    }

    std::unique_ptr<GrwAudioProcessor> processor;
    VKVoiceLog log;
    TestPlayHead head;
};
} // namespace

// An exported riff played into the instrument's MIDI input, as the render tool plays a file,
// starts the same voices in the same order as the riff itself: string keys, key switches and FX
// notes in the file say what the riff says.
TEST (RiffExportPlayback, ExportedFileStartsTheSameVoicesAsTheRiff)
{
    juce::String path;
    std::vector<Started> fromRiff;
    {
        Instance riffPlayer;
        ASSERT_NE (riffPlayer.processor, nullptr);
        auto& params = riffPlayer.processor->getParameters();
        auto& riffer = riffPlayer.processor->getControlModule().getRiffer();
        riffPlayer.render (1);

        auto& riff = params.currentRiff;
        riff.clear();
        riff.name = "Played";
        riffer.setupGridFromRiff();
        struct Note
        {
            int step, string, fret, articulation, end;
        };
        const Note notes[] = {
            { 0, 3, 0, 0, 1 }, { 0, 5, 2, 0, 1 },  // plain, two strings
            { 2, 1, 3, 2, 2 },                      // palm-muted
            { 6, 4, 5, 2, 6 }, { 6, 6, 1, 2, 7 },  // palm-muted, two strings
            { 9, 2, 0, 0, 11 }, { 12, 7, 4, 0, 12 },
        };
        for (const auto& n : notes)
        {
            auto* added = riffer.addNote (n.step, n.string, n.fret, 100, false);
            added->articulation = n.articulation;
            added->end = n.end;
        }
        riffer.addNote (4, VKRiff::fxRow, 0, 90, false)->articulation = 1; // "Slap"
        riffer.riffInital (true);

        riffer.exportHumanize = false;
        riffer.exportMode = 1;
        path = riffer.generateFile();
        ASSERT_TRUE (path.isNotEmpty());

        riffPlayer.processor->setParameterFromGUI (25, 1.0f, nullptr);
        riffPlayer.processor->setParameterFromGUI (313, 1.0f, nullptr);
        riffPlayer.log.clear();
        riffPlayer.render (measureBlocks);
        riffPlayer.processor->setParameterFromGUI (313, 0.0f, nullptr);
        riffPlayer.render (tailBlocks);
        fromRiff = startedVoices (riffPlayer.log);
    }

    // The render tool's reading of a file: every track, ticks turned into seconds.
    juce::MidiFile file;
    juce::FileInputStream in ((juce::File (path)));
    ASSERT_TRUE (in.openedOk());
    ASSERT_TRUE (file.readFrom (in));
    file.convertTimestampTicksToSeconds();
    juce::MidiMessageSequence sequence;
    for (int t = 0; t < file.getNumTracks(); ++t)
        sequence.addSequence (*file.getTrack (t), 0.0);
    sequence.sort();
    sequence.updateMatchedPairs();

    Instance filePlayer;
    ASSERT_NE (filePlayer.processor, nullptr);
    filePlayer.render (1);
    filePlayer.log.clear();
    filePlayer.render (measureBlocks + tailBlocks, &sequence);
    const auto fromFile = startedVoices (filePlayer.log);

    // Seven string notes and the FX note, besides the release noises both ways make alike.
    EXPECT_GE (fromRiff.size(), 8u);
    EXPECT_EQ (fromFile, fromRiff);
}

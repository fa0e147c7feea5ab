#include "plugin/Headless.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

namespace
{
constexpr double timingRate = 44100.0;
constexpr int timingBlockSize = 512;

struct NoteOnAt
{
    int key;
    long frame; // since the first block after the play toggle
};
} // namespace

// A riff played through the whole processor as the render tool drives it: with riff sync on its
// steps follow the host's tempo, with it off the riff's own tempo whatever the host plays.
TEST (RiffTiming, StepsFollowTheHostInSyncAndTheRiffOtherwise)
{
    auto processor = GrwHeadless::createProcessor (timingRate, timingBlockSize);
    ASSERT_NE (processor, nullptr);
    auto& params = processor->getParameters();
    params.midiOutEnabled = true;
    TestPlayHead head;
    head.playing = true;
    processor->setPlayHead (&head);

    juce::AudioBuffer<float> buffer (2, timingBlockSize);
    juce::MidiBuffer midi;

    // "4/4" at "1/32": 60 ticks a step; notes at steps 0, 3 and 7, fret 2 on strings 1, 3 and 5.
    constexpr int riffTempo = 100;
    const int steps[] = { 0, 3, 7 };
    const int keys[] = { 30 + 2, 40 + 2, 50 + 2 };

    struct Case
    {
        double hostBpm;
        bool sync;
    };
    for (const auto& c : { Case { 90.0, true }, Case { 140.0, true }, Case { 90.0, false }, Case { 140.0, false } })
    {
        SCOPED_TRACE (juce::String (c.hostBpm) + (c.sync ? " bpm, in sync" : " bpm, own tempo"));
        head.bpm = c.hostBpm;
        midi.clear();
        processor->processBlock (buffer, midi);

        auto& riff = params.currentRiff;
        riff.clear();
        riff.timeSignature = 2;
        riff.quantize = 1;
        riff.tempo = riffTempo;
        auto& riffer = processor->getControlModule().getRiffer();
        for (int i = 0; i < 3; ++i)
            riffer.addNote (steps[i], 1 + 2 * i, 2, 100, false);
        riffer.riffInital (true);
        processor->setParameterFromGUI (25, c.sync ? 1.0f : 0.0f, nullptr);
        processor->setParameterFromGUI (313, 1.0f, nullptr);

        const double framesPerStep = 60.0 / 480.0 * 60.0 / (c.sync ? c.hostBpm : riffTempo) * timingRate;
        const long until = 10 + (long) (8 * framesPerStep);
        std::vector<NoteOnAt> heard;
        for (long done = 0; done < until; done += timingBlockSize)
        {
            midi.clear();
            processor->processBlock (buffer, midi);
            for (const auto m : midi)
            {
                const auto message = m.getMessage();
                if (message.isNoteOn())
                    heard.push_back ({ message.getNoteNumber(), done + m.samplePosition });
            }
        }

        ASSERT_EQ (heard.size(), 3u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (heard[(size_t) i].key, keys[i]);
            EXPECT_NEAR ((double) heard[(size_t) i].frame, 10.0 + steps[i] * framesPerStep, 1.0) << "step " << steps[i];
        }

        processor->setParameterFromGUI (313, 0.0f, nullptr);
        midi.clear();
        processor->processBlock (buffer, midi);
        EXPECT_FALSE (riffer.isPlaying());
    }
    processor->setPlayHead (nullptr);
}

// Riff sync follows the tempo the host has when it is set; a host that stops sending one (or
// sends a broken one) leaves the last good tempo in place, so nothing divides by it.
TEST (RiffTiming, AMissingOrBrokenHostTempoKeepsTheLastGoodOne)
{
    auto processor = GrwHeadless::createProcessor (timingRate, timingBlockSize);
    ASSERT_NE (processor, nullptr);
    auto& params = processor->getParameters();
    TestPlayHead head;
    processor->setPlayHead (&head);
    juce::AudioBuffer<float> buffer (2, timingBlockSize);
    juce::MidiBuffer midi;

    head.bpm = 97.0;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (params.bpm, 97.0);

    for (double broken : { 0.0, -20.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        head.bpm = broken;
        processor->processBlock (buffer, midi);
        EXPECT_EQ (params.bpm, 97.0) << broken;
        EXPECT_TRUE (std::isfinite (params.beatsPerFrame) && params.beatsPerFrame > 0.0);
    }
    head.available = false;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (params.bpm, 97.0);

    processor->updateBpm (0.0, 4);
    EXPECT_EQ (params.bpm, 97.0);
    processor->setPlayHead (nullptr);
}

/*
 * Drives a headless processor from GrwHeadless through a scripted stream of MIDI and transport
 * changes at four host rates, and counts heap activity in processBlock with AllocationCounter. The
 * test edits PlayingHead's fields between blocks and the processor reads them back through
 * getPosition, so tempo, position and play state vary as the engine runs. Twenty warm-up blocks
 * run uncounted, then two hundred blocks are measured one by one.
 */
#include "core/Headless.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
struct PlayingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        return info;
    }
    // Plain fields the test edits before each block; getPosition reports them with a fixed 4/4
    // signature.
    double bpm = 120.0, ppq = 0.0;
    bool playing = true;
};
} // namespace

// After warm-up the audio callback never touches the heap: notes, chords, controllers, the
// on-screen keyboard, tempo changes and transport stops included, at the engine rate and through
// the rate converter.
TEST (RealtimeSafety, ProcessBlockDoesNotAllocate)
{
    for (double rate : { 48000.0, 96000.0, 44100.0, 32000.0 })
    {
        constexpr int blockSize = 480;
        auto processor = GrwHeadless::createProcessor (rate, blockSize);
        processor->setNonRealtime (false); // the live path is the one that must never allocate
        processor->getParameters().midiOutEnabled = true;
        PlayingHead head;
        processor->setPlayHead (&head);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        const auto fillBlock = [&] (int block)
        {
            midi.clear();
            for (int k = 0; k < 6; ++k)
            {
                // For block 0 and k = 1 this gives a note-on for note 33 on channel 2 at velocity
                // 41, sample 67, and a note-off for note 45 at sample 36. The note-offs name other
                // notes than the note-ons.
                const int note = 28 + (block * 7 + k * 5) % 40;
                midi.addEvent (juce::MidiMessage::noteOn (1 + k % 3, note, (juce::uint8) (40 + (block + k) % 80)), (k * 67) % blockSize);
                midi.addEvent (juce::MidiMessage::noteOff (1 + k % 3, (note + 12) % 128), (k * 31 + 5) % blockSize);
            }
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 3);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 97) % 16384), 9);
            // At 48000 Hz a 480-sample block lasts 0.01 s and adds 0.02 quarter notes, the advance
            // at 120 bpm.
            head.ppq += blockSize / rate * 2.0;
            // The transport stops on every fiftieth block, and the tempo switches between 120 and
            // 133 every ten blocks.
            head.playing = block % 50 != 49;
            head.bpm = block % 20 < 10 ? 120.0 : 133.0;
        };

        for (int block = 0; block < 20; ++block)
        {
            fillBlock (block);
            processor->processBlock (buffer, midi);
        }

        long allocations = 0;
        for (int block = 20; block < 220; ++block)
        {
            {
                // Building the MIDI and pressing keys on the keyboard state happen under Pause,
                // before the Scope opens, so only processBlock's own heap use is measured.
                const AllocationCounter::Pause pause;
                fillBlock (block);
                if (block % 13 == 0)
                    processor->getKeyboardState().noteOn (1, 60 + block % 12, 0.7f);
                if (block % 13 == 6)
                    processor->getKeyboardState().allNotesOff (1);
            }
            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            // Both allocations and deallocations count against the zero total.
            allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
        }
        EXPECT_EQ (allocations, 0) << "host rate " << rate;
        // A finite peak shows the blocks produced real numbers, with no NaN or infinity.
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, blockSize)));
        processor->setPlayHead (nullptr);
    }
}

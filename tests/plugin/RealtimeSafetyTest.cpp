#include "plugin/Headless.h"
#include "support/AllocationCounter.h"
#include "support/TestPlayHead.h"

#include <gtest/gtest.h>

namespace
{
// A riff that keeps the riffer's own clocks busy: bends, slide-outs, vibrato, shortened notes,
// a legato slide, FX notes and the metronome, at "1/64" so that steps come every few blocks.
void startBusyRiff (GrwAudioProcessor& processor)
{
    auto& riffer = processor.getControlModule().getRiffer();
    auto& riff = processor.getParameters().currentRiff;
    riff.clear();
    riff.quantize = 0;
    riff.measures = 2;
    for (int step = 0; step < 32; ++step)
    {
        auto* n = riffer.addNote (step, step % 9, step % 13, 90, false);
        n->end = step + 2;
        switch (step % 5)
        {
            case 0: n->setBendType (1 + step % 3); break;
            case 1: n->legato = VKRiffNote::slideOut; break;
            case 2: n->vibrato = 50; n->duration = 70; break;
            case 3: n->legato = VKRiffNote::legatoSlide; break;
            default: n->duration = 40; break;
        }
        if (step % 4 == 0)
            riffer.addNote (step, VKRiff::fxRow, 0, 70, false)->end = step + 1;
    }
    riffer.riffInital (true);
    processor.setParameterFromGUI (25, 0.0f, nullptr); // the grid follows the riff
    processor.setParameterFromGUI (19, 1.0f, nullptr);
    processor.setParameterFromGUI (21, 20.0f, nullptr);
    processor.setParameterFromGUI (20, 40.0f, nullptr);
    processor.setParameterFromGUI (313, 1.0f, nullptr);
}
// Every effect unit on, with its meters, more taps and bands than the defaults.
void switchEveryEffectOn (GrwAudioProcessor& processor)
{
    for (int index : { 43, 44, 56, 114, 178, 50, 51, 52, 120, 121, 126, 127, 99, 100, 107, 108 })
        processor.setParameterFromGUI (index, 1.0f, nullptr);
    auto& fx = processor.getFxModule();
    fx.compressor.historyEnabled = true;
    fx.eq.analysisEnabled = true;
    fx.delay.setHistoryEnabled (true);
    fx.reverb.setHistoryEnabled (true);
}

// Settings that reach the audio thread as new tables, transitions and line lengths.
void moveEffectKnobs (GrwAudioProcessor& processor, int block)
{
    processor.setParameterFromGUI (48, -40.0f + (float) (block % 30), nullptr);
    processor.setParameterFromGUI (59, (float) (block % 5), nullptr);
    processor.setParameterFromGUI (115, (float) (block % 18), nullptr);
    processor.setParameterFromGUI (167, 1200.0f + (float) (block * 100 % 9000), nullptr);
}
} // namespace

// After warm-up the audio callback never touches the heap: notes, chords, controllers, the
// on-screen keyboard, a playing riff, tempo changes and transport stops included, at the engine
// rate and through the rate converter.
TEST (RealtimeSafety, ProcessBlockDoesNotAllocate)
{
    for (double rate : { 48000.0, 96000.0, 44100.0, 32000.0 })
    {
        constexpr int blockSize = 480;
        auto processor = GrwHeadless::createProcessor (rate, blockSize);
        processor->setNonRealtime (false); // the live path is the one that must never allocate
        processor->getParameters().midiOutEnabled = true;
        TestPlayHead head;
        head.playing = true;
        processor->setPlayHead (&head);
        startBusyRiff (*processor);
        switchEveryEffectOn (*processor);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);

        const auto fillBlock = [&] (int block)
        {
            midi.clear();
            for (int k = 0; k < 6; ++k)
            {
                const int note = 28 + (block * 7 + k * 5) % 40;
                midi.addEvent (juce::MidiMessage::noteOn (1 + k % 3, note, (juce::uint8) (40 + (block + k) % 80)), (k * 67) % blockSize);
                midi.addEvent (juce::MidiMessage::noteOff (1 + k % 3, (note + 12) % 128), (k * 31 + 5) % blockSize);
            }
            // Key switches walk through the articulations: legato chains, slides, harmonics and
            // late-starting hammer-ons use the module's pooled clocks and lists.
            static const int keySwitches[] = { 12, 14, 17, 16, 13, 15, 18, 89 };
            const int keySwitch = keySwitches[block % 8];
            midi.addEvent (juce::MidiMessage::noteOn (1, keySwitch, (juce::uint8) 100), 1);
            midi.addEvent (juce::MidiMessage::noteOff (1, keySwitch), 2);
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, block % 128), 3);
            midi.addEvent (juce::MidiMessage::pitchWheel (1, (block * 97) % 16384), 9);
            head.ppq += blockSize / rate * 2.0;
            head.playing = block % 50 != 49;
            head.bpm = block % 20 < 10 ? 120.0 : 133.0;
        };

        for (int block = 0; block < 20; ++block)
        {
            fillBlock (block);
            processor->processBlock (buffer, midi);
        }

        // Host automation arrives on the audio thread (as VST3 hosts deliver it): every published
        // effect and amp parameter moves, some to values that rebuild tables or impulse responses.
        auto& list = processor->getParameters();
        const auto automate = [&list] (int block)
        {
            for (int i = 43; i <= 311; ++i)
                if (auto* host = list.params[(size_t) i]->hostParameter; host != nullptr && i != 43 && i != 188)
                    host->setValue ((float) ((block * 7 + i * 13) % 100) / 100.0f);
        };

        auto& riffer = processor->getControlModule().getRiffer();
        long allocations = 0;
        long automationAllocations = 0;
        double riffSteps = 0.0;
        for (int block = 20; block < 220; ++block)
        {
            const double stepsBefore = riffer.nextHit;
            {
                const AllocationCounter::Pause pause;
                fillBlock (block);
                if (block % 13 == 0)
                    processor->getKeyboardState().noteOn (1, 60 + block % 12, 0.7f);
                if (block % 13 == 6)
                    processor->getKeyboardState().allNotesOff (1);
                if (block % 9 == 0)
                    moveEffectKnobs (*processor, block);
                // A transport stop stops the riff; the riff page starts it again.
                if (block % 50 == 0)
                {
                    VKCtrlMsg riffOn;
                    riffOn.type = VKCtrlMsgType::RiffPlayOn;
                    processor->getController().addAudioMessage (riffOn);
                }
            }
            if (block % 10 == 5)
            {
                AllocationCounter::Scope automation;
                automate (block);
                automationAllocations += automation.stop().allocations + AllocationCounter::lastCounts().deallocations;
            }
            AllocationCounter::Scope scope;
            processor->processBlock (buffer, midi);
            allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
            riffSteps += std::max (0.0, riffer.nextHit - stepsBefore);
        }
        EXPECT_EQ (allocations, 0) << "host rate " << rate;
        EXPECT_EQ (automationAllocations, 0) << "host rate " << rate;
        // What automation left for the message thread still happens there.
        EXPECT_TRUE (list.hasDeferredWork());
        list.applyDeferredWork();
        EXPECT_FALSE (list.hasDeferredWork());
        EXPECT_TRUE (riffer.isPlaying());
        EXPECT_GT (riffSteps, 25.0) << "host rate " << rate;
        EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, blockSize)));
        processor->setPlayHead (nullptr);
    }
}

// The guitar amp chain inside the processor, as a host (or grw-render) drives it.

#include "plugin/Headless.h"
#include "params/KORParameterTable.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
// Block length used by render and by the allocation test. Each note is placed by its frame offset
// inside one 512-frame block.
constexpr int chainBlockSize = 512;

// Note-offs carry velocity 0 and on == false. Times are in seconds and become frames only in
// render.
struct Note { double seconds; int note; int velocity; bool on; };

// Low palm-muted notes, an open chord and a high lead note of the demo guitar, repeated every
// `period` seconds.
std::vector<Note> phrase (double totalSeconds, double period = 1.0)
{
    std::vector<Note> notes;
    // One group of notes for each period start below totalSeconds: a 3-second phrase has groups at
    // 0, 1 and 2 s.
    for (double t = 0.0; t < totalSeconds; t += period)
    {
        for (int k = 0; k < 3; ++k)
        {
            // Three low notes, 28, 30 and 32, start 0.15 s apart and are each released 0.12 s
            // later. For example, k = 2 starts at t + 0.30 and stops at t + 0.42.
            notes.push_back ({ t + 0.15 * k, 28 + 2 * k, 112, true });
            notes.push_back ({ t + 0.15 * k + 0.12, 28 + 2 * k, 0, false });
        }
        // The chord starts at t + 0.5 and the lead note at t + 0.55. All five are released 0.02 s
        // before the next period (t + 0.98 with the default period), so nothing is held into the
        // repeat.
        for (int n : { 40, 47, 52, 56 })
            notes.push_back ({ t + 0.5, n, 100, true });
        notes.push_back ({ t + 0.55, 76, 110, true });
        for (int n : { 40, 47, 52, 56, 76 })
            notes.push_back ({ t + period - 0.02, n, 0, false });
    }
    return notes;
}

// Renders `seconds` of the phrase; `beforeBlock` runs before each block with its start time.
std::vector<float> render (GrwAudioProcessor& p, double rate, double seconds,
                           const std::function<void (double)>& beforeBlock = {})
{
    const auto notes = phrase (seconds);
    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, chainBlockSize);
    juce::MidiBuffer midi;
    // The frame count is truncated, but the loop runs whole blocks. The output is therefore
    // rounded up to a multiple of 512: 3 s at 44100 Hz is 132300 frames, 259 blocks, 132608
    // samples.
    const auto total = (juce::int64) (rate * seconds);
    for (juce::int64 start = 0; start < total; start += chainBlockSize)
    {
        if (beforeBlock)
            beforeBlock ((double) start / rate);
        midi.clear();
        // Every block rescans the whole note list. It keeps the events whose frame lies in [start,
        // start + 512) and passes the offset within the block as the sample position.
        for (const auto& n : notes)
        {
            const auto frame = (juce::int64) (n.seconds * rate);
            if (frame >= start && frame < start + chainBlockSize)
                midi.addEvent (n.on ? juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity)
                                    : juce::MidiMessage::noteOff (1, n.note), (int) (frame - start));
        }
        // The input is silence each block, so only what the processor generates is recorded, and
        // only channel 0 is kept.
        buffer.clear();
        p.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + chainBlockSize);
    }
    return out;
}

// Power per frequency bin (Hann-windowed 4096-point segments, averaged).
std::vector<double> spectrum (const std::vector<float>& x)
{
    constexpr int order = 12, size = 1 << order;
    // Order 12 gives 4096-point segments. The frequency-only transform works in place on a buffer
    // twice that size, hence data holds 8192 floats.
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> data (2 * size);
    // Segments overlap by half (hop 2048). A tail shorter than 4096 samples is ignored, and an
    // input shorter than one segment leaves every bin at zero.
    for (size_t start = 0; start + size <= x.size(); start += size / 2)
    {
        // Zeroing all 8192 floats clears what the previous transform left in the upper half.
        std::fill (data.begin(), data.end(), 0.0f);
        std::copy (x.begin() + (long) start, x.begin() + (long) start + size, data.begin());
        window.multiplyWithWindowingTable (data.data(), size);
        fft.performFrequencyOnlyForwardTransform (data.data());
        for (int k = 0; k < size / 2; ++k)
            power[(size_t) k] += (double) data[(size_t) k] * data[(size_t) k];
    }
    return power;
}

double bandDb (const std::vector<double>& power, double rate, double fromHz, double toHz)
{
    // Starting at 1e-30 makes an empty band come out as -300 dB instead of taking log10 of zero.
    double e = 1e-30;
    for (size_t k = 0; k < power.size(); ++k)
    {
        // Bin k lies at k * rate / 4096 when power has 2048 bins. At 44100 Hz, bin 46 is about 495
        // Hz and bin 47 about 506 Hz, so the 500 Hz band begins at bin 47.
        const double f = (double) k * rate / (2.0 * (double) power.size());
        if (f >= fromHz && f < toHz)
            e += power[k];
    }
    return 10.0 * std::log10 (e);
}

TEST (AmpChain, AsBuiltItPassesItsInputAtTheDirectRoadsLevelWithModelZeroWaiting)
{
    // Built with null arguments outside any processor, so it shows the state before defaults
    // arrive: no current model (-1) although the selector waits at 0, the pedal as first stage,
    // and only microphone one on.
    VKGuitarAmpModule chain (nullptr, nullptr);
    EXPECT_EQ (VKAmpModule::ampTypeStrings_.size(), 6);
    const auto& rows = KORParameterTable::rows();
    // Row 189 is the model parameter; its maximum must equal the last index of the six model
    // names.
    const auto ampType = std::find_if (rows.begin(), rows.end(), [] (const auto& r) { return r.index == 189; });
    ASSERT_NE (ampType, rows.end());
    EXPECT_EQ (ampType->maximum, (float) (VKAmpModule::ampTypeStrings_.size() - 1));
    EXPECT_EQ (chain.getCurrentModelIndex(), -1);
    EXPECT_EQ (chain.getModelSelector()->getCurrent(), 0);
    EXPECT_EQ (chain.getFirstStage(), &chain.pedal);
    EXPECT_TRUE (chain.getMic (0)->isOn());
    for (auto* off : { chain.getMic (1), chain.getRoom(), chain.getDI() })
        EXPECT_FALSE (off->isOn());

    std::vector<float> left (700), right (700);
    for (size_t i = 0; i < left.size(); ++i)
        left[i] = right[i] = std::sin (0.01f * (float) i);
    auto direct = left;
    // Expected output is the input scaled by directRoadGain on both channels, compared exactly.
    juce::FloatVectorOperations::multiply (direct.data(), VKAmpModule::directRoadGain, (int) direct.size());
    float* ch[] = { left.data(), right.data() };
    chain.process ((int) left.size(), ch);
    EXPECT_EQ (left, direct);
    EXPECT_EQ (right, direct);
}

TEST (AmpChain, TheDefaultsSwitchItOnWithMicrophoneOne)
{
    // Unlike the bare chain above, the processor applies the parameter list, so the chain comes up
    // enabled, at 48 kHz, with model 0 current.
    auto processor = GrwHeadless::createProcessor (48000.0, chainBlockSize);
    auto& chain = processor->getAmpModule();
    auto& params = processor->getParameters();

    EXPECT_EQ (params.ampModule, &chain);
    EXPECT_EQ (processor->getInstrument().ampModule, &chain);
    EXPECT_TRUE (chain.isEnabled());
    EXPECT_FALSE (chain.getCrossFade().isRunning()) << "the parameter list's reset ends the start-up fade";
    EXPECT_EQ (chain.getSampleRate(), 48000.0f);
    EXPECT_EQ (chain.getCurrentModelIndex(), 0);
    EXPECT_EQ (chain.getModelSelector()->getCurrent(), 0);
    EXPECT_FALSE (chain.pedal.isEnabled());

    struct Channel { const char* name; MixableChannel* channel; bool on; float volume; };
    for (const auto c : { Channel { "mic 1", chain.getMic (0), true, 1.0f }, Channel { "mic 2", chain.getMic (1), false, 1.0f },
                          Channel { "room", chain.getRoom(), false, 0.75f }, Channel { "DI", chain.getDI(), false, 0.5f } })
    {
        EXPECT_EQ (c.channel->isOn(), c.on) << c.name;
        EXPECT_FLOAT_EQ (c.channel->gain.getTarget(), c.volume) << c.name;
    }
    EXPECT_FLOAT_EQ (chain.gain.getTarget(), 1.0f);
    EXPECT_EQ (chain.getMicChannel (0).getCabinet().getCurrentIndex(), 1);
}

TEST (AmpChain, EachParameterReachesItsObject)
{
    auto processor = GrwHeadless::createProcessor (48000.0, chainBlockSize);
    auto& chain = processor->getAmpModule();
    auto& params = processor->getParameters();

    struct Case { int index; float value; std::function<bool()> holds; };
    // Cases run in order on one processor, so each sees the settings of those before it; the pedal
    // cases rely on the preceding model switches. The pans follow one pattern, the opposite side
    // going to 1 - |pan| / 100: -50 leaves right at 0.5, 40 leaves left at 0.6, and ±100 leaves 0.
    // The DI delay of 5 at 48 kHz is 240 samples.
    const Case cases[] = {
        { 189, 1.0f, [&] { return chain.getCurrentModelIndex() == 1 && chain.getModelSelector()->getCurrent() == 1; } },
        { 189, 5.0f, [&] { return chain.getCurrentModelIndex() == 5; } },
        { 190, 2.0f, [&] { return chain.amp57.tone.getValue() == 2.0f; } },
        { 191, 12.0f, [&] { return chain.amp57.gain.getValue() == 12.0f && chain.amp57.gain.saturation->lowPass.getFrequency() == 9000.0f; } },
        { 192, 1.0f, [&] { return std::abs (vkGainToDb (chain.amp57.master.getGainWrap().getGainBlock().getTarget()) + 18.0f) < 0.01f; } },
        { 194, 10.0f, [&] { return chain.twin.volume.getValue() == 10.0f; } },
        { 195, 10.0f, [&] { return chain.twin.volume.lowBand->lowPass.getFrequency() == 20000.0f; } },
        { 196, 10.0f, [&] { return chain.twin.middle.filter.getGain() == 6.0f; } },
        { 197, 1.0f, [&] { return std::abs (chain.twin.eq.lowShelf.getFrequency() - 300.0f) < 0.1f; } },
        { 198, 1.0f, [&] { return chain.twin.isBright(); } },
        { 201, 10.0f, [&] { return chain.twin.master.getValue() == 10.0f; } },
        { 264, 3.0f, [&] { return chain.getMicChannel (0).getCabinet().getMicType() == 3; } },
        { 265, 6.0f, [&] { return chain.getMicChannel (1).getCabinet().getMicType() == 6; } },
        { 266, 5.0f, [&] { return chain.getMicChannel (0).getCabinet().getCurrentIndex() == 43
                                  && chain.getMicChannel (1).getCabinet().getCurrentIndex() == 46; } },
        { 264, 0.0f, [&] { return std::abs (chain.getMicChannel (0).getCabinetLevel().getTarget() - 1.9953f) < 0.001f; } },
        { 267, -50.0f, [&] { return chain.getMicChannel (0).rightGain.getTarget() == 0.5f; } },
        { 268, 40.0f, [&] { return chain.getMicChannel (1).leftGain.getTarget() == 0.6f; } },
        { 269, -100.0f, [&] { return chain.getRoomChannel().rightGain.getTarget() == 0.0f; } },
        { 271, 100.0f, [&] { return chain.leftGain.getTarget() == 0.0f; } },
        { 270, 5.0f, [&] { return chain.getDIChannel().getDelayLine().getDelaySamples() == 240; } },
        { 272, 2.0f, [&] { return chain.getMic (0)->gain.getTarget() == 2.0f; } },
        { 273, 0.25f, [&] { return chain.getMic (1)->gain.getTarget() == 0.25f; } },
        { 274, 1.5f, [&] { return chain.getRoom()->gain.getTarget() == 1.5f; } },
        { 275, 2.0f, [&] { return chain.getDI()->gain.getTarget() == 2.0f; } },
        { 276, 2.0f, [&] { return chain.gain.getTarget() == 2.0f; } },
        { 277, 1.0f, [&] { return chain.getMicChannel (0).isInverted(); } },
        { 280, 1.0f, [&] { return chain.getDIChannel().isInverted(); } },
        { 280, 0.0f, [&] { return ! chain.getDIChannel().isInverted(); } },
        { 332, 1.0f, [&] { return chain.getMic (1)->isOn(); } },
        { 338, -1.0f, [&] { return chain.getRoom()->isOn(); } },
        { 336, 1.0f, [&] { return ! chain.getMic (0)->isOn(); } },
        { 331, 1.0f, [&] { return chain.getMic (0)->isOn(); } },
        { 188, 0.0f, [&] { return ! chain.isEnabled(); } },
        { 188, 1.0f, [&] { return chain.isEnabled(); } },
        // The pedal stage follows the chosen model's pre-overdrive switch.
        { 189, 2.0f, [&] { return ! chain.pedal.isEnabled(); } },
        { 193, 1.0f, [&] { return ! chain.pedal.isEnabled(); } },
        { 189, 0.0f, [&] { return chain.pedal.isEnabled() && chain.pedal.getPedalType() == 0; } },
        { 189, 2.0f, [&] { return ! chain.pedal.isEnabled(); } },
    };

    for (const auto& c : cases)
    {
        // No block is processed between cases, so setParameter alone must carry each value to its
        // object.
        params.setParameter (c.index, c.value);
        EXPECT_TRUE (c.holds()) << "parameter " << c.index << " = " << c.value;
    }
}

TEST (AmpChain, ShapesTheGuitarLikeAMikedCabinet)
{
    constexpr double rate = 44100.0;
    auto amp = GrwHeadless::createProcessor (rate, chainBlockSize);
    auto direct = GrwHeadless::createProcessor (rate, chainBlockSize);
    // Parameter 188 at 0 switches the chain off, so this processor supplies the direct signal to
    // compare against.
    direct->getParameters().setParameter (188, 0.0f);
    direct->prepareToPlay (rate, chainBlockSize); // ends the switch-off fade at once

    const auto withAmp = render (*amp, rate, 3.0);
    const auto without = render (*direct, rate, 3.0);

    double largestDifference = 0.0, peak = 0.0;
    for (size_t i = 0; i < withAmp.size(); ++i)
    {
        largestDifference = std::max (largestDifference, (double) std::abs (withAmp[i] - without[i]));
        peak = std::max (peak, (double) std::abs (withAmp[i]));
    }
    // The chain must change the output by more than 5% of its peak, and the peak must stay between
    // 0.01 and 1.
    EXPECT_GT (largestDifference, 0.05 * peak);
    EXPECT_GT (peak, 0.01);
    EXPECT_LT (peak, 1.0);

    const auto p = spectrum (withAmp);
    // Energy from 8 kHz up to Nyquist must sit more than 30 dB below the 500 Hz to 2 kHz body. The
    // failure message prints the same difference measured on the direct signal.
    const double body = bandDb (p, rate, 500.0, 2000.0);
    const double top = bandDb (p, rate, 8000.0, rate / 2.0);
    EXPECT_LT (top - body, -30.0) << "the direct signal: " << bandDb (spectrum (without), rate, 8000.0, rate / 2.0) - bandDb (spectrum (without), rate, 500.0, 2000.0);
}

TEST (AmpChain, EveryModelPlaysAndSwitchesWithoutNaNOrOverload)
{
    for (double rate : { 44100.0, 48000.0 })
    {
        auto processor = GrwHeadless::createProcessor (rate, chainBlockSize);
        auto& params = processor->getParameters();
        // One second per model, switched while the chord still rings.
        const auto out = render (*processor, rate, 6.0, [&] (double t) {
            // Model m is chosen at the first block starting at or after m - 0.25 s, while the
            // chord begun at m - 0.5 s still rings. For example, model 1 is set at 0.757 s at 48
            // kHz (block 71). The getParameter check stops later blocks from setting the same
            // model again.
            const int model = (int) (t + 0.25);
            if (model < 6 && params.getParameter (189) != (float) model && t + 0.25 >= model)
                params.setParameter (189, (float) model);
        });
        EXPECT_EQ (processor->getAmpModule().getCurrentModelIndex(), 5);

        for (int model = 0; model < 6; ++model)
        {
            float peak = 0.0f;
            bool finite = true;
            // The window for model m spans seconds m to m + 1, all after its switch, and is capped
            // at the output's end.
            for (size_t i = (size_t) (model * rate); i < (size_t) ((model + 1) * rate) && i < out.size(); ++i)
            {
                finite = finite && std::isfinite (out[i]);
                peak = std::max (peak, std::abs (out[i]));
            }
            EXPECT_TRUE (finite) << "model " << model << " at " << rate;
            EXPECT_LT (peak, 1.0f) << "model " << model << " at " << rate;
            EXPECT_GT (peak, 0.005f) << "model " << model << " at " << rate;
        }
    }
}
TEST (AmpChain, ChangesWhilePlayingNeverAllocateOnTheAudioThread)
{
    constexpr double rate = 48000.0;
    auto processor = GrwHeadless::createProcessor (rate, chainBlockSize);
    // Marks the processor as running in real time, as on a live audio thread.
    processor->setNonRealtime (false);
    auto& params = processor->getParameters();

    // Cabinets and microphones (new responses for the engines), models, switches, solos and
    // polarity, one change before each block.
    struct Change { int index; float value; };
    const Change changes[] = { { 264, 3 }, { 266, 4 }, { 265, 7 }, { 332, 1 }, { 189, 1 }, { 333, 1 }, { 277, 1 },
                               { 266, 6 }, { 270, 4 }, { 189, 0 }, { 198, 1 }, { 191, 9 }, { 188, 0 }, { 188, 1 },
                               { 264, 0 }, { 334, 1 }, { 271, -40 }, { 189, 3 } };

    const auto notes = phrase (4.0);
    juce::AudioBuffer<float> buffer (2, chainBlockSize);
    juce::MidiBuffer midi;
    // Reserving MIDI storage up front keeps addEvent from growing the buffer inside the measured
    // loop.
    midi.ensureSize (4096);
    long allocations = 0;
    for (int block = 0; block < (int) (4.0 * rate) / chainBlockSize; ++block)
    {
        {
            // The Pause covers building the MIDI and applying the parameter change, so only
            // allocations made inside processBlock are counted.
            const AllocationCounter::Pause pause;
            midi.clear();
            for (const auto& n : notes)
                if (const auto frame = (int) (n.seconds * rate) - block * chainBlockSize; frame >= 0 && frame < chainBlockSize)
                    midi.addEvent (n.on ? juce::MidiMessage::noteOn (1, n.note, (juce::uint8) n.velocity)
                                        : juce::MidiMessage::noteOff (1, n.note), frame);
            // Changes start at block 24, the first multiple of 8 from block 20, which takes
            // changes[3]. The 375 blocks give 44 changes, so the 18-entry list wraps twice.
            if (block >= 20 && block % 8 == 0)
            {
                const auto& c = changes[(size_t) (block / 8) % std::size (changes)];
                params.setParameter (c.index, c.value);
            }
        }
        AllocationCounter::Scope scope;
        processor->processBlock (buffer, midi);
        if (block >= 20)
            allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
    }
    EXPECT_EQ (allocations, 0);
    // The last block's channel-0 magnitude must be finite.
    EXPECT_TRUE (std::isfinite (buffer.getMagnitude (0, chainBlockSize)));
}
} // namespace

#include "plugin/Headless.h"

#include <gtest/gtest.h>
#include <cmath>

namespace
{
// Period of a steady tone by normalised autocorrelation, in frames.
double estimatePeriod (const std::vector<float>& x, int minLag, int maxLag)
{
    double best = -1.0;
    int bestLag = minLag;
    std::vector<double> score ((size_t) maxLag + 2, 0.0);
    for (int lag = minLag; lag <= maxLag + 1; ++lag)
    {
        double num = 0.0, e0 = 0.0, e1 = 0.0;
        for (size_t i = 0; i + (size_t) lag < x.size(); ++i)
        {
            num += (double) x[i] * x[i + (size_t) lag];
            e0 += (double) x[i] * x[i];
            e1 += (double) x[i + (size_t) lag] * x[i + (size_t) lag];
        }
        score[(size_t) lag] = num / std::sqrt (e0 * e1 + 1e-20);
        if (lag <= maxLag && score[(size_t) lag] > best)
        {
            best = score[(size_t) lag];
            bestLag = lag;
        }
    }
    // Parabolic refinement around the peak.
    const double a = score[(size_t) bestLag - 1], b = score[(size_t) bestLag], c = score[(size_t) bestLag + 1];
    const double denom = a - 2.0 * b + c;
    return bestLag + (std::abs (denom) > 1e-12 ? 0.5 * (a - c) / denom : 0.0);
}

struct Rendered
{
    std::vector<float> left;
    int firstSoundingFrame = -1;
    int lastSoundingFrame = -1;
};

// Plays one note through the whole processor at a host rate and returns the host-rate signal.
Rendered renderNote (double hostRate, int note, int blockSize, double seconds, double noteOffSeconds = 1.0e9)
{
    auto processor = GrwHeadless::createProcessor (hostRate, blockSize);
    // The converter's own timing: the amp chain (its cabinet responses and start-up fades) and the
    // reverb (a tail whose level at one moment varies with the rate like any noise's) are switched
    // off, and preparing again ends the amp's switch-off fade at once.
    processor->getParameters().setParameter (188, 0.0f);
    processor->getParameters().setParameter (178, 0.0f);
    processor->prepareToPlay (hostRate, blockSize);
    Rendered r;
    const int total = (int) (hostRate * seconds);
    const int noteFrame = blockSize / 2 + 3;
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), noteFrame);
        const int offFrame = (int) (noteOffSeconds * hostRate);
        if (offFrame >= start && offFrame < start + blockSize)
            midi.addEvent (juce::MidiMessage::noteOff (1, note), offFrame - start);
        buffer.clear();
        processor->processBlock (buffer, midi);
        for (int i = 0; i < blockSize; ++i)
        {
            const float v = buffer.getSample (0, i);
            if (r.firstSoundingFrame < 0 && std::abs (v) > 1.0e-4f)
                r.firstSoundingFrame = start + i;
            if (std::abs (v) > 1.0e-3f)
                r.lastSoundingFrame = start + i;
            r.left.push_back (v);
        }
    }
    return r;
}
} // namespace

TEST (SRCWrapper, ConvertsTheInstrumentToTheHostRate)
{
    struct Case { double hostRate; int engineRate; bool converting; float scale; };
    const Case cases[] = {
        { 44100.0, 44100, false, 1.0f }, { 48000.0, 48000, false, 1.0f }, { 96000.0, 48000, true, 0.5f },
        { 88200.0, 44100, true, 0.5f },  { 32000.0, 48000, true, 1.5f },  { 64000.0, 48000, true, 0.75f },
        { 192000.0, 48000, true, 0.25f },
    };
    auto processor = GrwHeadless::createProcessor (44100.0, 512);
    for (const auto& c : cases)
    {
        processor->prepareToPlay (c.hostRate, 1024);
        auto* src = processor->getSampleRateConverter();
        ASSERT_NE (src, nullptr);
        EXPECT_EQ (src->getEngineRate(), c.engineRate);
        EXPECT_EQ (src->isConverting(), c.converting);
        EXPECT_FLOAT_EQ (processor->getInstrument().timeStampScale, c.scale);
        EXPECT_FLOAT_EQ (processor->getInstrument().getSampleRate(), (float) c.engineRate);
    }

    // Bypassed blocks advance the engine's frame count by engine frames.
    auto& ctrl = processor->getControlModule();
    for (auto rate : { 192000.0, 44100.0 })
    {
        processor->prepareToPlay (rate, 1024);
        const int before = ctrl.sampleCounter;
        juce::AudioBuffer<float> buffer (2, 1024);
        juce::MidiBuffer midi;
        processor->processBlockBypassed (buffer, midi);
        EXPECT_EQ (ctrl.sampleCounter - before, rate == 192000.0 ? 256 : 1024);
    }
}

TEST (SRCWrapper, SamePitchAndTimingAtEveryHostRate)
{
    const int note = 45; // A, 110 Hz
    const double expectedHz = 440.0 * std::pow (2.0, (note - 69) / 12.0);
    for (double rate : { 44100.0, 48000.0, 96000.0, 88200.0, 32000.0, 192000.0 })
    {
        const auto r = renderNote (rate, note, 512, 0.6);
        ASSERT_GE (r.firstSoundingFrame, 0) << rate;
        // The note starts where the host put it, give or take the converter's latency.
        EXPECT_NEAR ((double) r.firstSoundingFrame / rate, (512 / 2 + 3) / rate, 0.0015) << rate;

        const auto from = r.left.begin() + (long) (0.2 * rate);
        const std::vector<float> steady (from, from + (long) (0.1 * rate));
        const double period = estimatePeriod (steady, (int) (rate / 160.0), (int) (rate / 80.0));
        EXPECT_NEAR (rate / period, expectedHz, expectedHz * 0.005) << rate;
    }
}

TEST (SRCWrapper, SameNoteLengthAtEveryHostRate)
{
    std::vector<double> lengths;
    for (double rate : { 44100.0, 96000.0, 48000.0, 192000.0 })
    {
        const auto r = renderNote (rate, 52, 512, 1.0, 0.3);
        ASSERT_GE (r.lastSoundingFrame, r.firstSoundingFrame) << rate;
        lengths.push_back ((r.lastSoundingFrame - r.firstSoundingFrame) / rate);
    }
    for (double length : lengths)
    {
        EXPECT_GT (length, 0.29);
        EXPECT_NEAR (length, lengths.front(), 0.01);
    }
}

TEST (SRCWrapper, EngineFramesAndTimeStampsOfEachHostBlock)
{
    // The engine frames each host block renders (the control module counts them), and where a
    // queued event lands: its host frame scaled to the engine rate, less the frames rendered.
    struct Block
    {
        int hostFrames, engineFrames;
    };
    struct Case
    {
        double hostRate;
        std::vector<Block> blocks; // in turn
    };
    const Case cases[] = {
        { 44100.0, { { 1024, 1024 } } },
        { 48000.0, { { 1024, 1024 } } },
        { 96000.0, { { 1024, 512 }, { 1024, 512 } } },
        { 88200.0, { { 101, 51 }, { 101, 50 }, { 101, 51 } } }, // a pending sample carried to the next block
        { 32000.0, { { 1024, 1536 }, { 1024, 1536 } } },
        { 64000.0, { { 1024, 768 }, { 1024, 768 } } },
        { 192000.0, { { 2048, 512 }, { 2048, 512 } } },             // two chunks of 256
        // Single frames after an odd block: both doublers have a sample pending in turn, and
        // the engine renders nothing until they are used up.
        { 176400.0, { { 101, 26 }, { 1, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, { 4, 1 } } },
        { 22050.0, { { 1024, 1536 } } }, // below the lowest rate: the 32 kHz plan
    };
    auto processor = GrwHeadless::createProcessor (44100.0, 512);
    auto& instrument = processor->getInstrument();
    auto& ctrl = processor->getControlModule();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hostRate << " Hz");
        processor->prepareToPlay (c.hostRate, 2048);
        auto* src = processor->getSampleRateConverter();
        ASSERT_NE (src, nullptr);
        for (const auto& b : c.blocks)
        {
            instrument.clearMidiEvents();
            VKMidiEvent event;
            event.status = 0xB0; // a controller nothing listens to
            event.data1 = 3;
            event.frame = 4000;
            instrument.addMidiEvent (event);

            const auto before = ctrl.sampleCounter;
            juce::AudioBuffer<float> buffer (2, b.hostFrames);
            buffer.clear();
            src->processAudio (buffer);
            EXPECT_EQ (ctrl.sampleCounter - before, b.engineFrames) << "block of " << b.hostFrames;
            EXPECT_EQ (instrument.getMidiEvent (0).frame, (int) (4000 * instrument.timeStampScale) - b.engineFrames)
                << "block of " << b.hostFrames;
        }
        instrument.clearMidiEvents();
    }

    // A host buffer of three channels is left as the host gave it while converting.
    processor->prepareToPlay (96000.0, 256);
    juce::AudioBuffer<float> three (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        juce::FloatVectorOperations::fill (three.getWritePointer (ch), 0.25f, 256);
    const auto before = ctrl.sampleCounter;
    processor->getSampleRateConverter()->processAudio (three);
    EXPECT_EQ (ctrl.sampleCounter, before);
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ (three.getSample (ch, 255), 0.25f) << ch;
}

#include "SignalAnalysis.h"

#include "plugin/Headless.h"
#include "base/VKProperty.h"
#include "engine/VKAudioModule.h"
#include "engine/VKSamplePool.h"
#include "engine/VKVoiceLog.h"
#include "performance/KORGroupCodes.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numeric>

// The demo library as a guitarist hears it: notes played through the instrument as a host plays
// them, measured for pitch, brightness, ring and variety. Spectrograms of a low note, a high note
// and the render tool's phrase go to "guitar-tone" in the build folder for a person to look at,
// wherever the tests run from.
using namespace signaltest;

namespace
{
constexpr int toneOpenNotes[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
constexpr int toneBlockSize = 512;

double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

juce::File outputFolder()
{
    auto folder = juce::File (GRW_TEST_OUTPUT_DIR).getChildFile ("guitar-tone");
    folder.createDirectory();
    return folder;
}

// A spectrogram as a PNG: time across, 0..11 kHz up, -90..0 dB from black through red to white.
void writeSpectrogram (const std::vector<float>& x, const juce::File& file)
{
    constexpr int order = 11, hop = 256, height = 512;
    const int width = std::max (1, (int) (x.size() / hop));
    juce::Image image (juce::Image::RGB, width, height, true);
    double top = 1e-30;
    std::vector<std::vector<double>> columns;
    for (int c = 0; c < width; ++c)
    {
        columns.push_back (powerSpectrum (x, (size_t) c * hop, order));
        for (auto p : columns.back())
            top = std::max (top, p);
    }
    for (int c = 0; c < width; ++c)
        for (int y = 0; y < height; ++y)
        {
            const auto bin = (size_t) ((height - 1 - y) * (1 << order) / 4 / height);
            const double db = std::clamp (10.0 * std::log10 (columns[(size_t) c][bin] / top + 1e-30), -90.0, 0.0);
            const float v = (float) ((db + 90.0) / 90.0);
            image.setPixelAt (c, y, juce::Colour::fromFloatRGBA (std::min (1.0f, 2.0f * v), std::clamp (2.0f * v - 0.6f, 0.0f, 1.0f),
                                                                 std::clamp (3.0f * v - 2.0f, 0.0f, 1.0f), 1.0f));
        }
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    if (out.openedOk())
        png.writeImageToStream (image, out);
}

// A processor with the demo library as shipped, built for each test as a host builds it, at
// 44.1 kHz so that nothing is resampled: no test inherits another's round-robin turn, hand
// position or articulation. Notes go through the guitar control: a key switch chooses the
// articulation and a string key the string, and the voice log shows what was played.
struct GuitarTone : ::testing::Test
{
    static void SetUpTestSuite()
    {
        previousFolder = new juce::String (VKProperty::readKey ("inst", "GRW", "InstDir").toString());
        VKProperty::setKey ("inst", "GRW", "InstDir", GRW_DEMO_LIBRARY_DIR);
    }

    static void TearDownTestSuite()
    {
        VKProperty::setKey ("inst", "GRW", "InstDir", *previousFolder);
        delete previousFolder;
        previousFolder = nullptr;
    }

    void SetUp() override
    {
        processor = GrwHeadless::createProcessor (rate, toneBlockSize);
        ASSERT_NE (processor, nullptr);
        // Straight into the desk, as through a DI: no amp, cabinet or reverb. Preparing again
        // ends the amp's switch-off fade at once.
        processor->getParameters().setParameter (188, 0.0f);
        processor->getParameters().setParameter (178, 0.0f);
        processor->prepareToPlay (rate, toneBlockSize);
        processor->getInstrument().getAudioModule().voiceLog = &log;
    }

    void TearDown() override
    {
        if (processor != nullptr)
            processor->getInstrument().getAudioModule().voiceLog = nullptr;
        processor.reset();
    }

    struct Hit
    {
        double at;   // seconds
        int key, velocity; // velocity 0: key released
    };

    // Plays the hits and returns the left channel of `seconds` of output.
    std::vector<float> play (const std::vector<Hit>& hits, double seconds)
    {
        juce::AudioBuffer<float> buffer (2, toneBlockSize);
        juce::MidiBuffer midi;
        std::vector<float> out;
        const auto total = frames (seconds);
        for (size_t start = 0; start < total; start += toneBlockSize)
        {
            midi.clear();
            for (const auto& h : hits)
            {
                const auto at = frames (h.at);
                if (at >= start && at < start + toneBlockSize)
                    midi.addEvent (h.velocity > 0 ? juce::MidiMessage::noteOn (1, h.key, (juce::uint8) h.velocity)
                                                  : juce::MidiMessage::noteOff (1, h.key),
                                   (int) (at - start));
            }
            buffer.clear();
            processor->processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + toneBlockSize);
        }
        out.resize (total);
        return out;
    }

    // The key presses that make the next note a picked (or palm-muted) stroke on string `s`:
    // the articulation's key switch, then the string key, which the next note consumes.
    static void chooseStroke (std::vector<Hit>& hits, double at, int s, bool muted)
    {
        const int articulationKey = muted ? 14 : 12, stringKey = 3 + s;
        hits.push_back ({ at, articulationKey, 100 });
        hits.push_back ({ at + 0.005, articulationKey, 0 });
        hits.push_back ({ at + 0.01, stringKey, 100 });
        hits.push_back ({ at + 0.015, stringKey, 0 });
    }

    // One note on string `s`, pressed at 50 ms and held for `hold` seconds, with half a second
    // of silence after it so that the next note starts clean.
    std::vector<float> note (int s, int key, int velocity, double hold, bool muted = false)
    {
        std::vector<Hit> hits;
        chooseStroke (hits, 0.0, s, muted);
        hits.push_back ({ 0.05, key, velocity });
        hits.push_back ({ 0.05 + hold, key, 0 });
        auto x = play (hits, hold + 0.6);
        play ({}, 0.5);
        return x;
    }

    // The strokes started since the last call: their sample groups and strings. The noises the
    // hand makes on letting go (fret and release noise) are left out.
    std::vector<std::pair<int, int>> startedVoices()
    {
        std::vector<std::pair<int, int>> started;
        for (int i = 0; i < log.size(); ++i)
        {
            const int g = log[i].group;
            const bool releaseNoise = g > KORGroupCode::releaseNoise - 9 && g <= KORGroupCode::releaseNoise;
            if (log[i].kind == 0 && log[i].started && KORGroupCode::isStringSound (g) && ! releaseNoise)
                started.emplace_back (g, log[i].string);
        }
        log.clear();
        return started;
    }

    std::unique_ptr<GrwAudioProcessor> processor;
    VKVoiceLog log { 4096 };
    static juce::String* previousFolder;
};

juce::String* GuitarTone::previousFolder = nullptr;

constexpr int sustainCode = 138, palmMuteCode = 45; // string s plays the code minus s
} // namespace

// Every string at its open note, velocity 100, picked and palm-muted: in tune, darker the lower
// the string, ringing long at the fundamental while its upper partials die within a second;
// the palm mute short and dark; starting and stopping cleanly. The measurements are printed as a
// table for a person to compare with a guitar.
TEST_F (GuitarTone, EveryStringRingsInTuneLongAndDarkerTheLower)
{
    std::printf ("string note   f0 ratio  centroid  >5 kHz dB  T60 f0 s  T60 4 kHz s | muted: T60 f0 s  T60 1 kHz s  centroid\n");
    std::map<int, double> centroids;
    for (int s = 0; s < 9; ++s)
    {
        SCOPED_TRACE ("string " + std::to_string (s + 1));
        const int n = toneOpenNotes[s];
        const double f0 = noteFrequency (n);
        // The palm mute first: nothing of the long open note is left under it.
        const auto muted = note (s, n, 100, 0.5, true);
        EXPECT_EQ (startedVoices(), (std::vector<std::pair<int, int>> { { palmMuteCode - s, s } }));
        const double hold = 4.0;
        const auto x = note (s, n, 100, hold);
        EXPECT_EQ (startedVoices(), (std::vector<std::pair<int, int>> { { sustainCode - s, s } }));

        for (auto v : x)
            ASSERT_TRUE (std::isfinite (v));
        const size_t onset = onsetOf (x);
        ASSERT_LT (onset, frames (0.1));
        const double peak = peakOf (x, 0, x.size());
        ASSERT_GT (peak, 0.05);

        const std::vector<float> steady (x.begin() + (long) (onset + frames (0.1)), x.begin() + (long) (onset + frames (0.4)));
        const double ratio = fundamental (steady, f0) / f0;
        const double bright = centroid (x, onset, 12);
        const double above5k = decibelsAbove (x, onset, 5000.0);
        const double ringing = bandDecayTime (x, f0, 0.25, onset + frames (0.3), onset + frames (hold - 0.2), 14);
        const double high = bandDecayTime (x, 4000.0, 0.1, onset, onset + frames (0.5), 11);
        centroids[n] = bright;

        EXPECT_NEAR (ratio, 1.0, 0.01);
        EXPECT_GE (ringing, s == 0 ? 6.0 : 3.0);
        EXPECT_LT (high, 1.0);
        if (s <= 1)
        {
            EXPECT_LT (above5k, -25.0);
        }

        // No DC, no click: the note opens from silence, and letting go does not step. The fret
        // noise the hand makes 50 ms after letting go is a sound of its own, left out.
        EXPECT_LT (std::abs (std::accumulate (x.begin(), x.end(), 0.0) / (double) x.size()), 1e-3 * peak);
        EXPECT_LT (peakOf (x, 0, frames (0.05)), 1e-3);
        double steadyStep = 0.0, releaseStep = 0.0;
        const auto off = frames (0.05 + hold);
        for (size_t i = off - frames (0.05); i < off; ++i)
            steadyStep = std::max (steadyStep, (double) std::abs (x[i] - x[i - 1]));
        for (size_t i = off; i < off + frames (0.045); ++i)
            releaseStep = std::max (releaseStep, (double) std::abs (x[i] - x[i - 1]));
        EXPECT_LE (releaseStep, 1.5 * steadyStep + 1e-4);

        // The palm on the strings: a third of a second at the fundamental, the upper partials
        // gone at once, much darker than the open string.
        const auto mutedOnset = onsetOf (muted);
        ASSERT_LT (mutedOnset, frames (0.1));
        const double mutedRing = bandDecayTime (muted, f0, 0.25, mutedOnset + frames (0.02), mutedOnset + frames (0.4), 12);
        // At 1 kHz the palm mute falls straight into the room's noise: the time it takes to
        // fall 30 dB, doubled, bounds its T60.
        const double mutedKilo = 2.0 * bandFallTime (muted, 1000.0, 0.15, mutedOnset, mutedOnset + frames (0.2), 9, 30.0);
        const double mutedBright = centroid (muted, mutedOnset, 12);
        std::printf ("%6d %4d %8.4f %9.0f %10.1f %9.2f %12.2f | %14.2f %12.3f %9.0f\n", s + 1, n, ratio, bright, above5k, ringing,
                     high, mutedRing, mutedKilo, mutedBright);
        EXPECT_GT (mutedRing, 0.15);
        EXPECT_LT (mutedRing, 0.5);
        EXPECT_LT (mutedKilo, 0.1);
        EXPECT_LT (mutedBright, 0.7 * bright);

        if (s == 0 || s == 8)
            writeSpectrogram (x, outputFolder().getChildFile (s == 0 ? "low-note.png" : "high-note.png"));
    }
    // MIDI 31 on the second string.
    const auto x31 = note (1, 31, 100, 0.5);
    EXPECT_EQ (startedVoices(), (std::vector<std::pair<int, int>> { { sustainCode - 1, 1 } }));
    EXPECT_LT (centroid (x31, onsetOf (x31), 12), centroids[64]);
    EXPECT_LT (centroids[25], centroids[45]);
    EXPECT_LT (centroids[45], centroids[64]);
}

// Quick strokes of one note are all different strokes, never one recording replayed louder,
// softer or upside down: any four in a row, across the passes where the instrument's round
// robin turns its order.
TEST_F (GuitarTone, RepeatedStrokesAllDiffer)
{
    struct Case
    {
        int string, note;
    };
    constexpr int strokes = 12;
    for (const auto& c : { Case { 1, 30 }, Case { 0, 32 }, Case { 4, 45 }, Case { 8, 64 } })
    {
        SCOPED_TRACE ("note " + std::to_string (c.note));
        std::vector<Hit> hits;
        for (int i = 0; i < strokes; ++i)
        {
            chooseStroke (hits, 0.5 * i, c.string, false);
            hits.push_back ({ 0.05 + 0.5 * i, c.note, 100 });
            hits.push_back ({ 0.45 + 0.5 * i, c.note, 0 });
        }
        const auto x = play (hits, 0.5 * strokes + 0.2);
        play ({}, 0.5);
        const auto voices = startedVoices();
        ASSERT_EQ (voices.size(), (size_t) strokes);
        for (const auto& v : voices)
            EXPECT_EQ (v, std::make_pair (sustainCode - c.string, c.string));

        // Each stroke from its own onset, 150 ms of it; every one in tune, whichever recording
        // the round robin took.
        std::vector<std::vector<float>> heard;
        const double f0 = noteFrequency (c.note);
        for (int i = 0; i < strokes; ++i)
        {
            const auto from = frames (0.05 + 0.5 * i);
            std::vector<float> part (x.begin() + (long) from, x.begin() + (long) (from + frames (0.4)));
            const auto onset = onsetOf (part);
            heard.emplace_back (part.begin() + (long) onset, part.begin() + (long) (onset + frames (0.15)));
            const std::vector<float> steady (part.begin() + (long) (onset + frames (0.08)), part.begin() + (long) (onset + frames (0.33)));
            EXPECT_NEAR (fundamental (steady, f0) / f0, 1.0, 0.01) << "stroke " << i + 1;
        }
        double highest = 0.0;
        for (int a = 0; a < strokes; ++a)
            for (int b = a + 1; b < std::min (strokes, a + 4); ++b)
            {
                const double r = strokeCorrelation (heard[(size_t) a], heard[(size_t) b]);
                highest = std::max (highest, r);
                EXPECT_LT (r, 0.95) << "strokes " << a + 1 << " and " << b + 1;
            }
        std::printf ("note %d: highest correlation of strokes within four in a row %.3f\n", c.note, highest);
    }
}

// A key struck again and again at one velocity keeps its level: its round robins differ in tone
// as a hand's strokes do, not by several dB, heard straight (the DI) or through the amp a new
// instance starts with, whose mid-range gain widens any gap between their bodies. Five strokes
// of each key, as a player strikes them: a second long, two seconds apart.
TEST_F (GuitarTone, RepeatedStrokesKeepTheirLevel)
{
    constexpr int keys[] = { 26, 33, 40, 41, 47, 52, 53, 59, 64, 65, 71, 76 };
    constexpr int strokes = 5;
    for (const bool throughAmp : { false, true })
    {
        SCOPED_TRACE (throughAmp ? "default amp" : "DI");
        if (throughAmp)
        {
            processor->getInstrument().getAudioModule().voiceLog = nullptr;
            processor = GrwHeadless::createProcessor (rate, toneBlockSize);
            ASSERT_NE (processor, nullptr);
            processor->getInstrument().getAudioModule().voiceLog = &log;
        }
        std::printf ("%s: key, spread of the strokes' 200 ms RMS and of their peaks, dB\n", throughAmp ? "default amp" : "DI");
        for (int key : keys)
        {
            SCOPED_TRACE ("key " + std::to_string (key));
            std::vector<Hit> hits;
            for (int i = 0; i < strokes; ++i)
            {
                hits.push_back ({ 0.05 + 2.0 * i, key, 100 });
                hits.push_back ({ 1.05 + 2.0 * i, key, 0 });
            }
            const auto x = play (hits, 2.0 * strokes);
            play ({}, 1.0);
            const auto voices = startedVoices();
            ASSERT_EQ (voices.size(), (size_t) strokes);
            for (const auto& [group, string] : voices)
                EXPECT_EQ (group, sustainCode - string);

            std::vector<double> levels, peaks;
            for (int i = 0; i < strokes; ++i)
            {
                const auto from = frames (0.05 + 2.0 * i);
                levels.push_back (20.0 * std::log10 (rmsOf (x, from, from + frames (0.2))));
                peaks.push_back (20.0 * std::log10 (peakOf (x, from, from + frames (1.0))));
            }
            const auto spread = [] (const std::vector<double>& v) { return *std::max_element (v.begin(), v.end()) - *std::min_element (v.begin(), v.end()); };
            std::printf ("%4d %6.1f %6.1f\n", key, spread (levels), spread (peaks));
            EXPECT_LE (spread (levels), 3.0);
            EXPECT_LE (spread (peaks), 3.0);
        }
    }
}

// Harder strokes are louder and brighter. Through the guitar control a key below the upper
// layer's velocity plays the palm-muted stroke, so the soft note is that one.
TEST_F (GuitarTone, VelocityMakesItLouderAndBrighter)
{
    for (const auto& [string, n] : { std::pair { 1, 30 }, { 4, 45 }, { 8, 64 } })
    {
        SCOPED_TRACE ("note " + std::to_string (n));
        const auto soft = note (string, n, 40, 0.5), hard = note (string, n, 120, 0.5);
        const auto softOnset = onsetOf (soft), hardOnset = onsetOf (hard);
        const double gain = 20.0 * std::log10 (rmsOf (hard, hardOnset, hardOnset + frames (0.3)) / rmsOf (soft, softOnset, softOnset + frames (0.3)));
        EXPECT_GE (gain, 6.0);
        EXPECT_GE (centroid (hard, hardOnset, 12), 1.1 * centroid (soft, softOnset, 12));
    }
}

// "Grainy" (M-Pick A Ratio) sets how far the ring sits below the pick's bite: the library's
// pick-attack table marks where each picked recording's attack ends, so raising it leaves the
// stroke as loud as before and turns down only what follows. One recording for both renders:
// the round robins start over before each note.
TEST_F (GuitarTone, GrainyLiftsThePickAboveTheRing)
{
    constexpr int pickRatio = 5;
    struct Case
    {
        const char* name;
        int string, key;
        bool muted;
        const char* group;
    };
    const Case cases[] = {
        { "picked low", 1, 30, false, "Sustain S2" },
        { "picked high", 7, 66, false, "Sustain S8" },
        { "palm-muted", 4, 45, true, "PalmMute S5" },
    };
    auto* pool = VKSamplePool::getInstance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            const juce::ScopedLock lock (VKSamplePool::loadRemoveSampleCS_);
            auto* sample = pool->getSample ("GRWBg", c.group, c.key, 0, 0);
            ASSERT_NE (sample, nullptr);
            EXPECT_GT (sample->sampleInfo.pickAttackPosition, 0) << "the table was read at load";
        }
        std::vector<float> renders[2];
        for (int i = 0; i < 2; ++i)
        {
            processor->getParameters().setParameter (pickRatio, i == 0 ? 1.0f : 2.0f);
            pool->resetCycle();
            renders[i] = note (c.string, c.key, 100, 0.5, c.muted);
        }
        const auto onset = onsetOf (renders[0]);
        ASSERT_GT (renders[0].size(), onset + frames (0.4));
        const auto level = [&] (int i, double from, double to) {
            return 20.0 * std::log10 (rmsOf (renders[i], onset + frames (from), onset + frames (to)));
        };
        EXPECT_NEAR (level (1, 0.0, 0.015) - level (0, 0.0, 0.015), 0.0, 0.5) << "the bite keeps its level";
        EXPECT_NEAR (level (1, 0.1, 0.3) - level (0, 0.1, 0.3), -6.02, 0.3) << "the ring drops by the ratio";
    }
    processor->getParameters().setParameter (pickRatio, 1.0f);
}

// The render tool's phrase through the demo library, as a spectrogram to look at.
TEST_F (GuitarTone, DemoPhraseSpectrogram)
{
    const auto wav = outputFolder().getChildFile ("demo-phrase.wav");
    juce::ChildProcess render;
    ASSERT_TRUE (render.start (juce::StringArray { GRW_RENDER_TOOL, "--rate", "44100", "--out", wav.getFullPathName() },
                               juce::ChildProcess::wantStdErr));
    const auto output = render.readAllProcessOutput();
    render.waitForProcessToFinish (-1);
    ASSERT_EQ (render.getExitCode(), 0u) << output;

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::FileInputStream (wav), true));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, (int) reader->lengthInSamples, 0, true, true);
    std::vector<float> x (audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples());
    for (auto v : x)
        ASSERT_TRUE (std::isfinite (v));
    EXPECT_GT (peakOf (x, 0, x.size()), 0.05);
    writeSpectrogram (x, outputFolder().getChildFile ("demo-phrase.png"));
}

// The circuit-level head: rate changes, channel selection, its table files, the parameter
// dispatch, and what its three channels put out for a guitar-like signal.

#include "amp/VKGuitarAmpModule.h"
#include "plugin/Headless.h"
#include "support/AllocationCounter.h"

#include "../AmpTestUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <thread>

using namespace MesaDouble3CH;
using K = VKGuitarAmpDouble::Knob;

namespace
{
// Stereo through the head in blocks of 512; returns the peak of both channels from `from` on.
float play (AmpProcessor& head, std::vector<float> left, size_t from = 0, std::vector<float>* out = nullptr)
{
    auto right = left;
    float peak = 0.0f;
    for (size_t pos = 0; pos < left.size(); pos += 512)
    {
        const int n = (int) std::min<size_t> (512, left.size() - pos);
        float* ch[] = { left.data() + pos, right.data() + pos };
        head.process (n, ch);
    }
    for (size_t i = from; i < left.size(); ++i)
        peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
    if (out != nullptr)
        *out = left;
    return peak;
}

void choose (VKGuitarAmpDouble& head, int channel, int mode)
{
    head.setChannelIndex (channel);
    head.setMode (channel, mode);
}

constexpr struct { int channel, mode; const char* name; } voicings[] = {
    { 0, 0, "ch1 Push" }, { 0, 1, "ch1 Clean" }, { 1, 0, "ch2 Modern" }, { 1, 1, "ch2 Vintage" },
    { 1, 2, "ch2 Raw" },  { 2, 0, "ch3 Modern" }, { 2, 1, "ch3 Vintage" }, { 2, 2, "ch3 Raw" },
};
} // namespace

TEST (DoubleHead, RateChangesRebuildWithTheStoredValues)
{
    // A value put on the circuits behind the head's back (it stores none) shows whether they
    // were rebuilt: rebuilt channels carry the stored values only.
    VKGuitarAmpDouble head;
    EXPECT_EQ (head.getChannels().selector->getCurrent(), 2);
    head.getChannels().ch2->knobs.treble.setValue (9.5f);
    head.setSampleRate (44100.0f);
    EXPECT_EQ (head.getChannels().ch2->knobs.treble.getValue(), 9.5f) << "the same rate rebuilds nothing";

    // Before the parameter layer writes anything, a rebuild applies the parameter defaults.
    head.setSampleRate (96000.0f);
    EXPECT_NE (head.getChannels().ch2->knobs.treble.getValue(), 9.5f);
    EXPECT_EQ (head.getChannels().ch1->knobs.gain.getValue(), 10.0f);
    EXPECT_EQ (head.getChannels().ch3->knobs.bass.getValue(), 5.0f);
    EXPECT_EQ (head.getChannels().ch2->getMode(), 0);

    head.setChannelIndex (1);
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < K::numKnobs; ++k)
            head.setKnob (c, (K) k, 1.0f + (float) k + 0.25f * (float) c);
    head.setMode (0, 1);
    head.setMode (1, 2);
    head.setMode (2, 1);
    head.getChannels().ch1->knobs.gain.setValue (9.5f);

    head.setSampleRate (48000.0f);
    auto& c = head.getChannels();
    EXPECT_EQ (head.getSampleRate(), 48000.0f);
    EXPECT_EQ (c.selector->getCurrent(), 1);
    EXPECT_FALSE (c.selector->getSwitcher().isBusy()) << "the stored channel sounds at once, no fade";
    for (int ch = 0; ch < 3; ++ch)
    {
        auto& knobs = c.knobs (ch);
        const float base = 0.25f * (float) ch;
        EXPECT_EQ (knobs.gain.getValue(), 1.0f + base);
        EXPECT_EQ (c.master (ch).getValue(), 2.0f + base);
        EXPECT_EQ (knobs.bass.getValue(), 3.0f + base);
        EXPECT_EQ (knobs.mid.getValue(), 4.0f + base);
        EXPECT_EQ (knobs.treble.getValue(), 5.0f + base);
        EXPECT_EQ (knobs.presence.getValue(), 6.0f + base);
    }
    EXPECT_TRUE (c.ch1->isClean());
    EXPECT_EQ (c.ch2->getMode(), 2);
    EXPECT_EQ (c.ch3->getMode(), 1);

    // Out-of-range channels are clamped.
    const struct { int index, current; } clamps[] = { { 5, 2 }, { -1, 0 }, { 1, 1 } };
    for (const auto& k : clamps)
    {
        head.setChannelIndex (k.index);
        EXPECT_EQ (head.getChannelIndex(), k.current) << k.index;
        EXPECT_EQ (head.getChannels().selector->getCurrent(), k.current) << k.index;
    }
}

// A rebuilt channel starts at its settings: with a steady input, the first 0.2 s after a rate
// change peak no more than 1 dB above the steady output before it.
TEST (DoubleHead, ARateChangeIsNotLoud)
{
    for (const auto& v : voicings)
    {
        VKGuitarAmpDouble head;
        choose (head, v.channel, v.mode);
        std::vector<float> out;
        const float steady = play (head, amptest::sine (220.0, 44100.0, 44100, 0.3), 22050);
        head.setSampleRate (48000.0f);
        const float after = play (head, amptest::sine (220.0, 48000.0, 9600, 0.3));
        EXPECT_GT (steady, 1e-4f) << v.name;
        EXPECT_LE (after, steady * std::pow (10.0f, 1.0f / 20.0f)) << v.name;
    }
}

// Every voicing with plucks at -12 and 0 dBFS: finite, no subnormals, bounded and audible; and
// an impulse answers at once (nothing is oversampled).
TEST (DoubleHead, GuitarSignalInEveryVoicingAndRate)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        VKGuitarAmpDouble head;
        head.setSampleRate ((float) rate);
        for (const auto& v : voicings)
        {
            choose (head, v.channel, v.mode);
            play (head, std::vector<float> ((size_t) (0.25 * rate), 0.0f));   // the channel change fades in
            for (float dbfs : { -12.0f, 0.0f })
            {
                std::vector<float> out;
                const float peak = play (head, amptest::plucks (rate, 1.0, std::pow (10.0f, dbfs / 20.0f)), 0, &out);
                for (size_t i = 0; i < out.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (out[i])) << v.name << " at " << rate << ", sample " << i;
                    ASSERT_FALSE (out[i] != 0.0f && std::abs (out[i]) < FLT_MIN) << v.name << ": subnormal at " << i;
                }
                EXPECT_LT (peak, 4.0f) << v.name << " at " << rate << ", " << dbfs << " dBFS";
                EXPECT_GT (peak, 1e-3f) << v.name << " at " << rate << ", " << dbfs << " dBFS";
            }
        }
    }

    for (int channel = 0; channel < 3; ++channel)
    {
        VKGuitarAmpDouble quiet, struck;
        for (auto* h : { &quiet, &struck })
            h->setChannelIndex (channel);
        std::vector<float> impulse (64, 0.0f), a, b;
        impulse[0] = 0.5f;
        play (quiet, std::vector<float> (64, 0.0f), 0, &a);
        play (struck, impulse, 0, &b);
        EXPECT_GT (std::abs (a[0] - b[0]), 1e-7f) << "channel " << channel + 1;
    }
}

// The stereo pass steps both sides' circuits together (the preamp's gain ramp and the networks
// after it inside the preamp's pass); each side must come out exactly as the head's one-channel
// pass gives it for that side's signal alone, in every voicing, also while the gain knob's ramp
// moves.
TEST (DoubleHead, EachStereoSideIsExactlyItsOwnMonoPass)
{
    const double rate = 48000.0;
    VKGuitarAmpDouble stereo, leftAlone, rightAlone;
    for (auto* h : { &stereo, &leftAlone, &rightAlone })
        h->setSampleRate ((float) rate);
    const auto source = amptest::plucks (rate, 0.3, 1.0f);
    for (const auto& v : voicings)
    {
        for (auto* h : { &stereo, &leftAlone, &rightAlone })
            choose (*h, v.channel, v.mode);
        // Different material per side, in blocks of uneven lengths.
        auto left = source, right = source;
        for (size_t i = 0; i < right.size(); ++i)
            right[i] = 0.3f * source[(i + 331) % source.size()];
        auto leftMono = left, rightMono = right;
        for (size_t pos = 0, k = 0; pos < left.size(); ++k)
        {
            const int n = (int) std::min<size_t> (k % 3 == 0 ? 512 : (k % 3 == 1 ? 37 : 1), left.size() - pos);
            if (k == 4 || k == 16)
                for (auto* h : { &stereo, &leftAlone, &rightAlone })
                    h->setKnob (v.channel, K::gainKnob, k == 4 ? 3.0f : 9.0f);
            float* ch[] = { left.data() + pos, right.data() + pos };
            stereo.process (n, ch);
            leftAlone.process (n, leftMono.data() + pos);
            rightAlone.process (n, rightMono.data() + pos);
            pos += (size_t) n;
        }
        EXPECT_EQ (left, leftMono) << v.name;
        EXPECT_EQ (right, rightMono) << v.name;
    }
}

TEST (DoubleHead, ProcessingNeverAllocatesWhileKnobsChannelsAndModesMove)
{
    VKGuitarAmpDouble head;
    head.setSampleRate (48000.0f);
    std::vector<float> l (512), r (512);
    long allocations = 0;
    for (int block = 0; block < 300; ++block)
    {
        {
            const AllocationCounter::Pause pause;
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = 0.4f * (float) std::sin (0.05 * (double) (block * 512 + (int) i));
            if (block >= 20 && block % 5 == 0)
            {
                head.setChannelIndex ((block / 5) % 3);
                head.setMode (block % 3, block % 3);
                head.setKnob (block % 3, (K) (block % K::numKnobs), (float) (block % 11));
            }
        }
        AllocationCounter::Scope scope;
        float* ch[] = { l.data(), r.data() };
        head.process (512, ch);
        head.process (128, l.data());
        if (block >= 20)
            allocations += scope.stop().allocations + AllocationCounter::lastCounts().deallocations;
    }
    EXPECT_EQ (allocations, 0);
}

// The parameter layer moves knobs and modes while the host changes the rate: every write lands
// on the channels in use, none on one being replaced (meaningful under ThreadSanitizer).
TEST (DoubleHead, KnobMovesDuringRateChanges)
{
    VKGuitarAmpDouble head;
    std::atomic<bool> done { false };
    std::thread control ([&] {
        for (int k = 0; ! done.load(); ++k)
        {
            head.setKnob (k % 3, (K) (k % K::numKnobs), (float) (k % 10));
            head.setMode (k % 3, k % 3);
            head.setChannelIndex (k % 3);
        }
    });
    for (float rate : { 48000.0f, 44100.0f, 96000.0f })
        head.setSampleRate (rate);
    done = true;
    control.join();

    auto& c = head.getChannels();
    for (int ch = 0; ch < 3; ++ch)
    {
        EXPECT_EQ (c.knobs (ch).gain.getValue(), head.getStoredKnob (ch, K::gainKnob));
        EXPECT_EQ (c.knobs (ch).treble.getValue(), head.getStoredKnob (ch, K::trebleKnob));
        EXPECT_EQ (c.master (ch).getValue(), head.getStoredKnob (ch, K::masterKnob));
    }
    EXPECT_EQ (c.selector->getCurrent(), head.getChannelIndex());
}

// While the head's first build runs, another thread asks for the build too, or prepares the head
// at a new rate: one build installs, its circuits at the rate asked for last, and the channels an
// audio thread ran as soon as they were built stay in place under it.
TEST (DoubleHead, WhatArrivesDuringTheFirstBuildWaitsForIt)
{
    using Step = VKGuitarAmpDouble::RebuildStep;
    const struct
    {
        const char* what;
        bool newRate;
        float rate;
    } cases[] = { { "a second build", false, 48000.0f }, { "a prepare at 96 kHz", true, 96000.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VKGuitarAmpDouble head (VKGuitarAmpDouble::Circuits::whenSelected);
        head.setSampleRate (48000.0f);

        std::atomic<int> builtAside { 0 };
        std::atomic<bool> arrivalWaits { false }, arrivalDone { false };
        std::atomic<VKGuitarAmpDouble::Channels*> firstRun { nullptr };
        std::thread arrival;
        VKGuitarAmpDouble::rebuildProbe = [&] (Step step) {
            if (step == Step::waitsForAnother)
            {
                arrivalWaits = true;
                return;
            }
            if (builtAside++ != 0)
                return;
            arrival = std::thread ([&] {
                if (c.newRate)
                    head.setSampleRate (c.rate);
                else
                    head.build();
                arrivalDone = true;
            });
            // The first build goes on once the other thread waits for it, or is through and what
            // it installed has run.
            while (! arrivalWaits.load() && ! (arrivalDone.load() && (c.newRate || firstRun.load() != nullptr)))
                std::this_thread::yield();
        };

        // The host renders through the head from the start; not during a rate change.
        std::atomic<bool> stop { false };
        std::thread audio;
        if (! c.newRate)
            audio = std::thread ([&] {
                std::vector<float> l (256), r (256);
                float* ch[] = { l.data(), r.data() };
                while (! stop.load())
                {
                    std::fill (l.begin(), l.end(), 0.1f);
                    std::fill (r.begin(), r.end(), 0.1f);
                    const bool built = head.isBuilt();
                    head.process (256, ch);
                    if (built && firstRun.load() == nullptr)
                        firstRun = &head.getChannels();
                }
            });

        head.build();
        arrival.join();
        if (audio.joinable())
        {
            while (firstRun.load() == nullptr)
                std::this_thread::yield();
            stop = true;
            audio.join();
        }
        VKGuitarAmpDouble::rebuildProbe = nullptr;

        ASSERT_TRUE (head.isBuilt());
        EXPECT_EQ (head.getSampleRate(), c.rate);
        EXPECT_EQ (head.getChannels().rate, c.rate) << "the circuits' own rate";
        if (! c.newRate)
        {
            EXPECT_EQ (builtAside.load(), 1) << "built once";
            EXPECT_EQ (&head.getChannels(), firstRun.load()) << "the channels the audio thread ran were replaced";
        }
    }
}

//==============================================================================
// The head's six tables: computed once by the first construction, only read afterwards; a rate
// change never computes the shared preamp's files. A stray file where the cache folder goes is
// replaced by the folder.
TEST (DoubleHead, TableFilesAreComputedOnceAndOnlyReadAfterwards)
{
    GrwHeadless::ScopedTemporaryHome home;
    ASSERT_TRUE (home.isValid());
    const auto folder = TriodeTableCache::folder();
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    ASSERT_TRUE (folder.replaceWithText ("not a folder"));
    const int before = TriodeTableCache::computedTables();
    {
        VKGuitarAmpDouble first;
        EXPECT_EQ (TriodeTableCache::computedTables() - before, 6);
    }
    ASSERT_TRUE (folder.isDirectory());
    const juce::int64 sizes[] = { 911468, 18163208, 1945988, 25081140, 5508248, 8063452 };
    const auto& files = TriodeTableCache::allFiles();
    for (size_t k = 0; k < files.size(); ++k)
        EXPECT_EQ (folder.getChildFile (files[k]->fileName).getSize(), sizes[k]) << files[k]->fileName;
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 6) << "no temporary file left behind";

    VKGuitarAmpDouble second;
    second.setSampleRate (48000.0f);
    EXPECT_EQ (TriodeTableCache::computedTables() - before, 6);
    for (int k = 0; k < 2; ++k)
        EXPECT_FALSE (second.preparedTables[k].computed);

    // Gone while the plug-in runs: the next rate change leaves those stages without a table.
    folder.getChildFile (TriodeTableCache::ch3V2a().fileName).deleteFile();
    second.setSampleRate (96000.0f);
    EXPECT_EQ (TriodeTableCache::computedTables() - before, 6);
    auto& c = second.getChannels();
    for (auto* preamp : { &c.ch3->getPreamp(), &c.ch2->getPreamp() })
        for (int side = 0; side < 2; ++side)
        {
            EXPECT_TRUE (preamp->v2a[(size_t) side]->table.isEmpty());
            EXPECT_EQ (preamp->v1a[(size_t) side]->table.getNumBlocks(), 1);
        }
    EXPECT_EQ (c.ch1->pushedChain.v2a[1]->table.getNumBlocks(), 2);
}

TEST (DoubleHead, AFolderInPlaceOfATableIsComputedOnlyOnce)
{
    GrwHeadless::ScopedTemporaryHome home;
    ASSERT_TRUE (home.isValid());
    ASSERT_TRUE (TriodeTableCache::folder().getChildFile (TriodeTableCache::ch3V1aNonRaw().fileName).createDirectory());
    const int before = TriodeTableCache::computedTables();
    VKGuitarAmpDouble first;
    EXPECT_EQ (TriodeTableCache::computedTables() - before, 6);
    EXPECT_NE (first.preparedTables[0].error, juce::String());
    VKGuitarAmpDouble second;
    second.setSampleRate (48000.0f);
    EXPECT_EQ (TriodeTableCache::computedTables() - before, 6);
    for (auto* head : { &first, &second })
        EXPECT_EQ (head->getChannels().ch2->getPreamp().v1a[1]->table.getNumBlocks(), 1);
}

//==============================================================================
// Parameters 242..263, 348 and 349 through the parameter list, with head 5 playing.
TEST (DoubleHead, ParametersReachTheHead)
{
    auto processor = GrwHeadless::createProcessor (48000.0, 512);
    auto& chain = processor->getAmpModule();
    auto& params = processor->getParameters();
    auto& head = chain.mesaDouble;
    params.setParameter (189, 5.0f);

    struct Case { int index; float value; std::function<bool()> holds; };
    const Case cases[] = {
        { 242, 0, [&] { return head.getChannelIndex() == 0 && head.getChannels().selector->getCurrent() == 0; } },
        { 251, 3, [&] { return head.getChannels().ch1->knobs.gain.getValue() == 3 && head.getStoredKnob (0, K::gainKnob) == 3; } },
        { 250, 7, [&] { return head.getChannels().ch1->master.getValue() == 7; } },
        { 249, 2, [&] { return head.getChannels().ch1->knobs.presence.getValue() == 2; } },
        { 258, 1, [&] { return head.getChannels().ch1->knobs.bass.getValue() == 1; } },
        { 259, 9, [&] { return head.getChannels().ch1->knobs.mid.getValue() == 9; } },
        { 260, 8, [&] { return head.getChannels().ch1->knobs.treble.getValue() == 8; } },
        { 248, 4, [&] { return head.getChannels().ch2->knobs.gain.getValue() == 4; } },
        { 247, 6, [&] { return head.getChannels().ch2->master.getValue() == 6; } },
        { 246, 1, [&] { return head.getChannels().ch2->knobs.presence.getValue() == 1; } },
        { 255, 2, [&] { return head.getChannels().ch2->knobs.bass.getValue() == 2; } },
        { 256, 3, [&] { return head.getChannels().ch2->knobs.mid.getValue() == 3; } },
        { 257, 4, [&] { return head.getChannels().ch2->knobs.treble.getValue() == 4; } },
        { 245, 5, [&] { return head.getChannels().ch3->knobs.gain.getValue() == 5; } },
        { 244, 9, [&] { return head.getChannels().ch3->master.getValue() == 9; } },
        { 243, 3, [&] { return head.getChannels().ch3->knobs.presence.getValue() == 3; } },
        { 252, 7, [&] { return head.getChannels().ch3->knobs.bass.getValue() == 7; } },
        { 253, 6, [&] { return head.getChannels().ch3->knobs.mid.getValue() == 6; } },
        { 254, 2, [&] { return head.getChannels().ch3->knobs.treble.getValue() == 2 && head.getStoredKnob (2, K::trebleKnob) == 2; } },
        { 263, 1, [&] { return head.getChannels().ch1->isClean() && ! chain.pedal.isEnabled(); } },
        { 263, 0, [&] { return ! head.getChannels().ch1->isClean() && chain.pedal.isEnabled() && chain.pedal.getPedalType() == 2; } },
        { 262, 2, [&] { return head.getChannels().ch2->getMode() == 2 && head.getStoredMode (1) == 2; } },
        { 261, 1, [&] { return head.getChannels().ch3->getMode() == 1; } },
        { 242, 2, [&] { return head.getChannelIndex() == 2 && chain.pedal.isEnabled() && chain.pedal.getPedalType() == 2; } },
        { 261, 0, [&] { return chain.pedal.isEnabled() && chain.pedal.getPedalType() == 3; } },
        { 348, -1, [&] { return ! chain.pedal.isEnabled(); } },
        { 348, 1, [&] { return chain.pedal.isEnabled(); } },
        { 349, 2, [&] { return chain.pedal.getPedalType() == 2; } },
    };
    for (const auto& c : cases)
    {
        params.setParameter (c.index, c.value);
        EXPECT_TRUE (c.holds()) << "parameter " << c.index << " = " << c.value;
    }

    // The next rate keeps them all.
    chain.setSampleRate (44100.0f);
    EXPECT_EQ (head.getChannels().ch3->knobs.treble.getValue(), 2.0f);
    EXPECT_EQ (head.getChannels().ch2->getMode(), 2);
    EXPECT_EQ (head.getChannelIndex(), 2);
}

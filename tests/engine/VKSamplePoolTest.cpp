/*
 * Checks VKSamplePool. The tests cover loading libraries from encoded descriptors and packed
 * files, reference counts and the static memory counter, the fields each sample takes from the
 * descriptor, shared file descriptors, and cue blocks and memory heads for streaming. They also
 * cover how failures are reported, sample selection by velocity layer and round robin, lookups
 * running during adds and removes, and the open-file limit. Library writes one packed file,
 * a.pack, of ramp records and builds the matching descriptor through the fixture's descriptor,
 * groupElement and cycleElement helpers. Selection builds groups by hand and calls findSample
 * directly. Several tests construct a streaming VKInstrument so that samples are loaded with a
 * memory head of a given length.
 */
#include "PackedFixture.h"

#include "EngineTestSupport.h"
#include "engine/VKSamplePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <sys/resource.h>

using namespace packedtest;

namespace
{
// A library of one packed file; each sample gets its own record of `frames` ramp frames.
struct Library
{
    struct Sample
    {
        // A negative cycleGroup makes the sample name cycle group 99, which no cycle element
        // defines.
        int group = 37, note = 40, layer = 0, cycle = 1, cycleGroup = 1;
        int frames = 1000;
        // Extra attributes appended to the sample element as they are; a later attribute of the
        // same name is ignored by the parser.
        juce::String extra {};
        int channels = 1;
        // Held as text, so a test can pass values such as NaN or 1e308.
        juce::String gain = "1";
    };

    juce::String build (const std::vector<Sample>& samples, const std::vector<int>& groupIDs = { 37, 73 })
    {
        dir = tempFolder ("pool");
        juce::MemoryBlock pack;
        juce::String groups, cycles, sampleText;
        for (int id : groupIDs)
            groups << groupElement (id);
        int cycleID = 0;
        for (auto& s : samples)
        {
            // Each record's byte offset in a.pack becomes the sample's Offset attribute.
            const auto offset = (int64_t) pack.getSize();
            auto pcm = ramp16 (s.frames * s.channels);
            const auto rec = record (s.channels, 2, (uint64_t) s.frames, pcm);
            pack.append (rec.getData(), rec.getSize());
            // Only a sample with cycle 1 opens a new cycle element; a later cycle joins the most
            // recent cycleID.
            if (s.cycle == 1)
                cycles << cycleElement (++cycleID, s.group, s.note, s.layer);
            sampleText << "<S GroupName=\"g" << s.group << "\" RootNote=\"" << s.note << "\" VelLayer=\"" << s.layer
                       << "\" Cycle=\"" << s.cycle << "\" CycleGroupID=\"" << (s.cycleGroup < 0 ? 99 : cycleID)
                       << "\" CompactFileName=\"a.pack\" Offset=\"" << offset << "\" Gain=\"" << s.gain << "\" " << s.extra << "/>";
        }
        dir.getChildFile ("a.pack").replaceWithData (pack.getData(), pack.getSize());
        return descriptor ("Lib", "a.pack", groups, cycles, sampleText);
    }

    juce::File dir;
};

// Counts the samples of a group across all its cycle groups, under the pool lock. An unknown group
// counts 0.
int samplesIn (VKSamplePool& pool, const char* group)
{
    const juce::ScopedLock sl (VKSamplePool::loadRemoveSampleCS_);
    int n = 0;
    if (auto* g = pool.getGroupByName ("Lib", group))
        for (auto& cg : g->cycleGroups)
            n += (int) cg->samples.size();
    return n;
}
} // namespace

TEST (VKSamplePool, ReferenceCountsAndTheMemoryCounter)
{
    Library lib;
    // A mono sample of 1000 frames and a stereo one of 500 frames, so each holds 1000 values.
    const auto text = lib.build ({ { 37, 40 }, { 37, 41, 0, 1, 1, 500, {}, 2 } });
    const float before = VKSamplePool::memoryUsage_;
    {
        VKSamplePool pool;
        ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName()), 0);
        // memoryUsage_ is in MiB of float storage: 2000 values × 4 bytes / 1048576 ≈ 0.0076.
        EXPECT_FLOAT_EQ (VKSamplePool::memoryUsage_ - before, (1000.0f + 1000.0f) * 4.0f / 1048576.0f);
        // The name is already loaded, so the text is not parsed; the call returns 0 and only the
        // reference count rises.
        EXPECT_EQ (pool.addDBFromText ("garbage", "Lib", 0, nullptr, {}), 0) << "a loaded name only counts";
        EXPECT_EQ (pool.getRefCount ("Lib"), 2);

        // Dropping from two references to one leaves the samples in place.
        pool.removeDB ("Lib");
        EXPECT_EQ (samplesIn (pool, "g37"), 2);
        pool.removeDB ("Lib");
        EXPECT_EQ (pool.getRefCount ("Lib"), 0);
        EXPECT_EQ (samplesIn (pool, "g37"), 0);
        EXPECT_EQ (pool.getNumDBFiles(), 0u);
        // The counter returns to its starting value once the last reference goes.
        EXPECT_EQ (VKSamplePool::memoryUsage_, before);
        pool.removeDB ("Lib"); // unknown now: nothing happens
    }
    // Destroying the pool afterwards changes the counter no further.
    EXPECT_EQ (VKSamplePool::memoryUsage_, before);
}

TEST (VKSamplePool, SampleFieldsFromTheDescriptor)
{
    Library lib;
    const auto text = lib.build ({ { 37, 40 }, { 73, 40, 0, 1, 1, 1000, "IsTuningEnabled=\"0\" EndSamplePos=\"600\" Tune=\"-7\"" } });
    VKSamplePool pool;
    ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName()), 0);
    auto* tuned = pool.getSample ("Lib", "g37", 40, 0, 0);
    auto* effect = pool.getSample ("Lib", "g73", 40, 0, 0);
    ASSERT_NE (tuned, nullptr);
    ASSERT_NE (effect, nullptr);
    EXPECT_TRUE (tuned->sampleInfo.tuningEnabled) << "groups 1..72 are always tuned";
    EXPECT_FALSE (effect->sampleInfo.tuningEnabled);
    // Without EndSamplePos, both the end and the loop end are the last frame, 999 of 1000.
    EXPECT_EQ (tuned->sampleInfo.endFrame, 999);
    EXPECT_EQ (tuned->sampleInfo.loopEnd, 999);
    EXPECT_EQ (effect->sampleInfo.endFrame, 600);
    EXPECT_EQ (effect->sampleInfo.tune, -7);
    EXPECT_EQ (tuned->getMemoryFrames(), 1000u);
    EXPECT_EQ (tuned->memoryHead.at (999) * 32768.0f, 999.0f);
    EXPECT_EQ (tuned->cueGuardFrames.back(), std::vector<float> { 1.0f });
}

TEST (VKSamplePool, TunesAndGainsAreHeldToTheirRanges)
{
    // A damaged descriptor must not give a voice a pitch that races past its data, nor a gain
    // that makes the output unusable.
    Library lib;
    // Out-of-range tunes of 100000 and -5000 and a tune at the bound, -2400, with gains of NaN, 2
    // and 1e308.
    const auto text = lib.build ({ { 37, 40, 0, 1, 1, 1000, "Tune=\"100000\"", 1, "NaN" },
                                   { 37, 41, 0, 1, 1, 1000, "Tune=\"-2400\"", 1, "2" },
                                   { 73, 40, 0, 1, 1, 1000, "Tune=\"-5000\"", 1, "1e308" } });
    VKSamplePool pool;
    ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName()), 0);
    struct Expected
    {
        const char* group;
        int note, tune;
        float gain;
    };
    // Tunes are held to -2400..2400, gains of NaN and 1e308 are read as 1, and a gain of 2 passes
    // unchanged.
    for (const auto e : { Expected { "g37", 40, 2400, 1.0f }, Expected { "g37", 41, -2400, 2.0f }, Expected { "g73", 40, -2400, 1.0f } })
    {
        auto* sample = pool.getSample ("Lib", e.group, e.note, 0, 0);
        ASSERT_NE (sample, nullptr);
        EXPECT_EQ (sample->sampleInfo.tune, e.tune) << e.group << " " << e.note;
        EXPECT_EQ (sample->sampleInfo.gain, e.gain) << e.group << " " << e.note;
    }
}

TEST (VKSamplePool, SamplesOfOnePackedFileShareItsDescriptor)
{
    Library lib;
    const auto text = lib.build ({ { 37, 40 }, { 37, 41 } });
    VKSamplePool pool;
    ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName()), 0);
    auto* a = pool.getSample ("Lib", "g37", 40, 0, 0);
    auto* b = pool.getSample ("Lib", "g37", 41, 0, 0);
    ASSERT_TRUE (a && b);
    // Both samples hold the same VKDBFile, so opening and closing are counted on one object.
    ASSERT_EQ (a->wavFile.dbFile, b->wavFile.dbFile);
    const auto file = a->wavFile.dbFile;
    EXPECT_EQ (file->isOpen, 0) << "closed again after loading";

    // The second open reuses the first one's descriptor and only raises openCount.
    EXPECT_TRUE (a->openFileIfNeeded());
    const int fd = file->fileDescriptor;
    EXPECT_TRUE (b->openFileIfNeeded());
    EXPECT_EQ (file->fileDescriptor, fd);
    EXPECT_EQ (file->openCount, 2);
    // The file stays open until the last user closes it; only then is the descriptor reset to -1.
    a->closeFileIfNeeded();
    EXPECT_EQ (file->isOpen, 1);
    b->closeFileIfNeeded();
    EXPECT_EQ (file->isOpen, 0);
    EXPECT_EQ (file->fileDescriptor, -1);
}

TEST (VKSamplePool, CueBlocksOfStreamedSamples)
{
    struct Case { int headFrames; int cueStart; int blocks; };
    // headFrames, CueStartPos and the expected number of cue blocks. With a 44100-frame head,
    // 11025 gives no block and one frame more gives one.
    const Case cases[] = { { 32768, 32768, 1 }, { 32768, 44100, 2 }, { 44100, 11025, 0 }, { 44100, 11026, 1 }, { 44100, 0, 0 },
                           { 32768, 2000000000, 4 } }; // a cue start far past the sample's 100000 frames
    for (auto c : cases)
    {
        Library lib;
        const auto text = lib.build ({ { 37, 40, 0, 1, 1, 100000, "CueStartPos=\"" + juce::String (c.cueStart) + "\"" } });
        VKSamplePool pool;
        int32_t channels[9] {};
        // A streaming instrument with this head length makes the pool keep only a head of each
        // sample in memory.
        VKInstrument streaming (2, true, c.headFrames, &pool, nullptr, channels, 0);
        const float before = VKSamplePool::memoryUsage_;
        ASSERT_EQ (pool.addDBFromText (text, "Lib", c.headFrames, &streaming, lib.dir.getFullPathName()), 0);
        auto* s = pool.getSample ("Lib", "g37", 40, 0, 0);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ ((int) s->cueBlocks.size(), c.blocks) << c.headFrames << "/" << c.cueStart;
        // cueBlockCount also counts the memory head, so it is one more than the blocks.
        EXPECT_EQ (s->sampleInfo.cueBlockCount, c.blocks + 1);
        EXPECT_EQ (s->getMemoryFrames(), (uint64_t) c.headFrames);
        // Memory grows by one head-sized block for each cue block plus the head: (blocks + 1) ×
        // headFrames × 4 bytes, in MiB.
        EXPECT_FLOAT_EQ (VKSamplePool::memoryUsage_ - before, (float) (c.blocks + 1) * c.headFrames * 4.0f / 1048576.0f);
        // The guard holds ramp value headFrames cut to 16 bits: 32768 becomes -32768, and 44100
        // becomes -21436.
        EXPECT_EQ (s->headGuardFrames[0] * 32768.0f, (float) (int16_t) c.headFrames); // the ramp wraps at 16 bits
    }
}

TEST (VKSamplePool, ALoadKeepsThePurgeSettingItStartedWith)
{
    // A host opens a second instance while the first one's loading thread adds its library: the
    // second's constructor sets the flag again. The load keeps the value it began with, for
    // every sample (all without their memory heads, or all with them).
    Library lib;
    std::vector<Library::Sample> samples;
    // One 4000-frame sample per note, so the load runs long enough for the flag to flip many
    // times.
    for (int note = 0; note < 128; ++note)
        samples.push_back ({ 37, note, 0, 1, 1, 4000 });
    const auto text = lib.build (samples);
    VKSamplePool pool;
    int32_t channels[9] {};
    VKInstrument streaming (1, true, 1024, &pool, nullptr, channels, 0);

    // The flag flips from before the load starts until it ends, however the threads are scheduled.
    VKSamplePool::purgeAtStart_ = true;
    std::atomic<bool> done { false };
    std::atomic<int> flips { 0 };
    std::thread flipper ([&] {
        for (; ! done; ++flips)
            VKSamplePool::purgeAtStart_ = ! VKSamplePool::purgeAtStart_;
    });
    // Waits for two flips, so the flipper is surely running before the load starts.
    while (flips < 2)
        std::this_thread::yield();
    const int result = pool.addDBFromText (text, "Lib", 1024, &streaming, lib.dir.getFullPathName());
    done = true;
    flipper.join();
    // Restores the static flag so later tests see it cleared.
    VKSamplePool::purgeAtStart_ = false;
    ASSERT_EQ (result, 0);

    int withoutHead = 0;
    for (int note = 0; note < 128; ++note)
    {
        auto* s = pool.getSample ("Lib", "g37", note, 0, 0);
        ASSERT_NE (s, nullptr) << note;
        // A headState of 1 marks a sample loaded without its memory head.
        withoutHead += s->headState.load() == 1 ? 1 : 0;
    }
    EXPECT_TRUE (withoutHead == 0 || withoutHead == 128) << withoutHead << " of 128 samples were loaded without their head";
}

// A failing sample ends the samples; what loaded before it plays, and the result and the problem
// text say what went wrong, so the load status can name it.
TEST (VKSamplePool, AFailingSampleEndsTheSamplesWithoutCrashing)
{
    struct Case { const char* what; Library::Sample bad; const char* problem; };
    // Three ways a sample can fail: a cycle group no element defines, a packed file the library
    // does not list, and an offset far past the end of a.pack.
    Library::Sample noCycleGroup { 37, 41 };
    noCycleGroup.cycleGroup = -1;
    Library::Sample noFile { 37, 41 };
    noFile.extra = "CompactFileName=\"missing.pack\"";
    Library::Sample badOffset { 37, 41 };
    badOffset.extra = "Offset=\"999999\"";
    for (auto c : { Case { "cycle group unknown", noCycleGroup, "sample 0 belongs to no cycle group of its group" },
                    Case { "no packed file", noFile, "names the packed file \"missing.pack\" that the library does not list" },
                    Case { "offset past the file", badOffset, "\"a.pack\" is damaged or cut short" } })
    {
        Library lib;
        // The bad sample sits between two good ones: the first loads, and the third is never
        // reached, so exactly one sample is expected.
        auto text = lib.build ({ { 37, 40 }, c.bad, { 37, 42 } });
        // A later attribute of the same name would be ignored by the parser, so rewrite instead.
        auto xml = VKLibraryDescriptor::decodeToXmlText (text);
        if (c.bad.extra.isNotEmpty())
        {
            const auto key = c.bad.extra.upToFirstOccurrenceOf ("=", true, false);
            // Searches for the key starting at the note-41 element, so the key of another sample's
            // element is not matched.
            const int at = xml.indexOf (xml.indexOf ("RootNote=\"41\""), key);
            // Finds the quote that closes the value; the search starts past the key and its
            // opening quote.
            const int end = xml.indexOf (at + key.length() + 1, "\"");
            // Replaces key="old value" with the test's own attribute text.
            xml = xml.replaceSection (at, end - at + 1, c.bad.extra);
        }
        VKSamplePool pool;
        juce::StringArray problems;
        EXPECT_EQ (pool.addDBFromText (VKLibraryDescriptor::encode (xml), "Lib", 0, nullptr, lib.dir.getFullPathName(), &problems),
                   VKSamplePool::addIncomplete) << c.what;
        EXPECT_EQ (samplesIn (pool, "g37"), 1) << c.what;
        EXPECT_EQ (pool.getRefCount ("Lib"), 1) << "what loaded must be removable: " << c.what;
        ASSERT_EQ (problems.size(), 1) << c.what;
        EXPECT_TRUE (problems[0].contains (c.problem)) << problems[0];
    }
}

// Packed files that are gone or cut short are named, every missing one at once.
TEST (VKSamplePool, MissingAndTruncatedPackedFilesAreNamed)
{
    Library lib;
    const auto text = lib.build ({ { 37, 40 }, { 37, 41 } });
    const auto pack = lib.dir.getChildFile ("a.pack");
    juce::MemoryBlock whole;
    // Keeps the original bytes so that every case can restore a.pack afterwards.
    ASSERT_TRUE (pack.loadFileAsData (whole));

    struct Case { const char* what; std::function<void()> damage; const char* problem; };
    const Case cases[] = {
        { "missing", [&] { pack.deleteFile(); }, "\"a.pack\" is missing" },
        { "truncated", [&] { pack.replaceWithData (whole.getData(), whole.getSize() - 100); }, "\"a.pack\" is damaged or cut short (sample 0)" },
        { "not a packed file", [&] { pack.replaceWithText ("hello"); }, "\"a.pack\" is damaged or cut short (sample 0)" },
    };
    for (const auto& c : cases)
    {
        c.damage();
        VKSamplePool pool;
        juce::StringArray problems;
        EXPECT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName(), &problems), VKSamplePool::addIncomplete)
            << c.what;
        EXPECT_EQ (problems.joinIntoString ("; "), juce::String (c.problem)) << c.what;
        // Restores a.pack so the next case starts from an undamaged file.
        pack.replaceWithData (whole.getData(), whole.getSize());
    }
}

namespace
{
struct Selection : ::testing::Test
{
    // Group 5 of TestDB: note 40 with `layers` cycle groups of `perLayer` samples each.
    void fill (int layers, int perLayer, bool tuned = false)
    {
        // Group 5 of the test database has cycle groups for note 40 only, one per velocity layer.
        auto group = std::make_unique<VKGroup>();
        group->ID = 5;
        group->dbName = enginetest::testDB.toStdString();
        for (int l = 0; l < layers; ++l)
        {
            auto cg = std::make_unique<VKCycleGroup>();
            cg->lowestNote = cg->highestNote = 40;
            cg->velocityLayer = l;
            for (int i = 0; i < perLayer; ++i)
            {
                auto s = enginetest::makeSample ({});
                s->sampleInfo.velocityLayer = l;
                s->sampleInfo.cycleIndex = i;
                s->sampleInfo.tuningEnabled = tuned;
                cg->samples.push_back (std::move (s));
            }
            group->cycleGroups.push_back (std::move (cg));
        }
        // findSample relies on layerCounts to know how many layers the note has.
        group->layerCounts[40] = layers;
        pool.addGroup (std::move (group));
    }

    // Layer and index within its cycle group of the pick.
    std::pair<int, int> pick (int velocity, std::vector<int> thresholds, int mode = 0, bool complement = false,
                              const VKSample* previous = nullptr, int forced = -1)
    {
        VKGroup* g = nullptr;
        auto* s = pool.findSample (enginetest::testDB, 5, 40, velocity, thresholds.data(), (int) thresholds.size(), g, mode,
                                   counter, complement, previous, forced);
        if (s == nullptr)
            return { -1, -1 };
        // Maps the returned sample back to its layer and index by pointer comparison.
        for (auto& cg : g->cycleGroups)
            for (size_t i = 0; i < cg->samples.size(); ++i)
                if (cg->samples[i].get() == s)
                    return { cg->velocityLayer, (int) i };
        return { -1, -1 };
    }

    VKSamplePool pool;
    int counter = 0;
};
} // namespace

TEST_F (Selection, VelocityLayers)
{
    fill (3, 1);
    struct Case { int velocity; std::vector<int> thresholds; int layer; };
    // With three layers and thresholds 100 and 60: 110 gives layer 0, 80 gives 1 and 50 gives 2.
    // With a single threshold, 20 gives layer 1.
    for (auto c : { Case { 110, { 100, 60 }, 0 }, Case { 80, { 100, 60 }, 1 }, Case { 50, { 100, 60 }, 2 },
                    Case { 20, { 100 }, 1 } })
        EXPECT_EQ (pick (c.velocity, c.thresholds).first, c.layer) << c.velocity;
    // A forced layer overrides the velocity; forcing layer 5 when there are only three finds
    // nothing.
    EXPECT_EQ (pick (127, { 100 }, 0, false, nullptr, 2).first, 2);
    EXPECT_EQ (pick (127, { 100 }, 0, false, nullptr, 5).first, -1);
}

TEST_F (Selection, TwoLayers)
{
    fill (2, 1);
    struct Case { int velocity; std::vector<int> thresholds; int layer; };
    // With two layers a single threshold is exclusive: 100 gives layer 1 and 101 gives layer 0.
    // With two thresholds, 80 gives 0 and 60 gives 1.
    for (auto c : { Case { 100, { 100 }, 1 }, Case { 101, { 100 }, 0 }, Case { 80, { 100, 60 }, 0 }, Case { 60, { 100, 60 }, 1 } })
        EXPECT_EQ (pick (c.velocity, c.thresholds).first, c.layer) << c.velocity;
}

TEST_F (Selection, RoundRobinModes)
{
    fill (1, 3);
    std::vector<int> standard;
    for (int i = 0; i < 12; ++i)
        standard.push_back (pick (100, { 0 }).second);
    // Each run of three is a rotation that starts one later than the previous run: 012, 120, 201,
    // then 012 again.
    EXPECT_EQ (standard, (std::vector<int> { 0, 1, 2, 1, 2, 0, 2, 0, 1, 0, 1, 2 }));

    // Mode 1 without the tuning flag keeps the cycle group's own turn and the shared counter.
    counter = 5;
    pick (100, { 0 }, 1);
    EXPECT_EQ (counter, 5);

    // Random never repeats the previous pick with three samples.
    int last = -1;
    for (int i = 0; i < 50; ++i)
    {
        // Mode 2 is random, but with three samples it never repeats the previous pick in 50 tries.
        const int p = pick (100, { 0 }, 2).second;
        EXPECT_NE (p, last);
        last = p;
    }
}

TEST_F (Selection, SharedCounterAndComplement)
{
    // Tuned samples, four in one cycle group, which lets mode 1 use the shared counter.
    fill (1, 4, true);
    counter = 5;
    EXPECT_EQ (pick (100, { 0 }, 1).second, 0); // out of range: the first sample
    EXPECT_EQ (counter, 2);
    EXPECT_EQ (pick (100, { 0 }, 1).second, 2);
    EXPECT_EQ (counter, 3);

    VKSample previous;
    previous.sampleInfo.cycleIndex = 2;
    // With complement set, a previous pick of index 2 is expected to give index 0.
    EXPECT_EQ (pick (100, { 0 }, 0, true, &previous).second, 0);
}

TEST (VKSamplePool, LookupsGoOnWhileAnotherDatabaseComesAndGoes)
{
    Library lib;
    const auto text = lib.build ({ { 37, 40 }, { 37, 41 } });
    VKSamplePool pool;
    // The test database's group stays loaded throughout, so lookups in it must never fail while
    // Lib is added and removed.
    enginetest::addGroup (pool, {});

    std::atomic<bool> stop { false };
    std::atomic<int> misses { 0 };
    // This thread looks up only the test group; a single miss means an add or remove disturbed a
    // library it does not touch.
    std::thread audio ([&]
    {
        const int threshold = 64;
        while (! stop.load())
        {
            VKGroup* g = nullptr;
            int counter = 0;
            if (pool.findSample (enginetest::testDB, enginetest::testGroup, 60, 100, &threshold, 1, g, 0, counter, false, nullptr, -1)
                == nullptr)
                ++misses;
        }
    });
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ (pool.addDBFromText (text, "Lib", 0, nullptr, lib.dir.getFullPathName()), 0);
        pool.removeDB ("Lib");
    }
    stop = true;
    audio.join();
    EXPECT_EQ (misses.load(), 0);
}

TEST (VKSamplePool, OpenFileLimitIsOnlyEverRaised)
{
    // The limit belongs to the whole host process: the pool may lift a low one to what streaming
    // needs, but must never take away descriptors the host already has.
    rlimit original {};
    ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &original), 0);
    const rlim_t hard = original.rlim_max;

    struct Case
    {
        rlim_t soft, expected;
    };
    std::vector<Case> cases;
    // The cases depend on the hard limit. A soft limit already at 4096 must stay as it is. A soft
    // limit of 256 must rise to 2048, or only to the hard limit when that is lower.
    if (hard == RLIM_INFINITY || hard >= 4096)
        cases.push_back ({ 4096, 4096 });
    if (hard == RLIM_INFINITY || hard >= 2048)
        cases.push_back ({ 256, 2048 });
    else
        cases.push_back ({ std::min<rlim_t> (256, hard), hard });

    for (const auto& c : cases)
    {
        rlimit limit = original;
        limit.rlim_cur = c.soft;
        ASSERT_EQ (setrlimit (RLIMIT_NOFILE, &limit), 0);
        // getInstance is where the pool adjusts the soft limit.
        VKSamplePool::getInstance();
        ASSERT_EQ (getrlimit (RLIMIT_NOFILE, &limit), 0);
        EXPECT_EQ (limit.rlim_cur, c.expected) << "from " << c.soft;
    }
    // Restores the process limit for the tests that follow.
    setrlimit (RLIMIT_NOFILE, &original);
}

namespace
{
// The memory head as the reader delivers it, with its guard frames and where streaming goes on.
struct ExpectedHead
{
    std::vector<float> frames;
    float guard[4] {};
    uint64_t next = 0;
};

// Builds the expected head by calling readFrames directly with the sample's start, loop mode and
// loop points, as a looping voice would. A read that returns its start counts as no data and
// leaves zeros. The guard frames are copied only when the two frames after the head actually
// advanced the position.
ExpectedHead readHead (VKSample& s, uint64_t headFrames)
{
    auto& wav = s.wavFile;
    const auto& info = s.sampleInfo;
    const auto loopStart = (int32_t) info.loopStart, loopEnd = (int32_t) info.loopEnd;
    const auto start = (uint64_t) std::max<int64_t> (0, info.startFrame);
    ExpectedHead h;
    h.frames.assign ((size_t) (headFrames * (uint64_t) wav.numChannels), 0.0f);
    h.next = wav.readFrames (h.frames.data(), start, headFrames, info.loopMode, loopStart, loopEnd, true);
    if (h.next == start)
        std::fill (h.frames.begin(), h.frames.end(), 0.0f);
    float g[4] {};
    if (wav.readFrames (g, h.next, 2, info.loopMode, loopStart, loopEnd, true) != h.next)
        std::copy (g, g + 4, h.guard);
    return h;
}
} // namespace

TEST (VKSamplePool, MemoryHeadsAreSharedCompactAndReadAsBefore)
{
    constexpr int head = 2048;
    auto dir = tempFolder ("heads");
    juce::MemoryBlock pack;
    // The byte pattern depends on the frame and the byte index, so 16- and 24-bit records differ
    // throughout and a wrongly aligned read shows.
    const auto add = [&pack] (int bytes, int frames)
    {
        const auto offset = (int64_t) pack.getSize();
        std::vector<uint8_t> pcm;
        for (int i = 0; i < frames; ++i)
            for (int b = 0; b < bytes; ++b)
                pcm.push_back ((uint8_t) ((i * 37 + b * 101 + (i >> 3)) & 0xff));
        const auto rec = record (1, bytes, (uint64_t) frames, pcm);
        pack.append (rec.getData(), rec.getSize());
        return offset;
    };
    // Four records: 5000 frames at 16 bits, 3000 at 24 bits, 300 at 16 bits, and 6000 at 16 bits
    // for the loop.
    const auto plain = add (2, 5000), deep = add (3, 3000), brief = add (2, 300), looped = add (2, 6000);
    dir.getChildFile ("h.pack").replaceWithData (pack.getData(), pack.getSize());

    struct Sample
    {
        const char* what;
        int note;
        int64_t offset;
        juce::String extra;
    };
    // Notes 41 and 42 reuse the first record, one with its own tune and gain and one from a later
    // start, to see which of them share a head.
    const Sample samples[] = {
        { "16-bit", 40, plain, {} },
        { "the same record again", 41, plain, "Tune=\"30\" Gain=\"0.5\"" },
        { "the same record from a later start", 42, plain, "StartSamplePos=\"100\"" },
        { "24-bit", 43, deep, {} },
        { "shorter than a head", 44, brief, {} },
        { "crossfaded into its loop", 45, looped, "UseLoop=\"1\" LoopStartPos=\"1000\" LoopEndPos=\"2000\"" },
    };
    juce::String cycles, text;
    for (int i = 0; i < (int) std::size (samples); ++i)
    {
        cycles << cycleElement (i + 1, 37, samples[i].note, 0);
        text << "<S GroupName=\"g37\" RootNote=\"" << samples[i].note << "\" VelLayer=\"0\" Cycle=\"1\" CycleGroupID=\""
             << i + 1 << "\" CompactFileName=\"h.pack\" Offset=\"" << samples[i].offset << "\" " << samples[i].extra << "/>";
    }

    VKSamplePool pool;
    int32_t channels[9] {};
    VKInstrument streaming (2, true, head, &pool, nullptr, channels, 0);
    ASSERT_EQ (pool.addDBFromText (descriptor ("Lib", "h.pack", groupElement (37), cycles, text), "Lib", head, &streaming,
                                   dir.getFullPathName()),
               0);

    std::vector<VKSample*> loaded;
    for (const auto& s : samples)
    {
        auto* sample = pool.getSample ("Lib", "g37", s.note, 0, 0);
        ASSERT_NE (sample, nullptr) << s.what;
        loaded.push_back (sample);

        const auto expected = readHead (*sample, head);
        for (size_t i = 0; i < expected.frames.size(); ++i)
        {
            // Positions past getMemoryFrames compare as 0, so a short head must match the
            // zero-filled tail of the expectation.
            const float got = i < sample->getMemoryFrames() ? sample->memoryHead.at (i) : 0.0f;
            ASSERT_EQ (got, expected.frames[i]) << s.what << ", value " << i;
        }
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ (sample->headGuardFrames[k], expected.guard[k]) << s.what;
        EXPECT_EQ (sample->streamPosition, expected.next) << s.what;
    }

    EXPECT_NE (loaded[0]->memoryHead.shorts, nullptr) << "a 16-bit record keeps 16-bit frames";
    EXPECT_EQ (loaded[1]->memoryHead.shorts, loaded[0]->memoryHead.shorts) << "one record, one head";
    // A later start gives its own head, even though the record is the same.
    EXPECT_NE (loaded[2]->memoryHead.shorts, loaded[0]->memoryHead.shorts);
    EXPECT_NE (loaded[3]->memoryHead.floats, nullptr);
    EXPECT_EQ (loaded[4]->getMemoryFrames(), 300u) << "no padding after a short record";
    EXPECT_NE (loaded[5]->memoryHead.floats, nullptr) << "crossfaded frames are not 16-bit values";
    // Removes the library before deleting the folder that holds h.pack.
    pool.removeDB ("Lib");
    dir.deleteRecursively();
}

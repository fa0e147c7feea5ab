/*
 * Tests how the sample pool saves and loads per-sample tune and gain as an XML document, using
 * throwaway packed libraries. `TuneLibrary` writes a pack file and a descriptor into a temp folder
 * and registers the database with the pool. `find` then looks each sample up by its key so a test
 * can change it, save it with `saveTuning` and read it back with `loadTuning`. Other tests cover
 * which samples `getTuneEnabledSamples` lists and in what order, and that `resetCycle` restarts
 * round-robin picking.
 */
#include "PackedFixture.h"

#include "engine/VKLibraryDescriptor.h"
#include "engine/VKTuneFile.h"

#include <gtest/gtest.h>

using namespace packedtest;

namespace
{
// Identifies one sample to build and later look up; descriptor text uses group, note, layer and
// cycle to name and place it.
struct SampleKey
{
    int group, note, layer, cycle; // cycle counted from 1, as in the descriptor
    // Raw attribute text pasted into the sample's element, such as a tuning flag.
    juce::String extra = {};
};

// A packed library of one-file databases; every sample gets the same key in every database.
struct TuneLibrary
{
    // Builds one database: one pack record per sample, all in `a.pack`, with each sample's
    // `Offset` being the pack size before its record. Every sample starts with `Tune` 3 and `Gain`
    // 0.5, which the tests read as "untouched".
    void add (VKSamplePool& pool, const juce::String& dbName, const std::vector<SampleKey>& samples,
              const std::vector<int>& groupIDs = { 37, 73 })
    {
        auto dir = tempFolder ("tune-" + dbName);
        dirs.push_back (dir);
        juce::MemoryBlock pack;
        juce::String groups, cycles, sampleText;
        for (int id : groupIDs)
            groups << groupElement (id);
        // A key with cycle 1 opens a new cycle group and later cycles join the latest one. For
        // `keys`, the two note-40 layer-0 samples share group 1, note 41 gets 2, and group 73 gets
        // 3.
        int cycleID = 0;
        for (auto& s : samples)
        {
            const auto offset = (int64_t) pack.getSize();
            const auto rec = record (1, 2, 100, ramp16 (100));
            pack.append (rec.getData(), rec.getSize());
            if (s.cycle == 1)
                cycles << cycleElement (++cycleID, s.group, s.note, s.layer);
            // Gives each sample a distinct ID for these keys, e.g. group 37, note 40, cycle 2
            // gives 37000 + 400 + 2 = 37402.
            sampleText << "<S SampleID=\"" << (s.group * 1000 + s.note * 10 + s.cycle) << "\" GroupName=\"g" << s.group
                       << "\" RootNote=\"" << s.note << "\" VelLayer=\"" << s.layer << "\" Cycle=\"" << s.cycle
                       << "\" CycleGroupID=\"" << cycleID << "\" CompactFileName=\"a.pack\" Offset=\"" << offset
                       << "\" Tune=\"3\" Gain=\"0.5\" " << s.extra << "/>";
        }
        dir.getChildFile ("a.pack").replaceWithData (pack.getData(), pack.getSize());
        const auto text = descriptor (dbName, "a.pack", groups, cycles, sampleText);
        // The pool must report 0 for the database to count as added. The folder is passed so the
        // pool can find `a.pack`.
        ASSERT_EQ (pool.addDBFromText (text, dbName, 0, nullptr, dir.getFullPathName()), 0);
    }

    // Removes every folder that `add` made, after the test's pool use is done.
    ~TuneLibrary()
    {
        for (auto& d : dirs)
            d.deleteRecursively();
    }

    std::vector<juce::File> dirs;
};

// Three samples in group 37 (two cycles of note 40 and one of note 41 on layer 1) and one in group
// 73.
const std::vector<SampleKey> keys { { 37, 40, 0, 1 }, { 37, 40, 0, 2 }, { 37, 41, 1, 1 }, { 73, 40, 0, 1 } };

// The pool takes a zero-based cycle index, so the one-based key cycle is lowered by one.
VKSample* find (VKSamplePool& pool, const juce::String& db, const SampleKey& k)
{
    return pool.getSample (db, "g" + juce::String (k.group), k.note, k.layer, k.cycle - 1);
}

juce::File tempFile (const juce::String& name)
{
    // The process ID keeps parallel test runs from sharing files.
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("grw-tune-" + juce::String ((int) ::getpid()) + "-" + name);
}

// Every call writes to the same file name, so each case must delete it before the next writes.
juce::File writeDocument (const juce::String& text)
{
    auto f = tempFile ("doc.Lib");
    f.replaceWithText (text);
    return f;
}
} // namespace

// The chosen tunes are -7, -2, 3 and 8, and the gains are 0.1, 0.47, 0.84 and 1.21. After a save
// and a load, only these two fields must come back, bit for bit.
TEST (VKTuneFile, SaveAndLoadRestoresTuneAndGainOnly)
{
    VKSamplePool pool;
    TuneLibrary lib;
    lib.add (pool, "Lib", keys);

    std::vector<VKSample*> samples;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        auto* s = find (pool, "Lib", keys[i]);
        ASSERT_NE (s, nullptr);
        s->sampleInfo.tune = -7 + (int) i * 5;
        s->sampleInfo.gain = 0.1f + 0.37f * (float) i; // not exact in decimal: the round trip must be
        samples.push_back (s);
    }

    const auto file = tempFile ("roundtrip.Lib");
    // The third argument becomes the `Name` of the document's first child.
    ASSERT_TRUE (pool.saveTuning (samples, file.getFullPathName(), "Someone"));

    const auto text = file.loadFileAsString();
    // The declaration line ends in CRLF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    const auto doc = juce::parseXML (text);
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "Infos");
    ASSERT_EQ (doc->getNumChildElements(), 2);
    EXPECT_EQ (doc->getChildElement (0)->getStringAttribute ("Name"), "Someone");
    // The second child holds one element per saved sample; the first one is checked.
    const auto* first = doc->getChildElement (1)->getChildElement (0);
    ASSERT_NE (first, nullptr);
    // Attribute order is part of the format.
    const juce::StringArray order { "ID", "DBName", "Articulation", "RootNote", "VelLayer", "Cycle", "Tune", "Gain" };
    ASSERT_EQ (first->getNumAttributes(), order.size());
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ (first->getAttributeName (i), order[i]);
    EXPECT_EQ (first->getStringAttribute ("DBName"), "Lib");
    // The file stores the zero-based cycle index.
    EXPECT_EQ (first->getIntAttribute ("Cycle"), 0);

    // Disturb every sample, then load back.
    std::vector<VKSampleInfo> before;
    for (auto* s : samples)
    {
        before.push_back (s->sampleInfo);
        s->sampleInfo.tune = 99;
        s->sampleInfo.gain = 2.0f;
    }
    // Tune 99 and gain 2.0 are overwritten by the load, while the identifying fields must stay as
    // they were.
    ASSERT_TRUE (pool.loadTuning (file.getFullPathName()));
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto& now = samples[i]->sampleInfo;
        EXPECT_EQ (now.tune, before[i].tune) << i;
        EXPECT_EQ (now.gain, before[i].gain) << i;
        EXPECT_EQ (now.sampleID, before[i].sampleID);
        EXPECT_EQ (now.rootNote, before[i].rootNote);
        EXPECT_EQ (now.velocityLayer, before[i].velocityLayer);
        EXPECT_EQ (now.cycleIndex, before[i].cycleIndex);
        EXPECT_EQ (now.groupName, before[i].groupName);
    }
    file.deleteFile();
}

// Each case loads one document into a fresh pool and library. It then checks the return value, how
// many problems were reported, and the tune and gain of the group 37 and group 73 samples for
// cycle 0 of note 40.
TEST (VKTuneFile, LoadingDocuments)
{
    const juce::String decl ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    const juce::String g37 ("DBName=\"Lib\" Articulation=\"g37\" RootNote=\"40\" VelLayer=\"0\" Cycle=\"0\"");
    const juce::String g73 ("DBName=\"Lib\" Articulation=\"g73\" RootNote=\"40\" VelLayer=\"0\" Cycle=\"0\"");
    struct Case
    {
        const char* what;
        juce::String text;
        bool result;
        int tune37;
        float gain37;
        int tune73;
        float gain73;
        int problems = 0; // damaged entries the load names
    };
    // From the cases: root and section tags match in any letter case and sample tags may have any
    // name. A sample with no `Tune` gets 0, while a sample with no usable `Gain` keeps its gain.
    // An element matching no sample is skipped without a problem. Tunes are clamped to ±2400, and
    // gains must lie in 0..2, with surrounding spaces allowed. A wrong root, no `SampleInfo` or
    // text that is not XML makes the load fail.
    const std::vector<Case> cases {
        { "both samples set", "<Infos><SampleInfo><sample " + g37 + " Tune=\"-12\" Gain=\"0.25\"/><sample " + g73 + " Tune=\"8\" Gain=\"1.5\"/></SampleInfo></Infos>", true, -12, 0.25f, 8, 1.5f },
        { "tag names in other case", "<INFOS><sampleinfo><x " + g37 + " Tune=\"4\" Gain=\"2\"/></sampleinfo></INFOS>", true, 4, 2.0f, 3, 0.5f },
        { "unmatched element skipped", "<Infos><SampleInfo><sample " + g37 + " Tune=\"1\" Gain=\"1\"/><sample DBName=\"Lib\" Articulation=\"g37\" RootNote=\"90\" Tune=\"5\" Gain=\"5\"/><sample " + g73 + " Tune=\"2\" Gain=\"2\"/></SampleInfo></Infos>", true, 1, 1.0f, 2, 2.0f },
        { "no Gain keeps the gain", "<Infos><SampleInfo><sample " + g37 + " Tune=\"6\"/></SampleInfo></Infos>", true, 6, 0.5f, 3, 0.5f },
        { "attribute names are exact", "<Infos><SampleInfo><sample " + g37 + " tune=\"6\" Gain=\"0.75\"/></SampleInfo></Infos>", true, 0, 0.75f, 3, 0.5f },
        { "leading digits and junk", "<Infos><SampleInfo><sample " + g37 + " Tune=\"12abc\" Gain=\"1\"/><sample " + g73 + " Tune=\"abc\" Gain=\"1\"/></SampleInfo></Infos>", true, 12, 1.0f, 0, 1.0f, 1 },
        // Values no editor can set, as a damaged or hand-made file carries them: a tune is held to
        // two octaves, a gain that is not a number from 0 to 2 leaves the sample's gain alone.
        { "gains not numbers", "<Infos><SampleInfo><sample " + g37 + " Tune=\"4\" Gain=\"NaN\"/><sample " + g73 + " Tune=\"5\" Gain=\"inf\"/></SampleInfo></Infos>", true, 4, 0.5f, 5, 0.5f, 2 },
        { "gains out of range", "<Infos><SampleInfo><sample " + g37 + " Gain=\"1e308\"/><sample " + g73 + " Gain=\"-0.25\"/></SampleInfo></Infos>", true, 0, 0.5f, 0, 0.5f, 2 },
        { "gains empty or junk", "<Infos><SampleInfo><sample " + g37 + " Tune=\"3\" Gain=\"\"/><sample " + g73 + " Tune=\"3\" Gain=\"0.5x\"/></SampleInfo></Infos>", true, 3, 0.5f, 3, 0.5f, 2 },
        { "tunes out of range", "<Infos><SampleInfo><sample " + g37 + " Tune=\"100000\" Gain=\"1\"/><sample " + g73 + " Tune=\"-99999999999999999999\" Gain=\"0\"/></SampleInfo></Infos>", true, 2400, 1.0f, -2400, 0.0f, 2 },
        { "edges of the ranges", "<Infos><SampleInfo><sample " + g37 + " Tune=\"2400\" Gain=\"2\"/><sample " + g73 + " Tune=\"-2400\" Gain=\" 0 \"/></SampleInfo></Infos>", true, 2400, 2.0f, -2400, 0.0f, 0 },
        { "empty SampleInfo", "<Infos><SampleInfo/></Infos>", true, 3, 0.5f, 3, 0.5f },
        { "other root", "<Tuning><SampleInfo><sample " + g37 + " Tune=\"6\" Gain=\"1\"/></SampleInfo></Tuning>", false, 3, 0.5f, 3, 0.5f },
        { "no SampleInfo", "<Infos><AuthorInfo Name=\"x\"/></Infos>", false, 3, 0.5f, 3, 0.5f },
        { "not XML", "Tune=6", false, 3, 0.5f, 3, 0.5f },
    };

    for (auto& c : cases)
    {
        // A new pool per case keeps values loaded by one case from showing up in the next.
        VKSamplePool pool;
        TuneLibrary lib;
        lib.add (pool, "Lib", keys);
        const auto file = writeDocument (decl + c.text);
        juce::StringArray problems;
        // Problems are gathered only when a list is passed in.
        EXPECT_EQ (pool.loadTuning (file.getFullPathName(), &problems), c.result) << c.what;
        EXPECT_EQ (problems.size(), c.problems) << c.what << ": " << problems.joinIntoString ("; ");
        auto* s37 = find (pool, "Lib", keys[0]);
        auto* s73 = find (pool, "Lib", keys[3]);
        ASSERT_TRUE (s37 != nullptr && s73 != nullptr);
        EXPECT_EQ (s37->sampleInfo.tune, c.tune37) << c.what;
        EXPECT_FLOAT_EQ (s37->sampleInfo.gain, c.gain37) << c.what;
        EXPECT_EQ (s73->sampleInfo.tune, c.tune73) << c.what;
        EXPECT_FLOAT_EQ (s73->sampleInfo.gain, c.gain73) << c.what;
        // The other samples of group 37 are never touched.
        EXPECT_EQ (find (pool, "Lib", keys[1])->sampleInfo.tune, 3) << c.what;
        file.deleteFile();
    }

    // Loading fails for a missing file and for a relative path. Saving fails for a relative path
    // and for a folder that does not exist.
    VKSamplePool pool;
    EXPECT_FALSE (pool.loadTuning (tempFile ("missing.Lib").getFullPathName()));
    EXPECT_FALSE (pool.loadTuning ("relative.Lib"));
    // A file that cannot be written is reported, so the caller keeps its edits marked unsaved.
    EXPECT_FALSE (pool.saveTuning ({}, "relative.Lib", {}));
    EXPECT_FALSE (pool.saveTuning ({}, tempFile ("no such folder").getChildFile ("x.Lib").getFullPathName(), {}));
}

// Three databases share the same group IDs and keys. The sample saved from `Lib` must be written
// under `Lib` even though `LibCom` was added first. When loaded, it must reach both `Lib` and
// `LibCom` but not `Other`.
TEST (VKTuneFile, AlsoTunesTheCommonDatabase)
{
    VKSamplePool pool;
    TuneLibrary lib;
    lib.add (pool, "LibCom", keys);
    lib.add (pool, "Lib", keys);
    lib.add (pool, "Other", keys);

    // Saved while the common database, with the same group IDs, comes first in the pool.
    auto* own = find (pool, "Lib", keys[0]);
    ASSERT_NE (own, nullptr);
    own->sampleInfo.tune = 21;
    own->sampleInfo.gain = 0.8f;
    const auto file = tempFile ("common.Lib");
    pool.saveTuning ({ own }, file.getFullPathName(), {});
    EXPECT_EQ (juce::parseXML (file)->getChildElement (1)->getChildElement (0)->getStringAttribute ("DBName"), "Lib");

    own->sampleInfo.tune = 0;
    ASSERT_TRUE (pool.loadTuning (file.getFullPathName()));
    EXPECT_EQ (find (pool, "Lib", keys[0])->sampleInfo.tune, 21);
    EXPECT_EQ (find (pool, "LibCom", keys[0])->sampleInfo.tune, 21);
    EXPECT_FLOAT_EQ (find (pool, "LibCom", keys[0])->sampleInfo.gain, 0.8f);
    // `Other` keeps the descriptor's tune of 3.
    EXPECT_EQ (find (pool, "Other", keys[0])->sampleInfo.tune, 3);
    file.deleteFile();
}

// Five of the six `Lib` samples are listed: the group 73 sample without the flag is left out. The
// flagged group 73 sample comes first, then group 37 ordered by note, then layer, then cycle.
// Samples of `Other` never appear.
TEST (VKTuneFile, TuneEnabledSamplesAreFilteredAndOrdered)
{
    VKSamplePool pool;
    TuneLibrary lib;
    // Group 37 is always tunable, 73 only by its flag.
    lib.add (pool, "Lib", { { 37, 41, 0, 1 }, { 37, 40, 1, 1 }, { 37, 40, 0, 1 }, { 37, 40, 0, 2 },
                            { 73, 50, 0, 1, "IsTuningEnabled=\"1\"" }, { 73, 45, 0, 1 } });
    lib.add (pool, "Other", keys);

    const auto list = pool.getTuneEnabledSamples ({ "Lib" });
    std::vector<std::vector<int>> got;
    for (auto* s : list)
        got.push_back ({ s->sampleInfo.groupID, s->sampleInfo.rootNote, s->sampleInfo.velocityLayer, s->sampleInfo.cycleIndex });
    // Each row is group ID, root note, velocity layer and zero-based cycle.
    const std::vector<std::vector<int>> expected { { 73, 50, 0, 0 }, { 37, 40, 0, 0 }, { 37, 40, 0, 1 }, { 37, 40, 1, 0 }, { 37, 41, 0, 0 } };
    EXPECT_EQ (got, expected);
    // An empty database list gives an empty result.
    EXPECT_TRUE (pool.getTuneEnabledSamples ({}).empty());
}

// Three cycles of one note are picked four times, so the run wraps once. After `resetCycle` the
// same four picks must come back in the same order.
TEST (VKTuneFile, ResetCycleRestartsEveryRoundRobin)
{
    VKSamplePool pool;
    TuneLibrary lib;
    lib.add (pool, "Lib", { { 37, 40, 0, 1 }, { 37, 40, 0, 2 }, { 37, 40, 0, 3 } });

    auto pick = [&]
    {
        VKGroup* g = nullptr;
        int counter = 0;
        // The group pointer and counter are new on each call, so only the pool's own cycle state
        // carries from one pick to the next.
        return pool.findSample ("Lib", 37, 40, 100, nullptr, 0, g, 0, counter, false, nullptr, -1)->sampleInfo.cycleIndex;
    };
    std::vector<int> fresh;
    for (int i = 0; i < 4; ++i)
        fresh.push_back (pick());
    pool.resetCycle();
    std::vector<int> again;
    for (int i = 0; i < 4; ++i)
        again.push_back (pick());
    EXPECT_EQ (again, fresh);
}

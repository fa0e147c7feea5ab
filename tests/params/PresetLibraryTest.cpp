/*
 * Tests the preset library, where a VKPresetManager scans a folder named in the product's "info"
 * settings. The scan builds a tree of folders and presets plus a flat presetList. The manager
 * reads metadata per file kind, steps and selects presets, takes in saved and moved files, and
 * posts action messages as it does so. The fixture gives each test an empty scratch home and
 * writes preset files under a Library folder. makeRiffs points the RiffPath setting at that folder
 * before building a manager, and drain() waits for and returns the messages heard since the last
 * call. The last tests check how KORParameterList reaches its managers and reads its settings.
 */
#include "params/FileTreeNode.h"
#include "params/KORParameterList.h"
#include "params/VKPresetManager.h"

#include "base/Installation.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"

#include "support/ScratchHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <juce_events/juce_events.h>

#include <functional>

namespace
{
// Settings section used by every VKProperty read and write here; the managers and parameter lists
// under test pick up keys written under this name.
const juce::String libraryProduct ("GRW");

// A product home of its own per test, so settings and folders start empty.
struct PresetLibraryTest : ::testing::Test, juce::ActionListener
{
    // The user folders must exist before any manager or parameter list is built; ASSERT stops the
    // test and prints the error text. The library folder is created empty, so every scan starts
    // from only the files a test writes.
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (GrwInstall::ensureUserFolders (error)) << error;
        library = home.getChildFile ("Library");
        library.createDirectory();
    }

    // Keeps every broadcast message in arrival order until drain() takes them.
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    // The library's messages so far: they are posted, and the queue is first in, first out, so
    // once a message posted now arrives every earlier one has been delivered.
    juce::StringArray drain()
    {
        // The flag is shared with the lambda by copy of the pointer, so it stays alive however the
        // queued call and this function interleave.
        auto arrived = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([arrived] { arrived->store (true); });
        // Runs the dispatch loop in 5 ms slices until the marker posted above has run, which by
        // queue order means every message posted before it has too.
        while (! arrived->load())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // Copy then clear, so each drain returns only what arrived since the previous one.
        auto result = messages;
        messages.clear();
        return result;
    }

    // The default text is a minimal document that parses, so the file counts as a valid preset;
    // tests pass other text for metadata or for broken files.
    juce::File write (const juce::String& relative, const juce::String& content = "<RIFF/>")
    {
        auto file = library.getChildFile (relative);
        // Creates any missing parent folders, so nested paths such as "rock/METAL/m.griff" can be
        // written in one call.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    std::unique_ptr<VKPresetManager> makeRiffs()
    {
        // The manager takes its root folder when it is constructed, so the setting must be written
        // first.
        VKProperty::setKey ("info", libraryProduct, "RiffPath", library.getFullPathName());
        auto m = std::make_unique<VKPresetManager> (nullptr, "me", "Riffer", "*.griff", presetRiff);
        m->addActionListener (this);
        return m;
    }

    // Turns presets into their names in list order, so a whole ordering is compared in one
    // expectation.
    static juce::StringArray names (const std::vector<PresetInfo>& presets)
    {
        juce::StringArray result;
        for (const auto& p : presets)
            result.add (p.name);
        return result;
    }

    // Members initialise in declaration order, so home reads scratch.folder only after scratch
    // exists; moving home above scratch would read an unbuilt member.
    ScratchHome scratch { "preset-library-" };
    const juce::File home = scratch.folder;
    juce::File library;
    juce::StringArray messages;
};
} // namespace

// With no setting, the root is LocalAppInfo's riff path and is written back to the setting. The
// stored values "keynotfound" and the empty string also fall back to it, while a folder that does
// not exist is kept as stored, named after its last component, left empty and not created.
TEST_F (PresetLibraryTest, FolderComesFromTheSettingsOrTheDefault)
{
    const auto riffDefault = LocalAppInfo::getInstance().getRiffPath();
    {
        VKPresetManager m (nullptr, {}, "Riffer", "*.griff", presetRiff);
        EXPECT_EQ (m.root.path, riffDefault);
        EXPECT_EQ (VKProperty::readKey ("info", libraryProduct, "RiffPath").toString(), riffDefault);
    }

    struct Case { const char* stored; bool useDefault; };
    // Each case gives the stored value and whether the default should replace it.
    const Case cases[] = { { "keynotfound", true }, { "", true }, { "/nowhere/Lost Folder", false } };
    for (const auto& c : cases)
    {
        VKProperty::setKey ("info", libraryProduct, "RiffPath", c.stored);
        VKPresetManager m (nullptr, {}, "Riffer", "*.griff", presetRiff);
        EXPECT_EQ (m.root.path, c.useDefault ? riffDefault : juce::String (c.stored)) << c.stored;
        EXPECT_EQ (VKProperty::readKey ("info", libraryProduct, "RiffPath").toString(),
                   c.useDefault ? riffDefault : juce::String (c.stored));
        if (! c.useDefault)
        {
            EXPECT_EQ (m.root.name, "Lost Folder");
            EXPECT_TRUE (m.root.presets.empty() && m.root.children.empty() && m.presetList.empty());
            EXPECT_FALSE (juce::File (c.stored).exists());
        }
    }

    // Defaults of a new preset.
    VKProperty::setKey ("info", libraryProduct, "RiffPath", "");
    // The extension pattern is split on ';' with "*." removed: "*.griff;;*.x;" gives "griff", "",
    // "x", keeping the empty middle entry but not the trailing one.
    VKPresetManager m (nullptr, "me", "Riffer", "*.griff;;*.x;", presetRiff);
    EXPECT_EQ (m.extensions, juce::StringArray ({ "griff", "", "x" }));
    // -1 means no preset is chosen yet; the default preset lies directly under the root and takes
    // the first extension.
    EXPECT_EQ (m.currentIndex, -1);
    EXPECT_EQ (m.currentPreset.name, "Preset");
    EXPECT_EQ (m.currentPreset.path, riffDefault + "/Preset.griff");
    EXPECT_EQ (m.currentPreset.category, "Rock");
    EXPECT_EQ (m.currentPreset.author, "me");
    EXPECT_EQ (m.currentPreset.type, "Lead");
    EXPECT_EQ (m.currentPreset.dist, "Clean");
}

// Expected order of root presets is "1st", "Apple", "Zed", "_under": digits before letters, and
// "Apple.GRIFF" is listed despite its upper-case extension. Folders come out as "Empty", "rock",
// "Rock Ballads", so "rock" sorts before the longer "Rock Ballads" regardless of case. A folder
// holding only a text file is still listed, and "bad.griff" is left out.
TEST_F (PresetLibraryTest, ScanSortsAndFiltersFilesAndFolders)
{
    for (const char* name : { "Zed.griff", "_under.griff", "1st.griff", "Apple.GRIFF", "rock/METAL/m.griff",
                              "Rock Ballads/b.griff", "Empty/readme.txt", "note.txt" })
        write (name);
    write ("bad.griff", "not a document");

    auto m = makeRiffs();
    // Extensions match in any case, as on the other platforms; unreadable documents are dropped.
    EXPECT_EQ (names (m->root.presets), juce::StringArray ({ "1st", "Apple", "Zed", "_under" }));
    juce::StringArray folders;
    for (const auto& c : m->root.children)
        folders.add (c.name);
    EXPECT_EQ (folders, juce::StringArray ({ "Empty", "rock", "Rock Ballads" }));
    // presetList holds the root presets first, then each folder's presets in folder order, so "m"
    // from rock/METAL precedes "b" from Rock Ballads.
    EXPECT_EQ (names (m->presetList), juce::StringArray ({ "1st", "Apple", "Zed", "_under", "m", "b" }));

    // findNode takes a path relative to the root and matches "Rock/Metal" against "rock/METAL"; a
    // leading slash makes the lookup fail.
    EXPECT_NE (m->root.findNode ("Rock/Metal").second, nullptr);
    EXPECT_EQ (m->root.findNode ("/Rock").second, nullptr);
    // getPresets takes an absolute folder path and returns only that folder's own presets.
    EXPECT_EQ (m->getPresets (library.getFullPathName() + "/rock/METAL").size(), 1u);
    EXPECT_TRUE (m->getPresets (library.getFullPathName() + "/Empty").empty());
    // Folders outside the library are not looked up.
    EXPECT_EQ (m->findTreeNode (home.getFullPathName() + "/Other/rock").second, nullptr);
    // A sibling whose name merely extends the library name, such as "LibraryX", is outside too.
    EXPECT_EQ (m->findTreeNode (library.getFullPathName() + "X/rock").second, nullptr);
}

TEST_F (PresetLibraryTest, ScanDoesNotFollowLinksBackUp)
{
    write ("a/x.griff");
    // Makes a/loop a link back to the library itself, which a naive recursive scan would enter
    // again and again.
    ASSERT_EQ (::symlink (library.getFullPathName().toRawUTF8(),
                          library.getChildFile ("a/loop").getFullPathName().toRawUTF8()),
               0);
    auto m = makeRiffs();
    // The link is not listed as a folder, so "a" has no children and x.griff is counted once.
    ASSERT_EQ (m->root.children.size(), 1u);
    EXPECT_TRUE (m->root.children[0].children.empty());
    EXPECT_EQ (m->presetList.size(), 1u);
}

// Each file kind reads its own attributes. A .griff takes Author, Category, Key, Type, Tempo and
// Measures, with tempo 60 and measures 1 when they are absent and a rating of -2 giving 0. A
// .strumseq takes its tempo from BPM and ignores Key. A .mchords takes Key, ignores Tempo and cuts
// rating 3.7 to 3. A .GRWSTATE in capitals takes Type and Lib but not Tempo, and a .gamp takes
// none of these.
TEST_F (PresetLibraryTest, MetadataByKind)
{
    struct Case
    {
        const char* file;
        const char* root;
        int tempo, measures;
        float rating;
        const char* key;
        const char* type;
        const char* lib;
    };
    const Case cases[] = {
        { "a.griff", "<R Author=\"me\" Category=\"Pop\" Key=\"E\" Type=\"Lead\"/>", 60, 1, 0.0f, "E", "Lead", "" },
        { "b.griff", "<R Tempo=\"140\" Measures=\"4\" Rating=\"-2\"/>", 140, 4, 0.0f, "", "", "" },
        { "c.strumseq", "<S BPM=\"120\" Rating=\"4\" Key=\"A\"/>", 120, 0, 4.0f, "", "", "" },
        { "d.mchords", "<C Key=\"A\" Tempo=\"99\" Rating=\"3.7\"/>", 0, 0, 3.0f, "A", "", "" },
        { "e.GRWSTATE", "<G Type=\"Rhythm\" Lib=\"L\" Tempo=\"99\"/>", 0, 0, 0.0f, "", "Rhythm", "L" },
        { "f.gamp", "<A Type=\"x\" Key=\"y\"/>", 0, 0, 0.0f, "", "", "" },
    };
    for (const auto& c : cases)
    {
        // A fresh PresetInfo per case, so no field carries over from the previous file.
        PresetInfo info;
        const auto file = write (c.file, c.root);
        VKPresetManager::updatePresetInfo (info, file);
        EXPECT_TRUE (info.valid) << c.file;
        EXPECT_EQ (info.tempo, c.tempo) << c.file;
        EXPECT_EQ (info.measures, c.measures) << c.file;
        EXPECT_EQ (info.rating, c.rating) << c.file;
        EXPECT_EQ (info.key, c.key) << c.file;
        EXPECT_EQ (info.type, c.type) << c.file;
        EXPECT_EQ (info.lib, c.lib) << c.file;
        EXPECT_GT (info.modificationTime, 0) << c.file;
    }

    PresetInfo broken;
    // An empty file is invalid, yet its modification time is still filled in.
    VKPresetManager::updatePresetInfo (broken, write ("x.griff", ""));
    EXPECT_FALSE (broken.valid);
    EXPECT_GT (broken.modificationTime, 0);

    // Each file is parsed once per process while it stays as it was: a changed one is read again.
    const auto changing = write ("g.griff", "<R Author=\"aa\"/>");
    PresetInfo before, after;
    VKPresetManager::updatePresetInfo (before, changing);
    write ("g.griff", "<R Author=\"bb\"/>");
    // The rewrite can land within the same timestamp as the first read, so the time is pushed 2000
    // ms past it to make sure the cache sees a changed file.
    changing.setLastModificationTime (juce::Time (before.modificationTime + 2000));
    VKPresetManager::updatePresetInfo (after, changing);
    EXPECT_EQ (before.author, "aa");
    EXPECT_EQ (after.author, "bb");
}

// True only when the path lies strictly below the folder, comparing whole components without
// regard to case. A trailing slash on either side is ignored, an equal path gives false, "/a/bc"
// is not inside "/a/b", and an empty folder contains nothing.
TEST (PresetFolders, InsideComparesWholeComponents)
{
    struct Case { const char* path; const char* folder; bool inside; };
    const Case cases[] = {
        { "/a/b/c", "/a/b", true }, { "/A/B/c", "/a/b", true }, { "/a/b", "/a/b", false },
        { "/a/bc", "/a/b", false }, { "/a/b/", "/a/b", true },  { "/a", "/a/b", false },
        { "/a/b/c", "/a/b/", true }, { "/a/b", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isDirectoryInDirectory (c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

TEST_F (PresetLibraryTest, CurrentPresetAndStepping)
{
    for (const char* name : { "a.griff", "b.griff", "c.griff", "d.griff", "e.griff" })
        write (name);
    auto m = makeRiffs();
    ASSERT_EQ (m->presetList.size(), 5u);

    struct Step { int current; int next; int prev; };
    // Each row traces one start index through a five-preset list. From 0, next is 1 and previous
    // wraps to 4; from 4, next wraps to 0. From 5, previous is 4; from 7, both give 0. From -1 or
    // -3, next is 0 and previous is 4.
    const Step steps[] = { { -1, 0, 4 }, { 0, 1, 4 }, { 2, 3, 1 }, { 4, 0, 3 }, { 5, 0, 4 }, { 7, 0, 0 }, { -3, 0, 4 } };
    for (const auto& s : steps)
    {
        m->currentIndex = s.current;
        EXPECT_EQ (m->getNextPreset().first, s.next) << s.current;
        EXPECT_EQ (m->getPrevPreset().first, s.prev) << s.current;
        // The path paired with the index is that preset's own path.
        EXPECT_EQ (m->getNextPreset().second, m->presetList[(size_t) s.next].path);
    }

    m->currentIndex = -1;
    m->usePreset (3, true);
    m->usePreset (3, true);
    // Selecting the same index twice with notification yields a single "0" message.
    EXPECT_EQ (drain(), juce::StringArray ({ "0" }));
    EXPECT_EQ (m->getCurrentPresetInfo().name, "d");
    EXPECT_EQ (m->currentPreset.path, m->presetList[3].path);

    m->usePreset (m->presetList[3].path, true);
    // The upper-cased path still selects preset 1, and a file that is not listed leaves
    // currentIndex there.
    m->usePreset (m->presetList[1].path.toUpperCase(), false);
    m->usePreset (library.getFullPathName() + "/missing.griff", true);
    EXPECT_EQ (drain(), juce::StringArray ({ "0" }));
    EXPECT_EQ (m->currentIndex, 1);

    // An out-of-range index is stored as given; its info is invalid, stepping restarts at 0, and
    // no message is posted without notification.
    m->usePreset (7, false);
    EXPECT_EQ (m->currentIndex, 7);
    EXPECT_FALSE (m->getCurrentPresetInfo().valid);
    EXPECT_EQ (m->getNextPreset().first, 0);
    EXPECT_TRUE (drain().isEmpty());

    // The chord folder does not exist, so the list is empty and stepping returns -1 with an empty
    // path.
    VKProperty::setKey ("info", libraryProduct, "ChordPath", home.getChildFile ("none").getFullPathName());
    VKPresetManager empty (nullptr, {}, "Chords", "*.mchords", presetChord);
    EXPECT_EQ (empty.getNextPreset(), std::make_pair (-1, juce::String()));
    EXPECT_EQ (empty.getPrevPreset(), std::make_pair (-1, juce::String()));
}

// Folders "Rock Ballads" and "Rock-Pop" share the prefix "Rock", yet each path must select its own
// entry. presetList[2] being "s" shows that a folder's presets come before its subfolders, and
// those before the next sibling folder.
TEST_F (PresetLibraryTest, SelectionByPathFindsPresetsBelowFoldersSharingAPrefix)
{
    for (const char* name : { "Rock/y.griff", "Rock Ballads/x.griff", "Rock/Sub/s.griff", "Rock-Pop/w.griff", "Rock/z.griff" })
        write (name);
    auto m = makeRiffs();
    ASSERT_EQ (m->presetList.size(), 5u);
    EXPECT_EQ (m->presetList[2].name, "s");
    for (size_t i = 0; i < m->presetList.size(); ++i)
    {
        m->usePreset (m->presetList[i].path, false);
        EXPECT_EQ (m->currentIndex, (int) i) << m->presetList[i].path;
    }
}

TEST_F (PresetLibraryTest, SavedFilesAreTakenIn)
{
    write ("Rock/a.griff");
    write ("Lead.griff", "<R Tempo=\"100\"/>");
    auto m = makeRiffs();
    const auto root = library.getFullPathName();

    // A new file in a listed folder posts "1:" with its path, and a rewritten listed file posts
    // "3:". A new folder chain posts "5:" once, naming the topmost new folder, Metal. The text
    // file and the file that does not parse post nothing.
    m->fileCreated (write ("Rock/b.griff"));
    m->fileCreated (write ("Rock/a.griff", "<R Author=\"new\"/>"));
    m->fileCreated (write ("Metal/Doom/c.griff"));
    m->fileCreated (write ("Rock/notes.txt"));
    m->fileCreated (write ("Rock/broken.griff", "nope"));
    const juce::String saved[] = { "1:" + root + "/Rock/b.griff", "3:" + root + "/Rock/a.griff", "5:" + root + "/Metal" };
    EXPECT_EQ (drain(), juce::StringArray (saved, 3));
    // The rewritten file is read again, so its new author replaces the old one.
    EXPECT_EQ (m->getPresets (root + "/Rock")[0].author, "new");
    EXPECT_EQ (m->getPresets (root + "/Metal/Doom").size(), 1u);

    // A name that differs only in case is another file here, not the listed one re-read.
    m->fileCreated (write ("lead.griff", "<R Tempo=\"80\"/>"));
    EXPECT_EQ (drain(), juce::StringArray ({ "1:" + root + "/lead.griff" }));
    // Both names stay listed, and the original entry keeps tempo 100, so the new file did not
    // overwrite it.
    ASSERT_EQ (m->root.presets.size(), 2u);
    EXPECT_EQ (m->root.presets[0].path, root + "/Lead.griff");
    EXPECT_EQ (m->root.presets[0].tempo, 100);

    // Files outside the library are ignored.
    const auto outside = home.getChildFile ("LibraryX/d.griff");
    // "LibraryX" begins with the library's name but lies beside it.
    outside.getParentDirectory().createDirectory();
    outside.replaceWithText ("<R/>");
    m->fileCreated (outside);
    EXPECT_TRUE (drain().isEmpty());
    // Five presets: Rock/a, Lead, Rock/b, Metal/Doom/c and lead.
    EXPECT_EQ (m->presetList.size(), 5u);
}

TEST_F (PresetLibraryTest, MovingNeverOverwritesAnExistingPreset)
{
    write ("Rock/a.griff", "<R Author=\"moved\"/>");
    write ("blues/b.griff");
    write ("Metal/a.griff", "<R Author=\"kept\"/>");
    auto m = makeRiffs();
    const auto root = library.getFullPathName();

    // Rock/a.griff is not moved because Metal already holds an a.griff; b.griff moves, and the
    // missing gone.griff is skipped.
    m->moveFiles ({ root + "/Rock/a.griff", root + "/blues/b.griff", root + "/blues/gone.griff" }, root + "/Metal");
    // One "4:" message per folder involved, destination first, then the source folders in the
    // order given. Rock is reported even though its file stayed.
    const juce::String changed[] = { "4:" + root + "/Metal", "4:" + root + "/Rock", "4:" + root + "/blues" };
    EXPECT_EQ (drain(), juce::StringArray (changed, 3));
    EXPECT_TRUE (library.getChildFile ("Rock/a.griff").existsAsFile());
    EXPECT_EQ (m->getPresets (root + "/Metal")[0].author, "kept");
    EXPECT_EQ (names (m->getPresets (root + "/Metal")), juce::StringArray ({ "a", "b" }));
    EXPECT_FALSE (library.getChildFile ("blues/b.griff").exists());

    // A destination outside the library moves nothing.
    m->moveFiles ({ root + "/Metal/b.griff" }, home.getFullPathName());
    EXPECT_TRUE (drain().isEmpty());
    EXPECT_TRUE (library.getChildFile ("Metal/b.griff").existsAsFile());
}

TEST_F (PresetLibraryTest, LoadingGoesThroughTheParameterList)
{
    KORParameterList list (nullptr, nullptr, nullptr);
    auto& global = list.getGlobalPresetManager();
    global.addActionListener (this);
    const juce::String presets = global.root.path;

    // The saved state carries 1.5 for parameter 2; it is then changed, so a successful load must
    // bring 1.5 back.
    list.setParameter (2, 1.5f);
    auto state = list.saveState();
    const juce::File file (presets + "/Loud.GRWSTATE");
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (state->writeTo (file));
    list.setParameter (2, 0.2f);

    // The file was written after the manager's scan, so the content is refreshed before loading it
    // by path.
    global.refreshContent();
    EXPECT_TRUE (global.loadPreset (file.getFullPathName()));
    EXPECT_EQ (list.getParameter (2), 1.5f);
    EXPECT_EQ (global.getCurrentPresetInfo().path, file.getFullPathName());
    // A load through the global manager posts the same "0" message as a selection.
    EXPECT_EQ (drain(), juce::StringArray ({ "0" }));

    EXPECT_FALSE (global.loadPreset (presets + "/missing.grwstate"));
    auto* riffs = list.getPresetManager (presetRiff);
    ASSERT_NE (riffs, nullptr);
    // The riff manager refuses the state file, while its own lookup succeeds.
    EXPECT_FALSE (riffs->loadPreset (file.getFullPathName()));
    // The test expects no manager for presetAllFx, display names with an "FX-" prefix for the
    // effect managers, and "GRWBg" as the first extension of presetTune.
    EXPECT_EQ (list.getPresetManager (presetAllFx), nullptr);
    EXPECT_EQ (list.getPresetManager (presetEQ)->displayName, "FX-EQ");
    EXPECT_EQ (list.getPresetManager (presetEcho)->displayName, "FX-Echo");
    EXPECT_EQ (list.getPresetManager (presetTune)->getExtensions()[0], "GRWBg");
}

TEST_F (PresetLibraryTest, SettingsReadByTheParameterList)
{
    struct Case
    {
        const char* key;
        const char* value;
        std::function<bool (const KORParameterList&)> holds;
    };
    // The first case writes nothing and checks the defaults. "FALSE" and "False" turn the boolean
    // settings off, while "no" and "0" leave the default. Skin and note-display names match
    // without regard to case. "Channel" sets export mode 0 with export by channel, and "strman"
    // gives mode 1.
    const Case cases[] = {
        { nullptr, nullptr, [] (const KORParameterList& l) {
             return l.alwaysOnTop && ! l.animationDisabled && ! l.tooltipsDisabled && l.keyboardSkin == 3
                    && l.riffNoteDisp == 1 && l.midiOutChannels[0] == 8 && l.midiOutChannels[8] == 0
                    && l.midiExportMode == 1 && ! l.midiExportByChannel && ! l.midiGuitarMode && ! l.midiOutEnabled;
         } },
        { "DlgAlwaysOnTop", "FALSE", [] (const KORParameterList& l) { return ! l.alwaysOnTop; } },
        { "DlgAlwaysOnTop", "no", [] (const KORParameterList& l) { return l.alwaysOnTop; } },
        { "AnimationEnabled", "False", [] (const KORParameterList& l) { return l.animationDisabled; } },
        { "AnimationEnabled", "0", [] (const KORParameterList& l) { return ! l.animationDisabled; } },
        { "KBSkin", "seaboard keys", [] (const KORParameterList& l) { return l.keyboardSkin == 2; } },
        { "KBSkin", "Plain Keys", [] (const KORParameterList& l) { return l.keyboardSkin == 3; } },
        { "riffNoteDisp", "pitch & fret", [] (const KORParameterList& l) { return l.riffNoteDisp == 2; } },
        { "riffNoteDisp", "Off Velocity", [] (const KORParameterList& l) { return l.riffNoteDisp == 5; } },
        { "riffNoteDisp", "Colour", [] (const KORParameterList& l) { return l.riffNoteDisp == 1; } },
        // Entry 9 - n of key n: the stored channel number minus one, when it is 1..16.
        { "midiGuitarChannel4", "16", [] (const KORParameterList& l) { return l.midiOutChannels[5] == 15; } },
        { "midiGuitarChannel4", "17", [] (const KORParameterList& l) { return l.midiOutChannels[5] == 3; } },
        { "midiGuitarChannel4", "0", [] (const KORParameterList& l) { return l.midiOutChannels[5] == 3; } },
        { "midiGuitarChannel4", "word", [] (const KORParameterList& l) { return l.midiOutChannels[5] == 3; } },
        { "midiExportMode", "Channel", [] (const KORParameterList& l) {
             return l.midiExportMode == 0 && l.midiExportByChannel;
         } },
        { "midiExportMode", "strman", [] (const KORParameterList& l) { return l.midiExportMode == 1; } },
        { "midiOut", "TRUE", [] (const KORParameterList& l) { return l.midiOutEnabled; } },
    };
    for (const auto& c : cases)
    {
        // Each case writes one key, builds a fresh list that reads it, then resets the key to
        // "KeyNotFound" so the next case starts from the defaults.
        if (c.key != nullptr)
            VKProperty::setKey ("info", libraryProduct, c.key, c.value);
        KORParameterList list (nullptr, nullptr, nullptr);
        EXPECT_TRUE (c.holds (list)) << (c.key != nullptr ? c.key : "no settings") << " = " << (c.value != nullptr ? c.value : "");
        if (c.key != nullptr)
            VKProperty::setKey ("info", libraryProduct, c.key, "KeyNotFound");
    }

    KORParameterList list (nullptr, nullptr, nullptr);
    // Default controller assignments as slot and value pairs; exactly five slots are assigned and
    // every other slot holds a negative value.
    const std::pair<int, int> defaults[] = { { 3, 16 }, { 5, 17 }, { 11, 2 }, { 14, 3 }, { 68, 293 } };
    int assigned = 0;
    // Counts assigned slots over the whole map, so an extra default assignment anywhere would fail
    // the count.
    for (int slot = 0; slot < VKParameterList::numMidiSources; ++slot)
        assigned += list.midiControllerMap[slot] >= 0 ? 1 : 0;
    EXPECT_EQ (assigned, 5);
    for (const auto& [slot, index] : defaults)
        EXPECT_EQ (list.midiControllerMap[slot], index) << slot;
}

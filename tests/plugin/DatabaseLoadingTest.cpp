/*
 * Loads sample databases through a headless plugin processor and checks what a user would see.
 * This covers the status text of each outcome, the tune path chosen after a load, applying a saved
 * tuning, changing the library folder, reports of missing or damaged packed files, and an offline
 * first block waiting for the load. Several tests edit the shared "inst" and "info" settings
 * files, so SettingsGuard snapshots them on construction and writes them back on destruction. Each
 * case calls changeDB and reads the status as soon as it returns, and unloadInst between cases
 * leaves the processor without an instrument.
 */
#include "engine/PackedFixture.h"

#include "plugin/Headless.h"
#include "engine/VKDSHelper.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKSamplePool.h"
#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

namespace
{
// Puts the "inst" and "info" settings back as the test process had them.
struct SettingsGuard
{
    // Reads each section's whole file before the test edits anything.
    SettingsGuard()
    {
        for (auto section : { "inst", "info" })
            saved.set (section, VKProperty::getSettingsFile (section, "GRW").loadFileAsString());
    }
    // Being in the destructor, the restore runs even when an ASSERT leaves the test early.
    ~SettingsGuard()
    {
        for (auto section : { "inst", "info" })
            VKProperty::getSettingsFile (section, "GRW").replaceWithText (saved[section]);
    }
    // Each file's text, keyed by section name.
    juce::StringPairArray saved;
};
} // namespace

TEST (DatabaseLoading, StatusTextsOfEveryOutcome)
{
    const SettingsGuard guard;
    const juce::String libraryDir = VKProperty::readKey ("inst", "GRW", "InstDir").toString();
    // The temporary path is turned into an empty directory instead of a file.
    const juce::TemporaryFile emptyFolder;
    ASSERT_TRUE (emptyFolder.getFile().createDirectory());
    const juce::TemporaryFile badFolder;
    ASSERT_TRUE (badFolder.getFile().createDirectory());
    // A descriptor file with the expected name but unparsable content, which yields status "2; ".
    badFolder.getFile().getChildFile ("GRWBg_DBConfig.cf").replaceWithText ("this is not a descriptor");

    struct Case
    {
        juce::String instDir; // empty: no settings file at all
        const char* hasCommon;
        const char* status;
    };
    // Each failed database adds a code followed by "; ". With the common database also requested,
    // an empty folder fails twice ("7; 14; "), and a missing common database gives "7; 7; ".
    const Case cases[] = {
        { libraryDir, "0", "Success" },
        { emptyFolder.getFile().getFullPathName(), "0", "7; " },
        { badFolder.getFile().getFullPathName(), "0", "2; " },
        { emptyFolder.getFile().getFullPathName(), "1", "7; 14; " },
        { libraryDir, "1", "7; 7; " },   // the common database is missing, the own one loads
        { {}, "0", "InstDir Read Error; 7; " },
        { libraryDir, "0", "Success" },  // a success replaces whatever was there before
    };

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    const auto instFile = VKProperty::getSettingsFile ("inst", "GRW");
    for (const auto& c : cases)
    {
        // For the empty entry the settings file itself is deleted, which puts the read-error text
        // ahead of the code.
        if (c.instDir.isEmpty())
            instFile.deleteFile();
        else
        {
            // A minimal empty plist is written first, so setKey has a valid file to add InstDir
            // to.
            instFile.replaceWithText ("<plist version=\"1.0\"><dict></dict></plist>");
            VKProperty::setKey ("inst", "GRW", "InstDir", c.instDir);
        }
        VKProperty::setKey ("info", "GRW", "HasCmInst", c.hasCommon);

        processor.changeDB ("GRWBg", false, true, true);
        EXPECT_EQ (processor.getLoadStatus(), juce::String (c.status)) << c.instDir << " common " << c.hasCommon;
        // A failed load must not leave the processor suspended.
        EXPECT_FALSE (processor.isSuspended());
        // Unloading between cases lets the next changeDB start from no instrument.
        processor.unloadInst();
    }
}

TEST (DatabaseLoading, TunePathFollowsTheDatabase)
{
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    auto& params = processor.getParameters();
    const auto tuneFolder = LocalAppInfo::getInstance().getTunePath();
    juce::File (tuneFolder).createDirectory();

    const juce::File mine (tuneFolder + "/My Tuning.GRWBg");
    mine.replaceWithText ("<Infos/>");
    const juce::File other (tuneFolder + "/Other.GRWXx");
    other.replaceWithText ("<Infos/>");

    struct Case { juce::String stored; juce::String expected; };
    // A stored path is kept only if its file exists and its extension names this database.
    // Otherwise it falls back to Tune_Default with the database's extension, and the empty path
    // falls back the same way.
    const Case cases[] = {
        { mine.getFullPathName(), mine.getFullPathName() },                  // fits: stays
        { other.getFullPathName(), tuneFolder + "/Tune_Default.GRWBg" },      // another database's
        { tuneFolder + "/Missing.GRWBg", tuneFolder + "/Tune_Default.GRWBg" },
        { {}, tuneFolder + "/Tune_Default.GRWBg" },
    };
    for (const auto& c : cases)
    {
        params.tunePath = c.stored;
        processor.changeDB ("GRWBg", false, true, true);
        EXPECT_EQ (params.tunePath, c.expected) << c.stored;
    }
    mine.deleteFile();
    other.deleteFile();
}

TEST (DatabaseLoading, AppliesTheTuneFileAfterALoad)
{
    auto* pool = VKSamplePool::getInstance();
    const auto tuneFolder = LocalAppInfo::getInstance().getTunePath();
    juce::File (tuneFolder).createDirectory();
    const juce::File tuneFile (tuneFolder + "/Tune_Default.GRWBg");

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    ASSERT_EQ (processor.getLoadStatus(), "Success");

    // Detune one sample and keep that as the database's default tuning.
    auto samples = pool->getTuneEnabledSamples ({ "GRWBg" });
    ASSERT_FALSE (samples.empty());
    auto* sample = samples.front();
    const auto id = sample->sampleInfo.sampleID;
    const float originalTune = sample->sampleInfo.tune;
    sample->sampleInfo.tune = originalTune + 12.0f;
    pool->saveTuning ({ sample }, tuneFile.getFullPathName(), "Test");
    sample->sampleInfo.tune = originalTune;

    // A fresh load of the database applies it.
    processor.getParameters().tunePath = {};
    processor.unloadInst();
    processor.changeDB ("GRWBg", false, false, true);
    ASSERT_EQ (processor.getLoadStatus(), "Success");
    EXPECT_EQ (processor.getParameters().tunePath, tuneFile.getFullPathName());

    bool found = false;
    for (auto* s : pool->getTuneEnabledSamples ({ "GRWBg" }))
        if (s->sampleInfo.sampleID == id)
        {
            found = true;
            // The reloaded sample carries the file's +12, which shows the tuning was applied after
            // the load.
            EXPECT_FLOAT_EQ (s->sampleInfo.tune, originalTune + 12.0f);
        }
    EXPECT_TRUE (found);
    tuneFile.deleteFile();
}

TEST (DatabaseLoading, LibraryFolderChangeNeedsOneInstanceAndANewFolder)
{
    const SettingsGuard guard;
    std::vector<juce::String> notices;
    // Records each message box as "title: text" instead of showing it.
    GrwAudioProcessor::messageBoxHook = [&] (const juce::String& title, const juce::String& text)
    { notices.push_back (title + ": " + text); };

    const juce::String libraryDir = VKProperty::readKey ("inst", "GRW", "InstDir").toString();
    const juce::String db (LocalAppInfo::getInstance().getDefaultDBName());
    // The same library under another name: a new folder as far as the setting goes.
    const juce::TemporaryFile link;
    // A symbolic link to the same folder: a different path string for the same library.
    ASSERT_TRUE (juce::File (libraryDir).createSymbolicLink (link.getFile(), true));
    const auto newDir = link.getFile().getFullPathName();
    // The pool's count of uses of the database before this test. It is checked later to confirm
    // that each processor gives its use back.
    const int usesBefore = VKSamplePool::getInstance()->getRefCount (db);

    {
        auto processor = GrwHeadless::createProcessor (48000.0, 256);
        ASSERT_NE (processor, nullptr);
        {
            GrwAudioProcessor second;
            GrwHeadless::waitUntilLoaded (second);
            // While a second processor exists, the change is refused with a notice.
            EXPECT_FALSE (processor->setInstDir (newDir));
        }
        // Naming the folder that is already stored is refused with a notice as well.
        EXPECT_FALSE (processor->setInstDir (libraryDir));
        ASSERT_EQ (notices.size(), 2u);
        EXPECT_EQ (notices[0], "Vornak Sound: It seems there are more than 1 instance of GRW running. Instrument path "
                               "setting requires only 1 instance running.");
        EXPECT_EQ (notices[1], "Vornak Sound: This is the same path as existed.");
        EXPECT_EQ (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), libraryDir) << "refusals change nothing";
        EXPECT_EQ (processor->getInstDirSaveError(), "");

        // A folder that cannot be saved (here the disk is full) is not taken: the settings page
        // is told why, and the library stays loaded from the folder that is still stored.
        bool taken = true;
        {
            // File sizes are capped while this is in scope. Writing the settings then fails with
            // EFBIG, as the expected error text shows.
            const FileSizeLimit fullDisk (16);
            taken = processor->setInstDir (newDir);
        }
        EXPECT_FALSE (taken);
        EXPECT_EQ (processor->getInstDirSaveError(),
                   "cannot write " + VKProperty::getSettingsFile ("inst", "GRW").getFullPathName() + ": " + juce::String (std::strerror (EFBIG)));
        EXPECT_EQ (notices.size(), 2u) << "the page tells it, not a box";
        EXPECT_EQ (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), libraryDir);
        // No reload thread starts and the pool count is unchanged, so the old library stays in
        // use.
        EXPECT_FALSE (processor->isThreadRunning());
        EXPECT_EQ (processor->getLoadStatus(), "Success");
        EXPECT_EQ (VKSamplePool::getInstance()->getRefCount (db), usesBefore + 1) << "the library was let go";

        // With writes working again, the change is saved, the error text cleared and a reload
        // started.
        EXPECT_TRUE (processor->setInstDir (newDir));
        EXPECT_EQ (processor->getInstDirSaveError(), "");
        EXPECT_EQ (VKProperty::readKey ("inst", "GRW", "InstDir").toString(), newDir);
        ASSERT_TRUE (GrwHeadless::waitUntilLoaded (*processor));
        EXPECT_EQ (processor->getLoadStatus(), "Success");
        EXPECT_EQ (VKSamplePool::getInstance()->getRefCount (db), usesBefore + 1) << "the old use was given back";

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 110), 0);
        float peak = 0.0f;
        // Forty blocks of 256 samples. The note-on reaches only the first block, because the MIDI
        // buffer is cleared after each one.
        for (int b = 0; b < 40; ++b)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            processor->processBlock (buffer, midi);
            midi.clear();
            peak = std::max (peak, buffer.getMagnitude (0, 256));
        }
        EXPECT_GT (peak, 0.01f) << "the reloaded library plays";
    }
    // With the processor destroyed, the pool's use count is back where it started.
    EXPECT_EQ (VKSamplePool::getInstance()->getRefCount (db), usesBefore);
    // The hook is a static member, so it is reset for the tests that follow.
    GrwAudioProcessor::messageBoxHook = nullptr;
}

// A packed file that is gone or cut short is a failed load ("8; "), and the sentence the editor and
// the tools show names the folder and the file. Each failed load is one error line, the sentence
// and how to make the demo library there; a tool that reports the failure itself keeps it quiet.
TEST (DatabaseLoading, MissingOrDamagedPackedFilesAreReported)
{
    const SettingsGuard guard;
    const auto folder = packedtest::tempFolder ("status");
    // Writes a small library named Tiny. Its bytes are kept to restore the second pack file after
    // each damage.
    const auto pack = packedtest::writeSmallLibrary (folder, "Tiny");
    const auto second = folder.getChildFile ("Tiny_2.pack");
    VKProperty::setKey ("inst", "GRW", "InstDir", folder.getFullPathName());
    VKProperty::setKey ("info", "GRW", "HasCmInst", "0");
    const auto descriptor = folder.getChildFile ("Tiny_DBConfig.cf");
    juce::MemoryBlock descriptorData;
    // The descriptor's bytes are kept so the case that deletes it can put it back.
    ASSERT_TRUE (descriptor.loadFileAsData (descriptorData));

    struct Case { const char* what; std::function<void()> damage; const char* status; const char* problem; };
    const Case cases[] = {
        { "intact", [] {}, "Success", "" },
        { "missing", [&] { second.deleteFile(); }, "8; ", "is incomplete: \"Tiny_2.pack\" is missing." },
        { "truncated", [&] { second.replaceWithData (pack.getData(), pack.getSize() / 2); }, "8; ",
          "is incomplete: \"Tiny_2.pack\" is damaged or cut short (sample 2)." },
        { "no descriptor", [&] { descriptor.deleteFile(); }, "7; ",
          "could not be loaded: \"Tiny_DBConfig.cf\" is missing." },
    };

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    const GrwLogCapture log;
    GrwLog::setVerbose (false);
    // The hint appended to each logged failure, built from the tool and job paths the build
    // defines.
    const auto fix = "Make the demo library there with '" + juce::String (GRW_GEN_LIBRARY_TOOL) + "' --out '" + folder.getFullPathName()
                     + "' (bash '" GRW_MAIN_JOB "' makes it in a new set-up).";
    // Every case runs twice: once with the processor logging failures, and once with reporting
    // left to a tool, in which case the log must stay empty.
    for (const bool reported : { true, false })
    {
        GrwAudioProcessor::reportsLoadFailure = reported;
        for (const auto& c : cases)
        {
            const auto what = juce::String (c.what) + (reported ? "" : ", left to the tool");
            c.damage();
            GrwLogCapture::lines().clear();
            processor.changeDB ("Tiny", false, true, true);
            EXPECT_EQ (processor.getLoadStatus(), juce::String (c.status)) << what;
            const auto sentence = processor.describeLoadFailure();
            const auto expected = juce::String (c.problem).isEmpty() ? juce::String()
                                                                     : "The sample library in " + folder.getFullPathName() + " " + c.problem;
            EXPECT_EQ (sentence, expected) << what;
            // Flushes queued log lines into the capture before they are read.
            GrwLog::drain();
            const auto lines = GrwLogCapture::lines();
            if (expected.isEmpty() || ! reported)
                EXPECT_TRUE (lines.isEmpty()) << what << ": " << lines.joinIntoString ("\n");
            else
                EXPECT_EQ (lines, juce::StringArray (expected + " " + fix)) << what;
            // Both files are restored after each case, so the next one starts from an intact
            // library.
            second.replaceWithData (pack.getData(), pack.getSize());
            descriptor.replaceWithData (descriptorData.getData(), descriptorData.getSize());
        }
    }
    // The flag is static, so it is put back for later tests.
    GrwAudioProcessor::reportsLoadFailure = true;

    // The same failure again (a host loading its state once more) is not written twice; after a
    // good load it is written again.
    second.deleteFile();
    // The same failure twice in a row: the first load logs one line and the repeat logs none.
    for (const int expectedLines : { 1, 0 })
    {
        GrwLogCapture::lines().clear();
        processor.changeDB ("Tiny", false, true, true);
        GrwLog::drain();
        EXPECT_EQ (GrwLogCapture::lines().size(), expectedLines);
    }
    second.replaceWithData (pack.getData(), pack.getSize());
    // A good load clears the memory of the last failure, so the next failure is logged again.
    processor.changeDB ("Tiny", false, true, true);
    second.deleteFile();
    GrwLogCapture::lines().clear();
    processor.changeDB ("Tiny", false, true, true);
    GrwLog::drain();
    EXPECT_EQ (GrwLogCapture::lines().size(), 1);
    second.replaceWithData (pack.getData(), pack.getSize());
}

// A host bouncing offline right after it made the instance: the first block waits for the
// database instead of coming out silent. Live, the same block returns at once, in silence.
TEST (DatabaseLoading, AnOfflineBlockWaitsForTheRunningLoad)
{
    for (const bool offline : { true, false })
    {
        SCOPED_TRACE (offline ? "offline" : "live");
        std::unique_ptr<GrwAudioProcessor> processor;
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 110), 0);
        std::atomic<bool> blockDone { false };
        std::thread host;
        {
            // The first load cannot end while this thread holds the streaming thread off: it
            // rebuilds the voices last, behind that lock. (The pool's own lock is taken inside
            // that one elsewhere, so holding it around the construction would invert the order.)
            const VKDSHelper::ScopedPassBlock streamingHeldOff;
            processor = std::make_unique<GrwAudioProcessor>();
            // Whether the processor runs offline decides if processBlock waits for the load.
            processor->setNonRealtime (offline);
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
            // The load thread is already running when the block is issued.
            EXPECT_TRUE (processor->isThreadRunning());

            host = std::thread ([&]
            {
                // Held for the whole call. The offline block therefore waits while holding this
                // lock.
                const juce::ScopedLock sl (processor->getCallbackLock()); // as the framework's wrappers call it
                processor->processBlock (buffer, midi);
                blockDone = true;
            });
            if (offline)
            {
                // Sleeps 200 ms with the streaming thread held off. An offline block still
                // unfinished after that shows it waits.
                juce::Thread::sleep (200);
                EXPECT_FALSE (blockDone.load()) << "the offline block did not wait for the load";
            }
            else
            {
                // Live, the block returns while the load is still held up: its output is silent
                // and the MIDI buffer is emptied.
                host.join();
                EXPECT_EQ (buffer.getMagnitude (0, 512), 0.0f);
                EXPECT_TRUE (midi.isEmpty());
            }
        }
        if (offline)
        {
            // Leaving the scope released the streaming thread, so the load finishes and the
            // waiting block renders the note.
            host.join();
            EXPECT_EQ (processor->getLoadStatus(), "Success");
            EXPECT_GT (buffer.getMagnitude (0, 512), 0.0f) << "the first offline block is silent";
        }
        // The live case waits for the load too, before the processor is destroyed.
        GrwHeadless::waitUntilLoaded (*processor);
    }
}

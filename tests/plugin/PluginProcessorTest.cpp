#include "plugin/Headless.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"
#include "base/Installation.h"
#include "engine/VKClock.h"
#include "engine/VKDSHelper.h"
#include "engine/VKInstrument.h"
#include "engine/VKUtility.h"
#include "performance/KORParameterIndices.h"
#include "plugin/DescriptionOnly.h"
#include "support/BusLayoutCases.h"
#include "support/LogCapture.h"
#include "support/ScratchHome.h"
#include "support/TestPlayHead.h"

#include "DemoTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <unistd.h>

namespace
{
const juce::String product ("GRW");

// A six-string song of 4/4 measures, one whole note each.
std::unique_ptr<VKTabSong> wholeNoteSong (int measures)
{
    auto song = std::make_unique<VKTabSong>();
    song->tracks.emplace_back();
    song->tracks.back().strings = { { 1, 64 }, { 2, 59 }, { 3, 55 }, { 4, 50 }, { 5, 45 }, { 6, 40 } };
    for (int m = 0; m < measures; ++m)
    {
        song->tracks.back().measures.emplace_back();
        auto& beat = song->tracks.back().measures.back().beats.emplace_back();
        beat.voices[0].filled = true;
        beat.voices[0].notes.emplace_back().value = m;
    }
    return song;
}

struct ProcessorFixture : ::testing::Test
{
    void SetUp() override
    {
        processor = GrwHeadless::createProcessor (48000.0, 256);
        ASSERT_NE (processor, nullptr);
        ASSERT_EQ (processor->getLoadStatus(), "Success");
    }

    void render (juce::MidiBuffer& midi, int numSamples = 256)
    {
        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        processor->processBlock (buffer, midi);
    }

    void render()
    {
        juce::MidiBuffer midi;
        render (midi);
    }

    std::unique_ptr<GrwAudioProcessor> processor;
};

// A clock that never hits, added to the processor's instrument: a reset turns it off.
struct ResetWatchClock : VKClock
{
    bool onHit() override { return false; }
};

void setInfoKey (const juce::String& key, const juce::String& value)
{
    VKProperty::setKey ("info", product, key, value);
}
} // namespace

TEST_F (ProcessorFixture, HostFacingAnswers)
{
    auto& p = *processor;
    EXPECT_EQ (p.getName(), "Vornak Metal Grimward");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_TRUE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_FALSE (p.supportsMPE());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (p.getBypassParameter(), nullptr);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_FALSE (p.canAddBus (true));
    EXPECT_FALSE (p.canRemoveBus (false));
    EXPECT_FALSE (p.silenceInProducesSilenceOut());
    EXPECT_TRUE (p.getResponseCurve (juce::AudioProcessor::CurveData::Type::EQ).curve == nullptr);

    struct Channel { int index; const char* name; };
    for (auto c : { Channel { 0, "1" }, Channel { 1, "2" }, Channel { 9, "10" } })
    {
        JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
        EXPECT_EQ (p.getInputChannelName (c.index), c.name);
        EXPECT_EQ (p.getOutputChannelName (c.index), c.name);
        EXPECT_TRUE (p.isInputChannelStereoPair (c.index));
        EXPECT_TRUE (p.isOutputChannelStereoPair (c.index));
        JUCE_END_IGNORE_WARNINGS_GCC_LIKE
    }
}

TEST (ProcessorConstruction, BusesAreStereoAndOnlyTheOutputIsOnByDefault)
{
    GrwAudioProcessor p;
    GrwHeadless::waitUntilLoaded (p);
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);

    for (bool isInput : { true, false })
    {
        auto* bus = p.getBus (isInput, 0);
        EXPECT_EQ (bus->getName(), isInput ? "Input" : "Output");
        // A host that leaves layouts alone gets the instrument's output.
        EXPECT_EQ (bus->isEnabledByDefault(), ! isInput);
        EXPECT_EQ (bus->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }
}

// Layouts the instrument would not fill are refused, and a refused layout leaves the buses as
// they were.
TEST (ProcessorConstruction, TakesOnlyTheBusLayoutsItFills)
{
    GrwAudioProcessor p;
    GrwHeadless::waitUntilLoaded (p);
    for (const auto& c : BusLayoutCases::all())
    {
        SCOPED_TRACE (c.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted);

        const auto before = p.getBusesLayout();
        EXPECT_EQ (p.setBusesLayout (layout), c.accepted);
        EXPECT_TRUE (p.getBusesLayout() == (c.accepted ? layout : before));
    }
}

TEST (ProcessorConstruction, WiresTheEngineObjectsTogether)
{
    GrwAudioProcessor p;
    GrwHeadless::waitUntilLoaded (p);
    auto& instrument = p.getInstrument();
    EXPECT_EQ (instrument.controlModule, &p.getControlModule());
    EXPECT_EQ (instrument.configurator, &p.getConfigurator());
    EXPECT_EQ (instrument.fxModule, &p.getFxModule());
    EXPECT_EQ (instrument.getNumChannels(), LocalAppInfo::getInstance().getInstNumChnls());
    EXPECT_TRUE (VKDSHelper::contains (&instrument));
    // The converter only exists once a host prepares the processor.
    EXPECT_EQ (p.getSampleRateConverter(), nullptr);
    EXPECT_EQ (p.getParameters().preparedState, 0);
}

TEST (ProcessorConstruction, InstancesShareProcessWideState)
{
    const int before = VKUtility::instanceCount;
    VKInstrument* firstInstrument = nullptr;
    VKInstrument* secondInstrument = nullptr;
    {
        GrwAudioProcessor first;
        EXPECT_EQ (first.getThreadName(), "GRW Loading Thread " + juce::String (before + 1));
        EXPECT_EQ ((int) VKUtility::instanceCount, before + 1);
        {
            GrwAudioProcessor second;
            EXPECT_EQ (second.getThreadName(), "GRW Loading Thread " + juce::String (before + 2));
            EXPECT_EQ ((int) VKUtility::instanceCount, before + 2);
            firstInstrument = &first.getInstrument();
            secondInstrument = &second.getInstrument();
            EXPECT_TRUE (VKDSHelper::contains (firstInstrument));
            EXPECT_TRUE (VKDSHelper::contains (secondInstrument));
            GrwHeadless::waitUntilLoaded (second);
        }
        EXPECT_FALSE (VKDSHelper::contains (secondInstrument));
        EXPECT_TRUE (VKDSHelper::contains (firstInstrument));
        EXPECT_EQ ((int) VKUtility::instanceCount, before + 1);
    }
    EXPECT_FALSE (VKDSHelper::contains (firstInstrument));
    EXPECT_EQ ((int) VKUtility::instanceCount, before);

    EXPECT_TRUE (VKUtility::hasInited);
    EXPECT_EQ (VKUtility::PowerOf2_[0], 0.25f);
    EXPECT_EQ (VKUtility::PowerOf2_[2400], 1.0f);
    EXPECT_EQ (VKUtility::PowerOf2_[3600], 2.0f);
    EXPECT_EQ (VKUtility::PowerOf2_[4800], 4.0f);
}

TEST (ProcessorConstruction, DestroyingWhileTheFirstLoadRunsWaitsForIt)
{
    const int instances = VKUtility::instanceCount;
    bool destroyedWhileLoading = false;
    for (int i = 0; i < 5; ++i)
    {
        auto p = std::make_unique<GrwAudioProcessor>();
        destroyedWhileLoading = destroyedWhileLoading || p->isThreadRunning();
        const auto* instrument = &p->getInstrument();
        p.reset();
        // Gone for good: no instance counted, no instrument left for the streaming thread.
        EXPECT_EQ (VKUtility::instanceCount, instances);
        const juce::ScopedLock lock (VKDSHelper::dsThreadLock_);
        EXPECT_EQ (std::find (VKDSHelper::insts_.begin(), VKDSHelper::insts_.end(), instrument), VKDSHelper::insts_.end());
    }
    EXPECT_TRUE (destroyedWhileLoading) << "no instance was destroyed during its first load";
}

TEST (ProcessorConstruction, FirstInstanceSetsTheLanguageOnce)
{
    const auto& info = LocalAppInfo::getInstance();
    const juce::File translation (info.getLocalisationPath() + "/Translation_EN.txt");
    ASSERT_TRUE (translation.replaceWithText ("language: English\n\"LoadSamplesFailed\" = \"The samples could not be loaded\"\n"));
    setInfoKey ("Language", "Klingon");

    VKLocalisedStrings::langType_ = -1; // as in a fresh process
    {
        GrwAudioProcessor first;
        GrwHeadless::waitUntilLoaded (first);
        EXPECT_EQ (VKProperty::readKey ("info", product, "Language").toString(), "English");
        EXPECT_EQ (TRANS ("LoadSamplesFailed"), "The samples could not be loaded");

        // A later instance neither writes the setting nor reloads the table.
        setInfoKey ("Language", "Klingon");
        ASSERT_TRUE (translation.replaceWithText ("language: English\n\"LoadSamplesFailed\" = \"changed\"\n"));
        GrwAudioProcessor second;
        GrwHeadless::waitUntilLoaded (second);
        EXPECT_EQ (VKProperty::readKey ("info", product, "Language").toString(), "Klingon");
        EXPECT_EQ (TRANS ("LoadSamplesFailed"), "The samples could not be loaded");
    }
    translation.deleteFile();
    setInfoKey ("Language", "English");
}

TEST (ProcessorConstruction, SettingsReadAtStart)
{
    struct Case
    {
        const char* bufSize;
        int expectedBufSize;
        const char* purge;
        bool expectedPurge;
    };
    // A missing or unreadable buffer size falls back to the default instead of 0; one beyond
    // what the product offers is held to its range (the largest once grew the streaming thread to
    // terabytes and hung the shut-down).
    const Case cases[] = {
        { "4096", 4096, "1", true },
        { "abc", GrwInstall::kDefaultStreamBufferSize, "true", false },
        { "0", GrwInstall::kDefaultStreamBufferSize, "yes", false },
        { "-512", GrwInstall::kDefaultStreamBufferSize, "0", false },
        { "2048frames", 2048, "0", false },
        { "2147483647", GrwInstall::kMaxStreamBufferSize, "0", false },
        { "16", GrwInstall::kMinStreamBufferSize, "0", false },
    };

    for (const auto& c : cases)
    {
        setInfoKey ("BufSize", c.bufSize);
        setInfoKey ("PurgeAtStart", c.purge);
        GrwAudioProcessor p;
        GrwHeadless::waitUntilLoaded (p);
        EXPECT_EQ (p.getStreamBufferSize(), c.expectedBufSize) << c.bufSize;
        EXPECT_EQ (p.getInstrument().getStreamBufferSize(), c.expectedBufSize) << c.bufSize;
        EXPECT_EQ (VKSamplePool::purgeAtStart_.load(), c.expectedPurge) << c.purge;
    }

    // Without a settings file at all. An instance made only to be described reads none and takes
    // the defaults; reading never creates the file. One made to play sets the account up first and
    // reads the initial settings, which hold the same defaults.
    const auto settings = VKProperty::getSettingsFile ("info", product);
    const auto saved = settings.loadFileAsString();
    for (const bool describedOnly : { true, false })
    {
        SCOPED_TRACE (describedOnly ? "made to be described" : "made to play");
        ASSERT_TRUE (settings.deleteFile());
        {
            std::optional<GrwPlugin::ScopedDescriptionOnly> describing;
            if (describedOnly)
                describing.emplace();
            GrwAudioProcessor p;
            describing.reset();
            GrwHeadless::waitUntilLoaded (p);
            EXPECT_EQ (p.getStreamBufferSize(), GrwInstall::kDefaultStreamBufferSize);
            EXPECT_FALSE (VKSamplePool::purgeAtStart_.load());
        }
        if (describedOnly)
            EXPECT_FALSE (settings.exists()) << "a read must never create the settings file";
        else
            EXPECT_EQ (VKProperty::readKey ("info", product, "BufSize").toString(), juce::String (GrwInstall::kDefaultStreamBufferSize));
    }
    settings.replaceWithText (saved);
    setInfoKey ("BufSize", juce::String (GrwInstall::kDefaultStreamBufferSize));
    setInfoKey ("PurgeAtStart", "0");
}

TEST (ProcessorConstruction, DefaultStateAndDefaultTab)
{
    const auto& info = LocalAppInfo::getInstance();
    const juce::File defaultState (info.getPresetsPath() + "/Default.grwstate");
    const juce::File tab (info.getTabPath() + "/MyOwn.gpx");
    const auto song = GrwDemoTab::gpxBytes();
    ASSERT_TRUE (tab.replaceWithData (song.data(), song.size()));

    {
        // No default state: the product's default database is loaded asynchronously.
        defaultState.deleteFile();
        GrwAudioProcessor p;
        GrwHeadless::waitUntilLoaded (p);
        EXPECT_EQ (p.getLoadStatus(), "Success");
        EXPECT_EQ (p.getInstrument().currentDBName, juce::String (info.getDefaultDBName()));
        EXPECT_EQ (p.getControlModule().getTabPlayer().getSongPath(), juce::String());
        EXPECT_EQ (p.getParameters().tabPath, info.getTabPath() + "/Zovidid az Iduza Zuzizo Zav Eruved.gpx");
    }
    {
        // A default state naming its own tab: that tab stays, the default one is not loaded over it.
        auto state = GrwAudioProcessor().getParameters().saveState();
        state->getChildByName ("Tab-Path")->setAttribute ("Value", tab.getFullPathName());
        state->getChildByName ("DBName")->setAttribute ("Value", "GRWBg");
        ASSERT_TRUE (state->writeTo (defaultState));

        GrwAudioProcessor p;
        GrwHeadless::waitUntilLoaded (p);
        EXPECT_EQ (p.getParameters().tabPath, tab.getFullPathName());
        EXPECT_EQ (p.getControlModule().getTabPlayer().getSongPath(), tab.getFullPathName());
        EXPECT_EQ (p.getInstrument().currentDBName, "GRWBg");
        EXPECT_EQ (p.getLoadStatus(), "Success");
    }
    {
        // A malformed default state falls back to the default database.
        defaultState.replaceWithText ("<KRT_STATE Ver=");
        GrwAudioProcessor p;
        GrwHeadless::waitUntilLoaded (p);
        EXPECT_EQ (p.getLoadStatus(), "Success");
        EXPECT_EQ (p.getInstrument().currentDBName, juce::String (info.getDefaultDBName()));
    }
    defaultState.deleteFile();
    tab.deleteFile();
}

TEST (ProcessorConstruction, LoadingSuspendsAudio)
{
    GrwAudioProcessor p;
    // Either still loading (suspended) or done; once done it is never left suspended.
    GrwHeadless::waitUntilLoaded (p);
    EXPECT_FALSE (p.isSuspended());
    p.changeDB ("GRWBg", false, true, true);
    EXPECT_FALSE (p.isSuspended());
    EXPECT_EQ (p.getLoadStatus(), "Success");
}

TEST_F (ProcessorFixture, PrepareToPlay)
{
    auto& params = processor->getParameters();
    auto& riffer = processor->getControlModule().getRiffer();
    EXPECT_EQ (params.preparedState, 1);
    EXPECT_EQ (riffer.riffPublications.load(), 1);

    struct Case { double hostRate; int engineRate; };
    for (auto c : { Case { 44100.0, 44100 }, Case { 48000.0, 48000 }, Case { 88200.0, 44100 },
                    Case { 96000.0, 48000 }, Case { 192000.0, 48000 }, Case { 22050.0, 48000 }, Case { 32000.0, 48000 } })
    {
        // A fade the chain was in the middle of ends: preparing resets it.
        auto& amp = processor->getAmpModule();
        amp.getCrossFade().start();
        processor->prepareToPlay (c.hostRate, 512);
        ASSERT_NE (processor->getSampleRateConverter(), nullptr);
        EXPECT_EQ (processor->getSampleRateConverter()->getEngineRate(), c.engineRate);
        EXPECT_EQ (params.sampleRate, c.engineRate);
        EXPECT_DOUBLE_EQ (params.secondsPerFrame, 1.0 / c.engineRate);
        EXPECT_EQ (processor->getControlModule().engineSampleRate, c.engineRate);
        EXPECT_FLOAT_EQ (processor->getControlModule().msPerFrame, 1000.0f / (float) c.engineRate);
        EXPECT_FALSE (amp.getCrossFade().isRunning());
        EXPECT_EQ (amp.getSampleRate(), (float) c.engineRate);
        EXPECT_EQ (processor->getFxModule().getPreparedRate(), (float) c.engineRate);
    }
    // Only the first preparation publishes the riff.
    EXPECT_EQ (riffer.riffPublications.load(), 1);
}

TEST_F (ProcessorFixture, HostMidiBecomesQueuedEvents)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (3, 64, (juce::uint8) 100), 17);         // 3 bytes, channel 3
    midi.addEvent (juce::MidiMessage::programChange (16, 5), 30);                      // 2 bytes
    midi.addEvent (juce::MidiMessage (0xF8), 40);                                      // 1 byte: not queued
    const juce::uint8 sysex[] = { 0xF0, 0x7E, 0x01, 0xF7 };
    midi.addEvent (sysex, 4, 50);                                                      // 4 bytes: not queued
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 99), 255);

    render (midi);

    auto& instrument = processor->getInstrument();
    ASSERT_EQ (instrument.getNumMidiEvents(), 3);

    struct Expected { int bytes; int status; int channel; int d1; int d2; int frame; };
    const Expected expected[] = {
        { 3, 0x90, 2, 64, 100, 17 },
        { 2, 0xC0, 15, 5, 0, 30 },
        { 3, 0xB0, 0, 7, 99, 255 },
    };
    for (int i = 0; i < 3; ++i)
    {
        const auto& e = instrument.getMidiEvent (i);
        const auto& x = expected[i];
        EXPECT_EQ (e.byteCount, x.bytes) << i;
        EXPECT_EQ (e.status, x.status) << i;
        EXPECT_EQ (e.channel, x.channel) << i;
        EXPECT_EQ (e.data1, x.d1) << i;
        EXPECT_EQ (e.data2, x.d2) << i;
        // Rendering the 256-frame block moved every stamp back by its length.
        EXPECT_EQ (e.frame, x.frame - 256) << i;
        EXPECT_TRUE (e.fromHost);
        EXPECT_FALSE (e.spareFlag);
        EXPECT_EQ (e.spareTag, -1);
    }

    // The queue holds one block only.
    render();
    EXPECT_EQ (instrument.getNumMidiEvents(), 0);
}

TEST_F (ProcessorFixture, OnScreenKeyboardNotesAreMergedIntoTheBlock)
{
    processor->getKeyboardState().noteOn (1, 60, 0.5f);
    render();
    auto& instrument = processor->getInstrument();
    ASSERT_EQ (instrument.getNumMidiEvents(), 1);
    EXPECT_EQ (instrument.getMidiEvent (0).status, 0x90);
    EXPECT_EQ (instrument.getMidiEvent (0).data1, 60);

    // Host notes update the keyboard state.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 67, (juce::uint8) 90), 0);
    render (midi);
    EXPECT_TRUE (processor->getKeyboardState().isNoteOn (1, 67));
}

TEST_F (ProcessorFixture, MidiOutputFollowsTheSwitch)
{
    for (bool enabled : { false, true })
    {
        processor->getParameters().midiOutEnabled = enabled;
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 10);
        render (midi);

        // The host's own MIDI is never passed through; with the switch on the played notes are.
        int noteOns = 0;
        for (const auto m : midi)
            noteOns += m.getMessage().isNoteOn() ? 1 : 0;
        EXPECT_EQ (noteOns, enabled ? 1 : 0);
        EXPECT_TRUE (processor->getInstrument().getMidiOutput().isEmpty());
    }
}

TEST_F (ProcessorFixture, HostStopAfterPlayingResetsOnce)
{
    TestPlayHead head;
    processor->setPlayHead (&head);
    auto& ctrl = processor->getControlModule();
    auto& instrument = processor->getInstrument();
    auto& params = processor->getParameters();

    struct Step
    {
        bool available, playing;
        double ppq;
        bool resets;
        bool hostPlaying;
        double lastPosition;
    };
    const Step steps[] = {
        { true, false, 0.0, false, false, 0.0 },  // stopped from the start: nothing to reset
        { true, true, 1.0, false, true, 1.0 },
        { true, true, 2.0, false, true, 2.0 },
        { true, false, 2.0, true, false, 0.0 },   // the stop is acted on once
        { true, false, 2.0, false, false, 0.0 },
        { true, true, 8.0, false, true, 8.0 },
        { false, true, 9.0, true, false, 0.0 },   // a lost play head counts as a stop
        { false, true, 9.0, false, false, 0.0 },
    };

    // A reset shows from outside: the control module stops tab playback, the instrument turns
    // its clocks off.
    ASSERT_TRUE (ctrl.getTabPlayer().install (wholeNoteSong (4), "/tabs/Whole.gp5"));
    double noTime = 0.0;
    for (size_t i = 0; i < std::size (steps); ++i)
    {
        const auto& s = steps[i];
        head.available = s.available;
        head.playing = s.playing;
        head.ppq = s.ppq;
        ResetWatchClock clock;
        ASSERT_TRUE (instrument.addClock (&clock, 1.0, 1.0, &noTime, 1.0, false, false, false));
        params.setParameter (314, 1.0f);
        render();
        EXPECT_EQ (params.getParameter (314) == 0.0f, s.resets) << "step " << i;
        EXPECT_EQ (! clock.running, s.resets) << "step " << i;
        instrument.removeClock (&clock);
        EXPECT_EQ (params.isHostPlaying, s.hostPlaying) << "step " << i;
        EXPECT_EQ (params.lastHostPosition, s.lastPosition) << "step " << i;
    }
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorFixture, TransportWithoutPlayHeadKeepsTempoAndStillDetectsPlayback)
{
    auto& params = processor->getParameters();
    auto& player = processor->getControlModule().getTabPlayer();
    ASSERT_TRUE (player.install (wholeNoteSong (4), "/tabs/Whole.gp5"));
    player.jumpToBeat (3, 0);
    processor->setParameterFromGUI (315, 1.0f, nullptr);

    processor->updateBpm (97.0, 8);
    ResetWatchClock clock;
    double noTime = 0.0;
    ASSERT_TRUE (processor->getInstrument().addClock (&clock, 1.0, 1.0, &noTime, 1.0, false, false, false));
    render();
    render();
    EXPECT_EQ (params.bpm, 97.0);
    EXPECT_EQ (params.timeSigDenominator, 8);
    EXPECT_TRUE (clock.running) << "no play head is no stop: nothing was reset";
    processor->getInstrument().removeClock (&clock);
    // Following the host without a play head holds the tab at its start, and never plays.
    EXPECT_EQ (player.getCurrentBar(), 0);
    EXPECT_EQ (params.getParameter (314), 0.0f);
}

TEST_F (ProcessorFixture, LoopingBackStopsTabPlaybackThatFollowsTheHost)
{
    ASSERT_TRUE (processor->getControlModule().getTabPlayer().install (wholeNoteSong (8), "/tabs/Whole.gp5"));

    TestPlayHead head;
    processor->setPlayHead (&head);
    auto& params = processor->getParameters();
    params.setParameter (315, 1.0f);
    params.setParameter (314, 1.0f);
    EXPECT_EQ (params.getParameter (37), 1.0f) << "following the host follows its tempo";

    head.playing = true;
    head.ppq = 16.0;
    render();
    EXPECT_EQ (params.getParameter (314), 1.0f);
    head.ppq = 4.3; // the host looped back, between two bar lines
    render();
    EXPECT_EQ (params.getParameter (314), 0.0f);
    EXPECT_EQ (params.lastHostPosition, 4.3);
    head.ppq = 8.0; // the next bar line starts the tab again there
    render();
    EXPECT_EQ (params.getParameter (314), 1.0f);
    EXPECT_EQ (processor->getControlModule().getTabPlayer().getPreviousBar(), 2);
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorFixture, TempoUpdates)
{
    auto& params = processor->getParameters();
    // A tempo put on a delay tap behind the processor's back shows whether the rack was told.
    auto& tap = processor->getFxModule().delay.getTap (0);
    struct Case { double bpm; int denominator; bool told; };
    const Case cases[] = {
        { 90.0, 8, true },
        { 90.0, 8, false },  // same values: the rack is told once
        { 90.0, 4, true },   // a new denominator alone is a change
        { 140.0, 4, true },
    };
    for (const auto& c : cases)
    {
        tap.setBPM (7.0, 1);
        processor->updateBpm (c.bpm, c.denominator);
        EXPECT_EQ (tap.bpm, c.told ? c.bpm : 7.0) << c.bpm << " " << c.denominator;
        EXPECT_EQ (tap.beatUnit, c.told ? c.denominator : 1) << c.bpm << " " << c.denominator;
    }
    processor->updateBpm (90.0, 8);
    EXPECT_DOUBLE_EQ (params.beatsPerSecond, 1.5);
    EXPECT_DOUBLE_EQ (params.beatsPerMillisecond, 0.0015);
    EXPECT_DOUBLE_EQ (params.beatsPerFrame, 1.5 / 48000.0);

    // The host's tempo arrives through the play head.
    TestPlayHead head;
    head.bpm = 133.0;
    head.denominator = 2;
    processor->setPlayHead (&head);
    render();
    EXPECT_EQ (params.bpm, 133.0);
    EXPECT_EQ (params.timeSigDenominator, 2);
    processor->setPlayHead (nullptr);
}

TEST_F (ProcessorFixture, ParameterServicesIgnoreIndicesOutOfRange)
{
    auto& params = processor->getParameters();
    for (int index : { -1, 373, 1000, std::numeric_limits<int>::min() })
    {
        processor->setParameterFromGUI (index, 0.5f, nullptr);
        processor->setParameterFromAudio (index, 0.5f);
    }
    // 312 counts the host parameters and reads as nothing.
    for (int i = 0; i < KORParameterList::numParams; ++i)
        EXPECT_EQ (params.getParameter (i), i == 312 ? 0.0f : params.params[(size_t) i]->toStoredValue (params.getDefaultValue (i))) << i;

    processor->setParameterFromGUI (3, -20.0f, nullptr);
    processor->setParameterFromAudio (372, 40.0f);
    EXPECT_EQ (params.getParameter (3), -20.0f);
    EXPECT_EQ (params.getParameter (372), 40.0f);
}

// A host block may bring more events than a block plays; the rest wait for the next blocks. A stop
// of the transport, a prepare and a library load end what played before them: events still waiting
// would start notes after them (seconds late after a load), so they go too. Inside an offline
// render they keep playing in the next blocks.
TEST_F (ProcessorFixture, EventsWaitingForTheNextBlockGoWithAStopAPrepareOrALoad)
{
    const struct
    {
        const char* what;
        bool live;
        std::function<void (GrwAudioProcessor&, TestPlayHead&)> end; // nullptr: the render goes on
    } cases[] = {
        { "the transport stops", true, [] (GrwAudioProcessor&, TestPlayHead& head) { head.playing = false; } },
        { "the transport stops offline", false, [] (GrwAudioProcessor&, TestPlayHead& head) { head.playing = false; } },
        { "the host prepares again", false, [] (GrwAudioProcessor& p, TestPlayHead&) { p.prepareToPlay (48000.0, 256); } },
        { "the library loads again", true,
          [] (GrwAudioProcessor& p, TestPlayHead&) {
              p.unloadInst();
              p.changeDB (p.getInstrument().currentDBName, false, false, false);
              GrwHeadless::waitUntilLoaded (p);
          } },
        { "an offline render goes on", false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        processor = GrwHeadless::createProcessor (48000.0, 256);
        auto& instrument = processor->getInstrument();
        processor->setNonRealtime (! c.live);
        TestPlayHead head;
        head.playing = true;
        processor->setPlayHead (&head);
        render();

        // Controller changes that fill a block, then a note.
        juce::MidiBuffer midi;
        for (int i = 0; i < VKInstrument::maxEventsPerBlock; ++i)
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 20, i % 128), i * 256 / VKInstrument::maxEventsPerBlock);
        midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 110), 255);
        render (midi);
        ASSERT_EQ (instrument.getNumWaitingMidiEvents(), 1);
        ASSERT_TRUE (instrument.getAudioModule().getActiveVoices().empty());

        if (c.end)
            c.end (*processor, head);
        head.ppq += 1.0;
        render();
        render();
        EXPECT_EQ (instrument.getAudioModule().getActiveVoices().empty(), c.end != nullptr)
            << (c.end != nullptr ? "the note that waited sounds after it" : "the note that waited is lost");
        EXPECT_EQ (instrument.getNumWaitingMidiEvents(), 0);
        processor->setPlayHead (nullptr);
    }
}

// Live (offline a stopped instance's blocks wait for the resume instead).
TEST_F (ProcessorFixture, SuspendedProcessorLeavesBuffersAlone)
{
    processor->setNonRealtime (false);
    processor->suspendAudioIO (true);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    buffer.setSample (0, 10, 0.75f);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    const int drains = processor->getController().drains;
    processor->processBlock (buffer, midi);
    EXPECT_EQ (buffer.getSample (0, 10), 0.75f);
    EXPECT_EQ (midi.getNumEvents(), 1);
    EXPECT_EQ (processor->getController().drains, drains);
    processor->suspendAudioIO (false);
    processor->processBlock (buffer, midi);
    EXPECT_EQ (processor->getController().drains, drains + 1);
}

TEST_F (ProcessorFixture, BypassedBlocksKeepTheFrameCountRunning)
{
    auto& ctrl = processor->getControlModule();
    auto& player = ctrl.getTabPlayer();
    const int counter = ctrl.sampleCounter;
    ASSERT_TRUE (player.install (wholeNoteSong (4), "/tabs/Whole.gp5"));
    juce::AudioBuffer<float> buffer (2, 100);
    buffer.clear();
    buffer.setSample (1, 3, 0.5f);
    juce::MidiBuffer midi;
    processor->processBlockBypassed (buffer, midi);
    EXPECT_EQ (ctrl.sampleCounter, counter + 100);
    EXPECT_EQ (player.getPlayingSong(), player.getSong().get()) << "a bypassed block takes up a new song too";
    EXPECT_EQ (buffer.getSample (1, 3), 0.5f);
}

TEST (ControlModuleFrameCounter, RebasesArmedStampsBeforeOverflow)
{
    KORLocalCtrlModule module (nullptr, nullptr, nullptr, nullptr, true);
    module.sampleCounter = std::numeric_limits<int32_t>::max() - 100;
    MidiTimestampHelper referenced { module.sampleCounter + 50, true };
    module.pendingStamps = { { module.sampleCounter + 10, true }, { 0, true }, { 500, false } };
    module.pendingStamps2 = { { -5, true } };
    module.pendingStampRefs = { &referenced, nullptr };

    module.advanceSampleCounter (100);

    EXPECT_EQ (module.sampleCounter, 100);
    EXPECT_EQ (module.pendingStamps[0].frame, 10);
    EXPECT_TRUE (module.pendingStamps[0].armed);
    EXPECT_FALSE (module.pendingStamps[1].armed);
    EXPECT_EQ (module.pendingStamps[2].frame, 500); // disarmed records are left alone
    EXPECT_FALSE (module.pendingStamps2[0].armed);
    EXPECT_EQ (referenced.frame, 50);

    // Far from the limit nothing is rebased.
    module.advanceSampleCounter (7);
    EXPECT_EQ (module.sampleCounter, 107);
    EXPECT_EQ (module.pendingStamps[0].frame, 10);
}

// A capo change moves the hand and stops what rings under the old capo, through the audio queue.
TEST_F (ProcessorFixture, CapoChangeStopsRingingNotesAndMovesTheHand)
{
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 10);
    render (midi);
    auto& module = processor->getControlModule();
    EXPECT_EQ (module.getSoundingNotes().size(), 2);

    auto& list = processor->getParameters();
    list.doSetParameter (15, 2.0f);
    EXPECT_EQ ((int) list.handPosition, 2);
    render();
    EXPECT_TRUE (module.getSoundingNotes().empty());

    // Retuning through the dispatch moves the string's open note.
    list.doSetParameter (283, -2.0f);
    EXPECT_EQ (module.openStringNotes[0].load(), 23);
    list.doSetParameter (283, 0.0f);
}

// A host's plug-in description builds an instance only to read its name, buses and parameters:
// that instance must not start a sample-library load (nor read a preset or tab file).
TEST (PluginProcessor, DescriptionOnlyInstanceLoadsNothing)
{
    GrwAudioProcessor::constructForDescriptionOnly = true;
    GrwAudioProcessor processor;
    GrwAudioProcessor::constructForDescriptionOnly = false;
    EXPECT_FALSE (processor.isThreadRunning());
    EXPECT_EQ (processor.getInstrument().currentDBName, "unnamed");
    EXPECT_TRUE (processor.getLoadStatus().isEmpty());
    EXPECT_GT (processor.juce::AudioProcessor::getParameters().size(), 100);
}

// An instance made only to be described writes no setting. Here the settings are an earlier
// version's: its number, a language other than the one an instance sets, no preset folders; and
// the instance is the first of its process (a host's scan). Both files keep their bytes and
// times; an instance made to play then records what it does.
TEST (PluginProcessor, AnInstanceMadeOnlyToBeDescribedWritesNoSettings)
{
    const ScratchHome home ("described-");
    ASSERT_TRUE (GrwInstall::setUpOnFirstUse());
    const juce::File files[] = { VKProperty::getSettingsFile ("info", product), VKProperty::getSettingsFile ("inst", product) };
    ASSERT_TRUE (files[0].replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<plist version=\"1.0\"><dict>"
                                           "<key>BufSize</key><string>" + juce::String (GrwInstall::kDefaultStreamBufferSize) + "</string>"
                                           "<key>HasCmInst</key><string>0</string><key>Version</key><string>3.4.0</string>"
                                           "<key>Language</key><string>Chinese</string><key>midiOut</key><string>false</string>"
                                           "</dict></plist>\r\n"));
    const juce::Time longAgo (2001, 0, 1, 12, 0);
    for (const auto& file : files)
    {
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        ASSERT_TRUE (file.setLastModificationTime (longAgo));
    }
    const auto contents = [&] {
        std::vector<std::pair<juce::MemoryBlock, juce::Time>> all;
        for (const auto& file : files)
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);
            all.emplace_back (bytes, file.getLastModificationTime());
        }
        return all;
    };
    const auto before = contents();

    const int language = VKLocalisedStrings::langType_;
    VKLocalisedStrings::langType_ = -1;
    {
        const GrwPlugin::ScopedDescriptionOnly describing;
        GrwAudioProcessor processor;
    }
    const auto after = contents();
    for (size_t i = 0; i < before.size(); ++i)
    {
        SCOPED_TRACE (files[i].getFileName());
        EXPECT_TRUE (after[i].first == before[i].first) << "the file's bytes changed:\n" << files[i].loadFileAsString();
        EXPECT_EQ (after[i].second.toMilliseconds(), before[i].second.toMilliseconds()) << "the file was written";
    }

    GrwAudioProcessor::reportsLoadFailure = false;
    {
        GrwAudioProcessor processor;
        GrwHeadless::waitUntilLoaded (processor);
    }
    GrwAudioProcessor::reportsLoadFailure = true;
    VKLocalisedStrings::langType_ = language;
    EXPECT_EQ (VKProperty::readKey ("info", product, "Version").toString(), "3.5.0");
    EXPECT_EQ (VKProperty::readKey ("info", product, "Language").toString(), "English");
    EXPECT_EQ (VKProperty::readKey ("info", product, "GlobalPath").toString(), LocalAppInfo::getInstance().getRootPath() + "/Presets");
}

// The first instance made under an account sets it up: the product's folders and initial settings
// appear, the library folder they name is read, and the one line that says the library is missing
// names that folder and the generator the build made, by a path that runs. An instance made only
// to be described (a host's or the build's reading of the plug-in) touches nothing and says
// nothing, not even of a damaged setting.
TEST (PluginProcessor, TheFirstInstanceUnderAnAccountSetsItUpButADescribedOneLeavesItAlone)
{
    const juce::String generator (GRW_GEN_LIBRARY_TOOL);
    ASSERT_EQ (::access (generator.toRawUTF8(), X_OK), 0) << generator;

    const struct { const char* name; bool describedOnly; const char* infoSettings; } cases[] = {
        { "made to play, a new account", false, nullptr },
        { "made to be described, a new account", true, nullptr },
        { "made to be described, a damaged setting", true,
          "<plist version=\"1.0\"><dict><key>BufSize</key><string>NaN</string></dict></plist>" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const ScratchHome home ("first-use-", ScratchHome::Folder::missing);
        const auto infoFile = VKProperty::getSettingsFile ("info", product);
        if (c.infoSettings != nullptr)
        {
            ASSERT_TRUE (infoFile.getParentDirectory().createDirectory().wasOk());
            ASSERT_TRUE (infoFile.replaceWithText (c.infoSettings));
        }
        const GrwLogCapture log;
        GrwLog::setVerbose (false);
        {
            std::optional<GrwPlugin::ScopedDescriptionOnly> describing;
            if (c.describedOnly)
                describing.emplace();
            GrwAudioProcessor processor;
            describing.reset();
            GrwHeadless::waitUntilLoaded (processor);
        }
        GrwLog::drain();
        const auto lines = GrwLogCapture::lines();

        if (c.describedOnly)
        {
            EXPECT_TRUE (lines.isEmpty()) << lines.joinIntoString ("\n");
            const auto made = home.folder.findChildFiles (juce::File::findFilesAndDirectories, true);
            EXPECT_EQ (made.size(), c.infoSettings != nullptr ? 3 : 0) << "no folder but the settings file's";
            continue;
        }

        for (const char* folder : { "GRW/Presets", "GRW/Tune", "GRW/Localisation", "Riffs/Guitar", "Strum Patterns",
                                    "Metal Chord Banks", "Tabs/Guitar", "Samples" })
            EXPECT_TRUE (home.folder.getChildFile (folder).isDirectory()) << folder;
        const auto samples = home.folder.getChildFile ("Samples").getFullPathName();
        EXPECT_EQ (VKProperty::readKey ("inst", product, "InstDir").toString(), samples);
        EXPECT_EQ (VKProperty::readKey ("info", product, "BufSize").toString(), juce::String (GrwInstall::kDefaultStreamBufferSize));
        EXPECT_EQ (lines, juce::StringArray ("The sample library in " + samples + " could not be loaded: \"GRWBg_DBConfig.cf\" is missing. "
                                             "Make the demo library there with '" + generator + "' --out '" + samples
                                             + "' (bash '" GRW_MAIN_JOB "' makes it in a new set-up)."));
    }
}

// An instance with nothing to play rests whole in both sound modes, with the default effects and
// with all four effect units on: once a note's tails died, the amp chain and the effects rack
// rest and silence comes out exactly. (The "Stereo" mode's side filter once kept both running.)
TEST (PluginProcessor, IdleInstanceRestsInEverySoundMode)
{
    struct Case { const char* name; float soundMode; bool allEffects; };
    const Case cases[] = {
        { "DI", 1.0f, false },
        { "Stereo", 0.0f, false },
        { "DI, all four effect units", 1.0f, true },
        { "Stereo, all four effect units", 0.0f, true },
    };
    constexpr double rate = 48000.0;
    constexpr int block = 1024;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto processor = GrwHeadless::createProcessor (rate, block);
        auto& params = processor->getParameters();
        params.setParameter (soundModeParameter, c.soundMode);
        if (c.allEffects)
            for (int index : { 43, 44, 56, 114, 178 })
                params.setParameter (index, 1.0f);

        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::noteOff (1, 40), block / 2);
        buffer.clear();
        processor->processBlock (buffer, midi);
        ASSERT_GT (buffer.getMagnitude (0, block), 0.0f);
        midi.clear();

        auto resting = [&] { return processor->getAmpModule().isResting() && processor->getFxModule().isResting(); };
        for (int b = 0; b < (int) (60 * rate) / block && ! resting(); ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
        ASSERT_TRUE (resting()) << "after a minute of silence";
        buffer.clear();
        processor->processBlock (buffer, midi);
        EXPECT_EQ (buffer.getMagnitude (0, block), 0.0f);
        EXPECT_TRUE (resting());
    }
}

#pragma once

#include "plugin/KRLocalPluginController.h"
#include "plugin/VKMidiKeyboardState.h"
#include "base/VKPluginExtAPI.h"
#include "base/VKProperty.h"
#include "amp/VKGuitarAmpModule.h"
#include "effects/VKFxModuleV1.h"
#include "engine/GRWConfigurator.h"
#include "engine/SRCWrapper.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "params/KORParameterList.h"
#include "performance/KORLocalCtrlModule.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The engine's lock order. A thread that holds more than one of these locks took them in this
// order, and no path takes an earlier one while it holds a later one:
//   1. the engine-work lock (KORParameterList::getEngineWorkLock): a state load, a prepare, the
//      deferred pass, a database change or a library-folder change, and the work that stops the
//      audio, hold it throughout;
//   2. the callback lock (the framework's): the host holds it around every block; our own paths
//      take it only through lockCallbackForEngineWork, with the engine-work lock held (a resume of
//      the audio may hold none);
//   3. the streaming pass lock (VKDSHelper::ScopedPassBlock);
//   4. the circuit head's rebuild lock (VKGuitarAmpDouble::rebuilding);
//   5. the equaliser's reader lock (VKEQHistory::readerLock).
// The stops' own lock (suspendAudioIO's audioStopLock) comes after all of them: its holder takes
// no other lock meanwhile, the callback lock it already has excepted.
// Three exceptions keep to it in effect:
// - An offline block waits inside the callback lock for the engine-work lock
//   (finishEngineWorkForOfflineBlock). It says so first (blockWaitsForEngineWork), and a holder of
//   the engine-work lock then goes on without the callback lock: the block touches nothing until
//   the work is over. An offline block also waits inside the callback lock for the resume of a
//   stop; a stop made meanwhile only counts, and a resume needs no callback lock then.
// - The thread rendering a block holds the callback lock already; it takes no engine-work lock
//   for its own changes, and its stops of the audio do nothing (it is the audio).
// - A host thread never waits for the engine-work lock for one change on a prepared instance: the
//   change leaves its heavy work deferred (KORParameterList::serialiseEngineWork).
// The loading thread takes neither of the first two: the thread that started it may wait for it
// while holding the engine-work lock. The process-wide lock of an instrument's construction
// (VKInstrument::instrumentCreateFinishCS_) is taken alone: no parameter change takes it.

// The plug-in instance: owns every engine object of one instrument and wires them together.
// It is also the sample-library loading thread, the services interface for engine and editor
// objects, and the broadcaster that tells the editor a database load has ended.
class GrwAudioProcessor : public juce::AudioProcessor,
                          public juce::Thread,
                          public VKPluginExtAPI,
                          public juce::ChangeBroadcaster
{
public:
    GrwAudioProcessor();
    ~GrwAudioProcessor() override;

    // Host-facing operations.
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void memoryWarningReceived() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;

    const juce::String getName() const override;
    bool canAddBus (bool) const override { return false; }
    bool canRemoveBus (bool) const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    // Hosts list the one program by name (an LV2 preset needs a label).
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    CurveData getResponseCurve (CurveData::Type) const override { return {}; }
    // The instrument fills one stereo output bus (its amp chain works in two channels); an input
    // bus, which nothing reads, may be on when it is mono or stereo.
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
    bool canApplyBusesLayout (const BusesLayout& layout) const override { return isBusesLayoutSupported (layout); }
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // Services interface.
    void setParameterFromGUI (int index, float value, VKAutomationControl* sender) override;
    void setParameterFromAudio (int index, float value) override;
    juce::MidiKeyboardState& getKeyboardState() override { return keyboardState; }
    bool setInstDir (juce::String folder) override;
    juce::String getInstDirSaveError() override { return instDirSaveError; }
    void saveStateToFile (juce::String path) override;
    bool loadStateFromFile (juce::String path) override;
    void suspendAudioIO (bool suspend) override;
    bool isHostNonRealtime() override;
    bool isMadeOnlyToBeDescribed() const override { return madeOnlyToBeDescribed; }
    // Whether a stop of the audio is in force: live the host's blocks go by in silence, offline
    // they wait for the resume.
    bool isAudioStopped();
    // Tests: called on a block's thread as it begins to wait for the resume of the audio.
    std::function<void()> blockWaitsForResume;
    void updateBpm (double bpm, int timeSigDenominator) override;

    // Set around a construction that only reads the instance's name, buses and parameters (a
    // host's plug-in description): that instance loads no preset, sample library or tab file.
    static inline thread_local bool constructForDescriptionOnly = false;

    // Where setInstDir's notices go instead of a message box (tests, headless tools).
    static inline std::function<void (const juce::String& title, const juce::String& text)> messageBoxHook;

    // Sample databases.
    void changeDB (const juce::String& dbName, bool tuneFileExists, bool removePrevious, bool synchronous) override;
    void unloadInst();
    void run() override;
    const juce::String& getLoadStatus() const { return loadStatus; }
    // The sample folder the last load read.
    const juce::String& getLoadFolder() const { return loadFolder; }

    // The last load's failure as a sentence that names the sample folder and what is missing or
    // damaged; empty after a successful load. Like the status, read it while no load runs.
    juce::String describeLoadFailure() const;

    // How to make the demo library in `folder`, naming the generator by `generator` (quoted for the
    // shell) or, without one, by the full path of the one the build made
    // (GrwInstall::demoLibraryCommand); empty without a folder.
    static juce::String describeLibraryFix (const juce::String& folder, const juce::String& generator = {});

    // A failed load is written to standard error as one line, the failure and its fix (once, while
    // loads fail the same way): without its library the instrument plays silence, and a host
    // without the editor open shows nothing else.
    // A tool that reports the failure in its own words (grw-render) turns this off before it makes
    // an instance.
    static inline std::atomic<bool> reportsLoadFailure { true };

    // How long an offline block waits for a running load before it renders without it.
    static constexpr int offlineLoadWaitMs = 60000;

    VKInstrument& getInstrument() { return instrument; }
    KRLocalPluginController& getController() { return controller; }
    KORParameterList& getParameters() { return parameters; }
    GRWConfigurator& getConfigurator() { return configurator; }
    KORLocalCtrlModule& getControlModule() { return controlModule; }
    VKFxModuleV1& getFxModule() { return fxModule; }
    VKGuitarAmpModule& getAmpModule() { return ampModule; }
    SRCWrapper* getSampleRateConverter() { return sampleRateConverter.get(); }
    int getStreamBufferSize() const { return streamBufferSize; }

private:
    // The per-second, per-millisecond and per-frame beat rates from the tempo and the frame time.
    void applyTempoRates();
    static int readStreamBufferSize();
    static void showMessageBox (const juce::String& text);
    void showWaitCursor (bool show);

    // Cuts every voice and closes the files they let go. Only while the streaming thread cannot
    // see the voices (VKDSHelper::ScopedPassBlock, or the instrument no longer registered).
    void stopVoicesAndCloseFiles();

    // Gives back one use of a database this processor took; nothing for others.
    void releaseDatabase (const juce::String& name);

    // Keeps the audio callback off the engine from here until the load ends.
    void holdAudioForLoad();
    void releaseAudioAfterLoad();
    // Offline only: blocks until the running load ends; false when it is live or gave up.
    bool waitForLoadWhenOffline();

    // Offline: another thread's engine work under way ends, and what live automation left for
    // the message thread is done, before the block renders (it depends on both).
    void finishEngineWorkForOfflineBlock();
    // Takes the callback lock for engine work that must stop the audio; false, without it, when the
    // block that holds it waits for this thread's engine work: that block touches nothing until
    // the work is over, so waiting for it would never end.
    bool lockCallbackForEngineWork();

    // suspendAudioIO's two halves, on any thread but the one rendering a block.
    void stopAudio();
    void resumeAudio();
    // At a block's start: false when a stop of the audio is in force live (the block goes by in
    // silence); offline the block waits for the resume.
    bool waitForResumeWhenStopped();
    // A block that goes by in silence: its buffers cleared, and the events the instrument keeps
    // waiting go with its own.
    void silenceBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages);

    // Set around the construction (constructForDescriptionOnly); first, for every part built below.
    const bool madeOnlyToBeDescribed;
    // Before anything reads a setting: the first instance under an account creates the product's
    // folders and initial settings (GrwInstall::setUpOnFirstUse); one made only to be described
    // leaves the user's disk alone.
    [[maybe_unused]] const bool userFoldersSetUp;
    // Every part built below reads the settings files from one reading.
    VKProperty::ScopedFileCache settingsWhileConstructing;
    std::unique_ptr<VKProperty::ScopedFileCache> settingsWhileLoading;
    juce::String loadStatus;
    juce::StringArray loadProblems;
    juce::String loadFolder;
    bool loadedPartly = false;
    // Why the last folder setInstDir was given could not be saved (message thread only).
    juce::String instDirSaveError;
    std::atomic<bool> audioHeldForLoad { false };
    // An offline block waits inside the callback for another thread's engine work.
    std::atomic<bool> blockWaitsForEngineWork { false };
    juce::WaitableEvent blockBeganWaiting;
    // Stops of the audio nest across threads: the outermost stop stops the audio, and the resume
    // that ends the last stop, whichever thread makes it, resumes it. How the audio was stopped:
    // processing suspended (live), or blocks made to wait for the resume (offline, so that a bounce
    // never goes by in silence, and whenever a block already waits inside the callback for this
    // engine work). Under audioStopLock.
    enum class AudioStop { none, suspended, blocksWait };
    std::mutex audioStopLock;
    int audioStopDepth = 0;
    AudioStop audioStop = AudioStop::none;
    std::atomic<bool> blocksStopped { false };
    juce::WaitableEvent audioResumed { true };
    std::atomic<bool> offlineWaitGaveUp { false };
    juce::WaitableEvent loadEnded { true };
    // The databases this processor holds a use of, one entry per use.
    juce::StringArray heldDatabases;
    VKMidiKeyboardState keyboardState;
    int32_t streamBufferSize;
    VKSamplePool* samplePool;
    VKInstrument instrument;
    KRLocalPluginController controller;
    KORParameterList parameters;
    GRWConfigurator configurator;
    KORLocalCtrlModule controlModule;
    VKFxModuleV1 fxModule;
    VKGuitarAmpModule ampModule;
    std::unique_ptr<SRCWrapper> sampleRateConverter;

    juce::String pendingDBName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrwAudioProcessor)
};

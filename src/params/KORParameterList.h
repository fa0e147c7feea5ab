#pragma once

#include "params/VKParam.h"
#include "params/VKParameterList.h"
#include "params/KORParameterTable.h"
#include "params/VKPresetManager.h"
#include "performance/VKRiff.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <unordered_map>
#include <vector>
#include <memory>
#include <mutex>

class VKPluginController;
class KORLocalCtrlModule;
class VKAmpModule;
class VKAutoModWheel;
class VKFxModuleV1;
class VKRiffer;
class VKTabPlayer;

// The recursive lock of the engine work, which knows the thread that holds it.
class EngineWorkLock
{
public:
    void lock()
    {
        if (try_lock())
            return;
        if (waitsForAnother)
            waitsForAnother();
        mutex.lock();
        enter();
    }
    bool try_lock()
    {
        if (! mutex.try_lock())
            return false;
        enter();
        return true;
    }
    void unlock()
    {
        if (--depth == 0)
            owner.store ({}, std::memory_order_relaxed);
        mutex.unlock();
    }
    bool isHeldByThisThread() const noexcept { return owner.load (std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Tests: called on a thread about to wait for another's engine work.
    std::function<void()> waitsForAnother;

private:
    void enter()
    {
        if (depth++ == 0)
            owner.store (std::this_thread::get_id(), std::memory_order_relaxed);
    }

    std::recursive_mutex mutex;
    std::atomic<std::thread::id> owner {};
    int depth = 0;
};

// The instrument's parameter list: the 373 parameters, the per-machine settings the editor and the
// MIDI handling consult, and one preset library per preset kind. Every change of a parameter ends
// in doSetParameter, which keeps the host in step, stores the value and applies it to the engine
// object it drives. It also reads and writes the instrument's documents: the whole state, riffs,
// effect presets and amp presets.
class KORParameterList : public VKParameterList
{
public:
    static constexpr int numParams = 373;
    static constexpr int numHostParams = 312;
    // The welcome song in the tab folder, the default tab path.
    static constexpr const char* welcomeTabName = "Zovidid az Iduza Zuzizo Zav Eruved.gpx";

    KORParameterList (VKPluginExtAPI* api, VKInstrument* instrument, VKPluginController* controller);
    ~KORParameterList() override;

    void initParams (juce::AudioProcessor& processor) override;
    void initParamsThatNeedSR() override;

    void setParameter (int index, float value) override;
    float getParameter (int index) override;
    // The dispatcher: also the change callback of every parameter (host automation).
    void doSetParameter (int index, float value);

    // Each of the amp chain's four mixer channels plays when soloed or not muted.
    void updateAmpChannelStatus();

    // The thread that renders audio; the processor notes it at every block. Changes arriving on
    // it while the host renders in real time leave their table and impulse-response rebuilds to
    // the message thread.
    void noteAudioThread() noexcept { audioThread.store (std::this_thread::get_id(), std::memory_order_relaxed); }
    bool isOnRealtimeAudioThread() const noexcept;

    // Marks the calling thread as rendering a block of this instance while it lives (the
    // processor makes one around every block, and notes the audio thread with it).
    class RenderingBlock
    {
    public:
        explicit RenderingBlock (KORParameterList& p) noexcept : list (p)
        {
            list.noteAudioThread();
            list.renderingThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
        }
        ~RenderingBlock() { list.renderingThread.store ({}, std::memory_order_relaxed); }
        RenderingBlock (const RenderingBlock&) = delete;
        RenderingBlock& operator= (const RenderingBlock&) = delete;

    private:
        KORParameterList& list;
    };
    bool isRenderingBlockNow() const noexcept
    {
        return renderingThread.load (std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Holds the engine-work lock for a thread that does not render (a host's prepare).
    std::unique_lock<EngineWorkLock> holdEngineWork() { return std::unique_lock<EngineWorkLock> (engineWorkLock); }
    // Runs the engine work that changes on the audio thread left behind; message thread (the
    // controller's pass calls it, so that an idle instance wakes for one timer, not two; tests may
    // call it directly), and an offline block before it renders.
    void applyDeferredWork();
    bool hasDeferredWork() const noexcept { return deferredAny.load (std::memory_order_acquire); }
    // Before the engine objects go: waits for a pass under way on another thread, and no deferred
    // work reaches them afterwards. Not from inside applyDeferredWork.
    void stopDeferredWork();
    // Tests: the probe of the engine-work lock.
    EngineWorkLock& getEngineWorkLock() noexcept { return engineWorkLock; }

    void beginParameterChangeGesture (int index) override;
    void endParameterChangeGesture (int index) override;

    // Whole-state document "KRT_STATE".
    std::unique_ptr<juce::XmlElement> saveState();
    void loadState (const juce::XmlElement* root);

    // Parameter values as file texts: names for the amp head, microphones, cabinet, sound mode
    // and pre-overdrive types, decimal numbers otherwise.
    juce::String convertParameterToString (int index, float value) const;
    float convertStringToParameter (const juce::XmlElement& parameter, int index) const;

    // Amp presets (".gamp").
    std::unique_ptr<juce::XmlElement> createAmpPresetXml (const juce::String& author, int category);
    bool loadAmpPreset (const juce::String& path);

    // Effect presets: kinds 1..4 one unit, 5 the whole rack ("FX").
    void getParametersXml (juce::XmlElement& parent, int first, int last);
    std::unique_ptr<juce::XmlElement> createXmlForReverb();
    std::unique_ptr<juce::XmlElement> createFXPresetXml (int kind);
    bool loadFXPreset (const juce::String& path, int kind);
    void loadParameters (const juce::XmlElement& parameter, int first, int last);
    void loadXmlForReverb (const juce::XmlElement* first);

    // Riff documents (".griff").
    std::unique_ptr<juce::XmlElement> createRiffXml (const VKRiff& riff) const;
    bool saveRiff (VKRiff& riff);
    void loadRiffFromXml (const juce::XmlElement& riffElement);
    static void loadRiffAttribute (const juce::XmlElement& riffElement, VKRiff& riff);

    // Host transport following of the tab player; audio thread, once per block.
    void detectPlayback (int numerator, int denominator, double positionInQuarterNotes);

    float getDefaultValue (int index) const;
    // Index of the parameter with this short name (any case) or index text, or -1.
    int findParameterIndex (const juce::String& shortName) const;

    // Reads the per-machine settings of section "info"; the constructor calls it.
    void readSettings();

    VKPresetManager& getGlobalPresetManager() { return *globalPresetManager; }
    // The library of a preset kind (tune files: that of the current sample database); null for kind 5.
    VKPresetManager* getPresetManager (int kind);

    // Kind 6, one per supported sample database, in the databases' order.
    std::vector<std::unique_ptr<VKPresetManager>> tunePresetManagers;
    // Kinds 1, 3, 2, 4: compressor, equaliser, delay, reverb.
    std::vector<std::unique_ptr<VKPresetManager>> effectPresetManagers;
    std::unique_ptr<VKPresetManager> riffPresetManager;
    std::unique_ptr<VKPresetManager> chordPresetManager;
    std::unique_ptr<VKPresetManager> patternPresetManager;
    std::unique_ptr<VKPresetManager> ampPresetManager;

    // Texts of the values of parameter 282.
    juce::StringArray soundModeNames { "Stereo", "DI" };

    // MIDI channel (0-based) per string entry, string 9 first; also the MIDI output channels.
    int32_t midiOutChannels[9];
    bool animationDisabled = false;
    bool riffDoesExportHum = true;
    bool riffDoesExportStrF = true;
    bool riffAutoScroll = true;
    bool riffScrollFlag = true;
    int32_t riffNoteDisp = 1;
    int32_t midiExportMode = 1;
    bool midiExportByChannel = false;
    bool midiGuitarMode = false;
    juce::String tabPath;
    juce::String tunePath;
    // The tune file matches what the tuning page shows.
    bool tuneSaved = true;
    // The folder the riff save window last saved into ("Riff-Path").
    juce::String riffFilePath;
    juce::String dbName;
    bool midiOutEnabled = false;
    int keyboardSkin = 3;
    // Parameter 306 (capo logic switch) as an int, kept by the dispatch on whichever thread sets
    // it and read by the on-screen keyboard on the message thread.
    std::atomic<int> capoLogicValue { 1 };
    // The playing state the control module keeps here: written on the audio thread as it plays
    // and by the dispatch on the host or message thread, read by the editor.
    // Articulation code 151..158 (saved as "Articulation").
    VKSharedValue<int32_t> articulationCode { 151 };
    // Hand position, a fret (saved as "Position").
    VKSharedValue<int32_t> handPosition { 0 };
    // The string the next note is forced onto (the editor's strummer mark), 0 the lowest, -1 for none.
    VKSharedValue<int32_t> strummerPosition { -1 };
    // Key 20 was pressed: the next capo key sets the position.
    VKSharedValue<bool> positionKeyArmed { false };
    bool alwaysOnTop = true;
    bool tooltipsDisabled = false;
    // The editor page shown when the editor opens: "main", "riff", "tab", "amp" or "fx"; written
    // only by the editor's page buttons.
    juce::String currentPage { "main" };
    // The amp page's view: 0 head, 1 cabinet. Not saved: it lasts as long as this instance.
    int ampView = 0;

    // Play mode (294) and auto legato (295) as they were when riff playback last started; a riff
    // stop gives them back.
    float savedPlayMode = 0.0f;
    float savedAutoLegato = 0.0f;
    // Left and right gains of "M-Pan" (3); not published.
    VKParamFloat panLeftGain, panRightGain;
    VKParam* panGainTable[2] {};
    // The mute each of microphone 1, microphone 2, room and DI had before a solo overrode it.
    std::array<bool, 4> rememberedMute { { false, true, true, true } };

    // The amp chain; it registers itself here when it is built.
    VKAmpModule* ampModule = nullptr;
    // The effects rack; it registers itself here when it is built.
    VKFxModuleV1* fxModule = nullptr;

    // The riff the riff page edits; the riffer plays copies of it.
    VKRiff currentRiff;
    // Set by the control module, which owns the riffer, the tab player and the automatic vibrato.
    KORLocalCtrlModule* controlModule = nullptr;
    VKAutoModWheel* autoModWheel = nullptr;
    VKRiffer* riffer = nullptr;
    VKTabPlayer* tabPlayer = nullptr;

    VKPluginController* getController() const { return controller; }
    // The engine acts on changes: prepared for playing and not in the middle of a state load.
    bool isEngineReady() const { return preparedState == 1 && ! isLoadingState; }

    // Every bound control whose parameter changed since the last pass shows the new value.
    void refreshBoundControls();

private:
    void declareParams();
    void prepareAmpForEngineRate();

    // The common frame: host push unless the change came from there, then the store.
    void frame (int index, float value) { params[(size_t) index]->storeAndPublish (value); }
    // What a value becomes before any case sees it: clamped to the parameter's range (the
    // track index to the loaded song's tracks).
    float limitToRange (int index, float value) const;
    void dispatchInstrument (int index, float value);
    void dispatchRiffPlayback (int index, bool on);
    void dispatchAmpRules (int index, bool on);
    bool defersOnAudioThread (int index) const noexcept;
    void applyEngineWork (int index);
    void queueMessage (int type, int sampleGroup, bool bypass);
    void raiseGuiFlag (int flag);
    void releaseSoundingVoices();
    void applyCapo (int previousCapo);
    void clampHandPosition (int position);
    void setOtherParameter (int index, float value);
    void applyParameterText (int index, const juce::XmlElement& element);
    void rebuildEqualiserAndReverb();

    VKPluginController* controller;
    std::array<std::unique_ptr<VKParam>, numParams> paramStorage;
    std::unordered_map<juce::String, int> nameToIndex;
    std::unique_ptr<VKPresetManager> globalPresetManager;

    std::atomic<std::thread::id> audioThread {};
    std::atomic<std::thread::id> renderingThread {};
    std::array<std::atomic<bool>, numParams> deferred {};
    std::atomic<bool> deferredAny { false };
    // Serialises the engine work of the threads that are not rendering a block: the host's and
    // the editor's threads, a prepare, and the deferred pass on the message thread may apply
    // changes at the same time (a state load on the host's thread while the message thread
    // builds a delay line). Recursive: a change may set others. A thread rendering a block never
    // takes it for its own changes; the stop does. First in the engine's lock order
    // (plugin/PluginProcessor.h).
    EngineWorkLock engineWorkLock;
    bool deferredStopped = false;
    // Holds engineWorkLock unless this thread is rendering a block right now, or it is one change
    // on a host thread of a prepared instance (which leaves its heavy work to the next offline
    // block or the message thread), or one change on a host thread that found the lock taken
    // before the first prepare.
    std::unique_lock<EngineWorkLock> serialiseEngineWork (bool oneChange);
    // Whether a change leaves its heavy work (what allocates or reads files) deferred: on a live
    // host thread, and on a thread that does not render and went on without the engine-work lock.
    bool leavesHeavyWork() const noexcept;
};

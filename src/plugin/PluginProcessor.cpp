#include "plugin/PluginProcessor.h"

#include "base/GrwLog.h"
#include "base/Installation.h"
#include "plugin/KRControllerView.h"
#include "plugin/UserContent.h"
#include "params/RelaxedAccess.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKProperty.h"
#include "base/XmlFiles.h"
#include "engine/VKDSHelper.h"
#include "engine/VKUtility.h"
#include "performance/KORParameterIndices.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace
{
// The failed load last written as an error. Hosts load a state (and with it the library) several
// times while they set an instance up, and every instance reads the same folder: one failure is
// written once, until a load succeeds or the failure changes.
std::mutex reportedFailureLock;
juce::String reportedFailure;

// True when `failure` (empty after a successful load) has not been written yet.
bool isNewFailure (const juce::String& failure)
{
    const std::lock_guard<std::mutex> lock (reportedFailureLock);
    const bool isNew = failure.isNotEmpty() && failure != reportedFailure;
    reportedFailure = failure;
    return isNew;
}

juce::String productName()
{
    return juce::String (LocalAppInfo::getInstance().getAppName());
}

juce::String loadingThreadName()
{
    return productName() + " Loading Thread " + juce::String (VKUtility::instanceCount + 1);
}
} // namespace

int GrwAudioProcessor::readStreamBufferSize()
{
    // The language comes first in the start-up sequence; it only does work in the first instance
    // made to play (it stores the choice in the settings).
    if (! constructForDescriptionOnly)
        VKLocalisedStrings::setLanguage (0);

    const auto text = VKProperty::readKey ("info", productName(), "BufSize").toString();
    if (text == VKProperty::fileNotFound || text == VKProperty::keyNotFound)
        return GrwInstall::kDefaultStreamBufferSize;

    // A size that is not a number would later divide by zero in the streaming code; a damaged
    // or hand-edited one must not size every sample's memory head and every voice's buffers
    // beyond what the process can hold.
    const int stored = text.getIntValue();
    const int bounded = stored > 0 ? juce::jlimit (GrwInstall::kMinStreamBufferSize, GrwInstall::kMaxStreamBufferSize, stored)
                                   : GrwInstall::kDefaultStreamBufferSize;
    // An instance made only to be described says nothing: the instances that play say it.
    if (bounded != stored && ! constructForDescriptionOnly)
        GrwLog::error ("The setting \"BufSize\" (\"" + text.substring (0, 24) + "\") is not a number of frames from "
                       + juce::String (GrwInstall::kMinStreamBufferSize) + " to " + juce::String (GrwInstall::kMaxStreamBufferSize)
                       + "; " + juce::String (bounded) + " is used.");
    return bounded;
}

GrwAudioProcessor::GrwAudioProcessor()
    // The output is enabled by default: a host that leaves bus layouts alone must still get the
    // instrument's two channels. The input stays off until a host asks for it.
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      juce::Thread (loadingThreadName()),
      madeOnlyToBeDescribed (constructForDescriptionOnly),
      userFoldersSetUp (madeOnlyToBeDescribed || GrwInstall::setUpOnFirstUse()),
      streamBufferSize (readStreamBufferSize()),
      samplePool (VKSamplePool::getInstance()),
      instrument (LocalAppInfo::getInstance().getInstNumChnls(), true, streamBufferSize, samplePool, this,
                  parameters.midiOutChannels, 0),
      controller (*this),
      parameters (this, &instrument, &controller),
      configurator (instrument, parameters),
      controlModule (this, &instrument, &parameters, &controller, true),
      fxModule (&instrument, &parameters),
      ampModule (this, &parameters)
{
    // The instrument plays through the amp chain.
    instrument.ampModule = &ampModule;

    GrwLog::applySetting();
    GrwLog::info ("processor const");

    VKUtility::initPitchTable();

    VKSamplePool::purgeAtStart_ = VKProperty::readKey ("info", productName(), "PurgeAtStart").toString() == "1";

    parameters.initParams (*this);

    if (! constructForDescriptionOnly)
    {
        auto& presets = parameters.getGlobalPresetManager();
        const auto defaultState = LocalAppInfo::getInstance().getPresetsPath() + "/" + "Default."
                                  + presets.getExtensions()[0];
        if (! presets.loadPreset (defaultState))
            changeDB (juce::String (LocalAppInfo::getInstance().getDefaultDBName()), false, false, false);

        if (! controlModule.getTabPlayer().hasSong())
            controlModule.getTabPlayer().load (parameters.tabPath);
    }

    VKDSHelper::addInst (&instrument);
    ++VKUtility::instanceCount;

    if (wrapperType == wrapperType_Standalone)
        prepareToPlay (44100.0, 512);

    // Later changes, from this instance or another, are read from the files again.
    settingsWhileConstructing.end();

    // Last: a pass reads the whole instance.
    controller.startGuiUpdates();
}

GrwAudioProcessor::~GrwAudioProcessor()
{
    GrwLog::info ("processor dest");
    // Hosts destroy an instance on a thread of their own while the message thread runs on: the
    // controller's GUI pass (and the engine work it applies for the parameters) is over, and
    // stays over, before anything it reaches goes.
    controller.stopGuiUpdates();
    parameters.stopDeferredWork();

    // The loading thread never looks at the exit flag: a running load always ends first.
    signalThreadShouldExit();
    waitForThreadToExit (-1);

    // From here on the streaming thread no longer refills our voices.
    VKDSHelper::removeInst (&instrument);

    // The streaming thread no longer sees this instrument: the voices are cut (a note pending
    // after a steal does not restart one) and their files closed here.
    stopVoicesAndCloseFiles();

    unloadInst();
    instrument.ampModule = nullptr;
    --VKUtility::instanceCount;
    GrwLog::drain();
}

const juce::String GrwAudioProcessor::getName() const
{
    return "Vornak Metal Grimward";
}

bool GrwAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    if (layout.outputBuses.size() != 1 || layout.inputBuses.size() > 1
        || layout.outputBuses.getReference (0) != juce::AudioChannelSet::stereo())
        return false;
    // The input shares the host's buffer with the output: wider, it would give the instrument
    // more channels than it fills.
    const auto input = layout.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled() : layout.inputBuses.getReference (0);
    return input.isDisabled() || input == juce::AudioChannelSet::mono() || input == juce::AudioChannelSet::stereo();
}

const juce::String GrwAudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String GrwAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

//==============================================================================
void GrwAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The message thread's deferred pass, or a state load on another thread, may be building the
    // engine objects this rebuilds: it ends first, and none starts until the prepare is over.
    const auto serialised = parameters.holdEngineWork();
    sampleRateConverter = std::make_unique<SRCWrapper> ((int) sampleRate, instrument);
    const int engineRate = sampleRateConverter->getEngineRate();

    controlModule.engineSampleRate = engineRate;
    controlModule.msPerFrame = 1000.0f / (float) engineRate;

    keyboardState.reset();
    // A host prepares before it plays or bounces: nothing that sounded or waited to sound before
    // is heard in it.
    instrument.dropWaitingMidiEvents();
    {
        const VKDSHelper::ScopedPassBlock block;
        stopVoicesAndCloseFiles();
    }

    parameters.sampleRate = engineRate;
    parameters.secondsPerFrame = 1.0 / engineRate;
    // The tempo update only runs when the tempo changes: at an unchanged tempo the riff and tab
    // clocks would go on stepping by the old rate's quarter notes per frame.
    applyTempoRates();

    fxModule.reInit (false);
    configurator.startSmoothersAtValues();

    ampModule.reset();
    ampModule.setSampleRate ((float) instrument.getSampleRate());
    ampModule.takeNewResponsesNow();

    if (parameters.preparedState == 0)
    {
        relaxedStore (parameters.preparedState, 1);
        controlModule.getRiffer().notifyRiffChanged();
    }
}

void GrwAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (isSuspended() || sampleRateConverter == nullptr)
    {
        // The block's notes are lost: those that waited for it would sound late after the resume.
        instrument.dropWaitingMidiEvents();
        return;
    }

    // While the audio is stopped or a database loads the engine is not ours to touch: live, the
    // host hears silence at once; offline, the block waits for the resume or the load so that a
    // bounce never goes by in silence.
    if (! waitForResumeWhenStopped() || (audioHeldForLoad.load (std::memory_order_acquire) && ! waitForLoadWhenOffline()))
    {
        silenceBlock (buffer, midiMessages);
        return;
    }

    const juce::ScopedNoDenormals noDenormals;
    const KORParameterList::RenderingBlock rendering (parameters);
    if (isNonRealtime())
    {
        finishEngineWorkForOfflineBlock();
        // That work may have stopped the audio or begun a database load meanwhile.
        if (! waitForResumeWhenStopped() || (audioHeldForLoad.load (std::memory_order_acquire) && ! waitForLoadWhenOffline()))
        {
            silenceBlock (buffer, midiMessages);
            return;
        }
    }

    // Transport: 120 bpm in 4/4 at the song's start unless the host says otherwise.
    int numerator = 4, denominator = 4;
    double position = 0.0;
    bool playing = false, havePosition = false;

    if (auto* head = getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            havePosition = true;
            // A host without a tempo, or with a broken one, keeps the last good tempo.
            const double tempo = info->getBpm().orFallback (parameters.bpm);
            if (const auto sig = info->getTimeSignature())
            {
                numerator = sig->numerator;
                denominator = sig->denominator;
            }
            position = info->getPpqPosition().orFallback (0.0);
            playing = info->getIsPlaying() || info->getIsRecording();
            updateBpm (tempo, denominator);
        }
    }

    if (havePosition && playing)
    {
        if (parameters.isHostPlaying && parameters.getParameter (tabFollowParameter) > 0.5f
            && position < parameters.lastHostPosition && parameters.getParameter (tabPlayParameter) > 0.5f)
            setParameterFromAudio (tabPlayParameter, 0.0f);

        parameters.lastHostPosition = position;
        parameters.isHostPlaying = true;
    }
    else if (parameters.isHostPlaying)
    {
        parameters.isHostPlaying = false;
        parameters.lastHostPosition = 0.0;
        controlModule.reset();
        instrument.reset();
    }

    parameters.detectPlayback (numerator, denominator, position);

    keyboardState.processNextMidiBuffer (midiMessages, 0, buffer.getNumSamples(), true);

    instrument.clearMidiEvents();
    for (const auto metadata : midiMessages)
    {
        if (metadata.numBytes != 2 && metadata.numBytes != 3)
            continue;

        VKMidiEvent event;
        event.byteCount = metadata.numBytes;
        event.status = (uint8_t) (metadata.data[0] & 0xF0);
        event.channel = (uint8_t) (metadata.data[0] & 0x0F);
        event.data1 = metadata.data[1];
        event.data2 = metadata.numBytes == 3 ? metadata.data[2] : 0;
        event.frame = metadata.samplePosition;
        event.fromHost = true;
        event.spareFlag = false;
        event.spareTag = -1;
        instrument.addMidiEvent (event);
    }

    // What the editor and the parameter changes queued since the last block (a release of the
    // sounding notes, say) acts on the notes as they were, before this block's notes start.
    controller.processProcUpdate();
    // Before anything sounds after a prepare, a gain set meanwhile has nothing to glide on: it
    // stands at its value for the first note (the rule of VKAmpModule::processFrame).
    if (instrument.getAudioModule().getActiveVoices().empty() && fxModule.isQuiet())
        configurator.startSmoothersAtValues();
    sampleRateConverter->processAudio (buffer);

    midiMessages.clear();
    auto& midiOut = instrument.getMidiOutput();
    if (! midiOut.isEmpty())
    {
        if (relaxedLoad (parameters.midiOutEnabled) && &midiOut != &midiMessages)
            midiMessages.addEvents (midiOut, 0, -1, 0);
        midiOut.clear();
    }
}

void GrwAudioProcessor::silenceBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    buffer.clear();
    midiMessages.clear();
    instrument.dropWaitingMidiEvents();
}

void GrwAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (! waitForResumeWhenStopped() || audioHeldForLoad.load (std::memory_order_acquire))
        return;
    const KORParameterList::RenderingBlock rendering (parameters);
    if (sampleRateConverter != nullptr)
        sampleRateConverter->processBlockBypassed (buffer.getNumSamples());
    controlModule.checkAndUpdateRiff();
}

//==============================================================================
void GrwAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    if (auto state = parameters.saveState())
        copyXmlToBinary (*state, destData);
}

void GrwAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // "VC2!", a 32-bit little-endian text length, the UTF-8 text and a terminating zero.
    constexpr int headerSize = 8;
    constexpr juce::uint32 magic = 0x21324356;

    if (data == nullptr || sizeInBytes <= headerSize)
        return;
    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return;
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (declaredLength <= 0)
        return;

    // Hosts hand back whatever they stored: a length beyond the block only covers the bytes
    // present, and the text ends at the first zero byte.
    const auto* text = bytes + headerSize;
    const auto available = (size_t) juce::jmin (sizeInBytes - headerSize, declaredLength);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));
    const auto textLength = zero != nullptr ? (size_t) (zero - text) : available;
    if (textLength == 0)
        return;

    // A damaged chunk must not replace the state with half of it, nor reach the framework's
    // parser unchecked.
    auto state = GrwXml::parseComplete (text, textLength);
    if (state == nullptr || ! state->hasTagName ("KRT_STATE"))
        return;

    waitForThreadToExit (-1);
    parameters.loadState (state.get());
}

//==============================================================================
void GrwAudioProcessor::setParameterFromGUI (int index, float value, VKAutomationControl* sender)
{
    if ((unsigned) index > 372u)
        return;
    parameters.setParameter (index, value);
    // The sender already shows the value.
    parameters.triggerControlUpdates (index, sender);
}

void GrwAudioProcessor::setParameterFromAudio (int index, float value)
{
    if ((unsigned) index > 372u)
        return;
    parameters.setParameter (index, value);
    if (getActiveEditor() != nullptr)
        parameters.triggerControlUpdates (index, nullptr);
}

void GrwAudioProcessor::showMessageBox (const juce::String& text)
{
    const juce::String title ("Vornak Sound");
    if (messageBoxHook)
    {
        messageBoxHook (title, text);
        return;
    }
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm != nullptr && mm->isThisTheMessageThread())
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::NoIcon, title, text);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::NoIcon, title, text);
}

bool GrwAudioProcessor::setInstDir (juce::String folder)
{
    instDirSaveError.clear();
    bool alone = VKUtility::instanceCount == 1;
    {
        const juce::ScopedLock sl (VKDSHelper::dsThreadLock_);
        alone = alone && VKDSHelper::insts_.size() == 1;
    }
    if (! alone)
    {
        showMessageBox ("It seems there are more than 1 instance of " + productName()
                        + " running. Instrument path setting requires only 1 instance running.");
        return false;
    }

    if (VKProperty::readKey ("inst", productName(), "InstDir").toString() == folder)
    {
        showMessageBox ("This is the same path as existed.");
        return false;
    }

    // A folder that cannot be saved is not taken: every later load would read the old one. The
    // settings page tells the reason.
    instDirSaveError = VKProperty::setKey ("inst", productName(), "InstDir", folder);
    if (instDirSaveError.isNotEmpty())
        return false;
    // In the lock order: the engine work (a state load or a prepare on a host's thread ends first,
    // and no load starts meanwhile), then the audio, then the streaming pass.
    const auto serialised = parameters.holdEngineWork();
    // A load under way adds the databases about to go.
    waitForThreadToExit (-1);
    holdAudioForLoad();
    {
        // The voices still play the databases about to go.
        const VKDSHelper::ScopedPassBlock block;
        stopVoicesAndCloseFiles();
        unloadInst();
    }
    changeDB (instrument.currentDBName, false, true, false);
    return true;
}

void GrwAudioProcessor::saveStateToFile (juce::String path)
{
    // Only absolute paths: a relative one would land in whatever the host's working folder is.
    if (! juce::File::isAbsolutePath (path))
        return;
    if (auto state = parameters.saveState())
        state->writeTo (juce::File (path));
}

bool GrwAudioProcessor::loadStateFromFile (juce::String path)
{
    if (! juce::File::isAbsolutePath (path))
        return false;
    // A truncated file or another program's document is refused rather than half applied, and
    // is not reported as loaded.
    auto state = GrwXml::parseComplete (juce::File (path));
    if (state == nullptr || ! state->hasTagName ("KRT_STATE"))
        return false;
    parameters.loadState (state.get());
    return true;
}

void GrwAudioProcessor::suspendAudioIO (bool suspend)
{
    // The thread rendering a block is the audio: no other block runs meanwhile, and its own stop
    // and resume have nothing to stop or resume.
    if (parameters.isRenderingBlockNow())
        return;
    if (suspend)
        stopAudio();
    else
        resumeAudio();
}

void GrwAudioProcessor::stopAudio()
{
    // Engine work first (the lock order): it also keeps another stop out until this one is done.
    const auto serialised = parameters.holdEngineWork();
    {
        const std::lock_guard<std::mutex> stops (audioStopLock);
        if (audioStopDepth++ > 0)
            return;
    }
    // The outermost stop waits for a block under way, holding no lock a block or a resume needs.
    const bool locked = lockCallbackForEngineWork();
    {
        const std::lock_guard<std::mutex> stops (audioStopLock);
        // A resume from another thread may have ended this stop meanwhile.
        if (audioStopDepth > 0 && locked && ! isNonRealtime())
        {
            // Live the host's blocks go by in silence until the resume, the notes they bring lost
            // with them: the events the instrument keeps waiting would sound late and without
            // their ends.
            suspendProcessing (true);
            instrument.dropWaitingMidiEvents();
            audioStop = AudioStop::suspended;
        }
        else if (audioStopDepth > 0)
        {
            // Offline the host's next block waits for the resume instead of going by in silence;
            // so does a block that waits for this thread's engine work (not locked), once it has it.
            audioResumed.reset();
            blocksStopped.store (true, std::memory_order_release);
            audioStop = AudioStop::blocksWait;
        }
    }
    if (locked)
        getCallbackLock().exit();
}

void GrwAudioProcessor::resumeAudio()
{
    {
        const std::lock_guard<std::mutex> stops (audioStopLock);
        // Each resume ends one stop, whichever thread made it; with none in force there is nothing
        // to resume.
        if (audioStopDepth == 0 || --audioStopDepth > 0)
            return;
        const auto stop = std::exchange (audioStop, AudioStop::none);
        if (stop == AudioStop::blocksWait)
        {
            blocksStopped.store (false, std::memory_order_release);
            audioResumed.signal();
        }
        if (stop != AudioStop::suspended)
            return;
    }
    // Taken as the stop takes it; while processing is suspended no block waits inside it. A stop
    // made meanwhile keeps processing suspended.
    if (! lockCallbackForEngineWork())
        return;
    {
        const std::lock_guard<std::mutex> stops (audioStopLock);
        if (audioStopDepth == 0)
            suspendProcessing (false);
    }
    getCallbackLock().exit();
}

bool GrwAudioProcessor::isAudioStopped()
{
    const std::lock_guard<std::mutex> stops (audioStopLock);
    return audioStopDepth > 0;
}

bool GrwAudioProcessor::waitForResumeWhenStopped()
{
    if (! blocksStopped.load (std::memory_order_acquire))
        return true;
    if (! isNonRealtime())
        return false;
    if (blockWaitsForResume)
        blockWaitsForResume();
    // The flag is read again after every wake: a stop made before this block saw the resume makes
    // it wait for that stop's resume too.
    while (blocksStopped.load (std::memory_order_acquire))
        audioResumed.wait();
    return true;
}

bool GrwAudioProcessor::lockCallbackForEngineWork()
{
    auto& callback = getCallbackLock();
    // The callers hold the engine-work lock (the lock order), except the thread rendering a block,
    // for which the host holds this one already.
    if (! parameters.getEngineWorkLock().isHeldByThisThread())
    {
        callback.enter();
        return true;
    }
    // Only a block waiting for this thread's engine work can hold the lock for as long as it waits.
    while (! callback.tryEnter())
    {
        if (blockWaitsForEngineWork.load (std::memory_order_acquire))
            return false;
        // A block under way ends, or begins to wait, soon.
        blockBeganWaiting.wait (1);
    }
    return true;
}

void GrwAudioProcessor::finishEngineWorkForOfflineBlock()
{
    auto& engineWork = parameters.getEngineWorkLock();
    if (! engineWork.try_lock())
    {
        // Another thread works on the engine (the message thread's pass, a state load); it may
        // want the audio stopped meanwhile and finds this block waiting instead.
        blockWaitsForEngineWork.store (true, std::memory_order_release);
        blockBeganWaiting.signal();
        engineWork.lock();
        blockWaitsForEngineWork.store (false, std::memory_order_release);
    }
    if (parameters.hasDeferredWork())
        parameters.applyDeferredWork();
    engineWork.unlock();
}

bool GrwAudioProcessor::isHostNonRealtime()
{
    return isNonRealtime();
}

void GrwAudioProcessor::applyTempoRates()
{
    const double bpm = parameters.bpm;
    parameters.beatsPerSecond = bpm / 60.0;
    parameters.beatsPerMillisecond = bpm / 60.0 / 1000.0;
    parameters.beatsPerFrame = bpm / 60.0 * parameters.secondsPerFrame;
}

void GrwAudioProcessor::updateBpm (double bpm, int timeSigDenominator)
{
    // Riff sync and the delay taps divide by the tempo.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = parameters.bpm;
    if (bpm == parameters.bpm && timeSigDenominator == parameters.timeSigDenominator)
        return;

    parameters.bpm = bpm;
    parameters.timeSigDenominator = timeSigDenominator;
    applyTempoRates();

    if (getActiveEditor() != nullptr)
        controller.raiseDirtyFlag (0);

    fxModule.updateBPM (bpm, timeSigDenominator);
}

//==============================================================================
void GrwAudioProcessor::changeDB (const juce::String& dbName, bool, bool removePrevious, bool synchronous)
{
    // Engine work first, then the audio and the streaming pass (the lock order).
    const auto serialised = parameters.holdEngineWork();
    waitForThreadToExit (-1);

    // A stored tune file only fits the database named by its extension.
    const juce::File tune (parameters.tunePath);
    if (! (tune.existsAsFile() && tune.getFileExtension().fromFirstOccurrenceOf (".", false, false) == dbName))
        parameters.tunePath = LocalAppInfo::getInstance().getTunePath() + "/" + "Tune_Default." + dbName;
    samplePool->loadTuning (parameters.tunePath);

    // Only a database this processor really holds counts as loaded: after a failed load or a
    // change of the library folder the same name must load again.
    if (instrument.currentDBName == dbName && VKSamplePool::memoryUsage_ > 50.0f && heldDatabases.contains (dbName))
        return;

    holdAudioForLoad();
    // The sample editor points into the samples about to go: it closes before they do (at once on
    // the message thread, else at the next GUI pass, as after a state load).
    instrument.lastTunableSample.store (nullptr, std::memory_order_relaxed);
    if (getActiveEditor() != nullptr)
    {
        controller.raiseDirtyFlag (20);
        if (juce::MessageManager::existsAndIsCurrentThread())
            if (auto* view = dynamic_cast<KRControllerView*> (getActiveEditor()))
                view->closeSampleEditor();
    }
    {
        // No refill may run on the voices being cut or on samples being freed; the files the cut
        // voices let go are closed before their database can go.
        const VKDSHelper::ScopedPassBlock block;
        stopVoicesAndCloseFiles();
        // A state restored before the host prepared the plug-in asks to keep the previous database,
        // but this processor would then hold a use of it for ever: what it holds is given back.
        if (removePrevious || heldDatabases.contains (instrument.currentDBName))
        {
            releaseDatabase (instrument.currentDBName);
            // Every load adds the common database again.
            releaseDatabase (juce::String (LocalAppInfo::getInstance().getCommonDBName()));
        }
    }
    instrument.currentDBName = dbName;

    if (synchronous)
    {
        run();
        return;
    }

    // The editor may only be touched on the message thread, and this thread may be the one the
    // message thread is waiting for: hand the spinner over asynchronously.
    if (auto* editor = getActiveEditor())
    {
        juce::Component::SafePointer<juce::AudioProcessorEditor> safeEditor (editor);
        juce::MessageManager::callAsync ([safeEditor, this]
        {
            if (auto* view = dynamic_cast<KRControllerView*> (safeEditor.getComponent()))
                if (safeEditor->isVisible() && isThreadRunning())
                    view->loadingStarted();
        });
    }
    // Taken here, while whoever asked for the load still reads from it, and let go by the thread.
    settingsWhileLoading = std::make_unique<VKProperty::ScopedFileCache>();
    startThread (juce::Thread::Priority::low);
}

void GrwAudioProcessor::showWaitCursor (bool show)
{
    // This may be the loading thread, which the message thread may be waiting for: the cursor is
    // changed later on the message thread, never through a synchronous hop.
    if (getActiveEditor() == nullptr)
        return;
    juce::MessageManager::callAsync ([show]
    {
        if (show)
            juce::MouseCursor::showWaitCursor();
        else
            juce::MouseCursor::hideWaitCursor();
    });
}

void GrwAudioProcessor::run()
{
    const VKProperty::ScopedFileCache settings;
    showWaitCursor (true);
    holdAudioForLoad();
    VKDSHelper::isSuspended_ = true;
    loadStatus = {};
    loadProblems.clear();
    loadedPartly = false;

    const auto& info = LocalAppInfo::getInstance();
    juce::String status;
    const auto instDir = VKProperty::readKey ("inst", productName(), "InstDir").toString();
    loadFolder = instDir;
    if (instDir.contains ("NotFound"))
    {
        GrwLog::info ("Get Inst Dir Error");
        status << "InstDir Read Error; ";
        loadFolder.clear();
        loadProblems.add ("the setting \"InstDir\" that names the sample folder cannot be read");
    }

    // A database loaded with failures (a packed file missing or damaged) plays what it has; it is
    // held like a loaded one and the status still lists it.
    const auto isLoaded = [] (int result) { return result == VKSamplePool::addOk || result == VKSamplePool::addIncomplete; };
    const auto add = [&] (const juce::String& name)
    {
        const auto descriptor = name + "_DBConfig.cf";
        juce::StringArray problems;
        const int result = samplePool->addDB (instDir + "/" + descriptor, name, streamBufferSize, &instrument, instDir, &problems);
        if (result == VKSamplePool::addNoDescriptor)
            problems.add ("\"" + descriptor + "\" is missing");
        else if (! isLoaded (result))
            problems.add ("\"" + descriptor + "\" is damaged");
        loadProblems.addArray (problems);
        if (isLoaded (result))
            heldDatabases.add (name);
        return result;
    };

    int common = 0;
    const bool hasCommon = VKProperty::readInt ("info", productName(), "HasCmInst") != 0;
    if (hasCommon)
    {
        common = add (juce::String (info.getCommonDBName()));
        status << common << "; ";
    }

    const auto own = add (instrument.currentDBName);
    status << (own + common) << "; ";

    const bool allLoaded = isLoaded (own) && (! hasCommon || isLoaded (common));
    loadStatus = own + common != 0 ? status : juce::String ("Success");
    loadedPartly = allLoaded && loadStatus != "Success";
    if (allLoaded)
    {
        {
            // Another instance's load may have let the streaming thread run again meanwhile.
            const VKDSHelper::ScopedPassBlock block;
            instrument.getAudioModule().reInitVoices();
        }

        // Tunings of the common database first, then the instance's own tune file.
        const juce::String commonExtension = "." + juce::String (info.getCommonDBName());
        for (const auto& file : juce::File (info.getTunePath()).findChildFiles (juce::File::findFiles, false, "Tune*"))
            if (file.getFileExtension() == commonExtension)
                samplePool->loadTuning (file.getFullPathName());
        samplePool->loadTuning (parameters.tunePath);
    }
    const auto fix = describeLibraryFix (loadFolder);
    const auto failure = loadStatus == "Success" ? juce::String() : describeLoadFailure() + (fix.isNotEmpty() ? " " + fix : juce::String());
    const bool report = isNewFailure (failure) && reportsLoadFailure.load();
    if (failure.isNotEmpty())
        GrwLog::write (report ? GrwLog::Level::error : GrwLog::Level::info, failure);

    releaseAudioAfterLoad();
    VKDSHelper::isSuspended_ = false;
    showWaitCursor (false);
    settingsWhileLoading.reset();
    sendChangeMessage();
}

void GrwAudioProcessor::holdAudioForLoad()
{
    // Taking the callback lock waits for a block under way (a block waiting for this thread's
    // engine work is none: it looks at the hold when it goes on); after that no block touches the
    // engine until the load ends. The callers hold the engine-work lock. The loading thread finds
    // the hold already taken by changeDB, so it never needs the lock that an offline block may
    // hold while it waits for the load.
    if (audioHeldForLoad.load (std::memory_order_acquire))
        return;
    const bool locked = lockCallbackForEngineWork();
    loadEnded.reset();
    offlineWaitGaveUp.store (false, std::memory_order_relaxed);
    audioHeldForLoad.store (true, std::memory_order_release);
    // Live the blocks go by in silence until the load ends: the events the instrument keeps
    // waiting would sound late. Offline the blocks wait for the load, and the render plays them.
    if (! isNonRealtime())
        instrument.dropWaitingMidiEvents();
    if (locked)
        getCallbackLock().exit();
}

void GrwAudioProcessor::releaseAudioAfterLoad()
{
    audioHeldForLoad.store (false, std::memory_order_release);
    loadEnded.signal();
}

bool GrwAudioProcessor::waitForLoadWhenOffline()
{
    if (! isNonRealtime() || offlineWaitGaveUp.load (std::memory_order_relaxed))
        return false;

    const auto start = juce::Time::getMillisecondCounter();
    while (audioHeldForLoad.load (std::memory_order_acquire))
    {
        const auto waited = (int) (juce::Time::getMillisecondCounter() - start);
        if (waited >= offlineLoadWaitMs)
        {
            // Rendering offline is not real-time work, so the line is written here.
            offlineWaitGaveUp.store (true, std::memory_order_relaxed);
            GrwLog::error ("the sample library is still loading after " + juce::String (offlineLoadWaitMs / 1000)
                           + " s: the offline render goes on in silence until the load ends");
            return false;
        }
        loadEnded.wait (juce::jmin (50, offlineLoadWaitMs - waited));
    }
    return true;
}

juce::String GrwAudioProcessor::describeLoadFailure() const
{
    if (loadStatus == "Success")
        return {};
    if (loadStatus.isEmpty())
        return "No sample library has been asked for yet.";
    const auto where = loadFolder.isNotEmpty() ? " in " + loadFolder : juce::String();
    const auto what = "The sample library" + where + (loadedPartly ? " is incomplete" : " could not be loaded");
    if (loadProblems.isEmpty())
        return what + ".";
    return what + ": " + loadProblems.joinIntoString ("; ") + ".";
}

juce::String GrwAudioProcessor::describeLibraryFix (const juce::String& folder, const juce::String& generator)
{
    if (folder.isEmpty())
        return {};
    return "Make the demo library there with " + GrwInstall::demoLibraryCommand (folder, generator) + " ("
           + GrwInstall::setUpCommand() + " makes it in a new set-up).";
}

void GrwAudioProcessor::stopVoicesAndCloseFiles()
{
    auto& voicePool = instrument.getAudioModule();
    voicePool.cutAll();
    voicePool.closeQueuedFiles();
}

void GrwAudioProcessor::unloadInst()
{
    // Only the uses this processor took are given back: dropping one it never had would free a
    // database another instance still plays.
    while (! heldDatabases.isEmpty())
        releaseDatabase (heldDatabases[heldDatabases.size() - 1]);
}

void GrwAudioProcessor::releaseDatabase (const juce::String& name)
{
    const int index = heldDatabases.indexOf (name);
    if (index < 0)
        return;
    heldDatabases.remove (index);
    samplePool->removeDB (name);
}

/*
 * The constructor builds the instrument, the parameter list, the controller and the effect
 * modules. It then loads the default preset, or the default database if that preset fails, and
 * registers the instrument. processBlock reads the host transport, resets the engine when playback
 * stops, turns incoming MIDI into engine events and renders through the sample-rate converter. It
 * then forwards the instrument's MIDI output. A database change suspends processing until run()
 * stores the new name, resumes audio and broadcasts a change. State moves as XML through the
 * parameter list.
 */
#include "core/PluginProcessor.h"

#include "core/Installation.h"
#include "core/LocalAppInfo.h"
#include "core/VKLocalisedStrings.h"
#include "core/VKProperty.h"
#include "core/XmlFiles.h"
#include "engine/VKDSHelper.h"
#include "engine/VKUtility.h"

#include <cstdio>

namespace
{
juce::String productName()
{
    return juce::String (LocalAppInfo::getInstance().getAppName());
}

juce::String loadingThreadName()
{
    // This name is built before the constructor increments instanceCount, so the first instance's
    // thread is numbered 1.
    return productName() + " Loading Thread " + juce::String (VKUtility::instanceCount + 1);
}
} // namespace

int GrwAudioProcessor::readStreamBufferSize()
{
    // The language comes first in the start-up sequence; it only does work in the first instance.
    VKLocalisedStrings::setLanguage (0);

    // readInt gives 0 for a missing file or key, so a missing, zero or negative setting falls back
    // to 32768 frames.
    const int stored = VKProperty::readInt ("info", productName(), "BufSize");
    // A missing or unreadable size would later divide by zero in the streaming code.
    return stored > 0 ? stored : GrwInstall::kDefaultStreamBufferSize;
}

GrwAudioProcessor::GrwAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), false)),
      juce::Thread (loadingThreadName()),
      streamBufferSize (readStreamBufferSize()),
      samplePool (VKSamplePool::getInstance()),
      instrument (LocalAppInfo::getInstance().getInstNumChnls(), true, streamBufferSize, samplePool, this,
                  parameters.midiOutChannels, 0),
      controller (*this),
      parameters (this, &instrument, &controller),
      configurator (instrument, parameters),
      controlModule (this, &instrument, &parameters, &controller, true),
      fxModule (&instrument, &parameters),
      ampModule (&instrument, &parameters)
{
    // Flushing makes the trace line appear even if the process ends soon after.
    std::puts ("processor const");
    std::fflush (stdout);

    VKUtility::initPitchTable();

    // Only the exact text "1" turns purging on; any other value, or a missing key, leaves it off.
    VKSamplePool::purgeAtStart_ = VKProperty::readKey ("info", productName(), "PurgeAtStart").toString() == "1";

    parameters.initParams (*this);

    auto& presets = parameters.getGlobalPresetManager();
    const auto defaultState = LocalAppInfo::getInstance().getPresetsPath() + "/" + "Default."
                              + presets.getExtensions()[0];
    // If the default preset cannot be loaded, the default database is loaded instead, on the
    // loading thread, because the last argument is false.
    if (! presets.loadPreset (defaultState))
        changeDB (juce::String (LocalAppInfo::getInstance().getDefaultDBName()), false, false, false);

    // The tab file is loaded only when the preset has not already supplied a song.
    if (! controlModule.getTabPlayer().hasSong())
        controlModule.getTabPlayer().load (parameters.tabPath);

    // The destructor undoes both steps.
    VKDSHelper::addInst (&instrument);
    ++VKUtility::instanceCount;

    // The standalone wrapper is prepared at once at 44.1 kHz with 512 frames. Until some
    // prepareToPlay call creates sampleRateConverter, processBlock returns without rendering.
    if (wrapperType == wrapperType_Standalone)
        prepareToPlay (44100.0, 512);
}

GrwAudioProcessor::~GrwAudioProcessor()
{
    std::puts ("processor dest");
    std::fflush (stdout);

    // Stops the loading thread, polling every 2 ms, before tearing down the instrument that run()
    // writes to.
    signalThreadShouldExit();
    while (isThreadRunning())
        juce::Thread::sleep (2);

    VKDSHelper::removeInst (&instrument);
    instrument.reset();
    unloadInst();
    --VKUtility::instanceCount;
}

const juce::String GrwAudioProcessor::getName() const
{
    return "Vornak Metal Grimward";
}

const juce::String GrwAudioProcessor::getInputChannelName (int channelIndex) const
{
    // Channel names are 1-based, so index 0 is named "1".
    return juce::String (channelIndex + 1);
}

const juce::String GrwAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

//==============================================================================
void GrwAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // Timing below uses the converter's engine rate, not the host rate. For example, an engine
    // rate of 48000 gives msPerFrame ≈ 0.0208.
    sampleRateConverter = std::make_unique<SRCWrapper> ((int) sampleRate, instrument);
    const int engineRate = sampleRateConverter->getEngineRate();

    controlModule.engineSampleRate = engineRate;
    controlModule.msPerFrame = 1000.0f / (float) engineRate;

    keyboardState.reset();

    parameters.sampleRate = engineRate;
    // updateBpm derives beatsPerFrame from secondsPerFrame, so it must be set here first.
    parameters.secondsPerFrame = 1.0 / engineRate;

    fxModule.reInit (false);

    ampModule.reset();
    // The amp takes the instrument's own rate rather than engineRate.
    ampModule.setSampleRate ((float) instrument.getSampleRate());

    // preparedState moves from 0 to 1 only once, so the riff is announced only on the first
    // preparation.
    if (parameters.preparedState == 0)
    {
        parameters.preparedState = 1;
        controlModule.getRiffer().notifyRiffChanged();
    }
}

void GrwAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    // During a database load, or before any preparation, the block is returned as the host
    // supplied it.
    if (isSuspended() || sampleRateConverter == nullptr)
        return;

    const juce::ScopedNoDenormals noDenormals;

    // Transport: 120 bpm in 4/4 at the song's start unless the host says otherwise.
    int numerator = 4, denominator = 4;
    // These values stand when the host gives no play head or position: 4/4, position 0, stopped.
    double position = 0.0;
    bool playing = false, havePosition = false;

    if (auto* head = getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            havePosition = true;
            const double tempo = info->getBpm().orFallback (120.0);
            if (const auto sig = info->getTimeSignature())
            {
                numerator = sig->numerator;
                denominator = sig->denominator;
            }
            position = info->getPpqPosition().orFallback (0.0);
            // Recording counts as playing.
            playing = info->getIsPlaying() || info->getIsRecording();
            // Runs for every block that has a position; updateBpm itself skips unchanged values.
            updateBpm (tempo, denominator);
        }
    }

    if (havePosition && playing)
    {
        // While the host keeps playing, a position that moves backwards turns parameter 314 off,
        // but only when 315 and 314 are both on. For example, the last position 16.0 followed by
        // 0.0 after a loop does this.
        if (parameters.isHostPlaying && parameters.getParameter (315) > 0.5f
            && position < parameters.lastHostPosition && parameters.getParameter (314) > 0.5f)
            setParameterFromAudio (314, 0.0f);

        parameters.lastHostPosition = position;
        parameters.isHostPlaying = true;
    }
    else if (parameters.isHostPlaying)
    {
        // Only the first block after playback stops resets the control module and the instrument.
        // Clearing isHostPlaying keeps later stopped blocks from resetting again.
        parameters.isHostPlaying = false;
        parameters.lastHostPosition = 0.0;
        controlModule.reset();
        instrument.reset();
    }

    parameters.detectPlayback (numerator, denominator, position);

    // Passing true injects notes played on the keyboard state into midiMessages, so they reach the
    // instrument with the host's events.
    keyboardState.processNextMidiBuffer (midiMessages, 0, buffer.getNumSamples(), true);

    instrument.clearMidiEvents();
    for (const auto metadata : midiMessages)
    {
        // Only 2- and 3-byte messages pass; one-byte messages and system-exclusive data are
        // dropped.
        if (metadata.numBytes != 2 && metadata.numBytes != 3)
            continue;

        VKMidiEvent event;
        event.byteCount = metadata.numBytes;
        // The high nibble is the status and the low nibble the zero-based channel: 0x93 gives
        // status 0x90 and channel 3.
        event.status = (uint8_t) (metadata.data[0] & 0xF0);
        event.channel = (uint8_t) (metadata.data[0] & 0x0F);
        event.data1 = metadata.data[1];
        // Two-byte messages such as program change get data2 = 0.
        event.data2 = metadata.numBytes == 3 ? metadata.data[2] : 0;
        event.frame = metadata.samplePosition;
        event.fromHost = true;
        event.spareFlag = false;
        event.spareTag = -1;
        instrument.addMidiEvent (event);
    }

    sampleRateConverter->processAudio (buffer);

    // Incoming MIDI is cleared so it is not echoed back to the host; only the instrument's output
    // goes out, and only when enabled.
    midiMessages.clear();
    auto& midiOut = instrument.getMidiOutput();
    if (! midiOut.isEmpty())
    {
        // The address check avoids adding a buffer to itself.
        if (parameters.midiOutEnabled && &midiOut != &midiMessages)
            midiMessages.addEvents (midiOut, 0, -1, 0);
        // The output is cleared even when forwarding is off, so events do not pile up across
        // blocks.
        midiOut.clear();
    }

    controller.processProcUpdate();
}

void GrwAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // A bypassed block still advances the converter by its frame count and keeps the riff state
    // current.
    if (sampleRateConverter != nullptr)
        sampleRateConverter->processBlockBypassed (buffer.getNumSamples());
    controlModule.checkAndUpdateRiff();
}

//==============================================================================
void GrwAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // When saveState gives nothing, destData is left unchanged.
    if (auto state = parameters.saveState())
        copyXmlToBinary (*state, destData);
}

void GrwAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;
    if (auto state = getXmlFromBinary (data, sizeInBytes))
    {
        // Waits for a running database load to finish before replacing parameters that run() also
        // writes.
        while (isThreadRunning())
            juce::Thread::sleep (2);
        parameters.loadState (state.get());
    }
}

//==============================================================================
void GrwAudioProcessor::setParameterFromGUI (int index, float value, VKAutomationControl* sender)
{
    // The unsigned cast folds negative indices into one check: -1 becomes a huge value and is
    // refused like anything above 372.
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
    // From the audio side, controls refresh only while an editor exists, and a null sender
    // refreshes every control.
    if (getActiveEditor() != nullptr)
        parameters.triggerControlUpdates (index, nullptr);
}

bool GrwAudioProcessor::setInstDir (juce::String)
{
    return false;
}

void GrwAudioProcessor::saveStateToFile (juce::String path)
{
    if (auto state = parameters.saveState())
        state->writeTo (juce::File (path));
}

bool GrwAudioProcessor::loadStateFromFile (juce::String path)
{
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;
    // parseComplete refuses truncated documents, and the root must also be named KRT_STATE.
    auto state = GrwXml::parseComplete (file);
    if (state == nullptr || ! state->hasTagName ("KRT_STATE"))
        return false;
    parameters.loadState (state.get());
    return true;
}

void GrwAudioProcessor::suspendAudioIO (bool suspend)
{
    suspendProcessing (suspend);
}

bool GrwAudioProcessor::isHostNonRealtime()
{
    return isNonRealtime();
}

void GrwAudioProcessor::updateBpm (double bpm, int timeSigDenominator)
{
    // Exact comparison lets an unchanged tempo and signature skip both the derived values and the
    // effects update.
    if (bpm == parameters.bpm && timeSigDenominator == parameters.timeSigDenominator)
        return;

    parameters.bpm = bpm;
    parameters.timeSigDenominator = timeSigDenominator;
    // At 120 bpm and 44100 frames per second this gives 2 beats per second, 0.002 per ms and about
    // 4.5e-5 per frame.
    parameters.beatsPerSecond = bpm / 60.0;
    parameters.beatsPerMillisecond = bpm / 60.0 / 1000.0;
    parameters.beatsPerFrame = bpm / 60.0 * parameters.secondsPerFrame;

    // Flag 0 tells the editor that the tempo changed.
    if (getActiveEditor() != nullptr)
        controller.raiseDirtyFlag (0);

    fxModule.updateBPM (bpm, timeSigDenominator);
}

//==============================================================================
void GrwAudioProcessor::changeDB (const juce::String& dbName, bool, bool, bool synchronous)
{
    // Only one load runs at a time: a running one must finish before the pending name is replaced.
    while (isThreadRunning())
        juce::Thread::sleep (2);

    pendingDBName = dbName;
    loadStatus = {};
    suspendProcessing (true);

    // A synchronous change runs the load on the calling thread and returns after processing has
    // resumed.
    if (synchronous)
        run();
    else
        startThread (juce::Thread::Priority::low);
}

void GrwAudioProcessor::run()
{
    instrument.currentDBName = pendingDBName;
    parameters.dbName = pendingDBName;
    // Resuming processing and sending the change message come last, after the name is stored in
    // both places.
    loadStatus = "Success";
    suspendProcessing (false);
    sendChangeMessage();
}

void GrwAudioProcessor::unloadInst()
{
    samplePool->removeDB (instrument.currentDBName);
    // The shared common database is removed too when the HasCmInst setting is nonzero.
    if (VKProperty::readInt ("info", productName(), "HasCmInst") != 0)
        samplePool->removeDB (juce::String (LocalAppInfo::getInstance().getCommonDBName()));
}

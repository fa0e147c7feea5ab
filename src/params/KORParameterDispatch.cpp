#include "params/KORParameterList.h"

#include "amp/VKGuitarAmpModule.h"
#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "effects/FxParameterDispatch.h"
#include "effects/VKFxModuleV1.h"
#include "engine/VKConfigurator.h"
#include "engine/VKInstrument.h"
#include "engine/VKModControl.h"
#include "engine/VKSamplePool.h"
#include "engine/VKUtility.h"
#include "params/ParamControls.h"
#include "params/RelaxedAccess.h"
#include "performance/KORGuitarGeometry.h"
#include "performance/KORLocalCtrlModule.h"
#include "performance/KORParameterIndices.h"
#include "performance/RiffDispatch.h"
#include "performance/VKRiffer.h"
#include "tab/VKTabDispatch.h"
#include "tab/VKTabPlayer.h"

#include <cmath>

namespace
{
enum : int
{
    riffTheme = 28,
    cycleMode = 303,
    numHostParams = 312,
    masterTune = 317,
    allSolo = 335,
    allMute = 340
};

constexpr int fretboardFlag = 16;
constexpr int keyboardFlag = 18;

// Sample groups of the wheel and pedal noises the dispatch plays.
constexpr int wheelUpNoise = 148;
constexpr int wheelDownNoise = 149;
constexpr int pedalReleaseNoise = 73;

bool hasNoCase (int index) noexcept
{
    return index == riffTheme || index == numHostParams || (index >= 358 && index <= 361);
}

bool isEffectIndex (int index) noexcept { return index >= 43 && index <= 187; }
bool isAmpIndex (int index) noexcept { return (index >= 188 && index <= 281) || (index >= 322 && index <= 372); }

// A wheel crosses one of the two noise thresholds between the stored and the new value.
bool crossesThreshold (float v, float o, float threshold) noexcept
{
    return (v > threshold && o <= threshold) || (v < threshold && o >= threshold);
}
} // namespace

//==============================================================================
bool KORParameterList::isOnRealtimeAudioThread() const noexcept
{
    // An offline render may take its time; only a live host must never wait for the heap.
    if (pluginAPI != nullptr && pluginAPI->isHostNonRealtime())
        return false;
    // Before the first prepare no block can run (an instance being made, its first state).
    if (relaxedLoad (preparedState) == 0)
        return false;
    // Live hosts run blocks on threads of a pool and deliver a block's parameter changes before
    // the block starts, so which thread rendered last says little. Only the message thread is
    // known to be none of theirs, unless it renders itself.
    if (audioThread.load (std::memory_order_relaxed) == std::this_thread::get_id())
        return true;
    return ! juce::MessageManager::existsAndIsCurrentThread();
}

bool KORParameterList::defersOnAudioThread (int index) const noexcept
{
    // The equaliser builds its cross-fading filter sides on the heap, and the master switch
    // fades it.
    if (index == 43 || (index >= 56 && index <= 113))
        return true;
    switch (index)
    {
        case 47: case 48: case 49:                 // compressor curve and its lookup table
        case 179: case 180: case 181: case 182:    // reverb impulse-response reshapes and reloads
        case 183: case 184: case 185:
        case 264: case 265: case 266:              // cabinet and microphone impulse responses
        case maxVoicesParameter:                            // rebuilds the voice pool
            return true;
        case ampTypeParameter:                                  // a head chosen for the first time is built
            return ampModule != nullptr && ! ampModule->isModelReady ((int) params[(size_t) index]->getCurrentValue());
        default:                                                // delay lines, reverb engine
            return fxParameterMakesBuffers (*this, index, params[(size_t) index]->getCurrentValue());
    }
}

void KORParameterList::applyDeferredWork()
{
    if (! hasDeferredWork())
        return;
    const std::lock_guard<EngineWorkLock> lock (engineWorkLock);
    if (deferredStopped || ! deferredAny.exchange (false, std::memory_order_acq_rel))
        return;
    for (int i = 0; i < numParams; ++i)
        if (deferred[(size_t) i].exchange (false, std::memory_order_acq_rel))
            applyEngineWork (i);
}

void KORParameterList::stopDeferredWork()
{
    const std::lock_guard<EngineWorkLock> lock (engineWorkLock);
    deferredStopped = true;
}

std::unique_lock<EngineWorkLock> KORParameterList::serialiseEngineWork (bool oneChange)
{
    std::unique_lock<EngineWorkLock> lock (engineWorkLock, std::defer_lock);
    // A thread rendering a block never waits: a live one does only light work, and an offline one
    // may be what a pass on the message thread waits for (the callback lock). One change on a live
    // host thread outside a block (hosts deliver automation so) only does light work too, which
    // may run beside the pass as the rendering does.
    if (isRenderingBlockNow() || (oneChange && isOnRealtimeAudioThread()))
        return lock;
    // Nor does one change on any other host thread of a prepared instance: hosts apply the first
    // live block's changes before they say the render is no longer offline, on the audio thread.
    // Whether or not another thread holds the lock, the change goes on without it and leaves its
    // heavy work deferred (see leavesHeavyWork); an offline block does that work before it
    // renders, the message thread's pass otherwise. Inside this thread's own engine work (a state
    // load) the change is part of that work. Before the first prepare no block can run: the change
    // takes the lock when it is free. Whatever else a thread does waits.
    if (oneChange && ! juce::MessageManager::existsAndIsCurrentThread())
    {
        if (relaxedLoad (preparedState) == 0)
            lock.try_lock();
        return lock;
    }
    lock.lock();
    return lock;
}

bool KORParameterList::leavesHeavyWork() const noexcept
{
    return isOnRealtimeAudioThread() || ! (isRenderingBlockNow() || engineWorkLock.isHeldByThisThread());
}

float KORParameterList::limitToRange (int index, float value) const
{
    const auto& p = *params[(size_t) index];
    // The player turns away a track outside the song and keeps the one it plays; the index only
    // has to stay a small whole number.
    if (index == tabTrackParameter)
        return juce::jmin (value, 64.0f);
    const float low = p.minValue, high = p.maxValue;
    // Switches declare no range: any value is on or off.
    if (p.type == VKParam::kindBool || ! (low < high))
        return value;
    return juce::jlimit (low, high, value);
}

// Under every host alike: the engine-work lock orders the changes that must not overlap. A lock of
// the whole process held around a change would make the audio threads of every instance wait for
// a change that waits for an instance's engine work.
void KORParameterList::setParameter (int index, float value)
{
    doSetParameter (index, value);
}

void KORParameterList::doSetParameter (int index, float value)
{
    if (index < 0 || index >= numParams || hasNoCase (index))
        return;
    const auto serialised = serialiseEngineWork (true);
    // A value the engine cannot use is refused: units index tables and divide with it.
    if (! std::isfinite (value))
        return;
    // A negative track index would select no track at all: the track stays (see below).
    if (! (index == tabTrackParameter && value < 0.0f))
        value = limitToRange (index, value);

    if (isEffectIndex (index))
    {
        frame (index, value);
        if (defersOnAudioThread (index) && leavesHeavyWork())
        {
            deferred[(size_t) index].store (true, std::memory_order_release);
            deferredAny.store (true, std::memory_order_release);
            return;
        }
        dispatchFxParameter (*this, index, params[(size_t) index]->getCurrentValue());
        return;
    }

    if (isAmpIndex (index))
    {
        frame (index, value);
        const bool on = params[(size_t) index]->getCurrentValue() > 0.5f;
        if (index >= cabinetMic1SoloParameter && index <= allMute)
            return dispatchAmpRules (index, on);
        if (defersOnAudioThread (index) && leavesHeavyWork())
        {
            deferred[(size_t) index].store (true, std::memory_order_release);
            deferredAny.store (true, std::memory_order_release);
            return;
        }
        applyEngineWork (index);
        return;
    }

    dispatchInstrument (index, value);
}

// The engine work of an effect, amp or polyphony case, with the value as stored.
void KORParameterList::applyEngineWork (int index)
{
    const float v = params[(size_t) index]->getCurrentValue();
    if (isEffectIndex (index))
        dispatchFxParameter (*this, index, v);
    else if (isAmpIndex (index))
    {
        if (ampModule != nullptr)
            ampModule->applyParameter (*this, index, v);
    }
    else if (index == maxVoicesParameter && instrument != nullptr && instrument->polyphony != (int) v)
        instrument->setNumPolyphony ((int) v);
}

//==============================================================================
void KORParameterList::queueMessage (int type, int sampleGroup, bool bypass)
{
    if (controller == nullptr)
        return;
    VKCtrlMsg msg;
    msg.type = type;
    if (type == VKCtrlMsgType::NoteOn)
    {
        msg.ext.sampleGroup = sampleGroup;
        msg.ext.velocity = 80;
    }
    msg.skipControlModule = bypass;
    // A full queue turns the message away; the notes then end at their own note-offs.
    controller->addAudioMessage (msg);
}

void KORParameterList::raiseGuiFlag (int flag)
{
    auto* processor = dynamic_cast<juce::AudioProcessor*> (pluginAPI);
    if (controller != nullptr && processor != nullptr && processor->getActiveEditor() != nullptr)
        controller->raiseDirtyFlag (flag);
}

// The voices belong to the audio thread: it releases them as a note-off would, at its next block.
void KORParameterList::releaseSoundingVoices()
{
    if (instrument != nullptr && instrument->activeVoiceCount > 0)
        queueMessage (VKCtrlMsgType::ReleaseAll, -1, true);
}

void KORParameterList::setOtherParameter (int index, float value)
{
    if (pluginAPI != nullptr)
        pluginAPI->setParameterFromAudio (index, value);
    else
        setParameter (index, value);
}

void KORParameterList::clampHandPosition (int position)
{
    handPosition = KORGuitar::clampPosition (position, (int) getParameter (capoParameter), (int) getParameter (capoLogicParameter));
    raiseGuiFlag (fretboardFlag);
}

void KORParameterList::applyCapo (int previousCapo)
{
    // Notes held under the old capo would end on the wrong frets.
    if (isEngineReady())
        queueMessage (VKCtrlMsgType::StopAll, -1, false);
    clampHandPosition (handPosition + (int) getParameter (capoParameter) - previousCapo);
}

//==============================================================================
void KORParameterList::dispatchInstrument (int index, float v)
{
    auto& p = *params[(size_t) index];
    const bool b = v > 0.5f;
    const int n = (int) v;

    if (index >= stringTunerFirstParameter && index < stringTunerFirstParameter + KORGuitar::numStrings)
    {
        frame (index, v);
        const int string = index - stringTunerFirstParameter;
        if (controlModule != nullptr)
            controlModule->openStringNotes[string].store (OPEN_STRING_NOTES[string] + (int) getParameter (index),
                                                          std::memory_order_relaxed);
        return;
    }

    switch (index)
    {
        case panParameter:
        {
            frame (index, v);
            panLeftGain.storeValue (v <= 0.0f ? 1.0f : std::abs (1.0f - v / 100.0f));
            panRightGain.storeValue (v <= 0.0f ? std::abs (1.0f + v / 100.0f) : 1.0f);
            return;
        }

        case doublingWidthParameter:
            releaseSoundingVoices();
            // The rack's doubling ring follows the stored width from the audio thread's next block.
            frame (index, v);
            return;

        case doublingParameter:
        {
            const bool wasOn = p.getCurrentValue() > 0.5f;
            if (! b && preparedState == 1 && wasOn)
                releaseSoundingVoices();
            if (preparedState == 1 && b && ! wasOn && instrument != nullptr && instrument->activeVoiceCount == 0)
                setOtherParameter (maxVoicesParameter, 128.0f);
            frame (index, v);
            if (instrument != nullptr)
                instrument->doubling = b;
            return;
        }

        case capoParameter:
        {
            const int previous = (int) p.getCurrentValue();
            frame (index, v);
            applyCapo (previous);
            return;
        }

        case pitchBendParameter:
        {
            const float o = p.getCurrentValue();
            if (isEngineReady() && (crossesThreshold (v, o, 0.75f) || crossesThreshold (v, o, -0.75f)))
                queueMessage (VKCtrlMsgType::NoteOn, o > 0.75f ? wheelUpNoise : wheelDownNoise, true);
            if (v == o)
                return;
            frame (index, v);
            if (instrument != nullptr)
            {
                const float s = getParameter (bendRangeParameter) * v;
                instrument->bendRatio = VKUtility::pitchRatio (s);
            }
            return;
        }

        case vibratoParameter:
        {
            const float o = p.getCurrentValue();
            if (isEngineReady() && crossesThreshold (v, o, 0.75f))
                queueMessage (VKCtrlMsgType::NoteOn, o <= 0.75f ? wheelDownNoise : wheelUpNoise, true);
            if (v == o)
                return;
            frame (index, v);
            if (modControl != nullptr)
                modControl->wheelChanged.store (true);
            return;
        }

        case riffSyncParameter:
        case riffPlayParameter:
            return dispatchRiffPlayback (index, b);

        case tabSyncParameter:
            frame (index, v);
            dispatchTabParameter (*this, index);
            return;

        case tabFollowParameter:
            frame (index, v);
            if (b && isEngineReady())
                setOtherParameter (tabSyncParameter, 1.0f);
            return;

        case holdPedalParameter:
        {
            if (isEngineReady() && ! b && p.getCurrentValue() > 0.5f && getParameter (pedalNoiseParameter) > 0.5f)
                queueMessage (VKCtrlMsgType::NoteOn, pedalReleaseNoise, true);
            frame (index, v);
            // The configurator hands each voice's new release stage to the audio thread.
            if (instrument != nullptr && instrument->configurator != nullptr)
            {
                auto& voices = instrument->getAudioModule();
                for (int i = 0; i < voices.getVoiceCount(); ++i)
                    if (auto* voice = voices.getVoice (i); voice != nullptr && voice->isActive())
                        instrument->configurator->configLiveVoiceEnvelope (voice, VKEnvelopeConfig::EnvType {}, -1.0f, -1, -1);
            }
            return;
        }

        case modPitchRangeParameter:
        case modVolumeRangeParameter:
            frame (index, v);
            if (modControl != nullptr)
                (index == modPitchRangeParameter ? modControl->pitchChanged : modControl->amplitudeChanged).store (true);
            return;

        case modTimeParameter:
            frame (index, std::trunc (v));
            if (modControl != nullptr)
                modControl->rateChanged.store (true);
            return;

        case cycleMode:
            frame (index, v);
            if (instrument != nullptr)
            {
                instrument->cycleMode = n;
                if (isEngineReady())
                {
                    relaxedStore (instrument->getAudioModule().cycleCounter, 0);
                    if (auto* pool = instrument->getAudioModule().getSamplePool())
                        pool->resetCycle();
                }
            }
            return;

        case capoLogicParameter:
        {
            frame (index, v);
            capoLogicValue.store (n, std::memory_order_relaxed);
            int position = handPosition;
            if (n == 1 && position >= 15)
                position = 14;
            clampHandPosition (position);
            raiseGuiFlag (keyboardFlag);
            return;
        }

        case tabPlayParameter:
        case tabTrackParameter:
            // The player settles what the toggle and the track show: a start without a song
            // stays off, and a track outside the song or one this guitar cannot play keeps the
            // current one.
            frame (index, v);
            dispatchTabParameter (*this, index);
            return;

        case masterTune:
            frame (index, v);
            if (instrument != nullptr)
                instrument->masterTune = n;
            return;

        case maxVoicesParameter:
            frame (index, v);
            if (leavesHeavyWork())
            {
                deferred[(size_t) index].store (true, std::memory_order_release);
                deferredAny.store (true, std::memory_order_release);
            }
            else
                applyEngineWork (index);
            return;

        case velocitySensitivityParameter:
        {
            const float s = v / 100.0f;
            frame (index, s);
            if (instrument != nullptr)
            {
                instrument->velocityTable[0] = 0.0f;
                for (int k = 1; k < 128; ++k)
                    instrument->velocityTable[k] = (float) k / 127.0f * s + (1.0f - s);
            }
            return;
        }

        default:
            break;
    }

    frame (index, v);
    // The riff engine's own settings (metronome, swing, humanising, dice).
    if (index >= 18 && index <= 36)
        dispatchRiffParameter (*this, index);
}

//==============================================================================
void KORParameterList::dispatchRiffPlayback (int index, bool on)
{
    auto& p = *params[(size_t) index];

    if (index == riffSyncParameter)
    {
        // The grid and interval are handed to the audio thread with the riff engine's own road;
        // a riff that cannot be played keeps the grid as it was.
        if (riffer != nullptr)
            if (const auto* riff = riffer->getEditedRiff(); riff != nullptr && riff->isPlayable())
                riffer->setupGridFromRiff (on ? 1.0 : bpm / riff->tempo);
        frame (index, on ? 1.0f : 0.0f);
        return;
    }

    // Riff play: the riff engine joins or leaves the clock list at its next block; what is stored
    // is the state it will reach.
    bool running = riffer != nullptr && riffer->isPlaying();
    if (isEngineReady() && riffer != nullptr)
    {
        if (on)
        {
            savedPlayMode = getParameter (playModeParameter);
            savedAutoLegato = getParameter (autoLegatoParameter);
            setOtherParameter (tabPlayParameter, 0.0f);
            const auto* riff = riffer->getEditedRiff();
            const bool playable = riff == nullptr || riff->isPlayable();
            const double ratio = getParameter (riffSyncParameter) > 0.5f ? 1.0 : bpm / (riff != nullptr ? riff->tempo : 120.0);
            riffer->requestPlay (playable, ratio);
            running = playable;
        }
        else
        {
            riffer->requestPlay (false, 1.0);
            setOtherParameter (playModeParameter, savedPlayMode);
            setOtherParameter (autoLegatoParameter, savedAutoLegato);
            running = false;
        }
    }
    p.storeAndPublish (running ? 1.0f : 0.0f);
}

//==============================================================================
// Solo and mute of the four mixer channels (331..340). While one channel is soloed the solo
// and mute switches stay complementary; releasing the last solo gives the user's mutes back.
void KORParameterList::dispatchAmpRules (int index, bool on)
{
    if (index > allSolo && index < allMute)
        rememberedMute[(size_t) (index - cabinetMic1MuteParameter)] = on;
    if (! isEngineReady())
        return;

    auto isOn = [this] (int i) { return getParameter (i) > 0.5f; };
    auto write = [this] (int i, bool value)
    {
        params[(size_t) i]->storeAndPublish (value ? 1.0f : 0.0f);
        triggerControlUpdates (i, nullptr);
    };

    if (index == allSolo || index == allMute)
    {
        for (int k = 0; k < 4; ++k)
        {
            write (cabinetMic1SoloParameter + k, index == allSolo && on);
            write (cabinetMic1MuteParameter + k, index == allMute && on);
            rememberedMute[(size_t) k] = index == allMute && on;
        }
        write (index == allSolo ? allMute : allSolo, false);
        triggerControlUpdates (index, nullptr);
    }
    else
    {
        bool anySolo = false;
        for (int k = 0; k < 4; ++k)
            anySolo = anySolo || isOn (cabinetMic1SoloParameter + k);

        if (index < allSolo)
        {
            for (int k = 0; k < 4; ++k)
                write (cabinetMic1MuteParameter + k, anySolo ? ! isOn (cabinetMic1SoloParameter + k) : rememberedMute[(size_t) k]);
        }
        else if (anySolo)
        {
            for (int k = 0; k < 4; ++k)
                write (cabinetMic1SoloParameter + k, ! isOn (cabinetMic1MuteParameter + k));
        }
    }
    updateAmpChannelStatus();
}

void KORParameterList::updateAmpChannelStatus()
{
    if (auto* chain = dynamic_cast<VKGuitarAmpModule*> (ampModule))
        chain->updateAmpChannelStatus (*this);
}

//==============================================================================
void KORParameterList::detectPlayback (int numerator, int denominator, double position)
{
    followHostTransport (*this, numerator, denominator, position);
}

/*
 * Implements a note's life in a voice. prepare copies the sample, configuration and envelope,
 * derives per-frame envelope coefficients and stage lengths, and fixes the pitch. processFrame
 * then reads one frame through the subclass, applies the configurator hook, envelope, gains and
 * modulator, and advances the position. renderRun takes spans through renderSpan where the
 * configurator can describe its gains, and falls back to processFrame frame by frame. reset queues
 * a held file for the streaming thread's closeQueuedFiles and then starts any pending note;
 * VKMemoryVoice reads interleaved frames from memory.
 */
#include "engine/VKVoice.h"

#include "engine/VKConfigurator.h"
#include "engine/VKInstrument.h"
#include "engine/VKSample.h"
#include "engine/VKUtility.h"
#include "params/RelaxedAccess.h"
#include "engine/VKVoiceSpan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace
{
// Stamps start at 1, so the initial startStamp of 0 differs from every stamp a voice was given.
std::atomic<uint64_t> stampSequence { 0 };

// 1 - exp(-1 / (rate * seconds)); a zero time jumps in one frame.
float stageCoefficient (float rate, float seconds) noexcept
{
    const float frames = rate * seconds;
    // The negated test sends zero, negative and NaN frame counts to 1. For example, 48000 Hz ×
    // 0.01 s gives 480 frames and 1 - exp(-1/480) ≈ 0.00208 per frame.
    if (! (frames > 0.0f))
        return 1.0f;
    return 1.0f - std::exp (-1.0f / frames);
}

uint64_t stageLength (float rate, float seconds) noexcept
{
    // A zero time lasts one frame and a negative one zero frames; otherwise the count is
    // truncated, so 48000 × 0.5 gives 24000.
    if (seconds == 0.0f)
        return 1;
    const float frames = rate * seconds;
    return frames > 0.0f ? (uint64_t) frames : 0;
}
} // namespace

VKVoice::VKVoice (const VKInstrument* inst, Listener* voiceListener)
    : instrument (inst), listener (voiceListener), modulator (std::make_unique<VKVoiceModulator> (inst))
{
}

VKVoice::~VKVoice() = default;

void VKVoice::renewStartStamp() noexcept
{
    startStamp = stampSequence.fetch_add (1, std::memory_order_relaxed) + 1;
}

bool VKVoice::prepare (VKSample* newSample, VoiceConfig& newConfig, VKEnvelopeConfig& newEnvelope, int newSide, int newBus)
{
    // The check comes before anything is written, so a refused call leaves the voice as it was.
    if (newSample == nullptr || active)
        return false;

    {
        // The sample pointer is only swapped while sampleLock is held.
        const juce::ScopedLock sl (sampleLock);
        sample = newSample;
    }
    // Streamed databases keep their files open while loaded: a voice only counts itself as a
    // user and never opens a file on the audio thread.
    holdsSampleFile = usesSampleFile() && sample->addUserIfOpen();

    const float rate = instrument->sampleRate;
    position = newConfig.startPosition;
    // Source frames per engine frame: a 44100 Hz file at 48000 Hz gives 0.91875 before any pitch
    // change.
    rateRatio = (double) (sample->wavFile.sampleRate / rate);
    // The sample's tune is in cents, so 50 becomes 0.5 semitone, a ratio of about 1.0293.
    notePitch = VKUtility::pitchRatio ((float) relaxedLoad (sample->sampleInfo.tune) / 100.0f);

    config = newConfig;
    envelope = newEnvelope;
    releasing = false;
    attacking = true;
    envelopeValue = 0.0f;
    releaseRequested = false;

    auto& e = envelope;
    e.attackCoefficient = stageCoefficient (rate, e.attackTime);
    e.decayCoefficient = stageCoefficient (rate, e.decayTime);
    // Below -97 dB the sustain is treated as silence; -6 dB gives about 0.501.
    e.sustainLevel = e.sustainDB < -97.0f ? 0.0f : std::pow (10.0f, e.sustainDB / 20.0f);
    // With the pedal held, the release is stretched to 90 seconds, both here and in releaseLength.
    e.releaseCoefficient = stageCoefficient (rate, e.pedalHold ? 90.0f : e.releaseTime);
    e.fastReleaseCoefficient = stageCoefficient (rate, e.fastReleaseTime);
    e.holdLength = e.holdTime > 0.0f ? (uint64_t) (e.holdTime * rate) : 0;
    e.attackLength = stageLength (rate, e.attackTime);
    e.releaseLength = e.pedalHold ? (uint64_t) (rate * 90.0f) : stageLength (rate, e.releaseTime);
    e.fastReleaseLength = stageLength (rate, e.fastReleaseTime);
    stageCounter = 1.0;

    // The clamp keeps the index inside 0..127. After this line, config.velocity holds the table's
    // gain, not a velocity.
    const float velocity = std::clamp (config.velocity, 0.0f, 127.0f);
    config.velocity = instrument->velocityTable[(int) velocity];

    // The end is always the file's frame count, whatever newConfig carried.
    config.endPosition = sample->wavFile.numFrames;

    // The detune table starts at an A4 of 420 Hz.
    const int masterTune = instrument->masterTune;
    // Only 430..450 Hz, other than 440, detunes: 442 reads index 22. Any other value leaves the
    // pitch alone.
    if (masterTune != 440 && masterTune >= 430 && masterTune <= 450)
        notePitch *= VKUtility::pitchRatio ((float) VKUtility::MasterDetuneCents[masterTune - 420] / 100.0f);

    notePitch *= VKUtility::pitchRatio ((float) config.semitoneOffset);

    // This must follow every change to notePitch and rateRatio, since the step is their product.
    computeStep();

    side = newSide;
    bus = newBus;
    // active is set only after every field is in place, because the streaming thread reads it.
    active = true;
    renewStartStamp();
    return true;
}

double VKVoice::stepNow() const noexcept
{
    const float bend = config.followsPitchBend ? instrument->bendRatio.load (std::memory_order_relaxed) : 1.0f;
    const float factor = bend * instrument->vibratoRatio.load (std::memory_order_relaxed) * modulator->getPitchFactor();
    // With no bend, vibrato or modulation, this is rateRatio × notePitch, e.g. 0.91875 × 1.
    return (double) factor * (rateRatio * (double) notePitch);
}

void VKVoice::computeStep() noexcept
{
    step = stepNow();
}

void VKVoice::updateVoicePos()
{
    position += step;
}

float VKVoice::advanceEnvelope() noexcept
{
    envelopeValue = EnvelopeStage::of (envelope).next (envelopeValue, releasing, attacking, stageCounter);
    return envelopeValue;
}

bool VKVoice::processFrame (float* left, float* right)
{
    // An inactive voice returns false without writing the outputs.
    if (! active || sample == nullptr)
        return active;

    *left = 0.0f;
    *right = 0.0f;

    float l = 0.0f, r = 0.0f;
    // l and r start at zero, so positions the subclass does not read stay silent.
    processFrameHelper (position, &l, &r);

    if (auto* configurator = instrument->configurator)
        configurator->configVoiceSamples1 (l, r, sample, this);

    // The release aims below zero, at -0.587, so the level crosses zero in finitely many frames
    // and the voice then ends here.
    const float e = advanceEnvelope();
    if (e <= 0.0f)
    {
        reset();
        return false;
    }

    // Gain is envelope × velocity gain × sample gain.
    const float g = e * config.velocity * relaxedLoad (sample->sampleInfo.gain);
    *left = l * g;
    *right = r * g;

    // The move uses the step computed after the previous frame; the new step only applies to the
    // next move.
    updateVoicePos();
    computeStep();

    // Only loopMode 0 ends at endPosition; a voice whose stream broke off also ends here.
    if ((position >= (double) config.endPosition && sample->sampleInfo.loopMode == 0) || streamExhausted())
        reset();

    // The modulator still gets this frame when the voice has just ended, but the return is then
    // false.
    modulator->processFrame (*left, *right);
    return active;
}

bool VKVoice::rendersInRuns() const
{
    const auto* configurator = instrument->configurator;
    if (configurator == nullptr)
        return true;
    VKVoiceRunGains gains;
    // A voice with nothing sounding counts as describable, and so does one with no pending note.
    // Both are checked because a reset inside a run starts the pending note.
    const bool current = ! active || sample == nullptr || configurator->describeVoiceRun (sample, this, gains);
    const bool next = getPendingSample() == nullptr || configurator->describeVoiceRun (pendingSample, this, gains);
    return current && next;
}

void VKVoice::renderRun (float* toLeft, float* toRight, int numFrames)
{
    const auto* configurator = instrument->configurator;
    int t = 0;
    while (t < numFrames && active)
    {
        // Taken again after every span: a reset may have started the note a stolen voice carried.
        RunSetup setup;
        const bool described = sample != nullptr
                               && (configurator == nullptr || configurator->describeVoiceRun (sample, this, setup.gains));
        setup.modulated = modulator->isRunning();
        setup.step = stepNow();

        // renderSpan returns how many frames it wrote; 0 means the next frame must go through
        // processFrame.
        int done = described ? renderSpan (toLeft != nullptr ? toLeft + t : nullptr,
                                           toRight != nullptr ? toRight + t : nullptr, numFrames - t, setup)
                             : 0;
        if (done == 0)
        {
            float l = 0.0f, r = 0.0f;
            // A frame on which the voice ends is not added to the outputs.
            if (processFrame (&l, &r))
            {
                if (toLeft != nullptr)
                    toLeft[t] += l;
                if (toRight != nullptr)
                    toRight[t] += r;
            }
            done = 1;
        }
        t += done;
    }
}

void VKVoice::notifyStartRelease()
{
    // A held voice does not tell the configurator that it is releasing.
    if (config.held)
        return;
    if (auto* configurator = instrument->configurator)
        configurator->onVoiceStartRelease (this);
}

void VKVoice::startNormalRelease()
{
    if (! active || releasing)
        return;
    // The release curve starts from the level reached so far, with its frame count restarted.
    releaseStartLevel = envelopeValue;
    stageCounter = 1.0;
    releasing = true;
    notifyStartRelease();
}

void VKVoice::startFastRelease()
{
    if (! active || ! config.releasable)
        return;

    // The fast coefficient only ever speeds the release up, never slows it.
    if (envelope.fastReleaseCoefficient > envelope.releaseCoefficient)
        envelope.releaseCoefficient = envelope.fastReleaseCoefficient;

    releaseRequested = true;
    // An existing release shortens and restarts from the current level only if the fast length is
    // shorter. releaseRequested is set in either case.
    if (releasing)
    {
        if (envelope.fastReleaseLength < envelope.releaseLength)
        {
            envelope.releaseLength = envelope.fastReleaseLength;
            releaseStartLevel = envelopeValue;
            stageCounter = 1.0;
        }
        return;
    }

    envelope.releaseLength = envelope.fastReleaseLength;
    releaseStartLevel = envelopeValue;
    stageCounter = 1.0;
    releasing = true;
    notifyStartRelease();
}

void VKVoice::setQuickFastRelease()
{
    const float rate = instrument->sampleRate;
    envelope.fastReleaseTime = 0.001f;
    // At 48000 Hz, 1 ms gives 48 frames and a coefficient of 1 - exp(-1/48) ≈ 0.0206. Both
    // coefficients are set, so a later startFastRelease keeps this rate.
    const float coefficient = stageCoefficient (rate, 0.001f);
    envelope.releaseCoefficient = coefficient;
    envelope.fastReleaseCoefficient = coefficient;
    envelope.fastReleaseLength = (uint64_t) std::floor (0.001f * rate);
    if (releasing)
    {
        releaseStartLevel = envelopeValue;
        stageCounter = 1.0;
    }
}

void VKVoice::updateRelease (bool pedalHold)
{
    const float rate = instrument->sampleRate;
    envelope.pedalHold = pedalHold;
    // This neither restarts a running release nor changes its start level; only the rate and
    // length change.
    envelope.releaseCoefficient = stageCoefficient (rate, pedalHold ? 90.0f : envelope.releaseTime);
    envelope.releaseLength = pedalHold ? (uint64_t) (rate * 90.0f) : stageLength (rate, envelope.releaseTime);
}

void VKVoice::setPendingNote (VKSample* newSample, const VoiceConfig& newConfig, const VKEnvelopeConfig& newEnvelope,
                              int newSide, int newBus)
{
    // A second call overwrites the earlier pending note.
    pending = true;
    pendingSample = newSample;
    pendingConfig = newConfig;
    pendingEnvelope = newEnvelope;
    pendingSide = newSide;
    pendingBus = newBus;
}

void VKVoice::reset()
{
    if (sample != nullptr && holdsSampleFile)
    {
        holdsSampleFile = false;
        {
            const juce::ScopedLock sl (closeQueueLock);
            // A full queue keeps the file open until its database goes; it never grows here.
            if (closeQueueSize < closeQueueCapacity)
                closeQueue[closeQueueSize++] = sample;
        }
        // Closed at the streaming thread's next pass.
        instrument->requestStreamingService (slot);
    }

    // The state is cleared before the listener runs, so the listener sees an inactive voice.
    active = false;
    position = 0.0;
    step = 0.0;

    if (listener != nullptr)
        listener->onVoiceReset (this);

    if (pending)
    {
        // The pending note is taken out before prepare, which succeeds because active is now
        // false. A null pendingSample leaves the voice inactive.
        auto* next = pendingSample;
        pending = false;
        pendingSample = nullptr;
        prepare (next, pendingConfig, pendingEnvelope, pendingSide, pendingBus);
    }
}

void VKVoice::closeQueuedFiles()
{
    // The audio thread takes the lock in reset(): it is held only to take the queue over, never
    // across the system calls that close the files.
    VKSample* taken[closeQueueCapacity];
    int count = 0;
    {
        const juce::ScopedLock sl (closeQueueLock);
        count = closeQueueSize;
        // Copying under the lock and closing outside it keeps reset's wait short.
        std::copy (closeQueue, closeQueue + count, taken);
        closeQueueSize = 0;
    }
    for (int i = 0; i < count; ++i)
        taken[i]->closeFileIfNeeded();
}

int VKVoice::getCloseQueueSize() const
{
    const juce::ScopedLock sl (closeQueueLock);
    return closeQueueSize;
}

//==============================================================================
void VKMemoryVoice::processFrameHelper (double pos, float* left, float* right)
{
    // Negative and NaN positions leave the outputs untouched.
    if (! (pos >= 0.0))
        return;
    const auto i = (uint64_t) pos;
    const double f = pos - (double) i;
    // For example, position 10.25 gives frame 10 and f 0.25, so it is interpolated.
    if (f == 0.0 || std::abs (f) < positionEpsilon)
        getAudioSamples (i, left, right);
    else
        resample (i, (float) f, left, right);
}

void VKMemoryVoice::getAudioSamples (uint64_t frame, float* left, float* right)
{
    if (! active || sample == nullptr)
        return;
    // Frames past what memory holds, or past the file, leave the outputs untouched.
    const uint64_t frames = std::min<uint64_t> (sample->getMemoryFrames(), sample->wavFile.numFrames);
    if (frame >= frames)
        return;

    const auto& data = sample->memoryHead;
    // Stereo is interleaved (left at 2 × frame, right at 2 × frame + 1); mono is copied to both
    // sides.
    if (sample->wavFile.numChannels == 2)
    {
        *left = data.at ((size_t) (frame * 2));
        *right = data.at ((size_t) (frame * 2 + 1));
    }
    else
    {
        *left = *right = data.at ((size_t) frame);
    }
}

void VKMemoryVoice::resample (uint64_t frame, float f, float* left, float* right)
{
    if (! active || sample == nullptr)
        return;

    const auto& data = sample->memoryHead;
    const int channels = sample->wavFile.numChannels == 2 ? 2 : 1;
    const uint64_t held = std::min<uint64_t> (sample->getMemoryFrames(), sample->wavFile.numFrames);
    const uint64_t n = sample->wavFile.numFrames;

    // Points outside the frames held in memory read as silence.
    const auto point = [&] (uint64_t index, int channel) -> float
    {
        return index < held ? data.at ((size_t) (index * (uint64_t) channels + (uint64_t) channel)) : 0.0f;
    };

    float out[2] {};
    for (int c = 0; c < channels; ++c)
    {
        // Frame 0 takes 0 as the point before it. With n = 100, frame 98 is linear between 98 and
        // 99, and frame 99 extrapolates the slope from 98.
        const float ym1 = frame == 0 ? 0.0f : point (frame - 1, c);
        const float y0 = point (frame, c);
        if (frame + 2 == n)
        {
            const float y1 = point (frame + 1, c);
            out[c] = y0 + (y1 - y0) * f;
        }
        else if (frame + 1 == n)
        {
            out[c] = y0 + (y0 - ym1) * f;
        }
        else
        {
            out[c] = interpolate (ym1, y0, point (frame + 1, c), point (frame + 2, c), f);
        }
    }

    *left = out[0];
    *right = channels == 2 ? out[1] : out[0];
}

int VKMemoryVoice::renderSpan (float* toLeft, float* toRight, int count, const RunSetup& setup)
{
    if (! active || sample == nullptr)
        return 0;
    const auto& data = sample->memoryHead;
    // Frames whose four points lie inside what memory holds: never the first, never the last
    // three (those read silence or go linear at the sample's end).
    const uint64_t held = std::min<uint64_t> (data.frames, sample->wavFile.numFrames);
    // Every frame from 1 to held - 3 reads points up to frame + 2, which is at most held - 1.
    // Fewer than 4 frames leave no such frame.
    if (held < 4)
        return 0;
    const auto noExtras = [] (double) { return AfterStep {}; };
    const bool stereo = sample->wavFile.numChannels == 2;
    // The template is chosen by the storage type, 16-bit or float, and by the channel count. base
    // is 0 because memory starts at frame 0.
    if (data.shorts != nullptr)
        return stereo ? renderFrames<int16_t, 2> (data.shorts, 0, 1, held - 3, toLeft, toRight, count, setup, noExtras)
                      : renderFrames<int16_t, 1> (data.shorts, 0, 1, held - 3, toLeft, toRight, count, setup, noExtras);
    return stereo ? renderFrames<float, 2> (data.floats, 0, 1, held - 3, toLeft, toRight, count, setup, noExtras)
                  : renderFrames<float, 1> (data.floats, 0, 1, held - 3, toLeft, toRight, count, setup, noExtras);
}

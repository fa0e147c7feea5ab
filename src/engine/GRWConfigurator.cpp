/*
 * Shapes the voices and the mix of the instrument it registers itself with. Each voice gets a
 * start offset, an envelope and a pick-accent divisor when prepared, then per sample a group gain
 * and a divisor that glides toward the pick-attack ratio. The mic channels are mixed as DI or
 * mid/side stereo, and the amp, effects, pan and master follow. Release events raised off the
 * render thread wait in lock-free marks until the next configSoundMode call. Gains are read
 * through parameter smoothers, and settledValue lets a block use one constant instead.
 */
#include "engine/GRWConfigurator.h"
#include "engine/VKModControl.h"

#include "amp/SwitchableNodes.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "effects/VKFxModuleV1.h"
#include "engine/VKInstrument.h"
#include "engine/VKSample.h"
#include "engine/VKSamplePool.h"
#include "engine/VKUtility.h"
#include "params/KORParameterList.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
// Indexes into the parameter list's array.
enum Parameter
{
    mic1Volume = 0,
    mic2Volume = 1,
    masterVolume = 2,
    pan = 3,
    pickAttackRatio = 5,
    pickAttackHumanise = 6,
    doublingWidth = 8,
    doublingOn = 9,
    releaseGain = 10,
    effectGain = 11,
    fretNoiseGain = 12,
    soundMode = 282,
    holdPedal = 293,
    startTime = 307,
    attackTime = 308,
    decayTime = 309,
    sustainDB = 310,
    releaseTime = 311
};

constexpr int soundModeStereo = 0;
constexpr int soundModeDI = 1;
// One-pole coefficient for the pan balance: each frame moves 0.5% of the way to the target.
constexpr float smoothing = 0.005f;

bool in (int c, int low, int high) noexcept { return c >= low && c <= high; }

// Sounds that keep the sample's own attack: no pre-roll is skipped.
bool startsAtZero (int c) noexcept
{
    return in (c, 73, 82) || in (c, 86, 94) || in (c, 107, 115) || in (c, 121, 129);
}

// Release, effect and noise sounds: a fixed envelope, whatever the knobs say.
bool hasFixedEnvelope (int c) noexcept
{
    return in (c, 73, 83) || c == 85 || c == 106 || in (c, 116, 120) || c == 148 || c == 149;
}

// Picked articulations whose attack is shaped by the sample itself.
bool hasFixedAttack (int c) noexcept
{
    return in (c, 1, 9) || in (c, 46, 54) || in (c, 86, 94) || in (c, 107, 115) || in (c, 121, 129);
}

// Group IDs whose voices the hold pedal never holds.
bool ignoresPedal (int c) noexcept
{
    return c == 0 || in (c, 73, 79) || in (c, 83, 85) || c == 148 || c == 149;
}

bool hasPickAccent (int sampleGroup) noexcept
{
    return in (sampleGroup, 19, 27) || in (sampleGroup, 37, 45) || in (sampleGroup, 130, 138);
}

// Within 74–82, the only range groupGainParameter passes here, the factor is always 0.5.
float groupGainFactor (int c) noexcept
{
    if (in (c, 74, 82))
        return 0.5f;
    return 1.0f;
}

// Splits at every separator; empty fields between separators count. Returns the number of fields.
int splitFields (std::string_view text, char separator, std::string_view* out, int maxFields)
{
    // Fields past maxFields are counted but not stored, so a caller that compares the count with
    // its array size rejects a line with extra fields. E.g. "a-b--c" split on '-' gives 4 fields:
    // "a", "b", "", "c"; an empty text gives one empty field.
    int count = 0;
    for (;;)
    {
        const auto end = text.find (separator);
        if (count < maxFields)
            out[count] = text.substr (0, end);
        ++count;
        if (end == std::string_view::npos)
            return count;
        text.remove_prefix (end + 1);
    }
}

juce::String pickAttackText (std::string_view s)
{
    return juce::String::fromUTF8 (s.data(), (int) s.size());
}

int pickAttackNumber (std::string_view s)
{
    return pickAttackText (s).getIntValue();
}
} // namespace

//==============================================================================
void GRWConfigurator::VoiceMarks::mark (VKVoice* voice) noexcept
{
    // Claims the first empty slot with a compare-exchange, so concurrent markers never share a
    // slot; a failed exchange moves on to the next one. When the last slot is neither this voice
    // nor free, overflow tells the reader that a mark was lost and a full sweep is needed.
    for (auto& slot : slots)
    {
        VKVoice* expected = slot.load (std::memory_order_acquire);
        if (expected == voice)
            break;
        if (expected == nullptr && slot.compare_exchange_strong (expected, voice, std::memory_order_acq_rel))
            break;
        if (&slot == &slots.back())
            overflow.store (true, std::memory_order_release);
    }
    // Set even on overflow, so the reader's quick check still sees pending work.
    any.store (true, std::memory_order_release);
}

template <typename Fn>
void GRWConfigurator::VoiceMarks::takeAll (Fn&& fn) noexcept
{
    // any is cleared before the slots are emptied: a mark landing during the pass sets it again
    // and is taken on the next call, so it is never lost.
    if (! any.exchange (false, std::memory_order_acq_rel))
        return;
    for (auto& slot : slots)
        if (auto* voice = slot.exchange (nullptr, std::memory_order_acq_rel))
            fn (voice);
}

void GRWConfigurator::VoiceMarks::clear() noexcept
{
    for (auto& slot : slots)
        slot.store (nullptr, std::memory_order_relaxed);
    overflow.store (false, std::memory_order_relaxed);
    any.store (false, std::memory_order_release);
}

//==============================================================================
GRWConfigurator::GRWConfigurator (VKInstrument& inst, KORParameterList& params)
    : instrument (inst), parameters (params)
{
    // Each voice enters the list at most once, so it never grows on the audio thread.
    releaseList.reserve ((size_t) VKAudioModule::maxVoices);
    instrument.configurator = this;
}

GRWConfigurator::~GRWConfigurator()
{
    // The processor destroys the configurator before the instrument, whose voices are cut then.
    if (instrument.configurator == this)
        instrument.configurator = nullptr;
}

VKParam* GRWConfigurator::param (int index) const noexcept
{
    return parameters.params != nullptr ? parameters.params[index] : nullptr;
}

float GRWConfigurator::value (int index) const noexcept
{
    auto* p = param (index);
    return p != nullptr ? p->getCurrentValue() : 0.0f;
}

float GRWConfigurator::smoothed (int index) const noexcept
{
    auto* p = param (index);
    if (p == nullptr)
        return 0.0f;
    // Float kinds go through their smoother, and each read is one step of its filter (see
    // settledValue); other kinds return their current value.
    if (p->type == VKParam::kindFloat || p->type == VKParam::kindFloatLog)
        return static_cast<VKParamFloat*> (p)->getSmoothedValue();
    return p->getCurrentValue();
}

float GRWConfigurator::pickAttackRatio() const noexcept
{
    // Kept inside its range: the body level divides by it.
    return std::clamp (value (Parameter::pickAttackRatio), 1.0f, 3.0f);
}

void GRWConfigurator::noteRenderThread() const noexcept
{
    renderThread.store (std::this_thread::get_id(), std::memory_order_relaxed);
}

bool GRWConfigurator::onRenderThread() const noexcept
{
    // Before the first chunk nothing renders, so any caller may act at once.
    const auto id = renderThread.load (std::memory_order_relaxed);
    return id == std::thread::id() || id == std::this_thread::get_id();
}

//==============================================================================
void GRWConfigurator::configuratorInitOrReset()
{
    releaseList.clear();
    envelopeMarks.clear();
    releaseMarks.clear();
}

double GRWConfigurator::startPositionFor (int c, float rate, int startTimeMs) noexcept
{
    // Groups 1–18 and 46–63 start 40 ms in, rounded half up: 44100 × 0.04 + 0.5 = 1764.5,
    // truncated to 1764.
    if (in (c, 1, 18) || in (c, 46, 63))
        return std::trunc ((double) rate * 0.04 + 0.5);
    if (startsAtZero (c))
        return 0.0;
    // Other groups use the start-time knob in milliseconds: 10 ms at 44100 gives 441000 / 1000 +
    // 0.5, which truncates to 441.
    const float scaled = (float) startTimeMs * rate;
    return std::trunc ((double) scaled / 1000.0 + 0.5);
}

void GRWConfigurator::configVoicePreparation (VKVoice::VoiceConfig& config, VKSample* sample,
                                              VKEnvelopeConfig& envelope, VKCtrlExt& note, VKVoice* voice, int) const
{
    noteRenderThread();
    if (sample == nullptr)
        return;

    const int c = sample->sampleInfo.groupID;
    const float rate = instrument.getSampleRate();

    config.startPosition = startPositionFor (c, rate, (int) value (startTime));

    // The (int) casts drop fractional milliseconds before the floors apply: a 0 ms decay becomes
    // 20 ms, and a 0 ms release becomes 1 ms.
    const float decay = std::max ((float) (int) value (decayTime) / 1000.0f, 0.02f);
    const float release = std::max ((float) (int) value (releaseTime) / 1000.0f, 0.001f);
    if (hasFixedEnvelope (c))
    {
        envelope.attackTime = 0.005f;
        envelope.decayTime = 0.5f;
        envelope.sustainDB = 0.0f;
        envelope.releaseTime = 10.0f;
    }
    else
    {
        envelope.attackTime = hasFixedAttack (c) ? 0.005f
                                                 : std::max ((float) (int) value (attackTime) / 1000.0f, 0.001f);
        envelope.decayTime = decay;
        envelope.sustainDB = value (sustainDB);
        envelope.releaseTime = release;
    }
    envelope.fastReleaseTime = 0.05f;
    envelope.pedalHold = isOn (holdPedal) && ! ignoresPedal (c);
    // The note's start offset lengthens every attack, fixed ones included.
    envelope.attackTime += note.startOffset;

    config.gainDivisor = 1.0f;
    if (hasPickAccent (note.sampleGroup))
    {
        // k is one of -10..10, and each step moves the ratio by a tenth of the humanise amount.
        // E.g. with ratio 2, humanise 0.5 and k = 10, x is 2.5 and the divisor 0.8. A sample with
        // a pick position then plays its attack at 1.25 before gliding down to 1/2.
        const int k = (int) (VKUtility::random() % 21) - 10;
        const float ratio = pickAttackRatio();
        const float x = std::clamp (ratio + (float) k * value (pickAttackHumanise) / 10.0f, 1.0f, 3.0f);
        config.gainDivisor = ratio / x;
    }

    if (voice != nullptr && parameters.modControl != nullptr)
        parameters.modControl->onVoicePrepared (voice, config);
}

int GRWConfigurator::groupGainParameter (int c, float& factor) noexcept
{
    // factor defaults to 1. A return of -1 means the group has no gain knob, and its samples pass
    // at unit gain.
    factor = 1.0f;
    if (c == 0)
    {
        factor = 0.1f;
        return fretNoiseGain;
    }
    if (in (c, 74, 82))
    {
        factor = groupGainFactor (c);
        return releaseGain;
    }
    if (c == 73 || in (c, 83, 85) || c == 95 || c == 96 || c == 106 || in (c, 116, 120) || c == 148 || c == 149)
        return effectGain;
    return -1;
}

float GRWConfigurator::glideFactorFor (float rate) const noexcept
{
    // The exponential is recomputed only when the rate changes. At 44100 the coefficient is
    // exp(-2.2 / 132.3), about 0.983, which leaves about 11% of a step (e^-2.2) after 3 ms.
    if (rate != glideRate)
    {
        glideRate = rate;
        glideFactor = std::exp (-2.2f / rate / 0.003f); // 3 ms
    }
    return glideFactor;
}

void GRWConfigurator::configVoiceSamples1 (float& left, float& right, VKSample* sample, VKVoice* voice) const
{
    if (sample == nullptr || voice == nullptr)
        return;

    float factor = 1.0f;
    const int gainParameter = groupGainParameter (sample->sampleInfo.groupID, factor);
    const float g = gainParameter >= 0 ? smoothed (gainParameter) * factor : 1.0f;

    const float ratio = pickAttackRatio();
    // Without a pick position the body level applies from the first frame: the divisor is the
    // ratio itself, and the voice's humanised divisor is unused.
    float d = ratio;
    const int pickPosition = sample->sampleInfo.pickAttackPosition;
    if (pickPosition != 0)
    {
        auto& config = voice->getConfig();
        if (voice->getPosition() >= (double) pickPosition)
        {
            const float glide = glideFactorFor (instrument.getSampleRate());
            // Once the pick position is reached, the stored divisor moves toward the ratio on each
            // sample. It lives in the voice's config, so the glide continues across blocks.
            config.gainDivisor = (1.0f - glide) * ratio + glide * config.gainDivisor;
        }
        d = config.gainDivisor;
    }

    left = left * g * (1.0f / d);
    // Only the left input is used, and it is copied to both sides.
    right = left;
}

bool GRWConfigurator::settledValue (int index, float& settled) const noexcept
{
    auto* p = param (index);
    // A non-float parameter has no smoother, so its current value is always settled.
    if (p == nullptr || (p->type != VKParam::kindFloat && p->type != VKParam::kindFloatLog))
    {
        settled = smoothed (index);
        return true;
    }
    const auto& f = *static_cast<const VKParamFloat*> (p);
    // The very arithmetic of a read: once it returns the value it holds, every read does.
    const float next = f.smoothingInputGain * f.value.load() - f.smoothingFeedback * f.smoothedValue;
    settled = next;
    // Nothing is stored, so this check does not advance the smoother.
    return next == f.smoothedValue;
}

bool GRWConfigurator::describeVoiceRun (const VKSample* sample, const VKVoice*, VKVoiceRunGains& gains) const
{
    if (sample == nullptr)
        return false;

    float factor = 1.0f;
    const int gainParameter = groupGainParameter (sample->sampleInfo.groupID, factor);
    float g = 1.0f;
    if (gainParameter >= 0)
    {
        // A gain still gliding is read once per voice frame, in the order of the voices.
        float s = 0.0f;
        if (! settledValue (gainParameter, s))
            return false;
        g = s * factor;
    }

    // A true return describes the same transform configVoiceSamples1 applies per sample: gain,
    // pick ratio and a glide from the pick position, with the left input copied to both sides. A
    // null sample or a gliding gain returns false instead.
    gains.scales = true;
    gains.gain = g;
    gains.pickRatio = pickAttackRatio();
    gains.pickPosition = sample->sampleInfo.pickAttackPosition;
    gains.glide = gains.pickPosition != 0 ? glideFactorFor (instrument.getSampleRate()) : 0.0f;
    gains.leftToBoth = true;
    return true;
}

void GRWConfigurator::configSoundMode (std::vector<std::vector<std::vector<float>>>& buses, int numFrames,
                                      VKFxModuleV1* fx, int)
{
    noteRenderThread();
    // Marks left by other threads since the last block are applied before any audio of this block.
    applyMarkedVoices();

    if (buses.empty() || buses[0].empty() || numFrames <= 0)
        return;
    auto& bus = buses[0];
    float* left = bus[0].data();
    float* right = bus.size() > 1 ? bus[1].data() : nullptr;
    // Frames are clamped to the shortest channel, so a short buffer is never read past its end.
    numFrames = std::min (numFrames, (int) bus[0].size());
    if (right != nullptr)
        numFrames = std::min (numFrames, (int) bus[1].size());

    const int mode = (int) value (soundMode);
    // A missing right channel forces the DI path, so the stereo code below may use right freely.
    const bool asDI = isOn (doublingOn) || mode == soundModeDI || right == nullptr;

    if (asDI)
    {
        // A settled gain reads the same on every frame: one pass per channel.
        if (float g = 0.0f; settledValue (mic1Volume, g))
        {
            juce::FloatVectorOperations::multiply (left, g, numFrames);
            if (right != nullptr)
                juce::FloatVectorOperations::multiply (right, g, numFrames);
            return;
        }
        // mic1 is read twice per frame whether or not a right channel exists, so the smoother
        // steps the same number of times per frame either way.
        for (int i = 0; i < numFrames; ++i)
        {
            left[i] *= smoothed (mic1Volume);
            const float s = smoothed (mic1Volume);
            if (right != nullptr)
                right[i] *= s;
        }
        return;
    }
    if (mode != soundModeStereo)
        return;

    // A resting side path gives silence, and its delay holds silence.
    const bool sideRuns = fx != nullptr && fx->shapeStereoSide (right, numFrames);
    if (sideRuns)
        fx->stereoBuffer.beginBlock();

    // No side and settled gains (an idle instance): the mid alone, as the loop below gives it.
    if (float g1 = 0.0f, g2 = 0.0f; ! sideRuns && settledValue (mic1Volume, g1) && settledValue (mic2Volume, g2))
    {
        for (int i = 0; i < numFrames; ++i)
        {
            const float mid = left[i] * g1;
            left[i] = mid - 0.0f;
            right[i] = mid + 0.0f;
        }
        return;
    }

    for (int i = 0; i < numFrames; ++i)
    {
        const float g1 = smoothed (mic1Volume);
        const float g1Next = smoothed (mic1Volume);
        const float g2 = smoothed (mic2Volume);
        // Mid/side decode: the right channel holds the side, scaled by mic1 (its second read this
        // frame), by mic2 and by 0.5, then delayed. E.g. a mid of 0.4 and a d of 0.1 give left 0.3
        // and right 0.5.
        const float side = right[i] * g1Next * g2 * 0.5f;
        const float d = sideRuns ? fx->stereoBuffer.processSample (side) : 0.0f;
        const float mid = left[i] * g1;
        left[i] = mid - d;
        right[i] = mid + d;
    }
}

void GRWConfigurator::configInstAmp (float** channels, int, int numFrames, SwitchableAmpProcessor* amp)
{
    if (amp != nullptr && channels != nullptr && numFrames > 0)
        amp->process (numFrames, channels);
}

void GRWConfigurator::configInstFX1 (float** channels, int numChannels, int numFrames, VKFxModuleV1* fx) const
{
    if (fx == nullptr || channels == nullptr || numFrames <= 0)
        return;

    // Doubling passes the right channel through the doubling delay sample by sample; the width is
    // followed once per block.
    if (numChannels >= 2 && isOn (doublingOn))
    {
        fx->followDoublingWidth (value (doublingWidth));
        auto& ring = fx->doublingBuffer;
        ring.beginBlock();
        float* right = channels[1];
        for (int i = 0; i < numFrames; ++i)
            right[i] = ring.processSample (right[i]);
    }

    // The effect chain runs only on exactly two channels and only while active; otherwise the
    // input is merely noted.
    if (numChannels == 2 && fx->isActive())
    {
        juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numFrames);
        juce::dsp::ProcessContextReplacing<float> context (block);
        fx->process (context);
    }
    else
    {
        fx->noteInput (channels, numChannels, numFrames);
    }
}

void GRWConfigurator::balanceGains (float p, float& left, float& right) noexcept
{
    // The side opposite the pan is attenuated linearly: p = 50 gives 0.5 left and 1 right, and p =
    // -30 gives 1 left and 0.7 right.
    left = p > 0.0f ? 1.0f - p / 100.0f : 1.0f;
    right = p > 0.0f ? 1.0f : 1.0f + p / 100.0f;
}

void GRWConfigurator::startSmoothersAtValues() noexcept
{
    // The parameters the mix reads through smoothed() and settledValue(), no others: an idle
    // instance runs this on every block.
    for (const int index : { mic1Volume, mic2Volume, masterVolume, releaseGain, effectGain, fretNoiseGain })
        if (auto* p = param (index); p != nullptr && (p->type == VKParam::kindFloat || p->type == VKParam::kindFloatLog))
        {
            auto& f = *static_cast<VKParamFloat*> (p);
            f.smoothedValue = f.value.load();
        }
    balanceGains (value (pan), leftBalance, rightBalance);
}

void GRWConfigurator::configInstSamples1 (float& left, float& right) const
{
    float leftTarget, rightTarget;
    balanceGains (value (pan), leftTarget, rightTarget);
    // Per frame the balance moves 0.5% of the distance to its target, and the master gain is read
    // once per frame for both channels.
    leftBalance = smoothing * leftTarget + (1.0f - smoothing) * leftBalance;
    rightBalance = smoothing * rightTarget + (1.0f - smoothing) * rightBalance;

    left *= leftBalance;
    right *= rightBalance;
    const float m = smoothed (masterVolume);
    left *= m;
    right *= m;
}

//==============================================================================
void GRWConfigurator::configLiveVoiceEnvelope (VKVoice* voice, VKEnvelopeConfig::EnvType, float, int, int)
{
    if (voice == nullptr)
        return;
    // On the render thread the change applies at once; from any other thread it waits in a mark
    // until the next configSoundMode.
    if (onRenderThread())
        applyLiveRelease (voice);
    else
        envelopeMarks.mark (voice);
}

void GRWConfigurator::applyLiveRelease (VKVoice* voice)
{
    // The pedal is read when applied, so a late hand-over still gets the latest state.
    if (voice->isActive())
        voice->updateRelease (isOn (holdPedal));
}

void GRWConfigurator::onVoiceStartRelease (VKVoice* voice)
{
    if (voice == nullptr)
        return;
    if (onRenderThread())
        enterReleaseList (voice);
    else
        releaseMarks.mark (voice);
}

void GRWConfigurator::enterReleaseList (VKVoice* voice)
{
    if (std::find (releaseList.begin(), releaseList.end(), voice) != releaseList.end())
        return;

    // At the cap, the oldest listed voice not yet asked to release is hurried into a fast release
    // if it is active and releasable. That voice stays listed.
    if ((int) releaseList.size() >= releaseListCap)
    {
        auto oldest = std::find_if (releaseList.begin(), releaseList.end(),
                                    [] (const VKVoice* v) { return ! v->isReleaseRequested(); });
        if (oldest != releaseList.end())
        {
            auto* hurried = *oldest;
            // May come back here for that voice, which is listed already.
            if (hurried->isActive() && hurried->getConfig().releasable)
                hurried->startFastRelease();
        }
    }

    // The list never grows past its reserved capacity, so push_back never allocates; a voice that
    // finds the list full is not listed.
    if (releaseList.size() < releaseList.capacity())
        releaseList.push_back (voice);
}

void GRWConfigurator::applyMarkedVoices()
{
    envelopeMarks.takeAll ([this] (VKVoice* v) { applyLiveRelease (v); });
    // A voice that ended or restarted meanwhile no longer rings out.
    releaseMarks.takeAll ([this] (VKVoice* v) {
        if (v->isActive() && v->isReleasing())
            enterReleaseList (v);
    });

    auto& active = instrument.getAudioModule().getActiveVoices();
    // Overflow means some marks were lost, so every active voice is swept instead; the release
    // sweep skips voices that are still held.
    if (envelopeMarks.takeOverflow())
        for (auto* v : active)
            applyLiveRelease (v);
    if (releaseMarks.takeOverflow())
        for (auto* v : active)
            if (v->isActive() && v->isReleasing() && ! v->getConfig().held)
                enterReleaseList (v);
}

void GRWConfigurator::onVoiceReset (VKVoice* voice)
{
    auto it = std::find (releaseList.begin(), releaseList.end(), voice);
    if (it != releaseList.end())
        releaseList.erase (it);

    if (voice != nullptr && voice->getModulator().isRunning())
        voice->getModulator().stop();
    if (parameters.modControl != nullptr)
        parameters.modControl->removeVoice (voice);
}

//==============================================================================
bool GRWConfigurator::applyPickAttackTable (VKSamplePool& pool, const juce::String& libraryName,
                                            const juce::String& text)
{
    // One pass over the text: a table holds one line per sample of the library.
    const std::string all = text.toStdString();
    // Each line reads key|position with a four-field key. E.g. "Lib-3-2-5|1234" asks the pool for
    // "Lib", 3, 2 - 1 and 5 - 1, then sets that sample's pick position to 1234.
    std::string_view rest (all);
    for (;;)
    {
        const auto lineEnd = rest.find ('\n');
        auto line = rest.substr (0, lineEnd);
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);

        std::string_view entry[2], key[4];
        // A line with any other field count, an empty line included, or one naming no sample ends
        // the pass with false; the lines before it stay applied.
        if (splitFields (line, '|', entry, 2) != 2 || splitFields (entry[0], '-', key, 4) != 4)
            return false;

        auto* sample = pool.getSample (libraryName, pickAttackText (key[0]), pickAttackNumber (key[1]),
                                       pickAttackNumber (key[2]) - 1, pickAttackNumber (key[3]) - 1);
        if (sample == nullptr)
            return false;
        sample->sampleInfo.pickAttackPosition = pickAttackNumber (entry[1]);

        if (lineEnd == std::string_view::npos)
            return true;
        rest.remove_prefix (lineEnd + 1);
    }
}

bool GRWConfigurator::loadSampleHelper1 (std::string libraryName)
{
    const auto folder = VKProperty::readKey ("inst", juce::String (LocalAppInfo::getInstance().getAppName()), "InstDir")
                            .toString();
    const auto path = folder + "/attack-" + juce::String (libraryName) + ".dat";
    // Without a table every note takes its body level from the first frame.
    if (folder.isEmpty() || ! juce::File::isAbsolutePath (path))
        return true;
    const juce::File file (path);
    // A missing folder, file or pool is not an error: the result is true with no positions set.
    if (! file.existsAsFile())
        return true;

    auto* pool = VKSamplePool::getInstance();
    if (pool == nullptr)
        return true;
    return applyPickAttackTable (*pool, juce::String (libraryName), file.loadFileAsString());
}

/*
 * A tempo-synced, multi-tap stereo delay. Each VKDelayCore owns a pair of circular lines whose
 * used length is slaps × beat unit × grid factor × 60 / bpm seconds; it feeds the raw echo back
 * and sends its output through optional second-order low- and high-cut filters and pan and volume
 * gains. VKDelayV1 owns the taps, a mutex and a spread line. Set-up calls allocate lines outside
 * the lock and swap them in under it. render, under the same lock, gathers the activated, enabled
 * taps that have lines, sums them per frame and writes wet and send outputs scaled by the number
 * of taps summed. Metering history is folded after the lock is released.
 */
#include "effects/VKDelayV1.h"

#include <algorithm>
#include <cmath>

// Grid factors as the slapNames order shows them: six straight values halving from 1, then the
// same as triplets (2/3 of each) and as dotted values (1.5 times each).
const std::array<double, 18> VKDelayCore::vecCoeffDelay_ = {
    1.0, 0.5, 0.25, 0.125, 0.0625, 0.03125,
    2.0 / 3.0, 1.0 / 3.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 48.0,
    1.5, 0.75, 0.375, 0.1875, 0.09375, 0.046875
};

// The display name of each entry in vecCoeffDelay_, by the same index.
const char* const VKDelayCore::slapNames[18] = {
    "1", "2", "4", "8", "16", "32", "1T", "2T", "4T", "8T", "16T", "32T", "1D", "2D", "4D", "8D", "16D", "32D"
};

namespace
{
// A pass-through second-order section, so the filters' state has its final size from the start
// and a later design never makes them reallocate.
juce::dsp::IIR::Coefficients<float>::Ptr identity()
{
    // Coefficients in (b0, b1, b2, a0, a1, a2) order: b0 = a0 = 1 and the rest zero, so the output
    // equals the input.
    return new juce::dsp::IIR::Coefficients<float> (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

constexpr float filterPi = 3.1415927f;
constexpr float filterRoot2 = 1.4142271f;
} // namespace

//==============================================================================
VKDelayCore::VKDelayCore()
    : lowCutL (identity()), lowCutR (identity()), highCutL (identity()), highCutR (identity())
{
    // The right filters share the left's coefficient object, so one design serves both channels
    // while each filter keeps its own state.
    lowCutR.coefficients = lowCutL.coefficients;
    highCutR.coefficients = highCutL.coefficients;
    // Designs the filters and works out the line length for 44.1 kHz, unless the rate is already
    // that.
    setSampleRate (44100.0);
}

void VKDelayCore::ensureLines()
{
    // Capacity is maxDelaySeconds × rate, at least one frame. It is reallocated only when the size
    // changes, and fresh lines are all zeros, so they count as clean.
    const auto wanted = (size_t) std::max (1, (int) (maxDelaySeconds * sampleRate));
    if (lineL.size() != wanted)
    {
        lineL.assign (wanted, 0.0f);
        lineR.assign (wanted, 0.0f);
        linesClean = true;
    }
    recomputeLines();
}

void VKDelayCore::clearLines() noexcept
{
    // Twelve seconds a channel: lines nothing has run through since are left as they are.
    if (! linesClean)
    {
        std::fill (lineL.begin(), lineL.end(), 0.0f);
        std::fill (lineR.begin(), lineR.end(), 0.0f);
        linesClean = true;
    }
    // Filter state is reset even when the lines were already clean.
    for (auto* f : { &lowCutL, &lowCutR, &highCutL, &highCutR })
        f->reset();
}

void VKDelayCore::setSampleRate (double rate)
{
    if (rate == (double) sampleRate)
        return;
    sampleRate = (float) rate;
    initLowCutFilter();
    initHighCutFilter();
    // Existing lines are resized to the new rate's capacity; a tap without lines only gets its
    // length recomputed.
    if (hasLines())
        ensureLines();
    else
        recomputeLines();
}

void VKDelayCore::setBPM (double newBpm, int newBeatUnit) noexcept
{
    // A non-finite tempo becomes 60, and the clamp keeps the int cast in range; the result is then
    // truncated to 1..300. So 128.7 gives 128, NaN gives 60 and -5 gives 1.
    const int whole = (int) std::trunc (std::isfinite (newBpm) ? std::clamp (newBpm, -1.0e6, 1.0e6) : 60.0);
    bpm = (double) std::clamp (whole, 1, 300);
    beatUnit = newBeatUnit;
    recomputeLines();
}

void VKDelayCore::setSlaps (int n) noexcept
{
    slaps = n;
    recomputeLines();
}

void VKDelayCore::setGrid (int index) noexcept
{
    // Keeps the index inside the 18 grid factors.
    gridIndex = std::clamp (index, 0, (int) vecCoeffDelay_.size() - 1);
    recomputeLines();
}

void VKDelayCore::recomputeLines() noexcept
{
    // A host reporting a denominator of 0 (or nonsense) gives a line of one frame, never zero.
    const double seconds = (double) slaps * ((double) beatUnit * vecCoeffDelay_[(size_t) gridIndex]) * 60.0 / bpm;
    delaySeconds = (float) seconds;
    const float frames = delaySeconds * sampleRate;
    // Under one frame or not finite gives 1. Very large values are capped at 2e9 before the cast,
    // then at the lines' capacity when lines exist.
    int length = frames >= 1.0f && std::isfinite (frames) ? (int) std::min (frames, 2.0e9f) : 1;
    if (capacity() > 0)
        length = std::min (length, capacity());
    lengthSamples = std::max (1, length);
    // Clears the part now in use and restarts at 0, so echoes spaced for the old length do not
    // play at the new one.
    if (hasLines())
    {
        std::fill (lineL.begin(), lineL.begin() + lengthSamples, 0.0f);
        std::fill (lineR.begin(), lineR.begin() + lengthSamples, 0.0f);
    }
    writePos = 0;
}

void VKDelayCore::initLowCutFilter()
{
    const float f = lowCutHz;
    if (f <= 0.0f || sampleRate <= 0.0f)
        return;
    // Bilinear design with k = tan(π·f / fs); f = 100 Hz at 44.1 kHz gives k ≈ 0.00712. The
    // numerator c·(1, -2, 1) makes it a high-pass. A zero or negative frequency keeps the previous
    // design.
    const float k = std::tan (f * filterPi / sampleRate);
    const float c = 1.0f / (1.0f + filterRoot2 * k + k * k);
    lowCutL.coefficients = new juce::dsp::IIR::Coefficients<float> (c, -2.0f * c, c, 1.0f, 2.0f * c * (k * k - 1.0f),
                                                                     c * (1.0f - filterRoot2 * k + k * k));
    lowCutR.coefficients = lowCutL.coefficients;
}

void VKDelayCore::initHighCutFilter()
{
    const float f = highCutHz;
    if (f <= 0.0f || sampleRate <= 0.0f)
        return;
    const float k = std::tan (f * filterPi / sampleRate);
    // Same design with cc = 1/k and numerator c·(1, 2, 1), which makes it a low-pass.
    const float cc = 1.0f / k;
    const float c = 1.0f / (1.0f + filterRoot2 * cc + cc * cc);
    highCutL.coefficients = new juce::dsp::IIR::Coefficients<float> (c, 2.0f * c, c, 1.0f, 2.0f * c * (1.0f - cc * cc),
                                                                      c * (1.0f - filterRoot2 * cc + cc * cc));
    highCutR.coefficients = highCutL.coefficients;
}

void VKDelayCore::process (float* left, float* right) noexcept
{
    int p = writePos;
    // The slot at writePos holds what was written lengthSamples frames ago: that is the echo read
    // out before the input plus fed-back echo overwrites it. Lines must exist, with writePos below
    // lengthSamples.
    float echoL = lineL[(size_t) p], echoR = lineR[(size_t) p];
    const float fb = feedbackGain.load (std::memory_order_relaxed);
    // What goes back into the line is the unfiltered echo: every repeat has the first's spectrum.
    lineL[(size_t) p] = fb * echoL + *left;
    lineR[(size_t) p] = fb * echoR + *right;
    ++p;
    if (lowCutOn.load (std::memory_order_relaxed))
    {
        echoL = lowCutL.processSample (echoL);
        echoR = lowCutR.processSample (echoR);
    }
    if (highCutOn.load (std::memory_order_relaxed))
    {
        echoL = highCutL.processSample (echoL);
        echoR = highCutR.processSample (echoR);
    }
    // The output is only the echo, filtered, panned and scaled; the dry input is not in it.
    const float w = wetGain.load (std::memory_order_relaxed);
    *left = echoL * panGainL.load (std::memory_order_relaxed) * w;
    *right = echoR * panGainR.load (std::memory_order_relaxed) * w;
    // Wraps at the used length, not at the capacity of the lines.
    writePos = p >= lengthSamples ? 0 : p;
}

// Mono path: only the left line, the left filters and the left pan gain.
float VKDelayCore::processLeft (float in) noexcept
{
    int p = writePos;
    float echo = lineL[(size_t) p];
    lineL[(size_t) p] = feedbackGain.load (std::memory_order_relaxed) * echo + in;
    ++p;
    if (lowCutOn.load (std::memory_order_relaxed))
        echo = lowCutL.processSample (echo);
    if (highCutOn.load (std::memory_order_relaxed))
        echo = highCutL.processSample (echo);
    writePos = p >= lengthSamples ? 0 : p;
    return echo * panGainL.load (std::memory_order_relaxed) * wetGain.load (std::memory_order_relaxed);
}

void VKDelayCore::setFeedback (float percent) noexcept
{
    feedbackPercent = percent;
    // Percent to fraction: 50 gives 0.5.
    feedbackGain = (float) ((double) percent * 0.01);
}

void VKDelayCore::setPan (float percent) noexcept
{
    panPercent = percent;
    const float q = 0.01f * percent;
    // Panning right lowers only the left gain: 25 gives L 0.75 and R 1, and -25 gives L 1 and R
    // 0.75. abs keeps the gains non-negative beyond ±100.
    if (percent > 0.0f)
    {
        panGainL = std::abs (1.0f - q);
        panGainR = 1.0f;
    }
    else
    {
        panGainL = 1.0f;
        panGainR = std::abs (1.0f + q);
    }
    panValue = percent;
}

void VKDelayCore::setVolumeGain (float db) noexcept
{
    volumeDb = db;
    // -100 dB or less mutes the tap.
    wetGain = VKDelayV1::linear (db);
}

//==============================================================================
VKDelayHistory::VKDelayHistory() = default;

void VKDelayHistory::updateHistoryStereo (float inL, float inR, float wetL, float wetR, float sendL, float sendR, float gain) noexcept
{
    inLeft.fold (inL);
    inRight.fold (inR);
    // The wet rings also get the send gain g that render applied.
    wetLeft.fold (wetL, gain);
    wetRight.fold (wetR, gain);
    sendLeft.fold (sendL);
    sendRight.fold (sendR);
    // When inLeft's counter says a point is due, all six rings close together so they stay
    // aligned.
    if (inLeft.tick())
    {
        inLeft.insert();
        inRight.insert();
        wetLeft.insert();
        wetRight.insert();
        sendLeft.insert();
        sendRight.insert();
    }
}

void VKDelayHistory::updateHistoryMono (float in, float wet, float send, float gain) noexcept
{
    inLeft.fold (in);
    wetLeft.fold (wet, gain);
    sendLeft.fold (send);
    if (inLeft.tick())
    {
        inLeft.insert();
        wetLeft.insert();
        sendLeft.insert();
    }
}

void VKDelayHistory::clear() noexcept
{
    inLeft.clear();
    inRight.clear();
    wetLeft.clear();
    wetRight.clear();
    sendLeft.clear();
    sendRight.clear();
}

//==============================================================================
float VKDelayV1::linear (float db) noexcept
{
    // -6 dB gives about 0.501.
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

VKDelayV1::VKDelayV1()
{
    for (auto& t : taps)
        t = std::make_unique<VKDelayCore>();
    sampleRate = 44100.0f;
    spreadLine.changeSampleRate (sampleRate);
    spreadLine.reset();
    // Both sends start at -9 dB unless sendLocked is already set.
    setSendLevel (-9.0f);
    setReverbSendLevel (-9.0f);
}

VKDelayV1::~VKDelayV1() = default;

void VKDelayV1::setSampleRate (float rate)
{
    if (rate == sampleRate)
        return;
    // Held so render never sees a tap half-way through a rate change.
    const std::lock_guard<FxMutex> lock (mutex);
    sampleRate = rate;
    for (auto& t : taps)
        t->setSampleRate (rate);
    spreadLine.changeSampleRate (rate);
}

void VKDelayV1::updateBPM (double bpm, int beatUnit) noexcept
{
    const std::lock_guard<FxMutex> lock (mutex);
    // Kept so a tap that gets lines later can be set to the current tempo by makeLines.
    lastBpm = bpm;
    lastBeatUnit = beatUnit;
    for (auto& t : taps)
        t->setBPM (bpm, beatUnit);
}

void VKDelayV1::setGrid (int index)
{
    const std::lock_guard<FxMutex> lock (mutex);
    for (auto& t : taps)
        t->setGrid (index);
}

void VKDelayV1::setTapSlaps (int tap, int n)
{
    if (tap < 0 || tap >= numTaps)
        return;
    const std::lock_guard<FxMutex> lock (mutex);
    taps[(size_t) tap]->setSlaps (n);
}

void VKDelayV1::makeLines (VKDelayCore& t)
{
    // Made here, on the set-up side; the rendering only walks taps in use, and this one is not in
    // use while it has no lines.
    std::vector<float> l ((size_t) std::max (1, (int) (VKDelayCore::maxDelaySeconds * t.sampleRate)), 0.0f);
    std::vector<float> r (l.size(), 0.0f);
    const std::lock_guard<FxMutex> lock (mutex);
    t.lineL.swap (l);
    t.lineR.swap (r);
    t.linesClean = true;
    // Recomputes the length against the new capacity and clears the part in use.
    t.setBPM (lastBpm, lastBeatUnit);
    // An activated, enabled tap is in use from the moment it has lines: the count and the gains
    // change with them, not at the caller's next count.
    updateInstanceNumber_();
}

void VKDelayV1::setTapActivated (int tap, bool on)
{
    if (tap < 0 || tap >= numTaps)
        return;
    auto& t = *taps[(size_t) tap];
    // makeLines takes the mutex itself, so it runs before this function locks.
    if (on && wouldMakeLines (tap))
        makeLines (t);
    const std::lock_guard<FxMutex> lock (mutex);
    t.activated = on;
    updateInstanceNumber_();
}

void VKDelayV1::setSwitchedOn (bool on)
{
    // Which taps want lines is read under the lock (another thread may switch a tap meanwhile);
    // the lines are made outside it.
    std::array<bool, numTaps> wanting {};
    {
        const std::lock_guard<FxMutex> lock (mutex);
        switchedOn = on;
        for (size_t i = 0; i < taps.size(); ++i)
            wanting[i] = on && taps[i]->activated && ! taps[i]->hasLines();
    }
    for (size_t i = 0; i < taps.size(); ++i)
        if (wanting[i])
            makeLines (*taps[i]);
    const std::lock_guard<FxMutex> lock (mutex);
    updateInstanceNumber_();
}

// For a tap index, asks whether switching it on would allocate, which needs the rack switched on
// and no lines yet. For a negative index, asks whether any activated tap still lacks lines.
bool VKDelayV1::wouldMakeLines (int tap) const noexcept
{
    const std::lock_guard<FxMutex> lock (mutex);
    if (tap >= 0)
        return tap < numTaps && switchedOn && ! taps[(size_t) tap]->hasLines();
    for (auto& t : taps)
        if (t->activated && ! t->hasLines())
            return true;
    return false;
}

void VKDelayV1::setTapEnabled (int tap, bool on)
{
    if (tap < 0 || tap >= numTaps)
        return;
    const std::lock_guard<FxMutex> lock (mutex);
    taps[(size_t) tap]->enabled = on;
    updateInstanceNumber_();
}

void VKDelayV1::setSendLevel (float db) noexcept
{
    // While sendLocked is set, both send setters do nothing.
    if (sendLocked.load())
        return;
    sendDb = db;
}

void VKDelayV1::setReverbSendLevel (float db) noexcept
{
    if (sendLocked.load())
        return;
    reverbSendDb = db;
}

void VKDelayV1::setTapFeedback (int tap, float percent) noexcept
{
    // Indices out of range are ignored without taking the mutex.
    if (tap >= 0 && tap < numTaps)
        taps[(size_t) tap]->setFeedback (percent);
}

void VKDelayV1::setTapPan (int tap, float percent) noexcept
{
    if (tap >= 0 && tap < numTaps)
        taps[(size_t) tap]->setPan (percent);
}

void VKDelayV1::setTapVolume (int tap, float db) noexcept
{
    if (tap >= 0 && tap < numTaps)
        taps[(size_t) tap]->setVolumeGain (db);
}

void VKDelayV1::setTapLowCutEnabled (int tap, bool on) noexcept
{
    if (tap >= 0 && tap < numTaps)
        taps[(size_t) tap]->setLowCutEnabled (on);
}

void VKDelayV1::setTapHighCutEnabled (int tap, bool on) noexcept
{
    if (tap >= 0 && tap < numTaps)
        taps[(size_t) tap]->setHighCutEnabled (on);
}

void VKDelayV1::setTapLowCutFrequency (int tap, float hz)
{
    if (tap < 0 || tap >= numTaps)
        return;
    // Under the lock because render reads the coefficients while it filters.
    const std::lock_guard<FxMutex> lock (mutex);
    taps[(size_t) tap]->lowCutHz = hz;
    taps[(size_t) tap]->initLowCutFilter();
}

void VKDelayV1::setTapHighCutFrequency (int tap, float hz)
{
    if (tap < 0 || tap >= numTaps)
        return;
    const std::lock_guard<FxMutex> lock (mutex);
    taps[(size_t) tap]->highCutHz = hz;
    taps[(size_t) tap]->initHighCutFilter();
}

void VKDelayV1::updateInstanceNumber_()
{
    // activatedCount counts every activated tap; inUseCount counts only the ones render would run.
    // Callers hold the mutex.
    int activatedTaps = 0, n = 0;
    for (auto& t : taps)
    {
        activatedTaps += t->activated ? 1 : 0;
        n += t->activated && t->enabled && t->hasLines() ? 1 : 0;
    }
    activatedCount = activatedTaps;
    // The spread line is reset when going from at most one tap in use to two or more, since render
    // uses it only from two taps on.
    if (n >= 2 && inUseCount.load() <= 1)
        spreadLine.reset();
    inUseCount.store (n, std::memory_order_release);
}

void VKDelayV1::clearLines() noexcept
{
    const std::lock_guard<FxMutex> lock (mutex);
    for (auto& t : taps)
        t->clearLines();
    spreadLine.reset();
}

void VKDelayV1::render (const float* const* in, int numChannels, int n, float* const* wet, float* const* send) noexcept
{
    float g = 0.0f;
    {
        const std::lock_guard<FxMutex> lock (mutex);
        int count = 0;
        for (auto& t : taps)
            if (t->activated && t->enabled && t->hasLines())
            {
                // Marks the lines as used, so the next clearLines zeroes them.
                t->linesClean = false;
                activeTaps[(size_t) count++] = t.get();
            }
        longestLine = 0;
        for (int k = 0; k < count; ++k)
            longestLine = std::max (longestLine, activeTaps[(size_t) k]->lengthSamples);
        if (spreadLine.needsResize())
            spreadLine.resize();
        // The sum is scaled by the taps it really adds up, whatever the set-up side counted last.
        g = sendGainOver (count);
        const float gR = reverbSendGainOver (count);

        if (numChannels == 2)
        {
            // Only with two or more taps does the right input go through spreadLine.
            const bool spread = count >= 2;
            if (spread)
                spreadLine.beginBlock();
            for (int i = 0; i < n; ++i)
            {
                const float xL = in[0][i];
                const float xR = spread ? spreadLine.processSample (in[1][i]) : in[1][i];
                float sumL = 0.0f, sumR = 0.0f;
                for (int k = 0; k < count; ++k)
                {
                    // Each tap starts from the same input frame; its process overwrites l and r
                    // with its echo.
                    float l = xL, r = xR;
                    activeTaps[(size_t) k]->process (&l, &r);
                    sumL += l;
                    sumR += r;
                }
                // wet and send are the same sum, scaled by the send gain and the reverb send gain
                // respectively.
                wet[0][i] = g * sumL;
                wet[1][i] = g * sumR;
                send[0][i] = sumL * gR;
                send[1][i] = sumR * gR;
            }
        }
        else if (numChannels == 1)
        {
            // Mono leaves out the spread line and sums the taps' left paths.
            for (int i = 0; i < n; ++i)
            {
                float sum = 0.0f;
                for (int k = 0; k < count; ++k)
                    sum += activeTaps[(size_t) k]->processLeft (in[0][i]);
                wet[0][i] = g * sum;
                send[0][i] = sum * gR;
            }
        }
    }

    // History is folded outside the lock, from the outputs already written.
    if (! historyEnabled.load (std::memory_order_relaxed))
        return;
    if (numChannels == 2)
        for (int i = 0; i < n; ++i)
            history.updateHistoryStereo (in[0][i], in[1][i], wet[0][i], wet[1][i], send[0][i], send[1][i], g);
    else if (numChannels == 1)
        for (int i = 0; i < n; ++i)
            history.updateHistoryMono (in[0][i], wet[0][i], send[0][i], g);
}

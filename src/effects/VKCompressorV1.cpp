/*
 * Compresses audio in place, one frame at a time. processChunk first adopts any newly published
 * gain-curve table, then splits the block into pieces no longer than the history buffers and runs
 * one of four runChunk instantiations chosen by the auto-release and RMS switches. runChunk takes
 * one detector value per frame from the louder channel, gets a single gain from computeGain,
 * applies it to both channels and records input, output and gain for the metering rings. Parameter
 * setters move the curve's pivot points under pointsLock and rebuild a lookup table. publishTable
 * hands that table over through pendingTable; the audio thread swaps it into currentTable and
 * parks the old one in a retired slot that the next publisher frees.
 */
#include "effects/VKCompressorV1.h"

#include <algorithm>
#include <cmath>

namespace
{
// Length of the per-chunk sample buffers; processChunk uses their size as the longest piece it
// compresses at once.
constexpr int chunkFrames = 512;

// Linear level to dB, floored at -100. Zero or negative input and anything quieter than -100 dB
// give -100: 0.5 gives about -6.02, and 1e-6 gives -120, so -100.
double levelDb (double level) noexcept
{
    if (level > 0.0)
    {
        const double db = 20.0 * std::log10 (level);
        if (db > -100.0)
            return db;
    }
    return -100.0;
}
} // namespace

//==============================================================================
CompHistory::CompHistory()
    : inSamples ((size_t) chunkFrames), outSamples ((size_t) chunkFrames), gainSamples ((size_t) chunkFrames)
{
    // One point per chunk at most (588 > 512), but keep room so the first use never allocates.
    positions.reserve (8);
}

// All five rings are cut at the same frame indices, the ones left in positions by
// inLeft.checkAndInsert, so their points stay aligned with each other.
void CompHistory::updateHistoryStereo (int n)
{
    channels = 2;
    inLeft.checkAndInsert (n, positions);
    // k is shared by every call of the lambda, so each frame is folded exactly once. With n = 512
    // and positions {300}, frames 0..300 are folded, the points close, then frames 301..511 are
    // folded.
    int k = 0;
    const auto foldUpTo = [&] (int last) {
        for (; k <= last; ++k)
        {
            inLeft.fold (inSamples[(size_t) k].first);
            inRight.fold (inSamples[(size_t) k].second);
            outLeft.fold (outSamples[(size_t) k].first);
            outRight.fold (outSamples[(size_t) k].second);
            grRing.fold (gainSamples[(size_t) k]);
        }
    };
    // A point closes only after the frame at its position has been folded into it.
    for (const int p : positions)
    {
        foldUpTo (p);
        inLeft.insert();
        inRight.insert();
        outLeft.insert();
        outRight.insert();
        // Last: a reader that finds a gain point finds the matching level points waiting.
        grRing.insert();
    }
    // The frames after the last position stay in the open points and carry over into the next
    // chunk.
    foldUpTo (n - 1);
}

void CompHistory::updateHistoryMono (int n)
{
    // Tells the reader that only the left rings carry data.
    channels = 1;
    inLeft.checkAndInsert (n, positions);
    int k = 0;
    const auto foldUpTo = [&] (int last) {
        for (; k <= last; ++k)
        {
            inLeft.fold (inSamples[(size_t) k].first);
            outLeft.fold (outSamples[(size_t) k].first);
            grRing.fold (gainSamples[(size_t) k]);
        }
    };
    for (const int p : positions)
    {
        foldUpTo (p);
        inLeft.insert();
        outLeft.insert();
        grRing.insert();
    }
    foldUpTo (n - 1);
}

// Leaves the per-chunk sample buffers and positions untouched; only the rings' contents go.
void CompHistory::clearRings() noexcept
{
    inLeft.clear();
    inRight.clear();
    outLeft.clear();
    outRight.clear();
    grRing.clear();
}

//==============================================================================
CompCore::CompCore()
{
    // Starting times, which setAttack and setRelease later replace. The manual times are divided
    // by the envelope's stretch constants.
    manualSmoother.setAttack (0.04 / CfAttRelEnvelope::attackStretch);
    manualSmoother.setRelease (0.25 / CfAttRelEnvelope::releaseStretch);
    peakDetector.setAttack (0.001);
    peakDetector.setRelease (0.001);
    rmsDetector.setAttack (0.001);
    rmsDetector.setRelease (0.001);
    // In auto-release mode computeGain overwrites this release on every frame.
    autoSmoother.setAttack (1.0 / CfAttRelEnvelope::attackStretch);
    autoSmoother.setRelease (5000.0 / CfAttRelEnvelope::releaseStretch);
}

// The crest values restart at a tiny positive value rather than zero, so crestPeak / crestAverage
// never divides by zero.
void CompCore::clearState() noexcept
{
    gain = 1.0;
    level = 0.0;
    meanSquare = 0.0;
    crestPeak = 0.000001;
    crestAverage = 0.000001;
    autoGainState = 1.0;
}

template <bool autoRelease, bool rms>
double CompCore::computeGain (double v) noexcept
{
    // Both smoothers share one code path; only the coefficients differ.
    const auto* smoother = autoRelease ? &autoSmoother : &manualSmoother;

    if constexpr (autoRelease)
    {
        // The more transient the signal (high crest factor), the faster the release.
        const double k = crestFollower.getCoeff();
        // crestPeak jumps to any higher v and otherwise decays toward it, while crestAverage
        // follows v smoothly. With scale 500, a crest ratio of 5 and a 1 ms attack, the release is
        // 99 ms; a steady signal (ratio 1) gives 499 ms. A non-positive result becomes a tiny
        // release.
        crestPeak = std::max (crestPeak + k * (v - crestPeak), v);
        crestAverage = crestAverage + k * (v - crestAverage);
        const double r = (double) autoReleaseScale / (crestPeak / crestAverage) - (double) attackMs.load (std::memory_order_relaxed);
        autoSmoother.setRelease (r > 0.0 ? r : 0.000001);
    }

    double levelInDb;
    if constexpr (rms)
    {
        // One-pole filter on the mean square: it uses the attack coefficient while the input rises
        // above it and the release coefficient otherwise.
        const double c = v > meanSquare ? rmsDetector.attack.getCoeff() : rmsDetector.release.getCoeff();
        meanSquare = c * v + (1.0 - c) * meanSquare;
        level = std::sqrt (meanSquare);
    }
    else
    {
        level = peakDetector.follow (level, v);
    }
    levelInDb = levelDb (level);

    double s = 1.0;
    // With no table yet, or with a level below the table's first x, the static gain is 1: no
    // compression.
    if (table != nullptr && levelInDb > tableLowDb)
        s = VKCompressorV1::staticGain (*table, levelInDb);

    // Attack when the gain has to fall, release when it recovers.
    const double c = s < gain ? smoother->attack.getCoeff() : smoother->release.getCoeff();
    gain = c * s + (1.0 - c) * gain;

    // Manual make-up: the smoothed gain times the linear make-up set by setMakeupGain.
    if (! autoGain.load (std::memory_order_relaxed))
        return (float) (gain * makeupGain.load (std::memory_order_relaxed));

    // Automatic make-up: give back the gain's deviation from its slow average, but never lift the
    // frame's larger sample above full scale.
    float inDb = -100.0f;
    if (v > 0.0)
    {
        // For RMS, v is already a square, so 10·log10 gives the same dB scale as 20·log10 of a
        // magnitude.
        const float d = rms ? 10.0f * std::log10 ((float) v) : 20.0f * std::log10 ((float) v);
        inDb = d > -100.0f ? d : -100.0f;
    }
    // autoGainReference is half the curve's reduction at 0 dB. With threshold -18 and ratio 4 it
    // is 0.75 × -18 × 0.5 = -6.75, so gDb is the gain measured against that.
    const double gDb = levelDb (gain) - autoGainReference.load (std::memory_order_relaxed);
    const double candidate = autoGainState + (gDb - autoGainState) * autoGainFollower.getCoeff();
    // inDb + gDb − state is the frame's output level. If the slow candidate would put it above 0
    // dB, the state is set so that it lands exactly at 0 dB.
    if ((gDb - candidate) + inDb > 0.0)
        autoGainState = inDb + gDb;
    else
        autoGainState = candidate;
    const double outDb = gDb - autoGainState;
    // An output of -100 dB or less mutes the frame.
    return (float) (outDb > -100.0 ? std::pow (10.0, outDb / 20.0) : 0.0);
}

//==============================================================================
VKCompressorV1::VKCompressorV1()
{
    // Default curve with a hard knee over -60..0 dB: unity up to the -18 dB threshold, then 0 dB
    // maps to -18 − (-18/4) = -13.5, the 4:1 slope that matches the default ratio and threshold.
    auto generator = std::make_unique<PathGenerator>();
    generator->kneeWidth = 0.0f;
    generator->kneeHalfWidth = 0.0f;
    generator->xMin = -60.0f;
    generator->xMax = 0.0f;
    curve.setGenerator (std::move (generator));
    curve.addPoint (-60.0f, -60.0f);
    curve.addPoint (-18.0f, -18.0f);
    curve.addPoint (0.0f, -18.0f - -18.0f / 4.0f);
    curve.updatePivotPoints();
    // The table is only pending here; the first processChunk adopts it.
    publishTableFromCurve();
}

VKCompressorV1::~VKCompressorV1()
{
    // Frees every table still owned: the pending one, both retired slots and the one in use.
    delete pendingTable.exchange (nullptr);
    for (auto& retired : retiredTables)
        delete retired.exchange (nullptr);
    delete currentTable;
}

void VKCompressorV1::setSampleRate (float sr)
{
    sampleRate = sr;
    peakDetector.setSampleRate (sr);
    rmsDetector.setSampleRate (sr);
    manualSmoother.setSampleRate (sr);
    autoGainFollower.setSampleRate (sr);
    crestFollower.setSampleRate (sr);
    autoSmoother.setSampleRate (sr);
}

void VKCompressorV1::setAttack (float ms)
{
    // attackMs also enters the per-frame auto-release formula.
    attackMs = ms;
    manualSmoother.setAttack (ms);
    autoSmoother.setAttack (ms);
}

void VKCompressorV1::setRelease (float ms)
{
    releaseMs = ms;
    // Only the manual smoother; in auto mode the release is computed per frame.
    manualSmoother.setRelease (ms);
}

void VKCompressorV1::setSoftKnee (bool on)
{
    if (on == softKnee.load())
        return;
    softKnee = on;
    // Soft knee is 0.5 × 60 = 30 dB wide, 15 dB on each side of the threshold.
    knee = on ? 0.5f : 0.0f;
    {
        const juce::ScopedLock sl (pointsLock);
        auto* g = curve.getGenerator();
        g->kneeWidth = 60.0f * knee.load();
        g->kneeHalfWidth = 0.5f * g->kneeWidth;
    }
    rebuildCurve();
}

void VKCompressorV1::setThreshold (float db)
{
    // Any other value takes effect: one the curve ignored would be saved and come back unlike
    // what was heard.
    if (thresholdDb.load() == db)
        return;
    // setRatio repeats this formula, so the auto make-up reference follows both.
    thresholdDb = db;
    const float r = ratio.load();
    autoGainReference = (1.0 - 1.0 / (double) r) * (double) db * 0.5;
    {
        const juce::ScopedLock sl (pointsLock);
        // Relies on the three points the constructor made, in order: skip the -60 floor, move the
        // threshold point, then the 0 dB end. With db = -24 and r = 4 the end becomes (0, -18).
        auto it = curve.points.begin();
        ++it;
        **it = PivotPoint { db, db };
        ++it;
        **it = PivotPoint { 0.0f, db - db / r };
    }
    rebuildCurve();
}

void VKCompressorV1::setRatio (float r)
{
    if (ratio.load() == r)
        return;
    // Only the 0 dB end depends on the ratio; the threshold point stays where it is.
    ratio = r;
    const float t = thresholdDb.load();
    autoGainReference = (1.0 - 1.0 / (double) r) * (double) t * 0.5;
    {
        const juce::ScopedLock sl (pointsLock);
        **std::prev (curve.points.end()) = PivotPoint { 0.0f, t - t / r };
    }
    rebuildCurve();
}

void VKCompressorV1::setMakeupGain (float db)
{
    makeupDb = db;
    // Make-up of -100 dB or less mutes; 6 dB gives about 1.995.
    makeupGain = db > -100.0f ? (double) std::pow (10.0f, db / 20.0f) : 0.0;
}

void VKCompressorV1::setDetectorAttack (float ms)
{
    // Both detectors are kept current, so switching between peak and RMS needs no resync.
    detectorAttackMs = ms;
    peakDetector.setAttack (ms);
    rmsDetector.setAttack (ms);
}

void VKCompressorV1::setDetectorRelease (float ms)
{
    detectorReleaseMs = ms;
    peakDetector.setRelease (ms);
    rmsDetector.setRelease (ms);
}

void VKCompressorV1::rebuildCurve()
{
    // The points are finished and sampled under pointsLock; publishing takes curveLock afterwards.
    std::unique_ptr<LKTable> table;
    {
        const juce::ScopedLock sl (pointsLock);
        curve.updatePivotPoints();
        table = curve.genLKTable();
    }
    publishTable (std::move (table));
}

// Samples the curve without recomputing its pivot points, for callers that have already done so.
void VKCompressorV1::publishTableFromCurve()
{
    std::unique_ptr<LKTable> table;
    {
        const juce::ScopedLock sl (pointsLock);
        table = curve.genLKTable();
    }
    publishTable (std::move (table));
}

void VKCompressorV1::publishTable (std::unique_ptr<LKTable> table)
{
    // staticGain interpolates between entries idx and idx+1, so a table needs at least two values.
    if (table == nullptr || table->values.size() < 2)
        return;
    const juce::ScopedLock sl (curveLock);
    // Emptying the retired slots first gives the audio thread a free slot for the next adoption.
    for (auto& retired : retiredTables)
        delete retired.exchange (nullptr, std::memory_order_acq_rel);
    // A pending table the audio thread never adopted is freed here, replaced by the newer one.
    delete pendingTable.exchange (table.release(), std::memory_order_acq_rel);
}

void VKCompressorV1::adoptPendingTable() noexcept
{
    // Only into a retired slot a publisher has emptied, so this never has to free a table. Only
    // this thread fills a slot, and publishers only empty them.
    if (pendingTable.load (std::memory_order_acquire) == nullptr)
        return;
    std::atomic<LKTable*>* slot = nullptr;
    for (auto& retired : retiredTables)
        if (retired.load (std::memory_order_acquire) == nullptr)
        {
            slot = &retired;
            break;
        }
    // With no free slot, the current table stays in use and adoption is retried on the next chunk.
    if (slot == nullptr)
        return;
    // Exchanged rather than reused from the earlier load, because a publisher may have replaced or
    // freed the pending table in between.
    LKTable* next = pendingTable.exchange (nullptr, std::memory_order_acq_rel);
    if (next == nullptr)
        return;
    LKTable* old = currentTable;
    currentTable = next;
    table = next;
    tableLowDb = next->xStart;
    // The first adoption parks the null currentTable, which leaves the slot empty.
    slot->store (old, std::memory_order_release);
}

double VKCompressorV1::staticGain (const LKTable& t, double levelInDb) noexcept
{
    // Levels above 0 dB are read at -0.001 dB, inside the table's last segment.
    const double d = levelInDb > 0.0 ? -0.001 : levelInDb;
    const int n = (int) t.values.size();
    // Linear interpolation between neighbouring entries. With xStart -60, step 1 and d = -17.5,
    // idx is 42 and x0 is -18, giving half of values[42] plus half of values[43]; idx is clamped
    // to [0, n-2].
    int idx = (int) std::floor ((d - t.xStart) * t.invStep);
    if (idx >= n - 1)
        idx = n - 2;
    if (idx < 0)
        idx = 0;
    const double x0 = t.xStart + idx * t.step;
    return (t.values[(size_t) idx] * (x0 + t.step - d) + t.values[(size_t) idx + 1] * (d - x0)) * t.invStep;
}

template <bool autoRel, bool rms>
void VKCompressorV1::runChunk (float* const* ch, int numChannels, int n) noexcept
{
    if (numChannels >= 2)
    {
        float* l = ch[0];
        float* r = ch[1];
        for (int i = 0; i < n; ++i)
        {
            const float a = l[i], b = r[i];
            // A single detector value from the louder channel, so both channels get the same gain.
            const float v = rms ? std::max (a * a, b * b) : std::max (std::abs (a), std::abs (b));
            const double g = computeGain<autoRel, rms> ((double) v);
            const float lo = (float) ((double) a * g), ro = (float) ((double) b * g);
            l[i] = lo;
            r[i] = ro;
            // Records the smoothed gain without make-up, alongside the input magnitudes and the
            // signed outputs.
            gainSamples[(size_t) i] = (float) gain;
            inSamples[(size_t) i] = { std::abs (a), std::abs (b) };
            outSamples[(size_t) i] = { lo, ro };
        }
        if (historyEnabled.load (std::memory_order_relaxed))
            updateHistoryStereo (n);
    }
    else
    {
        float* x = ch[0];
        for (int i = 0; i < n; ++i)
        {
            const float a = x[i];
            const float v = rms ? a * a : std::abs (a);
            const double g = computeGain<autoRel, rms> ((double) v);
            const float o = (float) ((double) a * g);
            x[i] = o;
            gainSamples[(size_t) i] = (float) gain;
            // In mono only the .first halves are written, the ones updateHistoryMono reads.
            inSamples[(size_t) i].first = a;
            outSamples[(size_t) i].first = o;
        }
        if (historyEnabled.load (std::memory_order_relaxed))
            updateHistoryMono (n);
    }
}

void VKCompressorV1::processChunk (float* const* channels, int numChannels, int n) noexcept
{
    if (n <= 0 || numChannels <= 0)
        return;
    // At most one table swap per call, made before any frame uses the table.
    adoptPendingTable();
    // The rack never hands more than 512 frames; longer chunks are compressed in pieces.
    const int limit = (int) gainSamples.size();
    // Pieces of the buffers' length: 1200 frames run as 512, 512 and 176.
    for (int done = 0; done < n; done += limit)
    {
        const int len = std::min (limit, n - done);
        // In mono the second pointer is null; runChunk then reads only ch[0].
        float* part[2] = { channels[0] + done, numChannels > 1 ? channels[1] + done : nullptr };
        // The switches are read once per piece, so a change takes effect only at a piece boundary.
        const bool ar = autoRelease.load (std::memory_order_relaxed);
        const bool rm = rmsDetection.load (std::memory_order_relaxed);
        if (ar && rm) runChunk<true, true> (part, numChannels, len);
        else if (ar) runChunk<true, false> (part, numChannels, len);
        else if (rm) runChunk<false, true> (part, numChannels, len);
        else runChunk<false, false> (part, numChannels, len);
    }
}

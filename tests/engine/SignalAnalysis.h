#pragma once

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

// Measurements of rendered notes the way one looks at them in an analyser: pitch, brightness and
// the decay of a band. Times and lengths are in frames at `rate`.
namespace signaltest
{
constexpr double rate = 44100.0;

// Fundamental by normalised autocorrelation, searched well around the expected period so that
// a wrong pitch or an octave slip shows. The signal is low-passed above the first partials first:
// a stiff string's upper partials lie sharp of their harmonic places, and a bright note would
// otherwise pull the period towards theirs.
inline double fundamental (const std::vector<float>& in, double expected)
{
    std::vector<float> x (in.size());
    const double smooth = 1.0 - std::exp (-2.0 * 3.14159265358979323846 * 1.5 * expected / rate);
    double y1 = 0.0, y2 = 0.0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        y1 += smooth * (in[i] - y1);
        y2 += smooth * (y1 - y2);
        x[i] = (float) y2;
    }
    const double period = rate / expected;
    const int lo = (int) (period * 0.55), hi = (int) (period * 1.8) + 2;
    const int n = (int) x.size() - hi - 1;
    std::vector<double> r ((size_t) hi + 2, 0.0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag)
    {
        double acc = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            acc += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            e0 += (double) x[(size_t) i] * x[(size_t) i];
            e1 += (double) x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        r[(size_t) lag] = acc / std::sqrt (e0 * e1 + 1e-30);
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return rate / (best + shift);
}

// Power per bin of a Hann-windowed stretch of 2^order frames from `from` (zeros past the end).
inline std::vector<double> powerSpectrum (const std::vector<float>& x, size_t from, int order)
{
    const size_t n = (size_t) 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> data (2 * n, 0.0f);
    for (size_t i = 0; i < n && from + i < x.size(); ++i)
        data[i] = x[from + i] * (float) (0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * (double) i / (double) n));
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<double> power (n / 2 + 1);
    for (size_t k = 0; k < power.size(); ++k)
        power[k] = (double) data[k] * data[k];
    return power;
}

inline double binFrequency (size_t bin, int order) { return (double) bin * rate / (double) ((size_t) 1 << order); }

// Spectral centroid in Hz of 2^order frames from `from`.
inline double centroid (const std::vector<float>& x, size_t from, int order = 12)
{
    const auto p = powerSpectrum (x, from, order);
    double sum = 0.0, weighted = 0.0;
    for (size_t k = 1; k < p.size(); ++k)
    {
        sum += p[k];
        weighted += p[k] * binFrequency (k, order);
    }
    return sum > 0.0 ? weighted / sum : 0.0;
}

// Energy above `hz` against the whole, in dB.
inline double decibelsAbove (const std::vector<float>& x, size_t from, double hz, int order = 14)
{
    const auto p = powerSpectrum (x, from, order);
    double all = 0.0, above = 0.0;
    for (size_t k = 1; k < p.size(); ++k)
    {
        all += p[k];
        if (binFrequency (k, order) > hz)
            above += p[k];
    }
    return 10.0 * std::log10 ((above + 1e-30) / (all + 1e-30));
}

// Time for the band within `width` (a ratio, 0.1 for +-10 %) of `centre` to fall 60 dB, from the
// slope of its level over the frames [from, to), analysed 2^order frames at a time. The fit
// starts where the band is loudest and stops 40 dB down or 10 dB above the lowest level the band
// reaches (the room's noise, or just the end of the range); a band 60 dB below the whole sound
// at the start has nothing to measure and gives 0.
inline double bandDecayTime (const std::vector<float>& x, double centre, double width, size_t from, size_t to, int order)
{
    const size_t n = (size_t) 1 << order, hop = n / 8;
    std::vector<double> t, level;
    double whole = 0.0;
    for (size_t at = from; at + n <= std::min (to, x.size()); at += hop)
    {
        const auto p = powerSpectrum (x, at, order);
        double e = 0.0;
        for (size_t k = 1; k < p.size(); ++k)
        {
            if (std::abs (binFrequency (k, order) - centre) <= width * centre)
                e += p[k];
            if (at == from)
                whole += p[k];
        }
        t.push_back ((double) (at - from) / rate);
        level.push_back (10.0 * std::log10 (e + 1e-30));
    }
    if (level.empty())
        return 0.0;
    if (level.front() < 10.0 * std::log10 (whole + 1e-30) - 60.0)
        return 0.0;
    const double floor = *std::min_element (level.begin(), level.end());
    const auto first = (size_t) (std::max_element (level.begin(), level.end()) - level.begin());
    size_t used = first;
    while (used < level.size() && level[used] > std::max (floor + 10.0, level[first] - 40.0))
        ++used;
    if (used < first + 3)
        return 0.0;
    double mt = 0.0, ml = 0.0;
    for (size_t i = first; i < used; ++i)
    {
        mt += t[i];
        ml += level[i];
    }
    mt /= (double) (used - first);
    ml /= (double) (used - first);
    double num = 0.0, den = 0.0;
    for (size_t i = first; i < used; ++i)
    {
        num += (t[i] - mt) * (level[i] - ml);
        den += (t[i] - mt) * (t[i] - mt);
    }
    const double slope = num / den; // dB per second
    return slope < 0.0 ? -60.0 / slope : 1.0e9;
}

// Seconds from the loudest moment of the band within `width` (a ratio) of `centre` until its
// last moment within `drop` dB of that, over the frames [from, to), 2^order frames at a time:
// how fast the band falls, robust to a band that drops straight into the noise and flickers
// there, where a fitted slope means nothing.
inline double bandFallTime (const std::vector<float>& x, double centre, double width, size_t from, size_t to, int order,
                            double drop)
{
    const size_t n = (size_t) 1 << order, hop = n / 2;
    std::vector<double> level;
    for (size_t at = from; at + n <= std::min (to, x.size()); at += hop)
    {
        const auto p = powerSpectrum (x, at, order);
        double e = 0.0;
        for (size_t k = 1; k < p.size(); ++k)
            if (std::abs (binFrequency (k, order) - centre) <= width * centre)
                e += p[k];
        level.push_back (10.0 * std::log10 (e + 1e-30));
    }
    if (level.empty())
        return 0.0;
    const auto loudest = (size_t) (std::max_element (level.begin(), level.end()) - level.begin());
    size_t last = loudest;
    for (size_t i = loudest; i < level.size(); ++i)
        if (level[i] > level[loudest] - drop)
            last = i;
    return (double) ((last - loudest) * hop) / rate;
}

inline double peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

inline double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

inline size_t frames (double seconds) { return (size_t) std::lround (seconds * rate); }

// The first frame at which the signal reaches `fraction` of its peak.
inline size_t onsetOf (const std::vector<float>& x, double fraction = 0.25)
{
    const double peak = peakOf (x, 0, x.size());
    size_t i = 0;
    while (i < x.size() && std::abs (x[i]) < fraction * peak)
        ++i;
    return i;
}

// How alike two strokes are: the highest normalised correlation, either sign, over alignments
// within a millisecond either way. 1 for one recording replayed at another level.
inline double strokeCorrelation (const std::vector<float>& a, const std::vector<float>& b)
{
    constexpr int reach = 44;
    double best = 0.0;
    for (int lag = -reach; lag <= reach; ++lag)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (size_t i = reach; i + reach < std::min (a.size(), b.size()); ++i)
        {
            const double u = a[i], v = b[(size_t) ((long) i + lag)];
            ab += u * v;
            aa += u * u;
            bb += v * v;
        }
        best = std::max (best, std::abs (ab) / std::sqrt (aa * bb + 1e-30));
    }
    return best;
}

} // namespace signaltest

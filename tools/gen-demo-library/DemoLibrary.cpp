#include "DemoLibrary.h"

#include "base/AtomicFile.h"
#include "engine/GRWConfigurator.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKPackedWavFile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <atomic>
#include <functional>
#include <map>
#include <thread>

#if defined(__GLIBC__)
 #include <malloc.h>
#endif
#include <vector>

namespace demolibrary
{
namespace
{
constexpr double rate = 44100.0;
constexpr double pi = 3.14159265358979323846;
constexpr int openStrings[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
constexpr int frets = 24;

double noteFrequency (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

double decibels (double db) { return std::pow (10.0, db / 20.0); }

// Deterministic noise: the same library on every machine.
struct Noise
{
    explicit Noise (uint64_t seed) : state (seed * 0x9E3779B97F4A7C15ull + 0x1234567ull) {}
    double next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (double) (state >> 11) / (double) (1ull << 53) * 2.0 - 1.0;
    }
    uint64_t state;
};

struct OnePole
{
    double a = 0, y = 0;
    double process (double x) { return y += a * (x - y); }
};

// How the string is set going: a pick, finger or fretting hand (partials falling as 1/k), or the
// rounder pulse of a string touched at a node (1/k^2).
enum class Excite { pick, touched };

// The sound before the string is set going: the pick closing in and dragging across the string,
// the fretting finger coming down, or the finger sliding along the frets into the note.
enum class Approach { none, pick, finger, slide };

// One note of the string model. Frequencies in Hz, times in seconds, positions as fractions of
// the vibrating length measured from the bridge.
struct Tone
{
    double frequency = 110.0;
    double seconds = 1.0;        // from the excitation to the end
    double t60 = 8.0;            // decay of the fundamental
    double t60High = 0.4;        // decay at `highFrequency`
    double highFrequency = 4000.0;
    double inharmonicity = 0.0;  // B of f_k = k f0 sqrt (1 + B k^2)
    double pickPosition = 0.12;
    double coilPositions[2] = { 0.055, 0.08 }; // the bridge humbucker's two coils
    double coilResonance = 3000.0;
    double coilQ = 1.8;
    double contactCutoff = 3000.0; // the pick's contact low-pass: soft picks and fingers are darker
    double transient = 0.02;     // level of the pick's click against the string's peak
    double roundness = 0.0;      // 0..1: how much the string is pushed aside before it slips off the pick
    double glideCents = 0.0;     // a hard pick stretches the string: it starts sharp and settles
    double glideTime = 0.05;
    // The second plane of vibration: a little detuned and slower to decay, so partials beat and
    // the decay bends into a longer second stage. Harmonics use it for the string under the
    // touching finger instead: an octave down, dying at once.
    double plane2Ratio = 1.0;    // frequency against the first plane
    double plane2PickPosition = 0.15; // the pick meets the string at an angle: the planes are struck apart
    double plane2Delay = 0.0;    // seconds: and the string slips off the pick in one plane a moment later
    double plane2Level = 0.3;
    double plane2T60Ratio = 1.8;
    double plane1T60Ratio = 0.85;
    Excite excite = Excite::pick;
    uint64_t seed = 1;
    double scrape = 0.0;      // level of a fret scrape around the note (slides)
    double scrapeAt = 0.0;    // seconds after the excitation
    double leadIn = 0.0;      // seconds of recording before the excitation
    Approach approach = Approach::none;
    double approachLevel = 0.0;  // peak of the approach noise, relative to the string's peak
    double approachCentre = 2500.0;
    // The string rolling off the pick: the partials about this frequency set off a moment after
    // the others, as a second-order all-pass with this corner passes them (0: leaves at once).
    double rollOff = 0.0;
};

// Phase delay in samples of a first-order all-pass (a + z^-1) / (1 + a z^-1) at w.
double allpassDelay (double a, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    return -std::arg ((a + z1) / (1.0 + a * z1)) / w;
}

// The loop's loss filter g (1 - a) / (1 - a z^-1): magnitude and phase delay at w.
double lossMagnitude (double a, double g, double w)
{
    return g * (1.0 - a) / std::sqrt (1.0 - 2.0 * a * std::cos (w) + a * a);
}

double lossDelay (double a, double w) { return std::atan2 (a * std::sin (w), 1.0 - a * std::cos (w)) / w; }

// One plane of the string: a delay loop with a loss filter that sets the decay per frequency,
// a chain of all-passes for the stiffness of the string and a tuning all-pass for the exact
// period.
struct Plane
{
    static constexpr int stiffnessStages = 4;

    // Designs the loop for `frequency` with the given decay at the fundamental and at `high`.
    Plane (double frequency, double t60, double t60High, double high, double inharmonicity)
    {
        const double period = rate / frequency;
        const double w0 = 2.0 * pi * frequency / rate;
        // Loss per trip round the loop at the fundamental and at the high frequency; above half
        // the rate the high point folds back, so keep it below.
        const double wHigh = 2.0 * pi * std::min (high, 0.45 * rate) / rate;
        const double g0 = std::pow (10.0, -3.0 / (t60 * frequency));
        const double gHigh = std::pow (10.0, -3.0 * period / (t60High * rate));
        const double wanted = std::min (gHigh / g0, 0.999);
        double lo = 0.0, hi = 0.99999; // the high-to-low ratio falls as the pole rises
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (lossMagnitude (mid, 1.0, wHigh) / lossMagnitude (mid, 1.0, w0) > wanted ? lo : hi) = mid;
        }
        lossPole = 0.5 * (lo + hi);
        // Where the two points lie close (a palm-muted high note), a pole that steep would lift
        // the lowest frequencies above unity and the loop would grow: settle for less.
        constexpr double maxGain = 0.9995;
        if (g0 / lossMagnitude (lossPole, 1.0, w0) > maxGain)
        {
            lo = 0.0;
            hi = lossPole;
            for (int i = 0; i < 60; ++i)
            {
                const double mid = 0.5 * (lo + hi);
                (g0 / lossMagnitude (mid, 1.0, w0) > maxGain ? hi : lo) = mid;
            }
            lossPole = lo;
        }
        lossGain = g0 / lossMagnitude (lossPole, 1.0, w0);

        // Stiffness: the all-pass coefficient whose partials stretch as the wanted B says, the
        // loop tuned each time so that the fundamental stays exact.
        stiffness = 0.0;
        if (inharmonicity > 0.0)
        {
            double sLo = -0.95, sHi = 0.0; // more negative: more dispersion
            for (int i = 0; i < 40; ++i)
            {
                const double mid = 0.5 * (sLo + sHi);
                tune (period, w0, mid);
                (measuredInharmonicity (w0) > inharmonicity ? sLo : sHi) = mid;
            }
            stiffness = 0.5 * (sLo + sHi);
        }
        tune (period, w0, stiffness);
        line.assign ((size_t) length, 0.0);
    }

    void tune (double period, double w0, double s)
    {
        stiffness = s;
        const double rest = period - lossDelay (lossPole, w0) - stiffnessStages * allpassDelay (s, w0);
        length = std::max (2, (int) std::floor (rest - 0.5));
        const double fraction = rest - length;
        double lo = -0.999, hi = 0.999; // the all-pass delay falls as its coefficient rises
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (lo + hi);
            (allpassDelay (mid, w0) > fraction ? lo : hi) = mid;
        }
        tuning = 0.5 * (lo + hi);
    }

    double loopDelay (double w) const
    {
        return length + lossDelay (lossPole, w) + stiffnessStages * allpassDelay (stiffness, w) + allpassDelay (tuning, w);
    }

    // B fitted from the tenth partial, found where the loop's phase wraps ten times.
    double measuredInharmonicity (double w0) const
    {
        constexpr int k = 10;
        double w = k * w0;
        for (int i = 0; i < 30 && w < pi; ++i)
            w = 2.0 * pi * k / loopDelay (w);
        const double ratio = w / (k * w0);
        return (ratio * ratio - 1.0) / (k * k - 1.0);
    }

    double process (double input)
    {
        double x = line[head];
        for (int i = 0; i < stiffnessStages && stiffness != 0.0; ++i)
        {
            const double y = stiffness * x + apX[i] - stiffness * apY[i];
            apX[i] = x;
            apY[i] = y;
            x = y;
        }
        const double u = tuning * x + tuneX - tuning * tuneY;
        tuneX = x;
        tuneY = u;
        lossY = lossGain * (1.0 - lossPole) * u + lossPole * lossY;
        const double y = lossY + input;
        line[head] = y;
        head = head + 1 == line.size() ? 0 : head + 1;
        return y;
    }

    double lossPole = 0.0, lossGain = 1.0, stiffness = 0.0, tuning = 0.0;
    int length = 2;
    std::vector<double> line;
    size_t head = 0;
    double apX[stiffnessStages] {}, apY[stiffnessStages] {}, tuneX = 0, tuneY = 0, lossY = 0;
};

// Second-order low-pass (the pickup coil's resonance with the cable) and band-pass (coloured
// noise), from the usual bilinear designs.
struct Biquad
{
    static Biquad lowPass (double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }
    static Biquad bandPass (double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        return { alpha / a0, 0.0, -alpha / a0, -2.0 * std::cos (w) / a0, (1.0 - alpha) / a0 };
    }
    static Biquad allPass (double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
        const double a0 = 1.0 + alpha;
        return { (1.0 - alpha) / a0, -2.0 * c / a0, 1.0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }
    double process (double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Reads `v` at a fractional position, cubic between the four nearest frames.
double readAt (const std::vector<double>& v, double position)
{
    const auto i = (long) std::floor (position);
    const double t = position - (double) i;
    auto at = [&] (long k) { return k >= 0 && k < (long) v.size() ? v[(size_t) k] : 0.0; };
    const double y0 = at (i - 1), y1 = at (i), y2 = at (i + 1), y3 = at (i + 2);
    const double c1 = 0.5 * (y2 - y0), c2 = y0 - 2.5 * y1 + 2.0 * y2 - 0.5 * y3, c3 = 0.5 * (y3 - y0) + 1.5 * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

// Band-limited noise of the approach, peak 1, from `start` up to the excitation at `at` and
// dying away just after it.
std::vector<double> approachNoise (const Tone& t, int frames, int at)
{
    std::vector<double> v ((size_t) frames, 0.0);
    if (t.approach == Approach::none || t.approachLevel <= 0.0 || at <= 0)
        return v;

    Noise noise (t.seed * 31 + 7);
    const double jitter = 0.5 * (noise.next() + 1.0); // 0..1, per recording
    double span = 0.0, after = 0.0, q = 1.0;
    switch (t.approach)
    {
        case Approach::pick: span = 0.014 + 0.01 * jitter; after = 0.004; q = 1.3; break;
        case Approach::finger: span = 0.02 + 0.01 * jitter; after = 0.006; q = 0.8; break;
        case Approach::slide: span = 0.04; after = 0.01; q = 1.5; break;
        case Approach::none: break;
    }
    const int start = std::max (0, at - (int) (span * rate));
    const int end = std::min (frames, at + (int) (5.0 * after * rate));
    auto band = Biquad::bandPass (t.approachCentre * (0.9 + 0.2 * jitter), q);
    auto contact = Biquad::bandPass (0.6 * t.approachCentre, 4.0); // the pick or fingertip meeting the string
    for (int n = start; n < end; ++n)
    {
        double env = 0.0;
        if (n < at)
        {
            const double x = (double) (n - start) / (double) (at - start);
            env = t.approach == Approach::slide ? x : x * x; // a slide closes in evenly, a stroke speeds up
        }
        else
            env = std::exp (-(n - at) / (after * rate));
        const double tick = t.approach != Approach::slide && n == start ? 6.0 : 0.0;
        v[(size_t) n] = env * band.process (noise.next()) + 0.5 * contact.process (tick);
    }
    double peak = 0.0;
    for (auto x : v)
        peak = std::max (peak, std::abs (x));
    if (peak > 0.0)
        for (auto& x : v)
            x /= peak;
    return v;
}

// The force the pick, finger or hammering fingertip puts into the string over its first period:
// a displacement pulse whose partials fall as 1/k (1/k^2 for the round, touched harmonic),
// shaped by where along the string it is struck and softened by the contact low-pass, with a
// short, quiet click of the pick leaving the string.
std::vector<double> excitation (const Tone& t, int length, double pickPosition)
{
    const double period = rate / t.frequency;
    std::vector<double> e ((size_t) length, 0.0);
    const double leak = std::exp (-2.0 * pi * t.frequency / rate);
    const double contactPole = std::exp (-2.0 * pi * t.contactCutoff / rate);
    const bool round = t.excite == Excite::touched;
    double integral = 0.0, integral2 = 0.0, c1 = 0.0, c2 = 0.0;
    Noise noise (t.seed * 7 + 3);
    for (int n = 0; n < length; ++n)
    {
        integral = leak * integral + (n == 0 ? 1.0 : 0.0);
        integral2 = leak * integral2 + (1.0 - leak) * integral;
        double x = round ? 8.0 * integral2 : (1.0 - t.roundness) * integral + t.roundness * 8.0 * integral2;
        x += t.transient * noise.next() * std::exp (-n / (0.0012 * rate));
        c1 = (1.0 - contactPole) * x + contactPole * c1;
        c2 = (1.0 - contactPole) * c1 + contactPole * c2;
        e[(size_t) n] = c2;
    }
    // The struck point: partials with a node there are missing.
    const double d = std::clamp (pickPosition, 0.02, 0.5) * period;
    std::vector<double> combed (e);
    for (int n = 0; n < length; ++n)
    {
        const double back = n - d;
        if (back >= 0.0)
        {
            const auto i = (size_t) back;
            const double f = back - (double) i;
            combed[(size_t) n] -= (1.0 - f) * e[i] + f * e[std::min (i + 1, e.size() - 1)];
        }
    }
    double mean = 0.0;
    for (auto v : combed)
        mean += v;
    mean /= length;
    for (auto& v : combed)
        v -= mean;
    return combed;
}

// A string recording before levelling: two planes of a waveguide string set going `leadIn`
// seconds in (after the approach noise), the pitch glide of a hard pick, the bridge humbucker's
// two coils and their resonance, and a fret scrape for slides. The string is linear, so the way
// it rolls off the pick is applied to what the coils hear.
std::vector<float> pluck (const Tone& t)
{
    const int lead = (int) std::lround (t.leadIn * rate);
    const int stringFrames = (int) (t.seconds * rate);
    const int frames = lead + stringFrames;
    const double period = rate / t.frequency;

    Plane first (t.frequency, t.t60 * t.plane1T60Ratio, t.t60High, t.highFrequency, t.inharmonicity);
    Plane second (t.frequency * t.plane2Ratio, t.t60 * t.plane2T60Ratio, t.t60High * std::clamp (t.plane2T60Ratio, 1.0, 1.2), t.highFrequency,
                  t.inharmonicity);
    const auto push = excitation (t, (int) std::ceil (period), t.pickPosition);
    const int plane2Offset = (int) std::lround (t.plane2Delay * rate);
    const auto push2 = t.plane2Ratio > 0.9 ? excitation (t, (int) std::ceil (period), t.plane2PickPosition) : push;

    // The string's velocity at the bridge, a little longer than wanted for the glide to read ahead.
    const int simulated = stringFrames + (int) (0.01 * rate);
    std::vector<double> string ((size_t) simulated);
    for (int n = 0; n < simulated; ++n)
    {
        const double in = n < (int) push.size() ? push[(size_t) n] : 0.0;
        const int n2 = n - plane2Offset;
        const double in2 = n2 >= 0 && n2 < (int) push2.size() ? push2[(size_t) n2] : 0.0;
        string[(size_t) n] = first.process (in) + t.plane2Level * second.process (in2);
    }

    // A coil hears the string where it lies: the wave and its reflection from the bridge.
    std::vector<double> coils ((size_t) simulated, 0.0);
    for (double q : t.coilPositions)
    {
        const double d = std::clamp (q, 0.01, 0.5) * period;
        const auto whole = (int) d;
        const double f = d - whole;
        for (int n = 0; n < simulated; ++n)
        {
            const double a = n - whole >= 0 ? string[(size_t) (n - whole)] : 0.0;
            const double b = n - whole - 1 >= 0 ? string[(size_t) (n - whole - 1)] : 0.0;
            coils[(size_t) n] += 0.5 * (string[(size_t) n] - ((1.0 - f) * a + f * b));
        }
    }

    // Read faster while the pitch settles: the extra distance is a whole number of frames, so once
    // the glide has died away the recording reads the simulation frame by frame again.
    const double glide0 = std::pow (2.0, t.glideCents / 1200.0) - 1.0;
    const double ahead = std::round (glide0 * t.glideTime * rate);
    const int glideFrames = ahead > 0.0 ? std::min (stringFrames, (int) (12.0 * t.glideTime * rate)) : 0;
    const double glideFall = std::exp (-1.0 / (t.glideTime * rate));

    std::vector<double> pickup ((size_t) frames, 0.0);
    auto coil = Biquad::lowPass (t.coilResonance, t.coilQ);
    auto rollOff = Biquad::allPass (t.rollOff > 0.0 ? std::min (t.rollOff, 0.4 * rate) : 1000.0, 0.7);
    Noise scrapeNoise (t.seed + 977);
    auto scrapeBand = Biquad::bandPass (2600.0, 1.5);
    double dc = 0.0, remaining = 1.0;
    const double dcPole = 2.0 * pi * 20.0 / rate;
    double peak = 0.0;
    for (int n = 0; n < stringFrames; ++n)
    {
        double v = 0.0;
        if (n < glideFrames)
        {
            v = readAt (coils, n + ahead * (1.0 - remaining));
            remaining *= glideFall;
        }
        else
            v = coils[(size_t) (n + (int) ahead)];
        v = coil.process (v);
        if (t.rollOff > 0.0)
            v = rollOff.process (v);
        dc += dcPole * (v - dc);
        v -= dc;
        if (t.scrape > 0.0)
        {
            const double at = n / rate - t.scrapeAt;
            if (at >= 0.0 && at < 0.06)
                v += t.scrape * std::sin (pi * at / 0.06) * scrapeBand.process (scrapeNoise.next());
        }
        pickup[(size_t) (lead + n)] = v;
        peak = std::max (peak, std::abs (v));
    }

    const auto approach = approachNoise (t, frames, lead);
    std::vector<float> result ((size_t) frames);
    for (int n = 0; n < frames; ++n)
        result[(size_t) n] = (float) (pickup[(size_t) n] + t.approachLevel * peak * approach[(size_t) n]);
    return result;
}

// Short coloured noise: release, fret and stroke noises and the sound effects.
std::vector<float> noiseBurst (double seconds, double centre, double q, double decay, uint64_t seed)
{
    const int frames = (int) (seconds * rate);
    Noise noise (seed);
    auto band = Biquad::bandPass (centre, q);
    std::vector<float> v ((size_t) frames);
    for (int n = 0; n < frames; ++n)
        v[(size_t) n] = (float) (band.process (noise.next()) * std::exp (-n / (decay * rate)));
    return v;
}

double peakOf (const std::vector<float>& v)
{
    float peak = 0.0f;
    for (auto x : v)
        peak = std::max (peak, std::abs (x));
    return peak;
}

// Peak to `level`, with a 1 ms fade-in and a 30 ms fade-out so nothing clicks.
void shape (std::vector<float>& v, double level)
{
    const double peak = peakOf (v);
    const double gain = peak > 0.0 ? level / peak : 0.0;
    const size_t in = (size_t) (0.001 * rate), out = std::min (v.size(), (size_t) (0.03 * rate));
    for (size_t i = 0; i < v.size(); ++i)
    {
        double g = gain;
        if (i < in)
            g *= (double) i / (double) in;
        if (i + out > v.size())
            g *= (double) (v.size() - i) / (double) out;
        v[i] = (float) (v[i] * g);
    }
}

// A string recording: scaled by `gain`, the room's faint hiss under all of it (it also keeps the
// quiet end of a long decay from turning into 16-bit steps), a 1 ms fade-in and a raised-cosine
// fade-out over the last tenth, at most 250 ms, so a long ring ends without a click.
void finishString (std::vector<float>& v, double gain, uint64_t seed)
{
    constexpr double roomLevel = 1.0e-4; // rms, -80 dBFS
    Noise room (seed * 131 + 5);
    OnePole hiss; // a soft, darkened hiss
    hiss.a = 0.35;
    // Uniform noise has rms 1/sqrt 3; the one-pole keeps a / (2 - a) of white noise's power.
    const double hissGain = roomLevel / std::sqrt (hiss.a / (2.0 - hiss.a) / 3.0);
    const size_t in = (size_t) (0.001 * rate);
    const size_t out = std::min (v.size(), (size_t) std::min (0.25 * rate, 0.1 * (double) v.size()));
    for (size_t i = 0; i < v.size(); ++i)
    {
        double x = v[i] * gain + hissGain * hiss.process (room.next());
        if (i < in)
            x *= (double) i / (double) in;
        if (i + out > v.size())
            x *= 0.5 - 0.5 * std::cos (pi * (double) (v.size() - i) / (double) out);
        v[i] = (float) x;
    }
}

// Appends one 16-bit mono record to a packed file.
int64_t appendRecord (juce::OutputStream& pack, const std::vector<float>& v)
{
    const auto offset = (int64_t) pack.getPosition();
    pack.write (VKPackedWavFile::magic, 18);
    pack.writeByte (1);
    pack.writeByte (2);
    pack.writeInt64 ((juce::int64) v.size());
    pack.write ("boom", 4);
    std::vector<int16_t> pcm (v.size());
    for (size_t i = 0; i < v.size(); ++i)
        pcm[i] = (int16_t) juce::ByteOrder::swapIfBigEndian ((uint16_t) (int16_t) std::lround (std::clamp (v[i], -1.0f, 1.0f) * 32767.0f));
    pack.write (pcm.data(), pcm.size() * sizeof (int16_t));
    return offset;
}

enum class Kind { sustain, palmMute, naturalHarmonic, artificialHarmonic, hammerOn, pullOff, tap, slideIn, slideOut, releaseNoise };

struct Articulation
{
    int highestCode; // string s plays highestCode - s
    const char* name;
    Kind kind;
    int layers, cycles;
    float attack, decay, sustainDB, release;
};

// Every string articulation the performance engine asks for; several share their recordings
// (accent the loud sustain, the muted hammer-ons and pull-offs the open ones, the three slides
// one set). Picked notes carry five round robins: the instrument rotates their order on every
// pass, and with five no four strokes in a row ever repeat one.
const Articulation articulations[] = {
    { 138, "Sustain", Kind::sustain, 2, 5, 0.001f, 4.0f, -6.0f, 0.12f },
    { 72, "Accent", Kind::sustain, 1, 5, 0.001f, 4.0f, -6.0f, 0.12f },
    { 27, "NatHarm", Kind::naturalHarmonic, 1, 1, 0.001f, 5.0f, -3.0f, 0.2f },
    { 36, "ArtHarm", Kind::artificialHarmonic, 1, 1, 0.001f, 5.0f, -3.0f, 0.2f },
    { 45, "PalmMute", Kind::palmMute, 1, 5, 0.001f, 0.5f, -12.0f, 0.04f },
    { 9, "HammerOn", Kind::hammerOn, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 18, "HammerOnMuted", Kind::hammerOn, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 54, "PullOff", Kind::pullOff, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 63, "PullOffMuted", Kind::pullOff, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 147, "Tap", Kind::tap, 1, 1, 0.001f, 4.0f, -6.0f, 0.12f },
    { 105, "SlideIn", Kind::slideIn, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 129, "SlideUp", Kind::slideIn, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 94, "SlideDown", Kind::slideIn, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 115, "SlideOut", Kind::slideOut, 1, 1, 0.001f, 1.0f, -12.0f, 0.05f },
    { 82, "ReleaseNoise", Kind::releaseNoise, 1, 2, 0.001f, 0.2f, -20.0f, 0.02f },
};

// Sound effects: a single code each, played at note 0 by the effect keys and at any other note
// by whatever sends them.
struct Effect
{
    int code;
    const char* name;
    double seconds, centre, q, decay;
};

const Effect effects[] = {
    { 0, "FretNoise", 0.15, 1800.0, 1.2, 0.04 },   { 73, "SilentPress", 0.12, 900.0, 1.0, 0.03 },
    { 83, "Scratch1", 0.25, 3000.0, 0.8, 0.08 },   { 84, "Scratch2", 0.25, 2600.0, 0.8, 0.08 },
    { 85, "Scratch3", 0.25, 3400.0, 0.8, 0.08 },   { 95, "DownNoise2", 0.2, 2200.0, 1.0, 0.06 },
    { 96, "UpNoise2", 0.2, 2800.0, 1.0, 0.05 },    { 106, "Slap", 0.2, 400.0, 2.0, 0.05 },
    { 116, "DownNoise1", 0.2, 2000.0, 1.0, 0.06 }, { 117, "UpNoise1", 0.2, 2500.0, 1.0, 0.05 },
    { 118, "PickScrape", 0.3, 3800.0, 2.0, 0.12 }, { 119, "FxSlide1", 0.3, 1500.0, 1.5, 0.15 },
    { 120, "FxSlide2", 0.3, 1200.0, 1.5, 0.15 },   { 148, "SilentStroke", 0.15, 1500.0, 1.0, 0.04 },
    { 149, "StringHit", 0.15, 700.0, 1.5, 0.04 },
};

const char* packName (Kind kind)
{
    switch (kind)
    {
        case Kind::sustain: return "Sustain";
        case Kind::palmMute: return "Mute";
        case Kind::naturalHarmonic:
        case Kind::artificialHarmonic: return "Harmonic";
        case Kind::hammerOn:
        case Kind::pullOff:
        case Kind::tap: return "Legato";
        case Kind::slideIn: return "Slide";
        case Kind::slideOut: return "SlideOut";
        case Kind::releaseNoise: return "Noise";
    }
    return "Other";
}

// Seconds of recording before the string is set going. The instrument skips most of it at its
// default Start Time and all of it for the codes it starts at the very beginning (those samples
// skip it by their cue offset), so the pick or finger is heard just before the note.
double leadInSeconds (Kind kind)
{
    switch (kind)
    {
        case Kind::slideOut:
        case Kind::releaseNoise: return 0.0;
        default: return 0.05;
    }
}

// Kinds whose notes are struck again and again, in round robins of five strokes.
bool repeated (Kind kind) { return kind == Kind::sustain || kind == Kind::palmMute; }

uint64_t recordSeed (Kind kind, int stringIndex, int note, int layer, int style)
{
    return (uint64_t) (((int) kind * 16 + stringIndex) * 128 + note) * 16 + (uint64_t) (layer * 8 + style);
}

// A string recording as played, before levelling.
struct Take
{
    Tone tone;
    double level = 0.5;    // peak of the finished recording
    double loudness = 0.0; // where set, its loudness (`loudnessOf`) instead, the peak nearing `level`
};

// The take of one string, note, layer and stroke style (0..4) of a kind. Strokes differ the way
// two strokes of a hand do: where the pick meets the string, how hard it bites, how loud, how far
// the pitch is pulled at first, how the string leaves the pick, and the noise of the pick.
Take take (Kind kind, int stringIndex, int note, int layer, int style)
{
    const double f = noteFrequency (note);
    const double low = 1.0 - stringIndex / 8.0; // 1 on the lowest string
    const double fret = note - openStrings[stringIndex];
    const double shortening = std::pow (2.0, fret / 12.0); // open length over vibrating length
    const uint64_t seed = recordSeed (kind, stringIndex, note, layer, style);
    // A note struck again and again is struck by one hand that varies each stroke by half as much
    // as the single strokes of the other kinds vary.
    const bool hand = repeated (kind);
    const double steadiness = hand ? 0.5 : 1.0;
    Noise variation (seed * 3 + 11);
    auto jitter = [&] { return steadiness * variation.next(); };
    auto vary = [&] (double amount) { return 1.0 + amount * jitter(); };

    Tone t;
    t.frequency = f;
    t.seed = seed;
    // The open lowest string rings some 10 s, the highest 5 s; stopped higher up the neck a
    // string dies sooner. High partials die within a fraction of a second whatever the note.
    t.t60 = (5.0 + 5.0 * low) * (1.0 - 0.4 * fret / frets);
    t.t60High = 0.4;
    t.highFrequency = 4000.0;
    // Wound strings are stiff: the two lowest much more so, and more the shorter they are stopped.
    t.inharmonicity = stringIndex == 0 ? 1.0e-4 + 2.0e-4 * fret / frets
                    : stringIndex == 1 ? 0.8e-4 + 1.6e-4 * fret / frets
                                       : 1.5e-5 * (1.0 + fret / 12.0);
    // The pick stays where the hand is: a larger part of a shorter string. The coils stay where
    // they are too. The single strokes of the other kinds meet the string near the bridge; the
    // strokes of a round robin meet it within a few millimetres of one place, an eighth of the
    // open string from the bridge, push it about as round, and share it alike between the two
    // planes. Round robins come round in style order, so strokes in turn are set far apart.
    const int place = (style * 2) % 5 - 2, release = (style * 4) % 5;
    t.pickPosition = std::min (0.45, (hand ? 0.125 + 0.002 * place : 0.07) * vary (0.05) * std::pow (shortening, 0.6));
    t.coilPositions[0] = std::min (0.45, 0.052 * shortening);
    t.coilPositions[1] = std::min (0.45, 0.075 * shortening);
    t.coilResonance = 2900.0;
    t.coilQ = 1.7;
    t.plane2Ratio = std::pow (2.0, (0.4 + 0.25 * style) * vary (0.2) / 1200.0);
    t.plane2Level = (hand ? 0.45 : 0.2 + 0.15 * style) * vary (0.2); // the stroke's angle
    t.plane2PickPosition = std::min (0.45, t.pickPosition * (1.2 + (hand ? 0.15 : 0.3) * jitter()));
    t.roundness = (hand ? 0.08 + 0.01 * place : 0.0) * vary (0.2);
    // What sets a round robin's strokes apart is how the string leaves the pick: it leaves it in
    // the second plane one to 1.4 periods after the first (the stroke's ellipse), so that the two
    // planes' fundamentals set off together and ring as long as ever while their upper partials
    // meet in another phase at each stroke; and it rolls off the pick's edge, so that the partials
    // about 1.5 to 6 times the note set off a moment after the others. Both shape the wave without
    // moving its partials' levels much: each stroke sounds as loud and as bright as the next,
    // through an amp too, and still differs.
    if (hand)
    {
        t.plane2Delay = (1.0 + 0.1 * release) / f * vary (0.2);
        t.rollOff = 3.0 * f * std::pow (2.0, 0.5 * (release - 2));
    }
    else
        t.plane2Delay = (0.2 + 0.6 * release) * 0.001 * vary (0.2);
    t.leadIn = leadInSeconds (kind);
    // A pick drags across the windings of the low strings with a brighter, louder rasp.
    t.approach = Approach::pick;
    t.approachCentre = 2200.0 + 1600.0 * low;
    const double rasp = 0.7 + 0.5 * low;

    double level = 0.5, loudness = 0.0;
    double dynamic = 0.9;
    // Where the strokes of a round robin each peaked at `level`, their loudness stood so many dB
    // below it on average, less on the lower strings and higher up the neck: levelled by their
    // loudness instead, they keep that balance.
    auto levelBelow = [&] (double db, double perNeck, double perLow) { return level * decibels (db + perNeck * fret / frets + perLow * low); };
    switch (kind)
    {
        case Kind::sustain:
            // Long enough to ring well down, the fundamental falling some 27 dB (the sound as a
            // whole more, its upper partials long gone) before the last tenth fades it out. The
            // soft layer stops sooner: keys below its velocity play palm mutes, so only riffs and
            // tablature reach it, and it is heard less over a band.
            t.seconds = (layer == 0 ? 0.45 : 0.3) * t.t60 + 0.5;
            dynamic = (layer == 0 ? 0.9 : 0.4) * vary (0.06);
            t.approachLevel = (0.03 + 0.07 * dynamic) * rasp;
            level = layer == 0 ? 0.8 : 0.45;
            loudness = (layer == 0 ? levelBelow (-12.9, 3.7, 1.4) : levelBelow (-9.8, 2.3, 0.9)) * vary (0.06);
            break;
        case Kind::palmMute:
            // The palm on the strings by the bridge: the note dies in a third of a second and its
            // upper partials almost at once.
            t.seconds = 0.45;
            t.t60 = 0.3;
            t.t60High = 0.05;
            t.highFrequency = 1000.0;
            t.plane1T60Ratio = 0.9;
            t.plane2T60Ratio = 1.2;
            dynamic = 0.75 * vary (0.08);
            t.approachLevel = 0.07 * rasp;
            level = 0.7;
            loudness = levelBelow (-24.4, 5.0, 3.9) * vary (0.06);
            break;
        case Kind::naturalHarmonic:
            // A finger resting on a node: only the partials with a node there ring, long and
            // round; the rest of the string under the finger dies at once.
            t.excite = Excite::touched;
            t.t60 *= 1.2;
            t.t60High = 0.8;
            t.seconds = 0.3 * t.t60 + 0.3;
            t.plane2Ratio = 0.5;
            t.plane2Level = 0.5;
            t.plane2T60Ratio = 0.05 / t.t60;
            t.plane1T60Ratio = 1.0;
            t.inharmonicity *= 0.3;
            dynamic = 0.55 * vary (0.08);
            t.approachLevel = 0.05 * rasp;
            level = 0.5;
            break;
        case Kind::artificialHarmonic:
            // Pinched: the thumb brushes the string just after the pick, a bright squeal over a
            // short growl of the whole string.
            t.t60High = 0.6;
            t.seconds = 0.3 * t.t60 + 0.3;
            t.pickPosition = 0.23 * vary (0.05);
            t.plane2Ratio = 0.5;
            t.plane2Level = 0.35;
            t.plane2T60Ratio = 0.12 / t.t60;
            dynamic = 1.0;
            t.glideCents = 4.0 * low;
            t.approachLevel = 0.07 * rasp;
            level = 0.55;
            break;
        case Kind::hammerOn:
            // The fretting fingertip comes down on the string at the fret: dull and soft.
            t.seconds = 0.2 * t.t60 + 0.3;
            t.pickPosition = 0.03 * vary (0.1);
            dynamic = 0.2 * vary (0.1);
            t.approach = Approach::finger;
            t.approachCentre = 700.0 + 300.0 * low;
            t.approachLevel = 0.025;
            level = 0.5;
            break;
        case Kind::pullOff:
            // The finger leaves the string sideways, plucking it near the fret: brighter than a
            // hammer-on and pulled a little sharp at first.
            t.seconds = 0.2 * t.t60 + 0.3;
            t.pickPosition = 0.06 * vary (0.1);
            dynamic = 0.45 * vary (0.1);
            t.glideCents = 3.0;
            t.glideTime = 0.03;
            t.approach = Approach::finger;
            t.approachCentre = 900.0 + 300.0 * low;
            t.approachLevel = 0.02;
            level = 0.5;
            break;
        case Kind::tap:
            // A fingertip of the picking hand hammers the string against the fret: a sharp
            // knock, the string set going from its very end.
            t.seconds = 0.2 * t.t60 + 0.3;
            t.pickPosition = 0.02;
            dynamic = 0.35 * vary (0.1);
            t.approach = Approach::finger;
            t.approachCentre = 1400.0 + 400.0 * low;
            t.approachLevel = 0.04;
            level = 0.5;
            t.transient = 0.06;
            break;
        case Kind::slideIn:
            // The finger sliding along the frets into the note.
            t.seconds = 0.2 * t.t60 + 0.3;
            t.pickPosition = 0.04;
            dynamic = 0.3;
            t.scrape = 0.04;
            t.approach = Approach::slide;
            t.approachCentre = 2600.0;
            t.approachLevel = 0.05;
            level = 0.55;
            break;
        case Kind::slideOut:
            t.seconds = 0.3;
            t.t60 = 0.5;
            t.scrape = 0.08;
            t.scrapeAt = 0.12;
            t.approach = Approach::none;
            level = 0.6;
            break;
        case Kind::releaseNoise: break; // not a string: see `render`
    }
    // A harder stroke bites brighter and pulls the low strings sharp for a moment.
    t.contactCutoff = (300.0 + 5000.0 * dynamic * dynamic) * vary (0.15);
    if (t.excite == Excite::pick)
        t.roundness += 0.5 * (1.0 - dynamic); // a gentle stroke pushes the string aside before it slips
    if (t.transient == Tone().transient)
        t.transient = 0.01 + 0.02 * dynamic;
    if (kind == Kind::sustain || kind == Kind::palmMute)
    {
        t.glideCents = 14.0 * dynamic * dynamic * low * low * vary (0.5);
        t.glideTime = 0.04 * vary (0.2);
    }

    return { t, level, loudness };
}

// The loudness of a string recording: its RMS over the attack and the body, the quarter second
// from the excitation on.
double loudnessOf (const std::vector<float>& v, double leadIn)
{
    const auto from = std::min (v.size(), (size_t) std::lround (leadIn * rate));
    const auto to = std::min (v.size(), from + (size_t) std::lround (0.25 * rate));
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) v[i] * v[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

// No levelled stroke peaks above this, clear of the 16-bit full scale.
constexpr double maxPeak = 0.9;

// The recording of one string, note, layer and stroke style (0..4) of a kind, levelled. Records
// for the test library (`brief`) stop after 0.6 s: tests play short notes, and only the demo
// library's own tests listen to the whole ring.
std::vector<float> render (Kind kind, int stringIndex, int note, int layer, int style, bool brief)
{
    const uint64_t seed = recordSeed (kind, stringIndex, note, layer, style);
    if (kind == Kind::releaseNoise)
    {
        auto v = noiseBurst (0.12, 300.0 + 250.0 * stringIndex, 2.0, 0.025, seed);
        shape (v, 0.15);
        return v;
    }

    auto stroke = take (kind, stringIndex, note, layer, style);
    if (brief)
        stroke.tone.seconds = std::min (stroke.tone.seconds, 0.6);
    auto v = pluck (stroke.tone);
    const double peak = peakOf (v), loudness = loudnessOf (v, stroke.tone.leadIn);
    double gain = peak > 0.0 ? stroke.level / peak : 0.0;
    if (stroke.loudness > 0.0 && loudness > 0.0 && peak > 0.0)
    {
        // A stroke whose energy lies in partials that die at once sounds quieter than the next
        // at the same peak: the strokes of a round robin are levelled by their loudness, and a
        // little (three tenths, in decibels) towards their peak, so that no attack stands out.
        gain = std::pow (stroke.loudness / loudness, 0.7) * std::pow (stroke.level / peak, 0.3);
        gain = std::min (gain, maxPeak / peak);
    }
    finishString (v, gain, seed);
    return v;
}

// Kinds struck with the pick: their samples carry a pick-attack position, so the instrument's
// "M-Pick A Ratio" lifts the stroke above the ring that follows it.
bool picked (Kind kind)
{
    return kind == Kind::sustain || kind == Kind::palmMute || kind == Kind::naturalHarmonic || kind == Kind::artificialHarmonic;
}

// Where the pick's bite ends: the click and the bright first cycles after the string is set going.
int pickAttackFrame (Kind kind) { return (int) std::lround ((leadInSeconds (kind) + 0.03) * rate); }

// Kinds whose recordings do not depend on the note share one per string.
bool perNote (Kind kind) { return kind != Kind::releaseNoise; }

// One recording a note's cycle group plays: the fret it was recorded at, which of that fret's
// own strokes it is, and its stroke style.
struct Stroke
{
    int fret, variant, style;
};

// The strokes of one note's round robins, in the order the instrument takes them. Five round
// robins hold two strokes recorded at the note itself and three borrowed from the neighbouring
// frets of the same string, retuned by a semitone (two at the ends of the neck): a semitone moves
// the pickup's resonance and the pick's place by 6 %, well inside what two strokes vary anyway,
// and every recording serves three notes instead of one. The styles of the five are all
// different, taken in turn from the note's own first stroke on, so that strokes in a row are set
// far apart.
std::vector<Stroke> strokesFor (int fret, int count)
{
    std::vector<Stroke> strokes;
    if (count < 5)
    {
        for (int c = 0; c < count; ++c)
            strokes.push_back ({ fret, c, c });
        return strokes;
    }
    const int nearby[][2] = { { 0, 0 }, { 0, 1 }, { -1, 1 }, { 1, 0 }, { -1, 0 }, { 1, 1 }, { -2, 0 }, { -2, 1 }, { 2, 0 }, { 2, 1 } };
    for (const auto& n : nearby)
    {
        const int g = fret + n[0], style = (2 * g + n[1]) % 5;
        const bool taken = std::any_of (strokes.begin(), strokes.end(), [&] (const Stroke& s) { return s.style == style; });
        if (g >= 0 && g <= frets && ! taken && (int) strokes.size() < count)
            strokes.push_back ({ g, n[1], style });
    }
    const int first = (2 * fret) % 5;
    std::sort (strokes.begin(), strokes.end(), [first] (const Stroke& a, const Stroke& b) {
        return (a.style - first + 5) % 5 < (b.style - first + 5) % 5;
    });
    return strokes;
}
} // namespace

juce::String attackTableFileName (const juce::String& dbName) { return "attack-" + dbName + ".dat"; }

Result generate (const Options& options)
{
    Result result;
    if (options.dbName.isEmpty() || ! options.folder.createDirectory())
    {
        result.error = "cannot create " + options.folder.getFullPathName();
        return result;
    }

    auto descriptorFile = options.folder.getChildFile (VKLibraryDescriptor::fileNameFor (options.dbName));

    // The packed files are written as the records are made, so that the library never has to
    // fit in memory: each into a temporary file beside its target. A library already there stays
    // untouched until every packed file has been written whole.
    struct Pack
    {
        explicit Pack (const juce::File& file) : writer (file), stream (writer.createStream()) {}
        GrwFiles::AtomicFileWriter writer;
        std::unique_ptr<juce::OutputStream> stream;
    };
    std::map<juce::String, std::unique_ptr<Pack>> packs;
    juce::String failed; // why the first packed file could not be written
    auto pack = [&] (const juce::String& name) -> juce::OutputStream*
    {
        auto& p = packs[name];
        if (p == nullptr)
            p = std::make_unique<Pack> (options.folder.getChildFile (name));
        if (p->stream == nullptr || p->writer.failed())
        {
            if (failed.isEmpty())
                failed = p->writer.getError();
            return nullptr;
        }
        return p->stream.get();
    };

    // Records are listed while the descriptor is built, made in parallel afterwards and written
    // in the order listed, so the bytes do not depend on the number of threads.
    struct Job
    {
        juce::String file;
        std::function<std::vector<float>()> make;
        int64_t offset = 0;
    };
    std::vector<Job> jobs;
    std::map<juce::String, size_t> jobByKey;
    std::vector<std::pair<juce::XmlElement*, size_t>> sampleJobs;
    auto store = [&] (const juce::String& key, const juce::String& packFile, std::function<std::vector<float>()> make)
    {
        auto found = jobByKey.find (key);
        if (found != jobByKey.end())
            return found->second;
        jobs.push_back ({ packFile, std::move (make) });
        jobByKey[key] = jobs.size() - 1;
        return jobs.size() - 1;
    };

    juce::XmlElement root ("DBConfigs");
    root.setAttribute ("DBName", options.dbName);
    auto* compact = root.createNewChildElement ("CompactConfigs");
    auto* groups = root.createNewChildElement ("GroupConfigs");
    auto* cycles = root.createNewChildElement ("CycleConfigs");
    auto* samples = root.createNewChildElement ("SampleConfigs");
    int sampleID = 0;
    // The pick-attack table: "group-note-layer-cycle|frame", layer and cycle counted from 1, no
    // line break after the last line (the reader takes an empty line for the end of a bad table).
    juce::StringArray attackLines;

    auto addGroup = [&] (int code, const juce::String& name, float attack, float decay, float sustain, float release)
    {
        auto* g = groups->createNewChildElement ("Group");
        g->setAttribute ("GroupID", code);
        g->setAttribute ("Name", name);
        g->setAttribute ("Attack", attack);
        g->setAttribute ("Decay", decay);
        g->setAttribute ("Sustain", sustain);
        g->setAttribute ("Release", release);
    };
    auto addCycle = [&] (int code, int cycleID, int note, int layer, int layers)
    {
        auto* c = cycles->createNewChildElement ("Cycle");
        c->setAttribute ("CycleGroupID", cycleID);
        c->setAttribute ("OwnerGroupID", code);
        c->setAttribute ("NoteRangeL", note);
        c->setAttribute ("NoteRangeR", note);
        c->setAttribute ("VelBottom", layers == 1 ? 0 : (layer == 0 ? 64 : 0));
        c->setAttribute ("VelTop", layers == 1 ? 127 : (layer == 0 ? 127 : 63));
        c->setAttribute ("VelLayer", layer);
    };
    auto addSample = [&] (const juce::String& group, int cycleID, int note, int layer, int layers, int cycle, bool tuned,
                          size_t job, int cueOffset, int tune)
    {
        auto* s = samples->createNewChildElement ("Sample");
        s->setAttribute ("SampleID", ++sampleID);
        s->setAttribute ("GroupName", group);
        s->setAttribute ("RootNote", note);
        s->setAttribute ("NoteRangeLeft", note);
        s->setAttribute ("NoteRangeRight", note);
        s->setAttribute ("VelBottom", layers == 1 ? 0 : (layer == 0 ? 64 : 0));
        s->setAttribute ("VelTop", layers == 1 ? 127 : (layer == 0 ? 127 : 63));
        s->setAttribute ("VelLayer", layer);
        s->setAttribute ("StartSamplePos", 0);
        s->setAttribute ("EndSamplePos", 0);
        s->setAttribute ("UseLoop", 0);
        s->setAttribute ("LoopStartPos", 0);
        s->setAttribute ("LoopEndPos", 0);
        s->setAttribute ("CueStartPos", 0);
        s->setAttribute ("Tune", tune);
        s->setAttribute ("Gain", 1.0);
        s->setAttribute ("UseCue", 0);
        s->setAttribute ("CueOffset", cueOffset);
        s->setAttribute ("CueNumFrames", 0);
        s->setAttribute ("CycleGroupID", cycleID);
        s->setAttribute ("Cycle", cycle + 1);
        s->setAttribute ("IsDounblingEnabled", 0);
        s->setAttribute ("IsTuningEnabled", tuned ? 1 : 0);
        s->setAttribute ("CompactFileName", jobs[job].file);
        s->setAttribute ("Offset", 0); // known once the record is written
        sampleJobs.emplace_back (s, job);
    };

    for (const auto& a : articulations)
        for (int string = 0; string < 9; ++string)
        {
            const int code = a.highestCode - string;
            // No '-' in a group name: the pick-attack table separates its key fields with it.
            const juce::String group = juce::String (a.name) + " S" + juce::String (string + 1);
            addGroup (code, group, a.attack, a.decay, a.sustainDB, a.release);
            const juce::String packFile = options.dbName + "_" + packName (a.kind) + ".pack";
            // Codes the instrument starts at the first frame whatever its Start Time (up to 50 ms)
            // share the recordings but begin at the string's excitation.
            const bool fromFirstFrame = GRWConfigurator::startPositionFor (code, (float) rate, 50) == 0.0;
            const int cueOffset = fromFirstFrame ? (int) std::lround (leadInSeconds (a.kind) * rate) : 0;
            int cycleID = 0;
            const int layers = options.small ? 1 : a.layers, cycles = options.small ? 1 : a.cycles;
            for (int fret = 0; fret <= frets; ++fret)
            {
                const int note = openStrings[string] + fret;
                for (int layer = 0; layer < layers; ++layer)
                {
                    addCycle (code, ++cycleID, note, layer, layers);
                    const auto strokes = strokesFor (fret, cycles);
                    for (int cycle = 0; cycle < (int) strokes.size(); ++cycle)
                    {
                        const auto stroke = strokes[(size_t) cycle];
                        const int recordedNote = perNote (a.kind) ? openStrings[string] + stroke.fret : 0;
                        const auto key = juce::String ((int) a.kind) + "/" + juce::String (string) + "/" + juce::String (recordedNote)
                                         + "/" + juce::String (layer) + "/" + juce::String (stroke.variant);
                        const auto kind = a.kind;
                        const bool brief = options.small;
                        const auto r = store (key, packFile, [=] {
                            return render (kind, string, recordedNote, layer, stroke.style, brief);
                        });
                        const int tune = perNote (a.kind) ? 100 * (note - recordedNote) : 0;
                        addSample (group, cycleID, note, layer, layers, cycle, a.kind != Kind::releaseNoise, r, cueOffset, tune);
                        if (picked (a.kind))
                            attackLines.add (group + "-" + juce::String (note) + "-" + juce::String (layer + 1) + "-"
                                             + juce::String (cycle + 1) + "|" + juce::String (pickAttackFrame (a.kind)));
                    }
                }
            }
        }

    for (const auto& e : effects)
    {
        addGroup (e.code, e.name, 0.001f, 1.0f, -6.0f, 0.05f);
        const juce::String packFile = options.dbName + "_Effects.pack";
        for (int note = 0; note < (options.small ? 1 : 128); ++note)
        {
            const int variants = note == 0 ? 2 : 1;
            addCycle (e.code, note + 1, note, 0, 1);
            for (int cycle = 0; cycle < variants; ++cycle)
            {
                const auto key = "fx/" + juce::String (e.code) + "/" + juce::String (cycle);
                const auto r = store (key, packFile, [e, cycle] {
                    auto v = noiseBurst (e.seconds, e.centre * (1.0 + 0.07 * cycle), e.q, e.decay, (uint64_t) (e.code * 7 + cycle));
                    shape (v, 0.5);
                    return v;
                });
                addSample (e.name, note + 1, note, 0, 1, cycle, false, r, 0, 0);
            }
        }
    }

   #if defined(__GLIBC__)
    // Each record takes a few buffers of some megabytes. Kept in the heap rather than mapped and
    // unmapped every time, they cost no fresh pages: without this, page faults took half the time.
    mallopt (M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt (M_TRIM_THRESHOLD, 512 * 1024 * 1024);
   #endif
    const size_t threads = std::clamp<size_t> (std::thread::hardware_concurrency(), 1, 8);
    for (size_t first = 0; first < jobs.size() && failed.isEmpty(); first += threads * 4)
    {
        const size_t count = std::min (threads * 4, jobs.size() - first);
        std::vector<std::vector<float>> made (count);
        std::atomic<size_t> next { 0 };
        std::vector<std::thread> workers;
        for (size_t t = 0; t < std::min (threads, count); ++t)
            workers.emplace_back ([&] {
                for (size_t i; (i = next++) < count;)
                    made[i] = jobs[first + i].make();
            });
        for (auto& w : workers)
            w.join();
        for (size_t i = 0; i < count; ++i)
        {
            auto& job = jobs[first + i];
            auto* stream = pack (job.file);
            if (stream == nullptr)
                break;
            job.offset = appendRecord (*stream, made[i]);
            ++result.numRecords;
        }
    }
    for (auto& [sample, job] : sampleJobs)
        sample->setAttribute ("Offset", juce::String (jobs[job].offset));

    int index = 0;
    for (auto& p : packs)
    {
        compact->setAttribute ("CompactFileName" + juce::String (++index), p.first);
        if (failed.isEmpty() && p.second->writer.failed())
            failed = p.second->writer.getError();
        if (p.second->stream != nullptr)
            result.bytesWritten += (int64_t) p.second->stream->getPosition();
    }
    if (failed.isNotEmpty())
    {
        result.error = failed;
        return result; // the temporary files go with their writers
    }

    // Without its descriptor a half-replaced library is never taken for a whole one: it goes
    // before the first packed file is replaced and comes back last.
    if (! descriptorFile.deleteFile())
    {
        result.error = "cannot replace " + descriptorFile.getFullPathName();
        return result;
    }
    for (auto& p : packs)
    {
        p.second->stream.reset();
        const auto error = p.second->writer.commit();
        if (error.isNotEmpty())
        {
            result.error = error;
            return result;
        }
    }

    // The table goes in before the descriptor: a library that loads always has its accents.
    const auto attackError = GrwFiles::writeAtomically (options.folder.getChildFile (attackTableFileName (options.dbName)),
                                                         attackLines.joinIntoString ("\n"));
    if (attackError.isNotEmpty())
    {
        result.error = attackError;
        return result;
    }

    const auto text = VKLibraryDescriptor::encode (root.toString (juce::XmlElement::TextFormat().withoutHeader()));
    const auto error = GrwFiles::writeAtomically (descriptorFile, text);
    if (error.isNotEmpty())
    {
        result.error = error;
        return result;
    }
    result.ok = true;
    return result;
}
} // namespace demolibrary

#include "DemoLibrary.h"

#include "core/AtomicFile.h"
#include "engine/GRWConfigurator.h"
#include "engine/VKLibraryDescriptor.h"
#include "engine/VKPackedWavFile.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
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

// Phase delay in samples of a first-order all-pass (a + z^-1) / (1 + a z^-1) at w.
double allpassDelay (double a, double w)
{
    const std::complex<double> z1 = std::polar (1.0, -w);
    return -std::arg ((a + z1) / (1.0 + a * z1)) / w;
}

struct OnePole
{
    double a = 0, y = 0;
    double process (double x) { return y += a * (x - y); }
};

// Two-pole resonator for the body and for coloured noise.
struct Resonator
{
    Resonator (double frequency, double q)
    {
        const double w = 2.0 * pi * frequency / rate, alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }
    double process (double x)
    {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
    double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

enum class Excite { pick, legato, harmonic };

// The sound before the string is set going: the pick closing in and dragging across the string,
// the fretting finger coming down, or the finger sliding along the frets into the note.
enum class Approach { none, pick, finger, slide };

struct Tone
{
    double frequency = 110.0;
    double seconds = 1.0;     // from the excitation to the end
    double t60 = 3.0;         // decay of the fundamental
    double damping = 0.3;     // loss-filter weight: higher is darker
    double stiffness = -0.08; // dispersion all-pass coefficient
    double pickPosition = 0.13;
    double pickupPosition = 0.2;
    double dynamic = 1.0;     // 0 soft .. 1 hard: brightness of the excitation
    Excite excite = Excite::pick;
    uint64_t seed = 1;
    double scrape = 0.0;      // level of a fret scrape around the note (slides)
    double scrapeAt = 0.0;    // seconds after the excitation
    double leadIn = 0.0;      // seconds of recording before the excitation
    Approach approach = Approach::none;
    double approachLevel = 0.0;  // peak of the approach noise, relative to the string's peak
    double approachCentre = 2500.0;
};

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
    Resonator band (t.approachCentre * (0.9 + 0.2 * jitter), q);
    Resonator contact (0.6 * t.approachCentre, 4.0); // the pick or fingertip meeting the string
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

// Extended Karplus-Strong: pick-position comb on the excitation, a loop with a damping filter,
// a dispersion all-pass for stiffness and an all-pass that tunes the loop to the exact period,
// a pickup-position comb and a little body resonance on the way out. The string is set going
// `leadIn` seconds into the recording, after the approach noise.
std::vector<float> pluck (const Tone& t)
{
    const int lead = (int) std::lround (t.leadIn * rate);
    const int stringFrames = (int) (t.seconds * rate);
    const int frames = lead + stringFrames;
    const double period = rate / t.frequency;
    const double w = 2.0 * pi * t.frequency / rate;
    const double s = t.damping;

    const double lossDelay = std::atan2 (s * std::sin (w), (1.0 - s) + s * std::cos (w)) / w;
    const double dispersionDelay = allpassDelay (t.stiffness, w);
    const double rest = period - lossDelay - dispersionDelay;
    const int length = std::max (2, (int) std::floor (rest - 0.5));
    const double wanted = rest - length;

    double lo = -0.999, hi = 0.999; // the all-pass delay falls as its coefficient rises
    for (int i = 0; i < 60; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (allpassDelay (mid, w) > wanted ? lo : hi) = mid;
    }
    const double tuning = 0.5 * (lo + hi);

    const std::complex<double> z1 = std::polar (1.0, -w);
    const double lossGain = std::abs ((1.0 - s) + s * z1);
    const double loopGain = std::pow (10.0, -3.0 / (t.t60 * t.frequency)) / lossGain;

    Noise noise (t.seed);
    std::vector<double> excitation ((size_t) length, 0.0);
    OnePole tone;
    tone.a = 0.08 + 0.85 * t.dynamic * t.dynamic;
    for (int i = 0; i < length; ++i)
    {
        const double phase = (double) i / length;
        double e = 0.0;
        switch (t.excite)
        {
            case Excite::pick: e = tone.process (noise.next()) + 0.6 * (phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase); break;
            case Excite::legato: e = std::sin (pi * phase) + 0.15 * tone.process (noise.next()); break;
            case Excite::harmonic: e = std::sin (2.0 * pi * phase) + 0.1 * std::sin (4.0 * pi * phase); break;
        }
        excitation[(size_t) i] = e;
    }
    const int pickOffset = std::max (1, (int) std::lround (t.pickPosition * length));
    std::vector<double> combed (excitation);
    for (int i = pickOffset; i < length; ++i)
        combed[(size_t) i] -= excitation[(size_t) (i - pickOffset)];
    double mean = 0.0;
    for (auto v : combed)
        mean += v;
    mean /= length;
    for (auto& v : combed)
        v -= mean;

    std::vector<double> line ((size_t) length, 0.0);
    std::vector<double> out ((size_t) frames, 0.0);
    size_t head = 0;
    double lossPrev = 0, tuneX = 0, tuneY = 0, dispX = 0, dispY = 0;
    for (int n = 0; n < stringFrames; ++n)
    {
        const double delayed = line[head];
        const double d = t.stiffness * delayed + dispX - t.stiffness * dispY;
        dispX = delayed;
        dispY = d;
        const double u = tuning * d + tuneX - tuning * tuneY;
        tuneX = d;
        tuneY = u;
        const double loss = loopGain * ((1.0 - s) * u + s * lossPrev);
        lossPrev = u;
        const double y = loss + (n < length ? combed[(size_t) n] : 0.0);
        line[head] = y;
        head = (head + 1) % (size_t) length;
        out[(size_t) (lead + n)] = y;
    }

    const int pickup = std::max (1, (int) std::lround (t.pickupPosition * length));
    Resonator bodyLow (98.0, 2.0), bodyMid (215.0, 3.0);
    OnePole dcBlock;
    dcBlock.a = 2.0 * pi * 20.0 / rate;
    std::vector<double> sound ((size_t) frames);
    Noise scrapeNoise (t.seed + 977);
    Resonator scrapeBand (2600.0, 1.5);
    double peak = 0.0;
    for (int n = 0; n < frames; ++n)
    {
        double v = out[(size_t) n] - (n >= pickup ? 0.7 * out[(size_t) (n - pickup)] : 0.0);
        v += 0.25 * bodyLow.process (v) + 0.15 * bodyMid.process (v);
        v -= dcBlock.process (v);
        if (t.scrape > 0.0)
        {
            const double at = (n - lead) / rate - t.scrapeAt;
            if (at >= 0.0 && at < 0.06)
                v += t.scrape * std::sin (pi * at / 0.06) * scrapeBand.process (scrapeNoise.next());
        }
        sound[(size_t) n] = v;
        peak = std::max (peak, std::abs (v));
    }

    const auto approach = approachNoise (t, frames, lead);
    std::vector<float> result ((size_t) frames);
    for (int n = 0; n < frames; ++n)
        result[(size_t) n] = (float) (sound[(size_t) n] + t.approachLevel * peak * approach[(size_t) n]);
    return result;
}

// Short coloured noise: release, fret and stroke noises and the sound effects.
std::vector<float> noiseBurst (double seconds, double centre, double q, double decay, uint64_t seed)
{
    const int frames = (int) (seconds * rate);
    Noise noise (seed);
    Resonator band (centre, q);
    std::vector<float> v ((size_t) frames);
    for (int n = 0; n < frames; ++n)
        v[(size_t) n] = (float) (band.process (noise.next()) * std::exp (-n / (decay * rate)));
    return v;
}

// Peak to `level`, with a 1 ms fade-in and a 30 ms fade-out so nothing clicks.
void shape (std::vector<float>& v, double level)
{
    float peak = 0.0f;
    for (auto x : v)
        peak = std::max (peak, std::abs (x));
    const double gain = peak > 0.0f ? level / peak : 0.0;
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

// A string recording: peak to `level`, the room's faint hiss under all of it (it also keeps the
// quiet end of a long decay from turning into 16-bit steps), a 1 ms fade-in and a raised-cosine
// fade-out over the last tenth, at most 250 ms, so a long ring ends without a click.
void finishString (std::vector<float>& v, double level, uint64_t seed)
{
    float peak = 0.0f;
    for (auto x : v)
        peak = std::max (peak, std::abs (x));
    const double gain = peak > 0.0f ? level / peak : 0.0;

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

struct Record
{
    juce::String file;
    int64_t offset = 0;
};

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

enum class Kind { sustain, palmMute, harmonic, legato, slideIn, slideOut, releaseNoise };

struct Articulation
{
    int highestCode; // string s plays highestCode - s
    const char* name;
    Kind kind;
    int layers, cycles;
    float attack, decay, sustainDB, release;
};

// Every string articulation the performance engine asks for; several share their recordings.
const Articulation articulations[] = {
    { 138, "Sustain", Kind::sustain, 2, 2, 0.001f, 4.0f, -6.0f, 0.12f },
    { 72, "Accent", Kind::sustain, 1, 2, 0.001f, 4.0f, -6.0f, 0.12f },
    { 27, "NatHarm", Kind::harmonic, 1, 1, 0.001f, 5.0f, -3.0f, 0.2f },
    { 36, "ArtHarm", Kind::harmonic, 1, 1, 0.001f, 5.0f, -3.0f, 0.2f },
    { 45, "PalmMute", Kind::palmMute, 1, 2, 0.001f, 0.5f, -12.0f, 0.04f },
    { 9, "HammerOn", Kind::legato, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 18, "HammerOnMuted", Kind::legato, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 54, "PullOff", Kind::legato, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 63, "PullOffMuted", Kind::legato, 1, 1, 0.002f, 4.0f, -6.0f, 0.12f },
    { 147, "Tap", Kind::legato, 1, 1, 0.001f, 4.0f, -6.0f, 0.12f },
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
        case Kind::harmonic: return "Harmonic";
        case Kind::legato: return "Legato";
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
        case Kind::sustain:
        case Kind::palmMute:
        case Kind::harmonic:
        case Kind::legato:
        case Kind::slideIn: return 0.05;
        case Kind::slideOut:
        case Kind::releaseNoise: return 0.0;
    }
    return 0.0;
}

// The recording of one string, note, layer and cycle of a kind.
std::vector<float> render (Kind kind, int stringIndex, int note, int layer, int cycle)
{
    const double f = noteFrequency (note);
    const double low = 1.0 - stringIndex / 8.0; // 1 on the lowest string
    const double fret = note - openStrings[stringIndex];
    const double shorter = 1.0 - 0.3 * fret / frets; // higher up the neck a note dies sooner
    const uint64_t seed = (uint64_t) (((int) kind * 16 + stringIndex) * 128 + note) * 8 + (uint64_t) (layer * 3 + cycle);
    Tone t;
    t.frequency = f;
    t.seed = seed;
    t.stiffness = -0.04 - 0.12 * low;
    t.pickPosition = 0.11 + 0.03 * cycle + 0.01 * (note % 3);
    t.pickupPosition = 0.18 - 0.05 * low;
    t.damping = 0.18 + 0.12 * (1.0 - low) + 0.1 * note / 127.0;
    t.t60 = (2.0 + 1.7 * low) * shorter;
    t.leadIn = leadInSeconds (kind);
    // A pick drags across the windings of the low strings with a brighter, louder rasp.
    t.approach = Approach::pick;
    t.approachCentre = 2200.0 + 1600.0 * low;
    const double rasp = 0.7 + 0.5 * low;

    double level = 0.5; // peak of the finished recording
    switch (kind)
    {
        case Kind::sustain:
            // Long enough for the fundamental to fall some 55 to 60 dB.
            t.seconds = (2.0 + 1.5 * low) * shorter;
            t.dynamic = layer == 0 ? 0.9 - 0.1 * cycle : 0.35;
            t.approachLevel = (0.03 + 0.07 * t.dynamic) * rasp;
            level = layer == 0 ? 0.8 : 0.45;
            break;
        case Kind::palmMute:
            t.seconds = 0.25;
            t.t60 = 0.18;
            t.damping = 0.45;
            t.dynamic = 0.7 - 0.15 * cycle;
            t.approachLevel = 0.07 * rasp;
            level = 0.7;
            break;
        case Kind::harmonic:
            t.seconds = (1.8 + 0.4 * low) * shorter;
            t.t60 = (1.7 + 0.6 * low) * shorter;
            t.damping = 0.05;
            t.excite = Excite::harmonic;
            t.approachLevel = 0.06 * rasp;
            level = 0.5;
            break;
        case Kind::legato:
            // No pick: the fretting or tapping finger coming down on the string, quieter.
            t.seconds = 1.2 + 0.3 * low;
            t.excite = Excite::legato;
            t.dynamic = 0.4;
            t.approach = Approach::finger;
            t.approachCentre = 700.0 + 300.0 * low;
            t.approachLevel = 0.025;
            level = 0.5;
            break;
        case Kind::slideIn:
            // The finger sliding along the frets into the note.
            t.seconds = 1.2 + 0.3 * low;
            t.excite = Excite::legato;
            t.dynamic = 0.5;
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
        case Kind::releaseNoise:
        {
            auto v = noiseBurst (0.12, 300.0 + 250.0 * stringIndex, 2.0, 0.025, seed);
            shape (v, 0.15);
            return v;
        }
    }

    auto v = pluck (t);
    finishString (v, level, seed);
    return v;
}

// Kinds whose recordings do not depend on the note share one per string.
bool perNote (Kind kind) { return kind != Kind::releaseNoise; }
} // namespace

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
    std::map<juce::String, Record> records;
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
    auto store = [&] (const juce::String& key, const juce::String& packFile, const std::function<std::vector<float>()>& make)
    {
        auto found = records.find (key);
        if (found != records.end())
            return found->second;
        auto* stream = failed.isEmpty() ? pack (packFile) : nullptr;
        if (stream == nullptr)
            return Record {};
        const Record r { packFile, appendRecord (*stream, make()) };
        records[key] = r;
        ++result.numRecords;
        return r;
    };

    juce::XmlElement root ("DBConfigs");
    root.setAttribute ("DBName", options.dbName);
    auto* compact = root.createNewChildElement ("CompactConfigs");
    auto* groups = root.createNewChildElement ("GroupConfigs");
    auto* cycles = root.createNewChildElement ("CycleConfigs");
    auto* samples = root.createNewChildElement ("SampleConfigs");
    int sampleID = 0;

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
                          const Record& r, int cueOffset)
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
        s->setAttribute ("Tune", 0);
        s->setAttribute ("Gain", 1.0);
        s->setAttribute ("UseCue", 0);
        s->setAttribute ("CueOffset", cueOffset);
        s->setAttribute ("CueNumFrames", 0);
        s->setAttribute ("CycleGroupID", cycleID);
        s->setAttribute ("Cycle", cycle + 1);
        s->setAttribute ("IsDounblingEnabled", 0);
        s->setAttribute ("IsTuningEnabled", tuned ? 1 : 0);
        s->setAttribute ("CompactFileName", r.file);
        s->setAttribute ("Offset", juce::String (r.offset));
    };

    for (const auto& a : articulations)
        for (int string = 0; string < 9; ++string)
        {
            const int code = a.highestCode - string;
            const juce::String group = juce::String (a.name) + "-S" + juce::String (string + 1);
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
                    for (int cycle = 0; cycle < cycles; ++cycle)
                    {
                        const int recordedNote = perNote (a.kind) ? note : 0;
                        const auto key = juce::String (packName (a.kind)) + "/" + juce::String (string) + "/"
                                         + juce::String (recordedNote) + "/" + juce::String (layer) + "/" + juce::String (cycle);
                        const auto r = store (key, packFile, [&] { return render (a.kind, string, note, layer, cycle); });
                        addSample (group, cycleID, note, layer, layers, cycle, a.kind != Kind::releaseNoise, r, cueOffset);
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
                const auto r = store (key, packFile, [&] {
                    auto v = noiseBurst (e.seconds, e.centre * (1.0 + 0.07 * cycle), e.q, e.decay, (uint64_t) (e.code * 7 + cycle));
                    shape (v, 0.5);
                    return v;
                });
                addSample (e.name, note + 1, note, 0, 1, cycle, false, r, 0);
            }
        }
    }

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

#include "ImpulseModel.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace impulses
{
namespace
{
constexpr double pi = 3.14159265358979323846;

//==============================================================================
// The voices. A guitar speaker in its box is a resonant high-pass at the cone's resonance, a few
// box and cone bands, and a steep top end where the cone stops moving as a piston; the back panel,
// the floor and (for open backs) the inverted back wave come back as short, darker echoes. The
// microphone adds its own low cut, its proximity lift, a presence band, a high-shelf tilt (ribbons
// are dark) and its distance from the cone as a pre-delay.

struct Band { double hz, q, db; };
struct Echo { double ms, gain; };

struct Cabinet
{
    const char* name;
    double resonanceHz, resonanceQ; // cone resonance in the box
    double tightHz;                 // the box's extra low-end roll-off under it
    Band bands[4];                  // box modes, the mid dip, cone break-up
    double topHz;                   // where the cone stops reproducing
    Echo echoes[3];                 // back panel (negative: open back), floor, walls
};

const Cabinet cabinets[numCabinets] = {
    { "1x12-57D", 115.0, 1.4, 60.0, { { 240.0, 1.2, 2.5 }, { 700.0, 1.0, -3.0 }, { 2400.0, 1.4, 5.0 }, { 4200.0, 2.0, 2.0 } }, 5600.0,
      { { 1.1, -0.35 }, { 2.7, 0.18 }, { 4.9, 0.10 } } },
    { "2x12-65T", 100.0, 1.2, 55.0, { { 180.0, 1.0, 1.5 }, { 550.0, 0.9, -4.0 }, { 3000.0, 1.2, 4.5 }, { 5200.0, 2.5, 2.0 } }, 6000.0,
      { { 1.4, -0.30 }, { 3.3, 0.15 }, { 6.0, 0.08 } } },
    { "2x12-120", 92.0, 1.0, 50.0, { { 160.0, 1.0, 1.0 }, { 800.0, 0.8, -2.0 }, { 3500.0, 1.0, 3.0 }, { 5500.0, 2.0, 3.0 } }, 6200.0,
      { { 1.6, -0.25 }, { 3.9, 0.12 }, { 7.1, 0.07 } } },
    { "4x12-60A", 85.0, 1.6, 65.0, { { 130.0, 1.4, 3.0 }, { 420.0, 1.1, 2.0 }, { 950.0, 1.0, -3.5 }, { 2600.0, 1.6, 6.0 } }, 5000.0,
      { { 0.6, 0.22 }, { 2.1, 0.14 }, { 3.6, 0.08 } } },
    { "4x12-60B", 78.0, 1.5, 60.0, { { 120.0, 1.2, 2.5 }, { 500.0, 1.0, 1.5 }, { 1200.0, 1.2, -3.0 }, { 3200.0, 1.5, 5.0 } }, 5400.0,
      { { 0.8, 0.20 }, { 2.4, 0.12 }, { 4.2, 0.07 } } },
    { "4x12-Ro", 72.0, 1.8, 62.0, { { 110.0, 1.2, 3.5 }, { 320.0, 1.0, 2.5 }, { 800.0, 1.1, -4.5 }, { 1900.0, 1.3, 5.0 } }, 4600.0,
      { { 0.7, 0.25 }, { 1.9, 0.16 }, { 3.1, 0.09 } } },
    { "4x12-Ri", 88.0, 1.3, 70.0, { { 150.0, 1.3, 2.0 }, { 450.0, 1.2, -2.0 }, { 1250.0, 1.0, 3.5 }, { 2900.0, 1.8, 4.0 } }, 5200.0,
      { { 0.5, 0.18 }, { 2.8, 0.13 }, { 4.6, 0.08 } } },
};

struct Microphone
{
    const char* name;
    double lowCutHz;     // the capsule's bass roll-off
    double proximityDb;  // bass lift close to the cone (shelf at 180 Hz)
    Band presence;
    double airDb;        // tilt above 4.5 kHz
    double topHz;        // the capsule's upper limit
    double distanceMs;   // distance to the cone
};

const Microphone microphones[numMicrophones] = {
    { "Dyn57", 80.0, 3.5, { 5200.0, 1.4, 5.0 }, 0.0, 12000.0, 0.08 },
    { "Dyn421", 60.0, 6.0, { 4000.0, 1.0, 3.0 }, 0.0, 14000.0, 0.10 },
    { "Con87", 30.0, -2.0, { 900.0, 0.7, -5.0 }, 3.0, 18000.0, 0.15 },
    { "Con414", 40.0, 3.0, { 7000.0, 1.0, 5.0 }, 3.0, 18000.0, 0.25 },
    { "Con414s", 75.0, -1.0, { 3500.0, 1.0, 2.5 }, 1.0, 16000.0, 0.30 },
    { "Dyn609", 110.0, 1.0, { 2200.0, 0.9, 4.0 }, -1.0, 10000.0, 0.05 },
    { "Rib121", 35.0, 4.0, { 1500.0, 0.7, 1.0 }, -6.0, 9000.0, 0.12 },
    { "Rib160", 55.0, 1.5, { 3200.0, 0.9, 3.0 }, -3.0, 10000.0, 0.20 },
};

// Resource numbers: the file of (cabinet c, microphone m) is base[c] + offset[m].
const int resourceBase[numCabinets] = { 17, 25, 41, 33, 66, 57, 49 };
const int resourceOffset[numMicrophones] = { 0, 6, 1, 4, 5, 7, 2, 3 };

// The room: a small live room heard from a few metres.
constexpr double roomLowDecaySeconds = 0.55;  // RT60 below the split
constexpr double roomHighDecaySeconds = 0.28; // RT60 above it: air and soft furnishings
constexpr double roomSplitHz = 1500.0;
constexpr double roomDirectMs = 4.0;
constexpr double roomDiffuseStartMs = 8.0, roomDiffuseFullMs = 25.0;
constexpr double peakLevel = 0.89; // -1 dBFS

//==============================================================================
// Cookbook biquads in double precision, direct form I.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad make (double b0, double b1, double b2, double a0, double a1, double a2)
    {
        return { b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0 };
    }

    static Biquad lowPass (double hz, double q)
    {
        const double w = 2.0 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        return make ((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad highPass (double hz, double q)
    {
        const double w = 2.0 * pi * hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * q);
        return make ((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }

    static Biquad peak (const Band& band)
    {
        const double a = std::pow (10.0, band.db / 40.0);
        const double w = 2.0 * pi * band.hz / sampleRate, c = std::cos (w), alpha = std::sin (w) / (2.0 * band.q);
        return make (1 + alpha * a, -2 * c, 1 - alpha * a, 1 + alpha / a, -2 * c, 1 - alpha / a);
    }

    // Shelves with a slope of 1.
    static Biquad shelf (double hz, double db, bool high)
    {
        const double a = std::pow (10.0, db / 40.0);
        const double w = 2.0 * pi * hz / sampleRate, c = std::cos (w);
        const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
        const double k = 2.0 * std::sqrt (a) * alpha;
        if (high)
            return make (a * ((a + 1) + (a - 1) * c + k), -2 * a * ((a - 1) + (a + 1) * c), a * ((a + 1) + (a - 1) * c - k),
                         (a + 1) - (a - 1) * c + k, 2 * ((a - 1) - (a + 1) * c), (a + 1) - (a - 1) * c - k);
        return make (a * ((a + 1) - (a - 1) * c + k), 2 * a * ((a - 1) - (a + 1) * c), a * ((a + 1) - (a - 1) * c - k),
                     (a + 1) + (a - 1) * c + k, -2 * ((a - 1) + (a + 1) * c), (a + 1) + (a - 1) * c - k);
    }

    void run (std::vector<double>& x) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto& s : x)
        {
            const double y = b0 * s + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = s; y2 = y1; y1 = y;
            s = y;
        }
    }
};

void runAll (const std::vector<Biquad>& chain, std::vector<double>& x)
{
    for (const auto& f : chain)
        f.run (x);
}

// An eighth-order Butterworth (two fourth-order sections) with a second-order one above it:
// about 30 dB down an octave above the corner.
void addSteepLowPass (std::vector<Biquad>& chain, double hz)
{
    for (int twice = 0; twice < 2; ++twice)
    {
        chain.push_back (Biquad::lowPass (hz, 0.5411961));
        chain.push_back (Biquad::lowPass (hz, 1.3065630));
    }
    chain.push_back (Biquad::lowPass (hz * 1.4, 0.7071068));
}

void onePoleLowPass (std::vector<double>& x, double hz)
{
    const double k = 1.0 - std::exp (-2.0 * pi * hz / sampleRate);
    double y = 0;
    for (auto& s : x)
        s = y += k * (s - y);
}

// Raised-cosine fade over the last `fraction` of the response, so it ends at zero.
void fadeTail (std::vector<double>& x, double fraction)
{
    const size_t n = x.size(), len = (size_t) std::max (1.0, std::floor ((double) n * fraction));
    for (size_t i = 0; i < len; ++i)
        x[n - len + i] *= 0.5 * (1.0 + std::cos (pi * (double) (i + 1) / (double) len));
}

void normalisePeak (Response& r)
{
    double peakAbs = 0;
    for (const auto& ch : r.channels)
        for (double s : ch)
            peakAbs = std::max (peakAbs, std::abs (s));
    if (peakAbs > 0)
        for (auto& ch : r.channels)
            for (auto& s : ch)
                s *= peakLevel / peakAbs;
}

// xorshift64*: the same numbers on every platform.
struct Random
{
    uint64_t state;
    double next() // -1 .. 1
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        const uint64_t v = state * 2685821657736338717ULL;
        return (double) (v >> 11) / (double) (1ULL << 52) - 1.0;
    }
};

int msToSamples (double ms) { return (int) std::lround (ms * sampleRate / 1000.0); }

void put32 (std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back ((unsigned char) (v >> (8 * i)));
}

void put16 (std::vector<unsigned char>& out, uint16_t v)
{
    out.push_back ((unsigned char) v);
    out.push_back ((unsigned char) (v >> 8));
}

void putTag (std::vector<unsigned char>& out, const char* tag)
{
    out.insert (out.end(), tag, tag + 4);
}

// An INFO text entry: NUL-terminated and padded to an even size.
void putInfo (std::vector<unsigned char>& out, const char* tag, const std::string& text)
{
    putTag (out, tag);
    const size_t size = text.size() + 1;
    put32 (out, (uint32_t) size);
    out.insert (out.end(), text.begin(), text.end());
    out.push_back (0);
    if (size & 1)
        out.push_back (0);
}
} // namespace

//==============================================================================
int cabinetFrames (int cabinet, int microphone)
{
    return cabinet == 2 && microphone == 4 ? 2866 : 2205;
}

size_t cabinetFileSize (int cabinet, int microphone)
{
    if (cabinet == 2 && microphone == 4) return 13726;
    if (cabinet == 5 && microphone == 1) return 12638;
    if (cabinet == 6 || (cabinet == 0 && microphone == 4) || (cabinet == 4 && microphone == 2)) return 11732;
    return 11744;
}

int cabinetResourceNumber (int cabinet, int microphone)
{
    return resourceBase[cabinet] + resourceOffset[microphone];
}

Response renderCabinet (int cabinetIndex, int microphoneIndex)
{
    const auto& cab = cabinets[cabinetIndex];
    const auto& mic = microphones[microphoneIndex];

    std::vector<double> direct ((size_t) cabinetFrames (cabinetIndex, microphoneIndex), 0.0);
    direct[(size_t) msToSamples (mic.distanceMs)] = 1.0;

    std::vector<Biquad> speaker { Biquad::highPass (cab.resonanceHz, cab.resonanceQ), Biquad::highPass (cab.tightHz, 0.7071068) };
    for (const auto& band : cab.bands)
        speaker.push_back (Biquad::peak (band));
    addSteepLowPass (speaker, cab.topHz);
    runAll (speaker, direct);

    // Echoes are the direct sound again, later and darker.
    auto withEchoes = direct;
    for (const auto& echo : cab.echoes)
    {
        auto late = direct;
        onePoleLowPass (late, 2500.0);
        const size_t delay = (size_t) msToSamples (echo.ms);
        for (size_t i = delay; i < withEchoes.size(); ++i)
            withEchoes[i] += echo.gain * late[i - delay];
    }

    const std::vector<Biquad> capsule { Biquad::highPass (mic.lowCutHz, 0.5), Biquad::shelf (180.0, mic.proximityDb, false),
                                        Biquad::peak (mic.presence), Biquad::shelf (4500.0, mic.airDb, true),
                                        Biquad::lowPass (mic.topHz, 0.7071068) };
    runAll (capsule, withEchoes);
    fadeTail (withEchoes, 0.2);

    Response r;
    r.name = std::string (cab.name) + " " + mic.name;
    r.channels.push_back (std::move (withEchoes));
    normalisePeak (r);
    return r;
}

Response renderRoom()
{
    Response r;
    r.name = "Room";
    Random random { 0x9E3779B97F4A7C15ULL };

    for (int channel = 0; channel < 2; ++channel)
    {
        std::vector<double> low ((size_t) roomFrames), high ((size_t) roomFrames);
        for (size_t i = 0; i < low.size(); ++i)
        {
            low[i] = random.next();
            high[i] = random.next();
        }
        Biquad::lowPass (roomSplitHz, 0.7071068).run (low);
        Biquad::highPass (roomSplitHz, 0.7071068).run (high);

        // Diffuse field: each band decays at its own rate after a short build-up.
        std::vector<double> x ((size_t) roomFrames, 0.0);
        const double start = roomDiffuseStartMs * sampleRate / 1000.0, full = roomDiffuseFullMs * sampleRate / 1000.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / sampleRate;
            const double onset = (double) i < start ? 0.0 : std::min (1.0, ((double) i - start) / (full - start));
            x[i] = 0.35 * onset * (low[i] * std::exp (-6.9078 * t / roomLowDecaySeconds)
                                   + high[i] * std::exp (-6.9078 * t / roomHighDecaySeconds));
        }

        // Direct sound and early reflections, placed differently in each ear.
        x[(size_t) msToSamples (roomDirectMs + 0.3 * channel)] += 1.0;
        for (int k = 0; k < 10; ++k)
        {
            const double ms = 5.0 + 4.0 * k + 3.0 * std::abs (random.next());
            const double gain = 0.55 * std::exp (-0.18 * k) * (random.next() < 0 ? -1.0 : 1.0);
            x[(size_t) msToSamples (ms)] += gain;
        }

        std::vector<Biquad> band { Biquad::highPass (90.0, 0.7071068), Biquad::highPass (90.0, 0.7071068) };
        addSteepLowPass (band, 6500.0);
        runAll (band, x);
        fadeTail (x, 0.1);
        r.channels.push_back (std::move (x));
    }

    normalisePeak (r);
    return r;
}

namespace
{
//==============================================================================
// The reverb halls: a diffuse field built from independent noise in each ear (so the two channels
// are decorrelated), split into three bands that each die away at their own rate (highs first, as
// air and surfaces absorb them), after a sparse set of early reflections.
struct Hall
{
    const char* name;
    int frames;
    double lowRt60, midRt60, highRt60; // seconds below 400 Hz, 400 Hz - 3.5 kHz, above
    double preDelayMs;                 // direct sound to first reflection
    double buildUpMs;                  // the diffuse field's rise
    uint64_t seed;
};

const Hall halls[numReverbs] = {
    { "Room", 41895, 0.75, 0.65, 0.40, 3.0, 12.0, 0xA0761D6478BD642FULL },
    { "Small Hall", 70560, 1.35, 1.15, 0.70, 8.0, 25.0, 0xE7037ED1A0B428DBULL },
    { "Hall", 88201, 1.80, 1.55, 0.95, 12.0, 35.0, 0x8EBC6AF09C88C6E3ULL },
    { "Large Hall", 185220, 3.80, 3.20, 1.90, 20.0, 60.0, 0x589965CC75374CC3ULL },
};

const int reverbResources[numReverbs] = { 4, 6, 0, 2 };
const size_t reverbFileSizes[numReverbs] = { 256500, 428490, 529282, 1117342 };
} // namespace

int reverbFrames (int type) { return halls[type].frames; }
size_t reverbFileSize (int type) { return reverbFileSizes[type]; }
int reverbResourceNumber (int type) { return reverbResources[type]; }

Response renderReverb (int type)
{
    const Hall& hall = halls[type];
    Response r;
    r.name = hall.name;
    Random random { hall.seed };
    const auto n = (size_t) hall.frames;

    for (int channel = 0; channel < 2; ++channel)
    {
        std::vector<double> low (n), mid (n), high (n);
        for (size_t i = 0; i < n; ++i)
        {
            low[i] = random.next();
            mid[i] = random.next();
            high[i] = random.next();
        }
        Biquad::lowPass (400.0, 0.7071068).run (low);
        Biquad::highPass (400.0, 0.7071068).run (mid);
        Biquad::lowPass (3500.0, 0.7071068).run (mid);
        Biquad::highPass (3500.0, 0.7071068).run (high);

        std::vector<double> x (n, 0.0);
        const double start = hall.preDelayMs * sampleRate / 1000.0;
        const double full = start + hall.buildUpMs * sampleRate / 1000.0;
        for (size_t i = 0; i < n; ++i)
        {
            const double t = (double) i / sampleRate;
            const double onset = (double) i < start ? 0.0 : std::min (1.0, ((double) i - start) / (full - start));
            x[i] = 0.3 * onset * (low[i] * std::exp (-6.9078 * t / hall.lowRt60) + mid[i] * std::exp (-6.9078 * t / hall.midRt60)
                                  + high[i] * std::exp (-6.9078 * t / hall.highRt60));
        }

        // Direct sound and early reflections, placed differently in each ear.
        x[(size_t) msToSamples (0.2 * channel)] += 0.8;
        for (int k = 0; k < 12; ++k)
        {
            const double ms = hall.preDelayMs + (2.0 + 0.35 * hall.buildUpMs) * k / 12.0 * (1.0 + 0.3 * std::abs (random.next()));
            const double gain = 0.45 * std::exp (-0.15 * k) * (random.next() < 0 ? -1.0 : 1.0);
            const auto at = (size_t) msToSamples (ms);
            if (at < n)
                x[at] += gain;
        }

        std::vector<Biquad> band { Biquad::highPass (40.0, 0.7071068) };
        addSteepLowPass (band, 12000.0);
        runAll (band, x);
        fadeTail (x, 0.05);
        r.channels.push_back (std::move (x));
    }

    normalisePeak (r);
    return r;
}

std::vector<unsigned char> encodeWav (const Response& response, size_t fileSize)
{
    const auto numChannels = (uint32_t) response.channels.size();
    const auto frames = (uint32_t) response.channels.front().size();
    const uint32_t dataBytes = frames * numChannels * 3;
    const size_t audioPart = 12 + 24 + 8 + dataBytes + (dataBytes & 1);

    std::vector<unsigned char> info;
    putTag (info, "INFO");
    putInfo (info, "INAM", response.name);
    putInfo (info, "ISFT", "Vornak Sound impulse generator");
    // A file with little room left is padded with a JUNK chunk alone.
    if (fileSize < audioPart + 8 + info.size() + 8)
        info.clear();
    const size_t listPart = info.empty() ? 0 : 8 + info.size();

    if (fileSize < audioPart + listPart + 8 || ((fileSize - audioPart - listPart) & 1) != 0)
        return {};
    const size_t junkPayload = fileSize - audioPart - listPart - 8;

    std::vector<unsigned char> out;
    out.reserve (fileSize);
    putTag (out, "RIFF");
    put32 (out, (uint32_t) (fileSize - 8));
    putTag (out, "WAVE");

    putTag (out, "fmt ");
    put32 (out, 16);
    put16 (out, 1); // PCM
    put16 (out, (uint16_t) numChannels);
    put32 (out, (uint32_t) sampleRate);
    put32 (out, (uint32_t) sampleRate * numChannels * 3);
    put16 (out, (uint16_t) (numChannels * 3));
    put16 (out, 24);

    putTag (out, "data");
    put32 (out, dataBytes);
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (uint32_t c = 0; c < numChannels; ++c)
        {
            const double s = response.channels[c][i];
            const auto v = (int32_t) std::clamp (std::lround (s * 8388607.0), -8388608L, 8388607L);
            for (int b = 0; b < 3; ++b)
                out.push_back ((unsigned char) ((uint32_t) v >> (8 * b)));
        }
    }
    if (dataBytes & 1)
        out.push_back (0);

    if (! info.empty())
    {
        putTag (out, "LIST");
        put32 (out, (uint32_t) info.size());
        out.insert (out.end(), info.begin(), info.end());
    }

    putTag (out, "JUNK");
    put32 (out, (uint32_t) junkPayload);
    out.insert (out.end(), junkPayload, 0);
    return out;
}
} // namespace impulses

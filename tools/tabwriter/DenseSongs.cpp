#include "DenseSongs.h"

#include "GpWriter.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

#include <juce_core/juce_core.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace GrwTabWriter
{
namespace
{
// The note effects spread over every string in turn.
enum class Effect
{
    grace,
    bendPair,       // bends on a string and the one below it
    slideOut,
    slideIn,
    legatoSlide,    // to a two-digit fret on the next beat
    hammer,
    tie,
    letRing,
    trill,
    tremolo,
    staccato,
    palmMute,
    harmonic,
    vibrato,
    dead,
    ghost,
    accent,
    count
};

// Beat lengths in sixty-fourths: whole to sixty-fourth.
constexpr int lengths[] = { 64, 32, 16, 8, 4, 2, 1 };

// What one beat holds, shared by both formats before it is written.
struct DenseNote
{
    int string = 1;         // 1 = the highest
    int fret = 0;
    Effect effect = Effect::count;
    int variant = 0;        // which bend type and amount, which slide
    bool tied = false;
    // Besides its effect: a vibrato, a legato slide to the next beat, a slide into the note.
    bool vibrato = false, slideOn = false, held = false;   // held: tied into the next beat
    int slideIn = 0;        // 0 none, 4 from below, 5 from above
};

struct DenseBeat
{
    int length = 16;        // in sixty-fourths
    std::vector<DenseNote> notes;   // none: a rest
    int whammy = -1;        // which whammy bar (whammyShape); -1 none
};

// A track's bars, crowded: each beat takes the next effect on the next string, so every effect
// comes on every string; a slide, a hammer-on or a tie gets its partner on the next beat.
std::vector<std::vector<DenseBeat>> denseBars (juce::Random& random, int strings, int bars)
{
    std::vector<std::vector<DenseBeat>> result;
    int effect = 0, string = 1, variant = 0, beatCount = 0;
    std::map<int, DenseNote> partner;       // string -> the note the next beat must hold there
    int whammies = 0;
    for (int bar = 0; bar < bars; ++bar)
    {
        std::vector<DenseBeat> beats;
        for (int left = 64; left > 0;)
        {
            DenseBeat beat;
            // Mostly short beats: close beats are where marks crowd.
            int length = lengths[2 + random.nextInt (5)];
            if (random.nextInt (10) == 0)
                length = lengths[random.nextInt (3)];
            while (length > left)
                length /= 2;
            beat.length = length;
            left -= length;
            ++beatCount;

            if (partner.empty() && random.nextInt (9) == 0)
            {
                beats.push_back (beat);     // a rest
                continue;
            }
            for (auto& [s, note] : partner)
                beat.notes.push_back (note);
            partner.clear();

            const auto taken = [&beat] (int s) {
                for (const auto& n : beat.notes)
                    if (n.string == s)
                        return true;
                return false;
            };
            const auto e = (Effect) effect;
            const int s = string;
            if (! taken (s) && (e != Effect::bendPair || (s < strings && ! taken (s + 1))))
            {
                DenseNote note { s, random.nextInt (25), e, variant++, false };
                if (e == Effect::legatoSlide || e == Effect::hammer)
                {
                    note.fret = e == Effect::legatoSlide ? 10 + random.nextInt (15) : 1 + random.nextInt (23);
                    // Hammer-ons and pull-offs in turn.
                    const int hammered = note.variant % 2 == 0 ? note.fret + 1 : note.fret - 1;
                    DenseNote next { s, e == Effect::legatoSlide ? 10 + (note.fret - 10 + 1 + random.nextInt (13)) % 15 : hammered };
                    // A vibrato on the note before the "H" or "P" or on the one under it.
                    if (e == Effect::hammer)
                        (note.variant % 4 < 2 ? note.vibrato : next.vibrato) = true;
                    partner[s] = next;
                }
                if (e == Effect::tie)
                    partner[s] = { s, note.fret, Effect::count, 0, true };
                // A let-ring note slides on to the next beat's note, or that note slides in.
                if (e == Effect::letRing && note.variant % 3 != 0)
                {
                    note.fret = 1 + note.fret % 23;
                    DenseNote next { s, note.fret + 2 };
                    note.slideOn = note.variant % 3 == 1;
                    next.slideIn = note.variant % 3 == 2 ? 4 + note.variant % 2 : 0;
                    partner[s] = next;
                }
                beat.notes.push_back (note);
                if (e == Effect::bendPair)
                {
                    beat.notes.push_back ({ s + 1, 10 + random.nextInt (15), Effect::bendPair, variant++, false });
                    // Both bent notes held into the next beat.
                    if (note.variant % 3 == 0)
                        for (size_t i = beat.notes.size() - 2; i < beat.notes.size(); ++i)
                        {
                            auto& bent = beat.notes[i];
                            bent.held = true;
                            partner[bent.string] = { bent.string, bent.fret, Effect::count, 0, true };
                        }
                }
                // Every other beat a plain note on a neighbouring string besides, every third of
                // those with a vibrato, so the waves meet every label over the beat and beside it.
                const int other = s > 1 ? s - 1 : s + 2;
                if (beatCount % 2 == 0 && other <= strings && ! taken (other))
                    beat.notes.push_back ({ other, random.nextInt (25), Effect::count, 0, false, beatCount % 3 == 0 });
            }
            // A hammer-on from the last beat of every third bar into the next bar's first: its "H"
            // stands over the next bar's number.
            if (left == 0 && bar % 3 == 0 && ! beat.notes.empty())
                for (int h = 1; h <= strings; ++h)
                    if (! taken (h) && partner.count (h) == 0)
                    {
                        DenseNote note { h, random.nextInt (20), Effect::hammer, variant++, false };
                        partner[h] = { h, note.fret + 2 };
                        beat.notes.push_back (note);
                        break;
                    }
            // The next string; a pair of bends starts on the string above the lowest.
            if (++string > (e == Effect::bendPair ? strings - 1 : strings))
            {
                string = 1;
                effect = (effect + 1) % (int) Effect::count;
            }
            // Every fifth beat a whammy bar, its types and amounts in turn.
            if (beatCount % 5 == 0)
                beat.whammy = whammies++;
            beats.push_back (beat);
        }
        result.push_back (beats);
    }
    return result;
}

constexpr int bendAmounts[] = { 25, 50, 75, 100, 150, 200, 250, 300 };

// Whammy bar w: the types Guitar Pro 5 names in turn (6 dip, 7 dive, 8 release up, 9 inverted
// dip, 10 return, 11 release down), each at every amount in hundredths of a tone.
constexpr int whammyAmounts[] = { 25, 50, 75, 100, 150, 200 };
int whammyType (int w) { return 6 + w % 6; }
int whammyAmount (int w) { return whammyAmounts[(w / 6) % 6]; }
GpifWhammy whammyShape (int w)
{
    const int a = whammyAmount (w);
    switch (whammyType (w))
    {
        case 6: return { 0, 0, -a, 50, 50, 0, 100 };
        case 7: return { 0, 0, -a, 75, 75, -a, 100 };
        case 8: return { -a, 0, 0, 15, 15, 0, 100 };
        case 9: return { 0, 0, a, 50, 50, 0, 100 };
        case 10: return { -a, 0, -a, 50, 50, 0, 100 };
        default: return { a, 0, 0, 15, 15, 0, 100 };
    }
}

//==============================================================================
// Guitar Pro 5.
GpNote gpNote (const DenseNote& d)
{
    GpNote n;
    n.string = d.string;
    n.fret = d.fret;
    if (d.tied)
    {
        n.type = 2;
        return n;
    }
    int first = 0, second = 0;
    GpBytes after;
    const int v = d.variant;
    switch (d.effect)
    {
        case Effect::bendPair:
        {
            first |= 0x01;
            // Points that make the stored type, as a player's curve does: the reader types a
            // bend by its curve.
            const int type = 1 + v % 5, amount = bendAmounts[(v / 5) % 8];
            const std::vector<std::pair<int, int>> curves[] = {
                { { 0, 0 }, { 60, amount } },                                 // bend
                { { 0, 0 }, { 30, amount }, { 60, 0 } },                      // bend and release
                { { 0, 0 }, { 20, amount }, { 40, 0 }, { 60, amount } },      // bend, release and bend
                { { 0, amount }, { 60, amount } },                            // pre-bend
                { { 0, amount }, { 60, 0 } },                                 // pre-bend and release
            };
            writeBendShape (after, type, amount, curves[type - 1]);
            break;
        }
        // Every third grace dead (its flag; the fret byte is then not shown).
        case Effect::grace: first |= 0x10; after.byte (3 + v % 22).byte (6).byte (0).byte (32).byte (v % 3 == 0 ? 1 : 0); break;
        case Effect::hammer: first |= 0x02; break;
        case Effect::letRing: first |= 0x08; break;
        case Effect::staccato: second |= 0x01; break;
        case Effect::palmMute: second |= 0x02; break;
        case Effect::tremolo: second |= 0x04; after.byte ((uint8_t) (1 + v % 3)); break;
        case Effect::slideOut: second |= 0x08; after.byte (v % 2 == 0 ? 4 : 8); break;
        case Effect::slideIn: second |= 0x08; after.byte (v % 2 == 0 ? 16 : 32); break;
        case Effect::legatoSlide: second |= 0x08; after.byte (v % 2 == 0 ? 1 : 2); break;
        case Effect::harmonic: second |= 0x10; after.byte (1); break;
        case Effect::trill: second |= 0x20; after.byte ((uint8_t) (d.fret + 2)).byte (2); break;
        case Effect::vibrato: second |= 0x40; break;
        case Effect::dead: n.type = 3; break;
        case Effect::ghost: n.ghost = true; break;
        case Effect::accent: n.accent = true; break;
        case Effect::tie:
        case Effect::count: break;
    }
    if (d.vibrato)
        second |= 0x40;
    // A legato slide on or a slide in, on notes whose effect writes no bytes of its own (the
    // slide byte comes before those of harmonics and trills).
    if ((d.slideOn || d.slideIn != 0) && after.data().empty())
    {
        second |= 0x08;
        after.byte (d.slideOn ? 2 : d.slideIn == 4 ? 16 : 32);
    }
    if (first != 0 || second != 0)
    {
        n.effects = { (uint8_t) first, (uint8_t) second };
        n.effects.insert (n.effects.end(), after.data().begin(), after.data().end());
    }
    return n;
}

std::vector<uint8_t> guitarPro5 (juce::Random& random, int bars)
{
    auto song = sixAndSevenStringSong ("Grimward Dense");
    song.headers.resize ((size_t) bars);
    song.headers[0].numerator = 4;
    song.headers[0].denominator = 4;
    for (int b = 0; b < bars; b += 4)
        song.headers[(size_t) b].marker = "Part " + juce::String (b / 4 + 1);
    if (bars > 6)
    {
        song.headers[2].repeatOpen = true;
        song.headers[3].repeatClose = 2;
        song.headers[5].alternative = 1;
    }

    std::array<std::vector<std::vector<DenseBeat>>, 2> tracks { denseBars (random, 6, bars), denseBars (random, 7, bars) };
    song.measures.resize ((size_t) bars);
    for (int b = 0; b < bars; ++b)
        for (size_t t = 0; t < 2; ++t)
        {
            std::array<std::vector<GpBeat>, 2> voices;
            for (const auto& d : tracks[t][(size_t) b])
            {
                GpBeat beat;
                beat.duration = durationByte (d.length);
                if (d.notes.empty())
                    beat.status = 0x02;
                for (const auto& n : d.notes)
                    beat.notes.push_back (gpNote (n));
                if (d.whammy >= 0)
                    beat.effects = whammyEffect (whammyType (d.whammy), whammyAmount (d.whammy), guitarProPoints (whammyShape (d.whammy)));
                voices[0].push_back (beat);
            }
            song.measures[(size_t) b].push_back (voices);
        }
    return writeSong (song).data();
}

//==============================================================================
// GPX, a nine-string track.
std::vector<uint8_t> gpx (juce::Random& random, int bars)
{
    constexpr int strings = 9;
    GpifSong song;
    song.title = "Grimward Dense";
    auto track = nineStringTrack();
    const auto toDocument = [] (int s) { return strings - s; };   // 0 = the lowest string
    for (const auto& dense : denseBars (random, strings, bars))
    {
        std::vector<GpifBeat> beats;
        for (const auto& d : dense)
        {
            auto beat = gpifBeat (noteValueName (d.length), {});
            std::vector<GpifNote> graces;
            for (const auto& n : d.notes)
            {
                auto note = gpifNote (toDocument (n.string), n.fret);
                note.tieDestination = n.tied;
                note.tieOrigin = n.effect == Effect::tie || n.held;
                const int v = n.variant;
                switch (n.effect)
                {
                    case Effect::bendPair:
                    {
                        GpifBend bend;
                        const int amount = bendAmounts[(v / 5) % 8];
                        const int type = 1 + v % 5;
                        bend.originValue = type >= 4 ? amount : 0;
                        bend.middleValue = type == 3 ? 0 : amount;
                        bend.destinationValue = type == 2 || type == 5 ? 0 : amount;
                        note.bend = bend;
                        break;
                    }
                    case Effect::grace: graces.push_back (gpifNote (toDocument (n.string), 3 + v % 22)); break;
                    case Effect::hammer: note.hammer = true; break;
                    case Effect::letRing: note.letRing = true; break;
                    case Effect::staccato: note.accent = 1; break;
                    case Effect::accent: note.accent = 8; break;
                    case Effect::palmMute: note.palmMute = true; break;
                    case Effect::tremolo: beat.tremolo = v % 2 == 0 ? "1/8" : "1/4"; break;
                    case Effect::slideOut: note.slideFlags = v % 2 == 0 ? 4 : 8; break;
                    case Effect::slideIn: note.slideFlags = v % 2 == 0 ? 16 : 32; break;
                    case Effect::legatoSlide: note.slideFlags = v % 2 == 0 ? 1 : 2; break;
                    case Effect::harmonic: note.harmonicType = "Natural"; note.harmonicFret = 12; break;
                    case Effect::trill: note.trillPitch = track.tuning[(size_t) toDocument (n.string)] + n.fret + 2; break;
                    case Effect::vibrato: note.vibrato = true; break;
                    case Effect::dead: note.muted = true; break;
                    case Effect::ghost: note.ghost = true; break;
                    case Effect::tie:
                    case Effect::count: break;
                }
                note.vibrato = note.vibrato || n.vibrato;
                if (note.slideFlags == 0 && (n.slideOn || n.slideIn != 0))
                    note.slideFlags = n.slideOn ? 1 : n.slideIn == 4 ? 16 : 32;
                beat.notes.push_back (note);
            }
            if (d.whammy >= 0)
                beat.whammy = whammyShape (d.whammy);
            if (! graces.empty())
            {
                auto grace = gpifBeat ("32nd", graces);
                grace.grace = true;
                beats.push_back (grace);
            }
            beats.push_back (beat);
        }
        track.bars.push_back (beats);
    }
    for (int b = 0; b < bars; ++b)
    {
        GpifMasterBar bar;
        if (b % 4 == 0)
            bar.section = "Part " + juce::String (b / 4 + 1);
        song.masterBars.push_back (bar);
    }
    song.tracks = { track };
    (void) random;
    return makeGpx (writeGpif (song), true);
}
} // namespace

std::vector<SampleFile> denseSongs (uint32_t seed, int bars)
{
    juce::Random random ((juce::int64) seed);
    std::vector<SampleFile> files;
    files.push_back ({ "Dense" + juce::String (seed) + ".gp5", guitarPro5 (random, bars) });
    files.push_back ({ "Dense" + juce::String (seed) + ".gpx", gpx (random, bars) });
    return files;
}
} // namespace GrwTabWriter

/*
 * Serialises a GpSong into Guitar Pro 3, 4, 5.00 or 5.10 bytes, with the version checks made
 * inline. writeSong writes the version header, the song texts, tempo and a 64-entry channel table.
 * It then writes the measure headers and tracks, and finally every bar's per-track voices through
 * writeBeat and writeNote. The free functions build raw blocks (tempo mix table, bend, whammy,
 * chord diagram, stroke), which callers store in GpBeat or GpNote vectors and which are written
 * back verbatim. The two song builders give ready-made starting songs.
 */
#include "GpWriter.h"

namespace GrwTabWriter
{
namespace
{
bool isGP5 (GpVersion v)
{
    // Both 5.00 and 5.10 count as Guitar Pro 5 wherever only the major version matters.
    return v == GpVersion::v500 || v == GpVersion::v510;
}

void writeChannels (GpBytes& out)
{
    // 64 records of 12 bytes each (an int32, six bytes, two zero bytes), 768 bytes in all.
    for (int i = 0; i < 64; ++i)
        out.int32 (25).bytes ({ 127, 64, 0, 0, 0, 0 }).zeros (2);
}
} // namespace

void writeBendShape (GpBytes& out, int type, int amount, const std::vector<std::pair<int, int>>& points)
{
    // Each point takes nine bytes (position int32, value int32, a zero byte), so two points make a
    // 27-byte shape.
    out.byte (type).int32 (amount).int32 ((int) points.size());
    for (const auto& [position, value] : points)
        out.int32 (position).int32 (value).byte (0);
}

juce::String versionText (GpVersion version)
{
    switch (version)
    {
        case GpVersion::v3:   return "FICHIER GUITAR PRO v3.00";
        case GpVersion::v4:   return "FICHIER GUITAR PRO v4.00";
        case GpVersion::v500: return "FICHIER GUITAR PRO v5.00";
        case GpVersion::v510: return "FICHIER GUITAR PRO v5.10";
    }
    return {};
}

void writeMeasureHeader (GpBytes& out, GpVersion version, int index, const GpMeasureHeader& h)
{
    const bool gp5 = isGP5 (version);
    // One bit per optional field; the fields below follow in the order of these bits.
    int flags = 0;
    flags |= h.numerator != 0 ? 0x01 : 0;
    flags |= h.denominator != 0 ? 0x02 : 0;
    flags |= h.repeatOpen ? 0x04 : 0;
    flags |= h.repeatClose != 0 ? 0x08 : 0;
    flags |= h.alternative != 0 ? 0x10 : 0;
    flags |= h.marker.isNotEmpty() ? 0x20 : 0;
    flags |= h.key.has_value() ? 0x40 : 0;
    flags |= h.doubleBar ? 0x80 : 0;

    // In Guitar Pro 5 every header except the first is preceded by a zero byte.
    if (gp5 && index > 0)
        out.byte (0);
    out.byte (flags);
    if (h.numerator != 0)
        out.byte (h.numerator);
    if (h.denominator != 0)
        out.byte (h.denominator);
    if (h.repeatClose != 0)
        out.byte (gp5 ? h.repeatClose + 1 : h.repeatClose);
    if (! gp5 && h.alternative != 0)
        out.byte (h.alternative);
    if (h.marker.isNotEmpty())
        out.intText (h.marker).color (255, 0, 0);
    if (h.key.has_value())
        out.bytes ({ h.key->first, h.key->second });
    if (gp5)
    {
        // Guitar Pro 5 writes the ending and triplet-feel bytes even when they are 0 and their
        // flag bit is clear.
        if (h.numerator != 0)
            out.bytes ({ 2, 2, 2, 2 });
        out.byte (h.alternative).byte (h.tripletFeel);
    }
}

void writeTrack (GpBytes& out, GpVersion version, int index, const GpTrack& t)
{
    out.byte ((t.percussion ? 0x01 : 0) | (t.twelveString ? 0x02 : 0) | (t.banjo ? 0x04 : 0));
    // Guitar Pro 5.00 puts a zero byte before every track, 5.10 only before the first.
    if (version == GpVersion::v500 || (version == GpVersion::v510 && index == 0))
        out.byte (0);
    out.fixedTextOver (t.name, t.staleName, 41);
    out.int32 ((int) t.tuning.size());
    // Seven int32 tuning slots follow the string count; slots past the track's strings are 0.
    for (size_t s = 0; s < 7; ++s)
        out.int32 (s < t.tuning.size() ? t.tuning[s] : 0);
    out.int32 (1).int32 (t.channel).int32 (t.effectChannel).int32 (t.frets).int32 (t.capo).color (255, 0, 0);
    if (version == GpVersion::v500)
        out.zeros (44);
    if (version == GpVersion::v510)
        out.zeros (49).intText ({}).intText ({});
}

int durationByte (int sixtyFourths)
{
    // Counts the halvings of 64 that stay longer than the given length: 64 gives -2, 16 gives 0, 1
    // gives 4, and 24 also gives 0, since a length that is not a power of two takes the next
    // longer note's byte.
    int d = -2;
    for (int l = 64; l > sixtyFourths; l /= 2)
        ++d;
    return d;
}

std::vector<uint8_t> tempoChange (GpVersion version, int tempo)
{
    const bool gp5 = isGP5 (version);
    GpBytes out;
    // This byte and the six -1 bytes below leave every item except the tempo unchanged.
    out.byte (-1);                      // instrument
    if (gp5)
        out.zeros (16);
    out.bytes ({ -1, -1, -1, -1, -1, -1 });
    if (gp5)
        out.intText ({});               // tempo name
    // The tempo is followed by its duration byte 0.
    out.int32 (tempo).byte (0);         // the tempo and its duration
    if (version == GpVersion::v510)
        out.byte (0);                   // hide tempo
    // Guitar Pro 4 and 5 add a byte saying whether the items apply to all tracks.
    if (version != GpVersion::v3)
        out.byte (0);                   // items for all tracks
    if (gp5)
        out.byte (0);
    if (version == GpVersion::v510)
        out.intText ({}).intText ({});
    return out.data();
}

std::vector<uint8_t> whammyEffect (int type, int amount, const std::vector<std::pair<int, int>>& points)
{
    GpBytes out;
    // The first flag byte is 0 and the second has only 0x04 set, followed by the shape.
    out.byte (0).byte (0x04);
    writeBendShape (out, type, amount, points);
    return out.data();
}

std::vector<uint8_t> bendEffect (GpVersion version, int type, int amount, const std::vector<std::pair<int, int>>& points)
{
    GpBytes out;
    out.byte (0x01);
    // Guitar Pro 4 and 5 have a second, zero flag byte before the shape.
    if (version != GpVersion::v3)
        out.byte (0);
    writeBendShape (out, type, amount, points);
    return out.data();
}

std::vector<uint8_t> namedChord (GpVersion version, const juce::String& name, const std::vector<int>& frets)
{
    GpBytes out;
    // Guitar Pro 5 starts the chord block with 17 zero bytes; Guitar Pro 4 starts it with 0x01 and
    // 16 zeros.
    if (isGP5 (version))
        out.zeros (17);
    else
        out.byte (0x01).zeros (16);
    out.fixedText (name, 22).zeros (4).int32 (0);
    for (size_t k = 0; k < 7; ++k)
        out.int32 (k < frets.size() ? frets[k] : -1);
    out.zeros (32);
    return out.data();
}

std::vector<uint8_t> strokeEffect (GpVersion version, bool up, int speed)
{
    // The speed goes into one of the two bytes and the other is 0.
    const int upward = up ? speed : 0, downward = up ? 0 : speed;
    GpBytes out;
    out.byte (0x40).byte (0);
    // Guitar Pro 5 stores the upward stroke's byte first, Guitar Pro 4 the downward one's.
    if (isGP5 (version))
        out.byte (upward).byte (downward);
    else
        out.byte (downward).byte (upward);
    return out.data();
}

void writeNote (GpBytes& out, GpVersion version, const GpNote& n)
{
    const bool gp5 = isGP5 (version);
    // 0x20 is set for every note, and the type and fret bytes are written for every note.
    int flags = 0x20;
    flags |= n.ghost ? 0x04 : 0;
    flags |= n.accent ? 0x40 : 0;
    flags |= gp5 && n.heavyAccent ? 0x02 : 0;
    flags |= n.dynamic != 0 ? 0x10 : 0;
    flags |= ! n.effects.empty() ? 0x08 : 0;
    out.byte (flags).byte (n.type);
    if (n.dynamic != 0)
        out.byte (n.dynamic);
    out.byte (n.fret);
    // Guitar Pro 5 writes an extra zero byte after the fret.
    if (gp5)
        out.byte (0);
    // The 0x08 bit is set whenever effects is not empty, so those bytes must begin with the
    // note-effect flags.
    out.raw (n.effects);
}

void writeBeat (GpBytes& out, GpVersion version, const GpBeat& b)
{
    int flags = 0;
    flags |= b.dotted ? 0x01 : 0;
    flags |= ! b.chord.empty() ? 0x02 : 0;
    flags |= b.text.isNotEmpty() ? 0x04 : 0;
    flags |= ! b.effects.empty() ? 0x08 : 0;
    flags |= ! b.mixTable.empty() ? 0x10 : 0;
    flags |= b.tuplet != 0 ? 0x20 : 0;
    flags |= b.status >= 0 ? 0x40 : 0;
    out.byte (flags);
    if (b.status >= 0)
        out.byte (b.status);
    out.byte (b.duration);
    if (b.tuplet != 0)
        out.int32 (b.tuplet);
    out.raw (b.chord);
    if (b.text.isNotEmpty())
        out.intText (b.text);
    out.raw (b.effects).raw (b.mixTable);

    int strings = 0;
    for (const auto& n : b.notes)
        strings |= 1 << (7 - n.string);
    out.byte (strings);
    // Notes go highest string first, whatever order the beat lists them in.
    for (int s = 1; s <= 7; ++s)
        for (const auto& n : b.notes)
            if (n.string == s)
                writeNote (out, version, n);
    if (isGP5 (version))
        out.bytes ({ 0, 0 });
}

GpBytes writeSong (const GpSong& song)
{
    const auto v = song.version;
    const bool gp5 = isGP5 (v);
    GpBytes out;
    // A non-empty song.header replaces the version's own text but still fills the 31-byte field.
    out.versionHeader (song.header.isNotEmpty() ? song.header : versionText (v));

    out.intText (song.title).intText ({}).intText (song.artist).intText ({}).intText ({});
    if (gp5)
        out.intText ({});   // music
    out.intText ({}).intText ({}).intText ({}).int32 (0);

    // Only Guitar Pro 3 and 4 keep the triplet feel at song level; Guitar Pro 5 keeps it per
    // measure header.
    if (! gp5)
        out.byte (song.tripletFeel);
    if (v != GpVersion::v3)
    {
        out.int32 (0);
        for (int i = 0; i < 5; ++i)
            out.int32 (0).intText ({});
    }
    if (gp5)
    {
        if (v == GpVersion::v510)
            out.zeros (19);
        out.int32 (210).int32 (297).int32 (10).int32 (10).int32 (15).int32 (10).int32 (100).bytes ({ 0xFF, 0x01 });
        for (int i = 0; i < 10; ++i)
            out.intText ({});
        out.intText ({}).int32 (song.tempo);
        if (v == GpVersion::v510)
            out.byte (0);
        out.byte (0).int32 (0);
    }
    else
    {
        out.int32 (song.tempo).int32 (0);
        if (v == GpVersion::v4)
            out.byte (0);
    }
    writeChannels (out);
    if (gp5)
        out.zeros (42);

    // Only the header and track counts are written, so measures must hold one entry per header,
    // each with one entry per track.
    out.int32 ((int) song.headers.size()).int32 ((int) song.tracks.size());
    for (size_t i = 0; i < song.headers.size(); ++i)
        writeMeasureHeader (out, v, (int) i, song.headers[i]);
    for (size_t i = 0; i < song.tracks.size(); ++i)
        writeTrack (out, v, (int) i, song.tracks[i]);
    if (gp5)
        out.zeros (v == GpVersion::v500 ? 2 : 1);

    for (const auto& bar : song.measures)
        for (const auto& voices : bar)
        {
            // Guitar Pro 5 writes both voices of each track's bar; Guitar Pro 3 and 4 write voice
            // 0 only and ignore voice 1.
            for (int voice = 0; voice < (gp5 ? 2 : 1); ++voice)
            {
                out.int32 ((int) voices[(size_t) voice].size());
                for (const auto& beat : voices[(size_t) voice])
                    writeBeat (out, v, beat);
            }
            if (gp5)
                out.byte (0);
        }
    return out;
}

GpSong sixAndSevenStringSong (const juce::String& title)
{
    GpSong song;
    song.version = GpVersion::v510;
    song.title = title;
    GpTrack six;
    six.name = "Six";
    GpTrack seven;
    seven.name = "Seven";
    // The seven-string track gets channels 3 and 4, so it does not share the six-string track's
    // default channels 1 and 2.
    seven.tuning = { 64, 59, 55, 50, 45, 40, 35 };
    seven.channel = 3;
    seven.effectChannel = 4;
    song.tracks = { six, seven };
    return song;
}

GpSong simpleSong (GpVersion version, const std::vector<std::vector<GpBeat>>& bars)
{
    GpSong song;
    song.version = version;
    song.tracks.emplace_back();
    for (size_t i = 0; i < bars.size(); ++i)
    {
        GpMeasureHeader header;
        // Only the first header sets 4/4; the later headers leave the signature at 0, so it
        // carries on from the first.
        if (i == 0)
        {
            header.numerator = 4;
            header.denominator = 4;
        }
        song.headers.push_back (header);
        // One track per bar, with the given beats in voice 0 and voice 1 left empty.
        song.measures.push_back ({ { bars[i], {} } });
    }
    return song;
}
} // namespace GrwTabWriter

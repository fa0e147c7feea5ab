/*
 * Builds a JSON text from a read tablature result: format and version, one song-info line, then
 * arrays of tracks, master bars and beats with each entry on its own line. Small helpers escape
 * strings, spell booleans, render point lists and build a single note or beat object. toJson calls
 * them in a fixed order, and every key is written even when its feature is absent, as null or
 * false. Beats are gathered per track, per measure and per voice, sorted by start time.
 */
#include "TabDump.h"

#include <algorithm>

namespace GrwTabDump
{
namespace
{
juce::String quoted (const juce::String& text)
{
    juce::String out ("\"");
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (c == '"' || c == '\\')
            out << '\\' << juce::String::charToString (c);
        else if (c < 0x20)
            out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
        else
            out << juce::String::charToString (c);
    }
    return out + "\"";
}

// Stored song texts go through VKTabShownText before quoting, so the dump holds the shown form
// rather than the stored one.
juce::String shown (const juce::String& stored)
{
    return quoted (VKTabShownText (stored));
}

juce::String boolean (bool b)
{
    return b ? "true" : "false";
}

// Each point becomes a two-element array [position, value]; an empty list gives [].
juce::String points (const std::vector<VKTabBendPoint>& list)
{
    juce::StringArray items;
    for (const auto& p : list)
        items.add ("[" + juce::String (p.position) + ", " + juce::String (p.value) + "]");
    return "[" + items.joinIntoString (", ") + "]";
}

// Each effect whose flag is off prints null in place of its data, so every note line has the same
// keys in the same order; for example bendType and bendValue are only read when e.bend is set.
juce::String noteJson (const VKTabNote& note)
{
    const auto& e = note.effect;
    juce::String s;
    s << "{\"string\": " << note.string << ", \"fret\": " << note.value << ", \"velocity\": " << note.velocity
      << ", \"tie\": " << boolean (note.tiedDestination) << ", \"dead\": " << boolean (e.deadNote)
      << ", \"ghost\": " << boolean (e.ghost) << ", \"bend\": " << (e.bend ? points (e.bendPoints) : "null")
      << ", \"bendType\": " << (e.bend ? juce::String (e.bendType) : "null")
      << ", \"bendValue\": " << (e.bend ? juce::String (e.bendValue) : "null")
      << ", \"slide\": " << (e.slide ? juce::String (e.slideType) : "null") << ", \"hammer\": " << boolean (e.hammer)
      << ", \"harmonic\": "
      << (e.harmonic ? "{\"type\": " + juce::String (e.harmonicType) + ", \"data\": " + juce::String (e.harmonicData) + "}" : "null")
      << ", \"vibrato\": " << boolean (e.vibrato) << ", \"palmMute\": " << boolean (e.palmMute)
      << ", \"letRing\": " << boolean (e.letRing) << ", \"grace\": ";
    if (e.grace)
        s << "{\"fret\": " << e.graceFret << ", \"velocity\": " << e.graceVelocity << ", \"transition\": " << e.graceTransition
          << ", \"duration\": " << e.graceDuration << ", \"dead\": " << boolean (e.graceDead)
          << ", \"onBeat\": " << boolean (e.graceOnBeat) << "}";
    else
        s << "null";
    s << ", \"trill\": ";
    if (e.trill)
        s << "{\"fret\": " << e.trillFret << ", \"value\": " << e.trillDuration.value << "}";
    else
        s << "null";
    s << ", \"tremoloPicking\": " << (e.tremoloPicking ? juce::String (e.tremoloPickingDuration.value) : "null") << "}";
    return s;
}

// ordinal is the beat's index among the voice's filled beats after sorting, not its index in
// measure.beats. voice must be 0 or 1, as toJson passes it.
juce::String beatJson (int track, int bar, int voice, int ordinal, const VKTabMeasure& measure, const VKTabBeat& beat)
{
    const auto& v = beat.voices[(size_t) voice];
    const auto& d = v.duration;
    juce::StringArray notes;
    for (const auto& n : v.notes)
        notes.add (noteJson (n));

    juce::String s;
    // start is made relative to the measure's own start, with the cast giving a 64-bit
    // subtraction. A voice with no notes is reported as a rest.
    s << "{\"track\": " << track << ", \"bar\": " << bar << ", \"voice\": " << voice << ", \"beat\": " << ordinal
      << ", \"start\": " << ((juce::int64) beat.start - measure.header.start) << ", \"ticks\": " << d.getTicks()
      << ", \"value\": " << d.value << ", \"dotted\": " << boolean (d.dotted) << ", \"tuplet\": [" << d.tupletEnters << ", "
      << d.tupletTimes << "], \"rest\": " << boolean (v.notes.empty()) << ", \"notes\": [" << notes.joinIntoString (", ")
      << "], \"stroke\": ";
    // A strokeDirection of 0 means no stroke and prints null.
    if (beat.effect.strokeDirection != 0)
        s << "{\"direction\": " << beat.effect.strokeDirection << ", \"value\": " << beat.effect.strokeValue << "}";
    else
        s << "null";
    s << ", \"tremoloBar\": " << (beat.effect.tremoloBar ? points (beat.effect.tremoloBarPoints) : "null") << "}";
    return s;
}

// A master bar's tempo as a score shows it: a tempo change in any track's copy of the bar.
int masterTempo (const VKTabSong& song, size_t bar)
{
    // The header's own tempo is the fallback when no track's copy of the bar differs.
    const int own = song.measureHeaders[bar].tempo;
    // The first track in order whose copy differs wins, and later tracks are not checked; a track
    // with fewer measures than the header list is skipped.
    for (const auto& track : song.tracks)
        if (bar < track.measures.size() && track.measures[bar].header.tempo != own)
            return track.measures[bar].header.tempo;
    return own;
}
} // namespace

juce::String toJson (const VKTabReadResult& result)
{
    // result.song is dereferenced without a check, so it must point at a song.
    const auto& song = *result.song;
    juce::StringArray lines;
    lines.add ("{");
    lines.add ("\"format\": " + quoted (result.format) + ",");
    lines.add ("\"version\": " + quoted (result.version) + ",");

    juce::String info;
    info << "\"song\": {\"title\": " << shown (song.title) << ", \"subtitle\": " << shown (song.subtitle)
         << ", \"artist\": " << shown (song.artist) << ", \"album\": " << shown (song.album) << ", \"words\": " << shown (song.words)
         << ", \"music\": " << shown (song.music) << ", \"copyright\": " << shown (song.copyright)
         << ", \"tabAuthor\": " << shown (song.tabAuthor) << ", \"tempo\": " << song.tempo << "},";
    lines.add (info);

    // Writes the key line, then each item with a comma after all but the last, then the closing
    // bracket, which takes a comma unless this is the final list.
    const auto list = [&] (const char* name, const juce::StringArray& items, bool last)
    {
        lines.add ("\"" + juce::String (name) + "\": [");
        for (int i = 0; i < items.size(); ++i)
            lines.add (items[i] + (i + 1 < items.size() ? "," : ""));
        lines.add (last ? "]" : "],");
    };

    juce::StringArray tracks;
    for (size_t t = 0; t < song.tracks.size(); ++t)
    {
        const auto& track = song.tracks[t];
        juce::StringArray pitches;
        for (const auto& s : track.strings)
            pitches.add (juce::String (s.value));
        tracks.add ("{\"track\": " + juce::String ((int) t) + ", \"name\": " + shown (track.name) + ", \"strings\": ["
                    + pitches.joinIntoString (", ") + "], \"capo\": " + juce::String (track.capo)
                    + ", \"drum\": " + boolean (track.percussion) + "}");
    }
    list ("tracks", tracks, false);

    juce::StringArray bars;
    for (size_t m = 0; m < song.measureHeaders.size(); ++m)
    {
        const auto& h = song.measureHeaders[m];
        juce::StringArray endings;
        // Each set bit b of repeatAlternative stands for ending b + 1; a mask of 0b101 lists
        // endings [1, 3].
        for (int b = 0; b < 32; ++b)
            if ((h.repeatAlternative & (1 << b)) != 0)
                endings.add (juce::String (b + 1));
        bars.add ("{\"bar\": " + juce::String ((int) m) + ", \"time\": [" + juce::String (h.timeSignature.numerator) + ", "
                  + juce::String (h.timeSignature.denominator.value) + "], \"repeatOpen\": " + boolean (h.repeatOpen)
                  + ", \"repeatCount\": " + juce::String (h.repeatClose) + ", \"endings\": [" + endings.joinIntoString (", ")
                  + "], \"marker\": " + shown (h.markerName) + ", \"tempo\": " + juce::String (masterTempo (song, m)) + "}");
    }
    list ("masterBars", bars, false);

    juce::StringArray beats;
    for (size_t t = 0; t < song.tracks.size(); ++t)
    {
        const auto& measures = song.tracks[t].measures;
        for (size_t m = 0; m < measures.size(); ++m)
            for (int v = 0; v < 2; ++v)
            {
                // A voice's beats in time order: beats first met in the second voice stand after
                // the first voice's in the measure.
                std::vector<const VKTabBeat*> filled;
                for (const auto& beat : measures[m].beats)
                    if (beat.voices[(size_t) v].filled)
                        filled.push_back (&beat);
                // Stable sort keeps beats with equal start in their measure order, so the output
                // stays the same from run to run.
                std::stable_sort (filled.begin(), filled.end(), [] (auto* a, auto* b) { return a->start < b->start; });
                for (size_t i = 0; i < filled.size(); ++i)
                    beats.add (beatJson ((int) t, (int) m, v, (int) i, measures[m], *filled[i]));
            }
    }
    list ("beats", beats, true);
    lines.add ("}");
    // Adds a trailing newline so the last line is terminated.
    return lines.joinIntoString ("\n") + "\n";
}
} // namespace GrwTabDump

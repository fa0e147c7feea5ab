/*
 * Builds GPIF XML text from a GpifSong. It writes the score texts, a tempo automation, the tracks
 * and the master bars, then fills five flat lists (Bars, Voices, Beats, Notes, Rhythms) that refer
 * to each other by id. The ids come from counters that advance as the writer walks every master
 * bar for each track, so ids are unique across the whole song. The helper functions convert a GPIF
 * bend into Guitar Pro points, name note values from sixty-fourths, and build default tracks,
 * notes and beats.
 */
#include "GpifWriter.h"

#include <algorithm>

namespace GrwTabWriter
{
namespace
{
// Empty text gives an empty element with no text child.
juce::XmlElement* add (juce::XmlElement& parent, const char* tag, const juce::String& text = {})
{
    auto* e = parent.createNewChildElement (tag);
    if (text.isNotEmpty())
        e->addTextElement (text);
    return e;
}

// Returns the Property element, named by its name attribute, so the caller can add its value
// child.
juce::XmlElement* property (juce::XmlElement& properties, const char* name)
{
    auto* p = properties.createNewChildElement ("Property");
    p->setAttribute ("name", name);
    return p;
}

void valueProperty (juce::XmlElement& properties, const char* name, const char* valueTag, const juce::String& value)
{
    add (*property (properties, name), valueTag, value);
}

// A bend's or a whammy bar's points as properties named after the prefix ("Bend", "WhammyBar").
void pointProperties (juce::XmlElement& properties, const juce::String& prefix, const GpifBend& shape)
{
    // Seven properties named prefix plus point name, such as "BendOriginValue" or
    // "WhammyBarDestinationOffset".
    const std::pair<const char*, int> points[] = {
        { "OriginValue", shape.originValue },           { "OriginOffset", shape.originOffset },
        { "MiddleValue", shape.middleValue },           { "MiddleOffset1", shape.middleOffset1 },
        { "MiddleOffset2", shape.middleOffset2 },       { "DestinationValue", shape.destinationValue },
        { "DestinationOffset", shape.destinationOffset } };
    for (const auto& [name, value] : points)
        valueProperty (properties, (prefix + name).toRawUTF8(), "Float", juce::String (value));
}

// Space-separated: {3, 4, 5} gives "3 4 5", and an empty vector gives an empty string, which add
// then writes as an empty element.
juce::String joined (const std::vector<int>& numbers)
{
    juce::StringArray items;
    for (int n : numbers)
        items.add (juce::String (n));
    return items.joinIntoString (" ");
}
} // namespace

juce::String writeGpif (const GpifSong& song)
{
    juce::XmlElement root ("GPIF");
    add (root, "GPRevision", "11686");

    auto* score = add (root, "Score");
    add (*score, "Title", song.title);
    add (*score, "Artist", song.artist);
    add (*score, "Tabber", song.tabber);

    auto* automation = add (*add (*add (root, "MasterTrack"), "Automations"), "Automation");
    add (*automation, "Type", "Tempo");
    add (*automation, "Bar", "0");
    // The tempo is followed by " 2": a tempo of 120 gives "120 2".
    add (*automation, "Value", juce::String (song.tempo) + " 2");

    auto* tracks = add (root, "Tracks");
    for (size_t t = 0; t < song.tracks.size(); ++t)
    {
        const auto& track = song.tracks[t];
        auto* e = add (*tracks, "Track");
        e->setAttribute ("id", (int) t);
        add (*e, "Name", track.name);
        add (*e, "Instrument")->setAttribute ("ref", track.instrument);
        auto* properties = add (*e, "Properties");
        valueProperty (*properties, "Tuning", "Pitches", joined (track.tuning));
        valueProperty (*properties, "CapoFret", "Fret", juce::String (track.capo));
        add (*e, "GeneralMidi")->setAttribute ("table", track.percussion ? "Percussion" : "Instrument");
    }

    auto* masterBars = add (root, "MasterBars");
    for (const auto& m : song.masterBars)
    {
        auto* e = add (*masterBars, "MasterBar");
        add (*e, "Time", m.time);
        // A Repeat element is written only when the bar opens or closes a repeat, and its count is
        // written in either case.
        if (m.repeatStart || m.repeatEnd)
        {
            auto* repeat = add (*e, "Repeat");
            repeat->setAttribute ("start", m.repeatStart ? "true" : "false");
            repeat->setAttribute ("end", m.repeatEnd ? "true" : "false");
            repeat->setAttribute ("count", m.repeatCount);
        }
        if (! m.endings.empty())
            add (*e, "AlternateEndings", joined (m.endings));
        if (m.section.isNotEmpty())
            add (*add (*e, "Section"), "Text", m.section);
        if (m.tripletFeel.isNotEmpty())
            add (*e, "TripletFeel", m.tripletFeel);
    }

    // Bars in master-bar order, one per track; every bar gets a voice of its own.
    auto* bars = add (root, "Bars");
    auto* voices = add (root, "Voices");
    auto* beats = add (root, "Beats");
    auto* notes = add (root, "Notes");
    auto* rhythms = add (root, "Rhythms");
    // The counters run across all master bars and tracks, and each bar's id doubles as the id of
    // the voice written for it.
    int barId = 0, beatId = 0, noteId = 0;
    for (size_t m = 0; m < song.masterBars.size(); ++m)
        for (const auto& track : song.tracks)
        {
            auto* bar = add (*bars, "Bar");
            bar->setAttribute ("id", barId);
            // A bar listed in barsWithoutVoice refers to voice -1, although a Voice element with
            // its id is still written below.
            const bool voiceless = std::find (track.barsWithoutVoice.begin(), track.barsWithoutVoice.end(), (int) m)
                                   != track.barsWithoutVoice.end();
            // Four voice slots with only the first used: bar 5 gives "5 -1 -1 -1".
            add (*bar, "Voices", (voiceless ? juce::String (-1) : juce::String (barId)) + " -1 -1 -1");

            std::vector<int> beatIds;
            // A track with fewer bars than there are master bars gets an empty voice for each
            // missing bar.
            if (m < track.bars.size())
                for (const auto& beat : track.bars[m])
                {
                    // Each beat gets a Rhythm of its own that shares the beat's id, so no rhythms
                    // are shared between beats.
                    auto* rhythm = add (*rhythms, "Rhythm");
                    rhythm->setAttribute ("id", beatId);
                    add (*rhythm, "NoteValue", beat.noteValue);
                    if (beat.dotted)
                        add (*rhythm, "AugmentationDot")->setAttribute ("count", 1);
                    if (beat.tupletNum != 0)
                    {
                        auto* tuplet = add (*rhythm, "PrimaryTuplet");
                        tuplet->setAttribute ("num", beat.tupletNum);
                        tuplet->setAttribute ("den", beat.tupletDen);
                    }

                    auto* b = add (*beats, "Beat");
                    b->setAttribute ("id", beatId);
                    add (*b, "Dynamic", beat.dynamic);
                    add (*b, "Rhythm")->setAttribute ("ref", beatId);
                    if (beat.grace)
                        add (*b, "GraceNotes", beat.graceOnBeat ? "OnBeat" : "BeforeBeat");
                    if (beat.freeText.isNotEmpty())
                        add (*b, "FreeText", beat.freeText);
                    if (beat.tremolo.isNotEmpty())
                        add (*b, "Tremolo", beat.tremolo);
                    // A Properties element is written only when the beat has a brush direction or
                    // a whammy bar.
                    if (beat.brush.isNotEmpty() || beat.whammy.has_value())
                    {
                        auto* properties = add (*b, "Properties");
                        if (beat.brush.isNotEmpty())
                            add (*property (*properties, "Brush"), "Direction", beat.brush);
                        if (beat.whammy.has_value())
                        {
                            // The WhammyBar property has no value; the seven point properties that
                            // follow carry the shape.
                            property (*properties, "WhammyBar");
                            pointProperties (*properties, "WhammyBar", *beat.whammy);
                        }
                    }

                    std::vector<int> noteIds;
                    for (const auto& n : beat.notes)
                    {
                        auto* e = add (*notes, "Note");
                        e->setAttribute ("id", noteId);
                        if (n.tieOrigin || n.tieDestination)
                        {
                            auto* tie = add (*e, "Tie");
                            tie->setAttribute ("origin", n.tieOrigin ? "true" : "false");
                            tie->setAttribute ("destination", n.tieDestination ? "true" : "false");
                        }
                        if (n.letRing)
                            add (*e, "LetRing");
                        if (n.vibrato)
                            add (*e, "Vibrato", "Slight");
                        if (n.ghost)
                            add (*e, "AntiAccent", "Normal");
                        if (n.accent != 0)
                            add (*e, "Accent", juce::String (n.accent));
                        if (n.trillPitch != 0)
                            add (*e, "Trill", juce::String (n.trillPitch));

                        // Every note gets a Properties element holding at least its string and
                        // fret.
                        auto* properties = add (*e, "Properties");
                        valueProperty (*properties, "String", "String", juce::String (n.string));
                        valueProperty (*properties, "Fret", "Fret", juce::String (n.fret));
                        if (n.palmMute)
                            valueProperty (*properties, "PalmMuted", "Enable", {});
                        if (n.muted)
                            valueProperty (*properties, "Muted", "Enable", {});
                        if (n.hammer)
                            property (*properties, "HopoOrigin");
                        if (n.tapped)
                            property (*properties, "Tapped");
                        if (n.slideFlags != 0)
                            valueProperty (*properties, "Slide", "Flags", juce::String (n.slideFlags));
                        if (n.harmonicType.isNotEmpty())
                        {
                            valueProperty (*properties, "HarmonicType", "HType", n.harmonicType);
                            valueProperty (*properties, "HarmonicFret", "HFret", juce::String (n.harmonicFret));
                        }
                        if (n.bend.has_value())
                        {
                            property (*properties, "Bended");
                            pointProperties (*properties, "Bend", *n.bend);
                        }
                        // The note id keeps counting across beats, bars and tracks.
                        noteIds.push_back (noteId++);
                    }
                    if (! noteIds.empty())
                        add (*b, "Notes", joined (noteIds));
                    beatIds.push_back (beatId++);
                }

            auto* voice = add (*voices, "Voice");
            voice->setAttribute ("id", barId);
            if (! beatIds.empty())
                add (*voice, "Beats", joined (beatIds));
            ++barId;
        }

    return root.toString();
}

std::vector<std::pair<int, int>> guitarProPoints (const GpifBend& shape)
{
    // Scales offsets from 0 to 100 onto positions 0 to 60 with integer division: 50 gives 30 and
    // 33 gives 19.
    const auto at = [] (int offset) { return offset * 60 / 100; };
    std::vector<std::pair<int, int>> points { { at (shape.originOffset), shape.originValue }, { at (shape.middleOffset1), shape.middleValue } };
    // The middle value is repeated only when the two middle offsets differ, so the result has
    // three or four points.
    if (shape.middleOffset2 != shape.middleOffset1)
        points.emplace_back (at (shape.middleOffset2), shape.middleValue);
    points.emplace_back (at (shape.destinationOffset), shape.destinationValue);
    return points;
}

juce::String noteValueName (int sixtyFourths)
{
    switch (sixtyFourths)
    {
        case 64: return "Whole";
        case 32: return "Half";
        case 16: return "Quarter";
        case 8: return "Eighth";
        case 4: return "16th";
        case 2: return "32nd";
        // Any length not listed, such as a dotted 24, falls to "64th".
        default: return "64th";
    }
}

GpifTrack nineStringTrack()
{
    GpifTrack track;
    track.name = "Nine";
    track.instrument = "e-gtr9";
    // Nine pitches, from 30 up to 68.
    track.tuning = { 30, 35, 40, 45, 50, 55, 59, 64, 68 };
    return track;
}

GpifNote gpifNote (int string, int fret)
{
    GpifNote n;
    n.string = string;
    n.fret = fret;
    return n;
}

GpifBeat gpifBeat (const juce::String& noteValue, std::vector<GpifNote> notes)
{
    GpifBeat b;
    b.noteValue = noteValue;
    b.notes = std::move (notes);
    return b;
}
} // namespace GrwTabWriter

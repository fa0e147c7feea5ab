/*
 * Checks the MIDI the tab player exports for small built songs, and the file it writes. Each case
 * builds a song with SongBuilder and installs it on a fresh PlayerRig through exportOf. That
 * helper turns the player's export sequence into "time kind channel data1 data2" texts with
 * describe. Each case then compares either the whole list or the entries that only picks out by
 * substring. The second test writes the song through generateFile and checks the folder and file
 * name, that a second call gives the same path and bytes, and that a rig without a song writes
 * nothing.
 */
#include "TabPlayerTestSupport.h"

#include "base/LocalAppInfo.h"

using namespace tabplay;

namespace
{
// Events as "time kind channel data1 data2" texts, in the sequence's order.
std::vector<std::string> describe (const juce::MidiMessageSequence& seq)
{
    std::vector<std::string> out;
    for (const auto* e : seq)
    {
        const auto& m = e->message;
        const auto t = juce::String (m.getTimeStamp()) + " ";
        juce::String text;
        if (m.isNoteOn())
            text = t + "on " + juce::String (m.getChannel()) + " " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
        else if (m.isNoteOff())
            text = t + "off " + juce::String (m.getChannel()) + " " + juce::String (m.getNoteNumber()) + " " + juce::String (m.getVelocity());
        else if (m.isController())
            text = t + "cc " + juce::String (m.getChannel()) + " " + juce::String (m.getControllerNumber()) + " " + juce::String (m.getControllerValue());
        else if (m.isPitchWheel())
            text = t + "pb " + juce::String (m.getChannel()) + " " + juce::String (m.getPitchWheelValue());
        // Messages of other kinds leave text empty but still add an entry, so the list keeps one
        // entry per event of the sequence, in its order.
        out.push_back (text.toStdString());
    }
    return out;
}

std::vector<std::string> exportOf (SongBuilder& s, const std::function<void (PlayerRig&)>& setUp = {})
{
    // Each call builds its own rig, so no setting or song carries over between cases.
    PlayerRig rig;
    // The optional setUp runs before install, so any setting it changes is already on the rig when
    // the song goes in.
    if (setUp)
        setUp (rig);
    rig.install (s);
    return describe (rig.player.buildExportSequence());
}

std::vector<std::string> only (const std::vector<std::string>& events, const std::string& part)
{
    // Matching events keep their order; callers pad the part with spaces, as in " 64 ", to match a
    // whole number field rather than digits inside another number.
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.find (part) != std::string::npos)
            out.push_back (e);
    return out;
}
} // namespace

TEST (TabMidiExport, EventListsOfSmallTracks)
{
    {
        SCOPED_TRACE ("one quarter note");
        SongBuilder s;
        // A quarter note on string 1, fret 0 gives note 64 from tick 1 to 478, with note-ons 12
        // and 11 at tick 0, their offs at 60, and controller 64 at value 1 at tick 0.
        SongBuilder::note (SongBuilder::beat (s.measure()), 1, 0);
        EXPECT_EQ (exportOf (s), (std::vector<std::string> { "0 cc 1 64 1", "0 on 1 12 30", "0 on 1 11 30", "1 on 1 64 95",
                                                             "60 off 1 12 30", "60 off 1 11 30", "478 off 1 64 80" }));
    }
    {
        SCOPED_TRACE ("a swing pair");
        SongBuilder s;
        auto& m = s.measure();
        // Pairs 1 and 2 take frets 0 and 2, giving notes 64 and 66; the second eighth starts at
        // 360, three quarters into the 480-tick beat rather than at 240, and the first ends at
        // 358, just before it.
        for (int pair : { 1, 2 })
        {
            auto& b = SongBuilder::beat (m, 8);
            b.swingPair = pair;
            SongBuilder::note (b, 1, 2 * pair - 2);
        }
        EXPECT_EQ (exportOf (s), (std::vector<std::string> { "0 cc 1 64 1", "0 on 1 12 30", "0 on 1 11 30", "1 on 1 64 95",
                                                             "60 off 1 12 30", "60 off 1 11 30", "358 off 1 64 80",
                                                             "359 on 1 11 30", "360 on 1 66 95", "419 off 1 11 30",
                                                             "478 off 1 66 80" }));
    }
    {
        SCOPED_TRACE ("let ring before a rest");
        SongBuilder s;
        auto& m = s.measure();
        // The let-ring note on string 2, fret 3 (note 62) is followed by a half-note beat without
        // notes; its off stays at 478, the end of its own beat, and does not run on into that
        // rest.
        SongBuilder::note (SongBuilder::beat (m), 2, 3).effect.letRing = true;
        SongBuilder::beat (m, 2);
        EXPECT_EQ (only (exportOf (s), " 62 "), (std::vector<std::string> { "1 on 1 62 95", "478 off 1 62 80" }));
    }
    {
        SCOPED_TRACE ("a down-strummed chord");
        SongBuilder s;
        auto& b = SongBuilder::beat (s.measure());
        // Stroke direction 2 with stroke value 8 spreads the six note-ons 42 ticks apart, from
        // note 40 at tick 1 up to 64 at 211.
        b.effect.strokeDirection = 2;
        b.effect.strokeValue = 8;
        for (int string = 1; string <= 6; ++string)
            SongBuilder::note (b, string, 0);
        // Filtering on " 95" keeps only the note-ons, since the offs carry 80 and the 12 and 11
        // events carry 30.
        const auto events = exportOf (s);
        // Tempo 120 x 1920 / (6 x 8) / 120 = 40 ticks per string, plus 2 for the string keys.
        EXPECT_EQ (only (events, " 95"), (std::vector<std::string> { "1 on 1 40 95", "43 on 1 45 95", "85 on 1 50 95",
                                                                     "127 on 1 55 95", "169 on 1 59 95", "211 on 1 64 95" }));
        // For the strum, controller 64 goes to 127 at the start and back to 1 at 419, where a
        // plain note has only the single value 1.
        EXPECT_EQ (only (events, "cc"), (std::vector<std::string> { "0 cc 1 64 127", "419 cc 1 64 1" }));
    }
    {
        SCOPED_TRACE ("palm mute");
        SongBuilder s;
        auto& b = SongBuilder::beat (s.measure());
        // With the beat palm-muted, note 14 replaces the 12 and 11 pair at the same ticks, and
        // note 64 starts at velocity 47 instead of 95.
        b.hasPalmMute = true;
        SongBuilder::note (b, 1, 0);
        const auto events = exportOf (s);
        EXPECT_EQ (only (events, " 14 "), (std::vector<std::string> { "0 on 1 14 30", "60 off 1 14 30" }));
        EXPECT_EQ (only (events, "on 1 64"), (std::vector<std::string> { "1 on 1 64 47" }));
    }
    {
        SCOPED_TRACE ("a channel per string");
        SongBuilder s;
        SongBuilder::note (SongBuilder::beat (s.measure()), 1, 0);
        const auto events = exportOf (s, [] (PlayerRig& rig) {
            // With export by channel on and entry 8 of midiOutChannels set to 3, string 1's note
            // moves to channel 4. Controller 64 stays on channel 1, and no note 11 event is left.
            rig.list.midiExportByChannel = true;
            rig.list.midiOutChannels[8] = 3;
        });
        EXPECT_EQ (only (events, " 64 "), (std::vector<std::string> { "0 cc 1 64 1", "1 on 4 64 95", "478 off 4 64 80" }));
        EXPECT_TRUE (only (events, " 11 ").empty());
    }
    {
        SCOPED_TRACE ("a bend past the fourteen bits");
        SongBuilder s;
        auto& n = SongBuilder::note (SongBuilder::beat (s.measure()), 1, 5);
        n.effect.bend = true;
        // Fret 5 on string 1 is note 69; the points rise from 0 to 12 at position 600 and hold to
        // 1200.
        n.effect.bendPoints = { { 0, 0, false }, { 600, 12, false }, { 1200, 12, false } };
        const auto bends = only (exportOf (s), "pb");
        ASSERT_FALSE (bends.empty());
        // The wheel starts centred at 8192 on the note's tick and is set back to 8192 at 481,
        // after the note has ended.
        EXPECT_EQ (bends.front(), "1 pb 1 8192");
        EXPECT_EQ (bends.back(), "481 pb 1 8192");
        // Twelve quarter tones would be 8192 + 12 x 2047: held at the top instead of wrapping.
        EXPECT_TRUE (juce::String (bends[bends.size() - 2]).endsWith (" pb 1 16383")) << bends[bends.size() - 2];
    }
}

TEST (TabMidiExport, FilesAreRepeatableAndStayInTheirFolder)
{
    SongBuilder s;
    auto& m = s.measure();
    SongBuilder::note (SongBuilder::beat (m), 1, 0);
    auto& chord = SongBuilder::beat (m, 2);
    chord.effect.strokeDirection = 1;
    chord.effect.strokeValue = 0;   // a value the GPIF reader can leave at 0
    SongBuilder::note (chord, 2, 1);
    SongBuilder::note (chord, 3, 2);
    // The title carries "../" runs; the expected name ".._.._Escape.mid" holds no slash, so the
    // file cannot leave the Temp Mid Tab folder.
    s.song->title = "t../../Escape";

    PlayerRig rig;
    rig.install (s);
    const auto path = rig.player.generateFile();
    // The expected folder is "Temp Mid Tab" under getVKPath.
    const juce::File folder (LocalAppInfo::getInstance().getVKPath() + "/Temp Mid Tab");
    ASSERT_TRUE (path.isNotEmpty());
    EXPECT_EQ (juce::File (path).getParentDirectory(), folder);
    EXPECT_EQ (juce::File (path).getFileName(), ".._.._Escape.mid");

    juce::MemoryBlock first, second;
    ASSERT_TRUE (juce::File (path).loadFileAsData (first));
    // A second call must return the same path and write byte-identical data, so exports are
    // repeatable.
    EXPECT_EQ (rig.player.generateFile(), path);
    ASSERT_TRUE (juce::File (path).loadFileAsData (second));
    EXPECT_EQ (first, second);

    juce::FileInputStream in { juce::File (path) };
    juce::MidiFile midi;
    ASSERT_TRUE (midi.readFrom (in));
    EXPECT_EQ (midi.getNumTracks(), 1);
    // The file is read back as one track at 480 ticks per quarter note.
    EXPECT_EQ (midi.getTimeFormat(), 480);
    // Counting note-ons at 40 and above leaves out the low 11, 12 and 14 events and keeps the
    // three written notes: the single note and the two-note chord.
    int notes = 0;
    for (const auto* e : *midi.getTrack (0))
        if (e->message.isNoteOn() && e->message.getNoteNumber() >= 40)
            ++notes;
    EXPECT_EQ (notes, 3);
    juce::File (path).deleteFile();

    // Without a song nothing is written.
    PlayerRig empty;
    EXPECT_TRUE (empty.player.generateFile().isEmpty());
}

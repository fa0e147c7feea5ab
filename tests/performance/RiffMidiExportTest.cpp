#include "RiffMidiTestSupport.h"

#include <gtest/gtest.h>

using namespace riffmidi;
using Events = std::vector<std::string>;

namespace
{
std::vector<const juce::MidiMessage*> pitchBends (const juce::MidiMessageSequence& track)
{
    std::vector<const juce::MidiMessage*> out;
    for (int i = 0; i < track.getNumEvents(); ++i)
        if (track.getEventPointer (i)->message.isPitchWheel())
            out.push_back (&track.getEventPointer (i)->message);
    return out;
}

int countNoteOns (const juce::MidiMessageSequence& track, int key)
{
    int n = 0;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        n += m.isNoteOn() && m.getNoteNumber() == key ? 1 : 0;
    }
    return n;
}

// Counts the note-ons, each of which must have a later note-off.
int notesEndingAfterTheyStart (const juce::MidiMessageSequence& track)
{
    int notes = 0;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto* e = track.getEventPointer (i);
        EXPECT_TRUE (std::isfinite (e->message.getTimeStamp()));
        if (! e->message.isNoteOn())
            continue;
        ++notes;
        if (e->noteOffObject == nullptr)
        {
            ADD_FAILURE() << "no note-off: " << describe (e->message);
        }
        else
        {
            EXPECT_GT (e->noteOffObject->message.getTimeStamp(), e->message.getTimeStamp()) << describe (e->message);
        }
    }
    return notes;
}

juce::MidiFile readBack (const juce::String& path)
{
    juce::MidiFile file;
    juce::FileInputStream in ((juce::File (path)));
    EXPECT_TRUE (in.openedOk()) << path;
    EXPECT_TRUE (file.readFrom (in));
    return file;
}
} // namespace

// Small riffs at "4/4" "1/16" (120 ticks a step), exported without humanisation or swing: the
// whole event list, written out by hand.
TEST (RiffMidiExport, EventListsOfSmallRiffs)
{
    struct Case
    {
        const char* name;
        void (*build) (MidiRig&);
        Events expected;
    };
    const Case cases[] = {
        { "one note at step 0",
          [] (MidiRig& r) { r.addString (0, 0, 0, 0); },
          { "0 1 on 12 30", "0 1 on 3 30", "1 1 pb 8192", "1 1 on 25 100", "60 1 off 12 30", "60 1 off 3 30",
            "118 1 off 25 65", "1919 1 cc 20 1" } },
        { "a note at step 1 starts one tick early, its switch one more",
          [] (MidiRig& r) { r.addString (0, 0, 1, 1); },
          { "117 1 on 12 30", "118 1 on 3 30", "119 1 pb 8192", "119 1 on 25 100", "177 1 off 12 30",
            "178 1 off 3 30", "238 1 off 25 65", "1919 1 cc 20 1" } },
        { "export mode 0: the string's channel, no string keys",
          [] (MidiRig& r)
          {
              r.riffer.exportMode = 0;
              r.addString (0, 2, 2, 2);
          },
          { "238 1 on 12 30", "240 1 pb 8192", "240 9 on 27 100", "298 1 off 12 30", "358 9 off 27 65",
            "1919 1 cc 20 1" } },
        { "duration 50 ends half-way",
          [] (MidiRig& r) { r.addString (1, 0, 0, 3).duration = 50; },
          { "0 1 on 12 30", "0 1 on 4 30", "1 1 pb 8192", "1 1 on 30 100", "60 1 off 12 30", "60 1 off 4 30",
            "240 1 off 30 65", "1919 1 cc 20 1" } },
        { "duration 100 ends two ticks before the next step",
          [] (MidiRig& r) { r.addString (1, 0, 0, 3); },
          { "0 1 on 12 30", "0 1 on 4 30", "1 1 pb 8192", "1 1 on 30 100", "60 1 off 12 30", "60 1 off 4 30",
            "478 1 off 30 65", "1919 1 cc 20 1" } },
        { "a hammer-on runs ten ticks into the next step behind key 17",
          [] (MidiRig& r) { r.addString (1, 0, 0, 3).legato = VKRiffNote::hammerOnPullOff; },
          { "0 1 on 12 30", "0 1 on 17 30", "0 1 on 4 30", "1 1 pb 8192", "1 1 on 30 100", "60 1 off 12 30",
            "60 1 off 17 30", "60 1 off 4 30", "490 1 off 30 65", "1919 1 cc 20 1" } },
        { "vibrato and a palm-muted FX step",
          [] (MidiRig& r)
          {
              auto& n = r.addString (0, 0, 0, 0);
              n.vibrato = 50;
              n.articulation = 2;
              r.riffer.addNote (0, VKRiff::fxRow, 0, 90, false)->articulation = 4;
          },
          { "0 1 on 93 90", "0 1 on 14 30", "0 1 on 3 30", "1 1 pb 8192", "1 1 cc 1 63", "1 1 on 25 100",
            "60 1 off 14 30", "60 1 off 3 30", "118 1 off 25 65", "119 1 off 93 90", "120 1 cc 1 0",
            "1919 1 cc 20 1" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        MidiRig rig;
        c.build (rig);
        EXPECT_EQ (describe (rig.riffer.buildExportSequence()), c.expected);
    }
}

TEST (RiffMidiExport, NoteStartsFollowTheGrid)
{
    for (const auto& [step, tick] : { std::pair { 0, 1 }, { 1, 119 }, { 2, 240 }, { 15, 1800 } })
    {
        MidiRig rig;
        rig.addString (3, 0, step, step);
        const auto track = rig.riffer.buildExportSequence();
        int on = -1;
        for (int i = 0; i < track.getNumEvents(); ++i)
            if (const auto& m = track.getEventPointer (i)->message; m.isNoteOn() && m.getNoteNumber() == 40)
                on = juce::roundToInt (m.getTimeStamp());
        EXPECT_EQ (on, tick) << "step " << step;
    }
}

// The "Bend" curve over one step: from rest up to two semitones at half the note, events at
// least ten ticks apart, back to rest at the note's last tick. Values from documents outside the
// curve's range are held to it instead of wrapping into a bend the other way.
TEST (RiffMidiExport, BendCurves)
{
    {
        MidiRig rig;
        rig.addString (0, 0, 0, 0).setBendType (1);
        const auto track = rig.riffer.buildExportSequence();
        const auto bends = pitchBends (track);
        ASSERT_GE (bends.size(), 3u);
        EXPECT_EQ (bends.front()->getPitchWheelValue(), 8192);
        EXPECT_EQ (bends.front()->getTimeStamp(), 1.0);
        EXPECT_EQ (bends.back()->getPitchWheelValue(), 8192);
        EXPECT_EQ (bends.back()->getTimeStamp(), 120.0);
        int peak = 0;
        double peakTime = 0;
        for (size_t i = 1; i < bends.size(); ++i)
        {
            EXPECT_GE (bends[i]->getTimeStamp() - bends[i - 1]->getTimeStamp(), 10.0);
            if (i + 1 < bends.size())
            {
                EXPECT_GE (bends[i]->getPitchWheelValue(), bends[i - 1]->getPitchWheelValue());
            }
            if (bends[i]->getPitchWheelValue() > peak)
            {
                peak = bends[i]->getPitchWheelValue();
                peakTime = bends[i]->getTimeStamp();
            }
        }
        EXPECT_EQ (peak, 16380);
        EXPECT_EQ (peakTime, 61.0);
    }

    struct Case
    {
        int from, to, lowest, highest;
    };
    for (const auto& c : { Case { -3, 9, 8192, 16383 }, Case { 9, -5, 8192, 16383 } })
    {
        MidiRig rig;
        auto& n = rig.addString (0, 0, 0, 3);
        n.bendType = 1;
        n.bendPoints = { { 0.0, c.from }, { 1.0, c.to } };
        int lowest = 1 << 20, highest = -1;
        const auto track = rig.riffer.buildExportSequence();
        for (const auto* m : pitchBends (track))
        {
            lowest = std::min (lowest, m->getPitchWheelValue());
            highest = std::max (highest, m->getPitchWheelValue());
        }
        EXPECT_EQ (lowest, c.lowest) << c.from << " to " << c.to;
        EXPECT_EQ (highest, c.highest) << c.from << " to " << c.to;
    }
}

// A chord repeating the one before it rings on when it is loud enough (64 and up); a quieter
// one silences the strings first with key 91.
TEST (RiffMidiExport, RepeatedChordSendsSilentPressOnlyWhenQuiet)
{
    for (const auto& [velocity, presses] : { std::pair { 64, 1 }, { 63, 2 } })
    {
        MidiRig rig;
        for (int begin : { 0, 2 })
        {
            auto* chord = rig.riffer.addNote (begin, VKRiff::chordRow, 0, velocity, false);
            chord->end = begin + 1;
            rig.addString (0, 3, begin, begin + 1, velocity);
            rig.addString (1, 5, begin, begin + 1, velocity);
        }
        const auto track = rig.riffer.buildExportSequence();
        EXPECT_EQ (countNoteOns (track, 91), presses) << "velocity " << velocity;
        EXPECT_EQ (countNoteOns (track, 93) + countNoteOns (track, 94), 2) << "strum noises cycle";
    }
}

// Whatever swing and documents do to a note's end, its note-off comes after its note-on in the
// written file (read back, a note-off at the note-on's tick is sorted before it).
TEST (RiffMidiExport, NoteOffNeverPrecedesItsNoteOn)
{
    struct Case
    {
        const char* name;
        int quantize, swing, duration;
    };
    for (const auto& c : { Case { "swing 100 at 1/64", 0, 100, 100 }, Case { "duration 0", 2, 0, 0 },
                           Case { "negative duration", 2, 0, -40 }, Case { "duration 1", 0, 0, 1 } })
    {
        SCOPED_TRACE (c.name);
        MidiRig rig;
        rig.setGrid (2, c.quantize);
        rig.riffer.swing.store (c.swing);
        rig.riffer.exportHumanize = true;
        rig.riffer.velocityHumanise.store (0);
        rig.script ({ 0, 0, 0, 0, 0, 0, 0, 0 }); // every swing draw pulls the furthest back
        rig.riff.name = "Swing";
        for (int step : { 0, 4, 8 })
            rig.addString (2, 1, step, step).duration = c.duration;
        rig.riffer.addNote (2, VKRiff::fxRow, 0, 90, false);

        const auto path = rig.riffer.generateFile();
        ASSERT_TRUE (path.isNotEmpty());
        auto file = readBack (path);
        ASSERT_EQ (file.getNumTracks(), 1);
        EXPECT_GE (notesEndingAfterTheyStart (*file.getTrack (0)), 4);
    }
}

TEST (RiffMidiExport, WritesTheFileUnderASafeName)
{
    const auto folder = VKRiffer::getExportFolder();
    MidiRig rig;
    rig.addString (4, 2, 0, 1);

    // Trailing marks of an unsaved riff are not part of the name.
    rig.riff.name = "Riff**";
    const auto path = rig.riffer.generateFile();
    EXPECT_EQ (path, folder.getChildFile ("Riff.mid").getFullPathName());
    ASSERT_TRUE (juce::File (path).existsAsFile());

    // The file holds what the export builds, at 480 ticks per quarter note.
    auto file = readBack (path);
    EXPECT_EQ (file.getTimeFormat(), 480);
    ASSERT_EQ (file.getNumTracks(), 1);
    EXPECT_EQ (describe (*file.getTrack (0)), describe (rig.riffer.buildExportSequence()));

    // Without humanisation or swing the export is the same file every time.
    juce::MemoryBlock first;
    juce::File (path).loadFileAsData (first);
    juce::MemoryBlock second;
    ASSERT_EQ (rig.riffer.generateFile(), path);
    juce::File (path).loadFileAsData (second);
    EXPECT_EQ (first, second);

    // Names from riff files and state documents stay inside the folder.
    for (const char* name : { "../Escape", "a/../../b", "..", "/abs/path", "" })
    {
        rig.riff.name = name;
        const juce::File written (rig.riffer.generateFile());
        EXPECT_EQ (written.getParentDirectory(), folder) << name;
        EXPECT_TRUE (written.existsAsFile()) << name;
    }
    EXPECT_FALSE (folder.getParentDirectory().getChildFile ("Escape.mid").exists());

    // An empty riff writes nothing and leaves the earlier file.
    rig.riff.name = "Riff";
    rig.riff.clear();
    EXPECT_EQ (rig.riffer.generateFile(), juce::String());
    EXPECT_TRUE (juce::File (path).existsAsFile());
}

// A file that cannot be written gives no path, so the drag carries nothing stale.
TEST (RiffMidiExport, AFailedWriteReturnsNoPath)
{
    MidiRig rig;
    rig.addString (4, 2, 0, 1);
    rig.riff.name = "Blocked";
    const auto blocked = VKRiffer::getExportFolder().getChildFile ("Blocked.mid");
    ASSERT_TRUE (blocked.createDirectory().wasOk());
    EXPECT_EQ (rig.riffer.generateFile(), juce::String());
    EXPECT_TRUE (blocked.isDirectory());
    blocked.deleteRecursively();
}

// Riff documents carry any integer: steps, depths and positions far outside their ranges export
// without overflow, every note ending after it starts.
TEST (RiffMidiExport, DocumentValuesOutsideTheirRanges)
{
    constexpr int huge = std::numeric_limits<int>::max();
    MidiRig rig;
    auto& n = rig.addString (2, 3, 0, huge);
    n.vibrato = huge;
    n.legato = VKRiffNote::slideOut;
    n.expressionPosition = huge;
    rig.addString (4, 1, 3, 5).duration = huge;
    rig.riffer.addNote (1, VKRiff::fxRow, 0, 90, false)->end = huge;
    rig.riffer.addNote (6, VKRiff::chordRow, 0, 80, false)->end = huge;
    rig.addString (5, 2, 6, 6);

    auto track = rig.riffer.buildExportSequence();
    track.updateMatchedPairs();
    EXPECT_GE (notesEndingAfterTheyStart (track), 5);
}

// A document's strum time far out of range keeps the written file's times inside a few measures
// past the riff, in order.
TEST (RiffMidiExport, WrittenTimesStayNearTheRiff)
{
    MidiRig rig;
    rig.riff.name = "Strummed";
    auto* chord = rig.riffer.addNote (0, VKRiff::chordRow, 0, 80, false);
    chord->strumTime = std::numeric_limits<int>::max();
    for (int s = 0; s < 6; ++s)
        rig.addString (s, 2, 0, 1);
    auto file = readBack (rig.riffer.generateFile());
    ASSERT_EQ (file.getNumTracks(), 1);
    const auto& track = *file.getTrack (0);
    double previous = 0.0;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const double t = track.getEventPointer (i)->message.getTimeStamp();
        EXPECT_GE (t, previous);
        EXPECT_LE (t, 5 * 1920.0);
        previous = t;
    }
}

/*
 * Runs the editor-shot tool's --check-layout mode as a child process with no display, and checks
 * its exit code, standard output and standard error. Each case first writes a song into one
 * temporary folder through the project's tab writers, then reads the tool's lines. Collisions come
 * one per line before a closing "checked N marks, M collisions" summary, and refused tracks are
 * named and skipped. An over-tall strip is reported without failing, an unreadable file gives one
 * stderr line and exit 1, and usage errors give exit 2.
 */
#include "ToolProcess.h"

#include "DenseSongs.h"
#include "GpWriter.h"
#include "GpifWriter.h"
#include "GpxWriter.h"

#include <gtest/gtest.h>

// grw-editor-shot --check-layout: the tab page's layout check as a command, without a window.
namespace
{
// Writes the bytes to a file of that name inside the folder as it is constructed, so each case has
// a real path to pass to --tab; nothing here removes the file.
struct Song
{
    juce::File file;
    Song (const juce::File& folder, const juce::String& name, const std::vector<uint8_t>& bytes) : file (folder.getChildFile (name))
    {
        file.replaceWithData (bytes.data(), bytes.size());
    }
};

// Puts the tool and --check-layout before the caller's arguments and runs the command after the
// shell set-up "unset DISPLAY", so the check has to work without any window system.
tooltest::ToolRun checkLayout (const juce::StringArray& args)
{
    juce::StringArray command { GRW_EDITOR_SHOT_TOOL, "--check-layout" };
    command.addArray (args);
    return tooltest::run ("unset DISPLAY", command);
}
} // namespace

TEST (EditorShotLayoutCheck, ExitCodesAndLines)
{
    // The temporary file only supplies a fresh name; the test makes a directory under that name
    // and writes every song into it.
    const juce::TemporaryFile folderName;
    const auto folder = folderName.getFile();
    ASSERT_TRUE (folder.createDirectory());

    // A crowded song of the project's: nothing touches.
    const auto dense = GrwTabWriter::denseSongs (7, 8);
    const Song clear (folder, dense[0].name, dense[0].bytes);
    // A damaged score: two notes on one string of one beat, whose numbers no layout can part.
    GrwTabWriter::GpifSong score;
    GrwTabWriter::GpifTrack track;
    // Both notes lie on string 3 of one whole-note beat, so the numbers 5 and 17 are drawn at the
    // same place; the expected line below reports them as "17" and "5" with a gap of -3 px.
    track.bars = { { GrwTabWriter::gpifBeat ("Whole", { GrwTabWriter::gpifNote (3, 5), GrwTabWriter::gpifNote (3, 17) }) } };
    // And a drum track with the same notes, which the tab page refuses: named, not checked.
    auto drums = track;
    drums.percussion = true;
    // Two copies of the guitar track give one collision each (tracks 0 and 1), and the drum track
    // comes third, so the full run expects four lines: two collisions, one skip and the summary.
    score.tracks = { track, track, drums };
    score.masterBars.resize (1);
    const Song stacked (folder, "Stacked.gpx", GrwTabWriter::makeGpx (GrwTabWriter::writeGpif (score)));
    // Two bytes cannot be read as a score, which gives the load-failure case further down.
    const Song broken (folder, "Broken.gp5", { 'x', 'y' });

    // Takes the last line of stdout after trailing whitespace is trimmed, where the count line is
    // expected.
    const auto summary = [] (const juce::String& out) { return juce::StringArray::fromLines (out.trimEnd()).strings.getLast(); };

    const auto fine = checkLayout ({ "--tab", clear.file.getFullPathName() });
    EXPECT_EQ (fine.exitCode, 0) << fine.out << fine.err;
    EXPECT_TRUE (summary (fine.out).startsWith ("checked ")) << fine.out;
    EXPECT_TRUE (summary (fine.out).endsWith (" marks, 0 collisions")) << fine.out;
    // getIntValue stops at the first non-digit, so a summary of "checked 250 marks, 0 collisions"
    // yields 250.
    EXPECT_GT (summary (fine.out).fromFirstOccurrenceOf ("checked ", false, false).getIntValue(), 200);
    EXPECT_EQ (fine.err, "");

    // One line per collision, then the count; one track with --track.
    const auto touching = checkLayout ({ "--tab", stacked.file.getFullPathName() });
    // Exit code 1 means at least one collision was found.
    EXPECT_EQ (touching.exitCode, 1) << touching.out << touching.err;
    const auto lines = juce::StringArray::fromLines (touching.out.trimEnd());
    ASSERT_EQ (lines.size(), 4) << touching.out;
    EXPECT_EQ (lines[0], "track 0, bar 1, beat 1, string 3: number \"17\" and number \"5\" (bar 1, beat 1, string 3): overlap, gap -3 px")
        << touching.out;
    EXPECT_TRUE (lines[1].startsWith ("track 1, bar 1, beat 1, string 3: number ")) << touching.out;
    EXPECT_EQ (lines[2], "track 2: skipped, a percussion track") << touching.out;
    EXPECT_TRUE (lines[3].startsWith ("checked ") && lines[3].endsWith (" marks, 2 collisions")) << touching.out;
    // With --track 1 only that track is checked, so the summary counts a single collision and the
    // exit code is still 1.
    const auto one = checkLayout ({ "--tab", stacked.file.getFullPathName(), "--track", "1" });
    EXPECT_EQ (one.exitCode, 1);
    EXPECT_TRUE (summary (one.out).endsWith (" marks, 1 collisions")) << one.out;

    // Every track the tab page refuses is named with the reason it is refused, and not checked.
    const auto guitarPro = [] (void (*adjust) (GrwTabWriter::GpTrack&)) {
        auto song = GrwTabWriter::simpleSong (GrwTabWriter::GpVersion::v510, { { GrwTabWriter::GpBeat {} } });
        adjust (song.tracks[0]);
        return GrwTabWriter::writeSong (song).data();
    };
    // Does the same for the .gpx path: one track holding one note on a whole beat, changed by the
    // caller before it is written.
    const auto document = [] (void (*adjust) (GrwTabWriter::GpifTrack&)) {
        GrwTabWriter::GpifSong song;
        GrwTabWriter::GpifTrack only;
        only.bars = { { GrwTabWriter::gpifBeat ("Whole", { GrwTabWriter::gpifNote (0, 3) }) } };
        adjust (only);
        song.tracks = { only };
        song.masterBars.resize (1);
        return GrwTabWriter::makeGpx (GrwTabWriter::writeGpif (song));
    };
    // Each row holds a file name, its bytes and the reason the tool must print after "skipped, ";
    // the ten tuning entries must be reported as 10 strings.
    const std::tuple<const char*, std::vector<uint8_t>, juce::String> refusedTracks[] = {
        { "Drums.gp5", guitarPro ([] (GrwTabWriter::GpTrack& t) { t.percussion = true; }), "a percussion track" },
        { "Twelve.gp5", guitarPro ([] (GrwTabWriter::GpTrack& t) { t.twelveString = true; }), "a twelve-string track" },
        { "Ten.gpx", document ([] (GrwTabWriter::GpifTrack& t) { t.tuning = { 36, 40, 45, 50, 55, 59, 64, 69, 74, 79 }; }),
          "a track of 10 strings, more than nine" },
        { "Piano.gpx", document ([] (GrwTabWriter::GpifTrack& t) { t.instrument = "pno-gs"; }), "a grand-staff track" },
    };
    for (const auto& [name, bytes, why] : refusedTracks)
    {
        const Song refused (folder, name, bytes);
        const auto told = checkLayout ({ "--tab", refused.file.getFullPathName() });
        // A song whose only track is refused is no failure: exit 0, and the summary counts 0
        // marks.
        EXPECT_EQ (told.exitCode, 0) << name << told.err;
        EXPECT_EQ (told.out, "track 0: skipped, " + why + "\nchecked 0 marks, 0 collisions\n") << name;
    }

    // A strip taller than the tab page's view is named with how much and why, and is no failure:
    // a beat's text over its chord name, in a song of triplets, whose brackets take the rows under
    // the beams.
    {
        using namespace GrwTabWriter;
        // The first beat of a tuplet of 3 carries both a text and a chord name, so the text has to
        // be lifted over the chord name.
        GpBeat sung;
        sung.duration = durationByte (8);
        sung.tuplet = 3;
        sung.text = "sing";
        sung.chord = namedChord (GpVersion::v510, "Am", { 0, 1, 2, 2, 0, -1 });
        GpNote open;
        open.string = 1;
        open.fret = 0;
        sung.notes = { open };
        // The two following beats copy the first without its text or chord, so the three beats
        // form one bracketed group and only the first needs the lifted row.
        auto triplet = sung;
        triplet.text.clear();
        triplet.chord.clear();
        const Song tall (folder, "Tall.gp5", writeSong (simpleSong (GpVersion::v510, { { sung, triplet, triplet } })).data());
        const auto told = checkLayout ({ "--tab", tall.file.getFullPathName() });
        // Height over the view is reported but is not a failure; 178 px against a view of 165 px
        // gives the 13 px in the expected line.
        EXPECT_EQ (told.exitCode, 0) << told.out << told.err;
        const auto lines = juce::StringArray::fromLines (told.out.trimEnd());
        ASSERT_EQ (lines.size(), 2) << told.out;
        EXPECT_EQ (lines[0], "track 0: 13 px taller than the view (178 px of 165): text \"sing\" (bar 1, beat 1) lifted 1 row over chord "
                             "name \"Am\" (bar 1, beat 1), with tuplet brackets under the beams");
        EXPECT_TRUE (lines[1].startsWith ("checked ") && lines[1].endsWith (" marks, 0 collisions")) << told.out;
        EXPECT_GT (lines[1].fromFirstOccurrenceOf ("checked ", false, false).getIntValue(), 0) << told.out;
    }

    // A file that does not read: one line, exit 1. Usage errors: exit 2.
    const auto unread = checkLayout ({ "--tab", broken.file.getFullPathName() });
    EXPECT_EQ (unread.exitCode, 1);
    EXPECT_TRUE (unread.err.startsWith ("grw-editor-shot: cannot load " + broken.file.getFullPathName() + ": ")) << unread.err;
    // The load failure must fit on one stderr line: the trimmed text holds no newline.
    EXPECT_EQ (unread.err.trimEnd().indexOfChar ('\n'), -1) << unread.err;
    EXPECT_EQ (unread.out, "");

    struct Usage
    {
        juce::StringArray args;
        juce::String message;
    };
    // Cases: no --tab at all; a track index past the clear song's two tracks; an index that names
    // the stacked song's drum track, which is refused rather than counted; and an option that
    // --check-layout does not take.
    const Usage usages[] = {
        { {}, "grw-editor-shot: --check-layout needs --tab FILE" },
        { { "--tab", clear.file.getFullPathName(), "--track", "2" }, "grw-editor-shot: --track 2: the song has 2 tracks, 0 to 1." },
        { { "--tab", stacked.file.getFullPathName(), "--track", "2" },
          "grw-editor-shot: --track 2: track 2 is a percussion track; the song's are 0 and 1." },
        { { "--tab", clear.file.getFullPathName(), "--page", "tab" }, "grw-editor-shot: --check-layout takes only --tab and --track" },
    };
    for (const auto& u : usages)
    {
        const auto r = checkLayout (u.args);
        EXPECT_EQ (r.exitCode, 2) << u.args.joinIntoString (" ");
        EXPECT_TRUE (r.err.startsWith (u.message)) << r.err;
        // Every usage error must also point the user to --help.
        EXPECT_TRUE (r.err.contains ("Try 'grw-editor-shot --help'")) << r.err;
        EXPECT_EQ (r.out, "");
    }
    // Removes the folder together with every song written into it.
    folder.deleteRecursively();
}

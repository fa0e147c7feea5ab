// The real Guitar Pro files of the shared fixtures: every one reads, its dump matches the golden
// dump checked by hand, and files holding the same song in several formats agree feature by
// feature, apart from the differences listed (each with its reason).

#include "TabDump.h"
#include "TabTestSupport.h"

#include <algorithm>
#include <map>
#include <set>

using namespace TabTest;

namespace
{
juce::Array<juce::File> fixtureFiles()
{
    // Only the four Guitar Pro extensions are collected, from the folder's top level only, and
    // sorted so that every run visits the files in one order.
    auto files = fixtureFolder().findChildFiles (juce::File::findFiles, false, "*.gp3;*.gp4;*.gp5;*.gpx");
    files.sort();
    return files;
}

VKTabReadResult readFixture (const juce::String& name)
{
    // Names are relative to the fixture folder; the result tests false when reading fails, which
    // the ASSERTs on it rely on.
    return VKTabFileReader::readFile (fixtureFolder().getChildFile (name).getFullPathName());
}

juce::File goldenFile (const juce::File& fixture)
{
    // Each fixture's golden dump is kept in GRW_TAB_GOLDEN_DIR under the fixture's full file name
    // plus ".json", e.g. "Effects.gp5.json".
    return juce::File (GRW_TAB_GOLDEN_DIR).getChildFile (fixture.getFileName() + ".json");
}
} // namespace

// Every test here reads the collection.
struct TabFixtures : ::testing::Test
{
    // The skip macro runs before each test body, so without the collection every test here is
    // skipped instead of failing.
    void SetUp() override { GRW_SKIP_WITHOUT_GUITAR_PRO_COLLECTION(); }
};

TEST_F (TabFixtures, EveryFileReads)
{
    const auto files = fixtureFiles();
    int guitarPro = 0, gpx = 0;
    for (const auto& f : files)
    {
        // A failed read stops the test at once, naming the file and the reader's error text.
        const auto r = VKTabFileReader::readFile (f.getFullPathName());
        ASSERT_TRUE (r) << f.getFileName() << ": " << r.error;
        EXPECT_FALSE (r.song->tracks.empty()) << f.getFileName();
        EXPECT_FALSE (r.song->measureHeaders.empty()) << f.getFileName();
        for (const auto& track : r.song->tracks)
            EXPECT_LE (track.measures.size(), r.song->measureHeaders.size()) << f.getFileName();
        (f.hasFileExtension ("gpx") ? gpx : guitarPro)++;
    }
    // The totals pin the collection's size, so a file added, removed or no longer matched by the
    // pattern fails here.
    EXPECT_EQ (guitarPro, 35);
    EXPECT_EQ (gpx, 5);
}

// The dumps were checked by hand against the songs once; GRW_UPDATE_GOLDEN=1 writes them anew.
TEST_F (TabFixtures, DumpsMatchTheGoldenDumps)
{
    // Only the exact value "1" turns on rewriting; any other value, or none, just compares.
    const bool update = juce::SystemStats::getEnvironmentVariable ("GRW_UPDATE_GOLDEN", {}) == "1";
    for (const auto& f : fixtureFiles())
    {
        const auto r = VKTabFileReader::readFile (f.getFullPathName());
        ASSERT_TRUE (r) << f.getFileName();
        const auto dump = GrwTabDump::toJson (r);
        const auto golden = goldenFile (f);
        if (update)
            golden.replaceWithText (dump, false, false, "\n");
        EXPECT_TRUE (golden.existsAsFile()) << golden.getFullPathName();
        const auto expected = golden.loadFileAsString();
        if (dump == expected)
            continue;
        // Point at the first line that differs: one beat per line.
        const auto a = juce::StringArray::fromLines (dump), b = juce::StringArray::fromLines (expected);
        // Running to the longer line count also catches a dump that only adds or drops lines at
        // the end; juce::StringArray returns an empty string past its end, so the missing side
        // prints blank.
        for (int i = 0; i < std::max (a.size(), b.size()); ++i)
            if (a[i] != b[i])
            {
                ADD_FAILURE() << f.getFileName() << " line " << i + 1 << "\n  dump:   " << a[i] << "\n  golden: " << b[i];
                // Only the first differing line of each file is reported, giving one failure per
                // file.
                break;
            }
    }
}

namespace
{
using Lines = std::vector<std::string>;

std::string points (const std::vector<VKTabBendPoint>& list)
{
    // Points print as "(position,value)" pairs back to back, e.g. "(0,0)(600,4)".
    std::string s;
    for (const auto& p : list)
        s += "(" + std::to_string (p.position) + "," + std::to_string (p.value) + ")";
    return s;
}

// Each feature as lines of text, one per bar, beat or note, on the first track.
template <typename PerBeat>
Lines perBeat (const VKTabSong& song, int voice, PerBeat describe)
{
    // Only track 0 is compared. An unfilled voice is left out, and so is a filled second voice
    // without notes, so rests in voice 1 never appear.
    Lines out;
    const auto& measures = song.tracks.at (0).measures;
    for (size_t m = 0; m < measures.size(); ++m)
        for (const auto& beat : measures[m].beats)
        {
            const auto& v = beat.voices[(size_t) voice];
            if (! v.filled || (voice == 1 && v.notes.empty()))
                continue;
            // Bars count from 1, and the position is the beat's start in ticks from the start of
            // its bar, e.g. "bar 1 at 2880".
            const auto where = "bar " + std::to_string (m + 1) + " at " + std::to_string (beat.start - measures[m].header.start);
            // Every line the describer returns gets the same bar-and-position prefix, so a beat
            // that yields no lines adds nothing.
            for (const auto& line : describe (beat, v))
                out.push_back (where + ": " + line);
        }
    return out;
}

const std::map<std::string, std::function<Lines (const VKTabSong&)>>& features()
{
    // Built once and kept in a std::map, so the features are visited in name order: bars, beat
    // effects, note effects, notes, rhythm, second voice.
    static const std::map<std::string, std::function<Lines (const VKTabSong&)>> list {
        { "bars", [] (const VKTabSong& song)
          {
              Lines out;
              // One line per measure header across the whole song, not per track: time signature
              // first, then repeat open, close count, endings and marker only when present, and
              // the key last.
              for (const auto& h : song.measureHeaders)
                  out.push_back ("bar " + std::to_string (h.number) + ": " + std::to_string (h.timeSignature.numerator) + "/"
                                 + std::to_string (h.timeSignature.denominator.value) + (h.repeatOpen ? " open" : "")
                                 + (h.repeatClose > 0 ? " close " + std::to_string (h.repeatClose) : "")
                                 + (h.repeatAlternative != 0 ? " endings " + std::to_string (h.repeatAlternative) : "")
                                 + (h.markerName.length() > 1 ? " marker " + VKTabShownText (h.markerName).toStdString() : "")
                                 + " key " + std::to_string (h.keySignature));
              return out;
          } },
        { "rhythm", [] (const VKTabSong& song)
          {
              return perBeat (song, 0, [] (const VKTabBeat&, const VKTabVoice& v)
              {
                  const auto& d = v.duration;
                  // A tuplet shows only when tupletEnters is not 1, and a voice without notes is
                  // marked as a rest, e.g. "1/4 rest".
                  return Lines { "1/" + std::to_string (d.value) + (d.dotted ? "." : "")
                                 + (d.tupletEnters != 1 ? " " + std::to_string (d.tupletEnters) + ":" + std::to_string (d.tupletTimes) : "")
                                 + (v.notes.empty() ? " rest" : "") };
              });
          } },
        { "notes", [] (const VKTabSong& song)
          {
              return perBeat (song, 0, [] (const VKTabBeat&, const VKTabVoice& v)
              {
                  Lines out;
                  // One line per note: string, fret and velocity, then the tie, dead, ghost and
                  // accent flags in a fixed order.
                  for (const auto& n : v.notes)
                      out.push_back ("string " + std::to_string (n.string) + " fret " + std::to_string (n.value)
                                     + " velocity " + std::to_string (n.velocity) + (n.tiedDestination ? " tie" : "")
                                     + (n.effect.deadNote ? " dead" : "") + (n.effect.ghost ? " ghost" : "")
                                     + (n.effect.accentuated ? " accent" : "") + (n.effect.heavyAccentuated ? " heavy accent" : ""));
                  return out;
              });
          } },
        { "note effects", [] (const VKTabSong& song)
          {
              return perBeat (song, 0, [] (const VKTabBeat&, const VKTabVoice& v)
              {
                  Lines out;
                  for (const auto& n : v.notes)
                  {
                      const auto& e = n.effect;
                      // Each set effect appends a leading space and its data; a note with no
                      // effect set gives no line, so plain notes never appear in this feature.
                      std::string s;
                      if (e.bend)            s += " bend " + points (e.bendPoints);
                      if (e.slide)           s += " slide " + std::to_string (e.slideType);
                      if (e.hammer)          s += " hammer";
                      if (e.harmonic)        s += " harmonic " + std::to_string (e.harmonicType) + "/" + std::to_string (e.harmonicData);
                      if (e.vibrato)         s += " vibrato";
                      if (e.palmMute)        s += " palm mute";
                      if (e.letRing)         s += " let ring";
                      if (e.staccato)        s += " staccato";
                      // Grace data print as fret/transition/duration, with " dead" appended, as in
                      // "grace 3/1/2".
                      if (e.grace)           s += " grace " + std::to_string (e.graceFret) + "/" + std::to_string (e.graceTransition)
                                                  + "/" + std::to_string (e.graceDuration) + (e.graceDead ? " dead" : "");
                      if (e.trill)           s += " trill " + std::to_string (e.trillFret) + "/" + std::to_string (e.trillDuration.value);
                      if (e.tremoloPicking)  s += " tremolo " + std::to_string (e.tremoloPickingDuration.value);
                      if (! s.empty())
                          out.push_back ("string " + std::to_string (n.string) + ":" + s);
                  }
                  return out;
              });
          } },
        { "beat effects", [] (const VKTabSong& song)
          {
              return perBeat (song, 0, [] (const VKTabBeat& b, const VKTabVoice&)
              {
                  const auto& e = b.effect;
                  // Built like the note effects but with one line per beat; substr drops the
                  // leading space of the first effect, and a beat without effects adds no line.
                  std::string s;
                  if (e.strokeDirection != 0) s += " stroke " + std::to_string (e.strokeDirection) + "/" + std::to_string (e.strokeValue);
                  if (e.tremoloBar)           s += " tremolo bar " + points (e.tremoloBarPoints);
                  if (e.tapping)              s += " tapping";
                  if (e.slapping)             s += " slapping";
                  if (e.popping)              s += " popping";
                  if (e.fadeIn)               s += " fade in";
                  if (e.vibrato)              s += " vibrato";
                  // Chord frets print only when the beat's chord has any, one number each in
                  // stored order.
                  if (! e.chord.frets.empty())
                  {
                      s += " chord";
                      for (const auto f : e.chord.frets)
                          s += " " + std::to_string (f);
                  }
                  return s.empty() ? Lines {} : Lines { s.substr (1) };
              });
          } },
        { "second voice", [] (const VKTabSong& song)
          {
              return perBeat (song, 1, [] (const VKTabBeat&, const VKTabVoice& v)
              {
                  // Each second-voice line holds the duration and every note as string:fret, e.g.
                  // "1/8 6:3".
                  std::string s = "1/" + std::to_string (v.duration.value);
                  for (const auto& n : v.notes)
                      s += " " + std::to_string (n.string) + ":" + std::to_string (n.value);
                  return Lines { s };
              });
          } },
    };
    return list;
}

// A difference between two formats of one song: the feature, what the lines found in only one of
// the two files hold, and why they differ. The pattern lists alternatives apart by "|"; each is
// a text the line contains, after "< " or "> " when only lines of the first or the second file
// are meant.
struct Difference
{
    // The song name without extension, as written in the songs list of the comparison test.
    const char* song;
    // The earlier format of a compared pair; an entry explains only lines from that exact first
    // and second pair.
    const char* first;
    const char* second;
    // One of the keys of features().
    const char* feature;
    const char* pattern;
    const char* reason;
};

bool matches (const std::string& line, const std::string& pattern)
{
    // Each alternative is tried in turn, and the first one that matches decides.
    for (const auto& alternative : juce::StringArray::fromTokens (juce::String (pattern), "|", {}))
    {
        auto text = alternative.toStdString();
        // The lines handed in already start with "< " or "> ". A prefixed alternative applies only
        // when the line has the same two characters, and the rest must then occur anywhere in the
        // line: "> vibrato" matches "> bar 3 at 0: string 1: vibrato" but not the same text marked
        // "< ".
        if (text.rfind ("< ", 0) == 0 || text.rfind ("> ", 0) == 0)
        {
            if (line.compare (0, 2, text, 0, 2) != 0)
                continue;
            text = text.substr (2);
        }
        // An alternative without a prefix matches lines from either file.
        if (line.find (text) != std::string::npos)
            return true;
    }
    return false;
}

// Every entry must explain at least one line, because the comparison test fails on any entry left
// unused.
const Difference differences[] = {
    // Guitar Pro 3 has fewer effects than Guitar Pro 4.
    { "Effects", "gp3", "gp4", "note effects", "< harmonic 1/12",
      "Guitar Pro 3 has natural and artificial harmonics only, every artificial one an octave" },
    { "Effects", "gp3", "gp4", "note effects", "> harmonic 1/5|> harmonic 3/0", "the Guitar Pro 4 file has +5 and pinch harmonics there" },
    { "Effects", "gp3", "gp4", "note effects", "slide 0|slide 1|slide 2|slide 3|slide 4|slide 5", "Guitar Pro 3 has one kind of slide; Guitar Pro 4 six" },
    { "Effects", "gp3", "gp4", "note effects", "> vibrato|> trill|> tremolo|> staccato|> palm mute",
      "note vibrato, trills, tremolo picking, staccato and palm mutes are new in Guitar Pro 4; the Guitar Pro 3 beat flag "
      "for vibrato (0x01) is passed over by the reader" },
    { "Effects", "gp3", "gp4", "notes", "bar 1 at 2880: string 6 fret 3 velocity 127",
      "the Guitar Pro 3 file gives the accented note the loudest dynamic only; the Guitar Pro 4 file also marks it accentuated" },
    { "Effects", "gp3", "gp4", "notes", "> bar 5 at 0: string 5 fret 18", "the Guitar Pro 4 file has a second note in this beat" },
    { "Effects", "gp4", "gp5", "note effects", "bar 1 at 960: string 6: grace 3/1/2|bar 1 at 960: string 6: grace 3/1/3",
      "the two files store different duration bytes for the grace note; the reader keeps the byte" },
    { "Effects", "gp4", "gp5", "note effects", "bar 2 at 1920: string 6: harmonic 1/5|bar 2 at 1920: string 6: harmonic 1/12",
      "Guitar Pro 4 stores \"+5\"; Guitar Pro 5 stores the harmonic's pitch (A sharp, octave 1), which the reader's interval table reads as an octave" },

    { "Harmonics", "gp3", "gp4", "bars", "< bar 2:", "the Guitar Pro 3 file has a second, empty bar" },
    { "Harmonics", "gp3", "gp4", "rhythm", "< bar 2 at 0: 1/4 rest", "the Guitar Pro 3 file has a second, empty bar" },
    { "Harmonics", "gp3", "gp4", "notes", "string 6 fret 3 velocity|string 6 fret 5 velocity", "the files play the harmonics at fret 5 and fret 3" },
    { "Harmonics", "gp3", "gp4", "note effects", "< harmonic 1/12", "Guitar Pro 3 has natural and artificial harmonics only, every artificial one an octave" },
    { "Harmonics", "gp3", "gp4", "note effects", "> harmonic 2/0|> harmonic 1/7|> harmonic 1/5",
      "tapped harmonics and artificial ones other than the octave are new in Guitar Pro 4; Guitar Pro 3 has no harmonic on the first beat" },
    { "Harmonics", "gp4", "gp5", "note effects", "harmonic 1/5|harmonic 1/7",
      "the files hold the +7 and +5 harmonics in opposite order; the interval table gives 5 and 7 as the Guitar Pro 5 pitches say" },

    { "Key", "gp4", "gp5", "bars", "bar ", "the Guitar Pro 4 file has two bars in G major and E minor, the Guitar Pro 5 file one bar in C major" },
    { "Key", "gp4", "gp5", "rhythm", "< bar 2 at 0", "the Guitar Pro 4 file has a second bar" },

    { "Measure Header", "gp3", "gp4", "bars", "bar ", "the Guitar Pro 3 file has no key signatures" },
    { "Measure Header", "gp4", "gp5", "bars", "bar 2: 3/4 close 1 endings 2 marker Marker key 4|bar 2: 3/4 close 1 endings 3 marker Marker key 4",
      "Guitar Pro 4 stores the number of the ending and the reader counts every unused ending up to it in; "
      "Guitar Pro 5 stores the endings as bits" },

    { "Repeat", "gp4", "gp5", "bars", "endings 7 key|endings 119 key|endings 240 key|endings 128 key",
      "Guitar Pro 4 stores ending numbers 3 and 8, which the reader widens to endings 1-3 and 5-8; the Guitar Pro 5 file stores the bits "
      "0x77 and 0x80, taken as they are" },

    { "Slides", "gp4", "gp5", "bars", "> bar 3:", "the Guitar Pro 5 file has a third bar" },
    { "Slides", "gp4", "gp5", "rhythm", "> bar 3 at", "the Guitar Pro 5 file has a third bar" },
    { "Slides", "gp4", "gp5", "notes", "> bar 3 at", "the Guitar Pro 5 file has a third bar" },
    { "Slides", "gp4", "gp5", "note effects", "> string 6: slide 6",
      "Guitar Pro 5 combines a slide in with a slide out (bytes 0x14, 0x18, 0x24, 0x28), which the reader's table does not list: "
      "the slide stays on without a type" },
};
} // namespace

TEST_F (TabFixtures, FormatsOfOneSongAgreeFeatureByFeature)
{
    // Formats are compared in neighbouring pairs, gp3 with gp4 and gp4 with gp5, never gp3 with
    // gp5; Chords and Strokes have no entries in differences, so any difference between their
    // files fails.
    const std::pair<const char*, std::vector<const char*>> songs[] = {
        { "Chords", { "gp3", "gp4", "gp5" } },      { "Effects", { "gp3", "gp4", "gp5" } },
        { "Harmonics", { "gp3", "gp4", "gp5" } },   { "Measure Header", { "gp3", "gp4", "gp5" } },
        { "Key", { "gp4", "gp5" } },                { "Repeat", { "gp4", "gp5" } },
        { "Slides", { "gp4", "gp5" } },             { "Strokes", { "gp4", "gp5" } },
    };
    // Records which entries explained a line, so entries that no longer match anything are caught
    // at the end.
    std::set<const Difference*> used;
    for (const auto& [name, formats] : songs)
        for (size_t i = 0; i + 1 < formats.size(); ++i)
        {
            const auto a = readFixture (juce::String (name) + "." + formats[i]);
            const auto b = readFixture (juce::String (name) + "." + formats[i + 1]);
            // A failed read of either file stops the whole test.
            ASSERT_TRUE (a && b) << name;
            for (const auto& [feature, extract] : features())
            {
                auto left = extract (*a.song), right = extract (*b.song);
                // Lines cancel one copy at a time: a line the first file holds twice and the
                // second once leaves one copy in onlyLeft.
                std::multiset<std::string> onlyLeft (left.begin(), left.end()), onlyRight (right.begin(), right.end());
                for (const auto& line : left)
                    if (auto it = onlyRight.find (line); it != onlyRight.end())
                    {
                        onlyRight.erase (it);
                        onlyLeft.erase (onlyLeft.find (line));
                    }

                // Looks for the first entry with this song, format pair and feature whose pattern
                // matches, and marks only that entry as used.
                const auto explained = [&] (const std::string& line)
                {
                    for (const auto& d : differences)
                        if (name == std::string (d.song) && formats[i] == std::string (d.first) && formats[i + 1] == std::string (d.second)
                            && feature == d.feature && matches (line, d.pattern))
                        {
                            used.insert (&d);
                            return true;
                        }
                    return false;
                };
                for (const auto& line : onlyLeft)
                    EXPECT_TRUE (explained ("< " + line)) << name << " " << formats[i] << " vs " << formats[i + 1] << ", " << feature
                                                           << ", only in " << formats[i] << ": " << line;
                for (const auto& line : onlyRight)
                    EXPECT_TRUE (explained ("> " + line)) << name << " " << formats[i] << " vs " << formats[i + 1] << ", " << feature
                                                           << ", only in " << formats[i + 1] << ": " << line;
            }
        }
    // An entry no one used fails with its song, feature and pattern, so the list cannot keep stale
    // reasons.
    for (const auto& d : differences)
        EXPECT_TRUE (used.count (&d) != 0) << "no longer differs: " << d.song << " " << d.feature << " " << d.pattern;
}

// Bend values are quarter tones in every format: a "full" bend (100 in the files) is 4, a whole
// tone, whether Guitar Pro 3 to 5 or the GPX score document wrote it.
TEST_F (TabFixtures, AFullBendIsFourQuarterTonesInEveryFormat)
{
    // For each bent note in voice 0 of the first track, the largest bend point value is its peak,
    // in note order; notes flagged bend but without points are skipped.
    const auto bentPeaks = [] (const juce::String& name)
    {
        std::vector<int> peaks;
        const auto r = readFixture (name);
        EXPECT_TRUE (r) << name.toStdString();
        // A failed read records the failure and returns no peaks, so the comparison below fails
        // too instead of using a missing song.
        if (! r)
            return peaks;
        for (const auto& measure : r.song->tracks.at (0).measures)
            for (const auto& beat : measure.beats)
                for (const auto& note : beat.voices[0].notes)
                    if (note.effect.bend && ! note.effect.bendPoints.empty())
                        peaks.push_back (std::max_element (note.effect.bendPoints.begin(), note.effect.bendPoints.end(),
                                                           [] (const auto& a, const auto& b) { return a.value < b.value; })
                                             ->value);
        return peaks;
    };
    // Peaks are in quarter tones, so 4 is the full bend and the GPX file's 12 is the three-tone
    // bend.
    const std::pair<const char*, std::vector<int>> cases[] = {
        { "Effects.gp3", { 4 } },
        { "Effects.gp4", { 4 } },
        { "Effects.gp5", { 4 } },
        // Full, full again, then three tones released to one and a half.
        { "bends.gpx", { 4, 4, 12 } },
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (bentPeaks (name), expected) << name;
}

// Whammy bars carry a type and an amount in hundredths of a tone in every format: the Guitar Pro
// 4 and 5 files store theirs; the GPX score document's come from the points. The dip in the
// Effects songs (down a tone and back) reads alike in all three files; the GPX file also has a
// return from a tone down, a dive held a tone down, and a rise of six tones that comes back a
// little below rest.
TEST_F (TabFixtures, WhammyBarsCarryTheirTypeAndAmountInEveryFormat)
{
    // Each pair is tremoloBarType and tremoloBarValue of one whammy beat, in beat order; values
    // are hundredths of a tone, so 100 is one tone and 600 six.
    const std::pair<const char*, std::vector<std::pair<int, int>>> cases[] = {
        { "Effects.gp4", { { 6, 100 } } },
        { "Effects.gp5", { { 6, 100 } } },
        { "effects.gpx", { { 6, 100 }, { 10, 100 }, { 7, 100 }, { 9, 600 } } },
    };
    for (const auto& [name, expected] : cases)
    {
        const auto r = readFixture (name);
        ASSERT_TRUE (r) << name;
        std::vector<std::pair<int, int>> whammies;
        for (const auto& measure : r.song->tracks.at (0).measures)
            for (const auto& beat : measure.beats)
                if (beat.effect.tremoloBar)
                    whammies.emplace_back (beat.effect.tremoloBarType, beat.effect.tremoloBarValue);
        EXPECT_EQ (whammies, expected) << name;
    }
}

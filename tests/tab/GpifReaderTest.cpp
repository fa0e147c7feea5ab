/*
 * Exercises the Guitar Pro score-document reader. Small XML documents are built by the helpers in
 * the anonymous namespace, or GpifSong models are turned into documents by writeGpif, and both are
 * passed to readGpif. The tests then check the resulting song's headers, tracks, measures, beats
 * and notes. The GpifReader tests cover element-by-element parsing, while the GpifLinking tests
 * cover how beats, grace notes, ties and strings are joined across bars and where layout positions
 * land. The last tests feed incomplete, malformed and very large documents and expect each to be
 * read, refused, or refused as too large.
 */
#include "TabTestSupport.h"

#include "tab/VKGP3Reader.h"
#include "tab/VKTabPlayer.h"

using namespace TabTest;

namespace
{
// A track with a six-string guitar instrument whose Tuning lists pitches from lowest to highest;
// every document built by scoreOf starts from it, so the string numbers the tests expect follow
// from these pitches.
const char* sixStrings = "<Tracks><Track id=\"0\"><Instrument ref=\"e-gtr6\"/><Properties><Property name=\"Tuning\">"
                         "<Pitches>40 45 50 55 59 64</Pitches></Property></Properties><GeneralMidi table=\"Instrument\"/>"
                         "</Track></Tracks>";

// One six-string track and one 4/4 bar whose voice holds the given beats.
juce::String scoreOf (const juce::String& beatIds, const juce::String& beats, const juce::String& notes,
                      const juce::String& rhythms = "<Rhythm id=\"0\"><NoteValue>Quarter</NoteValue></Rhythm>")
{
    // Bar 0 names voice 0 and leaves the other three voice slots at -1, so only the first voice
    // carries beats; the default rhythm has id 0 because beat() always refers to rhythm 0.
    return juce::String ("<GPIF>") + sixStrings + "<MasterBars><MasterBar><Time>4/4</Time></MasterBar></MasterBars>"
           + "<Bars><Bar id=\"0\"><Voices>0 -1 -1 -1</Voices></Bar></Bars>"
           + "<Voices><Voice id=\"0\"><Beats>" + beatIds + "</Beats></Voice></Voices>"
           + "<Beats>" + beats + "</Beats><Notes>" + notes + "</Notes><Rhythms>" + rhythms + "</Rhythms></GPIF>";
}

juce::String beat (int id, const juce::String& children)
{
    // Every beat points at rhythm 0; tests that need another length rewrite the ref with
    // String::replace rather than passing a parameter.
    return "<Beat id=\"" + juce::String (id) + "\"><Rhythm ref=\"0\"/>" + children + "</Beat>";
}

juce::String note (int id, const juce::String& properties, const juce::String& children = {})
{
    // Children go ahead of the Properties element, which holds the note's string, fret and effect
    // properties.
    return "<Note id=\"" + juce::String (id) + "\">" + children + "<Properties>" + properties + "</Properties></Note>";
}

juce::String prop (const char* name, const char* valueTag = nullptr, const juce::String& value = {})
{
    juce::String p ("<Property name=\"");
    p << name << "\">";
    // Without a value tag the property is empty, which is how flag properties such as Bended or
    // Tapped are written; with one, prop ("Fret", "Fret", "3") gives <Property
    // name="Fret"><Fret>3</Fret></Property>.
    if (valueTag != nullptr)
        p << "<" << valueTag << ">" << value << "</" << valueTag << ">";
    return p + "</Property>";
}

// Flattens bend or whammy points into (position, value) pairs so a whole curve can be compared
// with one EXPECT_EQ.
std::vector<std::pair<int, int>> pointsOf (const std::vector<VKTabBendPoint>& points)
{
    std::vector<std::pair<int, int>> out;
    for (const auto& p : points)
        out.emplace_back (p.position, p.value);
    return out;
}

// The beat sets no rhythm of its own; it only carries one note at the given document string and
// fret.
GpifBeat quarterOn (int string, int fret)
{
    GpifBeat b;
    GpifNote n;
    n.string = string;
    n.fret = fret;
    b.notes.push_back (n);
    return b;
}

// One master bar per bar keeps the header and measure counts equal; the master bars are left
// default, so tests change their time or repeat afterwards.
GpifSong oneTrackSong (const std::vector<std::vector<GpifBeat>>& bars)
{
    GpifSong song;
    song.tracks.emplace_back();
    song.tracks[0].bars = bars;
    song.masterBars.resize (bars.size());
    return song;
}
} // namespace

TEST (GpifReader, Rhythms)
{
    // Beats 0 to 4 point at rhythms 10 to 13 and at 99, which is never defined, so the last beat
    // checks the fallback for an unknown reference.
    const auto r = readGpif (scoreOf ("0 1 2 3 4", beat (0, {}).replace ("ref=\"0\"", "ref=\"10\"")
                                                       + beat (1, {}).replace ("ref=\"0\"", "ref=\"11\"")
                                                       + beat (2, {}).replace ("ref=\"0\"", "ref=\"12\"")
                                                       + beat (3, {}).replace ("ref=\"0\"", "ref=\"13\"")
                                                       + beat (4, {}).replace ("ref=\"0\"", "ref=\"99\""),
                                      {},
                                      "<Rhythm id=\"10\"><NoteValue>Eighth</NoteValue><AugmentationDot count=\"2\"/>"
                                      "<PrimaryTuplet num=\"3\" den=\"2\"/></Rhythm>"
                                      "<Rhythm id=\"11\"><NoteValue>128th</NoteValue></Rhythm>"
                                      "<Rhythm id=\"12\"/>"
                                      "<Rhythm id=\"13\"><NoteValue>Half</NoteValue><PrimaryTuplet/></Rhythm>"));
    ASSERT_TRUE (r) << r.error;
    const auto& beats = beatsOf (r, 0);
    ASSERT_EQ (beats.size(), 5u);
    const auto& d = beats[0].voices[0].duration;
    // Rhythm 10 is an eighth with two augmentation dots and a 3:2 tuplet; it is expected as value
    // 8 with dotted set but doubleDotted clear, and with the tuplet numbers copied over.
    EXPECT_EQ (d.value, 8);
    EXPECT_TRUE (d.dotted);
    EXPECT_FALSE (d.doubleDotted);
    EXPECT_EQ (d.tupletEnters, 3);
    EXPECT_EQ (d.tupletTimes, 2);
    EXPECT_EQ (d.rhythmId, 10);
    EXPECT_EQ (beats[1].voices[0].duration.value, 4);
    // Rhythm 12 has no NoteValue, so it is expected as value 1, the same value the unknown
    // reference yields below.
    EXPECT_EQ (beats[2].voices[0].duration.value, 1);
    // A tuplet without its numbers counts as none, so the beat keeps a length.
    EXPECT_EQ (beats[3].voices[0].duration.tupletEnters, 1);
    EXPECT_EQ (beats[3].voices[0].duration.tupletTimes, 1);
    // A half note with the tuplet taken as 1:1 lasts 1920 ticks, twice the 960 a quarter takes in
    // the start ticks checked by the next test.
    EXPECT_EQ (beats[3].voices[0].duration.getTicks(), 1920);
    EXPECT_EQ (beats[4].voices[0].duration.value, 1);
    // Rhythm 99 is never defined, so rhythmId stays -1 instead of taking the reference.
    EXPECT_EQ (beats[4].voices[0].duration.rhythmId, -1);
}

TEST (GpifReader, ScoreTextsTempoAndMasterBars)
{
    // Each part holds an edge case: an empty Tabber, a tempo automation without Value, one without
    // Type, a Time without a slash, and a signature of zero beats.
    const juce::String doc = juce::String ("<GPIF><Score><Title>Song</Title><SubTitle>Live</SubTitle><Artist>Band</Artist>"
                                           "<Album>First</Album><Words>W</Words><Music>M</Music><Copyright>2026</Copyright>"
                                           "<Tabber></Tabber></Score>")
        + "<MasterTrack><Automations>"
          "<Automation><Type>Tempo</Type><Value>120 2</Value></Automation>"
          "<Automation><Type>Tempo</Type></Automation>"
          "<Automation><Type>Tempo</Type><Value>90 2</Value></Automation>"
          "<Automation><Value>10 2</Value></Automation>"
          "</Automations></MasterTrack>"
        + sixStrings
        + "<MasterBars>"
          "<MasterBar><Time>6/8</Time><Repeat start=\"true\" end=\"false\"/><AlternateEndings>1 2</AlternateEndings>"
          "<AlternateEndings>1 3</AlternateEndings><Section><Text></Text></Section><TripletFeel>Triplet16th</TripletFeel></MasterBar>"
          "<MasterBar><Time>3</Time><Repeat start=\"false\" end=\"TRUE\" count=\"3\"/><Section/><TripletFeel>Triplet8th</TripletFeel></MasterBar>"
          "<MasterBar><Time>0/4</Time><Repeat end=\"true\"/><TripletFeel>NoTripletFeel</TripletFeel></MasterBar>"
          "</MasterBars></GPIF>";
    const auto r = readGpif (doc);
    ASSERT_TRUE (r) << r.error;
    const auto& song = *r.song;
    // Every score text carries the leading character the song's texts have.
    EXPECT_EQ (song.title, "tSong");
    // VKTabShownText drops the stored leading character, so each pair compares only the visible
    // text.
    for (const auto& [text, shown] : { std::pair { &song.subtitle, "Live" }, std::pair { &song.artist, "Band" },
                                       std::pair { &song.album, "First" }, std::pair { &song.words, "W" },
                                       std::pair { &song.music, "M" }, std::pair { &song.copyright, "2026" } })
        EXPECT_EQ (VKTabShownText (*text), shown);
    // The empty Tabber element gives an empty tabAuthor rather than a lone leading character.
    EXPECT_EQ (song.tabAuthor, "");
    // Of the four automations, the second has no Value and the fourth no Type, so only 120 and 90
    // count; the later one, 90, becomes the song's tempo.
    EXPECT_EQ (song.tempo, 90);

    ASSERT_EQ (song.measureHeaders.size(), 3u);
    const auto& h = song.measureHeaders;
    EXPECT_EQ (h[0].number, 1);
    EXPECT_EQ (h[0].timeSignature.numerator, 6);
    EXPECT_EQ (h[0].timeSignature.denominator.value, 8);
    EXPECT_TRUE (h[0].repeatOpen);
    // The second AlternateEndings element replaces the first: endings 1 and 3 as bits 1 and 4 give
    // 5, whereas "1 2" would have given 3.
    EXPECT_EQ (h[0].repeatAlternative, 5);
    // The Section has an empty Text, so the marker holds only the leading character.
    EXPECT_EQ (h[0].markerName, "t");
    // Triplet16th is expected as 2, Triplet8th as 1 further down and NoTripletFeel as 0.
    EXPECT_EQ (h[0].tripletFeel, 2);
    EXPECT_EQ (h[1].timeSignature.numerator, 3);
    // A Time without a slash is expected to give 3 as both numerator and denominator value, so
    // each of its three beats spans 3840 / 3 = 1280 ticks.
    EXPECT_EQ (h[1].timeSignature.denominator.value, 3);
    // Repeat end "TRUE" is accepted in upper case and count 3 is stored as 2, while bar 2's end
    // without a count is expected as -1.
    EXPECT_EQ (h[1].repeatClose, 2);
    EXPECT_EQ (h[1].markerName, "") << "a section without text is passed over";
    EXPECT_EQ (h[1].tripletFeel, 1);
    // A signature of no beats has no length: it is passed over.
    EXPECT_EQ (h[2].timeSignature.numerator, 4);
    EXPECT_EQ (h[2].timeSignature.denominator.value, 1);
    EXPECT_EQ (h[2].repeatClose, -1);
    EXPECT_EQ (h[2].tripletFeel, 0);
    // Start ticks follow the signatures.
    EXPECT_EQ (h[1].start, 960 + 6 * 480);
    // Bar 1 starts at 960 plus its 6/8 of 6 × 480 = 2880, which is 3840; bar 2's three 1280-tick
    // beats add 3840 more, giving 7680.
    EXPECT_EQ (h[2].start, 960 + 6 * 480 + 3 * 1280);
}

TEST (GpifReader, Tracks)
{
    // Track 4 checks an upper-case instrument and a capo past the limit, track 5 a grand-staff
    // instrument with an empty Tuning, and the bare Track what an element without id or children
    // yields.
    const auto r = readGpif ("<GPIF><Tracks>"
                             "<Track id=\"4\"><Name><![CDATA[Rhythm L]]></Name><Instrument ref=\"E-GTR6\"/><Properties><Property name=\"CapoFret\"><Fret>30</Fret></Property>"
                             "<Property name=\"Tuning\"><Pitches>40 45 50 55 59 64</Pitches></Property></Properties>"
                             "<GeneralMidi table=\"Percussion\"/></Track>"
                             "<Track id=\"5\"><Instrument ref=\"Piano-GS\"/><Properties><Property name=\"Tuning\"/></Properties></Track>"
                             "<Track/>"
                             "</Tracks></GPIF>");
    ASSERT_TRUE (r) << r.error;
    const auto& t = r.song->tracks;
    ASSERT_EQ (t.size(), 3u);
    EXPECT_EQ (t[0].number, 4);
    ASSERT_EQ (t[0].strings.size(), 6u);
    EXPECT_EQ (t[0].strings[0].number, 1);
    // Strings are numbered from the highest pitch: string 1 is the last Tuning pitch, 64, and
    // string 6 the first, 40.
    EXPECT_EQ (t[0].strings[0].value, 64);
    EXPECT_EQ (t[0].strings[5].value, 40);
    // A CapoFret of 30 is expected to be held to 24.
    EXPECT_EQ (t[0].capo, 24);
    // The GeneralMidi table "Percussion" sets percussion, and "E-GTR6" is still taken as the
    // six-string guitar despite its case, leaving grandStaff clear.
    EXPECT_TRUE (t[0].percussion);
    EXPECT_FALSE (t[0].grandStaff);
    // "Piano-GS" marks a grand-staff track, and its empty Tuning property gives it no strings.
    EXPECT_TRUE (t[1].grandStaff);
    EXPECT_TRUE (t[1].strings.empty());
    // A Track without an id gets number 0.
    EXPECT_EQ (t[2].number, 0);
    // A name is stored as the Guitar Pro files store it, its length in the leading character; a
    // track without one has none.
    EXPECT_EQ (t[0].name, juce::String::charToString (8) + "Rhythm L");
    // "Rhythm L" has eight characters, which is why the stored name starts with charToString (8).
    EXPECT_EQ (VKTabShownText (t[0].name), "Rhythm L");
    EXPECT_TRUE (t[1].name.isEmpty());
}

TEST (GpifReader, BarsAreDealtToTheTracksInTurn)
{
    // Builds one Bar per token, each naming that token as its first voice and -1 for the other
    // three.
    const auto bars = [] (const juce::String& voices)
    {
        juce::String out ("<Bars>");
        for (const auto& v : juce::StringArray::fromTokens (voices, " ", {}))
            out << "<Bar><Voices>" << v << " -1 -1 -1</Voices></Bar>";
        return out + "</Bars>";
    };
    // Each measure keeps the voice id of the bar it came from, so the sequence shows which bars a
    // track received.
    const auto voiceIds = [] (const VKTabTrack& t)
    {
        std::vector<int> ids;
        for (const auto& m : t.measures)
            ids.push_back (m.voiceId);
        return ids;
    };

    // Six empty master bars, one for each bar handed out.
    const auto masterBars = juce::String ("<MasterBars>") + juce::String::repeatedString ("<MasterBar/>", 6) + "</MasterBars>";

    // A grand-staff track takes two bars in a row: six bars go to tracks 0, 1, 1, 0, 1, 1.
    auto r = readGpif ("<GPIF><Tracks><Track/><Track><Instrument ref=\"piano-gs\"/></Track></Tracks>" + masterBars
                       + bars ("0 1 2 3 4 5") + "</GPIF>");
    ASSERT_TRUE (r) << r.error;
    // Track 0 gets bars 0 and 3 and track 1 gets bars 1, 2, 4 and 5, repeating the one-then-two
    // pattern.
    EXPECT_EQ (voiceIds (r.song->tracks[0]), (std::vector<int> { 0, 3 }));
    EXPECT_EQ (voiceIds (r.song->tracks[1]), (std::vector<int> { 1, 2, 4, 5 }));

    // A bar whose first voice is -1, or that names none, is a measure of its track all the same.
    r = readGpif ("<GPIF><Tracks><Track/><Track/></Tracks>" + masterBars + bars ("0 -1 2 3") + "<Bars><Bar/></Bars></GPIF>");
    // The second Bars element is appended after the first, so its bare Bar is the fifth bar and
    // falls to track 0 with voice -1, giving 0, 2, -1 and -1, 3.
    ASSERT_TRUE (r) << r.error;
    EXPECT_EQ (voiceIds (r.song->tracks[0]), (std::vector<int> { 0, 2, -1 }));
    EXPECT_EQ (voiceIds (r.song->tracks[1]), (std::vector<int> { -1, 3 }));
}

TEST (GpifLinking, ABarWithoutAVoiceIsABarOfRest)
{
    // Five bars of two tracks; the first track has no voice in bar 0 (and in its 5/4 bar 3),
    // the second in its last bar, as Guitar Pro 6 writes them. Every measure stays with its
    // master bar.
    std::vector<std::vector<GpifBeat>> bars;
    // Each bar holds four beats whose fret is the bar index plus one, so a measure's first note
    // shows which bar it came from.
    for (int b = 0; b < 5; ++b)
        bars.push_back (std::vector<GpifBeat> (4, quarterOn (5, b + 1)));
    auto song = oneTrackSong (bars);
    // The second track is a copy of the first; only their barsWithoutVoice lists differ.
    song.tracks.push_back (song.tracks[0]);
    song.tracks[0].barsWithoutVoice = { 0, 3 };
    song.tracks[1].barsWithoutVoice = { 4 };
    // The 5/4 and 3/4 bars check that the rest beat's length follows the bar's own signature
    // rather than 4/4.
    song.masterBars[3].time = "5/4";
    song.masterBars[4].time = "3/4";
    const auto r = readGpif (writeGpif (song));
    ASSERT_TRUE (r) << r.error;

    for (size_t t = 0; t < 2; ++t)
    {
        const auto& measures = r.song->tracks[t].measures;
        ASSERT_EQ (measures.size(), 5u) << "track " << t;
        for (size_t m = 0; m < 5; ++m)
        {
            const auto& beats = measures[m].beats;
            const auto& voiceless = song.tracks[t].barsWithoutVoice;
            // Bars not listed as voiceless must keep all four beats and their fret.
            if (std::find (voiceless.begin(), voiceless.end(), (int) m) == voiceless.end())
            {
                ASSERT_EQ (beats.size(), 4u) << "track " << t << " bar " << m;
                EXPECT_EQ (beats[0].voices[0].notes.at (0).value, (int) m + 1) << "track " << t << " bar " << m;
                continue;
            }
            // One rest beat as long as the bar, starting where the bar starts.
            ASSERT_EQ (beats.size(), 1u) << "track " << t << " bar " << m;
            EXPECT_TRUE (beats[0].voices[0].notes.empty());
            // isPlayableBeat must hold, so the filler rest takes part in playback like any other
            // beat.
            EXPECT_TRUE (VKTabPlayer::isPlayableBeat (beats[0]));
            EXPECT_EQ (beats[0].start, measures[m].header.start);
            EXPECT_EQ ((int64_t) beats[0].voices[0].duration.getTicks(), measures[m].header.timeSignature.getMeasureTicks())
                << "track " << t << " bar " << m;
        }
    }
    // Track 0's bar 0 is 4/4, so its rest is a whole note, value 1.
    EXPECT_EQ (r.song->tracks[0].measures[0].beats[0].voices[0].duration.value, 1);
    // Track 1's bar 4 is 3/4, and three quarters make a dotted half: value 2 with dotted set.
    EXPECT_EQ (r.song->tracks[1].measures[4].beats[0].voices[0].duration.value, 2);
    EXPECT_TRUE (r.song->tracks[1].measures[4].beats[0].voices[0].duration.dotted);
}

TEST (GpifReader, BeatsAndTheirNotes)
{
    // Every plain note sits on document string 5 at fret 3.
    const juce::String plainNote = prop ("String", "String", "5") + prop ("Fret", "Fret", "3");
    // Beats 0 to 8 cover dynamics, tremolo picking, arpeggios and brush strokes; beat 9 has no
    // notes and carries text, fade-in, slap and a whammy bar to -50.
    const juce::String beats = beat (0, "<Notes>0</Notes>")
        + beat (1, "<Dynamic>MF</Dynamic><Notes>1</Notes>")
        + beat (2, "<Dynamic>pp</Dynamic><Notes>2</Notes>")
        + beat (3, "<Tremolo>1/4</Tremolo><Notes>3</Notes>")
        + beat (4, "<Tremolo>1/8</Tremolo><Notes>4</Notes>")
        + beat (5, "<Arpeggio>Up</Arpeggio><Notes>5</Notes><XProperties><XProperty id=\"687935489\"><Int>60</Int></XProperty></XProperties>")
        + beat (6, "<Properties>" + prop ("Brush", "Direction", "Down") + "</Properties><XProperties><XProperty><Int>20</Int></XProperty></XProperties>")
        + beat (7, "<Arpeggio>Down</Arpeggio><XProperties><XProperty><Int>480</Int></XProperty></XProperties>")
        + beat (8, "<Arpeggio>Up</Arpeggio>")
        + beat (9, "<FreeText>hey</FreeText><Fadding>FadeIn</Fadding><Properties>" + prop ("Slapped") + prop ("WhammyBar")
                   + prop ("WhammyBarDestinationValue", "Float", "-50") + "</Properties>");
    const juce::String notes = note (0, plainNote) + note (1, plainNote) + note (2, plainNote)
        + note (3, plainNote + prop ("Tapped")) + note (4, plainNote) + note (5, plainNote);

    // Every expectation is checked with the four-string reading off and on; only the stroke
    // direction is expected to differ.
    for (const bool fourString : { false, true })
    {
        const auto r = readGpif (scoreOf ("0 1 2 3 4 5 6 7 8 9", beats, notes), fourString);
        ASSERT_TRUE (r) << r.error;
        const auto& b = beatsOf (r, 0);
        ASSERT_EQ (b.size(), 10u);
        EXPECT_EQ (b[0].voices[0].notes[0].velocity, 0) << "no dynamic";
        // Beat 0 has no Dynamic and gets velocity 0, while MF gives 79.
        EXPECT_EQ (b[1].voices[0].notes[0].velocity, 79);
        EXPECT_EQ (b[2].voices[0].notes[0].velocity, 79) << "dynamics are upper case";
        EXPECT_EQ (b[0].voices[0].notes[0].value, 3);
        // Document string 5 of a six-string track is track string 1, that is 6 minus 5.
        EXPECT_EQ (b[0].voices[0].notes[0].string, 1);

        EXPECT_TRUE (b[3].hasTremoloPicking);
        EXPECT_TRUE (b[3].voices[0].notes[0].effect.tremoloPicking);
        // The tremolo "1/4" is expected as a picking duration of 16 on the note, and "1/8" as 32
        // on beat 4.
        EXPECT_EQ (b[3].voices[0].notes[0].effect.tremoloPickingDuration.value, 16);
        // The Tapped property sits on note 3, yet it is checked as an effect of its beat.
        EXPECT_TRUE (b[3].effect.tapping);
        EXPECT_EQ (b[4].tremoloPickingDuration.value, 32);

        // Each row holds the expected direction and value for beats 5 to 8: arpeggio up with 60,
        // brush down with 20 from an XProperty without id, arpeggio down with 480, and arpeggio up
        // with no XProperty, which gives value 0.
        const int strokes[][2] = { { 1, 32 }, { 2, 64 }, { 2, 4 }, { 1, 0 } };
        for (int i = 0; i < 4; ++i)
        {
            // With the four-string reading the direction is expected to be 0 while the stroke
            // value is kept.
            EXPECT_EQ (b[5 + (size_t) i].effect.strokeDirection, fourString ? 0 : strokes[i][0]) << "stroke " << i;
            EXPECT_EQ (b[5 + (size_t) i].effect.strokeValue, strokes[i][1]) << "stroke " << i;
        }

        // The FreeText is stored with the leading "t", as the score texts are.
        EXPECT_EQ (b[9].text, "they");
        EXPECT_TRUE (b[9].effect.fadeIn);
        EXPECT_TRUE (b[9].effect.slapping);
        EXPECT_TRUE (b[9].effect.tremoloBar);
        // A whammy destination of -50 is expected as -2 at position 1200, the same scale the bends
        // use: the value divided by 25, with the note's end at 1200.
        EXPECT_EQ (pointsOf (b[9].effect.tremoloBarPoints), (std::vector<std::pair<int, int>> { { 0, 0 }, { 1200, -2 } }));
    }
}

TEST (GpifReader, NoteProperties)
{
    // Each case holds the note's properties, its child elements and a check run on the first note
    // the document yields.
    struct Case { const char* what; juce::String properties; juce::String children; std::function<void (const VKTabNote&)> check; };
    const auto on = [] (const juce::String& more) { return prop ("String", "String", "2") + prop ("Fret", "Fret", "5") + more; };
    // Builds a slide case from a Flags value and the expected slide flag and type.
    const auto slide = [&] (int flags, bool slid, int type)
    {
        return Case { "slide", on (prop ("Slide", "Flags", juce::String (flags))), {},
                      [=] (const VKTabNote& n) { EXPECT_EQ (n.effect.slide, slid) << flags; EXPECT_EQ (n.effect.slideType, type) << flags; } };
    };
    // The slide cases pair each Flags value with the type the reader is expected to derive, the
    // bend cases show which bend type follows from where the origin, middle and destination values
    // lie, and the harmonic fret 12.5 is expected to be cut to 12.
    const Case cases[] = {
        slide (2, true, 0), slide (1, true, 1), slide (6, true, 2), slide (48, true, 5), slide (64, true, 6),
        { "bend to a whole tone", on (prop ("Bended") + prop ("BendDestinationValue", "Float", "100")), {},
          [] (const VKTabNote& n)
          {
              // Offsets default to the note's start and end, so a whole-tone bend is 0 at 0 and
              // 100 / 25 = 4 at 1200.
              EXPECT_EQ (pointsOf (n.effect.bendPoints), (std::vector<std::pair<int, int>> { { 0, 0 }, { 1200, 4 } }));
              EXPECT_EQ (n.effect.bendValue, 100); // labelled "Full" as the other formats' bends are
              EXPECT_EQ (n.effect.bendType, 1);
          } },
        { "bend with its middle",
          on (prop ("Bended") + prop ("BendMiddleOffset1", "Float", "31.9") + prop ("BendMiddleOffset2", "Float", "31.9")
              + prop ("BendMiddleValue", "Float", "50") + prop ("BendOriginOffset", "Float", "0") + prop ("BendOriginValue", "Float", "0")
              + prop ("BendDestinationOffset", "Float", "63.8") + prop ("BendDestinationValue", "Float", "100")), {},
          [] (const VKTabNote& n)
          {
              // Offsets are cut to whole numbers and multiplied by 12: 31.9 becomes 31 and then
              // 372, and 63.8 becomes 63 and then 756; the two equal middle offsets give one
              // middle point of 50 / 25 = 2.
              EXPECT_EQ (pointsOf (n.effect.bendPoints), (std::vector<std::pair<int, int>> { { 0, 0 }, { 372, 2 }, { 756, 4 } }));
              EXPECT_EQ (n.effect.bendValue, 100);
          } },
        { "bend and release: the amount is the highest point's, in the document's hundredths of a tone",
          on (prop ("Bended") + prop ("BendMiddleValue", "Float", "150") + prop ("BendDestinationValue", "Float", "0")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 150); EXPECT_EQ (n.effect.bendType, 2); } },
        // A release part of the way back is a release: its sign comes down again.
        { "bend released a quarter of the way",
          on (prop ("Bended") + prop ("BendMiddleValue", "Float", "200") + prop ("BendDestinationValue", "Float", "150")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 200); EXPECT_EQ (n.effect.bendType, 2); } },
        { "bend of three tones coming back to a tone and a half",
          on (prop ("Bended") + prop ("BendMiddleValue", "Float", "300") + prop ("BendDestinationValue", "Float", "150")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 300); EXPECT_EQ (n.effect.bendType, 2); } },
        { "bend held at its height stays a bend",
          on (prop ("Bended") + prop ("BendMiddleValue", "Float", "300") + prop ("BendDestinationValue", "Float", "300")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 300); EXPECT_EQ (n.effect.bendType, 1); } },
        { "pre-bend released part of the way",
          on (prop ("Bended") + prop ("BendOriginValue", "Float", "100") + prop ("BendMiddleValue", "Float", "100") + prop ("BendDestinationValue", "Float", "75")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 100); EXPECT_EQ (n.effect.bendType, 5); } },
        { "pre-bend of a quarter tone held", on (prop ("Bended") + prop ("BendOriginValue", "Float", "25") + prop ("BendDestinationValue", "Float", "25")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 25); EXPECT_EQ (n.effect.bendType, 4); } },
        { "pre-bend and release",
          on (prop ("Bended") + prop ("BendOriginValue", "Float", "100") + prop ("BendMiddleValue", "Float", "100") + prop ("BendDestinationValue", "Float", "0")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (n.effect.bendValue, 100); EXPECT_EQ (n.effect.bendType, 5); } },
        { "bend offsets beyond the note are held to it",
          on (prop ("Bended") + prop ("BendOriginOffset", "Float", "-40") + prop ("BendDestinationOffset", "Float", "2000000000")), {},
          [] (const VKTabNote& n) { EXPECT_EQ (pointsOf (n.effect.bendPoints), (std::vector<std::pair<int, int>> { { 0, 0 }, { 1200, 0 } })); } },
        { "bend values without Bended make no points", on (prop ("BendDestinationValue", "Float", "100")), {},
          [] (const VKTabNote& n) { EXPECT_TRUE (n.effect.bendPoints.empty()); EXPECT_FALSE (n.effect.bend); EXPECT_EQ (n.effect.bendValue, 0); } },
        { "harmonics", on (prop ("HarmonicType", "HType", "Natural") + prop ("HarmonicFret", "HFret", "12.5")), {},
          [] (const VKTabNote& n) { EXPECT_TRUE (n.effect.harmonic); EXPECT_EQ (n.effect.harmonicType, 0); EXPECT_EQ (n.effect.harmonicData, 12); } },
        { "harmonic without its type", on (prop ("HarmonicType")), {},
          [] (const VKTabNote& n) { EXPECT_FALSE (n.effect.harmonic); } },
        { "palm mute, dead note, hammer", on (prop ("PalmMuted", "Enable") + prop ("Muted", "Enable") + prop ("HopoOrigin")), {},
          [] (const VKTabNote& n) { EXPECT_TRUE (n.effect.palmMute && n.effect.deadNote && n.effect.hammer); } },
        { "children", on ({}), "<AntiAccent>normal</AntiAccent><LetRing/><Vibrato>Wide</Vibrato><Accent>13</Accent>"
                              "<Tie origin=\"true\" destination=\"false\"/>",
          [] (const VKTabNote& n)
          {
              // AntiAccent sets ghost, LetRing and Vibrato set their flags, and Accent 13 is
              // expected to set staccato, heavy accent and accent together.
              EXPECT_TRUE (n.effect.ghost && n.effect.letRing && n.effect.vibrato);
              EXPECT_TRUE (n.effect.staccato && n.effect.heavyAccentuated && n.effect.accentuated);
              // The Tie origin and destination attributes map straight to the note's tie flags.
              EXPECT_TRUE (n.tiedOrigin);
              EXPECT_FALSE (n.tiedDestination);
          } },
    };
    for (const auto& c : cases)
    {
        // Every case is a one-beat, one-note document, so firstNote reaches the note under test.
        const auto r = readGpif (scoreOf ("0", beat (0, "<Notes>0</Notes>"), note (0, c.properties, c.children)));
        ASSERT_TRUE (r) << r.error;
        c.check (firstNote (r));
    }
}

// Whammy bars of every type Guitar Pro 5 names, written once as a Guitar Pro 5 file (the type
// byte, the amount and the points) and once as a score document (the points alone): the document's
// bars are typed from their shapes and carry their amounts as the Guitar Pro 5 file's do.
TEST (GpifReader, WhammyBarsAreTypedAndMeasuredAsInGuitarPro5Files)
{
    // Type and amount are what the Guitar Pro 5 file stores and what both readings must yield;
    // points is what the document writes.
    struct Case { const char* shape; int type; int amount; GpifWhammy points; };
    const Case cases[] = {
        // origin value and offset, middle value and offsets, destination value and offset
        { "dip", 6, 50, { 0, 0, -50, 50, 50, 0, 100 } },
        { "dip held at its depth", 6, 200, { 0, 0, -200, 25, 75, 0, 100 } },
        { "dive", 7, 200, { 0, 0, -200, 75, 75, -200, 100 } },
        { "dive from the start", 7, 25, { 0, 0, 0, 50, 50, -25, 100 } },
        { "dive held from the beat before", 7, 100, { -100, 0, -100, 50, 50, -100, 100 } },
        { "dive going further", 7, 150, { -50, 0, -100, 50, 50, -150, 100 } },
        { "glide down from above", 7, 100, { 100, 0, 50, 50, 50, 0, 100 } },
        { "fall from above that stops short of rest", 7, 150, { 150, 0, 100, 50, 50, 50, 100 } },
        { "release up", 8, 100, { -100, 0, 0, 15, 15, 0, 100 } },
        { "release up after a hold", 8, 75, { -75, 0, -75, 25, 50, 0, 60 } },
        { "inverted dip", 9, 150, { 0, 0, 150, 50, 50, 0, 100 } },
        { "inverted dip coming back past rest", 9, 100, { 0, 0, 100, 50, 50, -25, 100 } },
        { "return", 10, 75, { -75, 0, -75, 50, 50, 0, 100 } },
        { "rise held", 10, 100, { 0, 0, 100, 50, 50, 100, 100 } },
        { "rise held from the beat before", 10, 50, { 50, 0, 50, 50, 50, 50, 100 } },
        { "return that stops short of rest", 10, 150, { -150, 0, -100, 50, 50, -50, 100 } },
        { "release down", 11, 50, { 50, 0, 0, 15, 15, 0, 100 } },
    };
    std::vector<std::vector<GpBeat>> guitarProBars;
    std::vector<std::vector<GpifBeat>> documentBars;
    // Cases are dealt four to a bar, so the 17 cases fill four bars and a fifth with one beat;
    // index i maps back to bar i / 4, beat i % 4 below.
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        if (i % 4 == 0)
        {
            guitarProBars.emplace_back();
            documentBars.emplace_back();
        }
        auto gp = quarter (1, 5);
        // The Guitar Pro 5 beat gets the type, amount and points, the document beat only the
        // points, so the document's type and amount have to come from the shape.
        gp.effects = whammyEffect (cases[i].type, cases[i].amount, guitarProPoints (cases[i].points));
        guitarProBars.back().push_back (gp);
        auto document = quarterOn (5, 5);
        document.whammy = cases[i].points;
        documentBars.back().push_back (document);
    }
    // Both songs are read into the same result type, so their effects can be compared field by
    // field.
    const auto gp5 = readSong (simpleSong (GpVersion::v510, guitarProBars));
    const auto gpx = readGpif (writeGpif (oneTrackSong (documentBars)));
    ASSERT_TRUE (gp5) << gp5.error;
    ASSERT_TRUE (gpx) << gpx.error;

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        const auto& fromGp5 = beatsOf (gp5, i / 4).at (i % 4).effect;
        const auto& fromGpx = beatsOf (gpx, i / 4).at (i % 4).effect;
        ASSERT_TRUE (fromGp5.tremoloBar && fromGpx.tremoloBar) << c.shape;
        EXPECT_EQ (fromGp5.tremoloBarType, c.type) << c.shape;
        // Each document reading must match both the Guitar Pro 5 reading and the table, so a drift
        // in either reader is caught.
        EXPECT_EQ (fromGpx.tremoloBarType, fromGp5.tremoloBarType) << c.shape;
        EXPECT_EQ (fromGpx.tremoloBarValue, fromGp5.tremoloBarValue) << c.shape;
        EXPECT_EQ (fromGpx.tremoloBarValue, c.amount) << c.shape;
    }
}

TEST (GpifLinking, GraceBeatsFoldIntoTheBeatAfterThem)
{
    // The grace at fret 3 carries dynamic MP, which becomes the folded grace's velocity.
    GpifBeat grace = quarterOn (5, 3);
    grace.grace = true;
    grace.dynamic = "MP";
    GpifBeat graceBeforeRest = grace;
    GpifBeat onBeat = grace;
    onBeat.graceOnBeat = true;
    // The seven beats are a grace before a fret-5 note, that note, a grace before a rest, the
    // rest, an on-beat grace before a fret-7 note, that note, and a trailing grace with nothing
    // after it; the graces vanish as beats, leaving three.
    const auto r = readGpif (writeGpif (oneTrackSong ({ { grace, quarterOn (5, 5), graceBeforeRest, GpifBeat {}, onBeat,
                                                          quarterOn (5, 7), grace } })));
    ASSERT_TRUE (r) << r.error;
    const auto& b = beatsOf (r, 0);
    ASSERT_EQ (b.size(), 3u);
    const auto& e = b[0].voices[0].notes[0].effect;
    // The grace folds into the fret-5 note, which keeps its value and takes grace fret 3, velocity
    // 63 from MP and transition 1.
    EXPECT_EQ (b[0].voices[0].notes[0].value, 5);
    EXPECT_TRUE (e.grace);
    EXPECT_EQ (e.graceFret, 3);
    EXPECT_EQ (e.graceVelocity, 63);
    EXPECT_EQ (e.graceTransition, 1);
    // The grace before the rest leaves the rest without notes.
    EXPECT_TRUE (b[1].voices[0].notes.empty());
    // "BeforeBeat" graces come before the beat, "OnBeat" ones on it.
    EXPECT_FALSE (e.graceOnBeat);
    // The on-beat grace folds into the fret-7 note, the third beat, and the trailing grace leaves
    // no beat of its own.
    EXPECT_TRUE (b[2].voices[0].notes[0].effect.grace);
    EXPECT_TRUE (b[2].voices[0].notes[0].effect.graceOnBeat);
}

TEST (GpifLinking, DrawingPositions)
{
    // Three bars of four quarter notes, the last one marked 3/4 and closing a repeat.
    const std::vector<GpifBeat> four (4, quarterOn (5, 0));
    auto song = oneTrackSong ({ four, four, four });
    song.masterBars[2].time = "3/4";
    song.masterBars[2].repeatEnd = true;
    const auto r = readGpif (writeGpif (song));
    ASSERT_TRUE (r) << r.error;
    const auto& measures = r.song->tracks[0].measures;
    std::vector<int> x;
    for (const auto& m : measures)
    {
        x.push_back (m.layoutX);
        for (const auto& b : m.beats)
            x.push_back (b.layoutX);
    }
    // Each measure's layoutX is followed by its beats' positions; within a bar beats step by 20 or
    // 21, while the gap before a bar's first beat is 43, 20 and 40 in the three bars.
    EXPECT_EQ (x, (std::vector<int> { 8, 51, 72, 93, 114, 135, 155, 176, 197, 218, 239, 279, 300, 321, 342 }));
    // The last beat at 342 plus a step of 21 ends at 363, and the track adds 8 at each side.
    EXPECT_EQ (r.song->tracks[0].layoutWidth, 363 + 8 + 8);
    // The third quarter starts two quarters, 2 × 960 = 1920 ticks, after its bar.
    EXPECT_EQ (measures[1].beats[2].start, measures[1].header.start + 1920);

    struct Width { int ticks, width; };
    // beatWidth steps up once past 60 ticks and again past 1960, and gives 25 at 3000.
    for (const auto& w : { Width { 1961, 24 }, Width { 1960, 23 }, Width { 61, 14 }, Width { 60, 13 }, Width { 3000, 25 } })
        EXPECT_EQ (VKGP3Reader::beatWidth (w.ticks), w.width) << w.ticks;

    // A track with no measures still has a width of 19.
    EXPECT_EQ (readGpif ("<GPIF><Tracks><Track/></Tracks></GPIF>").song->tracks[0].layoutWidth, 19);
}

TEST (GpifLinking, TiesStringsAndTrills)
{
    // The origin rings and ties forward, the destination has no let-ring of its own, and "early"
    // is a tie destination with no sounding note before it.
    auto origin = quarterOn (3, 7);
    origin.notes[0].tieOrigin = true;
    origin.notes[0].letRing = true;
    auto destination = quarterOn (3, 7);
    destination.notes[0].tieDestination = true;
    auto early = destination;
    early.notes[0].letRing = false;
    auto trill = quarterOn (3, 0);
    // The trill is given as a pitch, so its expected fret depends on the string's tuning and
    // differs between the two readings.
    trill.notes[0].trillPitch = 62;
    // Document strings 0 and 5 are the track's outer strings, while 6 and -1 lie outside its six
    // strings.
    auto lowest = quarterOn (0, 1), highest = quarterOn (5, 1), beyond = quarterOn (6, 1), below = quarterOn (-1, 1);

    // Bar 0 holds the lone tie and the trill, bar 1 the string edges, and bar 2 a tie to the
    // origin two beats back with another note between on a different string.
    const auto song = oneTrackSong ({ { early, trill }, { lowest, highest, beyond, below }, { quarterOn (1, 1), origin, quarterOn (1, 1), destination } });
    for (const bool fourString : { false, true })
    {
        const auto r = readGpif (writeGpif (song), fourString);
        ASSERT_TRUE (r) << r.error;
        // A tie with no earlier note on its string is a new note.
        const auto& early0 = firstNote (r, 0, 0);
        EXPECT_FALSE (early0.tiedDestination);
        EXPECT_EQ (early0.tiedMeasure, -1);
        EXPECT_FALSE (early0.effect.letRing);
        EXPECT_FALSE (beatsOf (r, 0)[0].hasTie);
        EXPECT_EQ (firstNote (r, 0, 1).string, 3);
        EXPECT_EQ (firstNote (r, 0, 1).effect.trillFret, fourString ? 19 : 7);

        // Document string 0 becomes track string 6 and 5 becomes string 1, reversing the order.
        EXPECT_EQ (firstNote (r, 1, 0).string, 6);
        EXPECT_EQ (firstNote (r, 1, 1).string, 1);
        // Notes on strings the track does not have are dropped.
        EXPECT_TRUE (beatsOf (r, 1)[2].voices[0].notes.empty());
        EXPECT_TRUE (beatsOf (r, 1)[3].voices[0].notes.empty());

        const auto& tied = firstNote (r, 2, 3);
        EXPECT_TRUE (tied.tiedDestination);
        // The destination records where its origin is, measure 2 beat 1, and tiedNote stays -1.
        EXPECT_EQ (tied.tiedMeasure, 2);
        EXPECT_EQ (tied.tiedBeat, 1);
        EXPECT_EQ (tied.tiedNote, -1);
        // letRing comes from the origin, since the destination does not set it.
        EXPECT_TRUE (tied.effect.letRing);
    }

    // A tie continues a note on its string only while that note sounds: from the bar before,
    // yes (and the note is held for it even when the document does not say so); across a rest
    // or from two bars back, no.
    auto plainOrigin = quarterOn (3, 7);
    // The tie sits at fret 9, so its value shows it keeps its own fret whether or not it continues
    // the fret-7 note.
    auto tie = quarterOn (3, 9);
    tie.notes[0].tieDestination = true;
    const auto other = quarterOn (1, 1);
    struct Case { const char* what; std::vector<std::vector<GpifBeat>> bars; bool continues; };
    // The origin is a quarter on string 3; the cases differ in what lies between it and the tie in
    // a later bar.
    const Case cases[] = {
        { "bar before", { { other, plainOrigin }, { tie } }, true },
        { "rest between", { { plainOrigin, GpifBeat {} }, { tie } }, false },
        { "two bars back", { { plainOrigin }, { other }, { tie } }, false },
    };
    for (const auto& c : cases)
    {
        const auto r = readGpif (writeGpif (oneTrackSong (c.bars)));
        ASSERT_TRUE (r) << r.error;
        // The tie is always the first note of the last bar.
        const auto& note = firstNote (r, c.bars.size() - 1);
        EXPECT_EQ (note.tiedDestination, c.continues) << c.what;
        EXPECT_EQ (note.value, 9) << c.what;
        EXPECT_EQ ((bool) beatsOf (r, c.bars.size() - 1)[0].hasTie, c.continues) << c.what;
        // Only the origin has fret 7, so this finds it in bar 0 and checks that it is marked as a
        // tie origin exactly when the tie continues it.
        for (const auto& beat : beatsOf (r, 0))
            for (const auto& n : beat.voices[0].notes)
                if (n.value == 7)
                {
                    EXPECT_EQ (n.tiedOrigin, c.continues) << c.what;
                }
    }
}

TEST (GpifLinking, GrandStaffTracksKeepTheDocumentsNumbers)
{
    auto song = oneTrackSong ({ { quarterOn (2, 3) } });
    // "piano-gs" makes the track grand-staff.
    song.tracks[0].instrument = "piano-gs";
    const auto r = readGpif (writeGpif (song));
    ASSERT_TRUE (r) << r.error;
    const auto& m = r.song->tracks[0].measures[0];
    // For a grand-staff track the measure's layoutX and header number stay 0, and the note keeps
    // document string 2 rather than having it reversed.
    EXPECT_EQ (m.layoutX, 0);
    EXPECT_EQ (m.header.number, 0);
    EXPECT_EQ (m.beats[0].voices[0].notes[0].string, 2);
}

TEST (GpifReader, DocumentsMissingWhatTheyNeedAreReadWithoutIt)
{
    // Each document lacks elements, attributes or values the reader looks up, such as ids, names,
    // Voices or Properties, or holds a non-numeric voice list, and each must still be read without
    // failing.
    const char* const documents[] = {
        "<GPIF/>",
        "<GPIF><MasterTrack/><MasterTrack><Automations><Automation/></Automations></MasterTrack></GPIF>",
        "<GPIF><Bars><Bar><Voices>0</Voices></Bar></Bars><Tracks><Track/></Tracks></GPIF>",
        "<GPIF><Tracks><Track><Properties><Property/><Property name=\"CapoFret\"/></Properties></Track></Tracks>"
        "<Bars><Bar/><Bar><Voices>x</Voices></Bar></Bars></GPIF>",
        "<GPIF><Voices><Voice/><Voice><Beats/></Voice></Voices><Beats><Beat><Rhythm/><Notes/><Properties><Property/>"
        "<Property name=\"Brush\"/><Property name=\"WhammyBar\"/><Property name=\"WhammyBarOriginValue\"/></Properties>"
        "<Arpeggio/><XProperties/></Beat></Beats></GPIF>",
        "<GPIF><Notes><Note><Properties><Property name=\"String\"/><Property name=\"Fret\"/><Property name=\"Bended\"/>"
        "<Property name=\"BendOriginValue\"/><Property name=\"Slide\"/></Properties><Trill/><Tie/></Note></Notes></GPIF>",
        "<GPIF><MasterBars><MasterBar><Time/><Repeat/><AlternateEndings/><Section/><TripletFeel/></MasterBar></MasterBars></GPIF>",
    };
    for (const auto* doc : documents)
        EXPECT_TRUE (readGpif (doc)) << doc;

    // These two documents are expected to be refused.
    EXPECT_FALSE (readGpif ("<GPIF><Score>"));
    EXPECT_FALSE (readGpif ("<a><?x?>y</a>"));
}

TEST (GpifReader, LargeAndHostileDocuments)
{
    // 20000 notes, each in a beat of its own, all read and linked (how fast is bench/tab_import's
    // figure; look-ups that searched their lists would take minutes here). The first record of a
    // number wins.
    {
        std::string beats, ids;
        std::string notes ("<Note id=\"0\"><Properties><Property name=\"Fret\"><Fret>5</Fret></Property></Properties></Note>");
        // 20000 beats each name one note, and a second record with id 0 is appended after all the
        // others.
        const int count = 20000;
        for (int i = 0; i < count; ++i)
        {
            const auto n = std::to_string (i);
            ids += n + " ";
            beats += "<Beat id=\"" + n + "\"><Rhythm ref=\"0\"/><Notes>" + n + "</Notes></Beat>";
            notes += "<Note id=\"" + n + "\"/>";
        }
        // This later record for note 0 has fret 99; the expected value 5 shows the first record is
        // kept.
        notes += "<Note id=\"0\"><Properties><Property name=\"Fret\"><Fret>99</Fret></Property></Properties></Note>";
        // The document is packed into a gpx container and read through VKTabFileReader::readData,
        // so the whole file path is exercised.
        const auto gpx = makeGpx (scoreOf (ids, beats, notes), false);
        const auto r = VKTabFileReader::readData (gpx.data(), gpx.size(), "/x.gpx");
        ASSERT_TRUE (r) << r.error;
        EXPECT_EQ (beatsOf (r, 0).size(), (size_t) count);
        EXPECT_EQ (firstNote (r).value, 5);
        // Note 1 has no Fret property, so its value is -1.
        EXPECT_EQ (firstNote (r, 0, 1).value, -1);
    }

    // A voice naming one beat a million times in several bars is refused.
    {
        // 400000 references to beat 0 in each of four bars make 1,600,000 beat references, each
        // beat naming three notes.
        const auto ids = juce::String::repeatedString ("0 ", 400000);
        juce::String doc ("<GPIF><Tracks><Track/></Tracks><Bars>");
        // Each bar names voice 0, so the same huge voice is reached four times.
        for (int i = 0; i < 4; ++i)
            doc << "<Bar><Voices>0</Voices></Bar>";
        doc << "</Bars><Voices><Voice id=\"0\"><Beats>" << ids << "</Beats></Voice></Voices>"
            << "<Beats><Beat id=\"0\"><Notes>0 0 0</Notes></Beat></Beats></GPIF>";
        const auto r = readGpif (doc);
        EXPECT_FALSE (r);
        // The error text must say the document is too large, not merely fail.
        EXPECT_TRUE (r.error.contains ("too large")) << r.error;
    }
}

// The project's own sample songs, which the tests read where a real song is needed and the
// fuzzers start from: every one reads in its format, with the parts it was written with.

#include "SampleSongs.h"
#include "TabTestSupport.h"

using namespace TabTest;

// Reads each sample file and checks its track count, first track name and measure count: names
// starting with "Short" expect one track and two measures, the others two tracks and six measures,
// or four for ".gpx" files. Full samples then have their title, first marker, repeats and
// alternatives checked, and must somewhere use a slide, a hammer or bend, a triplet and beat text.
TEST (SampleSongs, EveryFileReadsWithItsParts)
{
    const auto files = sampleFiles();
    // Stops the whole test if the sample set grows or shrinks.
    ASSERT_EQ (files.size(), 7u);
    for (const auto& file : files)
    {
        // Labels every failure below with the file it came from.
        SCOPED_TRACE (file.name);
        const auto r = VKTabFileReader::readData (file.bytes.data(), file.bytes.size(), "/tabs/" + file.name);
        ASSERT_TRUE (r) << r.error;
        const auto& song = *r.song;
        const bool isShort = file.name.startsWith ("Short");
        const bool gpx = file.name.endsWith (".gpx");
        ASSERT_EQ (song.tracks.size(), isShort ? 1u : 2u);
        EXPECT_EQ (VKTabShownText (song.tracks[0].name), isShort ? "Guitar" : "Lead");
        EXPECT_EQ (song.measureHeaders.size(), isShort ? 2u : gpx ? 4u : 6u);
        if (isShort)
            continue;
        EXPECT_EQ (VKTabShownText (song.tracks[1].name), "Rhythm");
        EXPECT_EQ (song.tracks[1].strings.size(), 7u);
        EXPECT_EQ (VKTabShownText (song.title), "Grimward Sample");
        EXPECT_EQ (VKTabShownText (song.measureHeaders[0].markerName), gpx ? "Intro" : "Verse");
        EXPECT_TRUE (song.measureHeaders[0].repeatOpen);
        EXPECT_EQ (song.measureHeaders[1].repeatClose, 1);
        EXPECT_EQ (song.measureHeaders[1].repeatAlternative, 1);
        EXPECT_EQ (song.measureHeaders[2].repeatAlternative, 2);

        // Flags only ever turn on, so each feature need appear once in any track; only voice 0 is
        // scanned.
        bool slide = false, hammerOrBend = false, tuplet = false, text = false;
        for (const auto& track : song.tracks)
            for (const auto& m : track.measures)
                for (const auto& b : m.beats)
                {
                    tuplet |= b.voices[0].duration.tupletEnters == 3;
                    text |= b.text.isNotEmpty();
                    for (const auto& n : b.voices[0].notes)
                    {
                        slide |= n.effect.slide || n.effect.slideType != 0;
                        hammerOrBend |= n.effect.hammer || n.effect.bend;
                    }
                }
        EXPECT_TRUE (slide);
        EXPECT_TRUE (hammerOrBend);
        EXPECT_TRUE (tuplet);
        EXPECT_TRUE (text);
        // Non-gpx samples have six measures, so index 4 exists; gpx samples have only four.
        if (! gpx)
        {
            EXPECT_EQ (song.tracks[0].measures[3].beats[0].mixTableChange.tempo, 140);
            EXPECT_EQ (song.measureHeaders[4].timeSignature.numerator, 3);
        }
    }
}

#include "DemoTab.h"

#include "GpxWriter.h"

namespace GrwDemoTab
{
using namespace GrwTabWriter;

namespace
{
GpifBeat beat (const char* value, std::vector<GpifNote> notes)
{
    return gpifBeat (value, std::move (notes));
}

GpifNote note (int string, int fret)
{
    return gpifNote (string, fret);
}
} // namespace

GpifSong song()
{
    GpifSong s;
    s.title = "Grimward Welcome";
    s.artist = "Vornak Sound";
    s.tabber = "Vornak Sound";
    s.tempo = 112;

    GpifTrack track;
    track.name = "Nine-String";
    track.tuning = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };

    // Bar 1: palm-muted chugs on the lowest string, then a hammer-on.
    auto chug = note (0, 0);
    chug.palmMute = true;
    auto hammerFrom = note (1, 0);
    hammerFrom.hammer = true;
    track.bars.push_back ({ beat ("Eighth", { chug }), beat ("Eighth", { chug }), beat ("Eighth", { chug }),
                            beat ("Eighth", { chug }), beat ("Quarter", { hammerFrom }), beat ("Quarter", { note (1, 2) }) });

    // Bar 2, first ending: a legato slide and a bend of a whole tone.
    auto slideFrom = note (2, 3);
    slideFrom.slideFlags = 2;
    auto bent = note (5, 7);
    GpifBend bend;
    bend.destinationValue = 100;
    bent.bend = bend;
    track.bars.push_back ({ beat ("Quarter", { slideFrom }), beat ("Quarter", { note (2, 5) }), beat ("Half", { bent }) });

    // Bar 3, second ending: a let-ring chord, a dead note and a rest.
    std::vector<GpifNote> chord;
    for (auto [string, fret] : { std::pair { 3, 2 }, std::pair { 4, 2 }, std::pair { 5, 1 } })
    {
        auto n = note (string, fret);
        n.letRing = true;
        chord.push_back (n);
    }
    auto dead = note (0, 0);
    dead.muted = true;
    track.bars.push_back ({ beat ("Half", chord), beat ("Quarter", { dead }), beat ("Quarter", {}) });

    // Bar 4: the low string rings out with vibrato.
    auto last = note (0, 0);
    last.vibrato = true;
    track.bars.push_back ({ beat ("Whole", { last }) });

    GpifMasterBar intro;
    intro.repeatStart = true;
    intro.section = "Intro";
    GpifMasterBar firstEnding;
    firstEnding.repeatEnd = true;
    firstEnding.repeatCount = 2;
    firstEnding.endings = { 1 };
    GpifMasterBar secondEnding;
    secondEnding.endings = { 2 };
    GpifMasterBar outro;
    outro.section = "Outro";
    s.masterBars = { intro, firstEnding, secondEnding, outro };
    s.tracks.push_back (track);
    return s;
}

std::vector<uint8_t> gpxBytes()
{
    return makeGpx (writeGpif (song()));
}
} // namespace GrwDemoTab

// Cost of reading large and hostile tablature: a score document whose one voice names many beats
// (each beat and note is found by its number, never by a search of the lists), and the beaming of
// a measure of many beats of no length. "items" counts beats per second.

#include "tab/VKGP3Reader.h"
#include "tab/VKGPXReader.h"

#include <benchmark/benchmark.h>

#include <string>

// Builds one score document whose single voice lists count beats, each beat naming its own note by
// number, and times only the parsing of it.
static void BM_ScoreDocumentOfManyBeats (benchmark::State& state)
{
    const int count = (int) state.range (0);
    std::string ids, beats, notes ("<Note id=\"0\"><Properties><Property name=\"Fret\"><Fret>5</Fret></Property></Properties></Note>");
    for (int i = 0; i < count; ++i)
    {
        const auto n = std::to_string (i);
        // The voice's beat list is the numbers separated by spaces: a count of 3 gives "0 1 2 ".
        ids += n + " ";
        // Every beat shares rhythm 0, a quarter note, and points at the note with its own number.
        beats += "<Beat id=\"" + n + "\"><Rhythm ref=\"0\"/><Notes>" + n + "</Notes></Beat>";
        notes += "<Note id=\"" + n + "\"/>";
    }
    const std::string document = "<GPIF><Tracks><Track id=\"0\"><Instrument ref=\"e-gtr6\"/><Properties><Property name=\"Tuning\">"
                                 "<Pitches>40 45 50 55 59 64</Pitches></Property></Properties><GeneralMidi table=\"Instrument\"/>"
                                 "</Track></Tracks>"
                                 "<MasterBars><MasterBar><Time>4/4</Time></MasterBar></MasterBars>"
                                 "<Bars><Bar id=\"0\"><Voices>0 -1 -1 -1</Voices></Bar></Bars>"
                                 "<Voices><Voice id=\"0\"><Beats>" + ids + "</Beats></Voice></Voices>"
                                 "<Beats>" + beats + "</Beats><Notes>" + notes + "</Notes>"
                                 "<Rhythms><Rhythm id=\"0\"><NoteValue>Quarter</NoteValue></Rhythm></Rhythms></GPIF>";
    // The document is built and copied into a block once, before the loop, so each iteration times
    // the reader alone.
    const juce::MemoryBlock block (document.data(), document.size());

    for (auto _ : state)
    {
        // A fresh song each iteration, so tracks read before never pile up across iterations.
        VKTabSong song;
        if (! VKGPXReader (false).parseSong (block, song) || song.tracks.empty())
        {
            state.SkipWithError ("the document did not read");
            // After SkipWithError the loop is left at once; the items counter below is still set.
            break;
        }
        benchmark::DoNotOptimize (song.tracks.data());
    }
    // Items are iterations times count, so the reported rate is beats read per second.
    state.SetItemsProcessed ((int64_t) state.iterations() * count);
}
BENCHMARK (BM_ScoreDocumentOfManyBeats)->Arg (20000)->Arg (100000)->Unit (benchmark::kMillisecond);

static void BM_BeamingBeatsWithoutLength (benchmark::State& state)
{
    const int count = (int) state.range (0);
    VKTabMeasure measure;
    // Each beat is an eighth in a tuplet of 2^30 notes in the time of one, which shrinks it to
    // nearly nothing inside a 4/4 measure.
    measure.header.timeSignature.numerator = 4;
    measure.header.timeSignature.denominator.value = 4;
    for (int i = 0; i < count; ++i)
    {
        VKTabBeat beat;
        auto& d = beat.voices[0].duration;
        d.value = 8;
        d.tupletEnters = 1 << 30;
        d.tupletTimes = 1;
        beat.voices[0].notes.emplace_back();
        measure.beats.push_back (beat);
    }

    for (auto _ : state)
    {
        // Beaming works on a copy, so every iteration starts from the same unbeamed measure;
        // copying count beats falls inside the timed part.
        auto m = measure;
        VKGP3Reader::beamMeasure (m);
        benchmark::DoNotOptimize (m.beams.data());
    }
    state.SetItemsProcessed ((int64_t) state.iterations() * count);
}
BENCHMARK (BM_BeamingBeatsWithoutLength)->Arg (100000)->Unit (benchmark::kMillisecond);

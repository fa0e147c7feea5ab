/*
 * Converts one measure of a tablature track into the riff being edited, on the riffer's step grid.
 * beatTicks gives each beat's length in ticks, and convertMeasure walks the measure's beats,
 * advancing a tick position. For each beat it writes one string note per fretted note, one FX note
 * for the beat's first dead note, and a strum for stroked beats. Articulation, legato, bend and
 * vibrato come from the beat's and notes' effects, and a tie on the following beat lengthens the
 * notes. The riff is cleared first, and riffModified is called once at the end.
 */
#include "gui/tab/VKTabConversion.h"

#include "performance/VKRiff.h"
#include "performance/VKRiffer.h"
#include "tab/VKTabPlayer.h"

namespace VKTabConversionDetail
{
// The FX key of a dead note on a slapped beat, by string number (1 = highest); 0 for none.
int slapPitch (int string)
{
    // Strings outside 4 to 9 give 0, and a key of 0 matches no FX slot, so the dead note uses slot
    // 0.
    switch (string)
    {
        case 9: return 102;
        case 8: return 101;
        case 7: return 103;
        case 6: return 89;
        case 5: return 92;
        case 4: return 90;
        default: return 0;
    }
}

double swingFactor (const VKTabBeat& beat)
{
    // swingPair 1 lengthens a beat by half and 2 halves it; any other value leaves it as is. For
    // example, 480 ticks with swingPair 1 gives 720.
    return beat.swingPair == 1 ? 1.5 : beat.swingPair == 2 ? 0.5 : 1.0;
}
} // namespace VKTabConversionDetail

int VKTabConversion::beatTicks (const VKTabBeat& beat)
{
    const auto& d = beat.voices[0].duration;
    if (d.value <= 0 || d.tupletEnters <= 0 || d.tupletTimes <= 0)
        return 0;
    // 3840 is a whole note at 960 per quarter, so value 8 gives 480. Dotted gives 720 and
    // double-dotted gives 840; a tuplet of 3 in the time of 2 turns 480 into 320.
    int64_t t = 3840 / d.value;
    if (d.dotted)
        t += t / 2;
    else if (d.doubleDotted)
        t += 3 * t / 4;
    t = t * d.tupletTimes / d.tupletEnters;
    // The result is kept within 0 to 2^30.
    return (int) juce::jlimit<int64_t> (0, 1 << 30, t);
}

void VKTabConversion::convertMeasure (const VKTabTrack& track, int measureIndex, VKRiffer& riffer)
{
    using namespace VKTabConversionDetail;
    auto* riff = riffer.getEditedRiff();
    // With no edited riff, nothing is cleared and riffModified is not called.
    if (riff == nullptr)
        return;
    riff->clear();
    riff->setSaveState (false);

    // One grid step is twice the riffer's step ticks; L is the riff's whole length in the same
    // ticks.
    const int S = 2 * riffer.getStepTicks();
    const int totalSteps = riffer.getRiffLength();
    const int64_t L = (int64_t) totalSteps * S;
    const bool hasMeasure = measureIndex >= 0 && measureIndex < (int) track.measures.size();

    // A zero grid or length, or a missing or empty measure, leaves the riff cleared.
    if (S > 0 && L > 0 && hasMeasure && ! track.measures[(size_t) measureIndex].beats.empty())
    {
        const auto& beats = track.measures[(size_t) measureIndex].beats;
        const auto& acronyms = riffer.getArticulationAcronyms();
        int64_t p = 0;
        for (size_t bi = 0; bi < beats.size(); ++bi)
        {
            const auto& beat = beats[bi];
            const int t = beatTicks (beat);
            const int64_t end = p + t;
            // A beat that runs past the riff's end is cut at L. For example, with S 240, L 3840, p
            // 3600 and t 480, e is 3840 and the note covers step 15 only.
            const int64_t e = juce::jmin (end, L);
            const auto& notes = beat.voices[0].notes;

            // A duration without a length is passed over without moving the position.
            if (t > 0 && beat.hasTie == 0 && t >= S && ! notes.empty())
            {
                // Articulation precedence: slide in from below, then any harmonic, then any palm
                // mute, else sustain. A name missing from the riffer's acronyms falls back to
                // index 0.
                const char* A = "Sus";
                bool harmonic = false, palmMute = false;
                for (const auto& n : notes)
                {
                    harmonic = harmonic || n.effect.harmonic;
                    palmMute = palmMute || n.effect.palmMute;
                }
                if (beat.hasSlide && beat.slideType == slideInFromBelow)
                    A = "SI";
                else if (harmonic)
                    A = "NH";
                else if (palmMute)
                    A = "PM";
                const int a = juce::jmax (0, acronyms.indexOf (A));

                // The following beat: next in this measure, else the first of the next measure.
                const VKTabBeat* following = nullptr;
                if (bi + 1 < beats.size())
                    following = &beats[bi + 1];
                else if (measureIndex + 1 < (int) track.measures.size() && ! track.measures[(size_t) measureIndex + 1].beats.empty())
                    following = &track.measures[(size_t) measureIndex + 1].beats.front();

                // Only the first dead note of a beat writes an FX note; later dead notes are
                // skipped.
                bool deadDone = false;
                for (size_t k = 0; k < notes.size(); ++k)
                {
                    const auto& n = notes[k];
                    if (n.effect.deadNote)
                    {
                        if (deadDone)
                            continue;
                        deadDone = true;
                        int pitch;
                        if (beat.effect.slapping)
                            pitch = slapPitch (n.string);
                        else if (beat.hasGhost)
                            pitch = 91;
                        else
                            pitch = 93 + (int) (k % 4);
                        int f = 0;
                        // The slot is the first of 0 to 10 whose key matches; with no match, slot
                        // 0 is used.
                        for (int i = 0; i <= 10; ++i)
                            if (pitch != 0 && riffer.getFxNote (i) == pitch)
                            {
                                f = i;
                                break;
                            }
                        VKRiffNote fx;
                        fx.kind = VKRiffNote::fxNote;
                        fx.row = VKRiff::fxRow;
                        fx.velocity = VKTabPlayer::mapDynamics (beat.deadNoteVelocity);
                        fx.begin = (int) (p / S);
                        // Steps are inclusive: p 960 and e 1440 with S 240 give steps 4 to 5.
                        fx.end = (int) (e / S) - 1;
                        fx.articulation = f;
                        fx.expressionPosition = 50;
                        fx.duration = 100;
                        riff->rows[(size_t) VKRiff::fxRow].push_back (fx);
                        continue;
                    }

                    // A note on a string this instrument lacks has no row.
                    if (n.string < 1 || n.string > 9)
                        continue;
                    int x = 0;
                    // When the following beat is tied, the note is extended by that beat's swung
                    // length in whole steps: 480 ticks with swingPair 1 and S 240 give 3 steps.
                    if (following != nullptr && following->hasTie != 0)
                        x = (int) ((double) beatTicks (*following) * swingFactor (*following) / S);
                    VKRiffNote note;
                    note.kind = VKRiffNote::stringNote;
                    // Strings 1 to 9 map to rows 8 down to 0.
                    note.row = 9 - n.string;
                    note.velocity = VKTabPlayer::mapDynamics (n.velocity);
                    note.offVelocity = 64;
                    note.begin = (int) (p / S);
                    // A tie never carries a note past the riff's last step.
                    note.end = juce::jmin ((int) (e / S) + x - 1, totalSteps - 1);
                    note.articulation = a;
                    note.fret = n.value;
                    note.expressionPosition = 50;
                    note.duration = 100;
                    const auto& fx = n.effect;
                    // Legato precedence: a shift or legato slide, then a hammer-on, then a slide
                    // out.
                    if (fx.slide && (fx.slideType == slideShift || fx.slideType == slideLegato))
                        note.legato = VKRiffNote::legatoSlide;
                    else if (fx.hammer)
                        note.legato = VKRiffNote::hammerOnPullOff;
                    else if (fx.slide && (fx.slideType == slideOutDownwards || fx.slideType == slideOutUpwards))
                        note.legato = VKRiffNote::slideOut;
                    if (beat.effect.tremoloBar)
                    {
                        const int type = beat.effect.tremoloBarType;
                        // Tremolo-bar types other than 6 and 7 map to bend type 3.
                        note.setBendType (type == 7 ? 2 : type == 6 ? 1 : 3);
                    }
                    // The note's own bend is set after the beat's tremolo bar, so it wins when
                    // both are present.
                    if (fx.bend)
                        note.setBendType (fx.bendType == 2 ? 2 : fx.bendType == 1 ? 1 : 3);
                    if (beat.effect.vibrato || fx.vibrato)
                        note.vibratoType = 2;
                    riff->rows[(size_t) note.row].push_back (note);
                }

                // A strummed beat also gets a strum on the chord row (this instrument has no
                // chord recognition: root, type and position stay 0).
                if (beat.effect.strokeDirection != 0 && ! deadDone)
                {
                    VKRiffNote chord;
                    chord.kind = VKRiffNote::chordNote;
                    chord.row = VKRiff::chordRow;
                    chord.velocity = notes.front().velocity;
                    chord.begin = (int) (p / S);
                    chord.end = (int) (e / S) - 1;
                    chord.expressionPosition = 50;
                    chord.duration = 100;
                    chord.strumTime = 12;
                    // strokeDirection 2 strums down; any other non-zero value strums up.
                    chord.strumDown = beat.effect.strokeDirection == 2;
                    riff->rows[(size_t) VKRiff::chordList].push_back (chord);
                }
            }
            // Stops once a beat reaches or passes the riff's end, since any later beat would start
            // at or beyond L.
            if (L <= end)
                break;
            p = e;
        }
    }
    // Called even when nothing was written, so the cleared riff is recorded as an edit.
    riffer.riffModified();
}

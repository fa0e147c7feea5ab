/*
 * Turns the edited riff into a one-track MIDI file in the instrument's key map and writes it to a
 * temp folder under the app's path. generateFile asks buildExportSequence for the events, clamps
 * their times, and writes the file through an atomic writer, returning its path or an empty
 * string. buildExportSequence walks the riff step by step and carries state across steps: the
 * running times T0 and T1, the last key switch K, the strum-noise counter, and the swing offsets A
 * and P. It hands each string note to exportNoteMidi and each bent note to exportBend, and both
 * draw humanised velocities from exportVelocity.
 */
#include "base/AtomicFile.h"
#include "performance/VKRiffKeys.h"
#include "base/LocalAppInfo.h"
#include "performance/VKRiffer.h"

#include <algorithm>
#include <cmath>

// The riff as a Standard MIDI File in the instrument's own key map, for the riff page's drag to
// the host: string keys, articulation and legato key switches, FX notes, strum noises, sustain
// and strum-end controllers, vibrato depth and bend curves.

namespace
{
// Velocity of every key-switch and string-key note written here.
constexpr int switchVelocity = 30;
constexpr int silentPressKey = 91;
constexpr int firstStrumNoiseKey = 93;
// Centre of the 14-bit MIDI pitch wheel, sent wherever a note has no bend.
constexpr int noBend = 8192;
// Number of points at which each bend curve is sampled over its note's length.
constexpr int bendSamples = 1200;
// Least gap in ticks between two pitch-wheel events of one bend that change its value.
constexpr int minBendSpacing = 10;

int clampKey (int key) { return juce::jlimit (0, 127, key); }
juce::uint8 clampVelocity (int velocity) { return (juce::uint8) juce::jlimit (0, 127, velocity); }

// Writes a note-on and its note-off on one channel, with the key and both velocities held to
// 0..127. Example: on 100 and off 90 gives a note-off at tick 101.
void addMidiNote (juce::MidiMessageSequence& track, int channel, int key, int velocity, double on, int offVelocity, double off)
{
    track.addEvent (juce::MidiMessage::noteOn (channel, clampKey (key), clampVelocity (velocity)).withTimeStamp (on));
    // A note-off never comes before (or, read back, at the same tick as) its note-on: swing and
    // durations from documents can otherwise put it there and leave the note hanging in the host.
    off = std::max (off, on + 1.0);
    track.addEvent (juce::MidiMessage::noteOff (channel, clampKey (key), clampVelocity (offVelocity)).withTimeStamp (off));
}

void addEvent (juce::MidiMessageSequence& track, const juce::MidiMessage& message, double time)
{
    track.addEvent (message.withTimeStamp (time));
}

// Steps from documents may be any integer: the step after a note's end is counted in 64 bits, and
// what a note does along its length (bend, vibrato, slide-out) stays inside the riff's N steps.
juce::int64 stepAfter (const VKRiffNote& n) { return (juce::int64) n.end + 1; }
// Example: begin 4 and end 7 in a 16-step riff gives 4; end 20 is cut at 16 and gives 12; an end
// before the begin still gives 1.
double lengthInSteps (const VKRiffNote& n, int N)
{
    return (double) std::max<juce::int64> (1, std::min<juce::int64> (stepAfter (n), N) - n.begin);
}

// True when the articulation indexes an acronym containing part, such as "PM" or "NH"; an index
// out of range gives false.
bool isPalmMuteOrHarmonic (const juce::StringArray& acronyms, int articulation, const char* part)
{
    return juce::isPositiveAndBelow (articulation, acronyms.size()) && acronyms[articulation].contains (part);
}

// Bend points hold half-semitone steps; riff documents may carry any integer, and the logarithm
// of the curve needs values of 0 or more.
double bendLevel (const VKBendPoint& p) { return std::log ((double) std::max (0, p.value) + 1.0); }
// Maps a bend point value to a pitch-wheel value, 2047 per unit above the centre. Example: 2 gives
// 12286; 5 would give 18427 and is held at 16383; a negative value gives the centre.
int bendValue (int value) { return juce::jlimit (0, 16383, std::max (0, value) * 2047 + noBend); }
} // namespace

//==============================================================================
juce::File VKRiffer::getExportFolder()
{
    // Every export is written into this folder; generateFile creates it when it is missing.
    return juce::File (LocalAppInfo::getInstance().getVKPath()).getChildFile ("Temp Mid Riff");
}

juce::String VKRiffer::generateFile()
{
    if (editedRiff == nullptr)
        return {};

    auto track = buildExportSequence();
    // An unplayable riff yields no events and so no file.
    if (track.getNumEvents() == 0)
        return {};

    // The writer counts ticks from the previous event in an int and cannot go back in time: an
    // event that swing pulled before the start goes to tick 0, and one that a document's strum
    // time pushed far past the riff's end is held a few measures after it.
    const double last = (double) VKRiffGrid::stepTicks (editedRiff->timeSignature, editedRiff->quantize)
                            * VKRiffGrid::stepsPerMeasure (editedRiff->timeSignature) * (editedRiff->measures + 4);
    // Example: 2 measures of 16 steps of 120 ticks allow times from 0 up to 120 × 16 × 6 = 11520.
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        auto& m = track.getEventPointer (i)->message;
        m.setTimeStamp (juce::jlimit (0.0, last, m.getTimeStamp()));
    }

    juce::MidiFile file;
    file.setTicksPerQuarterNote (VKRiffGrid::ticksPerQuarter);
    file.addTrack (track);

    const auto folder = getExportFolder();
    if (! folder.isDirectory() && ! folder.createDirectory().wasOk())
        return {};

    // The name comes from riff files and state documents: it may only name a file inside the
    // folder.
    auto name = editedRiff->name;
    // Trailing asterisks are dropped before sanitising, so the name "Riff 1**" is cut to "Riff 1".
    while (name.endsWithChar ('*'))
        name = name.dropLastCharacters (1);
    const auto target = folder.getChildFile (GrwFiles::sanitiseFileName (name) + ".mid");
    if (target.getParentDirectory() != folder)
        return {};

    // The stream is closed at the end of the inner block before commit. A null stream, a failed
    // write, or a non-empty message from commit all give an empty path, so the caller sees no
    // file.
    GrwFiles::AtomicFileWriter writer (target);
    {
        auto stream = writer.createStream();
        // The 1 asks for a format-1 MIDI file.
        if (stream == nullptr || ! file.writeTo (*stream, 1))
            return {};
    }
    if (writer.commit().isNotEmpty())
        return {};
    return target.getFullPathName();
}

//==============================================================================
juce::MidiMessageSequence VKRiffer::buildExportSequence()
{
    juce::MidiMessageSequence track;
    if (editedRiff == nullptr || ! editedRiff->isPlayable())
        return track;

    const VKRiff& riff = *editedRiff;
    // L is ticks per step, M steps per measure, N steps in the whole riff, S strings.
    const int L = VKRiffGrid::stepTicks (riff.timeSignature, riff.quantize);
    const int M = VKRiffGrid::stepsPerMeasure (riff.timeSignature);
    const int N = M * riff.measures;
    const int S = numStrings;
    const auto& acronyms = getArticulationAcronyms();
    const auto& chords = riff.rows[(size_t) VKRiff::chordList];
    const auto& fxNotes = riff.rows[(size_t) VKRiff::fxRow];

    const auto swingOffset = [this]
    {
        // Example: a swing of 20 draws 0..40, shifts it to -20..20 and halves it with integer
        // division, giving -10..10 ticks.
        const auto W = (uint64_t) juce::jlimit (0, 100, (int) swing.load (std::memory_order_relaxed));
        return (double) (((int) (draw() % (2 * W + 1)) - (int) W) / 2);
    };

    // T0 is the tick for the switches and chord events of the current step, and T1, one tick
    // later, is the tick for its notes. K is the last key switch written (0 before any). A is the
    // swing of the current step and P the swing drawn for the next.
    double T0 = 0.0, T1 = 1.0;
    int K = 0, strumNoise = 0;
    double A = 0.0;
    double P = swingOffset();

    // Returns the first chord in the list that covers the step, or null.
    const auto coveringChord = [&chords] (int step) -> const VKRiffNote*
    {
        const auto it = std::find_if (chords.begin(), chords.end(), [step] (const VKRiffNote& n) { return n.covers (step); });
        return it != chords.end() ? &*it : nullptr;
    };
    const auto covered = [&riff] (int row, int step) -> const VKRiffNote*
    {
        const auto& notes = riff.rows[(size_t) row];
        const auto it = std::find_if (notes.begin(), notes.end(), [step] (const VKRiffNote& n) { return n.covers (step); });
        return it != notes.end() ? &*it : nullptr;
    };

    struct Grouped
    {
        const VKRiffNote* note;
        int string;
    };
    // groupA holds plain notes and groupB legato-slide or hammer-on notes, each with its string;
    // both are rebuilt for every step.
    std::vector<Grouped> groupA, groupB;

    for (int i = 0; i < N; ++i)
    {
        groupA.clear();
        groupB.clear();
        // Set when any FX or string note starts in this step; only such steps draw a new swing.
        bool began = false;

        // Notes of the step.
        const VKRiffNote* C = coveringChord (i);
        const bool chordStart = std::any_of (chords.begin(), chords.end(), [i] (const VKRiffNote& n) { return n.begin == i; });

        for (const auto& n : fxNotes)
        {
            if (n.begin != i)
                continue;
            const int key = getFxNote (n.articulation);
            if (key < 0)
                continue; // an FX index this instrument does not have
            began = true;
            // FX notes start at T0 and end one tick before the end of their last step inside the
            // riff, moved by the next swing P; the note-off keeps the raw velocity.
            addMidiNote (track, 1, key, exportVelocity (n.velocity), T0, n.velocity,
                         ((double) std::min<juce::int64> (stepAfter (n), N) * L - 1) + P);
        }

        for (int k = 0; k < S; ++k)
        {
            // An up-strum chord start walks the strings from the last down, so the notes and their
            // strum spacing follow that order.
            const int s = chordStart && C != nullptr && ! C->strumDown ? S - 1 - k : k;
            for (const auto& n : riff.rows[(size_t) s])
            {
                if (n.begin != i)
                    continue;
                began = true;
                const double length = lengthInSteps (n, N);

                if (n.legato == VKRiffNote::slideOut)
                {
                    const auto where = (float) juce::jlimit (0, 100, (int) n.expressionPosition);
                    // Example: expressionPosition 50 on a 4-step note starting at step 8 with L
                    // 120 puts the slide-out key at (2 + 8) × 120 = 1200 ticks, plus the swing A.
                    const double at = ((double) (where * (float) length * 0.01f) + i) * L + A;
                    addMidiNote (track, 1, slideOutKey, n.velocity, at, n.velocity, at + 60.0);
                }

                // A note without a bend resets the wheel to the centre at T1, so no earlier bend
                // carries over.
                if (n.bendType != 0)
                    exportBend (track, n, length * L, T1);
                else
                    addEvent (track, juce::MidiMessage::pitchWheel (1, noBend), T1);

                if (n.vibrato > 0)
                {
                    // Example: vibrato 50 gives modulation depth 63 and 100 gives 127; the depth
                    // returns to 0 one tick before the note's end.
                    const int depth = (int) ((juce::int64) ((float) n.vibrato * 0.01f * 127.0f) & 127);
                    addEvent (track, juce::MidiMessage::controllerEvent (1, 1, depth), T1);
                    addEvent (track, juce::MidiMessage::controllerEvent (1, 1, 0), length * L + T1 - 1.0);
                }

                if (n.legato == VKRiffNote::legatoSlide || n.legato == VKRiffNote::hammerOnPullOff)
                    groupB.push_back ({ &n, s });
                else
                    groupA.push_back ({ &n, s });
            }
        }

        // Chord start, key switch and spacing.
        double spacing = 2.0;
        int ks = -1;
        bool hasKeySwitch = false;
        if (chordStart && C != nullptr)
        {
            // Sustain (controller 64) goes fully on at T0 for each chord start.
            addEvent (track, juce::MidiMessage::controllerEvent (1, 64, 127), T0);

            // A chord repeating the one before it, loud enough and not muted, rings on; any
            // other chord first silences the strings.
            bool repeatsPrevious = C->begin != 0 && ! groupA.empty() && ! isPalmMuteOrHarmonic (acronyms, C->articulation, "PM")
                                   && C->velocity >= 64 && coveringChord (C->begin - 1) != nullptr;
            // Any string whose fret differs between the step before and the chord's first step
            // cancels the ring-on.
            for (int s = 0; s < S && repeatsPrevious; ++s)
            {
                const auto* before = covered (s, C->begin - 1);
                const auto* now = covered (s, C->begin);
                if (before != nullptr && now != nullptr && before->fret != now->fret)
                    repeatsPrevious = false;
            }
            if (! repeatsPrevious)
                addMidiNote (track, 1, silentPressKey, 1, T0, 1, T0 + 60.0);

            // The strum-end controller 20 is sent at the chord's end when the chord reaches the
            // riff's end or no chord covers the following step.
            if (stepAfter (*C) >= N || coveringChord ((int) stepAfter (*C)) == nullptr)
                addEvent (track, juce::MidiMessage::controllerEvent (1, 20, 1),
                          ((double) std::min<juce::int64> (stepAfter (*C), N) * L - 1) + P);

            addMidiNote (track, 1, firstStrumNoiseKey + strumNoise, C->velocity, T1, C->velocity, T1 + 60.0);
            // The strum noise cycles through four keys starting at firstStrumNoiseKey.
            strumNoise = (strumNoise + 1) % 4;

            const auto count = (double) (groupA.size() + groupB.size());
            // Turns the strum time into ticks per note. Example: 30 ms over 3 notes is 10 ms; at
            // 120 bpm a quarter lasts 500 ms, so the gap is ticksPerQuarter / 50 ticks, and never
            // less than 2.
            spacing = count > 0.0 ? C->strumTime / count / 1000.0 / (60.0 / riff.tempo / VKRiffGrid::ticksPerQuarter) : 2.0;
            spacing = std::max (2.0, spacing);
            // A chord start takes its switch from the chord's articulation; otherwise it comes
            // from the first plain note, or the first legato note if there is none.
            ks = getArticulationKeyswitch (C->articulation, false, true);
            hasKeySwitch = true;
        }
        else if (! groupA.empty() || ! groupB.empty())
        {
            const auto* first = ! groupA.empty() ? groupA.front().note : groupB.front().note;
            ks = getArticulationKeyswitch (first->articulation, false, true);
            hasKeySwitch = true;
        }

        // A switch is written only when it is valid and differs from the last one, K.
        if (hasKeySwitch && ks != -1 && ks != K)
        {
            if ((K == legatoSlideKey || K == hammerOnKey) && ! chordStart)
            {
                // After a hammer-on the switch follows the note; after a slide it is left out.
                if (K == hammerOnKey)
                    addMidiNote (track, 1, ks, switchVelocity, T1 + 20.0, switchVelocity, T1 + 80.0);
            }
            else if (i == 0)
            {
                addMidiNote (track, 1, ks, switchVelocity, T0, switchVelocity, T0 + 60.0);
            }
            else
            {
                // After the first step, the switch goes one tick before T0 so it precedes the
                // step's other events.
                addMidiNote (track, 1, ks, switchVelocity, T0 - 1.0, switchVelocity, T0 + 59.0);
            }
            K = ks;
        }

        // The notes, plain ones first, then the legato ones behind their key switch.
        for (size_t j = 0; j < groupA.size(); ++j)
            exportNoteMidi (track, *groupA[j].note, groupA[j].string, T0, T1, (double) j * spacing, P, chordStart);

        if (! groupB.empty())
        {
            const int lk = groupB.front().note->legato == VKRiffNote::hammerOnPullOff ? hammerOnKey : legatoSlideKey;
            const double a = (double) groupA.size();
            // The legato switch follows the first legato note's type, sits after the plain notes'
            // strum offsets, and becomes K so that the next step writes its own switch again.
            addMidiNote (track, 1, lk, switchVelocity, T0 + a * spacing, switchVelocity, T0 + 60.0 + a * spacing);
            K = lk;
            for (size_t j = 0; j < groupB.size(); ++j)
                exportNoteMidi (track, *groupB[j].note, groupB[j].string, T0, T1, (a + (double) j) * spacing, P, chordStart);
        }

        // End of the step: the swing of this step moves the next one.
        if (began && exportHumanize)
        {
            // The swing drawn for this step moves the next step's times, and a new one is drawn.
            A = P;
            P = swingOffset();
        }
        // Example: with L 120 and no swing, step 1 gets T1 119 and T0 118, and step 2 gets T1 240
        // and T0 239.
        T1 = A + (i + 1) * L - (i == 0 ? 1.0 : 0.0);
        T0 = T1 - 1.0;
    }

    if (track.getNumEvents() > 0)
        addEvent (track, juce::MidiMessage::controllerEvent (1, 20, 1), T0);
    return track;
}

int VKRiffer::exportVelocity (int velocity)
{
    // When the riff is not playing and humanising is off, the velocity passes through unchanged.
    if (! isPlaying() && ! exportHumanize)
        return velocity;
    const auto H = (uint64_t) juce::jlimit (0, 50, (int) velocityHumanise.load (std::memory_order_relaxed));
    const int V = velocityProportion.load (std::memory_order_relaxed);
    // Example: humanise 10, proportion 80 and velocity 100 give 80 ± 10, so 70..90, held to
    // 1..127.
    const int v = (int) (draw() % (2 * H + 1)) - (int) H + velocity * V / 100;
    return juce::jlimit (1, 127, v);
}

void VKRiffer::exportBend (juce::MidiMessageSequence& track, const VKRiffNote& n, double length, double T1)
{
    const auto& points = n.bendPoints;
    if (points.empty())
        return; // a bend type without a curve bends nothing

    bool sent = false;
    int lastValue = noBend;
    double lastTime = 0.0;
    for (int j = 0; j < bendSamples; ++j)
    {
        const double x = j / (double) bendSamples;
        int b;
        // Before the first point and after the last, the curve holds that point's value.
        if (points.front().position >= x)
            b = bendValue (points.front().value);
        else if (x >= points.back().position)
            b = bendValue (points.back().value);
        else
        {
            size_t k = 0;
            // Finds the segment whose end lies beyond x, stopping at the last segment.
            while (k + 2 < points.size() && ! (x < points[k + 1].position))
                ++k;
            const auto& p = points[k];
            const auto& q = points[k + 1];
            // Interpolates on a log(value + 1) scale. Example: values 0 and 2 at positions 0 and 1
            // give, at x 0.5, exp = √3 ≈ 1.732, so 0.732 × 2047 ≈ 1498 and a wheel value of 9690.
            const double level = bendLevel (p) + (bendLevel (q) - bendLevel (p)) * (x - p.position) / (q.position - p.position);
            b = juce::jlimit (0, 16383, (int) ((std::exp (level) - 1.0) * 2047.0) + noBend);
        }
        const double t = std::trunc (x * length + T1);
        // The first sample is always sent; later ones only when the value changes and at least
        // minBendSpacing ticks have passed.
        if (! sent || (b != lastValue && t >= lastTime + minBendSpacing))
        {
            addEvent (track, juce::MidiMessage::pitchWheel (1, b), t);
            sent = true;
            lastValue = b;
            lastTime = t;
        }
    }

    const double end = length + T1 - 1.0;
    // A bend that ends off centre is reset one tick before the note's end.
    if (lastValue != noBend && end != lastTime)
        addEvent (track, juce::MidiMessage::pitchWheel (1, noBend), end);
}

void VKRiffer::exportNoteMidi (juce::MidiMessageSequence& track, const VKRiffNote& n, int s, double keyTime,
                               double noteTime, double strumOffset, double endOffset, bool chordStart)
{
    if (editedRiff == nullptr || s < 0 || s >= numStrings)
        return;

    const int L = VKRiffGrid::stepTicks (editedRiff->timeSignature, editedRiff->quantize);
    const int N = VKRiffGrid::stepsPerMeasure (editedRiff->timeSignature) * editedRiff->measures;
    const bool harmonic = isPalmMuteOrHarmonic (getArticulationAcronyms(), n.articulation, "NH");

    if (exportMode == 1 && exportStringForce && ! harmonic)
    {
        // The last string's key is stringKeyBase, and each lower string index is one key below it.
        const int key = stringKeyBase + s + 1 - numStrings;
        addMidiNote (track, 1, key, switchVelocity, keyTime + strumOffset, switchVelocity, keyTime + strumOffset + 60.0);
    }

    const int open = openStrings != nullptr ? openStrings[s].load (std::memory_order_relaxed) : 0;
    // Harmonics take their pitch from getHarmonicNote; other notes are the open string plus the
    // fret.
    const int pitch = harmonic ? getHarmonicNote (s, n.fret, 0) : open + n.fret;

    int channel = 1;
    // Outside mode 1, each string plays on its own channel, stored 0-based and held to 1..16.
    if (exportMode != 1 && midiGuitarChannels != nullptr)
        channel = juce::jlimit (1, 16, midiGuitarChannels[s] + 1);

    const int velocity = exportVelocity (n.velocity);
    const bool legato = n.legato == VKRiffNote::legatoSlide || n.legato == VKRiffNote::hammerOnPullOff;
    // The strum offset applies in mode 1, at chord starts, or to legato notes; other notes start
    // at T1.
    const double offset = exportMode == 1 || chordStart || legato ? strumOffset : 0.0;

    const int e = (int) std::min<juce::int64> (stepAfter (n), N);
    double endTick;
    // Example: begin 4, end step 8, duration 50 and L 120 give an end tick of 120 × (4 + 4 × 0.5)
    // = 720.
    if (n.duration <= 99 && n.legato == VKRiffNote::noLegato)
        endTick = L * (n.begin + (e - n.begin) * (double) n.duration / 100.0);
    else
        endTick = (double) e * L + (legato ? 10.0 : -2.0);

    addMidiNote (track, channel, pitch, velocity, noteTime + offset, n.offVelocity, endTick + endOffset);
}

// The selected track as a Standard MIDI File for dragging into the host: the notes with the key
// switches this instrument reads as articulations and strings, sustain for strums, pitch bends
// for bends and the tremolo bar, modulation for vibrato.

#include "base/AtomicFile.h"
#include "base/LocalAppInfo.h"
#include "engine/VKUtility.h"
#include "params/KORParameterList.h"
#include "tab/VKTabPlayer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Velocity of every note-off except a key switch's own off.
constexpr int exportOffVelocity = 80;
constexpr int exportKeySwitchVelocity = 30;

// Semitones above the open string for a natural harmonic at frets 3 to 12, looked up at fret minus
// 3; other frets give 0. Fret 12, for example, reads table[9], which is 12.
int harmonicSemitones (int fret)
{
    static constexpr int table[10] = { 31, 0, 24, 0, 19, 0, 28, 0, 0, 12 };
    return fret >= 3 && fret <= 12 ? table[fret - 3] : 0;
}

// Keeps the sign of x and gives 0 for 0; curve interpolates bend points in this space when
// exponential is set.
double signedLog (double x)
{
    return x == 0.0 ? 0.0 : (x > 0 ? 1.0 : -1.0) * std::log (std::abs (x) + 1.0);
}

// Walks the track once, measure by measure and beat by beat, appending to one sequence. T is the
// start time of the next beat and C sits one tick before it. Both advance only in beat(), so beats
// must be visited in order, and the sustain, key-switch and let-ring state carries from beat to
// beat.
class Export
{
public:
    Export (const VKTabSong& s, const VKTabTrack& t, const KORParameterList* list, int keyBase)
        : song (s), track (t), parameters (list), stringKeyBase (keyBase)
    {
        // Parameters 39, 40 and 41 are read once. Without a parameter list the fallbacks apply:
        // full velocity proportion, no humanising, no swing and a single channel.
        byChannel = list != nullptr && list->midiExportByChannel;
        velocityProportion = param (39, 100.0f);
        velocityHumanise = (int) param (40, 0.0f);
        swing = (int) param (41, 0.0f);
        // A song without a positive tempo is taken as 120.
        tempo = s.tempo > 0 ? (double) s.tempo : 120.0;
    }

    juce::MidiMessageSequence run()
    {
        const auto& measures = track.measures;
        for (size_t mi = 0; mi < measures.size(); ++mi)
        {
            const auto& beats = measures[mi].beats;
            // last is the final playable beat, so beat() can flush let-ring notes at the measure's
            // end; beats that are not playable are skipped and add no time.
            int last = -1;
            for (int bi = 0; bi < (int) beats.size(); ++bi)
                if (VKTabPlayer::isPlayableBeat (beats[(size_t) bi]))
                    last = bi;
            for (int bi = 0; bi <= last; ++bi)
                if (VKTabPlayer::isPlayableBeat (beats[(size_t) bi]))
                    beat ((int) mi, bi, bi == last);
        }
        // events is moved out, so one Export yields one sequence.
        return std::move (events);
    }

private:
    float param (int index, float fallback) const
    {
        return parameters != nullptr ? const_cast<KORParameterList*> (parameters)->getParameter (index) : fallback;
    }

    int humanised (int v) const
    {
        const auto h = (uint64_t) std::max (0, velocityHumanise);
        // The spread is uniform in [-h, h]: with humanise 5 it is the random value modulo 11,
        // minus 5. If mapDynamics gives 100 at proportion 50, the result is 45 to 55.
        const int spread = (int) (VKUtility::random() % (2 * h + 1)) - (int) h;
        return (int) ((float) VKTabPlayer::mapDynamics (v) * velocityProportion / 100.0f) + spread;
    }

    static double lengthOf (const VKTabBeat& b)
    {
        // The first beat of a swing pair is lengthened by half and the second shortened by half. A
        // 960-tick first beat lasts 960 * 1.5 / 2 = 720.
        const double f = b.swingPair == 1 ? 1.5 : b.swingPair == 2 ? 0.5 : 1.0;
        return b.voices[0].duration.getTicks() * f / 2.0;
    }

    // Looks for the next playable beat in this measure, then only in the following measure;
    // returns null when neither has one.
    const VKTabBeat* nextBeat (int m, int b) const
    {
        const auto& beats = track.measures[(size_t) m].beats;
        for (int i = b + 1; i < (int) beats.size(); ++i)
            if (VKTabPlayer::isPlayableBeat (beats[(size_t) i]))
                return &beats[(size_t) i];
        if (m + 1 < (int) track.measures.size())
            for (const auto& nb : track.measures[(size_t) m + 1].beats)
                if (VKTabPlayer::isPlayableBeat (nb))
                    return &nb;
        return nullptr;
    }

    int channelOf (int s) const
    {
        if (! byChannel || parameters == nullptr)
            return 1;
        // Tab string s reads slot 9 - s, so string 1 uses midiOutChannels[8]. A stored channel of
        // 0..15 becomes MIDI channel 1..16.
        const int index = std::clamp (9 - s, 0, 8);
        return std::clamp ((int) parameters->midiOutChannels[index], 0, 15) + 1;
    }

    // -1 when the note is left out.
    int pitchOf (const VKTabBeat& b, const VKTabNote& n) const
    {
        // Natural harmonics (type 0) take the open note from OPEN_STRING_NOTES, not from the track
        // tuning, add harmonicSemitones and drop an octave. An open 40 at fret 12 gives 52 - 12 =
        // 40; sums outside 37..95 are left out.
        if (b.hasHarmonic && b.harmonicType == 0)
        {
            if (n.string < 1 || n.string > 9)
                return -1;
            const int open = OPEN_STRING_NOTES[9 - n.string];
            const int sum = open + harmonicSemitones (n.value);
            return sum >= 37 && sum <= 95 ? sum - 12 : -1;
        }
        // Other notes use the track string with the same number: fret plus string value plus capo,
        // kept only within 0..127.
        for (const auto& s : track.strings)
            if (s.number == n.string)
            {
                const int p = n.value + s.value + track.capo;
                return p >= 0 && p <= 127 ? p : -1;
            }
        return -1;
    }

    void add (const juce::MidiMessage& m, double time) { events.addEvent (m, time); }
    void noteOn (int channel, int key, int velocity, double time)
    {
        if (key >= 0 && key <= 127)
            add (juce::MidiMessage::noteOn (channel, key, (juce::uint8) std::clamp (velocity, 1, 127)), time);
    }
    void noteOff (int channel, int key, double time)
    {
        if (key >= 0 && key <= 127)
            add (juce::MidiMessage::noteOff (channel, key, (juce::uint8) exportOffVelocity), time);
    }
    // A key switch is a short note at velocity 30 on channel 1; its off is added directly so it
    // keeps velocity 30 rather than 80.
    void keySwitch (int key, double on, double off)
    {
        noteOn (1, key, exportKeySwitchVelocity, on);
        add (juce::MidiMessage::noteOff (1, key, (juce::uint8) exportKeySwitchVelocity), off);
    }
    void controller (int number, int value, double time)
    {
        add (juce::MidiMessage::controllerEvent (1, number, std::clamp (value, 0, 127)), time);
    }
    void pitchBend (double value, double time)
    {
        // Curves past four quarter tones either way would wrap around in fourteen bits.
        add (juce::MidiMessage::pitchWheel (1, std::clamp ((int) value, 0, 16383)), time);
    }

    // Sends one note-off, for the first held note, two ticks before T and empties the string's
    // list.
    void flushPending (int s)
    {
        auto& list = pending[(size_t) s];
        if (! list.empty())
        {
            noteOff (list.front().channel, list.front().pitch, T - 2);
            list.clear();
        }
    }

    void curve (const std::vector<VKTabBendPoint>& points, double span, bool exponential)
    {
        // A curve must start at position 0; otherwise nothing is emitted.
        if (points.empty() || points.front().position > 0)
            return;
        const int end = points.back().position;
        // q steps to the last point's position, sending a bend every 8 steps at T + span * q /
        // 1200, then centres the wheel at T + span. With points (0,0) and (60,2), linear, q = 30
        // gives x 0.5, v 1 and wheel 10239.
        for (int q = 0;; ++q)
        {
            if (q >= end)
            {
                pitchBend (8192, T + span);
                return;
            }
            if (q % 8 != 0)
                continue;
            size_t i = 0;
            while (i + 2 < points.size() && points[i + 1].position <= q)
                ++i;
            const auto& a = points[i];
            const auto& b = points[i + 1];
            const double x = b.position > a.position ? (double) (q - a.position) / (b.position - a.position) : 1.0;
            const double v = exponential ? std::exp (signedLog (a.value) + (signedLog (b.value) - signedLog (a.value)) * x) - 1.0
                                         : a.value + (b.value - a.value) * x;
            pitchBend (8192 + v * 2047, T + span * q / 1200.0);
        }
    }

    void vibrato (double span, int stepsPerQuarter, int divisor)
    {
        // n is the vibrato length in steps. Every 8 steps a triangle with a 200-step period sets
        // modulation between 0 and 100 * 127 / divisor, which peaks at 127 for beat vibrato and 93
        // for note vibrato. Modulation returns to 0 at T + span.
        const double n = span * stepsPerQuarter / 480.0;
        for (int t = 0; t < n; t += 8)
        {
            const int r = t % 200;
            const int tri = r <= 100 ? r : 200 - r;
            controller (1, tri * 127 / divisor, T + t * 480.0 / stepsPerQuarter);
        }
        controller (1, 0, T + span);
    }

    void beat (int mi, int bi, bool lastOfMeasure)
    {
        const auto& b = track.measures[(size_t) mi].beats[(size_t) bi];
        const auto& notes = b.voices[0].notes;
        const double L = lengthOf (b);
        const auto* nb = nextBeat (mi, bi);
        // When the next playable beat is tied, S spans it too, so bends and vibrato run across the
        // tie.
        const double S = L + (nb != nullptr && nb->hasTie != 0 ? lengthOf (*nb) : 0.0);
        const bool strummed = b.effect.strokeDirection != 0;
        const bool previousStrummed = previous != nullptr && previous->effect.strokeDirection != 0;

        // A rest releases every string's let-ring notes and lifts sustain on the first beat or
        // after a strum.
        if (notes.empty())
        {
            for (int s = 0; s < 9; ++s)
                flushPending (s);
            if (first || previousStrummed)
                controller (64, 1, C);
        }
        else
        {
            // 1. Sustain.
            if (! strummed)
            {
                // An unstrummed beat lifts sustain on the first beat, or, once strums have been
                // seen, when it is untied and follows a strum, a tie or a rest.
                if (first
                    || (strumSeen && b.hasTie == 0 && previous != nullptr
                        && (previousStrummed || previous->hasTie != 0 || previous->voices[0].notes.empty())))
                    controller (64, 1, C);
            }
            else
            {
                // A strum presses sustain unless the previous beat already strummed; step 8 lifts
                // it again.
                if (first || ! previousStrummed)
                    controller (64, 127, C);
                strumSeen = true;
            }

            // 2. Dead-note sound.
            if (b.hasDeadNote)
            {
                int key = -1;
                if (b.effect.slapping)
                {
                    static constexpr int keys[6] = { 102, 101, 103, 89, 92, 90 };
                    // Counts from the track's string count down to the first note's string;
                    // indices outside 0..5 give no sound.
                    const int idx = (int) track.strings.size() - notes.front().string;
                    key = idx >= 0 && idx < 6 ? keys[idx] : -1;
                }
                else
                    key = b.hasGhost ? 91 : 93 + (bi % 4);
                if (key >= 0)
                {
                    noteOn (1, key, std::clamp (humanised (b.deadNoteVelocity), 1, 127), T);
                    noteOff (1, key, T + L - 2);
                }
            }

            // 3. Articulation key switch.
            if (b.hasTie == 0)
            {
                // k starts at 12 and the first matching effect decides; 16 and 17 are the legato
                // keys.
                int k = 12;
                bool legato = false;
                if (b.hasSlide && (b.slideType == slideInFromBelow || b.slideType == slideInFromAbove))
                    k = 15;
                else if (b.hasHarmonic && b.harmonicType == 0)
                    k = 13;
                else if (b.hasPalmMute)
                    k = 14;
                else if (b.hasSlide && (b.slideType == slideShift || b.slideType == slideLegato))
                    k = 16, legato = true;
                else if (b.hasHammer)
                    k = 17, legato = true;

                const int p = currentKey;
                const bool pLegato = p == 16 || p == 17;
                // Entering legato from another non-default key re-sends k after the beat when the
                // previous key was legato; otherwise it sends 12 just before C.
                if (legato && p != -1 && p != 12)
                {
                    if (pLegato)
                        keySwitch (k, C + L, C + L + 60);
                    else
                        keySwitch (12, C - 1, C + 59);
                }
                // After a legato key, or for a strummed legato beat, the switch is postponed:
                // deferred makes the next untied beat send its key even if it is unchanged.
                // currentKey takes k either way.
                if (deferred || p != k)
                {
                    deferred = false;
                    if (pLegato || (legato && strummed))
                        deferred = true;
                    else
                        keySwitch (k, C, C + 60);
                    currentKey = k;
                }
            }

            // 4. Slide out.
            if (b.hasSlide && (b.slideType == slideOutDownwards || b.slideType == slideOutUpwards))
                keySwitch (15, T + L / 2, T + L / 2 + 60);

            // 5. Tremolo bar; 6. beat vibrato.
            if (b.effect.tremoloBar)
                curve (b.effect.tremoloBarPoints, S, false);
            if (b.effect.vibrato)
                vibrato (S, 200, 100);

            // 7. Notes, by string, reversed for a down stroke.
            std::array<const VKTabNote*, 64> order {};
            // At most 64 notes of a beat are played.
            const int count = std::min ((int) notes.size(), (int) order.size());
            for (int i = 0; i < count; ++i)
                order[(size_t) i] = &notes[(size_t) i];
            // The stable sort keeps input order among notes on the same string; stroke direction 2
            // reverses the whole order.
            std::stable_sort (order.begin(), order.begin() + count,
                              [] (const VKTabNote* x, const VKTabNote* y) { return x->string < y->string; });
            if (b.effect.strokeDirection == 2)
                std::reverse (order.begin(), order.begin() + count);

            const double strokeValue = b.effect.strokeValue > 0 ? (double) b.effect.strokeValue : 1.0;
            for (int i = 0; i < count; ++i)
            {
                const auto& n = *order[(size_t) i];
                if (n.tiedDestination || n.effect.deadNote)
                    continue;
                const int pitch = pitchOf (b, n);
                if (pitch < 0 || n.string < 1 || n.string > 9)
                    continue;

                int v = humanised (n.velocity);
                v = v >= 127 ? 126 : std::max (v, 1);
                if (n.effect.accentuated || n.effect.heavyAccentuated)
                    v = 126;
                if (b.effect.popping || (n.effect.harmonic && n.effect.harmonicType != 0))
                    v = 127;
                if (b.hasPalmMute)
                    v /= 2;
                v = std::min (v, 127);

                // Strummed notes are staggered by o: at tempo 120 with 4 notes and stroke value 1,
                // note i starts 1920 / 4 = 480 * i later.
                const double o = strummed ? tempo * (1920.0 / count / strokeValue) / 120.0 * i : 0.0;
                const int s = n.string;
                // A new note on a string first ends that string's let-ring notes.
                flushPending (s - 1);
                if (byChannel)
                    noteOn (channelOf (s), pitch, v, T + o);
                else
                {
                    // On one channel, a key switch from stringKeyBase picks the string one tick
                    // before its note, and each note index adds 2 ticks so switches and notes keep
                    // their order.
                    keySwitch (stringKeyBase - s + 1, C + 2 * i + o, C + 60 + o);
                    noteOn (1, pitch, v, T + 2 * i + o);
                }

                if (n.effect.vibrato)
                    vibrato (S, 400, 136);
                if (n.effect.bend)
                    curve (n.effect.bendPoints, S, true);
            }
        }

        // 8. Finish the beat.
        const auto k = (uint64_t) std::max (0, swing);
        // Swing moves the next beat start by a uniform scatter of up to k half-ticks either way;
        // the first beat's end is pulled back one tick.
        const int scatter = (int) (VKUtility::random() % (2 * k + 1)) - (int) k;
        T = T + L + scatter * 0.5;
        if (first)
        {
            T -= 1;
            first = false;
        }
        // Note-offs come after T moves. Let-ring notes wait on their string, staccato notes end
        // about 60 ticks into the beat, legato notes overlap 20 ticks into the next beat, and
        // others end 2 ticks before it.
        for (const auto& n : notes)
        {
            if (n.tiedOrigin || n.string < 1 || n.string > 9)
                continue;
            const int pitch = pitchOf (b, n);
            if (n.effect.letRing)
            {
                pending[(size_t) n.string - 1].push_back ({ pitch, channelOf (n.string) });
                continue;
            }
            if (pitch < 0)
                continue;
            const bool legatoNote = n.effect.hammer || (n.effect.slide && (n.effect.slideType == slideShift || n.effect.slideType == slideLegato));
            noteOff (channelOf (n.string), pitch, n.effect.staccato ? T - L + 60 : legatoNote ? T + 20 : T - 2);
        }
        C = T - 1;
        if (lastOfMeasure)
            for (int s = 0; s < 9; ++s)
                flushPending (s);
        // After a strum, sustain lifts 60 ticks before the next beat and is pressed again at C if
        // the next beat also strums.
        if (strummed)
        {
            controller (64, 1, C - 60);
            if (nb != nullptr && nb->effect.strokeDirection != 0)
                controller (64, 127, C);
        }
        // The next beat reads previous for its sustain rules.
        previous = &b;
    }

    struct Pending
    {
        int pitch, channel;
    };

    const VKTabSong& song;
    const VKTabTrack& track;
    const KORParameterList* parameters;
    const int stringKeyBase;
    bool byChannel = false;
    float velocityProportion = 100.0f;
    int velocityHumanise = 0, swing = 0;
    double tempo = 120.0;

    juce::MidiMessageSequence events;
    double T = 1.0, C = 0.0;
    bool first = true;
    int currentKey = -1;
    bool deferred = false;
    bool strumSeen = false;
    const VKTabBeat* previous = nullptr;
    // Let-ring notes held per string index 0..8 until they are flushed.
    std::array<std::vector<Pending>, 9> pending;
};
} // namespace

// Exports the currently selected track; a missing song or an out-of-range index gives an empty
// sequence.
juce::MidiMessageSequence VKTabPlayer::buildExportSequence() const
{
    const auto shared = getSong();
    const int t = getCurrentTrackIndex();
    if (shared == nullptr || t < 0 || t >= (int) shared->tracks.size())
        return {};
    return Export (*shared, shared->tracks[(size_t) t], parameterList, stringKeyBase).run();
}

juce::File VKTabPlayer::exportFileFor (const juce::String& storedTitle)
{
    // The folder is fixed under the app's path, so each export of the same title replaces the same
    // file.
    const juce::File folder (LocalAppInfo::getInstance().getVKPath() + "/Temp Mid Tab");
    const auto name = VKTabShownText (storedTitle);
    // A title is the song's, not a path: "../x" must not leave the folder.
    return folder.getChildFile ((name.isEmpty() ? juce::String() : GrwFiles::sanitiseFileName (name)) + ".mid");
}

juce::String VKTabPlayer::generateFile()
{
    const auto shared = getSong();
    if (shared == nullptr)
        return {};
    const auto sequence = buildExportSequence();
    // An empty sequence writes nothing and returns an empty path, as a missing song does.
    if (sequence.getNumEvents() == 0)
        return {};

    const auto file = exportFileFor (shared->title);
    if (! file.getParentDirectory().isDirectory())
        file.getParentDirectory().createDirectory();

    juce::MidiFile midi;
    // 480 ticks per quarter note, matching the 480 used in vibrato timing; the sequence is written
    // as one track of a type-1 file.
    midi.setTicksPerQuarterNote (480);
    midi.addTrack (sequence);
    juce::MemoryOutputStream bytes;
    midi.writeTo (bytes, 1);
    file.deleteFile();
    GrwFiles::writeAtomically (file, bytes.getData(), bytes.getDataSize());
    return file.getFullPathName();
}

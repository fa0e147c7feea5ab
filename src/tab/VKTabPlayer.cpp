/*
 * Plays a loaded tablature song on an instrument as a clock. Each hit plays the current beat,
 * releases the previous one, and steps to the next beat, following repeats, alternate endings and
 * wrap-around. Notes go out as control messages carrying string, fret, velocity and sample group,
 * plus MIDI key switches. Effects that last over time (bends, vibrato, trills, tremolo picking,
 * delayed note-ons and offs, early grace notes) run as pooled VKTabModule clocks, which the player
 * ticks before its own hit and retires when they finish or their beat is released. Songs are read
 * off the audio thread, published under publishLock as serial-numbered entries, and picked up on
 * the audio thread through an atomic pending slot; track, tempo and play requests travel as
 * serial-stamped atomic words that checkAndUpdate applies in a fixed order.
 */
#include "tab/VKTabPlayer.h"

#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "engine/VKMessageClocks.h"
#include "engine/VKUtility.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"
#include "tab/VKTabFileReader.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indices read through parameter(). Without a parameter list these read 0, except
// velocityProportionParameter, which reads 100.
constexpr int loopParameter = 38;
constexpr int velocityProportionParameter = 39;
constexpr int velocityHumaniseParameter = 40;
constexpr int swingParameter = 41;
constexpr int firstTunerParameter = 292;    // 292 - j tunes tab string j
// Dirty flags raised on the controller: the beat flag after each played beat, jump or song
// install, and the song flag after an install.
constexpr int tabBeatFlag = 10;
constexpr int tabSongFlag = 11;
// Velocity used for the key-switch notes sent with sendKey, such as key 12 on and off at each
// untied beat and at stop.
constexpr int playKeySwitchVelocity = 80;
constexpr int noteOffVelocity = 80;

// Snaps six specific velocities to nearby values and passes every other value through unchanged.
// For example, 79 becomes 80, 127 becomes 125, and 100 stays 100.
int dynamicsOf (int v)
{
    switch (v)
    {
        case 31: return 30;
        case 47: return 50;
        case 63: return 60;
        case 79: return 80;
        case 111: return 110;
        case 127: return 125;
        default: return v;
    }
}

// Returns a random integer in [-h, h], where a negative width counts as 0 and so yields 0. For
// example, with h = 3, random() % 7 gives 0..6, and subtracting 3 gives -3..3.
int randomSpread (int halfWidth)
{
    const auto h = (uint64_t) std::max (0, halfWidth);
    return (int) (VKUtility::random() % (2 * h + 1)) - (int) h;
}

// Only these two slide types make the next note on the same string start with key 16 in beatOn.
bool isLegatoSlide (int type) { return type == slideShift || type == slideLegato; }
} // namespace

// Exposes the same velocity snapping that humanizeVel applies, so callers outside the player see
// the same dynamics.
int VKTabPlayer::mapDynamics (int velocity)
{
    return dynamicsOf (velocity);
}

// A result of -1 means no group. As a groupOverride in playNoteOn it leaves the beat's palm-mute
// or tapping group in place, and sendMessage then leaves the message's group unset.
int VKTabPlayer::graceSampleGroup (const VKTabPlayNote& note)
{
    switch (note.graceTransition)
    {
        case 1: return 120 + note.string;   // slide
        case 2:                             // bend
        case 3: return note.string;         // hammer
        default: return -1;
    }
}

// A song tempo of 0 or less falls back to defaultSongTempo. Every beat of every track with a
// positive tempo change adds a (start tick, tempo) pair. The stable sort keeps equal ticks in
// track-then-measure order, so for duplicate ticks tempoAt returns the one read last.
VKTabTempoMap::VKTabTempoMap (const VKTabSong& song)
    : initial (song.tempo > 0 ? (double) song.tempo : (double) VKTabPlayer::defaultSongTempo)
{
    for (const auto& track : song.tracks)
        for (const auto& measure : track.measures)
            for (const auto& beat : measure.beats)
                if (beat.mixTableChange.tempo > 0)
                    changes.emplace_back ((int64_t) beat.start, (double) beat.mixTableChange.tempo);
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });
}

// upper_bound finds the first change strictly after the tick, so the one before it is the last
// change at or before the tick. For example, with changes {(0, 120), (3840, 90)}, tick 3839 gives
// 120 and tick 3840 gives 90. Before the first change, the map's initial tempo is used.
double VKTabTempoMap::tempoAt (int64_t tick) const
{
    const auto after = std::upper_bound (changes.begin(), changes.end(), tick,
                                         [] (int64_t t, const std::pair<int64_t, double>& c) { return t < c.first; });
    return after == changes.begin() ? initial : std::prev (after)->second;
}

// Copies the note and its effect flags into a flat play note. bendPoints holds the address of the
// source note's bend points, so a play note must not outlive the song that holds the source note.
VKTabPlayNote VKTabPlayNote::of (const VKTabNote& n)
{
    VKTabPlayNote p;
    p.string = n.string;
    p.value = n.value;
    p.velocity = n.velocity;
    p.tiedOrigin = n.tiedOrigin;
    p.tiedDestination = n.tiedDestination;
    p.deadNote = n.effect.deadNote;
    p.accentuated = n.effect.accentuated;
    p.heavyAccentuated = n.effect.heavyAccentuated;
    p.harmonic = n.effect.harmonic;
    p.harmonicType = n.effect.harmonicType;
    p.harmonicData = n.effect.harmonicData;
    p.slide = n.effect.slide;
    p.slideType = n.effect.slideType;
    p.hammer = n.effect.hammer;
    p.grace = n.effect.grace;
    p.graceTransition = n.effect.graceTransition;
    p.trillFret = n.effect.trillFret;
    p.vibrato = n.effect.vibrato;
    p.bendPoints = &n.effect.bendPoints;
    return p;
}

//==============================================================================
VKTabPlayer::VKTabPlayer (VKPluginExtAPI* api, VKInstrument* inst, KORParameterList* params, VKPluginController* ctrl)
    : services (api), instrument (inst), parameterList (params), controller (ctrl),
      quarterNotesPerFrame (params != nullptr ? &params->beatsPerFrame : &fallbackIncrement)
{
    // The clock starts unscheduled: interval and unit are -1 and there is no increment until
    // turnOn supplies them, and it follows the host position once running.
    position = 0.0;
    interval = -1.0;
    unit = -1.0;
    increment = nullptr;
    followHost = true;
    // Each pooled module needs this back pointer, because its onHit sends messages, reads capo()
    // and humanises velocities through the player.
    for (auto& m : modulePool)
        m.player = this;
}

VKTabPlayer::~VKTabPlayer()
{
    // Leaving the list here must not play anything: the control module and the parameter list
    // are going away with us.
    silent = true;
    if (instrument != nullptr)
        instrument->removeClock (this);
}

//==============================================================================
// Services.

float VKTabPlayer::parameter (int index) const
{
    // With a list, the value comes straight from it. Without one, tab sync reads 1, so
    // tempoScaleOf returns 1; velocity proportion reads 100, so velocities are not scaled; and
    // loop, swing, humanise and the rest read 0.
    if (parameterList != nullptr)
        return parameterList->getParameter (index);
    switch (index)
    {
        case tabSyncParameter: return 1.0f;
        case velocityProportionParameter: return 100.0f;
        default: return 0.0f;
    }
}

void VKTabPlayer::setParameterFromAudio (int index, float value)
{
    // Dropped while silent, which the destructor sets so that tearing down the clock changes no
    // parameters.
    if (services != nullptr && ! silent)
        services->setParameterFromAudio (index, value);
}

double VKTabPlayer::hostPosition() const
{
    // Without a parameter list, every clock and module starts from position 0.
    return parameterList != nullptr ? parameterList->startPosition : 0.0;
}

float VKTabPlayer::parameterAt (int index, float normalised) const
{
    // Converts a normalised 0..1 value into the parameter's own range. turnOff uses it to put
    // pitch bend back at its normalised centre 0.5 and bend range at normalised 0.1. The result is
    // 0 when the parameter is absent.
    if (parameterList != nullptr && parameterList->params != nullptr && parameterList->params[index] != nullptr)
        return parameterList->params[index]->convertFromNormValue (normalised);
    return 0.0f;
}

void VKTabPlayer::sendMessage (int type, int stringIndex, int fret, int velocity, int sampleGroup, float attackOffset,
                               bool followsBend, bool vibrato)
{
    if (instrument == nullptr || silent)
        return;

    // Only note-on, note-off and choke messages carry a string and fret. Types such as StopAll and
    // ReleaseAll go out with the type alone.
    const bool note = type == VKCtrlMsgType::NoteOn || type == VKCtrlMsgType::NoteOff || type == VKCtrlMsgType::StringChoke;
    // Strings past the instrument's nine and frets off the neck are not played.
    if (note && (stringIndex < 0 || stringIndex >= numStrings || fret < 0 || fret > KORGuitar::numFrets))
        return;

    VKCtrlMsg msg;
    msg.type = type;
    if (note)
    {
        msg.ext.string = stringIndex;
        msg.ext.fret = fret;
    }
    if (type == VKCtrlMsgType::NoteOn)
    {
        // The velocity is clamped to 1..127, so a humanised or scaled velocity of 0 still sends a
        // sounding note-on.
        msg.ext.velocity = std::clamp (velocity, 1, 127);
        // A negative group leaves the message's sampleGroup as constructed, so the instrument's
        // own choice stands.
        if (sampleGroup >= 0)
            msg.ext.sampleGroup = sampleGroup;
        msg.ext.startOffset = attackOffset;
        msg.ext.followsBend = followsBend;
        msg.ext.vibrato = vibrato;
    }
    deliverControlMessage (*instrument, msg);
}

void VKTabPlayer::sendKey (bool on, int key, int velocity)
{
    // Keys outside 0..127 are dropped rather than wrapped, because they would not fit a MIDI data
    // byte.
    if (instrument == nullptr || silent || key < 0 || key > 127)
        return;
    VKMidiEvent event;
    event.byteCount = 3;
    // The event is a three-byte note-on (0x90) or note-off (0x80) on channel 0, marked as not
    // coming from the host.
    event.status = on ? 0x90 : 0x80;
    event.channel = 0;
    event.data1 = (uint8_t) key;
    event.data2 = (uint8_t) std::clamp (velocity, 0, 127);
    event.frame = -1;
    event.fromHost = false;
    event.spareFlag = false;
    event.spareTag = -1;
    deliverMidiEvent (*instrument, event);
}

void VKTabPlayer::raiseBeatFlag()
{
    // Lets the controller refresh beat-dependent display after each beat, jump or song change.
    if (controller != nullptr)
        controller->raiseDirtyFlag (tabBeatFlag);
}

//==============================================================================
// Song structure.

namespace
{
// The reasons a track is refused, in the order they are told. Both isPlayableTrack and
// whyNotPlayable ask this, so they always agree; the audio thread asks isPlayableTrack, which
// this keeps free of building any text.
enum class Refusal
{
    none,
    percussion,
    twelveString,
    grandStaff,
    tooManyStrings,
    noMeasures
};

// The checks run in a fixed order and the first match wins. A track that is both percussion and
// twelve-string reports percussion.
Refusal refusalOf (const VKTabTrack& track)
{
    if (track.percussion)
        return Refusal::percussion;
    if (track.twelveString)
        return Refusal::twelveString;
    if (track.grandStaff)
        return Refusal::grandStaff;
    // Tracks with more strings than this would map to string indices below 0 in numStrings -
    // string, which sendMessage drops.
    if (track.strings.size() > 9)
        return Refusal::tooManyStrings;
    if (track.measures.empty())
        return Refusal::noMeasures;
    return Refusal::none;
}
} // namespace

bool VKTabPlayer::isPlayableTrack (const VKTabTrack& track)
{
    return refusalOf (track) == Refusal::none;
}

juce::String VKTabPlayer::whyNotPlayable (const VKTabTrack& track)
{
    switch (refusalOf (track))
    {
        // An empty string means the track is playable, matching isPlayableTrack returning true.
        case Refusal::none:             return {};
        case Refusal::percussion:       return "a percussion track";
        case Refusal::twelveString:     return "a twelve-string track";
        case Refusal::grandStaff:       return "a grand-staff track";
        case Refusal::tooManyStrings:   return "a track of " + juce::String ((int) track.strings.size()) + " strings, more than nine";
        case Refusal::noMeasures:       return "a track without measures";
    }
    return {};
}

// Returns the beat's length in quarter notes, at 960 ticks per quarter, taken from voice 0 only. A
// swing pair stretches its first beat by 1.5 and shrinks its second by 0.5. For example, two
// eighths of 480 ticks become 0.75 and 0.25, still one quarter in total.
double VKTabPlayer::beatLength (const VKTabBeat& beat)
{
    const double f = beat.swingPair == 1 ? 1.5 : beat.swingPair == 2 ? 0.5 : 1.0;
    return beat.voices[0].duration.getTicks() * f / 960.0;
}

double VKTabPlayer::tempoScaleOf (const VKTabBeat& beat) const
{
    // In step with the host, the host's tempo is the song's.
    if (tempoMap == nullptr || parameter (tabSyncParameter) > 0.5f)
        return 1.0;
    // Outside host sync, the scale is the map's songTempo() over the tempo in force at the beat's
    // start tick. For example, with songTempo() at 120 and a beat at 60, the scale is 2, so the
    // beat takes twice as many host quarters.
    return tempoMap->songTempo() / tempoMap->tempoAt (beat.start);
}

int VKTabPlayer::getNumBars() const
{
    return currentTrack != nullptr ? (int) currentTrack->measures.size() : 0;
}

bool VKTabPlayer::barHasMarker (int bar) const
{
    // A section whose name is empty (only the leading character) is a marker all the same.
    return currentTrack != nullptr && bar >= 0 && bar < getNumBars()
           && currentTrack->measures[(size_t) bar].header.markerName.isNotEmpty();
}

juce::String VKTabPlayer::getBarMarker (int bar) const
{
    // The marker name is passed through VKTabShownText before it is shown. A bar without a marker
    // gives an empty string.
    return barHasMarker (bar) ? VKTabShownText (currentTrack->measures[(size_t) bar].header.markerName) : juce::String();
}

// Returns the index of the first beat at or after from that isPlayableBeat accepts, treating a
// negative from as 0. It returns -1 for a measure out of range or when no such beat exists.
int VKTabPlayer::firstPlayableBeat (int measure, int from) const
{
    if (currentTrack == nullptr || measure < 0 || measure >= getNumBars())
        return -1;
    const auto& beats = currentTrack->measures[(size_t) measure].beats;
    for (int b = std::max (0, from); b < (int) beats.size(); ++b)
        if (isPlayableBeat (beats[(size_t) b]))
            return b;
    return -1;
}

// Searches forward only, with no wrap to measure 0. It returns -1 when no measure from here to the
// end has a playable beat; step and setTrack then retry from 0 themselves.
int VKTabPlayer::nextMeasureWithBeats (int from) const
{
    for (int m = std::max (0, from); m < getNumBars(); ++m)
        if (firstPlayableBeat (m, 0) >= 0)
            return m;
    return -1;
}

const VKTabBeat* VKTabPlayer::beatAt (int measure, int beat) const
{
    if (currentTrack == nullptr || measure < 0 || measure >= getNumBars())
        return nullptr;
    const auto& beats = currentTrack->measures[(size_t) measure].beats;
    return beat >= 0 && beat < (int) beats.size() ? &beats[(size_t) beat] : nullptr;
}

// Looks ahead in score order and only one measure further, ignoring repeats and endings. If the
// next measure has no playable beat at its start of search, the result is null, and beatOn then
// treats the beat as having no tied follower.
const VKTabBeat* VKTabPlayer::nextBeatOf (int measure, int beat) const
{
    const int b = firstPlayableBeat (measure, beat + 1);
    if (b >= 0)
        return beatAt (measure, b);
    const int next = firstPlayableBeat (measure + 1, 0);
    return next >= 0 ? beatAt (measure + 1, next) : nullptr;
}

//==============================================================================
// Clock.

bool VKTabPlayer::actsOnVoicesAtNextTick() const
{
    // Reports activity while not running, when the player's own hit is due, or when any active
    // module expects to act on the next tick.
    if (! running || hitDueAtNextTick())
        return true;
    for (int i = 0; i < numModules; ++i)
        if (modules[(size_t) i]->actsOnVoicesAtNextTick())
            return true;
    return false;
}

bool VKTabPlayer::tick()
{
    // Modules are ticked before the player's own hit, so their effects for this frame land before
    // the next beat starts. A finished or stopped module is turned off and retired. retireModule
    // shifts the list down, so i is not advanced in that case.
    for (int i = 0; i < numModules;)
    {
        auto* m = modules[(size_t) i];
        const bool finished = m->tick();
        if (finished || ! m->running)
        {
            m->turnOff();
            retireModule (*m);
        }
        else
            ++i;
    }
    return VKClock::tick();
}

void VKTabPlayer::setPpqStart (double ppq)
{
    // Every active module gets the same start, so their hit times stay aligned with the player's.
    for (int i = 0; i < numModules; ++i)
        modules[(size_t) i]->setPpqStart (ppq);
    VKClock::setPpqStart (ppq);
}

void VKTabPlayer::turnOn (double newInterval, double newUnit, double* newIncrement, double newStart, bool fireAtStart,
                          bool deleteWhenDone, bool follow)
{
    // A second turnOn while running is ignored, so the beat position and repeat state are not
    // reset.
    if (running)
        return;

    VKClock::turnOn (newInterval, newUnit, newIncrement, newStart, fireAtStart, deleteWhenDone, follow);
    playing.store (true, std::memory_order_relaxed);

    // A user's stop plays the last played beat again.
    if (! repositioned && previousBeatRecord != nullptr)
    {
        currentMeasure = previousMeasure;
        currentBeat = previousBeat;
        currentBeatRecord = previousBeatRecord;
    }
    // repositioned makes the first hit play the current beat without releasing a previous one, and
    // skips the bar-line end and let-ring checks.
    repositioned = true;
    wrapped = false;

    // For tab playback, play mode, auto legato and auto modulation are switched off and bend range
    // is set to its maximum. turnOff restores bend range, auto legato, pitch bend and vibrato, and
    // sets each tuner back to its default.
    setParameterFromAudio (playModeParameter, 0.0f);
    setParameterFromAudio (autoLegatoParameter, 0.0f);
    if (parameterList != nullptr && parameterList->params[bendRangeParameter] != nullptr)
        setParameterFromAudio (bendRangeParameter, parameterList->params[bendRangeParameter]->maxValue);
    setParameterFromAudio (autoModParameter, 0.0f);
    setTuners();
}

// For each song string j, d is the song's open note minus the instrument's open note for string
// numStrings - j. lo starts at 0, so it ends up as the lowest non-positive difference. If any
// string is more than 2 semitones below, every difference is first shifted by the highest
// difference. Only results from -2 to 0 are written to tuner 292 - j. For example, with all
// strings 4 down, every d is -4, the shift is -4, and every tuner is set to 0. With one string 2
// down, there is no shift and that tuner is set to -2.
void VKTabPlayer::setTuners()
{
    if (currentTrack == nullptr)
        return;
    const auto& strings = currentTrack->strings;
    const int n = std::min ((int) strings.size(), numStrings);
    int lo = 0, hi = -100;
    for (int j = 1; j <= n; ++j)
    {
        const int d = strings[(size_t) j - 1].value - OPEN_STRING_NOTES[numStrings - j];
        lo = std::min (lo, d);
        hi = std::max (hi, d);
    }
    const int shift = lo < -2 ? hi : 0;
    for (int j = 1; j <= n; ++j)
    {
        const int d = strings[(size_t) j - 1].value - shift - OPEN_STRING_NOTES[numStrings - j];
        if (d >= -2 && d <= 0)
            setParameterFromAudio (firstTunerParameter - j, (float) d);
    }
}

void VKTabPlayer::turnOff()
{
    if (! running)
        return;

    // The beat played by the last hit is released before StopAll, so let-ring and trill rules
    // still get to send their note-offs.
    if (! repositioned)
        beatOff();
    sendMessage (VKCtrlMsgType::StopAll);
    clearModules();
    sendKey (true, 12, playKeySwitchVelocity);
    sendKey (false, 12, playKeySwitchVelocity);

    setParameterFromAudio (bendRangeParameter, parameterAt (bendRangeParameter, 0.1f));
    setParameterFromAudio (pitchBendParameter, parameterAt (pitchBendParameter, 0.5f));
    setParameterFromAudio (vibratoParameter, 0.0f);
    setParameterFromAudio (autoLegatoParameter, 1.0f);

    running = false;
    playing.store (false, std::memory_order_relaxed);

    // Legato memory and let-ring lists are cleared, so the next start does not send key 16 or key
    // 17, or choke notes that no longer sound.
    for (int k = 0; k < numStrings; ++k)
    {
        lastEffect[(size_t) k].slide = false;
        lastEffect[(size_t) k].hammer = false;
        letRingNotes[(size_t) k].clear();
    }
    if (currentTrack != nullptr)
        for (int j = 1; j <= std::min ((int) currentTrack->strings.size(), numStrings); ++j)
            if (parameterList != nullptr && parameterList->params[firstTunerParameter - j] != nullptr)
                setParameterFromAudio (firstTunerParameter - j, parameterList->params[firstTunerParameter - j]->defaultValue);
}

bool VKTabPlayer::onHit()
{
    // With nothing to play, the clock stops and the play parameter is set back to 0. This is one
    // of the two returns of true; the other is at the song's end. While the song plays, onHit
    // returns false.
    if (song == nullptr || currentTrack == nullptr || currentBeatRecord == nullptr)
    {
        turnOff();
        setParameterFromAudio (tabPlayParameter, 0.0f);
        return true;
    }

    // How far past the beat's time this frame lies: effect clocks count from the beat's time, so
    // that an effect lasting the beat ends with it, not a frame after the next beat.
    const double due = nextHit + hitOffset;
    // hitOvershoot is how far the frame position has gone past the hit's scheduled time start +
    // due × interval × unit. It is clamped at 0, and startModule adds it to each new module's
    // position.
    hitOvershoot = std::max (0.0, position - (start + due * interval * unit));
    const double scale = tempoScaleOf (*currentBeatRecord);
    // Host quarters per song quarter for this beat: the clock's interval times unit, or 1 if
    // unset, times the tempo scale. For example, interval 1, unit 1 and scale 2 give 2, so
    // takeModule doubles every module interval.
    hostQuartersPerQuarter = (interval > 0.0 ? interval * unit : 1.0) * scale;

    // 1. Bar line: the end of the song, or the let-ring notes of the last measure end.
    if (currentBeat == firstPlayableBeat (currentMeasure, 0) && ! repositioned)
    {
        // The song ends only when the last step wrapped, looping is off, and no repeat pass or
        // alternate ending is in progress.
        if (wrapped && parameter (loopParameter) < 0.5f && repeatPass == 0 && endingCount == 0)
        {
            turnOff();
            repositioned = true;
            setParameterFromAudio (tabPlayParameter, 0.0f);
            raiseBeatFlag();
            return true;
        }
        // At a bar line, let-ring notes end unless the head of the list is tied on.
        for (int k = 0; k < numStrings; ++k)
        {
            auto& list = letRingNotes[(size_t) k];
            if (! list.empty() && ! list.notes[0].tiedOrigin)
            {
                sendMessage (VKCtrlMsgType::NoteOff, k, capo() + list.notes[0].value);
                list.clear();
            }
        }
    }
    // wrapped is cleared here, so a wrap counts only at the bar line that immediately follows it.
    wrapped = false;

    // The current beat is struck before the previous one is released. This lets beatOff see that
    // the same note was struck again and skip its release. After a jump, the previous beat is
    // unrelated, so no release happens and repositioned is consumed.
    beatOn();
    if (repositioned)
        repositioned = false;
    else
        beatOff();

    // The beat just played becomes the previous beat. beatOff at the next hit releases it, and
    // turnOn replays it after a stop.
    previousBeatRecord = currentBeatRecord;
    previousMeasure = currentMeasure;
    previousBeat = currentBeat;

    step();

    // The next hit is due one scaled beat later. For example, a 960-tick quarter at scale 1 adds
    // 1.0, and a swung first eighth at scale 2 adds 1.5.
    nextHit += beatLength (*previousBeatRecord) * scale;

    // The swing parameter is read as a half-width in ticks. hitOffset is a fresh random offset of
    // ±g/960 quarter for the next hit only and does not accumulate. For example, g = 20 gives an
    // offset between -0.0208 and +0.0208.
    const int g = (int) parameter (swingParameter);
    hitOffset = randomSpread (g) / 960.0;

    // Grace notes of the next beat that come before it, unless the song ends there.
    const bool ends = wrapped && parameter (loopParameter) < 0.5f && repeatPass == 0 && endingCount == 0;
    if (! ends && currentBeatRecord != nullptr)
        startGracesBefore (*currentBeatRecord, (nextHit + hitOffset - due) * (interval > 0.0 ? interval * unit : 1.0));

    raiseBeatFlag();
    return false;
}

void VKTabPlayer::step()
{
    const auto& measures = currentTrack->measures;
    const int count = (int) measures.size();

    // Within a measure, the next playable beat is taken and repeat state is left alone.
    const int next = firstPlayableBeat (currentMeasure, currentBeat + 1);
    if (next >= 0)
    {
        currentBeat = next;
        currentBeatRecord = beatAt (currentMeasure, currentBeat);
        return;
    }

    const auto& header = measures[(size_t) currentMeasure].header;
    // repeatClose counts the jumps back. With repeatClose 2, passes 0 and 1 return to the nearest
    // repeatOpen, or to measure 0 if there is none, and pass 2 goes on.
    if (repeatPass < header.repeatClose)
    {
        int m = currentMeasure;
        while (m > 0 && ! measures[(size_t) m].header.repeatOpen)
            --m;
        currentMeasure = m;
        ++repeatPass;
    }
    else if (currentMeasure >= count - 1)
    {
        // Past the last measure, the song wraps and its repeat state is reset. onHit decides at
        // the next bar line whether to stop.
        currentMeasure = 0;
        repeatPass = endingCount = 0;
        wrapped = true;
    }
    else
    {
        ++currentMeasure;
        // Tests whether bit endingCount is set in an ending mask. The 0..30 bounds keep the shift
        // inside an int. For example, with endingCount 0, mask 0b01 is taken and the count becomes
        // 1. On the next pass that measure is skipped, and the search looks for a mask with bit 1
        // set.
        const auto ending = [this] (int mask) { return endingCount >= 0 && endingCount < 31 && (mask & (1 << endingCount)) != 0; };
        const int mask = measures[(size_t) currentMeasure].header.repeatAlternative;
        // A non-zero mask marks an alternate ending. If it is not for this pass, the search moves
        // forward until a measure whose mask matches, a measure right after a repeat close, which
        // is taken without counting an ending, or the end of the song, which wraps.
        if (mask != 0)
        {
            if (ending (mask))
                ++endingCount;
            else
                for (int k = currentMeasure + 1;; ++k)
                {
                    if (k >= count)
                    {
                        currentMeasure = 0;
                        repeatPass = endingCount = 0;
                        wrapped = true;
                        break;
                    }
                    if (ending (measures[(size_t) k].header.repeatAlternative))
                    {
                        currentMeasure = k;
                        ++endingCount;
                        break;
                    }
                    if (measures[(size_t) k - 1].header.repeatClose > 0)
                    {
                        currentMeasure = k;
                        break;
                    }
                }
        }
        // Entering a repeat-open measure starts a new repeated section with fresh counters.
        if (measures[(size_t) currentMeasure].header.repeatOpen)
            repeatPass = endingCount = 0;
    }

    // A measure without beats is passed over; past the last one with beats the song starts over.
    int m = nextMeasureWithBeats (currentMeasure);
    if (m < 0)
    {
        m = nextMeasureWithBeats (0);
        repeatPass = endingCount = 0;
        wrapped = true;
    }
    // If no measure anywhere has beats, measure 0 is used with beat -1. beatAt then returns null,
    // and the next onHit stops at its first check.
    currentMeasure = std::max (m, 0);
    currentBeat = firstPlayableBeat (currentMeasure, 0);
    currentBeatRecord = beatAt (currentMeasure, currentBeat);
}

bool VKTabPlayer::jumpToBeat (int measure, int beat)
{
    // Installing first makes the jump land in the newest song, not in the one about to be
    // replaced.
    installPending();
    if (song == nullptr || currentTrack == nullptr || beatAt (measure, beat) == nullptr)
        return false;
    const int b = firstPlayableBeat (measure, beat);
    if (b < 0)
        return false;

    // A running clock is restarted at the host position with the same interval. turnOff first
    // releases sound and modules, so nothing from the old position keeps playing.
    if (running)
    {
        const double ratio = interval;
        turnOff();
        VKClock::turnOff();
        turnOn (ratio, 1.0, quarterNotesPerFrame, hostPosition(), true, false, true);
    }

    currentMeasure = measure;
    currentBeat = b;
    currentBeatRecord = beatAt (measure, b);
    repositioned = true;
    wrapped = false;
    // Counters reset at the song's first playable beat or at a repeat open. Anywhere else, the
    // current pass and ending are kept.
    if ((measure == 0 && b == firstPlayableBeat (0, 0)) || currentTrack->measures[(size_t) measure].header.repeatOpen)
        repeatPass = endingCount = 0;
    // A stored request packs the measure in the top 32 bits, the pass in bits 16..31 and the
    // ending in bits 0..15, each as a 16-bit signed value. It applies only when the jump lands in
    // that measure. The compare-exchange consumes it once, and leaves any newer request that was
    // stored in between.
    auto restore = repeatsToRestore.load (std::memory_order_acquire);
    if (restore != noRepeatsToRestore && (int) (uint32_t) (restore >> 32) == measure
        && repeatsToRestore.compare_exchange_strong (restore, noRepeatsToRestore, std::memory_order_acq_rel))
    {
        repeatPass = (int) (int16_t) (uint16_t) (restore >> 16);
        endingCount = (int) (int16_t) (uint16_t) restore;
    }
    raiseBeatFlag();
    return true;
}

//==============================================================================
// Beat playback.

int VKTabPlayer::humanizeVel (int velocity)
{
    // The velocity is snapped and scaled by proportion/100, then a random spread of ± the humanise
    // parameter is added and the result is clamped to 1..127. For example, proportion 100,
    // velocity 79 and humanise 5 give 75..85, while proportion 50 gives 35..45.
    const float proportion = parameter (velocityProportionParameter);
    const int a = (int) (proportion / 100.0f * (float) dynamicsOf (velocity));
    const int result = a + randomSpread ((int) parameter (velocityHumaniseParameter));
    return std::clamp (result, 1, 127);
}

void VKTabPlayer::simpleNoteOn (const VKTabPlayNote& note)
{
    simpleNoteOn (note, currentBeatRecord);
}

void VKTabPlayer::simpleNoteOn (const VKTabPlayNote& note, const VKTabBeat* beat)
{
    playNoteOn (note, beat, -1);
}

void VKTabPlayer::playNoteOn (const VKTabPlayNote& note, const VKTabBeat* beat, int groupOverride)
{
    // The capo adds to the tab fret. Negative frets, frets past the neck and dead notes send
    // nothing.
    const int fret = capo() + note.value;
    if (note.value < 0 || fret > KORGuitar::numFrets || note.deadNote)
        return;

    const int s = note.string;
    int velocity = humanizeVel (note.velocity);
    int group = -1;
    float attack = 0.0f;
    if (beat != nullptr)
    {
        // A fade-in sets the note-on's start offset to 2. A palm mute selects group 36 + string.
        // Tapping on a fretted note takes precedence with group = string. An explicit override
        // wins over both.
        if (beat->effect.fadeIn)
            attack = 2.0f;
        if (beat->hasPalmMute)
            group = 36 + s;
        if (beat->effect.tapping && note.value > 0)
            group = s;
    }
    if (groupOverride >= 0)
        group = groupOverride;
    // Accents and full velocity are capped at 126, which leaves 127 to mark the non-natural
    // harmonics below.
    if (note.accentuated || note.heavyAccentuated || velocity == 127)
        velocity = 126;

    if (note.harmonic)
    {
        // A natural harmonic without capo sounds only at frets 3, 5, 7, 9 and 12 and is dropped
        // elsewhere. Other harmonic types, or any harmonic with a capo, go out at velocity 127.
        if (note.harmonicType == 0 && capo() == 0)
        {
            if (note.value != 3 && note.value != 5 && note.value != 7 && note.value != 9 && note.value != 12)
                return;
        }
        else
            velocity = 127;
    }
    // The control module marks only keyboard notes for the bender and the vibrato; a tab note
    // follows them when its own bend or vibrato, or its beat's tremolo bar or vibrato, drives them.
    bool bends = (note.bendPoints != nullptr && ! note.bendPoints->empty()) || (beat != nullptr && beat->effect.tremoloBar);
    bool vibrates = note.vibrato || (beat != nullptr && beat->effect.vibrato);
    // The tie look-ahead runs only for notes of the beat now being played, where currentMeasure
    // and currentBeat give its place in the score.
    if (note.tiedOrigin && beat != nullptr && beat == currentBeatRecord)
        tieContinuation (note, bends, vibrates);
    // Tab string s maps to instrument string numStrings - s, so tab string 1 is index numStrings -
    // 1.
    sendMessage (VKCtrlMsgType::NoteOn, numStrings - s, fret, velocity, group, attack, bends, vibrates);
}

void VKTabPlayer::tieContinuation (const VKTabPlayNote& note, bool& bends, bool& vibrates) const
{
    // The notes a tie goes on into, a few beats ahead in the score at most.
    int m = currentMeasure, b = currentBeat;
    // The walk runs at most 16 beats in score order, ignoring repeats, and stops early once both
    // flags are set. It ends at the end of the song, at an empty untied beat, at a note on this
    // string that is not a tie destination, or at a tie destination that ties no further. Beats
    // with no note on the string are passed over.
    for (int hops = 0; hops < 16 && ! (bends && vibrates); ++hops)
    {
        int next = firstPlayableBeat (m, b + 1);
        if (next < 0)
        {
            m = nextMeasureWithBeats (m + 1);
            if (m < 0)
                return;
            next = firstPlayableBeat (m, 0);
        }
        b = next;
        const auto* beat = beatAt (m, b);
        if (beat == nullptr)
            return;
        if (beat->voices[0].notes.empty() && beat->hasTie == 0)
            return;
        for (const auto& n : beat->voices[0].notes)
            if (n.string == note.string)
            {
                if (! n.tiedDestination)
                    return;
                bends = bends || (n.effect.bend && ! n.effect.bendPoints.empty()) || beat->effect.tremoloBar;
                vibrates = vibrates || n.effect.vibrato || beat->effect.vibrato;
                if (! n.tiedOrigin)
                    return;
                break;
            }
    }
}

VKTabModule* VKTabPlayer::takeModule (VKTabModule::Kind kind, const VKTabPlayNote& note, double clockInterval)
{
    // Module intervals are given in song quarters and converted with the ratio set by the last
    // onHit, so they follow both the clock interval and the tempo map.
    return startModule (kind, note, clockInterval * hostQuartersPerQuarter);
}

void VKTabPlayer::startGracesBefore (const VKTabBeat& beat, double hostQuartersLeft)
{
    // Like onHit's ratio, this uses this beat's tempo scale, because the grace notes belong to the
    // beat they lead into.
    const double perQuarter = (interval > 0.0 ? interval * unit : 1.0) * tempoScaleOf (beat);
    for (const auto& n : beat.voices[0].notes)
    {
        const auto& e = n.effect;
        const int k = numStrings - n.string;
        // Only early grace notes are scheduled here. On-beat graces, tie destinations and strings
        // outside the instrument are handled by beatOn or not at all.
        if (! e.grace || e.graceOnBeat || n.tiedDestination || k < 0 || k >= numStrings)
            continue;
        // The grace note's own length, as for one on the beat: 1/16, 1/32 or 1/64.
        const double length = e.graceDuration == 3 ? 0.25 : e.graceDuration == 2 ? 0.125 : 0.0625;
        auto grace = VKTabPlayNote::of (n);
        grace.value = e.graceFret;
        grace.velocity = e.graceVelocity;
        grace.deadNote = e.graceDead;
        // The grace fires its own length before the next beat, clamped at 0. For example, with 1.0
        // host quarter left, graceDuration 2 (0.125 quarter) and perQuarter 1, it fires 0.875 host
        // quarters after this hit. step has already moved currentBeatRecord to the next beat, so
        // the module is tagged with that beat, and beatOff at the next hit leaves it alone.
        startModule (VKTabModule::graceNote, grace, std::max (0.0, hostQuartersLeft - length * perQuarter));
    }
}

VKTabModule* VKTabPlayer::startModule (VKTabModule::Kind kind, const VKTabPlayNote& note, double clockInterval)
{
    // When the pool is full, the refusal is counted and null returned. Callers that must sound a
    // note fall back to simpleNoteOn, and the others simply skip the effect.
    if (numModules >= modulePoolSize)
    {
        modulesRefused.fetch_add (1, std::memory_order_relaxed);
        return nullptr;
    }
    for (auto& m : modulePool)
        if (! m.inUse)
        {
            m.inUse = true;
            m.kind = kind;
            m.note = note;
            m.beat = currentBeatRecord;
            m.sounding = false;
            m.upward = false;
            m.hitOffset = 0.0;
            // fireAtStart is false, so the module's first hit comes one interval after the host
            // position. Adding hitOvershoot makes that interval count from the beat's due time
            // rather than from this frame.
            m.turnOn (clockInterval, 1.0, quarterNotesPerFrame, hostPosition(), false, false, true);
            m.position += hitOvershoot;
            modules[(size_t) numModules++] = &m;
            return &m;
        }
    modulesRefused.fetch_add (1, std::memory_order_relaxed);
    return nullptr;
}

// The entries after the module shift down, so the list stays packed and in start order. The module
// goes back to the pool even if it was not in the list.
void VKTabPlayer::retireModule (VKTabModule& module)
{
    for (int i = 0; i < numModules; ++i)
        if (modules[(size_t) i] == &module)
        {
            for (int j = i + 1; j < numModules; ++j)
                modules[(size_t) j - 1] = modules[(size_t) j];
            modules[(size_t) --numModules] = nullptr;
            break;
        }
    module.running = false;
    module.inUse = false;
}

void VKTabPlayer::clearModules()
{
    // Modules are taken from the back, so retireModule never has to shift entries.
    while (numModules > 0)
    {
        auto& m = *modules[(size_t) numModules - 1];
        m.turnOff();
        retireModule (m);
    }
}

bool VKTabPlayer::noteOfBeatOnString (const VKTabBeat& beat, int string, int fret) const
{
    // Only voice 0 is searched, as everywhere else in playback.
    for (const auto& n : beat.voices[0].notes)
        if (n.string == string && n.value == fret)
            return true;
    return false;
}

void VKTabPlayer::beatOn()
{
    const auto& beat = *currentBeatRecord;
    const auto& notes = beat.voices[0].notes;
    const int c = capo();

    // 1. Expression from earlier beats ends at an untied beat.
    if (beat.hasTie == 0 && ! repositioned)
    {
        setParameterFromAudio (pitchBendParameter, parameterAt (pitchBendParameter, 0.5f));
        setParameterFromAudio (vibratoParameter, 0.0f);
    }

    // 2. A rest.
    if (notes.empty())
    {
        // A rest that is tied, or is the first beat after repositioning, changes nothing.
        if (beat.hasTie != 0 || repositioned)
            return;
        // Key 92 at velocity 30 is sent when a rest follows a strummed beat and is not strummed
        // itself.
        if (previousBeatRecord != nullptr && previousBeatRecord->effect.strokeDirection != 0 && beat.effect.strokeDirection == 0)
            sendKey (true, 92, 30);
        for (int k = 0; k < numStrings; ++k)
        {
            lastEffect[(size_t) k].slide = false;
            lastEffect[(size_t) k].hammer = false;
            auto& list = letRingNotes[(size_t) k];
            if (! list.empty())
            {
                if (! list.notes[0].tiedOrigin)
                    sendMessage (VKCtrlMsgType::NoteOff, k, c + list.notes[0].value);
                list.clear();
            }
        }
        return;
    }

    // 3. Let-ring bookkeeping.
    for (const auto& n : notes)
    {
        if (n.effect.deadNote)
            continue;
        const int k = numStrings - n.string;
        if (k < 0 || k >= numStrings)
            continue;
        auto& list = letRingNotes[(size_t) k];
        // A new note on a string with ringing notes chokes them, unless the string's last note was
        // a hammer or slide. A tie destination continues without a choke, but the list is still
        // emptied.
        if (! list.empty() && ! lastEffect[(size_t) k].hammer && ! lastEffect[(size_t) k].slide)
        {
            if (! n.tiedDestination)
                sendMessage (VKCtrlMsgType::StringChoke, k, c + list.notes[0].value);
            list.clear();
        }
        if (n.effect.letRing)
            list.push (VKTabPlayNote::of (n));
    }

    // 4. Articulation key switches.
    if (beat.hasTie == 0)
    {
        // Every untied beat starts with key 12 pressed and released. Keys 15 and 13 are sent as
        // note-ons only and stay held until turnOff's StopAll or a later release. Key 14 is
        // pressed and released like key 12.
        sendKey (true, 12, playKeySwitchVelocity);
        sendKey (false, 12, playKeySwitchVelocity);
        if (beat.hasSlide && beat.slideType == slideInFromBelow)
        {
            sendMessage (VKCtrlMsgType::ReleaseAll);
            sendKey (true, 15, playKeySwitchVelocity);
        }
        if (beat.hasHarmonic)
            sendKey (true, 13, playKeySwitchVelocity);
        if (beat.hasPalmMute)
        {
            sendKey (true, 14, playKeySwitchVelocity);
            sendKey (false, 14, playKeySwitchVelocity);
        }
    }

    // 5. Effect clocks of the beat.
    const double d = beatLength (beat);
    // span covers this beat plus the next one when that one is tied, so a bend or tremolo bar can
    // last through the tie.
    const auto* next = nextBeatOf (currentMeasure, currentBeat);
    const double span = d + (next != nullptr && next->hasTie != 0 ? beatLength (*next) : 0.0);
    const int ticks = beat.voices[0].duration.getTicks();
    // p is the fraction of the beat at which slides out start: 0.5 up to a quarter, 0.25 from a
    // half, linear in between. For example, 1440 ticks gives 0.5 - 0.25 × 0.5 = 0.375.
    const double p = ticks <= 960 ? 0.5 : ticks >= 1920 ? 0.25 : 0.5 - 0.25 * (ticks - 960) / 960.0;

    if (beat.effect.tremoloBar && ! beat.effect.tremoloBarPoints.empty())
    {
        VKTabPlayNote n;
        n.bendPoints = &beat.effect.tremoloBarPoints;
        // Bend modules hit every span/1200 quarters, and bendHit compares its hit count with the
        // bend point positions.
        takeModule (VKTabModule::bend, n, span / 1200.0);
    }
    if (beat.effect.vibrato)
    {
        VKTabPlayNote n;
        n.vibrato = true;
        // Beat vibrato hits every 0.005 quarter and note vibrato every 0.0025. vibratoHit updates
        // only every 8th hit, over a 200-hit cycle.
        takeModule (VKTabModule::beatVibrato, n, 0.005);
    }
    if (beat.hasSlide && beat.slideType == slideOutDownwards)
    {
        VKTabPlayNote n;
        n.slide = true;
        n.slideType = slideOutDownwards;
        takeModule (VKTabModule::noteOn, n, p * d);
    }

    // 6. Effect clocks of the notes.
    for (const auto& n : notes)
    {
        const auto& e = n.effect;
        const auto pn = VKTabPlayNote::of (n);
        if (e.bend && ! e.bendPoints.empty())
            takeModule (VKTabModule::bend, pn, span / 1200.0);
        if (e.vibrato)
            takeModule (VKTabModule::noteVibrato, pn, 0.0025);
        // A slide out upwards plays a target fret 0.1 quarter after p × d and releases it 0.1
        // quarter later. The target is 24 near the top of the neck, and the note's fret plus 4
        // otherwise.
        if (e.slide && e.slideType == slideOutUpwards && n.value > 0 && c + n.value <= 23)
        {
            auto target = pn;
            target.value = c + n.value >= 21 ? 24 : n.value + 4;
            target.slide = true;
            target.grace = false;
            takeModule (VKTabModule::noteOn, target, p * d + 0.1);
            takeModule (VKTabModule::noteOff, target, p * d + 0.2);
        }
    }

    // 7. The dead-note sound of the beat.
    if (beat.hasDeadNote)
    {
        const int velocity = humanizeVel (beat.deadNoteVelocity);
        int key = -1;
        if (beat.effect.slapping)
        {
            static constexpr int slapKeys[6] = { 102, 101, 103, 89, 92, 90 };
            // The slap table is indexed by the song's string count minus the first note's string.
            // Indices outside the table give no key.
            const int i = currentTrack != nullptr ? (int) currentTrack->strings.size() - notes.front().string : -1;
            // A string past the table has no slap sound.
            key = i >= 0 && i < 6 ? slapKeys[i] : -1;
        }
        else if (beat.hasGhost)
            key = 91;
        else
            key = 93 + (currentBeat % 4);
        if (key >= 0)
            sendKey (true, key, velocity);
    }

    // 8. Note-ons.
    for (const auto& n : notes)
    {
        // Tie destinations keep the note that is already sounding and strike nothing.
        if (n.tiedDestination)
            continue;
        const int k = numStrings - n.string;
        if (k < 0 || k >= numStrings)
            continue;
        const auto& e = n.effect;
        const auto pn = VKTabPlayNote::of (n);

        const bool slidesOut = e.slide && (e.slideType == slideOutDownwards || e.slideType == slideOutUpwards);
        // Trill, tremolo picking and staccato are skipped for notes that slide out, because those
        // notes already have slide modules.
        if (! slidesOut)
        {
            if (e.trill && ! e.harmonic)
                if (auto* m = takeModule (VKTabModule::trill, pn, e.trillDuration.getTicks() / 960.0))
                    m->upward = e.trillFret > n.value;
            if (e.tremoloPicking)
                takeModule (VKTabModule::tremoloPicking, pn, e.tremoloPickingDuration.getTicks() / 960.0);
            if (e.staccato)
                takeModule (VKTabModule::noteOff, pn, 0.0625);
        }

        // Legato entry looks at what the string played last: key 17 after a hammer, key 16 after a
        // legato slide. Both use the raw tab velocity.
        const auto& before = lastEffect[(size_t) k];
        if (before.hammer)
            sendKey (true, 17, n.velocity);
        else if (before.slide && isLegatoSlide (before.slideType))
            sendKey (true, 16, n.velocity);

        // A slide in from above strikes the higher fret now and the real note 0.1 quarter later,
        // or at once if the pool is full.
        if (e.slide && e.slideType == slideInFromAbove && n.value > 0 && c + n.value <= 23)
        {
            sendMessage (VKCtrlMsgType::NoteOn, k, c + n.value >= 21 ? 24 : c + n.value + 4, humanizeVel (n.velocity));
            if (takeModule (VKTabModule::noteOn, pn, 0.1) == nullptr)
                simpleNoteOn (pn);
            continue;
        }

        // A grace note before the beat has sounded already; the note follows it.
        if (e.grace && ! e.graceOnBeat)
        {
            playNoteOn (pn, currentBeatRecord, graceSampleGroup (pn));
            continue;
        }

        // An on-beat grace sounds now, as key 93 if dead, and delays the main note by the grace's
        // length: 0.25, 0.125 or 0.0625 quarter.
        if (e.grace && e.graceOnBeat)
        {
            if (e.graceDead)
                sendKey (true, 93, humanizeVel (e.graceVelocity));
            else
                sendMessage (VKCtrlMsgType::NoteOn, k, c + e.graceFret, humanizeVel (e.graceVelocity));
            const double delay = e.graceDuration == 3 ? 0.25 : e.graceDuration == 2 ? 0.125 : 0.0625;
            if (takeModule (VKTabModule::noteOn, pn, delay) == nullptr)
                simpleNoteOn (pn);
            continue;
        }

        simpleNoteOn (pn);
    }

    // 9. What each string played last, for the legato entry of the next note.
    for (const auto& n : notes)
    {
        const int k = numStrings - n.string;
        if (k < 0 || k >= numStrings)
            continue;
        // Every note on a valid string overwrites its string's record, dead notes included.
        lastEffect[(size_t) k] = { n.effect.slide, n.effect.slideType, n.effect.hammer };
    }
}

void VKTabPlayer::beatOff()
{
    const auto* previous = previousBeatRecord;
    const auto* current = currentBeatRecord;
    // Nothing was struck by an empty or missing previous beat, so there is nothing to release.
    if (previous == nullptr || previous->voices[0].notes.empty())
        return;
    const int c = capo();

    for (const auto& n : previous->voices[0].notes)
    {
        const int k = numStrings - n.string;

        // 1. Effect clocks of the earlier beat end with it.
        if (! n.tiedOrigin)
            for (int i = 0; i < numModules;)
            {
                auto& m = *modules[(size_t) i];
                const bool belongs = m.beat != current
                                     && (m.note.string == n.string || m.kind == VKTabModule::beatVibrato
                                         || m.kind == VKTabModule::noteVibrato || m.kind == VKTabModule::bend);
                if (! belongs)
                {
                    ++i;
                    continue;
                }
                // A trill that ended on its trill fret releases that fret, unless the new beat
                // holds the same fret on that string.
                if (m.kind == VKTabModule::trill && m.sounding
                    && ! (current != nullptr && noteOfBeatOnString (*current, n.string, m.note.trillFret)))
                    sendMessage (VKCtrlMsgType::NoteOff, k, c + m.note.trillFret);
                m.turnOff();
                retireModule (m);
            }

        // 2. The same note struck again goes on without a release, unless the beat is strummed.
        bool again = false;
        // The same string, fret and harmonic data struck again, not dead, on an unstrummed beat,
        // is not released. beatOn has just struck it again.
        if (current != nullptr && current->effect.strokeDirection == 0)
            for (const auto& cn : current->voices[0].notes)
                if (cn.string == n.string && cn.value == n.value && cn.effect.harmonicData == n.effect.harmonicData
                    && ! cn.effect.deadNote)
                    again = true;
        if (again)
            continue;

        // 3. Release; a let-ring note at the head of its list is released by the let-ring rules.
        if (k < 0 || k >= numStrings || n.tiedOrigin || n.effect.deadNote)
            continue;
        const auto& list = letRingNotes[(size_t) k];
        // A let-ring note at the head of its list is left to the let-ring rules.
        if (list.empty() || list.notes[0].value != n.value)
            sendMessage (VKCtrlMsgType::NoteOff, k, c + n.value);
    }
}

//==============================================================================
// Effect clocks.

bool VKTabModule::onHit()
{
    // Everything goes through the player, so its silent flag, capo and range checks apply to
    // module output too.
    auto& p = *player;
    const int s = note.string;
    const int k = VKTabPlayer::numStrings - s;
    const int c = p.capo();

    switch (kind)
    {
        case noteOn:
        {
            // A downward slide out sends only key 27, humanised, and finishes.
            if (note.slide && note.slideType == slideOutDownwards)
            {
                p.sendKey (true, 27, p.humanizeVel (note.velocity));
                return true;
            }
            int group = -1;
            // Upward slides out use group 120 + string and slides in from above use 85 + string. A
            // grace replaces either with graceSampleGroup, which may be -1 for no group.
            if (note.slide && note.slideType == slideOutUpwards)
                group = 120 + s;
            else if (note.slide && note.slideType == slideInFromAbove)
                group = 85 + s;
            if (note.grace)
                group = VKTabPlayer::graceSampleGroup (note);
            p.sendMessage (VKCtrlMsgType::NoteOn, k, c + note.value, p.humanizeVel (note.velocity), group);
            return true;
        }

        case graceNote:
            if (note.deadNote)
                p.sendKey (true, 93, p.humanizeVel (note.velocity));
            else
                p.sendMessage (VKCtrlMsgType::NoteOn, k, c + note.value, p.humanizeVel (note.velocity));
            return true;

        case noteOff:
            p.sendMessage (VKCtrlMsgType::NoteOff, k, c + note.value);
            return true;

        case trill:
        {
            // Each hit flips between the trill fret and the main fret, starting with the trill
            // fret. The higher of the two gets group = string and the lower string + 45. For
            // example, when the trill fret is above the note, the first hit plays it with group s
            // and the second plays the note with s + 45. The module keeps running until beatOff or
            // clearModules ends it.
            sounding = ! sounding;
            const int fret = sounding ? note.trillFret : note.value;
            const bool higher = (upward && sounding) || (! upward && ! sounding);
            p.sendMessage (VKCtrlMsgType::NoteOn, k, c + fret, p.humanizeVel (note.velocity), higher ? s : s + 45);
            nextHit += 1.0;
            return false;
        }

        case tremoloPicking:
        {
            static constexpr int velocities[16] = { 60, 50, 40, 50, 30, 20, 10, 20, 50, 40, 50, 60, 70, 80, 90, 80 };
            auto copy = note;
            // The hit count nextHit - 1 walks a 16-step velocity cycle. simpleNoteOn then
            // humanises each value, so the table is scaled by the proportion parameter.
            copy.velocity = velocities[(int64_t) (nextHit - 1.0) % 16];
            p.simpleNoteOn (copy, beat);
            nextHit += 1.0;
            return false;
        }

        case bend:
            return bendHit();

        case beatVibrato:
        case noteVibrato:
            return vibratoHit();
    }
    return true;
}

bool VKTabModule::bendHit()
{
    if (note.bendPoints == nullptr || note.bendPoints->empty())
        return true;
    const auto& points = *note.bendPoints;
    // t is the hit count. The bend searches for the point segment containing t. At or past the
    // last point it sets that point's value and finishes, and if t lies before every point, no
    // segment matches and it finishes too.
    const auto t = (int64_t) nextHit;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (points[i].position > t)
            continue;
        if (i + 1 == points.size())
        {
            player->setParameterFromAudio (pitchBendParameter, std::clamp (points[i].value / 24.0f, -1.0f, 1.0f));
            return true;
        }
        if (t < points[i + 1].position)
        {
            // Between points, the value is updated only every 8th hit, on a signed logarithmic
            // scale, divided by 24 and clamped to ±1. For example, from 0 to 8 at q = 0.5, lg(8) =
            // ln 9 ≈ 2.197, half of that is ≈ 1.099, exp(1.099) - 1 = 2, and the parameter becomes
            // 2/24 ≈ 0.083.
            if (t % 8 == 0)
            {
                const auto lg = [] (double x) { return x == 0.0 ? 0.0 : (x > 0 ? 1.0 : -1.0) * std::log (std::abs (x) + 1.0); };
                const double a = points[i].value, b = points[i + 1].value;
                const double q = (double) (t - points[i].position) / (double) (points[i + 1].position - points[i].position);
                const double v = std::exp (lg (a) + (lg (b) - lg (a)) * q) - 1.0;
                player->setParameterFromAudio (pitchBendParameter, std::clamp ((float) v / 24.0f, -1.0f, 1.0f));
            }
            nextHit += 1.0;
            return false;
        }
    }
    return true;
}

bool VKTabModule::vibratoHit()
{
    const auto t = (int64_t) nextHit;
    // Every 8th hit writes a triangle that rises from 0 to 100 over 100 hits and falls back over
    // the next 100, scaled to at most 1.0 for beat vibrato and 0.74 for note vibrato. For example,
    // t = 150 gives 50, or 0.5 for beat vibrato. The module never finishes by itself.
    if (t % 8 == 0)
    {
        const int r = (int) (t % 200);
        const int tri = r <= 100 ? r : 200 - r;
        player->setParameterFromAudio (vibratoParameter, (float) tri * (kind == beatVibrato ? 0.01f : 0.0074f));
    }
    nextHit += 1.0;
    return false;
}

//==============================================================================
// Requests from other threads and their application on the audio thread.

int VKTabPlayer::selectTrack (int index)
{
    const auto mask = playableTracks.load (std::memory_order_acquire);
    // Only tracks marked playable in the mask, below the track count and below 64, are accepted. A
    // refused index leaves the selection as it was.
    if (index >= 0 && index < trackCount.load (std::memory_order_relaxed) && index < 64 && (mask >> index & 1u) != 0)
    {
        selectedTrack.store (index, std::memory_order_relaxed);
        auto word = pendingTrack.load (std::memory_order_relaxed);
        // The serial, in the upper 32 bits, and the index, in the lower 32 bits, change together
        // in one compare-exchange, so the audio thread never pairs a new serial with an old index.
        while (! pendingTrack.compare_exchange_weak (word, (((word >> 32) + 1) << 32) | (uint32_t) index,
                                                     std::memory_order_release, std::memory_order_relaxed))
        {
        }
    }
    return selectedTrack.load (std::memory_order_relaxed);
}

void VKTabPlayer::requestPlay (bool on, double tempoRatio)
{
    // An invalid or non-positive ratio becomes 1 for a start. A stop keeps whatever ratio was
    // given, because applyPendingPlay ignores it.
    if (on && ! (tempoRatio > 0.0 && std::isfinite (tempoRatio)))
        tempoRatio = 1.0;
    // The ratio is stored before the release compare-exchange. The audio thread's acquire load of
    // the word therefore also sees the ratio.
    pendingPlayRatio.store (tempoRatio, std::memory_order_relaxed);
    auto word = pendingPlay.load (std::memory_order_relaxed);
    // Bit 0 holds on or off and the bits above it count requests. Each request changes the serial
    // even when it repeats the last state.
    while (! pendingPlay.compare_exchange_weak (word, (((word >> 1) + 1) << 1) | (on ? 1u : 0u), std::memory_order_release,
                                                std::memory_order_relaxed))
    {
    }
}

void VKTabPlayer::setTempoRatio (double ratio)
{
    if (! (ratio > 0.0 && std::isfinite (ratio)))
        ratio = 1.0;
    pendingTempoValue.store (ratio, std::memory_order_relaxed);
    // The value is written before the counter is published. Only inequality with the applied
    // serial is tested, so wrap-around of the counter still counts as new.
    pendingTempo.fetch_add (1, std::memory_order_release);
}

void VKTabPlayer::checkAndUpdate()
{
    // The song goes in first. installPending raises appliedTrackSerial to the song's publication
    // serial, so track requests made before the load are skipped, and newer ones then apply to the
    // new song.
    installPending();
    applyPendingTrack();
    applyPendingTempo();
    applyPendingPlay();
}

void VKTabPlayer::installPending()
{
    // exchange takes each published entry at most once. The entry itself stays owned by published
    // until install frees it after playedSerial has moved past it.
    auto* entry = pendingSong.exchange (nullptr, std::memory_order_acq_rel);
    if (entry == nullptr)
        return;

    // What the old song left sounding ends while its beats are still alive; playback goes on
    // from the new song's first beat.
    if (running)
    {
        if (! repositioned)
            beatOff();
        clearModules();
        releaseAllLetRing();
        sendMessage (VKCtrlMsgType::ReleaseAll);
    }

    // The player borrows the song and tempo map from the entry. install keeps an entry whose
    // serial equals playedSerial, so they stay valid while played.
    song = entry->song.get();
    tempoMap = &entry->tempoMap;
    currentTrack = nullptr;
    previousBeatRecord = nullptr;
    previousMeasure = previousBeat = -1;
    currentMeasure = 0;
    repeatPass = endingCount = 0;
    setTrack (entry->track);
    appliedTrackSerial = std::max (appliedTrackSerial, entry->trackSerial);
    // Tells install which published entries the audio thread has moved past.
    playedSerial.store (entry->serial, std::memory_order_release);
    raiseBeatFlag();
}

void VKTabPlayer::setTrack (int index)
{
    // Invalid or unplayable indices are ignored, keeping the current track and position.
    if (song == nullptr || index < 0 || index >= (int) song->tracks.size() || ! isPlayableTrack (song->tracks[(size_t) index]))
        return;

    currentTrackIndex = index;
    currentTrack = &song->tracks[(size_t) index];
    // The current measure is kept when it exists in the new track, then moved forward to a measure
    // with beats, or to the first such measure from 0.
    if (currentMeasure < 0 || currentMeasure >= getNumBars())
        currentMeasure = 0;
    int m = nextMeasureWithBeats (currentMeasure);
    if (m < 0)
        m = std::max (0, nextMeasureWithBeats (0));
    currentMeasure = m;
    currentBeat = firstPlayableBeat (m, 0);
    currentBeatRecord = beatAt (m, currentBeat);
    repositioned = true;
    wrapped = false;
    selectedTrack.store (index, std::memory_order_relaxed);
}

void VKTabPlayer::applyPendingTrack()
{
    const auto word = pendingTrack.load (std::memory_order_acquire);
    const auto serial = (uint32_t) (word >> 32);
    // Serials at or below the applied one are old requests, including those made before the
    // current song was installed.
    if (serial <= appliedTrackSerial)
        return;
    appliedTrackSerial = serial;
    // The old track's last beat is released while its beat records are still current.
    if (running && ! repositioned)
        beatOff();
    setTrack ((int) (word & 0xFFFFFFFFu));
}

void VKTabPlayer::applyPendingTempo()
{
    const auto serial = pendingTempo.load (std::memory_order_acquire);
    if (serial == appliedTempoSerial)
        return;
    appliedTempoSerial = serial;
    interval = pendingTempoValue.load (std::memory_order_relaxed);
    // A tempo change restarts the clock's count from 0, with the next hit due at 1.0 interval.
    position = 0.0;
    start = 0.0;
    nextHit = 1.0;
}

void VKTabPlayer::applyPendingPlay()
{
    const auto word = pendingPlay.load (std::memory_order_acquire);
    if ((word >> 1) == appliedPlaySerial)
        return;
    appliedPlaySerial = word >> 1;

    const bool on = (word & 1u) != 0;
    if (! on)
    {
        // A stop removes the clock from the instrument rather than calling turnOff directly.
        if (running && instrument != nullptr)
            instrument->removeClock (this);
        return;
    }
    if (running)
        return;
    // Starting needs a song and an instrument that accepts the clock. Otherwise the play parameter
    // returns to 0, so the control shows playback did not start.
    if (song == nullptr || instrument == nullptr
        || ! instrument->addClock (this, pendingPlayRatio.load (std::memory_order_relaxed), 1.0, quarterNotesPerFrame,
                                   hostPosition(), true, false, true))
        setParameterFromAudio (tabPlayParameter, 0.0f);
}

void VKTabPlayer::releaseAllLetRing()
{
    for (int k = 0; k < numStrings; ++k)
    {
        auto& list = letRingNotes[(size_t) k];
        if (! list.empty())
            sendMessage (VKCtrlMsgType::NoteOff, k, capo() + list.notes[0].value);
        list.clear();
        lastEffect[(size_t) k].slide = false;
        lastEffect[(size_t) k].hammer = false;
    }
}

//==============================================================================
// Loading.

void VKTabPlayer::restoreRepeatsAtJump (int measure, int pass, int ending)
{
    if (measure < 0)
        return;
    // Pass and ending are clamped to -1..0x7fff and stored as 16-bit two's complement. For
    // example, -1 is stored as 0xFFFF, and jumpToBeat's int16 cast turns it back into -1.
    const auto clip = [] (int n) { return (uint64_t) (uint16_t) (int16_t) juce::jlimit (-1, 0x7fff, n); };
    repeatsToRestore.store (((uint64_t) (uint32_t) measure << 32) | (clip (pass) << 16) | clip (ending), std::memory_order_release);
}

bool VKTabPlayer::load (const juce::String& path)
{
    // Any pending repeat restore is cleared before reading, so it cannot apply to the next song's
    // measures.
    repeatsToRestore.store (noRepeatsToRestore, std::memory_order_release);
    auto result = VKTabFileReader::readFile (path, fourStrings);
    if (! result)
    {
        const std::lock_guard<std::mutex> lock (publishLock);
        loadStatus = "Open Tab Failed: " + result.error;
        return false;
    }
    return install (std::move (result.song), path);
}

bool VKTabPlayer::install (std::unique_ptr<VKTabSong> newSong, const juce::String& path)
{
    int chosen = -1;
    uint64_t mask = 0;
    if (newSong != nullptr)
        for (size_t t = 0; t < newSong->tracks.size(); ++t)
            if (isPlayableTrack (newSong->tracks[t]))
            {
                // The first playable track becomes the default. Only tracks 0..63 can be marked in
                // the mask that selectTrack checks.
                if (chosen < 0)
                    chosen = (int) t;
                if (t < 64)
                    mask |= (uint64_t) 1 << t;
            }

    if (chosen < 0)
    {
        const std::lock_guard<std::mutex> lock (publishLock);
        loadStatus = "Open Tab Failed: the song has no guitar track of at most nine strings to play";
        return false;
    }

    // An untitled song is named after its file with the extension removed, prefixed by t. For
    // example, /songs/riff.gp5 becomes triff.
    if (newSong->title.isEmpty())
    {
        auto name = path.fromLastOccurrenceOf ("/", false, false);
        if (name.containsChar ('.'))
            name = name.upToLastOccurrenceOf (".", false, false);
        newSong->title = "t" + name;
    }

    const int numTracks = (int) newSong->tracks.size();
    const double tempo = newSong->tempo > 0 ? (double) newSong->tempo : (double) defaultSongTempo;
    // The tempo map is built before the song moves into shared ownership, while it can still be
    // read through newSong.
    VKTabTempoMap tempoChanges (*newSong);
    std::shared_ptr<const VKTabSong> shared (std::move (newSong));

    {
        const std::lock_guard<std::mutex> lock (publishLock);
        auto entry = std::make_unique<Published>();
        entry->song = shared;
        entry->serial = ++lastSerial;
        entry->track = chosen;
        entry->tempo = tempo;
        entry->tempoMap = std::move (tempoChanges);
        // The entry records the track serial at publication, so installPending skips track
        // requests made before this song.
        entry->trackSerial = (uint32_t) (pendingTrack.load (std::memory_order_acquire) >> 32);
        entry->path = path;
        auto* raw = entry.get();
        published.push_back (std::move (entry));

        latestSong = shared;
        latestPath = path;
        loadStatus = "Loaded";
        playableTracks.store (mask, std::memory_order_release);
        trackCount.store (numTracks, std::memory_order_relaxed);
        selectedTrack.store (chosen, std::memory_order_relaxed);
        songTempo.store (tempo, std::memory_order_relaxed);
        // The pending pointer is stored with release after the entry is complete. A pending entry
        // that was never taken is replaced, and stays in published until it is older than
        // playedSerial.
        pendingSong.store (raw, std::memory_order_release);
        songSerial.store (raw->serial, std::memory_order_release);

        // Songs the audio thread has moved past are freed here, never on the audio thread.
        const auto played = playedSerial.load (std::memory_order_acquire);
        // Entries older than the one being played are erased. The played entry and any newer ones
        // stay.
        published.erase (std::remove_if (published.begin(), published.end(),
                                         [played] (const std::unique_ptr<Published>& p) { return p->serial < played; }),
                         published.end());
    }

    if (parameterList != nullptr && parameterList->params[tabTrackParameter] != nullptr)
    {
        // The track parameter's range and default follow the new song's track count and chosen
        // track.
        parameterList->params[tabTrackParameter]->maxValue = (float) (numTracks - 1);
        parameterList->params[tabTrackParameter]->defaultValue = (float) chosen;
    }
    // Songs load on the message thread, a host's thread or a loader of the caller's, never on the
    // audio thread: the track goes in through the services' entry for those.
    if (services != nullptr && ! silent)
        services->setParameterFromGUI (tabTrackParameter, (float) chosen, nullptr);
    if (controller != nullptr)
        controller->raiseDirtyFlag (tabSongFlag);
    return true;
}

juce::String VKTabPlayer::getLoadStatus() const
{
    // Status, song and path are read under the same lock that install writes them with, so a
    // caller sees them from one load.
    const std::lock_guard<std::mutex> lock (publishLock);
    return loadStatus;
}

std::shared_ptr<const VKTabSong> VKTabPlayer::getSong() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    // The returned shared pointer keeps the song alive for the caller even after later loads
    // replace it.
    return latestSong;
}

juce::String VKTabPlayer::getSongPath() const
{
    const std::lock_guard<std::mutex> lock (publishLock);
    return latestPath;
}

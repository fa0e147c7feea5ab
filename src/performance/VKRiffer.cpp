/*
 * Drives riff playback and editing across two threads. The message thread edits editedRiff, keeps
 * an undo history and hands copies to the audio thread through snapshotFifo; the audio thread
 * swaps in the newest copy and returns the one it replaces through retireFifo, so it is freed on
 * the message thread in releaseRetiredSnapshots. Grid, step interval and play or stop requests
 * travel as atomics with serials, which checkAndUpdate applies in a fixed order: riff, grid,
 * interval, play request. As a clock, onHit plays one step per hit: FX notes, string notes with
 * their key switches, bends, vibrato and delayed note-offs from fixed pools, then the metronome
 * and swing.
 */
#include "performance/VKRiffer.h"
#include "performance/VKRiffKeys.h"

#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "engine/VKUtility.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int manualVibratoParameter = 17;
constexpr int riffPageFlag = 6;
constexpr int sustainKey = 12;
constexpr int metronomeFx = 1;

// The grid travels to the audio thread as one word: serial, time signature, quantize, measures.
uint64_t packGrid (uint32_t serial, int timeSignature, int quantize, int measures)
{
    // Fields run from the lowest byte: time signature, quantize, measures, with the serial in the
    // top 32 bits. Each field keeps 8 bits, which is enough for 64 measures. Example: serial 3,
    // "4/4" (2), "1/16" (2) and 4 measures pack to 0x0000000300040202.
    return ((uint64_t) serial << 32) | ((uint64_t) (timeSignature & 0xFF)) | ((uint64_t) (quantize & 0xFF) << 8)
           | ((uint64_t) (measures & 0xFF) << 16);
}

std::vector<VKRiffNote>* notesOfRow (VKRiff* riff, int row)
{
    const int list = VKRiff::listOfRow (row);
    // Null for a missing riff or for a row listOfRow rejects, so callers stop before touching a
    // list.
    return riff != nullptr && list >= 0 ? &riff->rows[(size_t) list] : nullptr;
}

// The first note of a list covering a step.
template <typename Notes>
auto firstCovering (Notes& notes, int step)
{
    // Lists are ordered by begin, so when notes overlap this returns the one that starts earliest.
    return std::find_if (notes.begin(), notes.end(), [step] (const VKRiffNote& n) { return n.covers (step); });
}
} // namespace

VKRiffer::VKRiffer (VKPluginExtAPI* api, VKInstrument* inst, KORParameterList* params, VKPluginController* ctrl,
                    const std::atomic<int32_t>* openStringTable)
    : services (api), instrument (inst), controller (ctrl), openStrings (openStringTable), parameters (params),
      beatIncrement (params != nullptr ? &params->beatsPerFrame : &fallbackIncrement),
      startPosition (params != nullptr ? &params->startPosition : &fallbackStart), vibratoClock (api)
{
    // The dice starts from the default template without any rotation.
    diceScale = VKScale::scalePresets_[(size_t) VKScale::diceDefaultPreset];

    // The pooled clocks are wired to the instrument once, and their point lists are reserved here,
    // so onHit can fill them up to maxBendPoints without the vector growing on the audio thread.
    for (auto& clock : bendClocks)
    {
        clock.instrument = instrument;
        clock.points.reserve ((size_t) maxBendPoints);
    }
    for (auto& clock : delayClocks)
        clock.instrument = instrument;

    // Every MIDI event sent is copied from this template and then given its status and data bytes,
    // so these fields hold for each of them.
    eventTemplate.byteCount = 3;
    eventTemplate.frame = -1;
    eventTemplate.spareFlag = false;
    eventTemplate.spareTag = -1;

    // -1 marks a string on which no note started in the current hit.
    startedFrets.fill (-1);
}

VKRiffer::~VKRiffer() = default;

//==============================================================================
int VKRiffer::getHarmonicNote (int string, int fret, int)
{
    // Returns -1 for a string out of range or when no open-string table was given.
    if (string < 0 || string >= numStrings || openStrings == nullptr)
        return -1;

    // Frets without a listed offset use 0. Worked through with an open string of 40: fret 12 gives
    // 40, fret 7 gives 47, and any unlisted fret gives 28.
    int offset = 0;
    switch (fret)
    {
        case 3: offset = 31; break;
        case 5: offset = 24; break;
        case 7: offset = 19; break;
        case 9: offset = 28; break;
        case 12: offset = 12; break;
        default: break;
    }
    return openStrings[string].load (std::memory_order_relaxed) + offset - 12;
}

//==============================================================================
void VKRiffer::deliver (VKCtrlMsg& msg)
{
    if (instrument != nullptr)
        deliverControlMessage (*instrument, msg);
}

void VKRiffer::sendMidi (uint8_t status, int key, int velocity)
{
    // A key outside 0..127 is dropped rather than cut down to a byte, but velocity is clamped
    // instead, so 200 is sent as 127.
    if (instrument == nullptr || key < 0 || key > 127)
        return;

    VKMidiEvent event = eventTemplate;
    event.status = status;
    event.data1 = (uint8_t) key;
    event.data2 = (uint8_t) juce::jlimit (0, 127, velocity);
    deliverMidiEvent (*instrument, event);
}

void VKRiffer::sendKeySwitch (int key)
{
    // A key switch is a note-on followed at once by the note-off of the same key.
    sendMidi (0x90, key, keySwitchVelocity);
    sendMidi (0x80, key, keySwitchVelocity);
}

void VKRiffer::raiseGuiFlag (int flag)
{
    if (controller != nullptr)
        controller->raiseDirtyFlag (flag);
}

int VKRiffer::randomInRange (int halfWidth)
{
    // A negative width counts as 0, which always yields 0. Otherwise the result lies in -h..h:
    // with halfWidth 2 the draw modulo 5 gives 0..4, and subtracting 2 gives -2..2.
    const auto h = (uint64_t) std::max (0, halfWidth);
    return (int) (VKUtility::random() % (2 * h + 1)) - (int) h;
}

//==============================================================================
void VKRiffer::turnOn (double newInterval, double newUnit, double* newIncrement, double newStart, bool fireAtStart,
                       bool deleteWhenDone, bool follow)
{
    // The base clock sets start, unit, interval and position first; the lines below only adjust
    // them.
    VKClock::turnOn (newInterval, newUnit, newIncrement, newStart, fireAtStart, deleteWhenDone, follow);

    const int first = startStep.load (std::memory_order_relaxed);
    // A nonzero start step begins playback mid-riff: with start step 8 the next hit is 8, and
    // position moves eight step lengths past start.
    if (first != 0)
    {
        nextHit = first;
        position = start + unit * interval * first;
    }
    // The first step sounds ten frames after the start.
    if (increment != nullptr)
        position -= 10.0 * *increment;

    // State left over from a previous run is reset here: the auto-legato parameter, the per-string
    // legato flags and any note-off still waiting for its note's end.
    if (services != nullptr)
        services->setParameterFromAudio (autoLegatoParameter, 0.0f);

    strumming = false;
    legatoFlags.fill (false);
    for (auto& late : lateNoteOffs)
        late.armed = false;
    playing.store (true, std::memory_order_relaxed);
}

void VKRiffer::turnOff()
{
    // A second stop does nothing, so the stop-all message and the sustain key switch go out once
    // per run.
    if (! running)
        return;

    if (instrument != nullptr)
    {
        instrument->removeClock (&vibratoClock);
        if (strumClock != nullptr)
            instrument->removeClock (strumClock);
    }

    VKCtrlMsg stopAll;
    stopAll.type = VKCtrlMsgType::StopAll;
    deliver (stopAll);
    sendKeySwitch (sustainKey);

    raiseGuiFlag (riffPageFlag);
    running = false;
    playing.store (false, std::memory_order_relaxed);
    // -1 tells readers that no step is playing.
    playedStep.store (-1, std::memory_order_relaxed);
}

//==============================================================================
VKCtrlMsgDelay* VKRiffer::takeDelayClock()
{
    // Linear search for an idle pool entry. A reused clock is reset so that no message, event or
    // action code from its last use carries over. Null when every clock is busy, which
    // addPooledClock turns into false.
    for (auto& clock : delayClocks)
        if (! clock.running)
        {
            clock.actionCode = -1;
            clock.message = VKCtrlMsg();
            clock.event = eventTemplate;
            return &clock;
        }
    return nullptr;
}

VKAutoPitchWheel* VKRiffer::takeBendClock()
{
    for (auto& clock : bendClocks)
        if (! clock.running)
            return &clock;
    return nullptr;
}

bool VKRiffer::addPooledClock (VKClock* clock, double clockInterval, bool fireAtStart, bool followHost)
{
    // Pooled clocks stay ours: the instrument must not delete them when they finish.
    return clock != nullptr && instrument != nullptr
           && instrument->addClock (clock, clockInterval, unit, increment, start, fireAtStart, false, followHost);
}

bool VKRiffer::onHit()
{
    const VKRiff* riff = playingRiff.get();
    // Until a snapshot has been installed, a hit plays nothing.
    if (riff == nullptr || instrument == nullptr)
        return false;

    // The step within the riff is the remainder of the hit counter, which restarts at 1 when a
    // grid is applied: in a 16-step riff, hit 17 plays step 1.
    const long long s = (long long) nextHit;
    const int length = playGrid.riffLength;
    const int current = (int) (s % length);
    playedStep.store (current, std::memory_order_relaxed);
    // Example for endsHere below: in a 16-step riff a note from step 14 to 17 never reaches step
    // 17, so it is stopped at hit 16, where current wraps to 0.
    const int previous = (int) ((s - 1) % length); // -1 at the very first step

    // A note reaching past the riff's end stops when the loop wraps; the first step of playback
    // is no wrap, and nothing of the riff sounds yet to be stopped.
    const auto endsHere = [&] (const VKRiffNote& n)
    { return n.end == previous || (n.end >= length && n.begin < length && current == 0 && s > 0); };

    // 1. FX row: one-shot notes, off at the step after their end or at the loop's wrap.
    for (const auto& n : riff->rows[(size_t) VKRiff::fxRow])
    {
        const int key = getFxNote (n.articulation);
        // The off goes out before the on, so when one note ends at the previous step and another
        // starts now on the same key, the key stops and then sounds again.
        if (endsHere (n))
            sendMidi (0x80, key, n.velocity);
        if (n.begin == current)
            sendMidi (0x90, key, n.velocity);
    }

    // 2. Chords need a strum clock, which this instrument does not have: the chord row is left
    // out, as the riff page and the dice leave it out.
    const bool chordStarted = false;

    // 3. String notes starting at this step.
    startedFrets.fill (-1);
    // first is true only for the first note started in this hit on any string, and
    // getArticulationKeyswitch is told which note that is.
    bool first = true;
    for (int row = 0; row < numStrings; ++row)
    {
        for (const auto& n : riff->rows[(size_t) row])
        {
            if (n.begin != current)
                continue;

            const int keySwitch = getArticulationKeyswitch (n.articulation, first, false);
            first = false;
            // Each new string note takes the single vibrato clock off the list, so only the latest
            // note's vibrato runs.
            instrument->removeClock (&vibratoClock);
            // A row whose previous note sent a legato key switch skips the articulation key
            // switch.
            if (keySwitch != -1 && ! legatoFlags[(size_t) row])
                sendKeySwitch (keySwitch);

            // Velocity is scaled by a percentage, humanised and then kept in 1..127: a velocity of
            // 100 at 80 % with no humanise plays 80, and a result of 0 or less plays 1.
            const int scaled = n.velocity * velocityProportion.load (std::memory_order_relaxed) / 100;
            const int velocity = juce::jlimit (1, 127, scaled + randomInRange (velocityHumanise.load (std::memory_order_relaxed)));
            const int steps = n.getLengthInSteps();

            VKCtrlMsg msg;
            msg.type = VKCtrlMsgType::NoteOn;
            msg.ext.string = row;
            msg.ext.fret = n.fret;
            msg.ext.velocity = velocity;

            if (n.bendType != 0)
            {
                // The curve is walked in 1200 equal parts of the note's length.
                auto* bend = takeBendClock();
                if (bend != nullptr)
                {
                    // Bend clocks come from a pool, so the previous note's points are dropped
                    // here.
                    bend->points.clear();
                    const size_t count = n.bendPoints.size();
                    for (size_t i = 0; i < count; ++i)
                    {
                        // Once only one place is left, middle points are skipped: with room for
                        // three points and a curve A, B, C, D, the clock gets A, B and D.
                        if ((int) bend->points.size() + 1 == maxBendPoints && i + 1 < count)
                            continue; // the last place is kept for the curve's last point
                        bend->points.push_back ({ n.bendPoints[i].position, n.bendPoints[i].value });
                    }
                }
                // The interval spreads the curve's hits over the note's steps. followsBend records
                // whether the clock was added, so it is false for a null or refused clock.
                msg.ext.followsBend = addPooledClock (bend, steps / (double) VKAutoPitchWheel::hitsPerCurve * interval,
                                                      true, true);
            }

            if (n.vibrato > 0 && services != nullptr)
            {
                // Depth is passed as a fraction, so vibrato 50 sets 0.5. The clock lasts for the
                // sounding part of the note: its length times the duration percentage.
                services->setParameterFromAudio (manualVibratoParameter, (float) n.vibrato / 100.0f);
                // A list that turns the clock away has it set the wheel back to rest.
                msg.ext.vibrato = instrument->addClock (&vibratoClock, interval * unit * steps * n.duration * 0.01, 1.0,
                                                        increment, start, true, false, true);
            }

            // deliver takes the message by non-const reference, so the fields sent are copied
            // first for the delayed note-off.
            const VKCtrlExt played = msg.ext;
            deliver (msg);
            // Recorded for section 4, where a note ending on this string with the same fret is
            // left sounding.
            startedFrets[(size_t) row] = n.fret;

            // Full-length and legato notes are stopped in section 4 when their end step has
            // passed. Shorter plain notes are stopped by a delay clock: 4 steps at 50 % duration
            // fire after 2 step intervals.
            if (n.duration <= 99 && n.legato == VKRiffNote::noLegato)
            {
                auto* off = takeDelayClock();
                if (off != nullptr)
                {
                    off->isControlMessage = true;
                    off->message.type = VKCtrlMsgType::NoteOff;
                    off->message.ext = played;
                }
                // With no clock, or one the instrument refuses, the off is remembered for this
                // string and sent by section 4 at the note's end; each string holds one such
                // entry.
                if (! addPooledClock (off, steps * n.duration / 100.0 * interval, false, false))
                    lateNoteOffs[(size_t) row] = { true, n.end, n.fret };
            }

            // The flag is cleared once the note starts; section 4 sets it again if this note has a
            // slide or a hammer-on.
            legatoFlags[(size_t) row] = false;
        }
    }

    // 4. String notes ending here, then the legato key switches of the notes that started.
    bool firstSlideOut = true;
    for (int row = 0; row < numStrings; ++row)
    {
        auto& late = lateNoteOffs[(size_t) row];
        for (const auto& n : riff->rows[(size_t) row])
        {
            if (! endsHere (n))
                continue;
            // A note whose off was left to this pass is recognised by its end step and fret.
            const bool lateOff = late.armed && late.end == n.end && late.fret == n.fret;
            // Short plain notes already have their off scheduled on a delay clock, so they are
            // skipped here.
            if (n.duration <= 99 && n.legato == VKRiffNote::noLegato && ! lateOff)
                continue;
            if (lateOff)
                late.armed = false;
            // The same fret struck again on this string ties into the new note.
            if (! chordStarted && n.fret == startedFrets[(size_t) row])
                continue;

            VKCtrlMsg off;
            off.type = VKCtrlMsgType::NoteOff;
            off.ext.string = row;
            off.ext.fret = n.fret;
            off.ext.velocity = n.offVelocity;

            // A legato slide lets go of the old fret only after the new one sounds.
            auto* delayed = n.legato == VKRiffNote::legatoSlide ? takeDelayClock() : nullptr;
            if (delayed != nullptr)
            {
                delayed->isControlMessage = true;
                delayed->message = off;
                // With interval 0 and fire-at-start, the clock fires on its first hit. If it
                // cannot be added, the off is sent now.
                if (addPooledClock (delayed, 0.0, true, false))
                    continue;
            }
            deliver (off);
        }

        for (const auto& n : riff->rows[(size_t) row])
        {
            // Only notes that began in this hit and carry a legato setting send a legato key
            // switch.
            if (n.begin != current || n.legato == VKRiffNote::noLegato)
                continue;

            if (n.legato == VKRiffNote::legatoSlide || n.legato == VKRiffNote::hammerOnPullOff)
            {
                sendMidi (0x90, n.legato == VKRiffNote::legatoSlide ? legatoSlideKey : hammerOnKey, keySwitchVelocity);
                legatoFlags[(size_t) row] = true;
            }
            else if (n.legato == VKRiffNote::slideOut && firstSlideOut)
            {
                // Only the first slide-out in a hit, across all strings, schedules the slide-out
                // key. Its delay is the note's length times expressionPosition percent, so 4 steps
                // at 50 fire after 2 step intervals.
                firstSlideOut = false;
                if (auto* slide = takeDelayClock())
                {
                    slide->isControlMessage = false;
                    slide->event.status = 0x90;
                    slide->event.data1 = (uint8_t) slideOutKey;
                    slide->event.data2 = (uint8_t) juce::jlimit (0, 127, n.velocity);
                    addPooledClock (slide, n.getLengthInSteps() * interval * n.expressionPosition * 0.01, false, true);
                }
            }
        }
    }

    // 5. Metronome.
    if (metronomeOn.load (std::memory_order_relaxed) && isClickStep (s))
        sendMidi (0x90, getFxNote (metronomeFx), metronomeVelocity.load (std::memory_order_relaxed));

    raiseGuiFlag (riffPageFlag);

    // 7. Swing: the next step comes early or late by up to half the swing in ticks.
    const int r = randomInRange (swing.load (std::memory_order_relaxed));
    // r / 2 is integer division, and dividing by the step's ticks gives a fraction of a step: if
    // swing 60 draws r = 60, that is 30 / 120 = 0.25 of a 1/16 step in "4/4".
    hitOffset = (double) (r / 2) / (double) playGrid.stepTicks;
    nextHit += 1.0;
    return false;
}

bool VKRiffer::isClickStep (long long stepCounter) const
{
    const int ts = playGrid.timeSignature;
    const int q = playGrid.quantize;
    // b is the step within the measure.
    int b = (int) (stepCounter % playGrid.stepsPerMeasure);

    // Grids finer than 1/16 click only on steps that fall on a 1/16 boundary, and b is then
    // counted in 1/16 steps: at 1/64 the divisor is 4, so step 16 becomes 4 and step 17 never
    // clicks.
    if (q < 2)
    {
        const int divisor = 1 << (2 - q);
        if (b % divisor != 0)
            return false;
        b /= divisor;
    }

    const auto in = [b] (std::initializer_list<int> set) { return std::find (set.begin(), set.end(), b) != set.end(); };
    // half places the second half's clicks on the 1/8 grid: "4/4" has 16 steps a measure, so half
    // is 8.
    const int half = playGrid.stepsPerMeasure / 2;

    // Every case except "4/4Tri" returns false for 1/4 and coarser grids (q above 3).
    switch (ts)
    {
        case 0: case 2: case 6: case 9: // "2/4", "4/4", "5/4", "8/4"
            if (q < 3)
                return in ({ 4, 12, 20, 28 });
            return q == 3 && (in ({ 2, 6, 10, 14 }) || in ({ half + 2, half + 6, half + 10, half + 14 }));
        case 8: // "7/4"
            if (q < 3)
                return in ({ 4, 12, 20 });
            return q == 3 && in ({ 2, 6, 10, 16, 20, 24 });
        case 1: case 3: // "3/4", "6/8"
            return q == 2 && b == 0;
        case 7: // "6/4"
            return q < 3 && b == 12;
        case 5: // "3/4Tri"
            if (q < 3)
                return in ({ 6, 12 });
            return q == 3 && in ({ 3, 6 });
        case 4: // "4/4Tri"
            return in ({ 3, 9, 15, 21 });
        case 10: // "8/4Tri"
            if (q < 3)
                return in ({ 6, 18 });
            return q == 3 && in ({ 3, 9, 15, 21 });
        default:
            return false;
    }
}

//==============================================================================
void VKRiffer::publishGrid (int timeSignature, int quantize, int measures)
{
    // editGrid is for readers on the editing side; the audio thread takes its grid from the packed
    // word below.
    const int steps = VKRiffGrid::stepsPerMeasure (timeSignature);
    editGrid.timeSignature.store (timeSignature, std::memory_order_relaxed);
    editGrid.quantize.store (quantize, std::memory_order_relaxed);
    editGrid.stepsPerMeasure.store (steps, std::memory_order_relaxed);
    editGrid.riffLength.store (steps * measures, std::memory_order_relaxed);
    editGrid.stepTicks.store (VKRiffGrid::stepTicks (timeSignature, quantize), std::memory_order_relaxed);

    // Any thread may set the grid up (host automation, the editor, a MIDI-learned controller).
    auto word = pendingGrid.load (std::memory_order_relaxed);
    // Each publication raises the serial even when the values are unchanged, so the audio thread
    // applies the grid again and restarts its step count. The release store pairs with
    // applyPendingGrid's acquire load.
    while (! pendingGrid.compare_exchange_weak (word, packGrid ((uint32_t) (word >> 32) + 1, timeSignature, quantize, measures),
                                                std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

void VKRiffer::setTimeSignature (int index)
{
    // Out-of-range indices are ignored.
    if (VKRiffGrid::isValidTimeSignature (index))
        publishGridForEditedRiff (index, getQuantize());
}

void VKRiffer::setQuantize (int index)
{
    if (VKRiffGrid::isValidQuantize (index))
        publishGridForEditedRiff (getTimeSignature(), index);
}

// An edited riff that fails isPlayable publishes nothing, so playback keeps its previous grid.
void VKRiffer::publishGridForEditedRiff (int timeSignature, int quantize)
{
    // Without a riff the grid is one measure long.
    if (editedRiff == nullptr)
        publishGrid (timeSignature, quantize, 1);
    else if (editedRiff->isPlayable())
        publishGrid (timeSignature, quantize, editedRiff->measures);
}

bool VKRiffer::setupGridFromRiff()
{
    if (editedRiff == nullptr || ! editedRiff->isPlayable())
        return false;
    publishGrid (editedRiff->timeSignature, editedRiff->quantize, editedRiff->measures);
    return true;
}

bool VKRiffer::setupGridFromRiff (double newInterval)
{
    // The !(x > 0) test also rejects NaN. The grid is published before the interval is checked,
    // and a false result can come from either step.
    if (! setupGridFromRiff() || ! (newInterval > 0.0) || ! std::isfinite (newInterval))
        return false;
    // The interval is stored before the serial's release increment, so an audio thread that sees
    // the new serial also sees this interval.
    pendingInterval.store (newInterval, std::memory_order_relaxed);
    pendingIntervalSerial.fetch_add (1, std::memory_order_release);
    return true;
}

bool VKRiffer::requestInterval (double newInterval)
{
    if (! (newInterval > 0.0) || ! std::isfinite (newInterval))
        return false;
    pendingInterval.store (newInterval, std::memory_order_relaxed);
    pendingIntervalSerial.fetch_add (1, std::memory_order_release);
    // The clock starts over on the step grid, as after a grid change.
    setQuantize (getQuantize());
    return true;
}

void VKRiffer::requestPlay (bool on, double newInterval)
{
    // A start without a usable interval is turned into a stop.
    if (on && ! (newInterval > 0.0 && std::isfinite (newInterval)))
        on = false;
    pendingPlayInterval.store (newInterval, std::memory_order_relaxed);
    auto word = pendingPlay.load (std::memory_order_relaxed);
    // Bit 0 carries on or off and the other bits a serial raised on every request, so a repeated
    // identical request is still applied.
    while (! pendingPlay.compare_exchange_weak (word, (((word >> 1) + 1) << 1) | (on ? 1u : 0u),
                                                std::memory_order_release, std::memory_order_relaxed))
    {
    }
}

//==============================================================================
void VKRiffer::checkAndUpdate()
{
    // The newest riff is installed before the grid and the play request are applied, so a start
    // begins on that riff.
    installNewestSnapshot();
    applyPendingGrid();
    applyPendingInterval();
    applyPendingPlayRequest();
}

void VKRiffer::applyPendingGrid()
{
    const auto word = pendingGrid.load (std::memory_order_acquire);
    const auto serial = (uint32_t) (word >> 32);
    // Whether anything changed is decided by the serial, not by the values.
    if (serial == appliedGridSerial)
        return;
    appliedGridSerial = serial;

    const int ts = (int) (word & 0xFF);
    const int q = (int) ((word >> 8) & 0xFF);
    const int measures = (int) ((word >> 16) & 0xFF);
    playGrid.timeSignature = ts;
    playGrid.quantize = q;
    playGrid.stepsPerMeasure = VKRiffGrid::stepsPerMeasure (ts);
    playGrid.riffLength = playGrid.stepsPerMeasure * measures;
    playGrid.stepTicks = VKRiffGrid::stepTicks (ts, q);

    // A running riffer plays step 1 next, one step from now.
    unit = playGrid.stepTicks / (double) VKRiffGrid::ticksPerQuarter;
    start = 0.0;
    position = 0.0;
    nextHit = 1.0;
}

void VKRiffer::applyPendingInterval()
{
    const auto serial = pendingIntervalSerial.load (std::memory_order_acquire);
    if (serial == appliedIntervalSerial)
        return;
    appliedIntervalSerial = serial;
    interval = pendingInterval.load (std::memory_order_relaxed);
}

void VKRiffer::applyPendingPlayRequest()
{
    const auto word = pendingPlay.load (std::memory_order_acquire);
    if ((word >> 1) == appliedPlaySerial)
        return;
    appliedPlaySerial = word >> 1;
    if (instrument == nullptr)
        return;

    // Setting the toggle on while playing starts over on the newest riff.
    if (running)
        instrument->removeClock (this);
    // An off request ends here, after the running clock has been removed.
    if ((word & 1u) == 0)
        return;

    if (services != nullptr)
        services->setParameterFromAudio (tabPlayParameter, 0.0f);
    // The step unit comes from the grid applied just before in checkAndUpdate.
    const double stepUnit = playGrid.stepTicks / (double) VKRiffGrid::ticksPerQuarter;
    // The clock follows the beat increment and start position chosen in the constructor, which are
    // the riffer's fallback values when no parameter list was given.
    if (! instrument->addClock (this, pendingPlayInterval.load (std::memory_order_relaxed), stepUnit, beatIncrement,
                                *startPosition, true, false, true))
    {
        // A full clock list leaves the riff stopped, and the toggle shows it.
        if (services != nullptr)
            services->setParameterFromAudio (riffPlayParameter, 0.0f);
    }
}

//==============================================================================
bool VKRiffer::notifyRiffChanged()
{
    // Retired copies are freed first, so their memory is released on the message thread before a
    // new copy is made.
    releaseRetiredSnapshots();

    // An unplayable riff does not reach the audio thread, which keeps playing the last copy it
    // has.
    if (editedRiff == nullptr || ! editedRiff->isPlayable())
        return false;

    int start1, size1, start2, size2;
    snapshotFifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 < 1)
        return false; // nine copies wait: the audio thread keeps what it has

    // The slot's previous copy, if the audio thread no longer plays it, is freed here.
    snapshotSlots[(size_t) start1] = std::make_shared<const VKRiff> (*editedRiff);
    snapshotFifo.finishedWrite (1);
    // Counts only successful publications.
    riffPublications.fetch_add (1, std::memory_order_relaxed);
    return true;
}

void VKRiffer::installNewestSnapshot()
{
    const int ready = snapshotFifo.getNumReady();
    if (ready == 0)
        return;
    // The riff being replaced goes back to the message thread; with no room there, the queue
    // waits for a later chunk.
    if (playingRiff != nullptr && retireFifo.getFreeSpace() < 1)
        return;

    int start1, size1, start2, size2;
    snapshotFifo.prepareToRead (ready, start1, size1, start2, size2);
    // Every ready copy is consumed, but only the newest is installed; the older ones are skipped.
    const int newest = size2 > 0 ? start2 + size2 - 1 : start1 + size1 - 1;
    auto taken = snapshotSlots[(size_t) newest];
    snapshotFifo.finishedRead (size1 + size2);

    if (taken == nullptr)
        return;
    // Room was checked above, so the replaced riff is moved into retireFifo and is not released on
    // the audio thread.
    retire (playingRiff);
    playingRiff = std::move (taken);
}

bool VKRiffer::retire (std::shared_ptr<const VKRiff>& riff)
{
    // A null riff has nothing to hand back and counts as done.
    if (riff == nullptr)
        return true;
    int start1, size1, start2, size2;
    retireFifo.prepareToWrite (1, start1, size1, start2, size2);
    if (size1 < 1)
        return false;
    retiredSlots[(size_t) start1] = std::move (riff);
    retireFifo.finishedWrite (1);
    return true;
}

void VKRiffer::releaseRetiredSnapshots()
{
    const int ready = retireFifo.getNumReady();
    if (ready == 0)
        return;
    int start1, size1, start2, size2;
    retireFifo.prepareToRead (ready, start1, size1, start2, size2);
    // Both spans of the wrapped ring are reset.
    for (int i = 0; i < size1; ++i)
        retiredSlots[(size_t) (start1 + i)].reset();
    for (int i = 0; i < size2; ++i)
        retiredSlots[(size_t) (start2 + i)].reset();
    retireFifo.finishedRead (size1 + size2);
}

//==============================================================================
void VKRiffer::riffInital (bool publish)
{
    if (editedRiff == nullptr)
        return;

    // Each note's row field is rewritten from the list that holds it, so a riff read from a file
    // agrees with listOfRow: notes in list 11 get row 10.
    for (int list = 0; list < VKRiff::numLists; ++list)
        for (auto& n : editedRiff->rows[(size_t) list])
            n.row = list == VKRiff::chordList ? VKRiff::chordRow : list;
    editedRiff->setSaveState (true);

    // History restarts with this riff as its only entry, and shrink_to_fit drops the storage the
    // old entries used.
    history.clear();
    history.shrink_to_fit();
    history.push_back (std::make_unique<VKRiff> (*editedRiff));
    historyIndex = 0;

    if (publish)
        notifyRiffChanged();
}

void VKRiffer::riffModified()
{
    if (editedRiff == nullptr)
        return;

    editedRiff->setSaveState (false);
    // Later entries stay: an edit after undos replaces only the entry it lands on.
    historyIndex = std::min (historyIndex + 1, (int) history.size());
    auto copy = std::make_unique<VKRiff> (*editedRiff);
    if (historyIndex < (int) history.size())
        history[(size_t) historyIndex] = std::move (copy);
    else
        history.push_back (std::move (copy));
    notifyRiffChanged();
}

bool VKRiffer::undo()
{
    // Index 0 is the oldest state, so there is nothing before it to undo.
    if (editedRiff == nullptr || historyIndex <= 0 || historyIndex > (int) history.size())
        return false;
    *editedRiff = *history[(size_t) --historyIndex];
    notifyRiffChanged();
    return true;
}

bool VKRiffer::redo()
{
    if (editedRiff == nullptr || historyIndex + 1 >= (int) history.size())
        return false;
    *editedRiff = *history[(size_t) ++historyIndex];
    notifyRiffChanged();
    return true;
}

//==============================================================================
VKRiffNote* VKRiffer::addNote (int step, int row, int fret, int velocity, bool)
{
    auto* notes = notesOfRow (editedRiff, row);
    if (notes == nullptr)
        return nullptr;

    VKRiffNote note;
    note.velocity = velocity;
    note.begin = note.end = step;
    note.row = row;
    // String notes take the fret and an off velocity of 65, FX notes the default FX articulation,
    // and chord-row notes only their kind.
    if (row < numStrings)
    {
        note.kind = VKRiffNote::stringNote;
        note.offVelocity = 65;
        note.fret = fret;
    }
    else if (row == VKRiff::fxRow)
    {
        note.kind = VKRiffNote::fxNote;
        note.articulation = getDefaultFxArticulation();
    }
    else
    {
        note.kind = VKRiffNote::chordNote;
    }

    // After every note that begins at the same step.
    const auto at = std::find_if (notes->begin(), notes->end(), [step] (const VKRiffNote& n) { return n.begin > step; });
    // Inserting before the first note that begins later keeps the list ordered by begin. The
    // returned pointer is into the vector and is valid only until the list next changes.
    return &*notes->insert (at, note);
}

void VKRiffer::removeNote (int step, int row, bool withStrings)
{
    auto* notes = notesOfRow (editedRiff, row);
    if (notes == nullptr)
        return;
    const auto it = firstCovering (*notes, step);
    if (it == notes->end())
        return;

    // A sounding note is let go on the audio thread, through the controller's queues.
    if (isPlaying() && controller != nullptr)
    {
        // A string note is stopped with a control message and an FX note with a MIDI note-off on
        // the key its articulation maps to; a chord-row note gets neither.
        if (row < numStrings)
        {
            VKCtrlMsg off;
            off.type = VKCtrlMsgType::NoteOff;
            off.ext.string = row;
            off.ext.fret = it->fret;
            off.ext.velocity = it->offVelocity;
            controller->addAudioMessage (off);
        }
        else if (row == VKRiff::fxRow)
        {
            const int key = getFxNote (it->articulation);
            if (key >= 0 && key <= 127)
            {
                VKMidiEvent off = eventTemplate;
                off.status = 0x80;
                off.data1 = (uint8_t) key;
                off.data2 = (uint8_t) juce::jlimit (0, 127, it->velocity);
                controller->addMidiEvent (off);
            }
        }
    }

    notes->erase (it);

    // Removing a chord-row note can take with it the notes covering the same step on every string;
    // those recursive calls use string rows, so they go no deeper.
    if (row == VKRiff::chordRow && withStrings)
        for (int r = 0; r < numStrings; ++r)
            removeNote (step, r, true);
}

VKRiffer::FoundNote VKRiffer::findNote (const VKRiff& riff, int step, int row)
{
    FoundNote result;
    // Without a match, the returned note has strumDown false and strumTime 0; a match copies the
    // whole note, strum fields included.
    result.note.strumDown = false;
    result.note.strumTime = 0;

    const int list = VKRiff::listOfRow (row);
    if (list < 0)
        return result;
    const auto& notes = riff.rows[(size_t) list];
    const auto it = firstCovering (notes, step);
    if (it != notes.end())
    {
        result.found = true;
        result.note = *it;
    }
    return result;
}

void VKRiffer::copyNoteOnString (int step, int row, int shift)
{
    auto* notes = notesOfRow (editedRiff, row);
    if (notes == nullptr)
        return;
    const auto it = firstCovering (*notes, step);
    if (it == notes->end())
        return;

    const VKRiffNote found = *it; // the insertion below may move the list
    auto* added = addNote (found.begin + shift, row, found.fret, found.velocity, false);
    if (added == nullptr)
        return;

    // last is the riff's final step, and clamping keeps the copy inside the riff: in one measure
    // of 16 steps, a note 14..15 shifted by 2 becomes 15..15.
    const int last = std::max (0, editedRiff->measures * getStepsPerMeasure() - 1);
    *added = found;
    // The whole found note is copied over the placeholder, and then only begin and end are
    // shifted.
    added->begin = std::clamp (found.begin + shift, 0, last);
    added->end = std::clamp (found.end + shift, 0, last);
}

void VKRiffer::cutInterMeasureNote (int measure, int row, bool keepOutside)
{
    auto* notes = notesOfRow (editedRiff, row);
    if (notes == nullptr)
        return;

    // Example with 16 steps: measure 1 spans 16..31. A note 12..20 crossing in becomes 12..15 with
    // keepOutside and 16..20 without it; a note 28..35 crossing out becomes 32..35 or 28..31.
    const int steps = getStepsPerMeasure();
    const int first = measure * steps;
    const int last = first + steps - 1;
    const int next = last + 1;

    const auto head = firstCovering (*notes, first);
    if (head != notes->end() && head->begin < first)
    {
        if (keepOutside)
            head->end = first - 1;
        else
            head->begin = first;
    }

    const auto tail = firstCovering (*notes, last);
    if (tail != notes->end() && tail->end >= next)
    {
        if (keepOutside)
            tail->begin = next;
        else
            tail->end = last;
    }
}

//==============================================================================
void VKRiffer::turnScale (VKScale& scale, int from, int to)
{
    // Rotates by to minus from semitones, so with from 0 and to 2 the C entry moves to D. Adding
    // 12 keeps the index non-negative when to is below from.
    const auto old = scale.notes;
    for (int i = 0; i < 12; ++i)
        scale.notes[(size_t) ((i + to - from + 12) % 12)] = old[(size_t) i];
}

void VKRiffer::setDiceScaleKey (int key)
{
    if (key < 0 || key > 11)
        return;
    // The request is stored even when it equals the current key.
    requestedDiceKey.store (key, std::memory_order_relaxed);
    if (key == diceKey)
        return;
    // diceKey records the key that diceScale is currently turned to.
    turnScale (diceScale, diceKey, key);
    diceKey = key;
}

void VKRiffer::requestDiceKey (int key)
{
    if (key >= 0 && key <= 11)
        requestedDiceKey.store (key, std::memory_order_relaxed);
}

void VKRiffer::syncDiceKey()
{
    setDiceScaleKey (requestedDiceKey.load (std::memory_order_relaxed));
}

void VKRiffer::setDiceScale (const VKScale& templateRelativeToC)
{
    syncDiceKey();
    const int key = diceKey;
    // Setting diceKey to 0 declares the new template to be at C, so the call below turns it from C
    // to the key.
    diceKey = 0;
    diceScale = templateRelativeToC;
    setDiceScaleKey (key);
}

VKScale VKRiffer::getDiceScale() const
{
    auto scale = diceScale;
    // A copy is turned from the key diceScale holds to getDiceKey(), and the stored scale is left
    // unchanged.
    turnScale (scale, diceKey, getDiceKey());
    return scale;
}

const juce::StringArray& VKRiffer::getArticulationAcronyms() const
{
    static const juce::StringArray none;
    return none;
}

uint64_t VKRiffer::draw()
{
    // When randomSource is set, it replaces the shared generator.
    return randomSource ? randomSource() : VKUtility::random();
}

int VKRiffer::weightedChoice (const int32_t* weights, int count)
{
    uint64_t total = 0;
    for (int k = 0; k < count; ++k)
        total += (uint64_t) std::max (0, weights[k]);
    // Negative weights count as zero, and with no positive weight index 0 is returned.
    if (total == 0)
        return 0;
    // Example: weights 1, 0, 3 give a total of 4; a draw of 0 picks index 0, and draws of 1 to 3
    // pick index 2.
    const uint64_t x = draw() % total;
    uint64_t sum = 0;
    for (int k = 0; k < count; ++k)
    {
        sum += (uint64_t) std::max (0, weights[k]);
        if (sum > x)
            return k;
    }
    // Reached only if the loop ends without a pick.
    return count - 1;
}

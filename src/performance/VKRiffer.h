#pragma once

#include "base/VKCtrlMsg.h"
#include "base/VKMidiEvent.h"
#include "engine/VKClock.h"
#include "engine/VKMessageClocks.h"
#include "engine/VKWheelClocks.h"
#include "performance/VKFileExporter.h"
#include "performance/VKMusicTables.h"
#include "performance/VKRiff.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class VKPluginExtAPI;
class VKInstrument;
class VKPluginController;
class KORParameterList;

// The riff sequencer. The message thread edits the riff the parameter list holds, keeps its undo
// history and publishes immutable copies of it; the audio thread installs the newest copy at the
// start of every engine chunk and, while the riffer is on the instrument's clock list, plays it
// step by step as key switches, FX notes and string-and-fret messages through the control module.
//
// Threads: everything the parameter dispatch changes (grid, interval, settings, play toggle)
// reaches the audio thread through atomics and is picked up at the next chunk; the audio thread
// never copies, allocates or frees a riff, and the clocks it adds per note come from pools made
// here.
//
// When the instrument's clock list is full (or a pool is used up) no note is left hanging: a
// shortened note whose delayed note-off finds no clock ends at the step after its last step, a
// legato slide lets go of the old fret at once (still after the new fret sounds), and a bend,
// vibrato or slide-out that finds no clock is left out. A riffer the list turns away stays
// stopped and sets its play toggle back to off.
class VKRiffer : public VKClock, public VKFileExporter
{
public:
    static constexpr int numStrings = 9;
    static constexpr int queueSize = 10;
    static constexpr int keySwitchVelocity = 80;
    static constexpr int bendClockPoolSize = 32;
    static constexpr int delayClockPoolSize = 64;
    // A curve with more points than this keeps its first points and its last one.
    static constexpr int maxBendPoints = 64;

    VKRiffer (VKPluginExtAPI* services, VKInstrument* instrument, KORParameterList* parameters,
              VKPluginController* controller, const std::atomic<int32_t>* openStrings);
    ~VKRiffer() override;

    //==============================================================================
    // Clock face. turnOn and turnOff are called by the instrument when the riffer joins or
    // leaves its clock list; onHit plays one step.
    void turnOn (double interval, double unit, double* increment, double start, bool fireAtStart,
                 bool deleteWhenRemoved, bool followHost) override;
    void turnOff() override;
    bool onHit() override;
    // Voices are only touched by a step (or by leaving the clock list).
    bool actsOnVoicesAtNextTick() const override { return ! running || hitDueAtNextTick(); }

    //==============================================================================
    // MIDI export, message thread.

    // Writes the edited riff as "<riff name>.mid" into "Temp Mid Riff" of the maker folder and
    // returns the file's full path; the empty text when the riff yields no event or the file
    // could not be written (the drag then has nothing to carry).
    juce::String generateFile() override;
    // The events generateFile writes, in time order, at 480 ticks per quarter note; empty when
    // the riff yields none.
    juce::MidiMessageSequence buildExportSequence();
    // Appends the events of one string note.
    void exportNoteMidi (juce::MidiMessageSequence& track, const VKRiffNote& note, int string, double keyTime,
                         double noteTime, double strumOffset, double endOffset, bool chordStart);
    // The folder the export writes into.
    static juce::File getExportFolder();

    //==============================================================================
    // MIDI import, message thread, while the riff is not playing.

    // Replaces the notes of the edited riff with the busiest track of a Standard MIDI File,
    // placed on the strings a hand at `position` would use, from measure `startMeasure` on.
    // False, with the riff untouched, for a file that cannot be read, is larger than
    // maxImportBytes, holds no track or does not count ticks per quarter note.
    bool convertMidiToRiff (juce::String path, int startMeasure, bool chordRow, int position, bool extra);
    bool convertMidiToRiff (juce::InputStream& input, int startMeasure, int position);
    static constexpr juce::int64 maxImportBytes = 4 * 1024 * 1024;

    //==============================================================================
    // Dice, message thread.

    // Replaces the notes with a random one-measure pattern repeated over the riff's measures, as
    // one undoable edit; a playing riff starts over on it.
    void dice();

    static const std::array<int32_t, 13> diceNoteWeights_[4];
    static const std::array<std::array<std::array<int32_t, 32>, numTimeSignatures>, 4> diceStepWeights_;
    static const std::array<int32_t, 16> diceCountWeights_;
    static const std::array<int32_t, 4> diceFirstLengthWeights_;

    // The generators (export humanisation, dice) draw from the process-wide generator; tests
    // script the values here. An empty function restores the shared generator.
    void setRandomSource (std::function<uint64_t()> source) { randomSource = std::move (source); }

    //==============================================================================
    // The instrument's mapping of riff articulations and FX to its own keys.

    // The key switch of an articulation, -1 for none. Articulations may act on the voices when
    // `first` is set, so only the audio thread asks with first true.
    virtual int getArticulationKeyswitch (int articulation, bool first, bool third) = 0;
    // The key of an FX index, -1 for an index the instrument does not have.
    virtual int getFxNote (int fx) = 0;
    // The sounding key of a natural harmonic on a string at a fret (the third argument is unused).
    virtual int getHarmonicNote (int string, int fret, int third);
    // The FX index a new FX note gets.
    virtual int getDefaultFxArticulation() = 0;
    // The short names of the articulations, by index.
    virtual const juce::StringArray& getArticulationAcronyms() const;

    //==============================================================================
    // Editing, history and publication: message thread.

    void setEditedRiff (VKRiff* riff) { editedRiff = riff; }
    VKRiff* getEditedRiff() const { return editedRiff; }

    // Grid set-up for a time signature, keeping the quantize index. An index outside the table,
    // or an edited riff that cannot be played, leaves the grid as it is.
    void setTimeSignature (int index);
    // The riff page's quantize change: the riffer takes the index and recomputes the grid.
    void setQuantize (int index);
    // The full set-up from the edited riff's time signature and quantize index; with an interval
    // also the step interval. False (and nothing changed) for a riff that cannot be played.
    bool setupGridFromRiff();
    bool setupGridFromRiff (double newInterval);

    // Starts a fresh history on the edited riff (after New, Open, a loaded file or a MIDI drop).
    void riffInital (bool publish);
    // Records one finished edit in the history and publishes it.
    void riffModified();
    // False when there is nothing to undo or redo; the page then plays its alert.
    bool undo();
    bool redo();
    int getHistoryIndex() const { return historyIndex; }
    int getHistorySize() const { return (int) history.size(); }

    // Hands a copy of the edited riff to the audio thread. False when it was not handed over:
    // no riff, a riff that cannot be played, or nine copies still waiting for the audio thread.
    bool notifyRiffChanged();

    // Note operations on the edited riff; callers call riffModified once the edit is complete.
    VKRiffNote* addNote (int step, int row, int fret, int velocity, bool ignored);
    void removeNote (int step, int row, bool withStrings);
    void copyNoteOnString (int step, int row, int shift);
    void cutInterMeasureNote (int measure, int row, bool keepOutside);

    struct FoundNote
    {
        bool found = false;
        VKRiffNote note;
    };
    // The first note of a row covering a step; a default note when there is none.
    static FoundNote findNote (const VKRiff& riff, int step, int row);

    // The grid as the editors see it (the audio thread follows at its next chunk).
    int getTimeSignature() const { return editGrid.timeSignature.load (std::memory_order_relaxed); }
    int getQuantize() const { return editGrid.quantize.load (std::memory_order_relaxed); }
    int getStepTicks() const { return editGrid.stepTicks.load (std::memory_order_relaxed); }
    int getStepsPerMeasure() const { return editGrid.stepsPerMeasure.load (std::memory_order_relaxed); }
    int getRiffLength() const { return editGrid.riffLength.load (std::memory_order_relaxed); }

    //==============================================================================
    // Play toggle, from any thread: at the next chunk the riffer leaves the clock list when it
    // runs and, when `on`, joins it again with this interval, starting on the newest riff.
    void requestPlay (bool on, double newInterval);
    // Whether the riffer is on the clock list; any thread.
    bool isPlaying() const { return playing.load (std::memory_order_relaxed); }
    // The step sounding now, -1 while stopped; any thread (the riff page's play cursor).
    int getPlayedStep() const { return playedStep.load (std::memory_order_relaxed); }
    // The open-string MIDI pitch of a string row, 0 for a row that is none.
    int getOpenString (int row) const
    {
        return row >= 0 && row < numStrings && openStrings != nullptr ? openStrings[row].load (std::memory_order_relaxed) : 0;
    }
    // The riff page's tempo change: a new step interval for the audio thread, with the clock
    // restarted as a grid change does. False for a value that is not a positive number.
    bool requestInterval (double newInterval);

    // Audio thread, at the start of every engine chunk: installs the newest published riff, then
    // applies a pending grid set-up, interval and play toggle, in that order.
    void checkAndUpdate();
    // The riff being played; audio thread (and tests between blocks).
    const VKRiff* getPlayingRiff() const { return playingRiff.get(); }

    //==============================================================================
    // Dice settings. The scale changes on the message thread only: the parameter dispatch,
    // which runs on any thread, asks for a key with requestDiceKey, and the message thread turns
    // the scale to it the next time it reads the settings.
    void setDiceScaleKey (int key);
    void requestDiceKey (int key);
    int getDiceKey() const { return requestedDiceKey.load (std::memory_order_relaxed); }
    // The scale in the key asked for last.
    VKScale getDiceScale() const;
    // The template selector: installs a template's notes in the current dice key.
    void setDiceScale (const VKScale& templateRelativeToC);
    // The dice pop-up's key ring edits the scale in place, in the key asked for last; message
    // thread.
    VKScale& editDiceScale()
    {
        syncDiceKey();
        return diceScale;
    }

    //==============================================================================
    // Settings the parameter dispatch writes from any thread.
    std::atomic<bool> metronomeOn { false };
    std::atomic<int32_t> swing { 0 };               // 0..100
    std::atomic<int32_t> velocityHumanise { 0 };    // 0..50
    std::atomic<int32_t> velocityProportion { 100 }; // percent
    std::atomic<int32_t> durationProportion { 100 }; // percent; kept for the editor
    std::atomic<int32_t> insertVelocity { 85 };
    std::atomic<int32_t> metronomeSound { 0 };
    std::atomic<int32_t> metronomeVelocity { 100 };
    std::atomic<int32_t> diceNumbers { 6 };
    std::atomic<int32_t> diceStyle { 0 };
    std::atomic<int32_t> diceVelocityVariation { 15 };
    std::atomic<bool> diceRecord { false };
    // The step playback starts from: 0, or the first note selected on the riff page.
    std::atomic<int32_t> startStep { 0 };

    // Export settings; message thread.
    bool exportEnabled = true;
    const int32_t* midiGuitarChannels = nullptr;
    int32_t stringKeyBase = 11;
    int32_t exportMode = 1;
    bool exportStringForce = true;
    bool exportHumanize = true;

    // Snapshots handed over so far.
    std::atomic<int> riffPublications { 0 };

protected:
    // Performs a control message through the control module, MIDI output and the voices.
    void deliver (VKCtrlMsg& msg);
    // A three-byte note event through the control module; keys outside 0..127 are not sent.
    void sendMidi (uint8_t status, int key, int velocity);
    void sendKeySwitch (int key);
    void raiseGuiFlag (int flag);

    VKPluginExtAPI* services;
    VKInstrument* instrument;
    VKPluginController* controller;
    const std::atomic<int32_t>* openStrings;

private:
    struct Grid
    {
        int timeSignature = defaultTimeSignature;
        int quantize = defaultQuantize;
        int stepTicks = VKRiffGrid::stepTicks (defaultTimeSignature, defaultQuantize);
        int stepsPerMeasure = VKRiffGrid::stepsPerMeasure (defaultTimeSignature);
        int riffLength = VKRiffGrid::stepsPerMeasure (defaultTimeSignature);
    };

    struct AtomicGrid
    {
        std::atomic<int> timeSignature { defaultTimeSignature };
        std::atomic<int> quantize { defaultQuantize };
        std::atomic<int> stepTicks { VKRiffGrid::stepTicks (defaultTimeSignature, defaultQuantize) };
        std::atomic<int> stepsPerMeasure { VKRiffGrid::stepsPerMeasure (defaultTimeSignature) };
        std::atomic<int> riffLength { VKRiffGrid::stepsPerMeasure (defaultTimeSignature) };
    };

    // A string note whose delayed note-off found no free clock ends at its end step instead.
    struct LateNoteOff
    {
        bool armed = false;
        int end = 0;
        int fret = 0;
    };

    // Edit side: computes the grid and posts it for the audio thread.
    void publishGrid (int timeSignature, int quantize, int measures);
    void publishGridForEditedRiff (int timeSignature, int quantize);
    void releaseRetiredSnapshots();
    bool retire (std::shared_ptr<const VKRiff>& riff);

    // Audio side.
    void installNewestSnapshot();
    void applyPendingGrid();
    void applyPendingInterval();
    void applyPendingPlayRequest();
    int randomInRange (int halfWidth);
    bool isClickStep (long long stepCounter) const;
    VKCtrlMsgDelay* takeDelayClock();
    VKAutoPitchWheel* takeBendClock();
    bool addPooledClock (VKClock* clock, double clockInterval, bool fireAtStart, bool followHost);

    KORParameterList* parameters;
    double fallbackIncrement = 2.0 / 44100.0;
    double fallbackStart = 0.0;
    double* beatIncrement;
    const double* startPosition;

    // Hand-over: message thread to audio thread, and spent riffs back for the message thread
    // to free.
    juce::AbstractFifo snapshotFifo { queueSize };
    std::array<std::shared_ptr<const VKRiff>, queueSize> snapshotSlots;
    std::shared_ptr<const VKRiff> playingRiff;
    static constexpr int retireSize = 16;
    juce::AbstractFifo retireFifo { retireSize };
    std::array<std::shared_ptr<const VKRiff>, retireSize> retiredSlots;

    // Pending changes for the audio thread: a serial with the grid packed beside it, an interval
    // and a play toggle, each picked up when its serial moves.
    std::atomic<uint64_t> pendingGrid { 0 };
    std::atomic<uint32_t> pendingIntervalSerial { 0 };
    std::atomic<double> pendingInterval { 1.0 };
    std::atomic<uint32_t> pendingPlay { 0 };
    std::atomic<double> pendingPlayInterval { 1.0 };
    uint32_t appliedGridSerial = 0, appliedIntervalSerial = 0, appliedPlaySerial = 0;

    AtomicGrid editGrid;
    Grid playGrid;
    std::atomic<bool> playing { false };
    std::atomic<int> playedStep { -1 };

    bool strumming = false;
    std::array<bool, numStrings> legatoFlags {};
    std::array<int, numStrings> startedFrets {};
    std::array<LateNoteOff, numStrings> lateNoteOffs {};

    VKRiff* editedRiff = nullptr;
    std::vector<std::unique_ptr<VKRiff>> history;
    int historyIndex = 0;

    // Export and import helpers.
    int exportVelocity (int velocity);
    void exportBend (juce::MidiMessageSequence& track, const VKRiffNote& note, double lengthInTicks, double noteTime);
    void importTrack (const juce::MidiMessageSequence& track, double tickRatio, int startMeasure, int position);

    // Message thread only.
    void syncDiceKey();
    static void turnScale (VKScale& scale, int from, int to);
    uint64_t draw();
    int weightedChoice (const int32_t* weights, int count);
    int diceKey = 0;
    VKScale diceScale;
    std::atomic<int32_t> requestedDiceKey { 0 };
    std::function<uint64_t()> randomSource;

    VKAutoModWheelV1 vibratoClock;
    VKClock* strumClock = nullptr; // this instrument strums no chords from riffs
    std::array<VKAutoPitchWheel, bendClockPoolSize> bendClocks;
    std::array<VKCtrlMsgDelay, delayClockPoolSize> delayClocks;
    VKMidiEvent eventTemplate;

    JUCE_DECLARE_NON_COPYABLE (VKRiffer)
};

#pragma once

#include "engine/VKMessageClocks.h"
#include "engine/VKWheelClocks.h"
#include "performance/KORGuitarGeometry.h"
#include "performance/KORParameterIndices.h"
#include "performance/KRTRiffer.h"
#include "performance/VKControlModule.h"
#include "performance/VKNoteList.h"
#include "tab/VKTabPlayer.h"

#include <array>
#include <atomic>

class VKPluginExtAPI;
class VKInstrument;
class KORParameterList;
class VKPluginController;

// The guitar control module: the player's left hand between keyboard MIDI and the samples. For
// every key it decides string, fret, articulation and sample group, how the note meets what
// already sounds on its string (replacement, automatic legato, cycle plus, stroke noise), which
// key switch or function key changes the playing state and which notes end, with their release
// noises and fret sounds. String-and-fret messages from the riffer, the tab player and the
// fretboard take the same road. It owns the riff engine and the tab player.
//
// Threads: everything but construction runs on the audio thread inside the instrument's render
// call (reset() from the processor's audio callback). The playing state other threads see
// (articulation, hand position, forced string, position-key flag) lives in the parameter list as
// atomics; the open-string table below is written by the tuning dispatch while the audio thread
// reads it.
//
// Memory: note lists, delay clocks and slide smoothers are made at construction. When a list is
// full the oldest sounding or harmonic note is let go to make room, the oldest held key of a
// string is forgotten, and a note that finds the legato chain full sounds without joining it.
// When every pooled delay clock is busy, or the instrument's clock list is full, a message that
// was to wait (a late-starting hammer-on, its predecessor's stop, a reverse legato) is performed
// at once, and a release noise or fret sound is left out.
class KORLocalCtrlModule : public VKControlModule
{
public:
    static constexpr int numStrings = KORGuitar::numStrings;
    static constexpr int fretSoundClock = 9;
    static constexpr int delayPoolSize = 64;
    static constexpr int soundingCapacity = 128;
    static constexpr int harmonicCapacity = 64;
    static constexpr int heldCapacity = 32;
    static constexpr int legatoCapacity = 32;

    // Constant tables of the natural harmonics, by pitch above 25 (the last entry ends them) and by
    // string and harmonic fret, and the slide-out shifts by pitch above the string's tuning - 28.
    static const int32_t nhNoteStrings_[60];
    static const int32_t nhNoteFrets_[60];
    static const int32_t nhNotePitchShifts_[60];
    static const std::array<bool, 60> nhNoteExact_;
    static const std::array<int32_t, 45> nhStrings_;
    static const std::array<int32_t, 45> nhFrets_;
    static const int32_t soNotePitchShifts_[63];
    // Semitones above the open string of the harmonic at a fret; 0 for frets without one.
    static int harmonicInterval (int fret) noexcept;

    KORLocalCtrlModule (VKPluginExtAPI* api, VKInstrument* instrument, KORParameterList* parameters,
                        VKPluginController* controller, bool fullNeck);
    ~KORLocalCtrlModule() override;

    void processMidi (VKMidiEvent& event, VKCtrlMsg& msg) override;
    void processCtrlMsg (VKCtrlMsg& msg) override;
    void checkAndUpdateRiff() override;
    void checkAndUpdatePattern() override {}

    // Called when the host transport stops: forgets the two key memories and stops tab playback.
    void reset();

    KRTRiffer& getRiffer() { return riffer; }
    VKTabPlayer& getTabPlayer() { return tabPlayer; }

    //==============================================================================
    // The left hand; audio thread.

    // Places a played note without a forced string; false when nothing is to be performed now.
    bool midiCapoNoteOn (VKCtrlExt& note);
    // Places a played note on the forced string, which it consumes.
    bool midiStrManNoteOn (VKCtrlExt& note);
    // Fills a note's sample group from the articulation and the velocity.
    void standardArticulationProcess (VKCtrlExt& note);
    // Changes the articulation with its side rules (forced string, position, legato latch).
    void setArticulation (int code);
    // Moves the hand, never below the capo nor past the position limit.
    void setPosition (int fret);

    // Commits a placed note against what sounds on its string; false when it will start later.
    bool standardPushNote (VKCtrlExt& note, bool fromKeyboard);
    void nhPushNote (VKCtrlExt& note);
    // Note-on of a string-and-fret message without legato.
    bool standardNoteOn (VKCtrlExt& note);
    // Ends one note (kind 3 stops its string); hammer-on samples end when their successor starts.
    void releaseNote (const VKCtrlExt& note, bool stop);
    // Schedules the release noise of the note's string.
    void checkRelease (const VKCtrlExt& note, int onVelocity);
    // Lets the hand follow a legato note.
    void legatoCheckPos (const VKCtrlExt& note, const VKCtrlExt& previous);

    // The hand window (recomputed from the position, the capo logic and the open strings).
    int getWindowLowestNote() const;
    int getWindowHighestNote() const;
    int getWindowTopFret() const;

    //==============================================================================
    // Inspection for the editor's tests and the module's own.
    const VKNoteList& getSoundingNotes() const { return sounding; }
    const VKNoteList& getHarmonicNotes() const { return harmonics; }
    const VKNoteList& getHeldNotes (int string) const { return held[(size_t) string]; }
    const VKNoteList& getLegatoNotes() const { return legato; }
    const VKNoteList& getRepeatNotes() const { return repeats; }
    bool isLegatoLatched() const { return legatoLatch; }
    int getSavedArticulation() const { return savedArticulation; }
    int getStrokeNoiseCounter() const { return strokeNoiseCounter; }
    const VKCtrlExt& getLastPushedNote() const { return lastPushed; }
    const VKSlideSmoother& getSlideSmoother (int index) const { return slideSmoothers[(size_t) index]; }
    const VKCtrlMsgDelay& getDelayClock (int index) const { return delayClocks[(size_t) index]; }

    // The current open note of each string (standard note plus tuning), 0 the lowest. The tuning
    // dispatch writes it while the audio thread reads it.
    std::atomic<int32_t> openStringNotes[numStrings];

private:
    struct LegatoRange
    {
        int lowestFret = 24, highestFret = -1, lowestPitch = 127, highestPitch = -1;
    };

    bool isReady() const noexcept { return instrument != nullptr && parameters != nullptr; }
    float parameter (int index) const;
    bool isOn (int index) const { return parameter (index) > 0.5f; }
    int wholeParameter (int index) const { return (int) parameter (index); }
    int capo() const { return wholeParameter (capoParameter); }
    int capoLogic() const { return wholeParameter (capoLogicParameter); }
    int tuning (int string) const;
    int openNote (int string) const;
    int articulation() const;
    int position() const;
    int forcedString() const;
    void storeArticulation (int code);
    void setForcedString (int string);
    void raiseGuiFlag (int flag);
    void showOnFretboard (const VKCtrlMsg& msg);
    void perform (VKCtrlMsg& msg);
    void performPast (VKCtrlMsg& msg);
    // Performs a message past the module after `ms` milliseconds, or at once when no clock is free.
    void performLater (VKCtrlMsg& msg, double ms);
    bool schedule (const VKCtrlMsg& msg, double ms);
    bool startClock (VKClock& clock, double ms, bool fireAtStart);
    void stopClock (VKClock& clock);
    VKCtrlMsgDelay* takePooledDelay();
    int startTime() const { return wholeParameter (sampleStartTimeParameter); }
    bool startIsDelayed (int code) const;
    double startDelayMs() const { return 50.0 - startTime(); }

    // MIDI input (processMidi).
    void noteOn (VKMidiEvent& event, VKCtrlMsg& msg);
    void noteOff (VKMidiEvent& event, VKCtrlMsg& msg);
    void forceStringKey (int key, int velocity);
    void keySwitch (int key, int velocity);
    void slideOutOrSlideIn (int velocity);
    void selectPosition (int key, int velocity, VKCtrlMsg& msg);
    void soundEffect (int key, int velocity, VKCtrlMsg& msg);
    void repeatNotes (int velocity);
    void playKey (VKMidiEvent& event, VKCtrlMsg& msg);
    void playHarmonicKey (int n, VKCtrlMsg& msg);
    void releasePlayedKey (VKMidiEvent& event);
    void dispatchController (const VKMidiEvent& event);
    bool inPlayableRange (int key) const;

    // Commit helpers.
    void retune (VKCtrlExt& note) const;
    void applyCyclePlus (VKCtrlExt& note);
    void replaceNoteOnString (VKCtrlExt& note);
    void addStrokeNoise (const VKCtrlExt& note);
    void registerSounding (const VKCtrlExt& note);
    void registerHarmonic (const VKCtrlExt& note);
    void rememberHeld (const VKCtrlExt& note);
    void releaseRepeats();

    // Control messages.
    void messageNoteOn (VKCtrlMsg& msg);
    void messageNoteOff (VKCtrlMsg& msg);
    void allNotes (VKCtrlMsg& msg);
    void fallBackArticulation();
    void scheduleFretSound (const VKCtrlExt& from, int velocity);

    // Legato.
    void armLegato();
    void resetLegatoRange() { legatoRange = LegatoRange(); }
    void growLegatoRange (const VKCtrlExt& note);
    void recomputeLegatoRange();
    void joinLegatoChain (const VKCtrlExt& note);
    void playLegatoKey (int n, int key, int velocity, VKCtrlMsg& msg);
    void shiftLegatoChain (int d, int n, int velocity);
    void startKeySlide (int d, int key, int velocity);
    bool messageLegato (VKCtrlMsg& msg);
    void reverseLegato (VKCtrlExt released, const VKCtrlExt& earlier);
    int legatoCode (bool up, const VKCtrlExt& old, int newFret, int string) const;

    VKPluginExtAPI* services;
    KORParameterList* parameters;
    VKPluginController* controller;
    const bool fullNeck;

    int legatoStartPosition = 0;
    bool handFollow = false;
    LegatoRange legatoRange;
    bool legatoLatch = false;
    int savedArticulation = KORGuitar::sustain;
    uint8_t noiseAlternator = 1;
    int strokeNoiseCounter = 0;
    int palmMuteKey = -1;
    int swallowedKey = -1;
    VKCtrlExt lastPushed;
    VKCtrlExt lastReleased;

    VKNoteList sounding { soundingCapacity };
    VKNoteList harmonics { harmonicCapacity };
    std::array<VKNoteList, numStrings> held { { VKNoteList (heldCapacity), VKNoteList (heldCapacity), VKNoteList (heldCapacity),
                                                 VKNoteList (heldCapacity), VKNoteList (heldCapacity), VKNoteList (heldCapacity),
                                                 VKNoteList (heldCapacity), VKNoteList (heldCapacity), VKNoteList (heldCapacity) } };
    VKNoteList legato { legatoCapacity };
    VKNoteList repeats { soundingCapacity + harmonicCapacity };

    int32_t cycle[9][numStrings][KORGuitar::numFrets + 1] {};

    // Release noise of each string, then the fret sound after the last release.
    std::array<VKCtrlMsgDelay, numStrings + 1> delayClocks;
    VKStateToggle latchToggle;
    // Smoother 0 slides played keys, 1 + s slides string s of control messages.
    std::array<VKSlideSmoother, numStrings + 1> slideSmoothers;
    VKAutoModWheel autoModWheel;
    KRTRiffer riffer;
    VKTabPlayer tabPlayer;
    std::array<VKCtrlMsgDelay, delayPoolSize> delayPool;
};

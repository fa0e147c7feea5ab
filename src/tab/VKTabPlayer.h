#pragma once

#include "base/VKCtrlMsg.h"
#include "engine/VKClock.h"
#include "performance/VKFileExporter.h"
#include "tab/VKTabModules.h"
#include "tab/VKTabSong.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class VKPluginExtAPI;
class VKInstrument;
class VKPluginController;
class KORParameterList;

// The tempo a song's score gives at each point: the song's tempo, changed from a beat on by a
// mix-table tempo change on that beat in any track. Built where a song is loaded or shown; the
// audio thread only looks it up.
class VKTabTempoMap
{
public:
    VKTabTempoMap() = default;
    explicit VKTabTempoMap (const VKTabSong& song);

    // Beats per minute at a tick of the song.
    double tempoAt (int64_t tick) const;
    // The song's own tempo, 120 for a tempo of 0 or less.
    double songTempo() const { return initial; }

private:
    double initial = 120.0;
    std::vector<std::pair<int64_t, double>> changes;   // in tick order
};

// The tablature player: a clock on the instrument's clock list that plays the selected track of
// a loaded song beat by beat through the control module and the voices, with repeats, endings,
// loop, timing scatter and the effect clocks of bends, vibrato, trills, tremolo picking and
// delayed notes. It also loads songs and writes the selected track as a MIDI file.
//
// Threads. Songs are read and published on the loading thread (message thread, state restore);
// the audio thread installs the newest published song at the start of its next chunk and the
// loader frees a song only once the audio thread has moved past it, so the audio thread never
// frees, copies or allocates a song. Play, stop, tempo-ratio and track requests from any thread
// reach the audio thread the same way, as atomics applied at the next chunk: notes and the
// audio-side parameter changes of a start or stop are only ever sent from the audio thread.
// Everything else (ticking, stepping, jumps, beat playback, effect clocks) runs on the audio
// thread.
//
// Memory. Effect clocks come from a pool made at construction; when every one of them is busy a
// new effect is left out (its note still sounds, a delayed note-on is played at once and a
// delayed note-off is left to the next beat's release). Each string remembers at most
// letRingCapacity let-ring notes; further ones on a full string are not remembered and end with
// their beat.
class VKTabPlayer : public VKClock, public VKFileExporter
{
public:
    static constexpr int numStrings = 9;
    static constexpr int modulePoolSize = 128;
    static constexpr int letRingCapacity = 16;
    static constexpr int defaultSongTempo = 120;

    VKTabPlayer (VKPluginExtAPI* services = nullptr, VKInstrument* instrument = nullptr,
                 KORParameterList* parameters = nullptr, VKPluginController* controller = nullptr);
    ~VKTabPlayer() override;

    //==============================================================================
    // Clock face: the instrument calls these under its clock-list lock on the audio thread.
    bool tick() override;
    void setPpqStart (double ppq) override;
    void turnOn (double interval, double unit, double* increment, double start, bool fireAtStart,
                 bool deleteWhenRemoved, bool followHost) override;
    void turnOff() override;
    bool onHit() override;
    bool actsOnVoicesAtNextTick() const override;

    //==============================================================================
    // Loading; any thread but the audio thread.

    // Reads a tablature file and installs its song. False, with the reason in getLoadStatus(),
    // when the file does not read or has no track we can play; the song, track and position
    // being played are then left as they were.
    bool load (const juce::String& path);
    // Installs a song already in memory, as load does after reading. False when it has no track
    // we can play.
    bool install (std::unique_ptr<VKTabSong> song, const juce::String& path);
    // "Loaded" after a good load, otherwise why the last load failed.
    juce::String getLoadStatus() const;
    // The newest installed song, shared so that a page drawing it keeps it alive.
    std::shared_ptr<const VKTabSong> getSong() const;
    juce::String getSongPath() const;
    // Any thread.
    bool hasSong() const { return songSerial.load (std::memory_order_acquire) != 0; }

    // A track the player can play: a guitar (not percussion, twelve-string or grand staff) with
    // measures and at most nine strings.
    static bool isPlayableTrack (const VKTabTrack& track);
    // Why the player refuses a track, the first that applies, in words the tools print ("a
    // percussion track", "a track of 12 strings, more than nine"); empty for a track it plays.
    static juce::String whyNotPlayable (const VKTabTrack& track);

    //==============================================================================
    // Requests from any thread, applied by the audio thread at its next chunk.

    // Returns the track that is selected afterwards: `index` when the newest song has it and it
    // can be played, otherwise the current one.
    int selectTrack (int index);
    // Repeat counters for the next jump to `measure` (a reload puts the song back where it was,
    // in the same pass through its repeats); a load forgets any not yet taken.
    void restoreRepeatsAtJump (int measure, int pass, int ending);
    int getCurrentTrackIndex() const { return selectedTrack.load (std::memory_order_relaxed); }
    // Joins (at this tempo ratio) or leaves the instrument's clock list.
    void requestPlay (bool on, double tempoRatio);
    // The tempo ratio: interval := ratio, position and start := 0, next hit 1.
    void setTempoRatio (double ratio);
    // Whether the player is on the clock list.
    bool isPlaying() const { return playing.load (std::memory_order_relaxed); }
    // The newest song's tempo, 120 without a song or for a tempo of 0 or less.
    double getSongTempo() const { return songTempo.load (std::memory_order_relaxed); }

    //==============================================================================
    // Audio thread (and tests between blocks).

    // Installs the newest published song and applies pending track, tempo and play requests.
    void checkAndUpdate();
    // Moves to a beat; false (nothing changed) outside the song or without one. A running
    // player restarts there at once.
    bool jumpToBeat (int measure, int beat);
    // The measure the navigation commands count from: the one about to play after a jump or
    // stop at the end, otherwise the one last played.
    int getReferenceMeasure() const { return repositioned ? currentMeasure : previousMeasure; }
    int getCurrentBar() const { return currentMeasure; }
    int getCurrentBeat() const { return currentBeat; }
    int getPreviousBar() const { return previousMeasure; }
    int getPreviousBeat() const { return previousBeat; }
    bool isRepositioned() const { return repositioned; }
    int getRepeatPass() const { return repeatPass; }
    int getEndingCount() const { return endingCount; }
    // Measures of the track being played; 0 without a song.
    int getNumBars() const;
    bool barHasMarker (int bar) const;
    juce::String getBarMarker (int bar) const;
    // The song and track the audio thread plays.
    const VKTabSong* getPlayingSong() const { return song; }
    const VKTabTrack* getPlayingTrack() const { return currentTrack; }

    // The beats of a measure the player steps through: those whose first voice was read.
    static bool isPlayableBeat (const VKTabBeat& beat) { return beat.voices[0].filled; }
    // Quarter notes a beat lasts, swing included.
    static double beatLength (const VKTabBeat& beat);

    //==============================================================================
    // Beat playback (audio thread).
    int humanizeVel (int velocity);
    // Guitar Pro dynamics as played: 31 -> 30, 47 -> 50, 63 -> 60, 79 -> 80, 111 -> 110, 127 -> 125.
    static int mapDynamics (int velocity);
    void simpleNoteOn (const VKTabPlayNote& note);
    // The same under the rules (palm mute, tapping, fade-in) of a given beat.
    void simpleNoteOn (const VKTabPlayNote& note, const VKTabBeat* beat);
    // The sample group of a note reached from its grace note: a slide, a legato (hammer or bend)
    // or, for a grace without a transition, none (the note is picked).
    static int graceSampleGroup (const VKTabPlayNote& note);
    void beatOn();
    void beatOff();

    // Message road: a control message through the control module, MIDI output and the voices;
    // key road: a note event the control module reads as a key.
    // A note-on's voice follows the pitch bend or the vibrato only when asked: the tab's bends and
    // vibrato are the note's own, and the other strings of the beat stay where they are.
    void sendMessage (int type, int stringIndex = -1, int fret = -1, int velocity = -1, int sampleGroup = -1,
                      float attackOffset = 0.0f, bool followsBend = false, bool vibrato = false);
    void sendKey (bool on, int key, int velocity);
    void setParameterFromAudio (int index, float value);
    float parameter (int index) const;
    // The value a parameter takes at a normalised position; 0 without a parameter list.
    float parameterAt (int index, float normalised) const;
    double hostPosition() const;
    int capo() const { return currentTrack != nullptr ? currentTrack->capo : 0; }

    //==============================================================================
    // MIDI export (message thread).
    juce::String generateFile() override;
    // The event list of the selected track of the newest song, 480 ticks per quarter note; empty
    // without a song.
    juce::MidiMessageSequence buildExportSequence() const;
    // The file the export writes for a song title (its first character dropped, made safe as one
    // file name).
    static juce::File exportFileFor (const juce::String& storedTitle);

    //==============================================================================
    bool fourStrings = false;
    int32_t stringKeyBase = 11;
    // Effects left out because the pool was used up.
    std::atomic<int> modulesRefused { 0 };

private:
    struct Published
    {
        std::shared_ptr<const VKTabSong> song;
        uint64_t serial = 0;
        int track = 0;
        double tempo = defaultSongTempo;
        VKTabTempoMap tempoMap;
        uint32_t trackSerial = 0;   // track requests up to this one were for older songs
        juce::String path;
    };

    struct StringEffect
    {
        bool slide = false;
        int32_t slideType = slideNone;
        bool hammer = false;
    };

    struct LetRingList
    {
        std::array<VKTabPlayNote, letRingCapacity> notes;
        int size = 0;
        bool empty() const { return size == 0; }
        void clear() { size = 0; }
        void push (const VKTabPlayNote& n)
        {
            if (size < letRingCapacity)
                notes[(size_t) size++] = n;
        }
    };

    // Audio side.
    void installPending();
    void applyPendingTrack();
    void applyPendingTempo();
    void applyPendingPlay();
    void setTrack (int index);
    void step();
    int firstPlayableBeat (int measure, int from) const;
    int nextMeasureWithBeats (int from) const;
    const VKTabBeat* beatAt (int measure, int beat) const;
    const VKTabBeat* nextBeatOf (int measure, int beat) const;
    void releaseLetRing (int k, int type);
    void releaseAllLetRing();
    void raiseBeatFlag();
    void setTuners();
    // How much longer than at the song's tempo a beat lasts at the tempo its score gives there:
    // the player follows the score's tempo changes unless it follows the host's tempo.
    double tempoScaleOf (const VKTabBeat& beat) const;
    // An effect clock whose interval is in quarter notes of the song at the beat being played.
    VKTabModule* takeModule (VKTabModule::Kind kind, const VKTabPlayNote& note, double interval);
    // The same with an interval in quarter notes of the host.
    VKTabModule* startModule (VKTabModule::Kind kind, const VKTabPlayNote& note, double hostInterval);
    // Grace notes of the beat about to play that sound before it, at the end of the time left
    // until its hit (in quarter notes of the host).
    void startGracesBefore (const VKTabBeat& beat, double hostQuartersLeft);
    void playNoteOn (const VKTabPlayNote& note, const VKTabBeat* beat, int groupOverride);
    // Whether a tie origin played now goes on into a note that bends or shakes: its voice must
    // follow the bender or the vibrato from the start.
    void tieContinuation (const VKTabPlayNote& note, bool& bends, bool& vibrates) const;
    void retireModule (VKTabModule& module);
    void clearModules();
    bool noteOfBeatOnString (const VKTabBeat& beat, int string, int fret) const;

    VKPluginExtAPI* services;
    VKInstrument* instrument;
    KORParameterList* parameterList;
    VKPluginController* controller;
    double fallbackIncrement = 0.0;
    double* quarterNotesPerFrame;

    const VKTabSong* song = nullptr;
    const VKTabTempoMap* tempoMap = nullptr;
    // Quarter notes of the host a quarter note of the beat being played lasts.
    double hostQuartersPerQuarter = 1.0;
    uint64_t playingSerial = 0;
    int currentTrackIndex = 0;
    const VKTabTrack* currentTrack = nullptr;
    int currentMeasure = -1, currentBeat = -1;
    int previousMeasure = -1, previousBeat = -1;
    const VKTabBeat* currentBeatRecord = nullptr;
    const VKTabBeat* previousBeatRecord = nullptr;
    bool repositioned = false;
    // The last step went back to the song's start (not a repeat): the next bar line ends the song.
    bool wrapped = false;
    // Set while the player is destroyed: leaving the clock list then plays nothing.
    bool silent = false;
    double hitOvershoot = 0.0;
    int repeatPass = -1, endingCount = -1;
    std::array<StringEffect, numStrings> lastEffect {};
    std::array<LetRingList, numStrings> letRingNotes;
    std::array<VKTabModule, modulePoolSize> modulePool;
    // Modules in the order they were started; the pool's slots, never allocated.
    std::array<VKTabModule*, modulePoolSize> modules {};
    int numModules = 0;

    // Loader side.
    mutable std::mutex publishLock;
    std::vector<std::unique_ptr<Published>> published;
    std::shared_ptr<const VKTabSong> latestSong;
    juce::String latestPath;
    juce::String loadStatus;
    uint64_t lastSerial = 0;

    // Crossing between the two.
    std::atomic<Published*> pendingSong { nullptr };
    // restoreRepeatsAtJump's request: measure, pass and ending packed 32/16/16 bits, or none.
    static constexpr uint64_t noRepeatsToRestore = ~(uint64_t) 0;
    std::atomic<uint64_t> repeatsToRestore { noRepeatsToRestore };
    std::atomic<uint64_t> playedSerial { 0 };
    std::atomic<uint64_t> songSerial { 0 };
    std::atomic<double> songTempo { (double) defaultSongTempo };
    std::atomic<int> selectedTrack { 0 };
    std::atomic<uint64_t> pendingTrack { 0 };  // serial << 32 | track
    uint32_t appliedTrackSerial = 0;
    std::atomic<uint64_t> pendingTempo { 0 };  // serial, the ratio in pendingTempoValue
    std::atomic<double> pendingTempoValue { 1.0 };
    uint64_t appliedTempoSerial = 0;
    std::atomic<uint64_t> pendingPlay { 0 };   // serial << 1 | on
    std::atomic<double> pendingPlayRatio { 1.0 };
    uint64_t appliedPlaySerial = 0;
    std::atomic<bool> playing { false };
    // The newest song's playable tracks (bit t for track t, tracks past 63 never), for selectTrack.
    std::atomic<uint64_t> playableTracks { 0 };
    std::atomic<int> trackCount { 0 };

    friend class VKTabModule;
};

#pragma once

#include "tab/VKTabByteStream.h"
#include "tab/VKTabSong.h"

#include <vector>

// Reads the body of a Guitar Pro 3 file (everything after the 31-byte version header) into a
// song, and is the root of the Guitar Pro 4 and 5 readers, which replace some of its steps.
// A reader gives up on bad data by throwing VKTabReadFailure; VKTabFileReader catches it.
class VKGP3Reader
{
public:
    VKGP3Reader (const juce::String& versionText, bool fourStringFlag);
    virtual ~VKGP3Reader() = default;

    virtual void readSong (VKTabByteStream& stream, VKTabSong& song);
    virtual void readInfo (VKTabByteStream& stream, VKTabSong& song);
    virtual void readMidiChannels (VKTabByteStream& stream, std::vector<VKTabMidiChannel>& channels);
    virtual void readMeasureHeaders (VKTabByteStream& stream, VKTabSong& song, int count);
    virtual VKTabMeasureHeader readMeasureHeader (VKTabByteStream& stream, int index, VKTabTimeSignature& running, VKTabSong& song);
    virtual void readMarker (VKTabByteStream& stream, VKTabMeasureHeader& header);
    virtual void readTracks (VKTabByteStream& stream, VKTabSong& song, int count, std::vector<VKTabMidiChannel>& channels);
    virtual void readChannel (VKTabByteStream& stream, VKTabMidiChannel& target, std::vector<VKTabMidiChannel>& channels);
    virtual void readMeasures (VKTabByteStream& stream, VKTabSong& song);
    virtual void readMeasure (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int& layoutX);
    virtual int readBeat (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice);
    virtual VKTabBeat& getBeat (VKTabMeasure& measure, unsigned start);
    virtual void readDuration (VKTabByteStream& stream, int beatFlags, VKTabDuration& duration);
    virtual void readChord (VKTabByteStream& stream, int stringCount, VKTabBeat& beat);
    virtual void readBeatEffects (VKTabByteStream& stream, VKTabBeat& beat, VKTabNoteEffect& beatNoteEffect);
    virtual void readTremoloBar (VKTabByteStream& stream, VKTabBeatEffect& effect);
    virtual int toStrokeValue (int value);
    virtual void readMixTableChange (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change);
    virtual void readNote (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track, VKTabNoteEffect& effect);
    virtual void readNoteEffects (VKTabByteStream& stream, VKTabNoteEffect& effect);
    virtual void readBend (VKTabByteStream& stream, VKTabNoteEffect& effect);
    virtual void readGrace (VKTabByteStream& stream, VKTabNoteEffect& effect);
    virtual int readColor (VKTabByteStream& stream);
    virtual int parseRepeatAlternative (VKTabByteStream& stream, VKTabSong& song, int measureNumber, int value);

    // Beam grouping, shared by every reader.
    static void beamMeasure (VKTabMeasure& measure);
    static void beamBeats (VKTabMeasure& measure, int from, int to);
    static void beamByQuantize (VKTabMeasure& measure, int quantum);

    // Where a tie continues from: the latest note on the string before the tied note's beat
    // (at beatStart in measure measureIndex; its beats from beatIndex on are not looked at)
    // that still sounds when that beat starts. It does when it lies in the tied note's measure
    // or the one before with no plain rest of the tied note's voice between, or further back
    // with nothing but rests the file marks as tied (hasTie) between. Otherwise the tie has no
    // origin and the tied note is a new note.
    struct TieOrigin
    {
        int measure = -1, beat = -1, note = -1, voice = -1;
    };
    static bool findTieOrigin (const VKTabTrack& track, int measureIndex, int beatIndex, int64_t beatStart, int voice,
                               int stringNumber, TieOrigin& origin);
    // The origin of a tie on the string for a note of the given voice whose beat starts at
    // beatStart in the track's last measure, marked as a tie origin; its fret, or -1 (and
    // indices of -1) when the tie has none.
    static int getTiedNoteValue (int stringNumber, VKTabTrack& track, int64_t beatStart, int voice, int& measureIndex,
                                 int& beatIndex, int& noteIndex, int& voiceIndex);
    // Raises the beat's summary flags for a note added to it.
    static void sumBeatEffect (VKTabNote& note, VKTabBeat* beat);

    // Layout width of a beat of the given length in ticks.
    static int beatWidth (int ticks);

protected:
    // The beat of every version: Guitar Pro 3 carries the beat's harmonic into its notes, and
    // Guitar Pro 5 adds a status byte before the duration and three bytes after the notes.
    int readBeatOfLayout (VKTabByteStream& stream, int start, VKTabMeasure& measure, VKTabTrack& track, int voice,
                          bool carryBeatHarmonic, bool guitarPro5);
    // The channel table and everything after it: measure and track counts, measure headers,
    // tracks and measures. Guitar Pro 5 has bytes of its own after the channels.
    void readChannelsAndMeasures (VKTabByteStream& stream, VKTabSong& song, size_t skippedAfterChannels);
    // A track's flags byte, and the fields from its name to its colour.
    static void setTrackFlags (VKTabTrack& track, int flags);
    void readTrackFields (VKTabByteStream& stream, VKTabTrack& track, std::vector<VKTabMidiChannel>& channels);
    // One voice of a measure: a beat count, then the beats from the measure's start. With a
    // layout position, the beats' drawing positions are set and the position advanced.
    void readVoice (VKTabByteStream& stream, VKTabMeasure& measure, VKTabTrack& track, int voice, int* layoutX);
    // Keeps a chord read from the file in the beat when at least one of its strings is played.
    static void storeChord (VKTabBeat& beat, const VKTabChord& chord);
    // count fret ints; those of strings the chord has are kept.
    static void readChordFrets (VKTabByteStream& stream, int count, VKTabChord& chord);
    // The note of every version: Guitar Pro 5 has no note durations before the velocity, a heavy
    // accent, and bytes of its own after the fingering.
    void readNoteOfLayout (VKTabByteStream& stream, VKTabNote& note, VKTabString& string, VKTabTrack& track,
                           VKTabNoteEffect& effect, bool guitarPro5);
    // The fret rules and the tie inheritance shared by the note steps of all versions.
    void finishNoteValue (VKTabByteStream& stream, VKTabNote& note, VKTabTrack& track, int fretByte);
    // count bend or tremolo-bar points as the file stores them, their values in hundredths of a
    // tone; positions run 0..1200.
    std::vector<VKTabBendPoint> readBendPointsInHundredths (VKTabByteStream& stream, int count);
    // count points appended to `points` with their values in quarter tones, as the model keeps them.
    void readBendPoints (VKTabByteStream& stream, int count, std::vector<VKTabBendPoint>& points);
    void checkedTimeSignatureByte (VKTabByteStream& stream, int32_t& target);
    // What every version's measure header starts with: number, start and tempo, and the time
    // signature bytes its flags 0x01 and 0x02 announce, kept in `running` for the next measures.
    VKTabMeasureHeader beginMeasureHeader (VKTabByteStream& stream, int flags, int index, VKTabTimeSignature& running,
                                           const VKTabSong& song);
    // The key signature (flag 0x40; without it, the previous measure's) and the double bar (0x80).
    static void readKeyAndDoubleBar (VKTabByteStream& stream, int flags, int index, const VKTabSong& song,
                                     VKTabMeasureHeader& header);
    // The mix table change up to the tempo's duration: Guitar Pro 5 has 16 unused bytes after
    // the instrument and the tempo's name before its value, and layout 5.10 a hide-tempo byte.
    static void readMixTableOfLayout (VKTabByteStream& stream, VKTabMeasure& measure, VKTabMixTableChange& change,
                                      bool guitarPro5, bool hideTempoByte);
    // Guitar Pro 4 and later: which mix items apply to all tracks.
    static void readMixAllTracks (VKTabByteStream& stream, VKTabMixTableChange& change);
    // A count read from the file, refused when even its smallest records cannot fit in the bytes left.
    int checkedCount (VKTabByteStream& stream, int32_t count, size_t minimumBytesEach, const char* what);

    juce::String version;
    bool fourString;
    VKTabItemBudget budget;

private:
    // The beat whose notes are being read: where a tie among them reaches back from.
    int64_t readingBeatStart = 0;
    int readingVoice = 0;

    struct RepeatScan
    {
        const VKTabSong* song = nullptr;
        size_t next = 0;
        int used = 0;
    };
    RepeatScan repeatScan;
};

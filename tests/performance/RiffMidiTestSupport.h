/*
 * Test helpers for MIDI import and export. MidiRig wires a KRTRiffer to a VKRiff on standard
 * tuning; trackOf and fileOf build standard MIDI file bytes from FileNote lists; import feeds
 * those bytes to the riffer; describe renders events as short strings for comparison. A test
 * builds a MidiRig, may set its grid or add notes, then imports or exports. script swaps in fixed
 * random draws for tests that need them.
 */
#pragma once

#include "performance/KRTRiffer.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <deque>
#include <string>
#include <vector>

namespace riffmidi
{
// Open-string keys by string index, lowest first, so a note on row r at fret f sounds
// standardOpen[r] + f.
constexpr int standardOpen[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };

// A riffer without an instrument on the standard tuning, exporting in string-key mode without
// humanisation; the random values the generators draw can be scripted.
struct MidiRig
{
    MidiRig()
    {
        for (int s = 0; s < 9; ++s)
        {
            openStrings[s].store (standardOpen[s]);
            // Channels run opposite to string order: string 0 uses channel 8 and string 8 uses
            // channel 0.
            channels[s] = 8 - s;
        }
        riffer.setEditedRiff (&riff);
        // The grid is built from the riff's defaults before any note is added, so addNote has a
        // grid to place notes on.
        riffer.setupGridFromRiff();
        riffer.midiGuitarChannels = channels;
        riffer.exportHumanize = false;
        riffer.insertVelocity.store (85);
    }

    // The scripted source captures this rig, so it is removed before the rig goes away.
    ~MidiRig() { riffer.setRandomSource ({}); }

    void setGrid (int timeSignature, int quantize, int measures = 1)
    {
        riff.timeSignature = timeSignature;
        riff.quantize = quantize;
        riff.measures = measures;
        // Rebuilt after the riff's fields change so the riffer's grid matches the new time
        // signature, quantize and measures.
        riffer.setupGridFromRiff();
    }

    VKRiffNote& addString (int string, int fret, int begin, int end, int velocity = 100)
    {
        auto& n = *riffer.addNote (begin, string, fret, velocity, false);
        n.end = end;
        return n;
    }

    // Every value the generators draw comes from `values`, in order; once they run out, 0, and
    // the shortfall is counted.
    void script (std::vector<uint64_t> values)
    {
        scripted.assign (values.begin(), values.end());
        overdrawn = 0;
        // The lambda reads `scripted` and `overdrawn` through this, so the rig must outlive the
        // source; the destructor clears it for that reason.
        riffer.setRandomSource ([this]
        {
            if (scripted.empty())
            {
                ++overdrawn;
                return uint64_t { 0 };
            }
            const auto v = scripted.front();
            scripted.pop_front();
            return v;
        });
    }

    // Declared before riffer, so the array exists when riffer's constructor receives it. Its
    // values are stored in the constructor body.
    std::atomic<int32_t> openStrings[9];
    int32_t channels[9];
    KRTRiffer riffer { nullptr, nullptr, nullptr, nullptr, openStrings };
    VKRiff riff;
    std::deque<uint64_t> scripted;
    int overdrawn = 0;
};

// One event as text: "tick ch kind data...", e.g. "1 1 on 25 100", "1919 1 cc 20 1".
inline std::string describe (const juce::MidiMessage& m)
{
    juce::String s;
    // Timestamps are rounded to whole ticks, and channels are 1-based as JUCE reports them.
    s << juce::roundToInt (m.getTimeStamp()) << ' ' << m.getChannel() << ' ';
    if (m.isNoteOn())
        s << "on " << m.getNoteNumber() << ' ' << m.getVelocity();
    else if (m.isNoteOff())
        s << "off " << m.getNoteNumber() << ' ' << m.getVelocity();
    else if (m.isController())
        s << "cc " << m.getControllerNumber() << ' ' << m.getControllerValue();
    else if (m.isPitchWheel())
        s << "pb " << m.getPitchWheelValue();
    else
        s << "other";
    return s.toStdString();
}

inline std::vector<std::string> describe (const juce::MidiMessageSequence& track)
{
    std::vector<std::string> out;
    for (int i = 0; i < track.getNumEvents(); ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        // Meta events such as tempo and end-of-track are skipped so comparisons see only channel
        // events.
        if (! m.isMetaEvent())
            out.push_back (describe (m));
    }
    return out;
}

// A one-track file: (tick, key, velocity, length in ticks, channel) notes, plus any raw events.
struct FileNote
{
    int tick;
    int key;
    int velocity = 100;
    int length = 60;
    int channel = 1;
};

inline juce::MidiMessageSequence trackOf (const std::vector<FileNote>& notes)
{
    juce::MidiMessageSequence track;
    for (const auto& n : notes)
    {
        track.addEvent (juce::MidiMessage::noteOn (n.channel, n.key, (juce::uint8) n.velocity).withTimeStamp (n.tick));
        track.addEvent (juce::MidiMessage::noteOff (n.channel, n.key).withTimeStamp (n.tick + n.length));
    }
    // Sorting puts each note-off after its note-on in time, and updateMatchedPairs then links each
    // on to its off.
    track.sort();
    track.updateMatchedPairs();
    return track;
}

inline juce::MemoryBlock fileOf (const std::vector<juce::MidiMessageSequence>& tracks, int ticksPerQuarter = 480)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarter);
    for (const auto& t : tracks)
        file.addTrack (t);
    juce::MemoryOutputStream out;
    // Written as a format 1 file, one chunk per track in the order given.
    file.writeTo (out, 1);
    return out.getMemoryBlock();
}

inline bool import (MidiRig& rig, const juce::MemoryBlock& bytes, int startMeasure = 0, int position = 0)
{
    juce::MemoryInputStream in (bytes, false);
    // The result of convertMidiToRiff is returned as is; startMeasure and position pass through
    // untouched.
    return rig.riffer.convertMidiToRiff (in, startMeasure, position);
}
} // namespace riffmidi

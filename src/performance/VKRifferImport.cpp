#include "performance/VKRiffer.h"
#include "performance/VKRiffKeys.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// A Standard MIDI File becomes the edited riff: the busiest track's notes land on the strings a
// hand at the fretting position would use, FX keys on the FX row, snapped to the riff's grid.

namespace
{
constexpr int maxFret = 24;
constexpr int maxShift = 20;
constexpr int fxCount = 11;
constexpr int noLowestNote = 88;
} // namespace

bool VKRiffer::convertMidiToRiff (juce::String path, int startMeasure, bool, int position, bool)
{
    const juce::File file (path);
    if (! file.existsAsFile() || file.getSize() > maxImportBytes)
        return false;
    juce::FileInputStream in (file);
    return in.openedOk() && convertMidiToRiff (in, startMeasure, position);
}

bool VKRiffer::convertMidiToRiff (juce::InputStream& input, int startMeasure, int position)
{
    if (editedRiff == nullptr || ! editedRiff->isPlayable())
        return false;

    // Everything is read and checked before the riff is touched: a bad file keeps the riff.
    juce::MemoryBlock bytes;
    input.readIntoMemoryBlock (bytes, (ssize_t) maxImportBytes + 1);
    if ((juce::int64) bytes.getSize() > maxImportBytes)
        return false;

    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    // SMPTE files count frames, not quarter notes, and a count of 0 would give an infinite ratio.
    if (! file.readFrom (in, true) || file.getTimeFormat() <= 0 || file.getNumTracks() < 1)
        return false;

    int chosen = 0;
    for (int t = 1; t < file.getNumTracks(); ++t)
        if (file.getTrack (t)->getNumEvents() > file.getTrack (chosen)->getNumEvents())
            chosen = t;

    editedRiff->clear();
    const double tickRatio = (double) (float) (480.0f / (float) file.getTimeFormat());
    importTrack (*file.getTrack (chosen), tickRatio, std::max (0, startMeasure), position);
    if (editedRiff->measures < 1)
        editedRiff->measures = 1;
    return true;
}

void VKRiffer::importTrack (const juce::MidiMessageSequence& track, double tickRatio, int startMeasure, int position)
{
    const int count = track.getNumEvents();
    if (count == 0)
        return;

    auto& riff = *editedRiff;
    const int L = VKRiffGrid::stepTicks (riff.timeSignature, riff.quantize);
    const int M = VKRiffGrid::stepsPerMeasure (riff.timeSignature);
    const juce::int64 lastStep = (juce::int64) M * VKRiff::maxMeasures - 1;

    std::array<int, numStrings> open {};
    for (int s = 0; s < numStrings; ++s)
        open[(size_t) s] = openStrings != nullptr ? openStrings[s].load (std::memory_order_relaxed) : 0;
    const int highestPlayable = open[numStrings - 1] + 24;

    std::array<int, fxCount> fxKeys {};
    for (int k = 0; k < fxCount; ++k)
        fxKeys[(size_t) k] = getFxNote (k);
    const auto fxIndexOf = [&fxKeys] (int key)
    {
        const auto it = std::find (fxKeys.begin(), fxKeys.end(), key);
        return it != fxKeys.end() ? (int) (it - fxKeys.begin()) : -1;
    };

    const double firstTime = track.getEventPointer (0)->message.getTimeStamp();
    // Far events would overflow an int tick: ticks are 64-bit, and a time beyond any riff is
    // held at the first tick past 64 measures (such an event is dropped below).
    const double tickLimit = (double) (lastStep + 1 + (juce::int64) M * startMeasure + 1) * L;
    const auto tickOf = [&] (double time) -> juce::int64
    {
        const double t = std::trunc ((time - firstTime) * tickRatio);
        return (juce::int64) juce::jlimit (0.0, tickLimit, std::isfinite (t) ? t : tickLimit);
    };

    // The lowest playable note at the start of the track, on the first such note's channel.
    int lowest = noLowestNote;
    int channel = -1;
    for (int i = 0; i < count; ++i)
    {
        const auto& m = track.getEventPointer (i)->message;
        if (! m.isNoteOn (false))
            continue;
        const int n = m.getNoteNumber();
        if (! ((n >= open[0] || n >= open[1]) && n <= highestPlayable))
            continue;
        if (channel == -1)
            channel = m.getChannel();
        else if (m.getChannel() != channel)
            break;
        lowest = std::min (lowest, n);
    }

    const int base = lowest >= open[1] ? 1 : 0;
    int shift = std::min (position, lowest - open[(size_t) base]);
    if (shift > maxShift)
        shift = 0;

    // Strings from the lowest open pitch up, equal pitches in string order.
    std::array<int, numStrings> byPitch {};
    std::iota (byPitch.begin(), byPitch.end(), 0);
    std::stable_sort (byPitch.begin(), byPitch.end(), [&open] (int a, int b) { return open[(size_t) a] < open[(size_t) b]; });

    for (int i = 0; i < count; ++i)
    {
        const auto* holder = track.getEventPointer (i);
        const auto& m = holder->message;
        const juce::int64 tick = tickOf (m.getTimeStamp());

        if ((m.isNoteOn (true) || m.isNoteOff (true)) && tick >= (juce::int64) M * L * riff.measures
            && riff.measures <= VKRiff::maxMeasures - 1)
        {
            ++riff.measures;
            raiseGuiFlag (riffChangedFlag);
        }

        if (! m.isNoteOn (false))
            continue;
        const int n = m.getNoteNumber();
        const int velocity = m.getVelocity();
        const int fx = fxIndexOf (n);

        juce::int64 step = tick / L + (juce::int64) M * startMeasure + (tick % L > L / 2 ? 1 : 0);
        if (step > lastStep)
            continue; // no riff reaches it

        const juce::int64 offTick = holder->noteOffObject != nullptr ? tickOf (holder->noteOffObject->message.getTimeStamp()) : 0;
        const juce::int64 offStep = offTick / L + (juce::int64) M * startMeasure - (offTick % L <= L / 2 ? 1 : 0);
        const int target = (int) std::min (lastStep, std::max (step, offStep));

        int row, fret = 0;
        if (fx >= 0)
        {
            row = VKRiff::fxRow;
        }
        else if (n < lowest || n > highestPlayable)
        {
            continue;
        }
        else
        {
            row = 0;
            for (int k = numStrings - 1; k >= 0; --k)
                if (open[(size_t) byPitch[(size_t) k]] + shift <= n)
                {
                    row = byPitch[(size_t) k];
                    break;
                }
            fret = juce::jlimit (0, maxFret, n - open[(size_t) row]);
        }

        auto& notes = riff.rows[(size_t) row];
        const int at = (int) step;
        const auto held = std::find_if (notes.begin(), notes.end(), [at] (const VKRiffNote& x) { return x.covers (at); });
        if (held != notes.end())
        {
            if (held->begin == at)
                continue;
            held->end = at - 1;
        }

        auto* added = addNote (at, row, fret, velocity, false);
        if (added == nullptr)
            continue;
        if (fx >= 0)
            added->articulation = fx;

        // Lengthen up to the note-off unless a later note of the row is in the way.
        while (added->end < target)
        {
            const int end = added->end;
            const bool blocked = std::any_of (notes.begin(), notes.end(), [added, end] (const VKRiffNote& x)
                                              { return &x != added && x.begin <= end + 1 && x.end > end; });
            if (blocked)
                break;
            added->end = end + 1;
        }
    }
}

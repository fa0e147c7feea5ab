#include "base/VKPluginController.h"
#include "performance/VKRiffKeys.h"
#include "performance/VKRiffer.h"

#include <algorithm>

// The riff page's dice: a random one-measure pattern from the dice scale, key, style and the
// groove weights of the time signature, repeated over the riff's measures.

namespace
{
// A draw that keeps missing (a weight table or scale that cannot give what is asked) gives up
// after this many tries and takes the first thing that fits.
constexpr int maxRedraws = 4096;

using StepBlock = std::array<std::array<int32_t, 32>, numTimeSignatures>;

constexpr StepBlock stepWeights {{
    { 1, 5, 1, 20, 30, 15, 50, 1 },
    { 1, 5, 10, 20, 15, 15, 30, 1, 50, 1, 60, 1 },
    { 1, 1, 5, 90, 1, 60, 50, 1, 1, 40, 1, 20, 80, 1, 5, 70 },
    { 1, 1, 1, 10, 1, 50, 1, 30, 1, 1, 20, 30 },
    { 1, 1, 5, 1, 1, 30, 10, 1, 50, 10, 1, 20 },
    { 1, 1, 5, 1, 1, 30, 10, 1, 1 },
    { 1, 1, 1, 30, 1, 5, 10, 1, 50, 0, 40, 1, 1, 20, 5, 1, 1, 60, 1, 0 },
    { 1, 1, 1, 30, 1, 5, 10, 1, 50, 0, 40, 1, 1, 20, 5, 30, 1, 60, 40, 5, 1, 5, 15, 1 },
    { 1, 1, 1, 30, 1, 5, 10, 1, 50, 1, 40, 1, 1, 20, 1, 30, 1, 1, 1, 60, 30, 1, 15, 1, 1, 10, 20, 1 },
    { 1, 0, 0, 90, 0, 60, 50, 0, 0, 40, 1, 20, 80, 0, 1, 70, 1, 0, 0, 5, 0, 50, 40, 0, 0, 30, 5, 1, 70, 0, 1, 10 },
    { 1, 0, 0, 5, 1, 1, 5, 0, 30, 1, 0, 5, 5, 20, 1, 5, 1, 1, 5, 1, 10, 1, 0, 5 },
}};
} // namespace

const std::array<int32_t, 13> VKRiffer::diceNoteWeights_[4] = {
    { 4, 8, 8, 8, 8, 8, 8, 16, 8, 8, 8, 8, 8 },
    { 4, 8, 8, 8, 8, 8, 8, 16, 8, 8, 8, 8, 8 },
    { 16, 1, 8, 16, 8, 64, 16, 32, 2, 8, 8, 2, 2 },
    { 16, 1, 8, 16, 8, 64, 16, 32, 2, 8, 8, 2, 2 },
};
const std::array<StepBlock, 4> VKRiffer::diceStepWeights_ { stepWeights, stepWeights, stepWeights, stepWeights };
const std::array<int32_t, 16> VKRiffer::diceCountWeights_ { 1, 1, 4, 4, 16, 64, 32, 16, 8, 8, 4, 4, 2, 2, 1, 1 };
const std::array<int32_t, 4> VKRiffer::diceFirstLengthWeights_ { 1, 8, 8, 4 };

void VKRiffer::dice()
{
    if (editedRiff == nullptr || ! editedRiff->isPlayable())
        return;

    // The settings as they stand now; the key the parameters asked for turns the scale here.
    syncDiceKey();
    const int numbers = juce::jlimit (1, 17, (int) diceNumbers.load (std::memory_order_relaxed));
    const int style = juce::jlimit (0, 3, (int) diceStyle.load (std::memory_order_relaxed));
    const auto variation = (uint64_t) juce::jlimit (0, 50, (int) diceVelocityVariation.load (std::memory_order_relaxed));
    const int baseVelocity = insertVelocity.load (std::memory_order_relaxed);
    // The pitch draw ends only on a pitch class of the scale, and the root always is one.
    diceScale.notes[(size_t) diceKey] = true;

    auto& riff = *editedRiff;
    const int ts = getTimeSignature();
    const int M = getStepsPerMeasure();
    const int S = numStrings;
    const auto& w = diceStepWeights_[(size_t) style][(size_t) ts];
    std::array<int, numStrings> open {};
    for (int s = 0; s < S; ++s)
        open[(size_t) s] = openStrings != nullptr ? openStrings[s].load (std::memory_order_relaxed) : 0;

    // 1. Clear.
    riff.clear();
    riff.key = diceKey;

    // 2. Count, and 3. the steps the groove can give.
    int c;
    if (numbers == 17)
        c = weightedChoice (diceCountWeights_.data(), (int) diceCountWeights_.size()) + 1;
    else
        c = (int) ((float) M * ((float) numbers * 0.0625f));
    c = std::max (1, c);
    const int usable = (int) std::count_if (w.begin(), w.begin() + M, [] (int32_t x) { return x > 0; });
    const int n = std::min (c, usable);

    // 4. Root: the lowest fitting pitch around the first frets of the five lowest strings.
    int R = open[4] + 4;
    {
        std::vector<int> candidates (open.begin(), open.begin() + 5);
        for (int s = 0; s < 4; ++s)
            for (int k = 1; k <= 4; ++k)
                candidates.push_back (open[(size_t) s] + k);
        for (int k = 1; k <= 3; ++k)
            candidates.push_back (open[4] + k);
        for (int p : candidates)
            if (((p % 12) + 12) % 12 == diceKey)
            {
                R = p;
                break;
            }
    }

    // 5. Positions: step 0, then steps drawn by the groove weights.
    std::vector<bool> marked ((size_t) M, false);
    std::vector<int> positions { 0 };
    marked[0] = true;
    for (int k = 1; k < n; ++k)
    {
        int step = -1;
        for (int tries = 0; tries < maxRedraws && step < 0; ++tries)
        {
            const int drawn = weightedChoice (w.data(), M);
            if (! marked[(size_t) drawn])
                step = drawn;
        }
        if (step < 0)
            for (int s = 0; s < M && step < 0; ++s)
                if (w[(size_t) s] > 0 && ! marked[(size_t) s])
                    step = s;
        if (step < 0)
            break;
        marked[(size_t) step] = true;
        positions.push_back (step);
    }
    std::sort (positions.begin(), positions.end());

    // 6. Notes.
    const bool arpeggio = style == 0 || style == 1;
    struct Added
    {
        int begin;
        int string;
    };
    std::vector<Added> added;
    for (size_t j = 0; j < positions.size(); ++j)
    {
        const int p = positions[j];
        int P = R;
        if (j > 0)
        {
            int t = 0;
            bool found = false;
            for (int tries = 0; tries < maxRedraws && ! found; ++tries)
            {
                t = weightedChoice (diceNoteWeights_[(size_t) style].data(), 13);
                found = diceScale.notes[(size_t) ((R + t) % 12)];
            }
            if (! found)
                t = 0;
            P = arpeggio && j % 2 == 0 ? R : R + t;
        }
        if (arpeggio && P != R)
        {
            if (P > 44)
                P += 12;
            else
                P += draw() % 5 <= 3 ? 24 : 12;
        }

        const int velocity = juce::jlimit (1, 127, baseVelocity + (int) (draw() % (2 * variation + 1)) - (int) variation);

        int string = -1, fret = 0;
        for (int s = S - 1; s >= 0 && string < 0; --s)
            if (open[(size_t) s] == P)
                string = s;
        for (int s = S - 1; s >= 0 && string < 0; --s)
            if (open[(size_t) s] <= P)
            {
                string = s;
                fret = P - open[(size_t) s];
            }
        if (string < 0)
            continue; // below every string: the position still bounds the gaps

        if (addNote (p, string, fret, velocity, false) != nullptr)
            added.push_back ({ p, string });
    }

    // 7. Lengths and palm mute. A note never reaches the next chosen step nor leaves the measure.
    const auto& acronyms = getArticulationAcronyms();
    int palmMute = -1;
    for (int k = 0; k < acronyms.size() && palmMute < 0; ++k)
        if (acronyms[k].contains ("PM"))
            palmMute = k;

    for (const auto& a : added)
    {
        auto& notes = riff.rows[(size_t) a.string];
        const auto it = std::find_if (notes.begin(), notes.end(), [&a] (const VKRiffNote& x) { return x.begin == a.begin; });
        if (it == notes.end())
            continue;
        auto& note = *it;
        const int b = a.begin;

        int g;
        if (b + 1 >= M)
            g = 1;
        else
        {
            g = M - b;
            for (int i = 1; i <= M - b - 1; ++i)
                if (marked[(size_t) (b + i)])
                {
                    g = i;
                    break;
                }
        }

        int e;
        const auto general = [&] { return b + (int) (draw() % (uint64_t) g); };
        if (b == 0)
        {
            const int k = weightedChoice (diceFirstLengthWeights_.data(), std::min (g, 4));
            e = k;
            if (g > 4 && k == 3)
                e = (int) (draw() % (uint64_t) (g - 3)) + 3;
        }
        else if (style == 3)
            e = draw() % 5 <= 3 ? b + g - 1 : general();
        else if (style == 0)
            e = draw() % 5 <= 3 ? b : general();
        else
            e = general();
        note.end = e;

        bool muted = false;
        if (e == b)
            muted = draw() % 10 <= 5;
        if (! muted && arpeggio && open[(size_t) a.string] + note.fret == R)
            muted = true;
        if (muted && palmMute >= 0)
            note.articulation = palmMute;
    }

    // 8. Later measures repeat the first.
    if (riff.measures >= 2)
    {
        const int rows[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, VKRiff::fxRow, VKRiff::chordRow };
        for (int a = 1; a < riff.measures; ++a)
        {
            const int first = a * M;
            for (int row : rows)
                cutInterMeasureNote (a, row, true);
            for (int i = first; i < first + M; ++i)
                for (int row : rows)
                    removeNote (i, row, row != VKRiff::chordRow);
            for (int i = 0; i < M; ++i)
                for (int row : rows)
                {
                    const auto& list = riff.rows[(size_t) VKRiff::listOfRow (row)];
                    const auto coversStep = [] (int step) { return [step] (const VKRiffNote& x) { return x.covers (step); }; };
                    if (std::none_of (list.begin(), list.end(), coversStep (first + i))
                        && std::any_of (list.begin(), list.end(), coversStep (i)))
                        copyNoteOnString (i, row, first);
                }
            for (int row : rows)
                cutInterMeasureNote (a, row, false);
        }
    }

    // 9. One undoable edit, handed to playback.
    riffModified();

    // 10. A playing riff starts over on the new notes.
    if (isPlaying() && controller != nullptr)
    {
        VKCtrlMsg restart;
        restart.type = VKCtrlMsgType::RiffPlayOn;
        controller->addAudioMessage (restart);
    }

    // 11. The riff page shows the new notes.
    raiseGuiFlag (riffChangedFlag);
}

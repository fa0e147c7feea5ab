#include "performance/RiffDispatch.h"

#include "params/KORParameterList.h"
#include "performance/VKRiffer.h"

namespace
{
constexpr int riffSyncParameter = 25;

// One step lasts interval x unit quarter notes: in sync the riff follows the host's beats,
// otherwise it keeps its own tempo at the host tempo held now.
double riffInterval (KORParameterList& list, const VKRiff& riff)
{
    if (list.getParameter (riffSyncParameter) > 0.5f)
        return 1.0;
    return list.bpm / riff.tempo;
}
} // namespace

void dispatchRiffParameter (KORParameterList& list, int index)
{
    auto* riffer = list.riffer;
    if (riffer == nullptr)
        return;

    const float v = list.getParameter (index);
    const int whole = (int) v;
    const bool on = v > 0.5f;

    switch (index)
    {
        case 19: riffer->metronomeOn.store (on); break;
        case 20: riffer->swing.store (whole); break;
        case 21: riffer->velocityHumanise.store (whole); break;
        case 22: riffer->velocityProportion.store (10 * whole + 10); break;
        case 23: riffer->insertVelocity.store (whole); break;
        case 24: riffer->durationProportion.store (10 * whole + 10); break;
        case 30: riffer->metronomeSound.store (whole); break;
        case 31: riffer->metronomeVelocity.store (whole); break;
        case 32: riffer->diceNumbers.store (whole + 1); break;
        case 33: riffer->requestDiceKey (whole); break; // the message thread turns the scale
        case 34: riffer->diceStyle.store (whole); break;
        case 35: riffer->diceVelocityVariation.store (5 * whole); break;
        case 36: riffer->diceRecord.store (on); break;

        case riffSyncParameter:
            // A riff that cannot be played (no measures, no tempo) keeps the grid as it was.
            if (const auto* riff = riffer->getEditedRiff(); riff != nullptr && riff->isPlayable())
                riffer->setupGridFromRiff (riffInterval (list, *riff));
            break;

        case 313:
        {
            if (list.preparedState != 1)
                break;
            const auto* riff = riffer->getEditedRiff();
            if (on && riff == nullptr)
                riffer->requestPlay (true, list.getParameter (riffSyncParameter) > 0.5f ? 1.0 : list.bpm / 120.0);
            else if (on && riff->isPlayable())
                riffer->requestPlay (true, riffInterval (list, *riff));
            else
                riffer->requestPlay (false, 1.0);
            break;
        }

        default: break;
    }
}

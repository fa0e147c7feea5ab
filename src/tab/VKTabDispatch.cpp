#include "tab/VKTabDispatch.h"

#include "base/VKPluginExtAPI.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"
#include "tab/VKTabPlayer.h"

#include <cmath>

namespace
{

double tempoRatio (KORParameterList& list, const VKTabPlayer& player)
{
    if (list.getParameter (tabSyncParameter) > 0.5f)
        return 1.0;
    return list.bpm / player.getSongTempo();
}

void store (KORParameterList& list, int index, float value)
{
    if (list.params[index]->getCurrentValue() != value)
        list.params[index]->storeAndPublish (value);
}
} // namespace

void dispatchTabParameter (KORParameterList& list, int index)
{
    auto* player = list.tabPlayer;
    if (player == nullptr)
        return;

    const float v = list.getParameter (index);
    switch (index)
    {
        case tabSyncParameter:
            player->setTempoRatio (tempoRatio (list, *player));
            break;

        case tabPlayParameter:
        {
            // The audio thread starts or stops the clock at its next chunk; the toggle shows
            // what will play (it falls back to off if the start is turned away).
            const bool start = v > 0.5f && player->hasSong();
            if (list.isEngineReady())
            {
                if (start && ! player->isPlaying())
                {
                    if (list.getParameter (riffPlayParameter) > 0.5f && list.pluginAPI != nullptr)
                        list.pluginAPI->setParameterFromAudio (riffPlayParameter, 0.0f);
                    player->requestPlay (true, tempoRatio (list, *player));
                }
                else if (! start)
                    player->requestPlay (false, 1.0);
            }
            // While the engine is not ready (a state or amp preset loading) nothing starts or
            // stops, and the toggle keeps showing whether the song plays.
            const bool on = list.isEngineReady() ? start : player->isPlaying();
            store (list, index, on ? 1.0f : 0.0f);
            break;
        }

        case tabTrackParameter:
            store (list, index, (float) player->selectTrack ((int) v));
            break;

        default:
            break;
    }
}

void followHostTransport (KORParameterList& list, int numerator, int denominator, double ppq)
{
    if (list.getParameter (tabFollowParameter) <= 0.5f || list.getParameter (tabPlayParameter) > 0.5f)
        return;
    auto* player = list.tabPlayer;
    if (player == nullptr)
        return;
    player->checkAndUpdate();
    const auto* track = player->getPlayingTrack();
    // A host that reports no time signature or no position cannot place bars.
    if (track == nullptr || numerator <= 0 || denominator <= 0 || ! std::isfinite (ppq))
        return;

    const double x = ppq / (numerator * (4.0 / denominator));
    const int64_t m = x >= 0.0 ? (int64_t) x : -1;
    const double f = x - (double) m;

    int64_t targetMeasure = -1;
    int targetBeat = 0;
    if (f >= 0.995)
        targetMeasure = m + 1;
    else if (f <= 0.005)
        targetMeasure = m;
    else
    {
        if (m < 0 || m >= (int64_t) track->measures.size())
            return;
        const auto& measure = track->measures[(size_t) m];
        const auto& sig = measure.header.timeSignature;
        const int d = sig.denominator.value;
        if (sig.numerator <= 0 || d <= 0)
            return;
        const double bar = sig.numerator * (4.0 / d);
        double s = 0.0;
        const int count = (int) measure.beats.size();
        for (int i = 0; i < count; ++i)
        {
            const auto& beat = measure.beats[(size_t) i];
            // Beats the stepping passes over, and beats without length, are no boundaries.
            if (! VKTabPlayer::isPlayableBeat (beat) || beat.voices[0].duration.getTicks() <= 0)
                continue;
            s += VKTabPlayer::beatLength (beat) / bar;
            if (i < count - 1 && std::abs (f - s) <= 0.005)
            {
                targetMeasure = m;
                targetBeat = i + 1;
                break;
            }
        }
        if (targetMeasure < 0)
            return;
    }

    if (targetMeasure < 0 || targetMeasure >= (int64_t) track->measures.size())
        return;
    if (! player->jumpToBeat ((int) targetMeasure, targetBeat))
        return;
    if (list.isHostPlaying && list.pluginAPI != nullptr)
        list.pluginAPI->setParameterFromAudio (tabPlayParameter, 1.0f);
}

/*
 * Name tables of the guitar riffer, and its mapping from riff articulations and FX indices to
 * keys.
 */
#include "performance/KRTRiffer.h"

const juce::StringArray KRTRiffer::articulationNames_ { "Sustain", "Natural Harmonic", "Palm Mute", "Slide In", "Tap" };
const juce::StringArray KRTRiffer::articulationAcronyms_ { "Sus", "NH", "PM", "SI", "Tap" };
const juce::StringArray KRTRiffer::fxNames_ { "Scratch",           "Slap",          "Silent Press",
                                              "Silent Stroke",     "Downstroke Noise 1", "Upstroke Noise 1",
                                              "Downstroke Noise 2", "Upstroke Noise 2", "Pick Scrape",
                                              "FX Slide 1",        "FX Slide 2" };
const juce::StringArray KRTRiffer::fxAcronyms_ { "Scr", "Sla", "SP", "SS", "DN1", "UN1", "DN2", "UN2", "ScrP", "FX1", "FX2" };
const juce::StringArray KRTRiffer::metronomeSoundNames_ { "Slap" };

// Indices follow articulationNames_: sustain 12, natural harmonic 13, palm mute 14, slide in 15,
// tap 18; unknown indices give -1.
int KRTRiffer::getArticulationKeyswitch (int articulation, bool first, bool third)
{
    switch (articulation)
    {
        case 0: return 12;
        case 1: return 13;
        case 2: return 14;
        case 4: return 18;
        case 3:
        {
            if (third)
                return 15;
            // A slide-in step that is neither first nor third sends no key switch.
            if (! first)
                return -1;
            // A slide into a step's first note starts from silence: whatever rings is let go.
            VKCtrlMsg releaseAll;
            releaseAll.type = VKCtrlMsgType::ReleaseAll;
            deliver (releaseAll);
            return 15;
        }
        default: return -1;
    }
}

int KRTRiffer::getFxNote (int fx)
{
    // Keys 97..100 belong to other functions.
    if (fx >= 0 && fx <= 7)
        return fx + 89;
    // FX 8..10 map to keys 101..103; anything else gives -1.
    if (fx >= 8 && fx <= 10)
        return fx + 93;
    return -1;
}

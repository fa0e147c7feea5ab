/*
 * Routes a parameter index in 43..187 to the effect it controls: rack switches, then compressor,
 * equaliser, delay and reverb settings in index order. fxParameterMakesBuffers tells whether
 * switching a parameter on would make the delay build lines or the reverb build its engine.
 */
#include "effects/FxParameterDispatch.h"
#include "effects/VKFxModuleV1.h"
#include "params/KORParameterList.h"

namespace
{
// The test is strictly greater, so exactly 0.5 counts as off.
bool on (float v) noexcept { return v > 0.5f; }
} // namespace

void dispatchFxParameter (KORParameterList& list, int index, float v)
{
    auto* fx = list.fxModule;
    // Without an effects module, or outside 43..187, nothing happens.
    if (fx == nullptr || index < 43 || index > 187)
        return;

    // Rack switches. 44 and 114 are read from their parameters by the rack itself; the delay
    // makes its lines when switched on.
    if (index == 43)
        return fx->applyMasterSwitch (on (v));
    // Index 44 is read by the rack itself, so nothing is set here.
    if (index == 44)
        return;
    if (index == 114)
        return fx->delay.setSwitchedOn (on (v));
    if (index == 56)
        return fx->applyEqualiserSwitch (on (v));
    if (index == 178)
        return fx->applyReverbSwitch (on (v));

    auto& c = fx->compressor;
    switch (index)
    {
        case 45: return c.setAttack (v);
        case 46: return c.setRelease (v);
        case 47: return c.setSoftKnee (on (v));
        case 48: return c.setThreshold (v);
        case 49: return c.setRatio (v);
        case 50: return c.setRMSDetection (on (v));
        case 51: return c.setAutoGain (on (v));
        case 52: return c.setAutoRelease (on (v));
        case 53: return c.setMakeupGain (v);
        case 54: return c.setDetectorAttack (v);
        case 55: return c.setDetectorRelease (v);
        default: break;
    }

    if (index == 57)
        return fx->eq.setMakeupGain (v);
    // Each field takes numBands consecutive indices from its run's first index. For example, 75
    // falls in the run starting at 74, so it sets Q of band 1. An index past a run's bands but
    // before the next run is ignored.
    if (index >= 58 && index <= 113)
    {
        // Runs of eight bands: type, frequency, Q, gain, order, activated, enabled.
        struct Run { int first; VKEQParamType type; };
        static constexpr Run runs[] = { { 58, FilterType }, { 66, Freq }, { 74, Q }, { 82, Gain },
                                        { 90, Order }, { 98, Activated }, { 106, Enabled } };
        for (const auto& r : runs)
            if (index >= r.first && index < r.first + VKEQV1::numBands)
                return fx->eq.setParam (index - r.first, r.type, v);
        return;
    }

    // The delay block starts at 115 because 114, its switch, is handled above.
    auto& d = fx->delay;
    if (index == 115)
        return d.setGrid ((int) v);
    if (index == 116)
        return d.setSendLevel (v);
    if (index == 117)
        return d.setReverbSendLevel (v);
    if (index >= 118 && index <= 177)
    {
        // Indices are laid out as 118 + run*numTaps + tap, so the quotient selects the setting and
        // the remainder the tap.
        const int run = (index - 118) / VKDelayV1::numTaps;
        const int tap = (index - 118) % VKDelayV1::numTaps;
        switch (run)
        {
            case 0: return d.setTapActivated (tap, on (v));
            case 1: return d.setTapEnabled (tap, on (v));
            case 2: return d.setTapSlaps (tap, (int) v);
            case 3: return d.setTapFeedback (tap, v);
            case 4: return d.setTapPan (tap, v);
            case 5: return d.setTapVolume (tap, v);
            case 6: return d.setTapHighCutEnabled (tap, on (v));
            case 7: return d.setTapLowCutEnabled (tap, on (v));
            case 8: return d.setTapHighCutFrequency (tap, v);
            case 9: return d.setTapLowCutFrequency (tap, v);
            // A run past the tenth is ignored.
            default: return;
        }
    }

    auto& r = fx->reverb;
    switch (index)
    {
        case 179: return r.setBassEnabled (on (v));
        case 180: return r.setTrebleEnabled (on (v));
        case 181: return r.setIRType ((int) v);
        case 182: return r.setReverbSize ((int) v);
        case 183: return r.setPreDelay ((int) v);
        case 184: return r.setBassGain (v);
        case 185: return r.setTrebleGain (v);
        case 186: return r.setVolumeGain (v);
        case 187: return r.setSendLevel (v);
        default: return;
    }
}

bool fxParameterMakesBuffers (const KORParameterList& list, int index, float v)
{
    const auto* fx = list.fxModule;
    // Only switching something on can allocate, so a value of 0.5 or below always gives false.
    if (fx == nullptr || ! on (v))
        return false;
    // -1 asks about the delay as a whole; the first tap run, whose indices start at 118 (tap
    // activated), asks per tap.
    if (index == VKFxModuleV1::delaySwitch)
        return fx->delay.wouldMakeLines (-1);
    if (index >= 118 && index < 118 + VKDelayV1::numTaps)
        return fx->delay.wouldMakeLines (index - 118);
    if (index == VKFxModuleV1::reverbSwitch)
        return fx->reverb.wouldBuildEngine();
    return false;
}

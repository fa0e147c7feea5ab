/*
 * Builds the Jazz 120 head and handles its two control-side switches. The distortion knob sets a
 * RovelModel's drive, and the same knob moves that section's level and treble cut. The constructor
 * ties the bass, middle and treble knobs to the first four bands of the input EQ, so that at knob
 * 5 each band sits at its own base gain. setDistortion turns the section's switch on or off from
 * the knob value. setBright swaps the input EQ between two tunings.
 */
#include "amp/models/VKGuitarAmpJC120.h"

#include <algorithm>

namespace GAMP_JC120
{
DistortionControl::DistortionControl() : SingleValueControl (0.0f)
{
    // The cut's frequency follows the knob from 20 kHz at 0 down to 5 kHz at 10, so more
    // distortion also darkens the section.
    trebleCut.addFreqControl (this, { 0.0f, 20000.0f, 0.0f, 20000.0f, 10.0f, 5000.0f });
    addSubProcessor (&oversampler);
    addSubProcessor (&level);
    addSubProcessor (&trebleCut);
}

float DistortionControl::driveFor (float v) noexcept
{
    return std::clamp (0.08f * v, 0.0f, 0.8f);
}

void DistortionControl::setValue (float v)
{
    // The value is stored before the level and treble cut recompute, since both take this control
    // in their maps.
    value = v;
    model.setDist (driveFor (v));
    level.updateGainFromControls();
    trebleCut.updateFreqFromControls();
}

FundamentalEQ::FundamentalEQ()
    : VKAmpFilterChain ({ { VKAmpFilter::lowShelf, 125.0f, 0.5f, -12.0f },
                          { VKAmpFilter::peak, 200.0f, 0.5f, 5.0f },
                          { VKAmpFilter::peak, 600.0f, 0.5f, -6.0f },
                          { VKAmpFilter::peak, 4400.0f, 0.4f, 5.0f },
                          { VKAmpFilter::lowPass, 20000.0f, 1.0f, 0.0f, 2 } })
{
    // The level is jumped straight to -3 dB so the chain starts there rather than ramping toward
    // it.
    level.setTarget (vkDbToGain (-3.0f));
    level.jumpToTarget();
    addSubProcessor (&level);
}

TrebleControl::TrebleControl() : SingleValueControl (5.0f)
{
    // The map only cuts: -15 dB at knob 0, rising to 0 dB at 5 and staying at 0 dB up to 10.
    filter.addGainControl (this, { 0.0f, -15.0f, 5.0f, 0.0f, 10.0f, 0.0f });
    addSubProcessor (&filter);
}

VolumeControlJC120::VolumeControlJC120()
    : VKMultiBandGainStage (5.0f, { 0.0f, -12.0f, 5.0f, 0.0f, 10.0f, 12.0f }, { 0.0f, -6.0f, 5.0f, 0.0f, 10.0f, -9.0f },
                            { { new CMHKModel (-3.0f) }, { new CMModel (-3.0f) }, { new CMModel (-3.0f) } },
                            { 20.0f, 200.0f, 3000.0f, 20000.0f })
{
    // The band trims stay at 0 dB up to knob 5. At 10, band 1's output drops 3 dB and band 2's
    // input rises 3 dB.
    wrap (1).addOutputGainControl (this, { 0.0f, 0.0f, 5.0f, 0.0f, 10.0f, -3.0f });
    wrap (2).addInputGainControl (this, { 0.0f, 0.0f, 5.0f, 0.0f, 10.0f, 3.0f });
}
} // namespace GAMP_JC120

VKGuitarAmpJC120::VKGuitarAmpJC120()
{
    distortionSwitch.addSubProcessor (&distortion);
    chorusSwitch.addSubProcessor (&chorus);

    // Each map passes through its band's base gain at knob 5 (-12, 5, -6 and 5 dB). The bass knob
    // moves two bands at once.
    eq.eq (1).addGainControl (&bass, { 0.0f, -18.0f, 5.0f, -12.0f, 10.0f, -6.0f });
    eq.eq (2).addGainControl (&bass, { 0.0f, 0.0f, 5.0f, 5.0f, 10.0f, 11.0f });
    eq.eq (3).addGainControl (&middle, { 0.0f, -15.0f, 5.0f, -6.0f, 10.0f, 0.0f });
    eq.eq (4).addGainControl (&treble, { 0.0f, 0.0f, 5.0f, 5.0f, 10.0f, 14.0f });

    addSubProcessor (&distortionSwitch);
    addSubProcessor (&chorusSwitch);
    addSubProcessor (&eq);
    addSubProcessor (&oversampler);
    addSubProcessor (&treble);
    addSubProcessor (&master);
}

void VKGuitarAmpJC120::setDistortion (float value)
{
    distortion.setValue (value);
    // The knob is set before the switch so that the model already has its drive when the section
    // turns on. A value of 0.05 leaves the section switched off.
    distortionSwitch.setEnabled (value >= distortionOnFrom);
}

void VKGuitarAmpJC120::setBright (bool on)
{
    // exchange returns the previous state, so setting the same state twice skips the retune.
    if (bright.exchange (on) == on)
        return;
    applyTuning (on);
}

void VKGuitarAmpJC120::applyTuning (bool on)
{
    struct Band { float hz, db; };
    static constexpr Band brightTuning[] = { { 50.0f, -1.0f }, { 80.0f, 1.0f }, { 550.0f, -7.0f }, { 6500.0f, 10.0f } };
    // The normal table repeats FundamentalEQ's construction values, so turning bright off restores
    // the starting tuning.
    static constexpr Band normalTuning[] = { { 125.0f, -12.0f }, { 200.0f, 5.0f }, { 600.0f, -6.0f }, { 4400.0f, 5.0f } };
    const auto* t = on ? brightTuning : normalTuning;

    for (int k = 0; k < 4; ++k)
    {
        auto& f = eq.eq (k + 1);
        f.setInitFreq (t[k].hz);
        f.setBaseGain (t[k].db);
        // The gain is recomputed so the knob maps apply on top of the new base gain.
        f.updateGainFromControls();
    }
    // Band 5 is the low pass: 14 kHz when bright, 20 kHz otherwise.
    eq.eq (5).setInitFreq (on ? 14000.0f : 20000.0f);
}

/*
 * Builds and runs the Lead 800 head. The constructor ties the preamp, bass, treble and presence
 * knobs to bands of the input EQ, to band trims and model low passes inside the preamp's multiband
 * stage, and to the bass-boost path's output gain and drive. processBlock hands the buffers to
 * vkProcessWithSidePath. The main lambda runs the input EQ, middle, oversampled preamp and post EQ
 * switch in that order. The side lambda runs the bass-boost path on the copy buffers that come
 * from side. The master runs afterwards over the whole block. Both process overloads end up in
 * processBlock with a fixed channel count.
 */
#include "amp/models/VKGuitarAmpJCM800.h"

namespace GAMP_JCM800
{
FundalmentalEQ::FundalmentalEQ()
    : VKAmpFilterChain ({ { VKAmpFilter::lowShelf, 100.0f, 0.8f, -24.0f },
                          { VKAmpFilter::peak, 300.0f, 0.5f, -5.0f },
                          { VKAmpFilter::highShelf, 650.0f, 0.6f, 12.0f },
                          { VKAmpFilter::lowPass, 3500.0f, 1.0f, 0.0f, 1 } })
{
}

MiddleControl::MiddleControl() : SingleValueControl (5.0f)
{
    // The peak at 1 kHz goes from -9 dB at knob 0 through 0 dB at 5 to +12 dB at 10.
    filter.addGainControl (this, { 0.0f, -9.0f, 5.0f, 0.0f, 10.0f, 12.0f });
    addSubProcessor (&filter);
}

VolumeControlJCM800::VolumeControlJCM800()
    : VKMultiBandGainStage (2.5f, { 0.0f, -3.0f, 2.5f, 0.0f, 10.0f, 39.0f }, { 0.0f, -12.0f, 2.5f, -6.0f, 10.0f, -10.0f },
                            { { new CMHKModel (-9.0f) },
                              { new CMModelARSmooth (-9.0f, 0.01f, 0.1f, 3000.0f) },
                              { new CMModelARSmooth (-9.0f, 0.015f, 0.15f, 9000.0f) },
                              { new CMHKModelARSmooth (-9.0f, 0.02f, 0.2f, true, 9000.0f) } },
                            { 20.0f, 125.0f, 500.0f, 2000.0f, 20000.0f })
{
    // The band trims are 0 dB up to knob 2.5 and reach their listed dB at 10. For example, band
    // 1's output reaches -9 dB and band 3's output reaches +5 dB.
    wrap (1).addOutputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, -9.0f });
    wrap (2).addInputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 3.0f });
    wrap (2).addOutputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, -3.0f });
    wrap (3).addInputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 3.0f });
    wrap (3).addOutputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 5.0f });
    wrap (4).addOutputGainControl (this, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, -9.0f });
}
} // namespace GAMP_JCM800

VKGuitarAmpJCM800::VKGuitarAmpJCM800()
{
    // The post EQ sits inside its switch, so only the switch is added as a sub processor below.
    postEQSwitch.addSubProcessor (&postEQ);

    // The preamp knob pulls the EQ's corner frequencies down past 2.5. Band 1 goes 100 to 40 Hz
    // and band 4's low pass goes 3500 to 1500 Hz, each held at its base value until 2.5.
    eq.eq (1).addFreqControl (&preamp, { 0.0f, 100.0f, 2.5f, 100.0f, 10.0f, 40.0f });
    eq.eq (1).addGainControl (&preamp, { 0.0f, -24.0f, 2.5f, -24.0f, 10.0f, -12.0f });
    // Band 1 carries gain maps from both the preamp and bass knobs. The bass map gives -48, -24,
    // -12 dB, so knob 5 lands on the band's base of -24.
    eq.eq (1).addGainControl (&bass, { 0.0f, -48.0f, 5.0f, -24.0f, 10.0f, -12.0f });
    eq.eq (2).addFreqControl (&preamp, { 0.0f, 300.0f, 2.5f, 300.0f, 10.0f, 150.0f });
    eq.eq (2).addGainControl (&preamp, { 0.0f, -5.0f, 2.5f, -5.0f, 10.0f, 4.0f });
    eq.eq (2).addGainControl (&bass, { 0.0f, -9.0f, 5.0f, -5.0f, 10.0f, 1.0f });
    eq.eq (3).addFreqControl (&preamp, { 0.0f, 650.0f, 2.5f, 650.0f, 10.0f, 350.0f });
    eq.eq (4).addFreqControl (&preamp, { 0.0f, 3500.0f, 2.5f, 3500.0f, 10.0f, 1500.0f });
    // Treble lifts the 650 Hz shelf from 3 to 12 to 21 dB; 12 dB is the shelf's base gain.
    eq.eq (3).addGainControl (&treble, { 0.0f, 3.0f, 5.0f, 12.0f, 10.0f, 21.0f });
    preamp.wrap (3).addOutputGainControl (&treble, { 0.0f, 0.0f, 5.0f, 5.0f, 10.0f, 9.0f });
    // This one map is shared by the model low passes of preamp bands 3 and 4. They open from 2 kHz
    // at presence 0 to 9 kHz at 5 and 20 kHz at 10.
    const GainHelperV2 presenceMap { 0.0f, 2000.0f, 5.0f, 9000.0f, 10.0f, 20000.0f };
    preamp.modelLowPass (3).addFreqControl (&presence, presenceMap);
    preamp.modelLowPass (4).addFreqControl (&presence, presenceMap);
    // The preamp knob raises the bass boost from -30 dB at 0 through -24 at 2.5 to -9 at 10, and
    // its drive from 0 to 1. The bass knob adds its own output map.
    bassBoost.core.wrap.addOutputGainControl (&preamp, { 0.0f, -30.0f, 2.5f, -24.0f, 10.0f, -9.0f });
    bassBoost.core.wrap.addDriveControl (&preamp, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 1.0f });
    bassBoost.core.wrap.addOutputGainControl (&bass, { 0.0f, -39.0f, 5.0f, -16.0f, 10.0f, -10.0f });

    addSubProcessor (&eq);
    addSubProcessor (&middle);
    addSubProcessor (&oversampler);
    addSubProcessor (&postEQSwitch);
    addSubProcessor (&master);
    addSubProcessor (&bassBoost);
}

void VKGuitarAmpJCM800::processBlock (int numSamples, float* const* channels, int numChannels)
{
    vkProcessWithSidePath (
        side, numSamples, channels, numChannels,
        [&] (int n, float* const* io) {
            vkRun (eq, n, io, numChannels);
            vkRun (middle, n, io, numChannels);
            vkRun (oversampler, n, io, numChannels);
            vkRun (postEQSwitch, n, io, numChannels);
        },
        [&] (int n, float* const* copy) { vkRun (bassBoost, n, copy, numChannels); });

    // The master runs once over the full block, after vkProcessWithSidePath returns.
    vkRun (master, numSamples, channels, numChannels);
}

void VKGuitarAmpJCM800::process (int numSamples, float* samples)
{
    // The one buffer is wrapped in a one-entry pointer array so mono input shares processBlock.
    float* ch[] = { samples };
    processBlock (numSamples, ch, 1);
}

void VKGuitarAmpJCM800::process (int numSamples, float* const* channels)
{
    // This overload processes exactly two channels, so channels must hold at least two pointers.
    processBlock (numSamples, channels, 2);
}

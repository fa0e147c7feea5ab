/*
 * Wires the tweed head. Each constructor builds its stages, attaches knob maps that move filter
 * and saturation parameters, and registers the stages in the order they run. The gain stage is
 * reached only through the oversampler, which is constructed with a pointer to it.
 */
#include "amp/models/VKGuitarAmp57D.h"

namespace GAMP_57
{
FundalmentalEQ::FundalmentalEQ()
{
    // The 15 kHz third-order low-pass is registered last, after the shelves and the peak.
    lowPass.createLPF (44100.0f, 15000.0f, 0.0f, 3);
    addSubProcessor (&lowShelf);
    addSubProcessor (&peak);
    addSubProcessor (&highShelf);
    addSubProcessor (&lowPass);
}

ToneControl::ToneControl() : SingleValueControl (6.0f)
{
    treble.addGainControl (this, { 1.0f, -36.0f, 6.0f, 0.0f, 12.0f, 0.0f });
    body.addGainControl (this, { 1.0f, 0.0f, 6.0f, 0.0f, 12.0f, 15.0f });
    addSubProcessor (&treble);
    addSubProcessor (&body);
}

VolumeControl57::VolumeControl57()
    : VolumeControl (3.5f),
      saturation (new CMModelARSmooth (-3.0f, 0.1f, 0.2f, 15000.0f)),
      saturationWrap (saturation)
{
    postGainWrap = &postGain;
    // The gain knob moves both the saturation's input gain and its low-pass cutoff. The saturation
    // is the only band and spans 20 Hz to 20 kHz.
    saturationWrap.addInputGainControl (this, { 1.0f, -3.0f, 3.5f, 0.0f, 12.0f, 21.0f });
    saturation->lowPass.addFreqControl (this, { 1.0f, 20000.0f, 3.5f, 15000.0f, 12.0f, 9000.0f });
    multiBand.addBandCompressor (saturation, 20.0f, 20000.0f);
    addSubProcessor (&multiBand);
    addSubProcessor (&postGain);
}
} // namespace GAMP_57

VKGuitarAmp57D::VKGuitarAmp57D()
{
    // The gain knob also reshapes the input EQ: more bass and top, and a lower, wider peak, as
    // it is turned up.
    eq.lowShelf.addGainControl (&gain, { 1.0f, -6.0f, 5.0f, -6.0f, 12.0f, 0.0f });
    eq.peak.addFreqControl (&gain, { 1.0f, 50.0f, 5.0f, 50.0f, 12.0f, 60.0f });
    eq.peak.addQControl (&gain, { 1.0f, 0.35f, 5.0f, 0.35f, 12.0f, 0.3f });
    eq.highShelf.addGainControl (&gain, { 1.0f, 0.0f, 5.0f, 0.0f, 12.0f, 5.0f });

    // Gain is not registered here: it runs inside the oversampler, between tone and master.
    addSubProcessor (&eq);
    addSubProcessor (&tone);
    addSubProcessor (&oversampler);
    addSubProcessor (&master);
}

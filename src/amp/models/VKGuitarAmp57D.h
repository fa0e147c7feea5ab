#pragma once

#include "amp/AmpProcessor.h"
#include "amp/SwitchableNodes.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKOverDriver.h"
#include "effects/VolumeControl.h"

namespace GAMP_57
{
// The fixed input equaliser; the gain knob moves three of its bands.
class FundalmentalEQ : public AmpProcessor
{
public:
    FundalmentalEQ();

    VKAmpFilter lowShelf { VKAmpFilter::lowShelf, 30.0f, 1.0f, -6.0f };
    VKAmpFilter peak { VKAmpFilter::peak, 50.0f, 0.35f, 6.0f };
    VKAmpFilter highShelf { VKAmpFilter::highShelf, 90.0f, 0.5f, 0.0f };
    VKAmpFilter lowPass;
};

// Below the middle it darkens the top (4 kHz shelf down to -36 dB); above, it lifts everything
// from 300 Hz (up to +15 dB).
class ToneControl : public SingleValueControl
{
public:
    ToneControl();

    VKAmpFilter treble { VKAmpFilter::highShelf, 4000.0f, 0.5f, 0.0f };
    VKAmpFilter body { VKAmpFilter::highShelf, 300.0f, 0.6f, 0.0f };
};

// The gain knob and the single-band saturation it drives, followed by its post gain.
class VolumeControl57 : public VolumeControl
{
public:
    VolumeControl57();

    VKAmpGainWrap postGain { this, { 1.0f, -9.0f, 3.5f, -3.0f, 12.0f, -9.0f } };
    CMModelARSmooth* saturation;
    VKAmpCompressorWrap saturationWrap;
};
} // namespace GAMP_57

// Model 0, "57 Tweed": a single-channel tweed head. Input EQ, tone, 4x oversampled saturation,
// master; no processing of its own.
class VKGuitarAmp57D : public AmpProcessor
{
public:
    VKGuitarAmp57D();

    GAMP_57::FundalmentalEQ eq;
    GAMP_57::ToneControl tone;
    GAMP_57::VolumeControl57 gain;
    VKOverSamplingProcessor oversampler { &gain };
    MasterControl master { { 1.0f, -18.0f, 6.0f, 0.0f, 12.0f, 9.0f }, 6.0f };
};

#pragma once

#include "amp/AmpProcessor.h"
#include "amp/SwitchableNodes.h"
#include "amp/VKAmpFilter.h"
#include "amp/VKOverDriver.h"
#include "effects/VolumeControl.h"

namespace GAMP_TWIN
{
// The fixed input equaliser in its normal tuning; the bright switch retunes it.
class FundamentalEQ : public AmpProcessor
{
public:
    FundamentalEQ();

    VKAmpFilter lowShelf { VKAmpFilter::lowShelf, 50.0f, 0.75f, -18.0f };
    VKAmpFilter peak { VKAmpFilter::peak, 450.0f, 0.6f, -13.0f };
    VKAmpFilter highShelf { VKAmpFilter::highShelf, 1800.0f, 0.5f, 9.0f };
    VKAmpFilter lowPass;
};

class BassControl : public SingleValueControl
{
public:
    BassControl();
    VKAmpFilter filter { VKAmpFilter::peak, 90.0f, 0.5f, 0.0f };
};

class MiddleControl : public SingleValueControl
{
public:
    MiddleControl();
    VKAmpFilter filter { VKAmpFilter::highShelf, 300.0f, 0.5f, 0.0f };
};

class TrebleControl : public SingleValueControl
{
public:
    TrebleControl();
    VKAmpFilter filter { VKAmpFilter::highShelf, 300.0f, 0.5f, 0.0f };
};

// The volume knob: a two-band saturation split at 750 Hz, then its post gain.
class VolumeControlTwin : public VolumeControl
{
public:
    VolumeControlTwin();

    VKAmpGainWrap postGain { this, { 1.0f, -6.0f, 3.5f, 0.0f, 10.0f, -8.0f } };
    CMModelARSmooth* lowBand;
    CMModelARSmooth* highBand;
    VKAmpCompressorWrap lowBandWrap;
    VKAmpCompressorWrap highBandWrap;
};
} // namespace GAMP_TWIN

// Model 1, "65 Twang": input EQ, 4x oversampled two-band saturation, then the tone stack after
// the drive (bass, middle, treble) and the master. The bright switch retunes the input EQ.
class VKGuitarAmpTwinReverb : public AmpProcessor
{
public:
    VKGuitarAmpTwinReverb();

    // Control side: retunes the input EQ's base settings; the knobs keep acting on top.
    void setBright (bool bright);
    bool isBright() const noexcept { return bright.load(); }

    GAMP_TWIN::FundamentalEQ eq;
    std::atomic<bool> bright { false };
    GAMP_TWIN::BassControl bass;
    GAMP_TWIN::MiddleControl middle;
    GAMP_TWIN::TrebleControl treble;
    GAMP_TWIN::VolumeControlTwin volume;
    MasterControl master { { 1.0f, -18.0f, 5.5f, 0.0f, 10.0f, 9.0f }, 5.5f };
    VKOverSamplingProcessor oversampler { &volume };
};

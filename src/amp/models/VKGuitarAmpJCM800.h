#pragma once

#include "amp/models/VKAmpModelBlocks.h"

namespace GAMP_JCM800
{
// The fixed input EQ; the preamp, bass and treble knobs move it.
class FundalmentalEQ : public VKAmpFilterChain
{
public:
    FundalmentalEQ();
};

class BassControl : public SingleValueControl
{
public:
    BassControl() : SingleValueControl (5.0f) {}
};

class MiddleControl : public SingleValueControl
{
public:
    MiddleControl();
    VKAmpFilter filter { VKAmpFilter::peak, 1000.0f, 0.75f, 0.0f };
};

class TrebleControl : public SingleValueControl
{
public:
    TrebleControl() : SingleValueControl (5.0f) {}
};

class PresenceControl : public SingleValueControl
{
public:
    PresenceControl() : SingleValueControl (5.0f) {}
};

// The preamp knob: pre gain, four bands split at 125, 500 and 2000 Hz, post gain.
class VolumeControlJCM800 : public VKMultiBandGainStage
{
public:
    VolumeControlJCM800();
};

class PostEQ : public AmpProcessor
{
public:
    PostEQ() { addSubProcessor (&filter); }
    VKAmpFilter filter { VKAmpFilter::peak, 1500.0f, 1.0f, 3.0f };
};

// A band-limited, saturated low end run beside the main path.
class BassBoost : public VKBassBoostPath
{
public:
    BassBoost() : VKBassBoostPath (-31.0f, 60.0f, 4, 270.0f, 6) {}
};
} // namespace GAMP_JCM800

// Model 3, "Lead 800": input EQ, middle, 4x oversampled four-band preamp, the switchable post EQ,
// a parallel bass-boost path from the head's input, then the master.
class VKGuitarAmpJCM800 : public AmpProcessor
{
public:
    VKGuitarAmpJCM800();

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    GAMP_JCM800::FundalmentalEQ eq;
    GAMP_JCM800::BassControl bass;
    GAMP_JCM800::MiddleControl middle;
    GAMP_JCM800::TrebleControl treble;
    GAMP_JCM800::PresenceControl presence;
    GAMP_JCM800::VolumeControlJCM800 preamp;
    GAMP_JCM800::PostEQ postEQ;
    GAMP_JCM800::BassBoost bassBoost;
    SwitchableAmpProcessor postEQSwitch;
    MasterControl master { { 0.0f, -18.0f, 5.0f, 0.0f, 10.0f, 9.0f }, 5.0f };
    VKOverSamplingProcessor oversampler { &preamp };

private:
    void processBlock (int numSamples, float* const* channels, int numChannels);

    VKSideBuffers side;
};

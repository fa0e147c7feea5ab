#pragma once

#include "amp/models/VKAmpModelBlocks.h"
#include "amp/models/VKChorus.h"

namespace GAMP_JC120
{
// The distortion knob and the section it drives: a 4x oversampled RovelModel, its level and a
// treble cut, all following the one knob.
class DistortionControl : public SingleValueControl
{
public:
    DistortionControl();

    void setValue (float v) override;
    static float driveFor (float v) noexcept;

    RovelModel model { 0.0f };
    VKAmpGainWrap level { this, { 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, -9.0f } };
    VKAmpFilter trebleCut { VKAmpFilter::highShelf, 20000.0f, 1.0f, -9.0f };
    VKOverSamplingProcessor oversampler { &model };
};

// The fixed input EQ (EQ 1..5) and its -3 dB level; the bright switch retunes it.
class FundamentalEQ : public VKAmpFilterChain
{
public:
    FundamentalEQ();
    VKAmpGain level;
};

class BassControl : public SingleValueControl
{
public:
    BassControl() : SingleValueControl (5.0f) {}
};

class MiddleControl : public SingleValueControl
{
public:
    MiddleControl() : SingleValueControl (5.0f) {}
};

class TrebleControl : public SingleValueControl
{
public:
    TrebleControl();
    VKAmpFilter filter { VKAmpFilter::highShelf, 3000.0f, 0.5f, 0.0f };
};

// The volume knob: pre gain, three bands split at 200 and 3000 Hz, post gain.
class VolumeControlJC120 : public VKMultiBandGainStage
{
public:
    VolumeControlJC120();
};
} // namespace GAMP_JC120

// Model 2, "Jazz 120": switchable distortion and chorus in front of the input EQ, a 4x
// oversampled volume stage, the treble filter and the master.
class VKGuitarAmpJC120 : public AmpProcessor
{
public:
    static constexpr float distortionOnFrom = 0.1f;

    VKGuitarAmpJC120();

    // Control side. Nothing happens when the state does not change.
    void setBright (bool bright);
    bool isBright() const noexcept { return bright.load(); }

    // Control side: the knob, then the section's switch (on from 0.1).
    void setDistortion (float value);

    GAMP_JC120::DistortionControl distortion;
    SwitchableAmpProcessor distortionSwitch;
    GAMP_JC120::FundamentalEQ eq;
    std::atomic<bool> bright { false };
    GAMP_JC120::BassControl bass;
    GAMP_JC120::MiddleControl middle;
    GAMP_JC120::TrebleControl treble;
    GAMP_JC120::VolumeControlJC120 volume;
    MasterControl master { { 0.0f, -18.0f, 5.0f, 0.0f, 10.0f, 9.0f }, 5.0f };
    VKOverSamplingProcessor oversampler { &volume };
    VKChorus chorus;
    SwitchableAmpProcessor chorusSwitch;

private:
    void applyTuning (bool brightTuning);
};

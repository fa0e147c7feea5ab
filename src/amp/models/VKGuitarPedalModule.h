#pragma once

#include "amp/models/VKAmpModelBlocks.h"

#include <memory>

namespace GPedalDeluxe
{
class PreEQ : public VKAmpFilterChain
{
public:
    PreEQ();
};

// Drive knob of the Deluxe: its gain, then x / (|x| + 1).
class DriveControl : public SingleValueControl
{
public:
    DriveControl();
    void setValue (float v) override;

    VKAmpGainWrap gain { this, { 0.0f, -6.0f, 5.0f, 0.0f, 10.0f, 6.0f } };
    ANModel saturation;
};
} // namespace GPedalDeluxe

// Pedal 0, "delux".
class PedalDeluxe5E3 : public AmpProcessor
{
public:
    PedalDeluxe5E3();

    GPedalDeluxe::PreEQ preEQ;
    GPedalDeluxe::DriveControl drive;
    VKOverSamplingProcessor oversampler { &drive };
    MasterControl level { { 0.0f, -6.0f, 5.0f, 0.0f, 10.0f, 6.0f }, 5.0f };
};

// Drive knob of the Champ: it moves both shelves, its gain and the model's drive.
class PedalChampDriveControl : public SingleValueControl
{
public:
    PedalChampDriveControl();
    void setValue (float v) override;

    VKAmpFilter lowShelf { VKAmpFilter::lowShelf, 180.0f, 0.5f, -18.0f };
    VKAmpFilter highShelf { VKAmpFilter::highShelf, 4000.0f, 0.5f, -15.0f };
    VKAmpGainWrap gain { this, { 0.0f, 18.0f, 5.0f, 22.5f, 10.0f, 27.0f } };
    GainHelperV2 driveMap { 0.0f, 0.0f, 5.0f, 0.15f, 10.0f, 0.3f };
    RovelModel model { 0.0f };
    VKOverSamplingProcessor oversampler { &model };
};

// Pedal 1, "champ": only its saturation runs oversampled.
class PedalChamp : public AmpProcessor
{
public:
    PedalChamp();

    PedalChampDriveControl drive;
    MasterControl level { { 0.0f, -12.0f, 5.0f, -6.0f, 10.0f, 0.0f }, 5.0f };
};

namespace GPedalTS808
{
// The tone knob and the two filters it opens.
class PreEQ : public SingleValueControl
{
public:
    PreEQ();

    VKAmpFilter lowShelf { VKAmpFilter::lowShelf, 50.0f, 0.4f, -33.0f };
    VKAmpFilter lowPass;
};

// Drive knob: its gain, then two hard-clipped bands split at 700 Hz.
class PedalGain : public VKMultiBandGainStage
{
public:
    PedalGain();
};
} // namespace GPedalTS808

// Pedal 2, "ts808".
class PedalTS808 : public AmpProcessor
{
public:
    PedalTS808();

    GPedalTS808::PreEQ tone;
    GPedalTS808::PedalGain drive;
    VKOverSamplingProcessor oversampler { &drive };
    MasterControl level { { 0.0f, -15.0f, 5.0f, -3.0f, 10.0f, 9.0f }, 5.0f };
};

namespace GPedalBossHM2
{
class PreEQ : public VKAmpFilterChain
{
public:
    PreEQ();
};

// Knob objects the pedal keeps without wiring them to anything.
class BassControl : public SingleValueControl
{
public:
    BassControl() : SingleValueControl (0.0f) {}
};

class TrebleControl : public SingleValueControl
{
public:
    TrebleControl() : SingleValueControl (0.0f) {}
};

// Dist knob: its gain, then three hard-clipped bands split at 500 and 2000 Hz.
class DistControl : public VKMultiBandGainStage
{
public:
    DistControl();
};
} // namespace GPedalBossHM2

// Pedal 3, "bossHm2".
class PedalBossHM2 : public AmpProcessor
{
public:
    PedalBossHM2();

    GPedalBossHM2::PreEQ preEQ;
    GPedalBossHM2::BassControl bass;
    GPedalBossHM2::TrebleControl treble;
    GPedalBossHM2::DistControl dist;
    VKOverSamplingProcessor oversampler { &dist };
    MasterControl level { { 0.0f, -9.0f, 5.0f, 0.0f, 10.0f, 9.0f }, 5.0f };
};

// The pre-overdrive stage in front of the heads: four pedals behind one selector, switched in
// and out with a 0.1 s cross-fade. Off at construction with pedal 0 selected; switching off
// resets every pedal once the fade is over.
class VKGuitarPedalModule : public SwitchableAmpProcessor
{
public:
    static const juce::StringArray pedalTypeStrings_;
    static constexpr int numPedals = 4;

    VKGuitarPedalModule();
    ~VKGuitarPedalModule() override;

    // Control side: the pedal, 0..3 ("delux", "champ", "ts808", "bossHm2"), clamped; nothing
    // when it is already selected.
    void setPedalType (int type);
    int getPedalType() const noexcept { return pedalType.load(); }

    PedalDeluxe5E3 deluxe;
    PedalChamp champ;
    PedalTS808 ts808;
    PedalBossHM2 bossHM2;

    SwitchableNodes& getSelector() noexcept { return *selector; }

private:
    std::atomic<int> pedalType { 0 };
    std::unique_ptr<SwitchableNodes> selector;
};

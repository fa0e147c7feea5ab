/*
 * Builds the four overdrive pedals and the module that switches between them. Each pedal chains a
 * tone or EQ block, a drive stage run inside an oversampler, and a level control. In the Champ
 * only the saturation model is oversampled. The module gives all four pedals to one
 * SwitchableNodes selector. After construction, setPedalType changes the selected node, and the
 * destructor releases the selector while the pedals it points at still exist.
 */
#include "amp/models/VKGuitarPedalModule.h"

// Names for indices 0 to 3, in the same order the constructor hands the pedals to the selector.
const juce::StringArray VKGuitarPedalModule::pedalTypeStrings_ { "delux", "champ", "ts808", "bossHm2" };

namespace GPedalDeluxe
{
// The Deluxe input cuts the lows hard (-36 dB shelf at 50 Hz), boosts 300 Hz by 15 dB with a low Q
// of 0.2, and shelves the top down 9 dB from 12 kHz.
PreEQ::PreEQ()
    : VKAmpFilterChain ({ { VKAmpFilter::lowShelf, 50.0f, 0.75f, -36.0f },
                          { VKAmpFilter::peak, 300.0f, 0.2f, 15.0f },
                          { VKAmpFilter::highShelf, 12000.0f, 0.6f, -9.0f } })
{
}

// Gain runs before saturation; the whole control is what PedalDeluxe5E3's oversampler wraps.
DriveControl::DriveControl() : SingleValueControl (5.0f)
{
    addSubProcessor (&gain);
    addSubProcessor (&saturation);
}

// The override stores the knob value and pushes it into the gain at once; the saturation is not
// tied to the knob.
void DriveControl::setValue (float v)
{
    value = v;
    gain.updateGainFromControls();
}
} // namespace GPedalDeluxe

// The drive is not added directly; it runs inside the oversampler, between the EQ and the level.
PedalDeluxe5E3::PedalDeluxe5E3()
{
    addSubProcessor (&preEQ);
    addSubProcessor (&oversampler);
    addSubProcessor (&level);
}

//==============================================================================
PedalChampDriveControl::PedalChampDriveControl() : SingleValueControl (0.0f)
{
    // The low shelf's control maps knob 0, 5 and 10 to 0, -18 and -36 dB, and the high shelf's to
    // 0, -15 and -30 dB. Both shelves therefore cut harder as drive rises.
    lowShelf.addGainControl (this, { 0.0f, 0.0f, 5.0f, -18.0f, 10.0f, -36.0f });
    highShelf.addGainControl (this, { 0.0f, 0.0f, 5.0f, -15.0f, 10.0f, -30.0f });
    addSubProcessor (&lowShelf);
    addSubProcessor (&highShelf);
    // Shelves and gain run at the base rate; only the model, inside the oversampler, runs
    // oversampled.
    addSubProcessor (&gain);
    addSubProcessor (&oversampler);
}

// Each block that depends on the knob is refreshed in turn. driveMap turns the knob into the
// model's distortion amount, for example 5 into 0.15 and 10 into 0.3.
void PedalChampDriveControl::setValue (float v)
{
    value = v;
    lowShelf.updateGainFromControls();
    highShelf.updateGainFromControls();
    gain.updateGainFromControls();
    model.setDist (driveMap.linear (v));
}

PedalChamp::PedalChamp()
{
    addSubProcessor (&drive);
    addSubProcessor (&level);
}

//==============================================================================
namespace GPedalTS808
{
// One tone knob moves both the low shelf's frequency (50 Hz up to 100 Hz at 10) and the low-pass
// cutoff (300 Hz at 0, 750 Hz at 5, 3 kHz at 10).
PreEQ::PreEQ() : SingleValueControl (5.0f)
{
    // The low-pass is created at 750 Hz, the cutoff the tone knob's default of 5 maps to.
    lowPass.createLPF (44100.0f, 750.0f, 0.0f, 1);
    lowShelf.addFreqControl (this, { 0.0f, 50.0f, 5.0f, 50.0f, 10.0f, 100.0f });
    lowPass.addFreqControl (this, { 0.0f, 300.0f, 5.0f, 750.0f, 10.0f, 3000.0f });
    addSubProcessor (&lowShelf);
    addSubProcessor (&lowPass);
}

// The post gain is unity: the drive gain is the stage's only gain block.
PedalGain::PedalGain()
    : VKMultiBandGainStage (5.0f, { 0.0f, 6.0f, 5.0f, 12.0f, 10.0f, 18.0f }, { 0.0f, 0.0f, 5.0f, 0.0f, 10.0f, 0.0f },
                            { { new CMHKModel (-15.0f), 3.0f }, { new CMHKModel (-15.0f) } },
                            { 20.0f, 700.0f, 20000.0f })
{
}
} // namespace GPedalTS808

PedalTS808::PedalTS808()
{
    addSubProcessor (&tone);
    addSubProcessor (&oversampler);
    addSubProcessor (&level);
}

//==============================================================================
namespace GPedalBossHM2
{
// The HM2 input is bounded by a 60 Hz high-pass and a 4 kHz low-pass, with a 120 Hz peak and deep
// low and high shelf cuts in between.
PreEQ::PreEQ()
    : VKAmpFilterChain ({ { VKAmpFilter::highPass, 60.0f, 1.0f, 0.0f, 4 },
                          { VKAmpFilter::peak, 120.0f, 2.0f, 5.0f },
                          { VKAmpFilter::lowShelf, 500.0f, 0.6f, -20.0f },
                          { VKAmpFilter::highShelf, 2000.0f, 2.0f, -22.0f },
                          { VKAmpFilter::lowPass, 4000.0f, 1.0f, 0.0f, 3 } })
{
}

// Dist maps knob 0, 5 and 10 to 9, 18 and 27 dB with a flat post gain. There is one clipper entry
// per band: 20 to 500, 500 to 2000 and 2000 to 20000 Hz.
DistControl::DistControl()
    : VKMultiBandGainStage (5.0f, { 0.0f, 9.0f, 5.0f, 18.0f, 10.0f, 27.0f }, { 0.0f, 0.0f, 5.0f, 0.0f, 10.0f, 0.0f },
                            { { new CMHKModel (-18.0f) }, { new CMHKModel (-18.0f), 9.0f, -9.0f }, { new CMHKModel (-18.0f), 18.0f, -18.0f } },
                            { 20.0f, 500.0f, 2000.0f, 20000.0f })
{
}
} // namespace GPedalBossHM2

PedalBossHM2::PedalBossHM2()
{
    addSubProcessor (&preEQ);
    addSubProcessor (&oversampler);
    addSubProcessor (&level);
}

//==============================================================================
VKGuitarPedalModule::VKGuitarPedalModule() : SwitchableAmpProcessor (false)
{
    // The node index equals the pedal index and the position in pedalTypeStrings_; the selector
    // holds raw pointers to the member pedals.
    selector = std::make_unique<SwitchableNodes> (std::vector<AmpProcessor*> { &deluxe, &champ, &ts808, &bossHM2 });
    // pedalType also starts at 0, so a later setPedalType(0) does nothing.
    selector->selectNode (0);
    addSubProcessor (selector.get());
}

VKGuitarPedalModule::~VKGuitarPedalModule()
{
    selector.reset();
}

void VKGuitarPedalModule::setPedalType (int type)
{
    // The type is clamped before the comparison, so 7 becomes 3 and -1 becomes 0. Selecting the
    // pedal that is already current skips selectNode.
    type = juce::jlimit (0, numPedals - 1, type);
    if (pedalType.exchange (type) == type)
        return;
    selector->selectNode (type);
}

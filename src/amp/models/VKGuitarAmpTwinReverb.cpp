/*
 * Builds the 65 Twang head from an input EQ, a two-band volume saturation, bass, middle and treble
 * filter controls and a master. Each knob sets the gain of the filter it owns. The head
 * constructor also wires each knob into a parameter of another block, so one knob value moves
 * several filters. setBright swaps the input EQ between two fixed base tunings and then recomputes
 * the knob-driven gains on top of the new base.
 */
#include "amp/models/VKGuitarAmpTwinReverb.h"

namespace GAMP_TWIN
{
FundamentalEQ::FundamentalEQ()
{
    // The low-pass is set up here with a 13000 Hz cutoff for a 44100 Hz rate; setBright later
    // moves only its frequency.
    lowPass.createLPF (44100.0f, 13000.0f, 0.0f, 4);
    // The order the filters are added is low shelf, peak, high shelf, then low-pass.
    addSubProcessor (&lowShelf);
    addSubProcessor (&peak);
    addSubProcessor (&highShelf);
    addSubProcessor (&lowPass);
}

// Each tone control is the knob itself, starting at 5.5, and owns the filter it sets. The points
// map knob values to dB: for bass, 1, 5.5 and 10 give -3, 0 and +9 dB on the 90 Hz peak.
BassControl::BassControl() : SingleValueControl (5.5f)
{
    filter.addGainControl (this, { 1.0f, -3.0f, 5.5f, 0.0f, 10.0f, 9.0f });
    addSubProcessor (&filter);
}

// Middle and treble use the same -6, 0, +6 dB mapping on identical 300 Hz high shelves; they
// differ only in what the head constructor wires them to elsewhere.
MiddleControl::MiddleControl() : SingleValueControl (5.5f)
{
    filter.addGainControl (this, { 1.0f, -6.0f, 5.5f, 0.0f, 10.0f, 6.0f });
    addSubProcessor (&filter);
}

TrebleControl::TrebleControl() : SingleValueControl (5.5f)
{
    filter.addGainControl (this, { 1.0f, -6.0f, 5.5f, 0.0f, 10.0f, 6.0f });
    addSubProcessor (&filter);
}

// The volume knob, starting at 3.5, feeds one drive curve into the input gain of both band
// compressors, so the two bands saturate together.
VolumeControlTwin::VolumeControlTwin()
    : VolumeControl (3.5f),
      lowBand (new CMModelARSmooth (-6.0f, 0.12f, 1.2f, 3000.0f)),
      highBand (new CMModelARSmooth (-6.0f, 0.15f, 1.5f, 9000.0f)),
      lowBandWrap (lowBand),
      highBandWrap (highBand)
{
    postGainWrap = &postGain;
    // Drive runs -3 dB at knob 1, 0 dB at 3.5 and +24 dB at 10, so the 6.5 knob units above the
    // default add 24 dB.
    const GainHelperV2 drive { 1.0f, -3.0f, 3.5f, 0.0f, 10.0f, 24.0f };
    lowBandWrap.addInputGainControl (this, drive);
    highBandWrap.addInputGainControl (this, drive);
    // The bands meet at 750 Hz and together cover 20 Hz to 20 kHz.
    multiBand.addBandCompressor (lowBand, 20.0f, 750.0f);
    multiBand.addBandCompressor (highBand, 750.0f, 20000.0f);
    addSubProcessor (&multiBand);
    addSubProcessor (&postGain);
}
} // namespace GAMP_TWIN

VKGuitarAmpTwinReverb::VKGuitarAmpTwinReverb()
{
    // Knobs that reach past their own filters: bass moves the input shelf down from 300 Hz, the
    // middle knob the input peak, and treble opens both saturation bands' smoothing low-passes.
    eq.lowShelf.addFreqControl (&bass, { 1.0f, 300.0f, 5.5f, 50.0f, 10.0f, 50.0f });
    // The middle knob moves the input peak's gain from -21 dB at 1 to -13 at 5.5 and -5 at 10.
    eq.peak.addGainControl (&middle, { 1.0f, -21.0f, 5.5f, -13.0f, 10.0f, -5.0f });
    // Treble opens the low band's smoothing low-pass from 1 kHz through 3 kHz to 20 kHz, and the
    // high band's from 2.5 kHz through 9 kHz to 20 kHz, so both are fully open at knob 10.
    volume.lowBand->lowPass.addFreqControl (&treble, { 1.0f, 1000.0f, 5.5f, 3000.0f, 10.0f, 20000.0f });
    volume.highBand->lowPass.addFreqControl (&treble, { 1.0f, 2500.0f, 5.5f, 9000.0f, 10.0f, 20000.0f });

    addSubProcessor (&eq);
    setBright (false);
    // The volume block is not added itself; it runs inside the oversampler, between the input EQ
    // and the tone filters.
    addSubProcessor (&oversampler);
    addSubProcessor (&bass);
    addSubProcessor (&middle);
    addSubProcessor (&treble);
    addSubProcessor (&master);
}

void VKGuitarAmpTwinReverb::setBright (bool on)
{
    // exchange stores the new state and returns the old one in one step, so a repeat call with the
    // same value returns before any filter is touched.
    if (bright.exchange (on) == on)
        return;

    struct Tuning { float lowShelfHz, lowShelfDb, peakHz, peakDb, peakQ, highShelfHz, highShelfDb, lowPassHz; };
    static constexpr Tuning brightTuning { 20.0f, -21.0f, 600.0f, -10.0f, 0.5f, 4600.0f, 18.0f, 15000.0f };
    // The normal tuning equals FundamentalEQ's member initialisers and its 13 kHz low-pass, so
    // switching bright off restores the construction settings; the low shelf's Q is never changed.
    static constexpr Tuning normalTuning { 50.0f, -18.0f, 450.0f, -13.0f, 0.6f, 1800.0f, 9.0f, 13000.0f };
    const auto& t = on ? brightTuning : normalTuning;

    // Each base gain is set before updateGainFromControls, so the knob-driven gain is recomputed
    // from the new base.
    eq.lowShelf.setInitFreq (t.lowShelfHz);
    eq.lowShelf.setBaseGain (t.lowShelfDb);
    eq.lowShelf.updateGainFromControls();

    eq.peak.setInitFreq (t.peakHz);
    eq.peak.setBaseGain (t.peakDb);
    eq.peak.updateGainFromControls();
    // The peak is the only filter whose Q the tunings change: 0.6 when normal, 0.5 when bright.
    eq.peak.setBaseQ (t.peakQ);
    eq.peak.changeQ (t.peakQ);

    eq.highShelf.setInitFreq (t.highShelfHz);
    eq.highShelf.setBaseGain (t.highShelfDb);
    eq.highShelf.updateGainFromControls();

    // Only the low-pass frequency changes; no gain control is attached to this filter.
    eq.lowPass.setInitFreq (t.lowPassHz);
}

/*
 * Builds the three-channel head from TripleMode blocks. Each block has a pre EQ chain and an
 * oversampled multiband gain stage, with an optional post EQ and an optional bass-boost path that
 * runs on a copy of the input. Each channel constructor builds its modes, binds the gain, bass,
 * middle, treble and presence knobs to EQ bands, band trims and model low passes, and then calls
 * finish. finish sets up the mode selector and the order in which knob changes visit the modes.
 * The channel setters pass every knob change to each mode in that order, not only to the selected
 * one. VKGuitarAmpTriple holds the three channels behind a selector and routes setParam indices to
 * a channel's mode, knobs or master.
 */
#include "amp/models/VKGuitarAmpTriple.h"

namespace GAMP_MESATRIPLE
{
namespace
{
using K = VKAmpFilter::Kind;

// Map points shared by many knobs: tone knobs turn around 5, channel 2 and 3 gains around 1.5.
GainHelperV2 tone (float at0, float at5, float at10) { return { 0.0f, at0, 5.0f, at5, 10.0f, at10 }; }
// The value holds at atKnee from 0 up to the knee when at0 equals atKnee. For example, gainFrom
// (1.5, -18, -18, -12) stays at -18 dB until 1.5 and ends at -12 dB at 10.
GainHelperV2 gainFrom (float knee, float at0, float atKnee, float at10) { return { 0.0f, at0, knee, atKnee, 10.0f, at10 }; }
// All three points carry the same value, so the knob has no effect on the result.
GainHelperV2 constant (float db) { return { 0.0f, db, 0.0f, db, 10.0f, db }; }
// Pre gains that rise from 0 dB at knob 0.
GainHelperV2 rising (float at10) { return { 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, at10 }; }
// The bass-boost level follows the gain knob over its whole travel.
GainHelperV2 bassBoostByGain() { return { 0.0f, -36.0f, 10.0f, -18.0f, 10.0f, -18.0f }; }

// The model is created on the heap inside the spec with -18 dB and the flag set to true. in and
// out fill the spec's trailing two values and default to 0.
VKBandSpec hkSmooth (float attack, float release, float cutoff, float in = 0.0f, float out = 0.0f)
{
    return { new CMHKModelARSmooth (-18.0f, attack, release, true, cutoff), in, out };
}

// This is the same as hkSmooth but with a CMModelARSmooth, which takes no flag.
VKBandSpec cmSmooth (float attack, float release, float cutoff, float in = 0.0f, float out = 0.0f)
{
    return { new CMModelARSmooth (-18.0f, attack, release, cutoff), in, out };
}

// Returns a new path. TripleMode takes it into its bassBoost pointer with reset.
VKBassBoostPath* bassBoostPath() { return new VKBassBoostPath (-18.0f, 100.0f, 3, 270.0f, 4); }

// Channel 2 uses one pre EQ in every mode.
VKAmpFilterChain* ch2PreEQ()
{
    // Each call builds a new chain, so every channel 2 mode owns its own copy and the knob maps
    // attached later stay per mode.
    return new VKAmpFilterChain ({ { K::lowShelf, 100.0f, 0.7f, -18.0f },
                                   { K::peak, 140.0f, 0.75f, 7.0f },
                                   { K::peak, 380.0f, 0.75f, -2.0f },
                                   { K::peak, 1500.0f, 0.5f, 5.0f },
                                   { K::lowPass, 1800.0f, 1.0f, 0.0f, 2 } });
}

// Two filters: a -3 dB peak at peakHz and a high shelf at shelfHz with shelfDb, both at Q 1.
VKAmpFilterChain* postEQ2 (float peakHz, float shelfHz, float shelfDb)
{
    return new VKAmpFilterChain ({ { K::peak, peakHz, 1.0f, -3.0f }, { K::highShelf, shelfHz, 1.0f, shelfDb } });
}

// Band 4 is fixed at 1300 Hz, which is the frequency Ch3Module's gain maps start from before
// moving it.
VKAmpFilterChain* ch3PreEQ (float eq1Q, float eq1Db, float eq2Hz, float eq2Db, float eq3Hz, float eq3Db, float eq4Db, float eq5Hz)
{
    return new VKAmpFilterChain ({ { K::lowShelf, 100.0f, eq1Q, eq1Db },
                                   { K::peak, eq2Hz, 0.5f, eq2Db },
                                   { K::peak, eq3Hz, 0.75f, eq3Db },
                                   { K::peak, 1300.0f, 0.6f, eq4Db },
                                   { K::lowPass, eq5Hz, 1.0f, 0.0f, 2 } });
}

// Five edges per list give four bands, matching the four band specs each stage is given.
constexpr std::initializer_list<float> ch1Edges { 20.0f, 120.0f, 500.0f, 3000.0f, 20000.0f };
constexpr std::initializer_list<float> ch2Edges { 20.0f, 150.0f, 400.0f, 3000.0f, 20000.0f };
constexpr std::initializer_list<float> ch3Edges { 20.0f, 100.0f, 360.0f, 1800.0f, 20000.0f };
} // namespace

//==============================================================================
TripleMode::TripleMode (VKAmpFilterChain* pre, VKMultiBandGainStage* gainStage, VKAmpFilterChain* post, bool withBassBoost)
    : preEQ (pre), gain (gainStage), postEQ (post), oversampler (gainStage)
{
    // The path is created only when requested. The checks below and in processBlock rely on it
    // staying null otherwise.
    if (withBassBoost)
        bassBoost.reset (bassBoostPath());

    // The gain stage itself is not added, because the oversampler is built around it. The post EQ
    // and bass boost are added only when present.
    addSubProcessor (preEQ.get());
    addSubProcessor (&oversampler);
    if (postEQ != nullptr)
        addSubProcessor (postEQ.get());
    if (bassBoost != nullptr)
        addSubProcessor (bassBoost.get());
}

// The main path runs in place: pre EQ, oversampled gain stage, then the post EQ if there is one.
void TripleMode::runMain (int n, float* const* io, int numChannels)
{
    vkRun (*preEQ, n, io, numChannels);
    vkRun (oversampler, n, io, numChannels);
    if (postEQ != nullptr)
        vkRun (*postEQ, n, io, numChannels);
}

void TripleMode::processBlock (int numSamples, float* const* channels, int numChannels)
{
    // Without a bass boost there is no side path, so the main path runs directly on the caller's
    // buffers and side is never used.
    if (bassBoost == nullptr)
    {
        runMain (numSamples, channels, numChannels);
        return;
    }

    vkProcessWithSidePath (
        side, numSamples, channels, numChannels,
        [&] (int n, float* const* io) { runMain (n, io, numChannels); },
        [&] (int n, float* const* copy) { vkRun (*bassBoost, n, copy, numChannels); });
}

void TripleMode::process (int numSamples, float* samples)
{
    // The one buffer is wrapped in a one-entry pointer array so mono input shares processBlock.
    float* ch[] = { samples };
    processBlock (numSamples, ch, 1);
}

void TripleMode::process (int numSamples, float* const* channels)
{
    processBlock (numSamples, channels, 2);
}

//==============================================================================
TripleChannel::~TripleChannel()
{
    // The selector is released in the destructor body, before the members are destroyed.
    selector.reset();
}

// Every channel constructor must call this once, after all of its modes are fully built. The node
// order fixes which index selectNode picks. order lists the mode indices that forEachMode visits.
// initialMode is both the stored index and the first selected node.
void TripleChannel::finish (std::vector<TripleMode*> modesInNodeOrder, std::vector<int> order, int initialMode)
{
    modes = std::move (modesInNodeOrder);
    updateOrder = std::move (order);
    modeIndex = initialMode;
    selector = std::make_unique<SwitchableNodes> (std::vector<AmpProcessor*> (modes.begin(), modes.end()));
    selector->selectNode (initialMode);
    addSubProcessor (selector.get());
    addSubProcessor (&master);
}

void TripleChannel::setMode (int m)
{
    // An out-of-range mode is clamped into 0..getNumModes()-1 rather than rejected. An unchanged
    // mode returns before reselecting.
    m = juce::jlimit (0, getNumModes() - 1, m);
    if (modeIndex.exchange (m) == m)
        return;
    selector->selectNode (m);
}

// The modes are visited in updateOrder, not node order. Each listed mode gets the change, so a
// mode that is not selected still follows the knobs and needs no catch-up when it is switched in.
template <typename F>
void TripleChannel::forEachMode (F&& f)
{
    for (int m : updateOrder)
        f (*modes[(size_t) m]);
}

void TripleChannel::setBass (float v) { forEachMode ([v] (TripleMode& m) { m.bass.setValue (v); }); }
void TripleChannel::setMiddle (float v) { forEachMode ([v] (TripleMode& m) { m.middle.setValue (v); }); }
void TripleChannel::setTreble (float v) { forEachMode ([v] (TripleMode& m) { m.treble.setValue (v); }); }
void TripleChannel::setPresence (float v) { forEachMode ([v] (TripleMode& m) { m.presence.setValue (v); }); }
// The gain stage is the knob here, so setting its value moves every map that was registered with
// it as the control.
void TripleChannel::setGain (float v) { forEachMode ([v] (TripleMode& m) { m.gain->setValue (v); }); }

//==============================================================================
Ch1Module::Ch1Module()
    : clean_ (new VKAmpFilterChain ({ { K::lowShelf, 40.0f, 0.5f, -15.0f },
                                      { K::lowPass, 3800.0f, 1.0f, 0.0f, 2 },
                                      { K::peak, 50.0f, 0.4f, 3.0f },
                                      { K::peak, 600.0f, 0.4f, -5.5f },
                                      { K::peak, 2000.0f, 0.4f, 6.5f },
                                      { K::peak, 2500.0f, 1.0f, 0.0f } },
                                    { 1, 3, 4, 5, 6, 2 }),
              new VKMultiBandGainStage (3.0f, { 0.0f, -9.0f, 2.5f, 3.0f, 10.0f, 42.0f }, { 0.0f, -12.0f, 2.5f, -6.0f, 10.0f, -15.0f },
                                        { { new CMHKModel (-9.0f) },
                                          { new CMHKModelARSmooth (-9.0f, 0.01f, 0.1f, false, 0.0f) },
                                          { new CMHKModelARSmooth (-9.0f, 0.015f, 0.15f, false, 0.0f) },
                                          { new CMHKModelARSmooth (-9.0f, 0.02f, 0.2f, false, 0.0f) } },
                                        ch1Edges),
              nullptr, false),
      pushed_ (new VKAmpFilterChain ({ { K::lowShelf, 100.0f, 0.5f, -30.0f },
                                       { K::lowPass, 2000.0f, 1.0f, 0.0f, 2 },
                                       { K::peak, 150.0f, 0.5f, 3.0f },
                                       { K::peak, 950.0f, 1.0f, 0.0f },
                                       { K::peak, 2000.0f, 0.5f, 0.0f },
                                       { K::peak, 2500.0f, 0.3f, 0.0f } },
                                     { 1, 3, 4, 5, 6, 2 }),
               new VKMultiBandGainStage (3.0f, rising (42.0f), { 0.0f, -6.0f, 3.0f, -6.0f, 10.0f, -6.0f },
                                         { hkSmooth (0.01f, 0.1f, 1000.0f, 3.0f, -6.0f),
                                           hkSmooth (0.01f, 0.1f, 3000.0f),
                                           cmSmooth (0.015f, 0.15f, 9000.0f, 0.0f, 6.0f),
                                           cmSmooth (0.02f, 0.2f, 9000.0f, -3.0f, -3.0f) },
                                         ch1Edges),
               new VKAmpFilterChain ({ { K::peak, 1000.0f, 1.0f, -3.0f }, { K::highShelf, 1500.0f, 1.0f, 3.0f } }),
               false)
{
    {
        // In clean mode the gain knob's maps turn at 2.5. EQ values stay at their base up to 2.5
        // and then move. For example, band 1 rises from -15 to -4 dB and the band 2 low pass falls
        // from 3800 to 2500 Hz at knob 10.
        auto& m = clean_;
        auto& g = *m.gain;
        auto& eq = *m.preEQ;
        g.wrap (1).addInputGainControl (&g, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 6.0f });
        g.wrap (1).addOutputGainControl (&g, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, -12.0f });
        g.wrap (2).addInputGainControl (&g, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 3.0f });
        g.wrap (3).addOutputGainControl (&g, { 0.0f, 0.0f, 2.5f, 0.0f, 10.0f, 6.0f });
        eq.eq (1).addGainControl (&g, { 0.0f, -15.0f, 2.5f, -15.0f, 10.0f, -4.0f });
        eq.eq (3).addFreqControl (&g, { 0.0f, 50.0f, 2.5f, 50.0f, 10.0f, 80.0f });
        eq.eq (3).addGainControl (&g, { 0.0f, 3.0f, 2.5f, 3.0f, 10.0f, 4.5f });
        eq.eq (4).addGainControl (&g, { 0.0f, -5.5f, 2.5f, -5.5f, 10.0f, 0.0f });
        eq.eq (5).addGainControl (&g, { 0.0f, 6.5f, 2.5f, 6.5f, 10.0f, 1.0f });
        eq.eq (2).addFreqControl (&g, { 0.0f, 3800.0f, 2.5f, 3800.0f, 10.0f, 2500.0f });
        // Each tone map passes through its band's base value at knob 5. Band 1's base is -15 dB
        // and band 3's is 3 dB.
        eq.eq (1).addGainControl (&m.bass, tone (-25.0f, -15.0f, -5.0f));
        eq.eq (3).addGainControl (&m.bass, tone (0.0f, 3.0f, 9.0f));
        g.wrap (2).addOutputGainControl (&m.bass, tone (-3.0f, 0.0f, 3.0f));
        eq.eq (4).addGainControl (&m.middle, tone (-17.5f, -5.5f, -6.5f));
        eq.eq (2).addFreqControl (&m.treble, tone (2100.0f, 3800.0f, 5700.0f));
        // The band's own output gain is 0 dB: the map acts around its middle, -3..+3 dB.
        g.wrap (3).addOutputGainControl (&m.treble, tone (3.0f, 6.0f, 9.0f));
        // Presence works on band 6, a 2500 Hz peak with base 0 dB, moving it from -15 dB at 0 to
        // +12 dB at 10.
        eq.eq (6).addGainControl (&m.presence, tone (-15.0f, 0.0f, 12.0f));
    }
    {
        // In pushed mode the gain knob also narrows band 3, whose Q falls from 0.5 to 0.3 past
        // 2.5.
        auto& m = pushed_;
        auto& g = *m.gain;
        auto& eq = *m.preEQ;
        eq.eq (1).addGainControl (&g, { 0.0f, -30.0f, 2.5f, -30.0f, 10.0f, -19.0f });
        eq.eq (3).addFreqControl (&g, { 0.0f, 150.0f, 2.5f, 150.0f, 10.0f, 220.0f });
        eq.eq (3).addGainControl (&g, { 0.0f, 3.0f, 2.5f, 3.0f, 10.0f, 9.0f });
        eq.eq (3).addQControl (&g, { 0.0f, 0.5f, 2.5f, 0.5f, 10.0f, 0.3f });
        eq.eq (2).addFreqControl (&g, { 0.0f, 2000.0f, 2.5f, 2000.0f, 10.0f, 1800.0f });
        eq.eq (1).addGainControl (&m.bass, tone (-39.0f, -30.0f, -21.0f));
        eq.eq (3).addGainControl (&m.bass, tone (0.0f, 3.0f, 3.0f));
        g.wrap (1).addOutputGainControl (&m.bass, tone (-12.0f, -6.0f, 0.0f));
        eq.eq (4).addGainControl (&m.middle, tone (-9.0f, 0.0f, 9.0f));
        g.wrap (2).addOutputGainControl (&m.middle, tone (-3.0f, 0.0f, 3.0f));
        eq.eq (2).addFreqControl (&m.treble, tone (1200.0f, 2000.0f, 3000.0f));
        g.wrap (3).addOutputGainControl (&m.treble, tone (0.0f, 6.0f, 9.0f));
        // Here presence opens the model low passes of bands 3 and 4 (3, 9 and 20 kHz), instead of
        // moving an EQ band as in clean mode.
        g.modelLowPass (3).addFreqControl (&m.presence, tone (3000.0f, 9000.0f, 20000.0f));
        g.modelLowPass (4).addFreqControl (&m.presence, tone (3000.0f, 9000.0f, 20000.0f));
    }

    // The modes go to the selector in this node order, while knob updates visit them in the order
    // of the second list.
    finish ({ &pushed_, &clean_ }, { clean, pushed }, clean);
}

//==============================================================================
namespace
{
// What channel 2's modes share: the pre EQ maps on Gain, Bass, Middle and Treble.
void attachCh2Maps (TripleMode& m)
{
    // Gain maps turn at a knee of 1.5. For example, band 5's low pass holds at 1800 Hz until 1.5,
    // then falls to 1300 Hz at 10.
    auto& g = *m.gain;
    auto& eq = *m.preEQ;
    eq.eq (1).addGainControl (&g, gainFrom (1.5f, -18.0f, -18.0f, -12.0f));
    eq.eq (2).addGainControl (&g, gainFrom (1.5f, 7.0f, 7.0f, 9.0f));
    eq.eq (3).addGainControl (&g, gainFrom (1.5f, -2.0f, -2.0f, 0.0f));
    eq.eq (4).addFreqControl (&g, gainFrom (1.5f, 1500.0f, 1500.0f, 1100.0f));
    eq.eq (5).addFreqControl (&g, gainFrom (1.5f, 1800.0f, 1800.0f, 1300.0f));
    eq.eq (1).addGainControl (&m.bass, tone (-26.0f, -18.0f, -15.0f));
    eq.eq (2).addGainControl (&m.bass, tone (-2.0f, 7.0f, 10.0f));
    // When the mode has a bass-boost path, bass moves that path's output (-36, -18, -12 dB).
    // Otherwise it trims band 1's output by ±3 dB.
    if (m.bassBoost != nullptr)
        m.bassBoost->core.wrap.addOutputGainControl (&m.bass, tone (-36.0f, -18.0f, -12.0f));
    else
        g.wrap (1).addOutputGainControl (&m.bass, tone (-3.0f, 0.0f, 3.0f));
}

// Besides treble and presence, a mode with a bass-boost path gets the gain knob on that path's
// output, from -36 dB at 0 to -18 dB at 10.
void attachTrebleAndPresence (TripleMode& m, GainHelperV2 eq4Treble, GainHelperV2 band3Treble, GainHelperV2 band3Presence,
                              GainHelperV2 band4Presence)
{
    auto& g = *m.gain;
    m.preEQ->eq (4).addGainControl (&m.treble, eq4Treble);
    g.wrap (3).addOutputGainControl (&m.treble, band3Treble);
    g.modelLowPass (3).addFreqControl (&m.presence, band3Presence);
    g.modelLowPass (4).addFreqControl (&m.presence, band4Presence);
    if (m.bassBoost != nullptr)
        m.bassBoost->core.wrap.addOutputGainControl (m.gain.get(), bassBoostByGain());
}
} // namespace

// The three modes share the channel 2 pre EQ and end on post EQs built by postEQ2. Pre gain rises
// to 39, 42 and 45 dB at knob 10, and post gain is fixed at -9, -5 and -9 dB. Only mod_ and vin_
// get a bass-boost path.
Ch2Module::Ch2Module()
    : mod_ (ch2PreEQ(),
            new VKMultiBandGainStage (0.0f, rising (39.0f), constant (-9.0f),
                                      { hkSmooth (0.01f, 0.1f, 1000.0f, -3.0f), hkSmooth (0.01f, 0.1f, 3000.0f),
                                        cmSmooth (0.015f, 0.15f, 9000.0f, 3.0f, 12.0f), hkSmooth (0.02f, 0.2f, 9000.0f) },
                                      ch2Edges),
            postEQ2 (750.0f, 2000.0f, 5.0f), true),
      vin_ (ch2PreEQ(),
            new VKMultiBandGainStage (0.0f, rising (42.0f), constant (-5.0f),
                                      { hkSmooth (0.01f, 0.1f, 1000.0f, -3.0f, -6.0f), hkSmooth (0.01f, 0.1f, 3000.0f, 3.0f),
                                        cmSmooth (0.015f, 0.15f, 9000.0f, 0.0f, 6.0f), cmSmooth (0.02f, 0.2f, 9000.0f, 0.0f, -3.0f) },
                                      ch2Edges),
            postEQ2 (700.0f, 1500.0f, 6.0f), true),
      raw_ (ch2PreEQ(),
            new VKMultiBandGainStage (0.0f, rising (45.0f), constant (-9.0f),
                                      { hkSmooth (0.01f, 0.1f, 1000.0f, -3.0f, -3.0f), hkSmooth (0.01f, 0.1f, 3000.0f),
                                        { new CMHKModelARSmooth (-18.0f, 0.015f, 0.15f, true, 6500.0f), 3.0f, 10.0f },
                                        { new CMHKModelARSmooth (-18.0f, 0.02f, 0.2f, true, 7500.0f), 0.0f, -3.0f } },
                                      ch2Edges),
            postEQ2 (750.0f, 2000.0f, 5.0f), false)
{
    // The shared maps come first, and each mode then adds its own middle, treble and presence
    // maps.
    for (auto* m : { &mod_, &vin_, &raw_ })
        attachCh2Maps (*m);

    mod_.preEQ->eq (3).addGainControl (&mod_.middle, tone (-11.0f, -2.0f, 4.0f));
    // The middle knob moves mod_'s band 2 output further, -9 to +6 dB, than it does in the other
    // two modes (±3 dB).
    mod_.gain->wrap (2).addOutputGainControl (&mod_.middle, tone (-9.0f, 0.0f, 6.0f));
    for (auto* m : { &vin_, &raw_ })
    {
        m->preEQ->eq (3).addGainControl (&m->middle, tone (-11.0f, -2.0f, 4.0f));
        m->gain->wrap (2).addOutputGainControl (&m->middle, tone (-3.0f, 0.0f, 3.0f));
    }

    attachTrebleAndPresence (mod_, tone (1.0f, 5.0f, 9.0f), tone (8.0f, 12.0f, 16.0f),
                             tone (3500.0f, 9000.0f, 20000.0f), tone (4500.0f, 9000.0f, 20000.0f));
    // vin_ and raw_ cap presence at 8.5 and 9.5 kHz at knob 10, while mod_ opens to 20 kHz.
    for (auto* m : { &vin_, &raw_ })
        attachTrebleAndPresence (*m, tone (1.0f, 5.0f, 9.0f), tone (8.0f, 12.0f, 16.0f),
                                 tone (3500.0f, 6500.0f, 8500.0f), tone (4500.0f, 7500.0f, 9500.0f));

    finish ({ &mod_, &vin_, &raw_ }, { raw, vin, mod }, raw);
}

//==============================================================================
Ch3Module::Ch3Module()
    : raw_ (ch3PreEQ (0.7f, -15.0f, 140.0f, 12.0f, 500.0f, -2.5f, 7.5f, 2200.0f),
            new VKMultiBandGainStage (10.0f, rising (51.0f), constant (-11.0f),
                                      { hkSmooth (0.01f, 0.1f, 1000.0f), hkSmooth (0.01f, 0.1f, 3000.0f, 3.0f),
                                        cmSmooth (0.016f, 0.16f, 9000.0f, 0.0f, 10.0f), cmSmooth (0.02f, 0.2f, 9000.0f, 0.0f, -3.0f) },
                                      ch3Edges),
            new VKAmpFilterChain ({ { K::peak, 500.0f, 1.0f, 3.0f }, { K::highShelf, 1500.0f, 1.0f, 3.0f } }), false),
      vin_ (ch3PreEQ (0.8f, -20.0f, 150.0f, 8.5f, 550.0f, -3.0f, 8.0f, 2200.0f),
            new VKMultiBandGainStage (10.0f, rising (45.0f), constant (-9.0f),
                                      { hkSmooth (0.01f, 0.1f, 1000.0f, 0.0f, -3.0f), hkSmooth (0.01f, 0.1f, 3000.0f, 3.0f, 3.0f),
                                        cmSmooth (0.016f, 0.16f, 9000.0f, 0.0f, 9.0f), cmSmooth (0.02f, 0.2f, 9000.0f) },
                                      ch3Edges),
            new VKAmpFilterChain ({ { K::highShelf, 1800.0f, 1.0f, 3.0f } }), true),
      mod_ (ch3PreEQ (0.8f, -26.0f, 120.0f, 8.5f, 500.0f, -2.5f, 6.0f, 2000.0f),
            new VKMultiBandGainStage (10.0f, gainFrom (1.5f, 0.0f, 6.0f, 42.0f), constant (-9.0f),
                                      { { new CMHKModel (-18.0f), -9.0f, -6.0f }, hkSmooth (0.01f, 0.1f, 3000.0f, -3.0f, 3.0f),
                                        cmSmooth (0.016f, 0.16f, 9000.0f, 3.0f, 10.0f), cmSmooth (0.02f, 0.2f, 9000.0f) },
                                      ch3Edges),
            new VKAmpFilterChain ({ { K::highShelf, 1500.0f, 1.0f, 3.0f } }), true)
{
    // One row of maps per mode lets a single loop bind the knobs for all three modes.
    struct Maps
    {
        TripleMode& m;
        bool gainMovesEQ3;
        float eq4HzAt10, eq4DbAt10, eq5HzAt10;
        GainHelperV2 eq1Bass, eq2Middle, eq3Middle, band2Middle, eq4Treble, band3Treble;
    };
    // raw_ is the only mode here built without a bass-boost path, and vin_ is the only one whose
    // gain knob leaves band 3 alone.
    const Maps all[] = {
        { raw_, true, 900.0f, 4.0f, 1200.0f, tone (-25, -15, -7), tone (15.5f, 12, 11), tone (-5.5f, -2.5f, 1.5f),
          tone (-9, 0, 6), tone (4.5f, 7.5f, 10.5f), tone (-9, -3, 0) },
        { vin_, false, 1100.0f, 4.0f, 1200.0f, tone (-30, -20, -12), tone (12, 8.5f, 7.5f), tone (-6, -3, 1),
          tone (-6, 3, 6), tone (5, 8, 11), tone (3, 9, 12) },
        { mod_, true, 900.0f, 3.0f, 1200.0f, tone (-36, -26, -18), tone (12, 8.5f, 7.5f), tone (-5.5f, -2.5f, 1.5f),
          tone (-6, 3, 6), tone (3, 6, 9), tone (4, 10, 13) },
    };

    for (const auto& a : all)
    {
        auto& m = a.m;
        auto& g = *m.gain;
        auto& eq = *m.preEQ;
        // The base values are read back from each mode's chain so the gain maps start from that
        // mode's own tuning. For example, raw_'s band 5 holds at 2200 Hz until 1.5 and falls to
        // 1200 Hz at 10.
        const float eq3 = eq.eq (3).getBaseGain();
        const float eq4 = eq.eq (4).getBaseGain();
        const float eq5 = eq.eq (5).getBaseFrequency();
        if (a.gainMovesEQ3)
            eq.eq (3).addGainControl (&g, gainFrom (1.5f, eq3, eq3, -4.0f));
        eq.eq (4).addFreqControl (&g, gainFrom (1.5f, 1300.0f, 1300.0f, a.eq4HzAt10));
        eq.eq (4).addGainControl (&g, gainFrom (1.5f, eq4, eq4, a.eq4DbAt10));
        eq.eq (5).addFreqControl (&g, gainFrom (1.5f, eq5, eq5, a.eq5HzAt10));
        eq.eq (1).addGainControl (&m.bass, a.eq1Bass);
        // Bass drives the bass-boost output when the path exists. Otherwise it trims band 1's
        // output from -9 to +6 dB.
        if (m.bassBoost != nullptr)
            m.bassBoost->core.wrap.addOutputGainControl (&m.bass, tone (-36.0f, -18.0f, -12.0f));
        else
            g.wrap (1).addOutputGainControl (&m.bass, tone (-9.0f, 0.0f, 6.0f));
        eq.eq (2).addGainControl (&m.middle, a.eq2Middle);
        eq.eq (3).addGainControl (&m.middle, a.eq3Middle);
        g.wrap (2).addOutputGainControl (&m.middle, a.band2Middle);
        m.preEQ->eq (4).addGainControl (&m.treble, a.eq4Treble);
        g.wrap (3).addOutputGainControl (&m.treble, a.band3Treble);
        g.modelLowPass (3).addFreqControl (&m.presence, tone (3000.0f, 9000.0f, 20000.0f));
        g.modelLowPass (4).addFreqControl (&m.presence, tone (3000.0f, 9000.0f, 20000.0f));
        // With a bass-boost path, the gain knob also raises that path's output from -36 to -18 dB.
        if (m.bassBoost != nullptr)
            m.bassBoost->core.wrap.addOutputGainControl (&g, bassBoostByGain());
    }

    // Channel 3 uses the same node order and update order as channel 2, starting on raw_.
    finish ({ &mod_, &vin_, &raw_ }, { raw, vin, mod }, raw);
}
} // namespace GAMP_MESATRIPLE

//==============================================================================
VKGuitarAmpTriple::VKGuitarAmpTriple()
{
    // Node indices follow this vector, so node 2 is ch3 and the head starts on channel 3.
    selector = std::make_unique<SwitchableNodes> (std::vector<AmpProcessor*> { &ch1, &ch2, &ch3 });
    selector->selectNode (2);
    addSubProcessor (selector.get());
}

VKGuitarAmpTriple::~VKGuitarAmpTriple()
{
    selector.reset();
}

GAMP_MESATRIPLE::TripleChannel& VKGuitarAmpTriple::getChannelModule (int c) noexcept
{
    // Any channel index at or below 0 maps to ch1, and any index from 2 up maps to ch3. The cast
    // gives both branches of the conditional the same type.
    if (c <= 0)
        return ch1;
    return c == 1 ? static_cast<GAMP_MESATRIPLE::TripleChannel&> (ch2) : ch3;
}

void VKGuitarAmpTriple::setParam (int index, float value)
{
    // Indices outside 0..numParamIndices-1 are ignored.
    if (index < 0 || index >= numParamIndices)
        return;

    if (index == TripleChannel)
    {
        // The value is truncated and then clamped. For example, 1.9 selects channel 2's module
        // (index 1) and 5 selects ch3. Reselecting happens only when the channel changes.
        const int c = juce::jlimit (0, 2, (int) value);
        if (channel.exchange (c) != c)
            selector->selectNode (c);
        return;
    }

    // Seven values per channel from index 1: mode, presence, master, gain, bass, mid, treble.
    auto& ch = getChannelModule ((index - 1) / 7);
    switch ((index - 1) % 7)
    {
        // The value is truncated to an int here, and setMode then clamps it into the channel's
        // mode range.
        case 0: ch.setMode ((int) value); break;
        case 1: ch.setPresence (value); break;
        case 2: ch.master.setValue (value); break;
        case 3: ch.setGain (value); break;
        case 4: ch.setBass (value); break;
        case 5: ch.setMiddle (value); break;
        case 6: ch.setTreble (value); break;
        default: break;
    }
}

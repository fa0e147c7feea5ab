/*
 * Builds the three channels of the dual-rectifier head from filters, triode stages and knob maps.
 * Channel 1 holds a clean and a pushed preamp chain; process runs only the one isClean selects,
 * then the shared post EQ and the master. Channels 2 and 3 share one constructor driven by a
 * HighGainChannelDesign. Each of its three voicings gets a node of pre filters, the shared core
 * (preamp, tone stack and, for the modern core, the master network) and post filters. Process runs
 * the current mode's node, then the master. Knob maps are attached only after every filter exists,
 * since they find filters by index.
 */
#include "amp/wdf/DualRectifierChannels.h"

#include "amp/wdf/TriodeTableCache.h"

namespace MesaDouble3CH
{
namespace
{
using K = VKAmpFilter::Kind;

// Only the rate is set here; kind, frequency, Q and gain come from the filter's constructor.
void prepareFilter (VKAmpFilter& f, float rate)
{
    f.setSampleRate (rate);
}

// Low-pass stages go through createLPF with order 2 and ignore the stage's q and gain. Every other
// kind takes its parameters from the stage and then gets the rate.
std::unique_ptr<VKAmpFilter> makeFilter (const FilterStage& s, float rate)
{
    std::unique_ptr<VKAmpFilter> f;
    if (s.kind == K::lowPass)
    {
        f = std::make_unique<VKAmpFilter>();
        f->createLPF (rate, s.frequency, 0.0f, 2);
    }
    else
    {
        f = std::make_unique<VKAmpFilter> (s.kind, s.frequency, s.q, s.gain);
        prepareFilter (*f, rate);
    }
    return f;
}

// Looks up the spec's file name in the cache folder; the left stage loads the table and the right
// stage copies it.
template <typename Stage>
void prepareTable (Stage& left, Stage& right, float rate, const TriodeTableCache::FileSpec& spec)
{
    prepareCh1Table (left, right, rate, TriodeTableCache::folder().getChildFile (spec.fileName), spec.ranges);
}

// Six values in the pairs every GainHelperV2 here uses: 0 with low, 5 with 0, 10 with high.
GainHelperV2 tone (float low, float high) { return { 0.0f, low, 5.0f, 0.0f, 10.0f, high }; }
} // namespace

//==============================================================================
Ch1PostEQ::Ch1PostEQ (float rate)
    : bass (K::peak, 150.0f, 0.5f, 0.0f), mid (K::peak, 1000.0f, 0.5f, 0.0f), treble (K::peak, 4200.0f, 0.75f, 0.0f),
      presence (K::highShelf, 4500.0f, 1.0f, 0.0f), bright (K::highShelf, 2000.0f, 1.0f, 3.0f)
{
    // All five filters get the rate, but only four go straight into the chain. Bright is reached
    // only through brightSwitch, so it runs only while the switch is enabled.
    for (auto* f : { &bass, &mid, &treble, &presence, &bright })
        prepareFilter (*f, rate);
    for (auto* f : { &bass, &mid, &treble, &presence })
        addSubProcessor (f);
    // The bright shelf's fade stays 0.1 s at 44100 Hz: the switch is never given the rate.
    addSubProcessor (&brightSwitch);
    brightSwitch.addSubProcessor (&bright);
}

const juce::StringArray DualRectifierCh1::modeNames_ { "Push", "Clean" };

// Both chains read the same gain knob, so switching modes keeps the gain setting.
DualRectifierCh1::DualRectifierCh1 (float rate, int)
    : cleanChain (rate, &knobs.gain), pushedChain (rate, &knobs.gain), postEQ (rate)
{
    addSubProcessor (&cleanChain);
    addSubProcessor (&pushedChain);
    addSubProcessor (&postEQ);
    addSubProcessor (&master);

    // Bright gets no knob; only these four filters take a ±6 map.
    postEQ.bass.addGainControl (&knobs.bass, tone (-6.0f, 6.0f));
    postEQ.mid.addGainControl (&knobs.mid, tone (-6.0f, 6.0f));
    postEQ.treble.addGainControl (&knobs.treble, tone (-6.0f, 6.0f));
    postEQ.presence.addGainControl (&knobs.presence, tone (-6.0f, 6.0f));

    // Only the v1a and v2a pairs load tables here.
    prepareTable (*cleanChain.v1a[0], *cleanChain.v1a[1], rate, TriodeTableCache::ch1V1aClean());
    prepareTable (*pushedChain.v1a[0], *pushedChain.v1a[1], rate, TriodeTableCache::ch1V1aPushed());
    prepareTable (*cleanChain.v2a[0], *cleanChain.v2a[1], rate, TriodeTableCache::ch1V2aClean());
    prepareTable (*pushedChain.v2a[0], *pushedChain.v2a[1], rate, TriodeTableCache::ch1V2aPushed());

    // The third stages start discharged: silence through both chains brings them to rest.
    std::vector<float> left (512), right (512);
    float* channels[] = { left.data(), right.data() };
    // Ten blocks of 512 zeros, 5120 samples in all (about 0.116 s at 44100 Hz), go through each
    // chain, including the one not in use.
    for (auto* chain : { static_cast<AmpProcessor*> (&cleanChain), static_cast<AmpProcessor*> (&pushedChain) })
        for (int k = 0; k < 10; ++k)
        {
            // The buffers are refilled every block because process writes the chain's output over
            // them in place.
            std::fill (left.begin(), left.end(), 0.0f);
            std::fill (right.begin(), right.end(), 0.0f);
            chain->process (512, channels);
        }
}

// Clean sets the master's extra gain to 0 and disables the bright switch; Push sets 1 and enables
// it. The switch is only toggled when its state differs, so choosing the same mode again leaves it
// alone.
void DualRectifierCh1::selectMode (bool cleanMode)
{
    clean.store (cleanMode, std::memory_order_release);
    master.setExtraGain (cleanMode ? 0.0f : 1.0f);
    if (postEQ.brightSwitch.isEnabled() == cleanMode)
        postEQ.brightSwitch.setEnabled (! cleanMode);
}

// Only the master ramp and the Ch1Gain ramp on each side of both chains are jumped.
void DualRectifierCh1::jumpGainsToTargets() noexcept
{
    master.getGainWrap().getGainBlock().jumpToTarget();
    for (int c = 0; c < 2; ++c)
    {
        cleanChain.gain[c]->getGain().getGainBlock().jumpToTarget();
        pushedChain.gain[c]->getGain().getGainBlock().jumpToTarget();
    }
}

// Both chains carry over, not just the active one, so a later mode switch also goes on from the
// old channel's state; the post EQ and master start fresh.
void DualRectifierCh1::carryStateFrom (const DualRectifierCh1& other)
{
    cleanChain.carryStateFrom (other.cleanChain);
    pushedChain.carryStateFrom (other.pushedChain);
}

// Only one chain runs per block; the other keeps its state until it is selected.
void DualRectifierCh1::process (int numSamples, float* samples)
{
    if (numSamples <= 0)
        return;
    (isClean() ? static_cast<AmpProcessor&> (cleanChain) : pushedChain).process (numSamples, samples);
    postEQ.process (numSamples, samples);
    master.process (numSamples, samples);
}

void DualRectifierCh1::process (int numSamples, float* const* channels)
{
    if (numSamples <= 0)
        return;
    (isClean() ? static_cast<AmpProcessor&> (cleanChain) : pushedChain).process (numSamples, channels);
    postEQ.process (numSamples, channels);
    master.process (numSamples, channels);
}

//==============================================================================
namespace
{
// A flat map: low from 0 up to 1.5, then towards high at 10, so held (500, 600) keeps 500 Hz until
// 1.5.
GainHelperV2 held (float low, float high) { return { 0.0f, low, 1.5f, low, 10.0f, high }; }

// The kinds as plain ints, so the design tables can fill FilterStage::kind in brace lists.
constexpr int lpf = K::lowPass, ls = K::lowShelf, pk = K::peak, hs = K::highShelf;
} // namespace

// Built once on the first call and shared by every channel-3 instance. Each voicing lists its pre
// stages, post stages, the post indices of bass, mid, treble and presence, the Gain maps on pre
// stages, and the mid map. For example, Modern's 1, 2, 3, 4 pick the 150, 1100 and 3300 Hz peaks
// and the 1300 Hz shelf, skipping the 75 Hz peak at 0. Raw has no pre EQ and so no Gain maps, and
// modernCore is false, so no master network is built.
const HighGainChannelDesign& channel3Design()
{
    static const HighGainChannelDesign d {
        {
            // "Modern"
            { { { ls, 60.0f, 1.1f, -30.0f }, { pk, 150.0f, 0.5f, 0.0f }, { pk, 500.0f, 0.75f, -3.0f },
                { pk, 1500.0f, 0.55f, 6.5f }, { lpf, 1900.0f, 1.0f, 0.0f } },
              { { pk, 75.0f, 1.0f, 3.0f }, { pk, 150.0f, 0.5f, 0.0f }, { pk, 1100.0f, 0.75f, 0.0f },
                { pk, 3300.0f, 0.55f, 0.0f }, { hs, 1300.0f, 1.0f, 0.0f } },
              1, 2, 3, 4,
              { { 1, false, held (0.0f, 4.0f) }, { 2, false, held (-3.0f, -2.5f) }, { 2, true, held (500.0f, 600.0f) },
                { 3, true, held (1500.0f, 1100.0f) }, { 4, true, held (1900.0f, 1300.0f) }, { 0, false, held (-30.0f, -27.0f) } },
              tone (-9.0f, 6.0f) },
            // "Vintage"
            { { { ls, 90.0f, 1.1f, -23.0f }, { pk, 150.0f, 0.5f, 0.0f }, { pk, 500.0f, 0.75f, -4.5f },
                { pk, 1400.0f, 0.55f, 4.0f }, { lpf, 1700.0f, 1.0f, 0.0f } },
              { { pk, 150.0f, 0.5f, 0.0f }, { pk, 1000.0f, 0.75f, 0.0f }, { pk, 3000.0f, 0.55f, 0.0f },
                { hs, 1250.0f, 1.0f, 0.0f } },
              0, 1, 2, 3,
              { { 1, false, held (0.0f, 4.0f) }, { 2, false, held (-4.5f, -4.0f) }, { 2, true, held (500.0f, 600.0f) },
                { 3, false, held (4.0f, 5.0f) }, { 3, true, held (1400.0f, 1000.0f) }, { 4, true, held (1700.0f, 1250.0f) },
                { 0, false, held (-23.0f, -18.0f) } },
              tone (-9.0f, 6.0f) },
            // "Raw"
            { {},
              { { pk, 150.0f, 1.0f, 0.0f }, { pk, 850.0f, 0.75f, 0.0f }, { pk, 2600.0f, 0.55f, 0.0f },
                { hs, 1100.0f, 1.0f, 0.0f } },
              0, 1, 2, 3, {}, tone (-9.0f, 6.0f) },
        },
        GainHelperV2 (0.0f, -68.0f, 5.0f, -50.0f, 10.0f, -41.0f),
        false
    };
    return d;
}

// Like channel3Design but with modernCore true. Its post EQs open with fixed shaping filters, so
// the knob indices start later; Modern's 4 to 7 skip its first four filters. Only Raw sets
// outputGain, and its mid map reaches +9.
const HighGainChannelDesign& channel2Design()
{
    static const HighGainChannelDesign d {
        {
            // "Modern"
            { { { ls, 80.0f, 1.25f, -21.0f }, { pk, 150.0f, 0.6f, 1.5f }, { pk, 500.0f, 0.75f, -3.5f },
                { pk, 1500.0f, 0.55f, 6.5f }, { lpf, 1800.0f, 1.0f, 0.0f } },
              { { hs, 1800.0f, 1.0f, 7.5f }, { pk, 75.0f, 1.0f, 3.0f }, { pk, 150.0f, 0.75f, 3.0f }, { pk, 600.0f, 1.0f, -3.0f },
                { pk, 150.0f, 0.6f, 0.0f }, { pk, 1100.0f, 0.75f, 0.0f }, { pk, 3300.0f, 0.55f, 0.0f }, { hs, 1300.0f, 1.0f, 0.0f } },
              4, 5, 6, 7,
              { { 1, false, held (1.5f, 5.5f) }, { 2, false, held (-3.5f, -3.0f) }, { 2, true, held (500.0f, 600.0f) },
                { 3, true, held (1500.0f, 1100.0f) }, { 4, true, held (1800.0f, 1300.0f) }, { 0, false, held (-21.0f, -15.0f) } },
              tone (-9.0f, 6.0f) },
            // "Vintage"
            { { { ls, 80.0f, 1.1f, -20.0f }, { pk, 120.0f, 0.7f, 3.0f }, { pk, 500.0f, 0.75f, -3.5f },
                { pk, 1500.0f, 0.55f, 6.5f }, { lpf, 1800.0f, 1.0f, 0.0f } },
              { { hs, 2000.0f, 1.0f, 7.5f }, { pk, 120.0f, 1.0f, 3.0f }, { pk, 750.0f, 1.0f, -3.0f }, { pk, 170.0f, 0.7f, 0.0f },
                { pk, 1100.0f, 0.75f, 0.0f }, { pk, 3300.0f, 0.55f, 0.0f }, { hs, 1300.0f, 1.0f, 0.0f } },
              3, 4, 5, 6,
              { { 1, false, held (3.0f, 5.5f) }, { 1, true, held (120.0f, 170.0f) }, { 2, false, held (-3.5f, -3.0f) },
                { 2, true, held (500.0f, 600.0f) }, { 3, false, held (6.5f, 4.8f) }, { 3, true, held (1500.0f, 1100.0f) },
                { 4, true, held (1800.0f, 1300.0f) }, { 0, false, held (-20.0f, -13.0f) } },
              tone (-9.0f, 6.0f) },
            // "Raw"
            { {},
              { { hs, 1500.0f, 1.0f, 6.0f }, { pk, 500.0f, 1.0f, -3.0f }, { pk, 150.0f, 1.0f, 0.0f }, { pk, 800.0f, 0.75f, 0.0f },
                { pk, 2400.0f, 0.55f, 0.0f }, { hs, 960.0f, 1.0f, 0.0f } },
              2, 3, 4, 5, {}, tone (-9.0f, 9.0f), true },
        },
        GainHelperV2 (0.0f, -73.0f, 5.0f, -55.0f, 10.0f, -46.0f),
        true
    };
    return d;
}

const juce::StringArray DualRectifierHighGain::modeNames_ { "Modern", "Vintage", "Raw" };

// The preamp and tone stack go into core before any chain adds core, and every filter is made
// before the knob maps index into them through preStage and postStage.
DualRectifierHighGain::DualRectifierHighGain (float rate, const HighGainChannelDesign& design)
    : master (design.master, 5.0f)
{
    // The preamp's own gain follows the Gain knob through this map, next to the voicings' pre-EQ
    // maps.
    preamp = std::make_unique<DualRectifierCh2Ch3Common> (rate, &knobs.gain, GainHelperV2 (0.0f, -60.0f, 0.0f, -60.0f, 10.0f, 0.0f));
    core.addSubProcessor (preamp.get());
    // The tone stack is held as a plain AmpProcessor. processCore casts it back by whether
    // masterNetwork exists, and that stays in step only because both are chosen by modernCore
    // here.
    if (design.modernCore)
        toneStack = std::make_unique<Ch3ToneStackModern> (rate);
    else
        toneStack = std::make_unique<Ch3ToneStackNonModern> (rate);
    core.addSubProcessor (toneStack.get());
    if (design.modernCore)
    {
        masterNetwork = std::make_unique<Ch3MasterModernWrapped> (rate);
        core.addSubProcessor (masterNetwork.get());
    }

    for (int m = 0; m < 3; ++m)
    {
        const auto& voicing = design.modes[m];
        auto& chain = chains[m];
        for (const auto& s : voicing.pre)
            chain.pre.push_back (makeFilter (s, rate));
        for (const auto& s : voicing.post)
            chain.post.push_back (makeFilter (s, rate));

        for (auto& f : chain.pre)
            chain.node.addSubProcessor (f.get());
        // The one core is added to all three nodes. Only the current mode's node runs, so the
        // circuit state passes from voicing to voicing.
        chain.node.addSubProcessor (&core);
        for (auto& f : chain.post)
            chain.node.addSubProcessor (f.get());
        if (voicing.outputGain)
        {
            // Rises from unity to +1 dB over the first 4410 samples this voicing plays.
            chain.output = std::make_unique<VKAmpGain>();
            // 1.1220185 is 10^(1/20), the linear factor for +1 dB.
            chain.output->setTarget (1.1220185f);
            chain.node.addSubProcessor (chain.output.get());
        }
        // Every node is a sub-processor of the channel, but process calls only the node of the
        // current mode.
        addSubProcessor (&chain.node);
    }
    addSubProcessor (&master);

    for (int m = 0; m < 3; ++m)
    {
        const auto& voicing = design.modes[m];
        for (const auto& map : voicing.gainMaps)
        {
            // map.stage indexes this voicing's pre list; Raw has neither pre stages nor maps, so
            // nothing is indexed there.
            auto& f = preStage (m, map.stage);
            // The map moves the stage's frequency when the flag is set and its gain otherwise; for
            // example held (500, 600) slides a peak's frequency.
            if (map.frequency)
                f.addFreqControl (&knobs.gain, map.map);
            else
                f.addGainControl (&knobs.gain, map.map);
        }
        postStage (m, voicing.bass).addGainControl (&knobs.bass, tone (-6.0f, 6.0f));
        postStage (m, voicing.mid).addGainControl (&knobs.mid, voicing.midMap);
        postStage (m, voicing.treble).addGainControl (&knobs.treble, tone (-6.0f, 6.0f));
        postStage (m, voicing.presence).addGainControl (&knobs.presence, tone (-6.0f, 6.0f));
    }
}

// Only the master and the preamp gain are jumped; a voicing's output gain still ramps from unity.
void DualRectifierHighGain::jumpGainsToTargets() noexcept
{
    master.getGainWrap().getGainBlock().jumpToTarget();
    preamp->gain.getGainBlock().jumpToTarget();
}

void DualRectifierHighGain::carryStateFrom (const DualRectifierHighGain& other)
{
    // The tone stack starts again from rest: the state of its star equivalent (negative elements
    // inside "za") does not carry over to another sample period and rings louder than it helps.
    preamp->carryStateFrom (*other.preamp);
    // Only channel 2 builds a master network, so state carries only when both channels have one.
    if (masterNetwork != nullptr && other.masterNetwork != nullptr)
        masterNetwork->carryStateFrom (*other.masterNetwork);
}

// Reached from Core's stereo process, so the networks run inside the preamp's pass.
void DualRectifierHighGain::processCore (int numSamples, float* const* channels) noexcept
{
    if (masterNetwork != nullptr)
        processPreampAndNetworks (*preamp, static_cast<Ch3ToneStackModern&> (*toneStack), *masterNetwork, numSamples, channels);
    else
        processPreampAndNetworks (*preamp, static_cast<Ch3ToneStackNonModern&> (*toneStack), numSamples, channels);
}

// A mode outside 0 to 2 skips every voicing and sends the input straight to the master.
void DualRectifierHighGain::process (int numSamples, float* samples)
{
    if (numSamples <= 0)
        return;
    const int m = getMode();
    if (m >= 0 && m < 3)
        chains[m].node.process (numSamples, samples);
    master.process (numSamples, samples);
}

// The stereo path follows the mono one: the selected voicing, then the master.
void DualRectifierHighGain::process (int numSamples, float* const* channels)
{
    if (numSamples <= 0)
        return;
    const int m = getMode();
    if (m >= 0 && m < 3)
        chains[m].node.process (numSamples, channels);
    master.process (numSamples, channels);
}
} // namespace MesaDouble3CH

/*
 * Runs the three-channel circuit head behind a build-aside-then-publish scheme. Knob, mode and
 * channel writes land in the stored arrays under control, and are also applied to the channels
 * when they exist. build() and setSampleRate() make a complete Channels set, prepare or load and
 * share the preamp valve tables, and only then swap it in under control through install().
 * rebuilding lets builds and rate changes run one at a time, control keeps parameter writes out of
 * the swap, and the audio calls check the atomic built flag before touching the channels.
 */
#include "amp/models/VKGuitarAmpDouble.h"

#include <algorithm>
#include <limits>

using namespace MesaDouble3CH;

namespace
{
// The cache folder must exist before the tables: a file standing in its place is replaced by it.
void ensureCacheFolder()
{
    const auto folder = TriodeTableCache::folder();
    if (folder.isDirectory())
        return;
    if (folder.exists())
        folder.deleteFile();
    folder.createDirectory();
}
} // namespace

VKGuitarAmpDouble::Channels::Channels (float rate)
    : rate (rate),
      ch3 (std::make_unique<DualRectifierCh3> (rate)),
      ch2 (std::make_unique<DualRectifierCh2> (rate)),
      ch1 (std::make_unique<DualRectifierCh1> (rate)),
      selector (std::make_unique<SwitchableNodes> (std::vector<AmpProcessor*> { ch1.get(), ch2.get(), ch3.get() }))
{
}

// The selector holds raw pointers into the channels, so it goes first. The channels then go in the
// reverse of their declaration order.
VKGuitarAmpDouble::Channels::~Channels()
{
    selector.reset();
    ch1.reset();
    ch2.reset();
    ch3.reset();
}

ChannelKnobs& VKGuitarAmpDouble::Channels::knobs (int channel) noexcept
{
    // Any value other than 0 or 1 selects channel 3's knobs.
    return channel == 0 ? ch1->knobs : channel == 1 ? ch2->knobs : ch3->knobs;
}

MasterControl& VKGuitarAmpDouble::Channels::master (int channel) noexcept
{
    return channel == 0 ? ch1->master : channel == 1 ? ch2->master : ch3->master;
}

VKGuitarAmpDouble::VKGuitarAmpDouble (Circuits circuits)
{
    // The parameter defaults until the parameter layer writes its values.
    for (int c = 0; c < 3; ++c)
    {
        // Gain defaults to 10 on every channel. Every knob from master onward defaults to 5, since
        // gainKnob is the only enumerator before masterKnob.
        stored[gainKnob][c] = 10.0f;
        for (int k = masterKnob; k < numKnobs; ++k)
            stored[k][c] = 5.0f;
    }

    // With whenSelected, channels stay null and built stays false, so process() outputs silence
    // until build() runs.
    if (circuits == Circuits::now)
        build();
}

std::unique_lock<std::mutex> VKGuitarAmpDouble::waitForRebuilds()
{
    // Trying first means the probe fires only when another build or rate change really holds the
    // lock. The returned lock stays held for the caller's whole scope.
    std::unique_lock<std::mutex> lock (rebuilding, std::try_to_lock);
    if (! lock.owns_lock())
    {
        if (rebuildProbe)
            rebuildProbe (RebuildStep::waitsForAnother);
        lock.lock();
    }
    return lock;
}

void VKGuitarAmpDouble::build()
{
    // Checked before and after taking rebuilding. A caller that waited out another build finds the
    // head built and returns without making a second set.
    if (isBuilt())
        return;
    const auto oneAtATime = waitForRebuilds();
    if (isBuilt())
        return;

    // Made whole at the rate the chain runs at, then published once: the audio side and every
    // reset or wake reach the channels only after seeing them built, and nothing published is
    // ever freed here.
    ensureCacheFolder();
    // sampleRate is read while rebuilding is held, and setSampleRate holds rebuilding too, so the
    // rate cannot change before install.
    const float rate = sampleRate;
    auto fresh = std::make_unique<Channels> (rate);
    auto& preamp = fresh->ch3->getPreamp();
    const auto prepare = [rate] (auto& stage, const TriodeTableCache::FileSpec& spec) {
        return prepareStageTable (stage, rate, TriodeTableCache::folder().getChildFile (spec.fileName), spec.ranges);
    };
    // Only channel 3's left V1A and V2A stages take tables through prepareStageTable here.
    // shareTables then assigns those tables to the other stages.
    preparedTables[0] = prepare (*preamp.v1a[0], TriodeTableCache::ch3V1aNonRaw());
    preparedTables[1] = prepare (*preamp.v2a[0], TriodeTableCache::ch3V2a());
    shareTables (*fresh);
    if (rebuildProbe)
        rebuildProbe (RebuildStep::builtAside);

    // control is held only for the swap, so parameter writes wait just while stored values are
    // applied and channels replaced. built is released after install, so audio that sees it also
    // sees the new channels.
    const std::lock_guard<std::mutex> lock (control);
    install (std::move (fresh));
    built.store (true, std::memory_order_release);
}

std::unique_ptr<VKGuitarAmpDouble::Channels> VKGuitarAmpDouble::install (std::unique_ptr<Channels> fresh)
{
    // What sounds matches what is stored from the start: the channels sound at their settings at
    // once instead of ramping in from unity.
    applyStored (*fresh);
    fresh->ch1->jumpGainsToTargets();
    fresh->ch2->jumpGainsToTargets();
    fresh->ch3->jumpGainsToTargets();
    // The new selector starts on the stored channel.
    fresh->selector->selectNode (channelIndex);

    // The registered sub-processors are cleared so that only the new selector is registered. The
    // replaced set is returned, which lets setSampleRate destroy it after control is released.
    children.clear();
    auto old = std::move (channels);
    channels = std::move (fresh);
    addSubProcessor (channels->selector.get());
    return old;
}

VKGuitarAmpDouble::~VKGuitarAmpDouble() = default;

void VKGuitarAmpDouble::shareTables (Channels& c)
{
    auto& from = c.ch3->getPreamp();
    auto& to = c.ch2->getPreamp();
    for (int side = 0; side < 2; ++side)
    {
        if (side == 1)
        {
            // Side 1 first gives channel 3's right stages the left tables. Each side of channel 2
            // then takes them too, so all four V1A stages and all four V2A stages end up with
            // channel 3's left tables.
            from.v1a[1]->table = from.v1a[0]->table;
            from.v2a[1]->table = from.v2a[0]->table;
        }
        to.v1a[side]->table = from.v1a[0]->table;
        to.v2a[side]->table = from.v2a[0]->table;
    }
}

void VKGuitarAmpDouble::process (int numSamples, float* samples)
{
    // The acquire load in isBuilt pairs with the release in build, so channels is seen fully made.
    if (isBuilt())
        channels->selector->process (numSamples, samples);
    else
        std::fill_n (samples, numSamples, 0.0f);
}

void VKGuitarAmpDouble::process (int numSamples, float* const* ch)
{
    if (isBuilt())
        channels->selector->process (numSamples, ch);
    else
        for (int c = 0; c < 2; ++c)
            std::fill_n (ch[c], numSamples, 0.0f);
}

void VKGuitarAmpDouble::reset()
{
    if (isBuilt())
        channels->selector->reset();
}

void VKGuitarAmpDouble::finishTransitions() noexcept
{
    if (isBuilt())
        channels->selector->finishTransitions();
}

void VKGuitarAmpDouble::setSampleRate (float rate)
{
    const auto oneAtATime = waitForRebuilds();
    // At audio rates, float epsilon means only an identical rate skips the rebuild.
    if (std::abs (rate - sampleRate) <= std::numeric_limits<float>::epsilon())
        return;
    if (! isBuilt())
    {
        // The build, which cannot be under way now, takes the rate as it is then.
        const std::lock_guard<std::mutex> lock (control);
        sampleRate = rate;
        return;
    }

    // Built aside: audio and the parameter layer keep the old channels meanwhile.
    auto fresh = std::make_unique<Channels> (rate);
    auto& preamp = fresh->ch3->getPreamp();
    TriodeTableCache::load (preamp.v1a[0]->table, TriodeTableCache::ch3V1aNonRaw());
    TriodeTableCache::load (preamp.v2a[0]->table, TriodeTableCache::ch3V2a());
    shareTables (*fresh);

    // Audio does not run during a rate change: the old circuits' state can be read.
    fresh->ch1->carryStateFrom (*channels->ch1);
    fresh->ch2->carryStateFrom (*channels->ch2);
    fresh->ch3->carryStateFrom (*channels->ch3);

    std::unique_ptr<Channels> old;
    {
        const std::lock_guard<std::mutex> lock (control);
        sampleRate = rate;
        // old keeps the replaced channels alive until the function returns. That is after control
        // is released, but rebuilding is still held.
        old = install (std::move (fresh));
    }
}

void VKGuitarAmpDouble::applyStored (Channels& c)
{
    for (int channel = 0; channel < 3; ++channel)
    {
        // For each channel, the knobs are applied first and the mode last.
        for (int k = 0; k < numKnobs; ++k)
            applyKnob (c, channel, (Knob) k, stored[k][channel]);
        applyMode (c, channel, modes[channel]);
    }
}

void VKGuitarAmpDouble::applyKnob (Channels& c, int channel, Knob knob, float value)
{
    auto& k = c.knobs (channel);
    switch (knob)
    {
        case gainKnob: k.gain.setValue (value); break;
        case masterKnob: c.master (channel).setValue (value); break;
        case bassKnob: k.bass.setValue (value); break;
        case midKnob: k.mid.setValue (value); break;
        case trebleKnob: k.treble.setValue (value); break;
        case presenceKnob: k.presence.setValue (value); break;
        case numKnobs: break;
    }
}

void VKGuitarAmpDouble::applyMode (Channels& c, int channel, int mode)
{
    // Channel 1 takes its mode as a bool, where 1 means true. Channels 2 and 3 take the integer
    // mode through the same setMode.
    if (channel == 0)
        c.ch1->selectMode (mode == 1);
    else
        (channel == 1 ? static_cast<DualRectifierHighGain&> (*c.ch2) : *c.ch3).setMode (mode);
}

void VKGuitarAmpDouble::setChannelIndex (int index)
{
    const std::lock_guard<std::mutex> lock (control);
    // Clamped to 0..2, so 5 selects index 2, the default channel.
    channelIndex = juce::jlimit (0, 2, index);
    if (channels != nullptr)
        channels->selector->selectNode (channelIndex);
}

void VKGuitarAmpDouble::setKnob (int channel, Knob knob, float value)
{
    // A channel or knob out of range is dropped without being stored.
    if (channel < 0 || channel > 2 || knob < 0 || knob >= numKnobs)
        return;
    const std::lock_guard<std::mutex> lock (control);
    stored[knob][channel] = value;
    if (channels != nullptr)
        applyKnob (*channels, channel, knob, value);
}

void VKGuitarAmpDouble::setMode (int channel, int mode)
{
    if (channel < 0 || channel > 2)
        return;
    const std::lock_guard<std::mutex> lock (control);
    // The stored mode is clamped to 0..1 for channel 0 and to 0..2 otherwise. For example, mode 4
    // on channel 2 stores and applies 2.
    modes[channel] = juce::jlimit (0, channel == 0 ? 1 : 2, mode);
    // Channel 1 decides on the value before clamping: anything above 0 is "Clean".
    if (channels != nullptr)
        applyMode (*channels, channel, channel == 0 ? (mode > 0 ? 1 : 0) : modes[channel]);
}

int VKGuitarAmpDouble::getChannelIndex() const
{
    const std::lock_guard<std::mutex> lock (control);
    return channelIndex;
}

float VKGuitarAmpDouble::getStoredKnob (int channel, Knob knob) const
{
    const std::lock_guard<std::mutex> lock (control);
    // A channel outside 0..2 reads the nearest end.
    return stored[knob][juce::jlimit (0, 2, channel)];
}

int VKGuitarAmpDouble::getStoredMode (int channel) const
{
    const std::lock_guard<std::mutex> lock (control);
    return modes[juce::jlimit (0, 2, channel)];
}

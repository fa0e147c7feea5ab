#pragma once

#include "amp/AmpProcessor.h"
#include "amp/SwitchableNodes.h"
#include "amp/wdf/DualRectifierChannels.h"
#include "amp/wdf/TriodeTableCache.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// Model 5, "Mesa Double": the circuit-level three-channel head. Its circuits hold for one sample
// rate, so it keeps a copy of every knob, mode and the channel, and on a rate change builds all
// three channels anew aside, puts the stored values on them and swaps them in.
//
// In a chain that may never select it, the head is made without its circuits and valve tables
// (tens of megabytes): the parameter layer only stores values, and build() makes the circuits,
// off the audio thread, before the head is first selected.
class VKGuitarAmpDouble : public AmpProcessor
{
public:
    enum Knob { gainKnob, masterKnob, bassKnob, midKnob, trebleKnob, presenceKnob, numKnobs };
    enum class Circuits { now, whenSelected };

    explicit VKGuitarAmpDouble (Circuits circuits = Circuits::now);
    ~VKGuitarAmpDouble() override;

    // Makes the channels at the current rate with the stored values when they are not there yet.
    // Allocates and reads the valve tables: never on a live audio thread. Another thread's build
    // or rate change under way is waited for.
    void build();
    bool isBuilt() const noexcept { return built.load (std::memory_order_acquire); }

    // Until built, the head passes nothing (silence) and its transitions are none.
    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;
    void setSampleRate (float rate) override;
    void reset() override;
    void finishTransitions() noexcept override;

    // The parameter layer's writes: each stores the value and applies it. Channels are 0..2.
    void setChannelIndex (int index);
    void setKnob (int channel, Knob knob, float value);
    void setMode (int channel, int mode);

    int getChannelIndex() const;
    float getStoredKnob (int channel, Knob knob) const;
    int getStoredMode (int channel) const;

    // One rate's channels and the selector over them (node 0 is channel 1).
    struct Channels
    {
        explicit Channels (float rate);
        ~Channels();

        // The rate every circuit of these channels is built for.
        const float rate;

        std::unique_ptr<MesaDouble3CH::DualRectifierCh3> ch3;
        std::unique_ptr<MesaDouble3CH::DualRectifierCh2> ch2;
        std::unique_ptr<MesaDouble3CH::DualRectifierCh1> ch1;
        std::unique_ptr<SwitchableNodes> selector;

        MesaDouble3CH::ChannelKnobs& knobs (int channel) noexcept;
        MasterControl& master (int channel) noexcept;
    };

    // Audio side and tests, once built; not while a rate change runs.
    Channels& getChannels() noexcept { return *channels; }

    // What the build did with the shared preamp's two tables (V1A, V2A).
    TriodeTableCache::Preparation preparedTables[2];

    // Tests: called on the thread of a build or rate change once its channels stand built aside,
    // not yet installed, and on a thread that waits for another's build or rate change.
    enum class RebuildStep { builtAside, waitsForAnother };
    static inline std::function<void (RebuildStep)> rebuildProbe;

private:
    // Channel 3's preamp tables into channel 3's right stages and channel 2's.
    static void shareTables (Channels& c);
    // With control held: puts the stored values on fresh channels and swaps them in for the old
    // ones, which are returned.
    std::unique_ptr<Channels> install (std::unique_ptr<Channels> fresh);
    void applyStored (Channels& c);
    void applyKnob (Channels& c, int channel, Knob knob, float value);
    void applyMode (Channels& c, int channel, int mode);

    // The rate every head starts at.
    static constexpr float tableRate = TriodeTableCache::tableRate;

    std::unique_ptr<Channels> channels;
    // Set once channels exist: the audio side reads channels only after seeing it.
    std::atomic<bool> built { false };

    // Held through a whole build or rate change (never by the audio thread): one at a time, so no
    // build installs over channels already published and no rate stored meanwhile is missed. The
    // rate is written only under it. Its place among the engine's locks: the lock order in
    // plugin/PluginProcessor.h.
    std::mutex rebuilding;
    std::unique_lock<std::mutex> waitForRebuilds();

    // Serialises the parameter layer's writes with the swap of a rebuild, so no write reaches a
    // channel that is being replaced and none is lost.
    mutable std::mutex control;
    float stored[numKnobs][3];
    int modes[3] = { 0, 0, 0 };
    int channelIndex = 2;
};

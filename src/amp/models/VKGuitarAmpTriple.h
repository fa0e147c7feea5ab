#pragma once

#include "amp/models/VKAmpModelBlocks.h"

#include <memory>

namespace GAMP_MESATRIPLE
{
// The four tone knobs each mode keeps for itself (the head writes every value into all modes
// of a channel, so a mode switch keeps the settings).
struct ToneKnobs
{
    SingleValueControl bass { 5.0f };
    SingleValueControl middle { 5.0f };
    SingleValueControl treble { 5.0f };
    SingleValueControl presence { 5.0f };
};

// One voicing of a channel: pre EQ, the 4x oversampled gain stage, the post EQ and, in the
// high-gain voicings, a bass-boost path fed from the mode's input and added after the post EQ.
class TripleMode : public AmpProcessor, public ToneKnobs
{
public:
    TripleMode (VKAmpFilterChain* preEQ, VKMultiBandGainStage* gainStage, VKAmpFilterChain* postEQ, bool withBassBoost);

    void process (int numSamples, float* samples) override;
    void process (int numSamples, float* const* channels) override;

    std::unique_ptr<VKAmpFilterChain> preEQ;
    std::unique_ptr<VKMultiBandGainStage> gain;
    std::unique_ptr<VKAmpFilterChain> postEQ;
    VKOverSamplingProcessor oversampler;
    // Mod and Vin only.
    std::unique_ptr<VKBassBoostPath> bassBoost;

private:
    void processBlock (int numSamples, float* const* channels, int numChannels);
    void runMain (int n, float* const* io, int numChannels);

    VKSideBuffers side;
};

// A channel: its modes behind a selector (node index = mode index) and one shared master.
class TripleChannel : public AmpProcessor
{
public:
    ~TripleChannel() override;

    // Control side: m is clamped to the channel's modes; nothing when it is already current.
    void setMode (int m);
    int getMode() const noexcept { return modeIndex.load(); }
    int getNumModes() const noexcept { return (int) modes.size(); }
    TripleMode& mode (int m) noexcept { return *modes[(size_t) m]; }
    SwitchableNodes& getSelector() noexcept { return *selector; }

    // Writes a tone knob or the gain into every mode, in the order the channel lists them.
    void setBass (float v);
    void setMiddle (float v);
    void setTreble (float v);
    void setPresence (float v);
    void setGain (float v);

    MasterControl master { { 0.0f, -18.0f, 5.0f, 0.0f, 10.0f, 9.0f }, 5.0f };

protected:
    // modesInNodeOrder: node 0 first; updateOrder: the order knob values are written in.
    void finish (std::vector<TripleMode*> modesInNodeOrder, std::vector<int> updateOrder, int initialMode);

private:
    template <typename F> void forEachMode (F&& f);

    std::vector<TripleMode*> modes;
    std::vector<int> updateOrder;
    std::atomic<int> modeIndex { 0 };
    std::unique_ptr<SwitchableNodes> selector;
};

// Channel 1: modes 0 Pushed, 1 Clean (Clean after construction).
class Ch1Module : public TripleChannel
{
public:
    enum Mode { pushed = 0, clean = 1 };
    Ch1Module();

    TripleMode clean_;
    TripleMode pushed_;
};

// Channel 2: modes 0 Mod, 1 Vin, 2 Raw (Raw after construction, Gain 0).
class Ch2Module : public TripleChannel
{
public:
    enum Mode { mod = 0, vin = 1, raw = 2 };
    Ch2Module();

    TripleMode mod_;
    TripleMode vin_;
    TripleMode raw_;
};

// Channel 3: the same modes as channel 2 with other voicings (Raw after construction, Gain 10).
class Ch3Module : public TripleChannel
{
public:
    enum Mode { mod = 0, vin = 1, raw = 2 };
    Ch3Module();

    TripleMode raw_;
    TripleMode vin_;
    TripleMode mod_;
};
} // namespace GAMP_MESATRIPLE

// Model 4, "Metal Treble": three channels behind a selector; only the selected channel, and in
// it only the selected mode, runs. Channel 3 (index 2) is selected after construction.
class VKGuitarAmpTriple : public AmpProcessor
{
public:
    enum ParamIndex
    {
        TripleChannel = 0,
        TripleCh1Mode, TripleCh1Presence, TripleCh1Master, TripleCh1Gain, TripleCh1Bass, TripleCh1Mid, TripleCh1Treble,
        TripleCh2Mode, TripleCh2Presence, TripleCh2Master, TripleCh2Gain, TripleCh2Bass, TripleCh2Mid, TripleCh2Treble,
        TripleCh3Mode, TripleCh3Presence, TripleCh3Master, TripleCh3Gain, TripleCh3Bass, TripleCh3Mid, TripleCh3Treble,
        numParamIndices
    };

    VKGuitarAmpTriple();
    ~VKGuitarAmpTriple() override;

    // Control side: one head parameter in its own units. Channel and mode values are truncated
    // and clamped to their ranges; other indices are ignored.
    void setParam (int index, float value);

    int getChannel() const noexcept { return channel.load(); }
    GAMP_MESATRIPLE::TripleChannel& getChannelModule (int c) noexcept;

    GAMP_MESATRIPLE::Ch1Module ch1;
    GAMP_MESATRIPLE::Ch2Module ch2;
    GAMP_MESATRIPLE::Ch3Module ch3;

private:
    std::unique_ptr<SwitchableNodes> selector;
    std::atomic<int> channel { 2 };
};

/*
 * Builds the impulse-response sources for the cabinet, room and VKDI channels and mixes their
 * stereo buffers into the output. Each response comes from an embedded resource: one per cabinet
 * and microphone pair, stored cabinet by cabinet, plus one for the room, each carrying a level in
 * dB. ConvolutionProcessor wraps a JUCE convolution engine; the control side hands it a response
 * pointer, which the audio thread takes at the start of a block. AmpCabinet turns clamped cabinet
 * and microphone indices into a table entry and requests it. VKMicCab and VKRoomEffect pass their
 * buffers through level, polarity and pan into the mix, while VKDI adds its buffers with polarity
 * alone.
 */
#include "amp/VKAmpCabinet.h"

#include "amp/VKVectorOps.h"

#include "BinaryDataCab.h"

#include <cmath>

namespace
{
// Levels in dB, rows: cabinet, columns: microphone.
constexpr float cabinetLevels[CabinetResponses::numCabinets][CabinetResponses::numMicrophones] = {
    { 9, 9, 9, 9, 9, 9, 9, 9 },
    { 6, 6, 6, 6, 6, 6, 6, 6 },
    { 10, 9, 9, 9, 9, 10, 9, 10 },
    { 9, 9, 9, 9, 9, 9, 9, 9 },
    { 9, 9, 9, 9, 9, 9, 9, 9 },
    { 6, 9, 9, 9, 9, 9, 9, 9 },
    { 9, 9, 9, 9, 9, 9, 9, 9 },
};

// The file of (cabinet c, microphone m) is resource base[c] + offset[m]; the room is 65.
constexpr int resourceBase[CabinetResponses::numCabinets] = { 17, 25, 41, 33, 66, 57, 49 };
constexpr int resourceOffset[CabinetResponses::numMicrophones] = { 0, 6, 1, 4, 5, 7, 2, 3 };
constexpr int roomResource = 65;

// Looks the resource up by its generated name. A missing resource gives a null response of size 0,
// which load skips, so the engine keeps whatever it held before.
ImpulseResponse embedded (int resourceNumber, float levelDb)
{
    const juce::String name ("temp_binary_data_" + juce::String (resourceNumber));
    int size = 0;
    const char* data = BinaryDataCab::getNamedResource (name.toRawUTF8(), size);
    return { data, data != nullptr ? size : 0, levelDb };
}


// Adds one side into the mix at a steady factor; a side panned away entirely is skipped.
void addSide (int n, float* buffer, float panTarget, float factor, AmpHistory& meters, int entry, float* out) noexcept
{
    // A side panned fully away adds nothing, and its meter is not updated for the block.
    if (panTarget == 0.0f)
        return;
    const float k = panTarget * factor;
    // Unity gain skips the scaling pass. Scaling happens in place, so the channel buffer holds the
    // scaled signal when it is metered and added.
    if (k != 1.0f)
        VKVectorOps::scale (buffer, k, n);
    meters.updateMeter (entry, buffer, n);
    VKVectorOps::add (out, buffer, n);
}

// The output stage of the panned channels: level (unity for the room), polarity and pan, then
// the output meters, then into the mix. Per sample only while one of the ramps runs.
void mixPannedChannel (int n, float* const* out, float* left, float* right, Panning& pan,
                       MixableChannelInversion& polarity, VKRamp* level, AmpHistory& meters) noexcept
{
    pan.leftGain.update();
    pan.rightGain.update();
    polarity.sign.update();
    if (level != nullptr)
        level->update();

    const bool ramping = pan.leftGain.isRamping() || pan.rightGain.isRamping() || polarity.sign.isRamping()
                         || (level != nullptr && level->isRamping());
    if (ramping)
    {
        // Every ramp steps once per sample so all of them stay aligned. The room passes no level
        // ramp, so t stays 1.
        for (int i = 0; i < n; ++i)
        {
            const float t = level != nullptr ? level->getNext() : 1.0f;
            const float s = polarity.sign.getNext();
            left[i] *= t * s * pan.leftGain.getNext();
            right[i] *= t * s * pan.rightGain.getNext();
        }
        meters.updateMeter (2, left, n);
        meters.updateMeter (3, right, n);
        VKVectorOps::add (out[0], left, n);
        VKVectorOps::add (out[1], right, n);
        return;
    }

    // At rest, level, polarity and pan fold into one factor per side. E.g. level 0.5, a sign of -1
    // and left pan 0.7 scale the left buffer by -0.35 in a single pass.
    const float factor = (level != nullptr ? level->getActiveTarget() : 1.0f) * polarity.sign.getActiveTarget();
    addSide (n, left, pan.leftGain.getActiveTarget(), factor, meters, 2, out[0]);
    addSide (n, right, pan.rightGain.getActiveTarget(), factor, meters, 3, out[1]);
}
} // namespace

//==============================================================================
const ImpulseResponseTable& CabinetResponses::cabinetTable()
{
    // Built on first use by a static initialiser. Entries go cabinet-major, so pair (c, m) sits at
    // c * numMicrophones + m, the index entryOf computes.
    static const ImpulseResponseTable table = []
    {
        ImpulseResponseTable t;
        for (int c = 0; c < numCabinets; ++c)
            for (int m = 0; m < numMicrophones; ++m)
                t.push_back (embedded (resourceBase[c] + resourceOffset[m], cabinetLevels[c][m]));
        return t;
    }();
    return table;
}

const ImpulseResponse& CabinetResponses::room()
{
    static const ImpulseResponse response = embedded (roomResource, 0.0f);
    return response;
}

//==============================================================================
ConvolutionProcessor::ConvolutionProcessor (const ImpulseResponse& initial, const juce::dsp::ProcessSpec& spec,
                                            juce::dsp::ConvolutionMessageQueue& queue, int headSize)
    : engine (juce::dsp::Convolution::NonUniform { headSize }, queue), response (initial), blockSize ((int) spec.maximumBlockSize)
{
    prepare (spec);
}

void ConvolutionProcessor::load() noexcept
{
    // An empty response loads nothing. Each real load bumps loadCount, which takeNewResponseNow
    // compares with the count of the last prepare.
    if (response.data == nullptr || response.size <= 0)
        return;
    engine.loadImpulseResponse (response.data, (size_t) response.size, juce::dsp::Convolution::Stereo::yes,
                                juce::dsp::Convolution::Trim::no, 0, juce::dsp::Convolution::Normalise::yes);
    loadCount.fetch_add (1, std::memory_order_relaxed);
}

void ConvolutionProcessor::takePendingResponse() noexcept
{
    // The plain load lets the usual block with nothing waiting skip the read-modify-write. The
    // exchange then takes a pointer exactly once, even if another request arrives in between.
    if (pending.load (std::memory_order_acquire) == nullptr)
        return;
    if (const auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
    {
        response = *next;
        load();
    }
}

void ConvolutionProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A waiting response is taken here without a load of its own, since the load below covers it.
    if (const auto* next = pending.exchange (nullptr, std::memory_order_acq_rel))
        response = *next;

    // The engine runs queued loads while it prepares: loading first makes it take the response
    // now instead of on its background thread later.
    load();
    engine.prepare (spec);
    blockSize = (int) spec.maximumBlockSize;
    // Records the loads this prepare has covered; a later load from takePendingResponse makes the
    // counts differ.
    preparedLoadCount = loadCount.load();
}

void ConvolutionProcessor::takeNewResponseNow (const juce::dsp::ProcessSpec& spec)
{
    // Prepares again only when a response is waiting or was loaded since the last prepare;
    // otherwise this costs two atomic reads.
    if (pending.load (std::memory_order_acquire) != nullptr || loadCount.load() != preparedLoadCount)
        prepare (spec);
}

void ConvolutionProcessor::run (int numSamples, float* const* channels, int numChannels) noexcept
{
    takePendingResponse();

    // Each piece is at most the maximum block size the engine was prepared with, e.g. 1000 samples
    // at 512 run as 512 and then 488.
    for (int offset = 0; offset < numSamples; offset += blockSize)
    {
        const int count = std::min (blockSize, numSamples - offset);
        juce::dsp::AudioBlock<float> block (channels, (size_t) numChannels, (size_t) offset, (size_t) count);
        engine.process (juce::dsp::ProcessContextReplacing<float> (block));
    }
}

void ConvolutionProcessor::process (int numSamples, float* samples)
{
    float* channels[] = { samples };
    run (numSamples, channels, 1);
}

void ConvolutionProcessor::process (int numSamples, float* const* channels)
{
    run (numSamples, channels, 2);
}

void ConvolutionProcessor::reset()
{
    engine.reset();
}

//==============================================================================
CabinetBody::CabinetBody (const ImpulseResponse& initial, juce::dsp::ConvolutionMessageQueue& queue)
    : convolution (initial, spec, queue)
{
}

void CabinetBody::setSampleRate (float rate)
{
    // An unchanged rate returns early, so a repeated call does not reset the engine. A new rate
    // resets it and prepares it again with the updated spec.
    if ((double) rate == spec.sampleRate)
        return;

    spec.sampleRate = rate;
    sampleRate = rate;
    convolution.reset();
    convolution.prepare (spec);
}

//==============================================================================
const juce::StringArray AmpCabinet::cabTypeStrings_ { "1x12-57D", "2x12-65T", "2x12-120", "4x12-60A",
                                                      "4x12-60B", "4x12-Ro", "4x12-Ri" };
const juce::StringArray AmpCabinet::micTypeStrings_ { "Dyn57", "Dyn421", "Con87", "Con414",
                                                      "Con414s", "Dyn609", "Rib121", "Rib160" };

namespace
{
int clampCabinet (int c) noexcept { return juce::jlimit (0, CabinetResponses::numCabinets - 1, c); }
int clampMicrophone (int m) noexcept { return juce::jlimit (0, CabinetResponses::numMicrophones - 1, m); }
// Clamps again to the table's bounds, so the index stays valid even for a table shorter than
// numCabinets times numMicrophones. E.g. cabinet 2, microphone 3 is entry 2 * numMicrophones + 3.
int entryOf (const ImpulseResponseTable& table, int c, int m) noexcept
{
    return juce::jlimit (0, (int) table.size() - 1, c * CabinetResponses::numMicrophones + m);
}
} // namespace

// Out-of-range cabinet or microphone indices are clamped to the nearest valid one. The initial
// response goes straight to the convolution at construction, with no request.
AmpCabinet::AmpCabinet (const ImpulseResponseTable& t, int c, int m, juce::dsp::ConvolutionMessageQueue& queue)
    : CabinetBody (t[(size_t) entryOf (t, clampCabinet (c), clampMicrophone (m))], queue),
      table (t),
      currentIndex (entryOf (t, clampCabinet (c), clampMicrophone (m))),
      cabinet (clampCabinet (c)),
      microphone (clampMicrophone (m))
{
}

void AmpCabinet::setCabType (int c)
{
    cabinet = clampCabinet (c);
    selectEntry();
}

void AmpCabinet::setMicType (int m)
{
    microphone = clampMicrophone (m);
    selectEntry();
}

void AmpCabinet::setCabMicType (int c, int m)
{
    cabinet = clampCabinet (c);
    microphone = clampMicrophone (m);
    selectEntry();
}

void AmpCabinet::selectEntry()
{
    // An unchanged entry requests nothing. So setCabMicType issues one request for a pair, where
    // calling the two setters in turn can issue two.
    const int entry = entryOf (table, cabinet.load(), microphone.load());
    if (entry == currentIndex.load())
        return;

    currentIndex = entry;
    convolution.requestResponse (&table[(size_t) entry]);
}

//==============================================================================
VKMicCab::VKMicCab (int c, int m, juce::dsp::ConvolutionMessageQueue& queue, const ImpulseResponseTable& table)
    : cabinet (table, c, m, queue)
{
    updateCabinetLevel();
}

void VKMicCab::updateCabinetLevel()
{
    // The cabinet's level in dB becomes the target gain of the level ramp.
    level.setTarget (vkDbToGain (cabinet.getCurrentLevelDb()));
}

void VKMicCab::process (int n, float* const* out)
{
    // Without output the mix is left unchanged.
    if (! hasOutput())
        return;
    // At most maxBlock samples of the channel buffers are read.
    n = std::min (n, maxBlock);
    mixPannedChannel (n, out, getLeftBuffer(), getRightBuffer(), *this, *this, &level, *this);
}

void VKMicCab::setSampleRate (float rate)
{
    MixableChannel::setSampleRate (rate);
    setPanSampleRate (rate);
    setInversionSampleRate (rate);
    cabinet.setSampleRate (rate);
    // Level changes ramp over a length set from 10 ms at the new rate.
    level.setRampLength (VKRamp::lengthOf (0.01f, rate));
}

void VKMicCab::reset()
{
    MixableChannel::reset();
    cabinet.reset();
}

void VKMicCab::finishTransitions() noexcept
{
    MixableChannel::finishTransitions();
    finishPan();
    finishSign();
    // The level jumps to its target, so no ramp is left running after finishTransitions.
    level.jumpToTarget();
}

//==============================================================================
VKRoomEffect::VKRoomEffect (juce::dsp::ConvolutionMessageQueue& queue, const ImpulseResponse& response)
    : convolution (response, spec, queue, roomHeadSize)
{
}

void VKRoomEffect::process (int n, float* const* out)
{
    if (! hasOutput())
        return;
    n = std::min (n, maxBlock);
    mixPannedChannel (n, out, getLeftBuffer(), getRightBuffer(), *this, *this, nullptr, *this);
}

void VKRoomEffect::setSampleRate (float rate)
{
    MixableChannel::setSampleRate (rate);
    setPanSampleRate (rate);
    setInversionSampleRate (rate);
    // Unlike CabinetBody, this prepares again on every call, even at an unchanged rate, and resets
    // the engine each time.
    spec.sampleRate = rate;
    convolution.reset();
    convolution.prepare (spec);
}

void VKRoomEffect::reset()
{
    MixableChannel::reset();
    convolution.reset();
}

void VKRoomEffect::finishTransitions() noexcept
{
    MixableChannel::finishTransitions();
    finishPan();
    finishSign();
}

//==============================================================================
VKDI::VKDI() = default;

void VKDI::setDelayMs (float ms)
{
    // The line runs at the engine's rate, so 5 ms is 220 samples at 44.1 kHz and 240 at 48 kHz.
    const int samples = std::max (0, static_cast<int> (ms * 0.001f * delayLine.getSampleRate()));
    // Only a changed length reaches the line, so repeating a setting leaves it undisturbed.
    if (samples != delayLine.getDelaySamples())
        delayLine.changeDelaySamples (samples);
}

void VKDI::process (int n, float* const* out)
{
    if (! hasOutput())
        return;
    n = std::min (n, maxBlock);
    float* left = getLeftBuffer();
    float* right = getRightBuffer();

    sign.update();
    // While the sign ramps, it is applied sample by sample so a polarity flip glides rather than
    // jumps. At rest the sign only chooses between subtracting and adding, a pass with no
    // multiply.
    if (sign.isRamping())
    {
        for (int i = 0; i < n; ++i)
        {
            const float s = sign.getNext();
            out[0][i] += left[i] * s;
            out[1][i] += right[i] * s;
        }
    }
    else if (sign.getActiveTarget() < 0.0f)
    {
        VKVectorOps::subtract (out[0], left, n);
        VKVectorOps::subtract (out[1], right, n);
    }
    else
    {
        VKVectorOps::add (out[0], left, n);
        VKVectorOps::add (out[1], right, n);
    }

    // The buffers are not scaled here, so unlike the panned channels the meters show the signal
    // before its sign is applied.
    updateMeter (2, left, n);
    updateMeter (3, right, n);
}

void VKDI::setSampleRate (float rate)
{
    MixableChannel::setSampleRate (rate);
    setInversionSampleRate (rate);
    delayLine.changeSampleRate (rate);
}

void VKDI::reset()
{
    MixableChannel::reset();
    delayLine.reset();
}

void VKDI::finishTransitions() noexcept
{
    MixableChannel::finishTransitions();
    finishSign();
}

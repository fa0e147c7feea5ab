#include "effects/VKReverbV1.h"
#include "effects/FxLog.h"

#include <BinaryDataWave.h>

#include <algorithm>
#include <thread>

namespace
{
float linearDb (float db) noexcept
{
    return db > -100.0f ? std::pow (10.0f, 0.05f * db) : 0.0f;
}

struct Embedded { const char* data; int size; };

// Room, Small Hall, Hall, Large Hall.
Embedded embedded (int type)
{
    switch (type)
    {
        case 0: return { BinaryDataWave::temp_binary_data_4, BinaryDataWave::temp_binary_data_4Size };
        case 1: return { BinaryDataWave::temp_binary_data_6, BinaryDataWave::temp_binary_data_6Size };
        case 2: return { BinaryDataWave::temp_binary_data_0, BinaryDataWave::temp_binary_data_0Size };
        default: return { BinaryDataWave::temp_binary_data_2, BinaryDataWave::temp_binary_data_2Size };
    }
}
} // namespace

VKReverbV1::VKReverbV1()
{
    for (int t = 0; t < numEmbedded; ++t)
    {
        const auto e = embedded (t);
        irs.push_back (std::make_unique<VKIRData> (e.data, e.size, maxPreDelaySamples));
    }
    setSendLevel (-9.0f);
    spec = { 0.0, 512, 2 };
    prepareToPlay (44100.0f, 512);
}

VKReverbV1::~VKReverbV1() = default;

float VKReverbV1::getGainTarget() const noexcept
{
    const float g = linearDb (sendDb + volumeDb);
    return irType == userType || irType < 0 || irType >= (int) irGains.size() ? g : g * irGains[(size_t) irType];
}

void VKReverbV1::updateGain()
{
    inputGain = getGainTarget();
}

void VKReverbV1::prepareToPlay (float sampleRate, int maxBlockSize)
{
    if ((double) sampleRate == spec.sampleRate && spec.maximumBlockSize >= (juce::uint32) maxBlockSize)
        return;
    workBuffer.setSize (2, maxBlockSize, true, false, false);
    spec.maximumBlockSize = (juce::uint32) maxBlockSize;
    FxLog::line ("prepare to play, sample rate:" + juce::String ((double) sampleRate) + ", max Samples per block:"
                 + juce::String (maxBlockSize));
    setSampleRate (sampleRate);
}

void VKReverbV1::setSampleRate (float r)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    fadeOut.setSampleRate (r);
    spec.sampleRate = (double) r;
    spec.numChannels = 2;
    if (workBuffer.getNumSamples() < (int) spec.maximumBlockSize)
        workBuffer.setSize (2, (int) spec.maximumBlockSize, true, false, false);
    lowShelf.prepare (RBJLowShelf, r, 160.0f, 0.5f, bassDb);
    highShelf.prepare (RBJHighShelf, r, 5000.0f, 0.5f, trebleDb);
    preDelaySamples = std::max (0, (int) ((float) ((double) preDelayMs * 0.001) * (float) spec.sampleRate));

    // Both engines start over at the new rate: the active one from the response loaded below
    // (or its own), the other at the next load.
    resetPending[0] = resetPending[1] = true;
    if (irType >= 0 && irType < (int) irs.size() && ! irs[(size_t) irType]->hasNoFrames())
    {
        auto& ir = *irs[(size_t) irType];
        ir.preDelaySamples = preDelaySamples;
        ir.setRoomSize (roomSize);
        ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn);
        loadLocked (irType);
    }
    else
    {
        installOnIdle (nullptr, 0.0);
    }
    prepared = true;
}

void VKReverbV1::waitUntilAudioLeaves (int engine) const noexcept
{
    while (engineInUse.load() == engine)
        std::this_thread::yield();
}

void VKReverbV1::installOnIdle (juce::AudioBuffer<float>* response, double responseRate)
{
    if (spec.sampleRate <= 0.0)
        return;
    const int a = activeConvolution.load();
    const int idle = a == 0 ? 1 : 0;
    // After the last swap the audio thread may still be finishing a chunk in the engine that is
    // now idle; it leaves within one chunk.
    waitUntilAudioLeaves (idle);
    auto& engine = convolutions[(size_t) idle];
    if (response != nullptr)
        engine.loadImpulseResponse (std::move (*response), responseRate, juce::dsp::Convolution::Stereo::yes,
                                    juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::yes);
    // Runs the queued load here and makes the new response the engine's own, without the
    // engine's internal cross-fade.
    engine.prepare (spec);
    resetPending[(size_t) idle] = false;
    engineBuilt = true;
    activeConvolution.exchange (idle);
    activeShape = {};
}

void VKReverbV1::loadIRToConvolver (int type)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    loadLocked (type);
}

VKReverbV1::EngineShape VKReverbV1::currentShape (int type) const noexcept
{
    EngineShape s;
    s.type = type;
    s.room = roomSize;
    s.preDelay = preDelaySamples;
    s.userGeneration = type == userType ? userGeneration : 0;
    s.bass = bassOn;
    s.treble = trebleOn;
    s.bassDb = bassDb;
    s.trebleDb = trebleDb;
    s.rate = spec.sampleRate;
    s.block = spec.maximumBlockSize;
    return s;
}

void VKReverbV1::loadLocked (int type)
{
    if (type < 0 || type >= (int) irs.size())
        return;
    auto& ir = *irs[(size_t) type];
    // An embedded response is decoded only when an engine is built from it or it is reshaped.
    if (ir.hasNoFrames())
        return;
    // The active engine already runs this very response (a state or a rate that changed nothing):
    // it is kept with whatever rings in it. Where it must start over from silence, its owner
    // says so (a prepare clears the rack; a state load asks the rack, which waits for quiet).
    const auto shape = currentShape (type);
    if (shape == activeShape)
    {
        engineStale = false;
        return;
    }
    if (! enabled.load() && ! switchingOn)
    {
        engineStale = true;
        return;
    }
    juce::AudioBuffer<float> view;
    ir.getProcessedAudioBuffer (view, ir.maxPreDelaySamples - std::min (ir.preDelaySamples, ir.maxPreDelaySamples));
    if (view.getNumSamples() <= 0)
        return;
    // The view itself: the engine copies what it keeps, and its load has run before
    // installOnIdle returns (the engine's prepare waits for it), while the shape lock keeps the
    // response as it is.
    installOnIdle (&view, (double) ir.sampleRate);
    activeShape = shape;
    engineStale = false;
    FxLog::line ("load ir:" + juce::String (type) + ", predelay samples:" + juce::String (preDelaySamples));
}

void VKReverbV1::resetEngines() noexcept
{
    resetPending[0] = true;
    resetPending[1] = true;
}

void VKReverbV1::process (const float* const* input, float* const* output, int numChannels, int n) noexcept
{
    if (n <= 0 || numChannels <= 0)
        return;
    const int channels = std::min (numChannels, 2);
    // No engine yet (nothing switched the reverb on with a response to build): silence.
    if (! engineBuilt.load (std::memory_order_acquire))
    {
        for (int c = 0; c < channels; ++c)
            std::fill (output[c], output[c] + n, 0.0f);
        return;
    }

    // Claim the active engine so no other thread touches it while we are inside.
    int engineIndex = activeConvolution.load();
    for (;;)
    {
        engineInUse.store (engineIndex);
        const int again = activeConvolution.load();
        if (again == engineIndex)
            break;
        engineIndex = again;
    }
    auto& engine = convolutions[(size_t) engineIndex];
    if (resetPending[(size_t) engineIndex].exchange (false))
        engine.reset();
    tailFrames = (int) engine.getCurrentIRSize();

    const float g = inputGain.load (std::memory_order_relaxed);
    const int block = std::max (1, std::min ((int) spec.maximumBlockSize, workBuffer.getNumSamples()));
    for (int done = 0; done < n; done += block)
    {
        const int len = std::min (block, n - done);
        for (int c = 0; c < channels; ++c)
        {
            const float* src = input[c] + done;
            float* w = workBuffer.getWritePointer (c);
            for (int i = 0; i < len; ++i)
                w[i] = src[i] * g;
        }
        juce::dsp::AudioBlock<const float> in (workBuffer.getArrayOfReadPointers(), (size_t) channels, (size_t) len);
        float* outPtrs[2] = { output[0] + done, channels > 1 ? output[1] + done : nullptr };
        juce::dsp::AudioBlock<float> out (outPtrs, (size_t) channels, (size_t) len);
        juce::dsp::ProcessContextNonReplacing<float> context (in, out);
        engine.process (context);
        // The transform spreads rounding residue (around -220 dB) over the whole partition, even
        // ahead of a note's first frame; anything below -160 dB is that residue, and silence in
        // stays exact silence out.
        for (int c = 0; c < channels; ++c)
        {
            float* o = outPtrs[c];
            for (int i = 0; i < len; ++i)
                if (std::abs (o[i]) < 1.0e-8f)
                    o[i] = 0.0f;
        }
    }
    engineInUse.store (-1);

    if (fadeOut.isRunning())
    {
        juce::dsp::AudioBlock<float> out (const_cast<float**> (output), (size_t) channels, (size_t) n);
        fadeOut.processStereo (out, n);
    }

    if (! historyEnabled.load (std::memory_order_relaxed))
        return;
    for (int i = 0; i < n; ++i)
    {
        history[0].fold (input[0][i]);
        history[2].fold (output[0][i]);
        if (channels > 1)
        {
            history[1].fold (input[1][i]);
            history[3].fold (output[1][i]);
        }
        if (history[0].tick())
        {
            history[0].insert();
            if (channels > 1)
                history[1].insert();
            history[2].insert();
            if (channels > 1)
                history[3].insert();
        }
    }
}

void VKReverbV1::clearHistory() noexcept
{
    for (auto& h : history)
        h.clear();
}

bool VKReverbV1::reshapeAllowed() const noexcept
{
    return prepared && irType >= 0 && irType < (int) irs.size();
}

void VKReverbV1::reshapeCurrent (const std::function<void (VKIRData&)>& shape)
{
    if (! reshapeAllowed())
        return;
    shape (*irs[(size_t) irType]);
    loadLocked (irType);
}

void VKReverbV1::setEnabled (bool b)
{
    if (b == enabled.load())
        return;
    if (b && engineStale.load())
    {
        // The engine is built before the audio thread sees the reverb on.
        const std::lock_guard<std::mutex> lock (shapeLock);
        switchingOn = true;
        loadLocked (irType);
        switchingOn = false;
        engineStale = false;
    }
    enabled = b;
    if (b)
        resetEngines();
    else
        startFadeOut();
}

void VKReverbV1::setBassEnabled (bool b)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (b == bassOn)
        return;
    bassOn = b;
    reshapeCurrent ([this] (VKIRData& ir) { ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn); });
}

void VKReverbV1::setTrebleEnabled (bool b)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (b == trebleOn)
        return;
    trebleOn = b;
    reshapeCurrent ([this] (VKIRData& ir) { ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn); });
}

void VKReverbV1::setIRType (int t)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (t == irType)
        return;
    irType = t;
    updateGain();
    if (prepared && t >= 0 && t < (int) irs.size())
    {
        auto& ir = *irs[(size_t) t];
        ir.bassApplied = false;
        ir.trebleApplied = false;
        ir.preDelaySamples = preDelaySamples;
        ir.setRoomSize (roomSize);
        ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn);
        loadLocked (t);
    }
}

void VKReverbV1::setReverbSize (int n)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (n == roomSize)
        return;
    roomSize = n;
    reshapeCurrent ([this, n] (VKIRData& ir) {
        ir.setRoomSize (n);
        if (bassOn || trebleOn)
            ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn);
    });
}

void VKReverbV1::setPreDelay (int ms)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (ms == preDelayMs)
        return;
    preDelayMs = ms;
    preDelaySamples = std::max (0, (int) ((float) ((double) ms * 0.001) * (float) spec.sampleRate));
    reshapeCurrent ([this] (VKIRData& ir) { ir.preDelaySamples = preDelaySamples; });
}

void VKReverbV1::setBassGain (float db)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (db == bassDb)
        return;
    bassDb = db;
    lowShelf.prepare (RBJLowShelf, (float) spec.sampleRate, 160.0f, 0.5f, db);
    if (bassOn)
        reshapeCurrent ([this] (VKIRData& ir) { ir.setFilterCoeff (&lowShelf, &highShelf, true); });
}

void VKReverbV1::setTrebleGain (float db)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    if (db == trebleDb)
        return;
    trebleDb = db;
    highShelf.prepare (RBJHighShelf, (float) spec.sampleRate, 5000.0f, 0.5f, db);
    if (trebleOn)
        reshapeCurrent ([this] (VKIRData& ir) { ir.setFilterCoeff (&lowShelf, &highShelf, false); });
}

void VKReverbV1::setVolumeGain (float db)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    volumeDb = db;
    updateGain();
}

void VKReverbV1::setSendLevel (float db)
{
    if (sendLocked.load())
        return;
    const std::lock_guard<std::mutex> lock (shapeLock);
    sendDb = db;
    updateGain();
}

void VKReverbV1::setUserImpulseResponse (const juce::String& path)
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    thirdIRPath = path;
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;
    const juce::File file (path);
    // Only a regular file we can read, of a size an impulse response can have.
    if (! file.existsAsFile() || file.isDirectory() || ! file.hasReadAccess() || file.getSize() <= 0
        || file.getSize() > maxUserFileBytes)
        return;
    if ((int) irs.size() > userType && irs[(size_t) userType]->name.equalsIgnoreCase (file.getFullPathName()))
        return;

    auto ir = std::make_unique<VKIRData> (maxPreDelaySamples);
    ir->name = file.getFullPathName();
    if (auto stream = file.createInputStream())
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
        if (reader != nullptr && reader->numChannels <= 2)
            ir->init (reader.get(), maxUserFrames);
    }
    // A file that does not decode is skipped: nothing to load, nothing reported.
    if (ir->isEmpty())
        return;
    ++userGeneration;
    if ((int) irs.size() <= userType)
        irs.push_back (std::move (ir));
    else
        irs[(size_t) userType] = std::move (ir);
}

void VKReverbV1::refreshCurrentImpulseResponse()
{
    const std::lock_guard<std::mutex> lock (shapeLock);
    prepared = true;
    if (irType < 0 || irType >= (int) irs.size())
        return;
    auto& ir = *irs[(size_t) irType];
    ir.preDelaySamples = preDelaySamples;
    ir.setRoomSize (roomSize);
    ir.setFilterStatus (&lowShelf, bassOn, &highShelf, trebleOn);
    loadLocked (irType);
}

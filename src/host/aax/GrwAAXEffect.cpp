/*
 * Adapts a GrwAudioProcessor to an AAX host as its effect-parameters object. EffectInit mirrors
 * each processor parameter as an AAX parameter at the same index, adds a host-driven bypass, and
 * prepares the processor from the host's rate and stem formats. Audio then runs through the static
 * algorithmCallback, which calls process for each prepared instance. Host value changes flow into
 * the processor, and editor edits flow back through listener callbacks, with applyingHostValue
 * breaking the loop. The processor's state travels as a second chunk, and TimerWakeup drives the
 * framework's message queue.
 */
#include "host/aax/GrwAAXEffect.h"
#include "plugin/PluginProcessor.h"

#include <cstring>

namespace juce
{
// The framework's own message-queue step (its Linux message loop); not in a public header.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

// Set while host values or restored state are pushed into the processor, so
// audioProcessorParameterChanged ignores the callbacks this causes on that thread. Because it is
// per thread, edits made on other threads are unaffected.
thread_local bool GrwAAXEffect::applyingHostValue = false;

juce::AudioChannelSet GrwAAXEffect::channelSetOf (AAX_EStemFormat format)
{
    // The low 16 bits are read as the channel count, so a format with low bits 6 becomes six
    // discrete channels. Formats with equal counts therefore map to the same set, and None becomes
    // disabled.
    const int channels = format == AAX_eStemFormat_None ? 0 : (int) (format & 0xFFFF);
    if (channels == 0)
        return juce::AudioChannelSet::disabled();
    if (channels == 1)
        return juce::AudioChannelSet::mono();
    if (channels == 2)
        return juce::AudioChannelSet::stereo();
    return juce::AudioChannelSet::discreteChannels (channels);
}

GrwAAXEffect::GrwAAXEffect()
{
    // The wrapper type is a global read while the processor is built, so it is set only around
    // construction. Making this object the play head lets the processor read getPosition. The MIDI
    // buffer is reserved up front so process seldom has to grow it.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_AAX;
    processor = std::make_unique<GrwAudioProcessor>();
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
    processor->setPlayHead (this);
    midiBuffer.ensureSize (4096);
}

GrwAAXEffect::~GrwAAXEffect()
{
    // The listener and play head are detached first, so no processor callback reaches this object
    // during teardown.
    processor->juce::AudioProcessor::removeListener (this);
    processor->setPlayHead (nullptr);
    Uninitialize();
    processor.reset();
}

AAX_IEffectParameters* GrwAAXEffect::Create()
{
    return new GrwAAXEffect();
}

AAX_Result GrwAAXEffect::EffectInit()
{
    const auto& parameters = processor->juce::AudioProcessor::getParameters();
    // parameterIDs is rebuilt so that entry i names getParameters()[i]. indexOfID, the listener
    // callbacks and syncParametersFromProcessor all rely on that pairing.
    parameterIDs.clear();
    const AAX_CLinearTaperDelegate<float, 0> taper (0.0f, 1.0f);
    const AAX_CNumberDisplayDelegate<float, 3u, 0u> display;
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        // A parameter without an ID uses its index as text, e.g. "7". Every ID is cut to 31
        // characters, so two IDs sharing their first 31 characters collide, and indexOfID finds
        // only the first.
        juce::String id (i);
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            id = withID->paramID;
        id = id.substring (0, 31);
        parameterIDs.push_back (id);

        auto* aax = new AAX_CParameter<float> (id.toRawUTF8(), AAX_CString (parameter->getName (31).toRawUTF8()),
                                               parameter->getDefaultValue(), taper, display, parameter->isAutomatable());
        aax->AddShortenedName (AAX_CString (parameter->getName (4).toRawUTF8()));
        // The step count is clamped to 2..2048: a count of 1 becomes 2, and a very large count,
        // such as a continuous parameter may report, becomes 2048.
        aax->SetNumberOfSteps ((uint32_t) juce::jlimit (2, 2048, parameter->getNumSteps()));
        aax->SetType (parameter->isDiscrete() ? 0 : 1);
        mParameterManager.AddParameter (aax);
        aax->UpdateNormalizedValue (parameter->getValue());
    }

    // The instrument has no bypass parameter of its own: the host's bypass switch is ours.
    auto* bypass = new AAX_CParameter<float> (kBypassID, AAX_CString ("Master Bypass"), 0.0f, taper, display, true);
    bypass->SetNumberOfSteps (2);
    bypass->SetType (0);
    mParameterManager.AddParameter (bypass);
    // Bypass is not in parameterIDs, so host changes to it never reach a processor parameter. It
    // is registered to field 3, the data port describeComponent declares, and process reads
    // context.bypass to choose processBlockBypassed.
    mPacketDispatcher.RegisterPacket (kBypassID, 3);

    // The listener is added last, so parameter changes made while preparing are not sent to the
    // host as edits.
    prepareProcessor();
    processor->juce::AudioProcessor::addListener (this);
    return AAX_SUCCESS;
}

void GrwAAXEffect::prepareProcessor()
{
    // sampleRate changes only when the controller reports a positive rate; otherwise it keeps its
    // earlier value.
    float rate = 44100.0f;
    if (Controller() != nullptr && Controller()->GetSampleRate (&rate) == AAX_SUCCESS && rate > 0.0f)
        sampleRate = rate;
    AAX_EStemFormat inFormat = AAX_eStemFormat_None, outFormat = AAX_eStemFormat_Stereo;
    uint8_t audioSuite = 0;
    if (Controller() != nullptr)
    {
        Controller()->GetInputStemFormat (&inFormat);
        Controller()->GetOutputStemFormat (&outFormat);
        Controller()->GetIsAudioSuite (&audioSuite);
    }
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetOf (inFormat));
    layout.outputBuses.add (channelSetOf (outFormat));
    processor->setBusesLayout (layout);
    numInputs = layout.getMainInputChannels();
    numOutputs = layout.getMainOutputChannels();
    // The scratch buffer is both input and output of processBlock, so it takes the larger channel
    // count and at least 1. No inputs with 2 outputs still gives 2 channels.
    silentInput.setSize (juce::jmax (1, numInputs, numOutputs), kMaxBlock);
    // An AudioSuite pass renders offline: the instrument then waits for its samples.
    processor->setNonRealtime (audioSuite != 0);
    processor->setRateAndBufferSizeDetails (sampleRate, kMaxBlock);
    processor->prepareToPlay (sampleRate, kMaxBlock);
    // process returns early until this is set, so no block runs before prepareToPlay has finished.
    prepared = true;
}

AAX_Result GrwAAXEffect::Uninitialize()
{
    // exchange makes releaseResources run once per preparation, even when both the host and the
    // destructor call Uninitialize.
    if (prepared.exchange (false))
        processor->releaseResources();
    processor->juce::AudioProcessor::removeListener (this);
    return AAX_CEffectParameters::Uninitialize();
}

AAX_Result GrwAAXEffect::NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size)
{
    return AAX_CEffectParameters::NotificationReceived (type, data, size);
}

int GrwAAXEffect::indexOfID (AAX_CParamID id) const
{
    if (id == nullptr)
        return -1;
    for (size_t i = 0; i < parameterIDs.size(); ++i)
        if (parameterIDs[i] == id)
            return (int) i;
    return -1;
}

AAX_Result GrwAAXEffect::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source)
{
    // The base class applies the value to the AAX parameter first. The processor is updated only
    // on success and only for IDs that map to one of its parameters, so the bypass ID stops here.
    const AAX_Result result = AAX_CEffectParameters::UpdateParameterNormalizedValue (id, value, source);
    if (result != AAX_SUCCESS)
        return result;
    const int index = indexOfID (id);
    if (index >= 0)
        if (auto* parameter = processor->juce::AudioProcessor::getParameters()[index])
        {
            const bool wasApplying = applyingHostValue;
            applyingHostValue = true;
            parameter->setValue ((float) value);
            parameter->sendValueChangedMessageToListeners ((float) value);
            applyingHostValue = wasApplying;
        }
    return result;
}

void GrwAAXEffect::syncParametersFromProcessor()
{
    // Copies processor values into the AAX parameters, walking the shorter of the two lists;
    // SetChunk calls it after a state load.
    const auto& parameters = processor->juce::AudioProcessor::getParameters();
    for (size_t i = 0; i < parameterIDs.size() && (int) i < parameters.size(); ++i)
        if (AAX_IParameter* aax = mParameterManager.GetParameterByID (parameterIDs[i].toRawUTF8()))
            aax->UpdateNormalizedValue (parameters[(int) i]->getValue());
}

// An edit in the editor (or the engine) is asked of the host, which confirms it.
void GrwAAXEffect::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value)
{
    // Changes caused by a host value or a state load are skipped, so they are not sent back to the
    // host as new edits.
    if (applyingHostValue || index < 0 || index >= (int) parameterIDs.size())
        return;
    SetParameterNormalizedValue (parameterIDs[(size_t) index].toRawUTF8(), value);
}

void GrwAAXEffect::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < (int) parameterIDs.size())
        TouchParameter (parameterIDs[(size_t) index].toRawUTF8());
}

void GrwAAXEffect::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (index >= 0 && index < (int) parameterIDs.size())
        ReleaseParameter (parameterIDs[(size_t) index].toRawUTF8());
}

void GrwAAXEffect::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged && Controller() != nullptr)
        Controller()->SetSignalLatency (processor->getLatencySamples());
}

AAX_Result GrwAAXEffect::ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const
{
    // The base class resets the field first, then fields 6 and 7 get their contents. The size
    // checks keep a smaller field from being overrun.
    AAX_CEffectParameters::ResetFieldData (field, data, size);
    if (data == nullptr)
        return AAX_SUCCESS;
    if (field == 6 && size >= sizeof (void*))
    {
        const GrwAAXEffect* self = this;
        std::memcpy (data, &self, sizeof (self));
    }
    else if (field == 7 && size >= sizeof (int32_t))
    {
        const int32_t one = 1;
        std::memcpy (data, &one, sizeof (one));
    }
    return AAX_SUCCESS;
}

//==============================================================================
// Chunks: the default parameter chunk, then the processor's own state.
AAX_Result GrwAAXEffect::GetNumberOfChunks (int32_t* count) const
{
    *count = 2;
    return AAX_SUCCESS;
}

AAX_Result GrwAAXEffect::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* id) const
{
    if (index == 1)
    {
        *id = kStateChunkID;
        return AAX_SUCCESS;
    }
    return AAX_CEffectParameters::GetChunkIDFromIndex (index, id);
}

AAX_Result GrwAAXEffect::GetChunkSize (AAX_CTypeID id, uint32_t* size) const
{
    if (id != kStateChunkID)
        return AAX_CEffectParameters::GetChunkSize (id, size);
    // The state is serialized here into stateChunk, and GetChunk copies that same snapshot, so the
    // size must be asked for before the chunk. The lock keeps the two from interleaving across
    // threads.
    const std::lock_guard<std::mutex> guard (stateChunkLock);
    stateChunk.reset();
    processor->getStateInformation (stateChunk);
    *size = (uint32_t) stateChunk.getSize();
    return AAX_SUCCESS;
}

AAX_Result GrwAAXEffect::GetChunk (AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (id != kStateChunkID)
        return AAX_CEffectParameters::GetChunk (id, chunk);
    const std::lock_guard<std::mutex> guard (stateChunkLock);
    // The host sized the chunk from GetChunkSize; without one there is no size to trust.
    if (stateChunk.isEmpty())
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fSize = (int32_t) stateChunk.getSize();
    chunk->fVersion = 1;
    chunk->fChunkID = kStateChunkID;
    std::memset (chunk->fName, 0, sizeof (chunk->fName));
    std::strncpy ((char*) chunk->fName, "Vornak Metal Grimward State", 31);
    std::memcpy (chunk->fData, stateChunk.getData(), stateChunk.getSize());
    return AAX_SUCCESS;
}

AAX_Result GrwAAXEffect::SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (id != kStateChunkID)
        return AAX_CEffectParameters::SetChunk (id, chunk);
    if (chunk == nullptr || chunk->fSize <= 0)
        return AAX_SUCCESS;
    {
        // Parameter callbacks raised by setStateInformation are suppressed here.
        // syncParametersFromProcessor then updates the AAX side in one pass.
        const bool wasApplying = applyingHostValue;
        applyingHostValue = true;
        processor->setStateInformation (chunk->fData, chunk->fSize);
        applyingHostValue = wasApplying;
    }
    syncParametersFromProcessor();
    return AAX_SUCCESS;
}

AAX_Result GrwAAXEffect::TimerWakeup()
{
    pumpMessages();
    return AAX_SUCCESS;
}

void GrwAAXEffect::pumpMessages()
{
    // Only the message thread dispatches. At most 256 messages run per wakeup, so a full queue
    // cannot hold up the host's timer, and the loop ends early once the queue is empty.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        return;
    for (int i = 0; i < 256 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

//==============================================================================
// Audio.
juce::Optional<juce::AudioPlayHead::PositionInfo> GrwAAXEffect::getPosition() const
{
    // The position starts from the frames rendered so far, e.g. 88200 frames at 44100 Hz give 2.0
    // s, and a reported host sample location replaces both. Each transport value is set only when
    // its call succeeds, so the 120 and 4/4 locals are never reported after a failure.
    PositionInfo info;
    info.setTimeInSamples (renderedFrames);
    info.setTimeInSeconds ((double) renderedFrames / sampleRate);
    if (const AAX_ITransport* t = const_cast<GrwAAXEffect*> (this)->Transport())
    {
        double bpm = 120.0;
        if (t->GetCurrentTempo (&bpm) == AAX_SUCCESS)
            info.setBpm (bpm);
        int32_t numerator = 4, denominator = 4;
        if (t->GetCurrentMeter (&numerator, &denominator) == AAX_SUCCESS)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { numerator, denominator });
        bool playing = false;
        if (t->IsTransportPlaying (&playing) == AAX_SUCCESS)
            info.setIsPlaying (playing);
        int64_t location = 0;
        if (t->GetCurrentNativeSampleLocation (&location) == AAX_SUCCESS)
        {
            info.setTimeInSamples (location);
            info.setTimeInSeconds ((double) location / sampleRate);
        }
    }
    return info;
}

void GrwAAXEffect::process (const GrwAAXAlgorithmContext& context)
{
    const int numFrames = context.bufferLength != nullptr ? *context.bufferLength : 0;
    if (numFrames <= 0 || ! prepared)
        return;
    const bool bypassed = context.bypass != nullptr && *context.bypass != 0;

    AAX_CMidiStream* midiIn = context.midiIn != nullptr ? context.midiIn->GetNodeBuffer() : nullptr;
    const int scratchChannels = silentInput.getNumChannels();

    // The host block is split into slices of at most kMaxBlock frames, the size the processor and
    // the scratch buffer were prepared for. With a kMaxBlock of 512, 1000 frames run as 512 then
    // 488.
    for (int offset = 0; offset < numFrames; offset += kMaxBlock)
    {
        const int frames = juce::jmin (kMaxBlock, numFrames - offset);
        midiBuffer.clear();
        // Each slice scans the whole MIDI input and keeps only events stamped inside it, rebasing
        // them: stamp 600 in the slice at offset 512 lands at 88. Empty packets and packets longer
        // than 4 bytes are dropped.
        if (midiIn != nullptr && midiIn->mBuffer != nullptr)
            for (uint32_t i = 0; i < midiIn->mBufferSize; ++i)
            {
                const AAX_CMidiPacket& packet = midiIn->mBuffer[i];
                const int time = (int) packet.mTimestamp;
                if (time >= offset && time < offset + frames && packet.mLength > 0 && packet.mLength <= 4)
                    midiBuffer.addEvent (packet.mData, (int) packet.mLength, time - offset);
            }

        // Input channels are copied in and every other channel is cleared, so the processor never
        // sees leftovers from the previous slice.
        for (int ch = 0; ch < scratchChannels; ++ch)
        {
            if (ch < numInputs && context.inputChannels != nullptr && context.inputChannels[ch] != nullptr)
                silentInput.copyFrom (ch, 0, context.inputChannels[ch] + offset, frames);
            else
                silentInput.clear (ch, 0, frames);
        }
        // block wraps the scratch memory without copying. The processor renders in place, and its
        // first numOutputs channels become the host's output.
        juce::AudioBuffer<float> block (silentInput.getArrayOfWritePointers(), scratchChannels, frames);

        currentContext = &context;
        if (bypassed)
            processor->processBlockBypassed (block, midiBuffer);
        else
            processor->processBlock (block, midiBuffer);
        currentContext = nullptr;
        renderedFrames += frames;

        for (int ch = 0; ch < numOutputs; ++ch)
            if (context.outputChannels != nullptr && context.outputChannels[ch] != nullptr)
                std::memcpy (context.outputChannels[ch] + offset, block.getReadPointer (ch), sizeof (float) * (size_t) frames);

        // midiBuffer now holds what the processor left in it. Those events go out shifted back to
        // host time, and any longer than 4 bytes are dropped.
        if (context.midiOut != nullptr)
            for (const auto metadata : midiBuffer)
            {
                if (metadata.numBytes > 4)
                    continue;
                AAX_CMidiPacket packet;
                packet.mTimestamp = (uint32_t) (metadata.samplePosition + offset);
                packet.mLength = (uint32_t) metadata.numBytes;
                std::memcpy (packet.mData, metadata.data, (size_t) metadata.numBytes);
                context.midiOut->PostMIDIPacket (&packet);
            }
    }
}

void GrwAAXEffect::algorithmCallback (void* const instancesBegin[], const void* instancesEnd)
{
    // The host passes a range of context pointers. A context is skipped when it is null, lacks an
    // instance or prepared field, or its prepared value is 0.
    for (void* const* walk = instancesBegin; walk < (void* const*) instancesEnd; ++walk)
    {
        const auto* context = static_cast<const GrwAAXAlgorithmContext*> (*walk);
        if (context == nullptr || context->instance == nullptr || context->prepared == nullptr || *context->prepared == 0)
            continue;
        if (auto* effect = static_cast<GrwAAXEffect*> (*context->instance))
            effect->process (*context);
    }
}

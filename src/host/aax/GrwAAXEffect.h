#pragma once

#include "host/aax/AAX_CEffectParameters.h"
#include "host/aax/AAX_CParameter.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class GrwAudioProcessor;

// One instance of the instrument as an AAX host sees it: its parameters, its state chunks and
// the audio processing the algorithm callback hands it.
class GrwAAXEffect : public AAX_CEffectParameters,
                     private juce::AudioProcessorListener,
                     private juce::AudioPlayHead
{
public:
    static constexpr AAX_CTypeID kStateChunkID = 0x6A756365; // 'juce'
    static constexpr const char* kBypassID = "MasterBypassID";
    static constexpr int kMaxBlock = 1024;

    GrwAAXEffect();
    ~GrwAAXEffect() override;

    static AAX_IEffectParameters* Create();

    AAX_Result EffectInit() override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize (AAX_CTypeID id, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result TimerWakeup() override;

    GrwAudioProcessor& getProcessor() { return *processor; }

    // The bus layout of a stem format: the description offers a component exactly when the
    // processor takes the layouts of its two formats, and an instance sets those layouts.
    static juce::AudioChannelSet channelSetOf (AAX_EStemFormat format);

    // Renders one call of the algorithm for this instance.
    void process (const GrwAAXAlgorithmContext& context);

    // The host's algorithm entry: a list of instance contexts.
    static void algorithmCallback (void* const instancesBegin[], const void* instancesEnd);

    // Pumps the framework's message queue on the host's user-interface thread.
    static void pumpMessages();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    juce::Optional<PositionInfo> getPosition() const override;

    void prepareProcessor();
    void syncParametersFromProcessor();
    int indexOfID (AAX_CParamID id) const;

    std::unique_ptr<GrwAudioProcessor> processor;
    std::vector<juce::String> parameterIDs; // host ID of each processor parameter, by index
    mutable juce::MemoryBlock stateChunk;
    mutable std::mutex stateChunkLock;
    juce::MidiBuffer midiBuffer;
    juce::AudioBuffer<float> silentInput;
    std::atomic<bool> prepared { false };
    int numInputs = 0, numOutputs = 2;
    double sampleRate = 44100.0;
    int64_t renderedFrames = 0;
    const GrwAAXAlgorithmContext* currentContext = nullptr;
    static thread_local bool applyingHostValue;
};

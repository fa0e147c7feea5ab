#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace juce
{
class AudioProcessor;
}

class VKParam;
class MultiParamControl;
class VKAutomationControl;
class VKPluginExtAPI;
class VKInstrument;
class VKModControl;
class VKBendControl;

// The abstract parameter list: the parameter table, the tempo record, the host-transport fields,
// the MIDI-controller assignment table and the registry of range-bound controls shared by every
// instrument's list. It publishes the exposed parameters to the host.
class VKParameterList
{
public:
    static constexpr int numMidiSources = 132;

    VKParameterList (VKPluginExtAPI* api, VKInstrument* instrument);
    virtual ~VKParameterList();

    virtual void setParameter (int index, float value) = 0;
    virtual float getParameter (int index) = 0;
    virtual void initParams (juce::AudioProcessor& processor) = 0;
    virtual void initParamsThatNeedSR() = 0;
    virtual void beginParameterChangeGesture (int index) = 0;
    virtual void endParameterChangeGesture (int index) = 0;

    // Creates the host parameters of the exposed entries among 0..count - 1, in index order, and
    // hands them to the processor. Runs once, before the host sees any parameter.
    void registerParameters (juce::AudioProcessor& processor, int count);

    // Marks the controls that show parameter `index` dirty (its own and the range-bound ones),
    // except `sender`. Any thread; never blocks or allocates.
    void triggerControlUpdates (int index, VKAutomationControl* sender);

    int32_t preparedState = 0;
    bool isLoadingState = false;

    double bpm = 120.0;
    int32_t timeSigDenominator = 4;
    double sampleRate = 44100.0;
    double secondsPerFrame = 1.0 / 44100.0;
    double beatsPerFrame = 2.0 / 44100.0;
    double beatsPerSecond = 2.0;
    double beatsPerMillisecond = 0.002;
    // Where host-following clocks start, in quarter notes.
    double startPosition = 0.0;

    bool isHostPlaying = false;
    double lastHostPosition = 0.0;

    std::unique_ptr<MultiParamControl> multiParamControl;
    // Entry i is parameter i; the instrument's list allocates and fills it.
    std::unique_ptr<VKParam*[]> params;
    int32_t numParamEntries = 0;

    int32_t midiControllerMap[numMidiSources];
    int32_t learnParameter = -1;
    juce::String defaultAuthor;

    // The modulation and bend distributors join with the modulation controls.
    VKModControl* modControl = nullptr;
    VKBendControl* bendControl = nullptr;

    VKPluginExtAPI* pluginAPI = nullptr;
    VKInstrument* instrument = nullptr;

protected:
    // Gives the list a table of `count` empty entries.
    void allocateParams (int count);
};

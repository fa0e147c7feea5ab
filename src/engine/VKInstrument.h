#pragma once

#include "core/VKMidiEvent.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <atomic>

class VKSamplePool;
class VKPluginExtAPI;
class VKControlModule;
class VKConfigurator;
class SwitchableAmpProcessor;
class VKFxModuleV1;

// The instrument engine: takes the block's MIDI as queued events and renders its voices at the
// engine rate. This first version plays a plain decaying tone per note so the whole signal path
// can be heard and tested; the sampled voices replace it.
class VKInstrument
{
public:
    static constexpr int maxEventsPerBlock = 4096;
    static constexpr int maxChunk = 512;

    VKInstrument (int numChannels, bool streaming, int streamBufferSize, VKSamplePool* pool,
                  VKPluginExtAPI* api, const int32_t* midiChannelTable, int numComplementaryVoices);
    ~VKInstrument();

    void setSampleRate (double rate);
    double getSampleRate() const { return sampleRate; }

    // Audio thread. Events beyond the preallocated capacity are dropped rather than allocating.
    void addMidiEvent (const VKMidiEvent& event);
    void clearMidiEvents() { numEvents = 0; }
    int getNumMidiEvents() const { return numEvents; }
    const VKMidiEvent& getMidiEvent (int i) const { return events[(size_t) i]; }

    // Renders numFrames into the two channels (added to nothing: the buffers are overwritten).
    void render (float* left, float* right, int numFrames);

    void reset();

    juce::MidiBuffer& getMidiOutput() { return midiOutput; }

    int getStreamBufferSize() const { return streamBufferSize; }
    int getNumChannels() const { return numChannels; }

    VKControlModule* controlModule = nullptr;
    VKConfigurator* configurator = nullptr;
    SwitchableAmpProcessor* ampModule = nullptr;
    VKFxModuleV1* fxModule = nullptr;
    juce::String currentDBName;

    std::atomic<int> resetCount { 0 };

private:
    struct Tone
    {
        int note = -1;
        float phase = 0.0f, increment = 0.0f, level = 0.0f, decay = 0.0f;
        bool releasing = false;
    };

    void handleEvent (const VKMidiEvent& e, int frame);
    static constexpr int numTones = 16;

    int numChannels;
    int streamBufferSize;
    VKSamplePool* samplePool;
    VKPluginExtAPI* pluginAPI;
    const int32_t* midiChannelTable;
    double sampleRate = 44100.0;

    std::vector<VKMidiEvent> events;
    int numEvents = 0;
    juce::MidiBuffer midiOutput;
    Tone tones[numTones];
    int nextTone = 0;
};

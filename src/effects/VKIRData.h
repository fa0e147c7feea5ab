#pragma once

#include "amp/VKRBJBiquad.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <mutex>

// One impulse response of the reverb with the versions its settings call for: the decoded file,
// a room-sized one and the two shelved ones, all behind the same stretch of silence, so that a
// pre-delay is only a choice of where the view starts. Never touched by the audio thread.
class VKIRData
{
public:
    // An embedded response: decoded when its frames are first needed (decode), once per process
    // while any reverb holds it, and shared read-only (`decoded` refers to the shared frames).
    VKIRData (const char* data, int byteCount, int maxPreDelaySamples);
    // An empty impulse response (a user file is read into it with init).
    explicit VKIRData (int maxPreDelaySamples);

    // Decodes at most maxFrames frames of the reader (all when negative).
    void init (juce::AudioFormatReader* reader, juce::int64 maxFrames = -1);

    void setRoomSize (int size);
    void applyRoomSizing();
    void applyLSFilter (BiquadFilter* shelf);
    void applyHSFilter (BiquadFilter* shelf);
    void setFilterStatus (BiquadFilter* lowShelf, bool bassOn, BiquadFilter* highShelf, bool trebleOn);
    void setFilterCoeff (BiquadFilter* lowShelf, BiquadFilter* highShelf, bool bassChanged);

    // A view (no copy) of the buffer the current state calls for, from frame `offset` on.
    void getProcessedAudioBuffer (juce::AudioBuffer<float>& out, int offset);

    // An embedded response's frames, decoded now if they were not yet; any thread but the audio
    // thread.
    void decode();

    int getNumFrames() { decode(); return decoded.getNumSamples() - maxPreDelaySamples; }
    bool isEmpty() { decode(); return decoded.getNumSamples() <= maxPreDelaySamples; }
    // Without decoding: an embedded response still to be decoded has frames.
    bool hasNoFrames() const noexcept { return embeddedData == nullptr && decoded.getNumSamples() <= maxPreDelaySamples; }

    // Read-only once decoded: the reshaped versions are made beside it.
    juce::AudioBuffer<float> decoded, bassShelved, trebleShelved, sized;
    juce::String name;
    float sampleRate = 44100.0f;
    int maxPreDelaySamples;
    int preDelaySamples = 0;
    int roomSize = 100;
    bool bassApplied = false;
    bool trebleApplied = false;
    int lastShelf = 0;

private:
    std::shared_ptr<const VKIRData> sharedDecoding; // the embedded response's frames, when shared
    const char* embeddedData = nullptr;
    int embeddedBytes = 0;
    std::once_flag decodeOnce;
    juce::AudioBuffer<float>& base() noexcept { return roomSize == 100 ? decoded : sized; }
    void ensureShape (juce::AudioBuffer<float>& b);
    void runShelf (BiquadFilter* shelf, juce::AudioBuffer<float>& source, juce::AudioBuffer<float>& destination);
};

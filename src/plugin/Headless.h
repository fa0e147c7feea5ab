#pragma once

#include "plugin/PluginProcessor.h"

#include <memory>

// Building an instance without a host: the render tool, the tests, the benchmarks and the
// fuzzers construct the processor exactly as a host does, under a product home of their own.
namespace GrwHeadless
{
// Points the product's folders at `root` for this process (GRW_HOME) and runs the set-up step
// there (folders, initial settings, shipped content), keeping anything that already exists.
bool useHome (const juce::File& root, juce::String& errorText);

// A fresh temporary product home, removed again when the object goes away.
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome();
    ~ScopedTemporaryHome();

    const juce::File& getRoot() const { return root; }
    bool isValid() const { return valid; }
    const juce::String& getError() const { return error; }

private:
    juce::File root;
    juce::String previousHome;
    bool hadPreviousHome = false;
    bool valid = false;
    juce::String error;
};

// Blocks until the instance's sample-database load has ended (or the time-out passed).
bool waitUntilLoaded (GrwAudioProcessor& processor, int timeoutMs = 60000);

// How a host plays an instance: offline, as fast as it renders (a bounce), or live, in real time
// on an audio thread of its own.
enum class Playback
{
    offline,
    live
};

// Constructs a processor, waits for its first database load and prepares it for `playback`
// (offline by default, the way a host bounces a track).
std::unique_ptr<GrwAudioProcessor> createProcessor (double sampleRate, int blockSize,
                                                    Playback playback = Playback::offline);
} // namespace GrwHeadless

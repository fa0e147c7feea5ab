#include "plugin/Headless.h"

#include "plugin/UserContent.h"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace GrwHeadless
{
bool useHome (const juce::File& root, juce::String& errorText)
{
    if (! root.isDirectory() && ! root.createDirectory())
    {
        errorText = "Cannot create the folder " + root.getFullPathName();
        return false;
    }
    ::setenv ("GRW_HOME", root.getFullPathName().toRawUTF8(), 1);
    return GrwInstall::installUserContent (errorText);
}

ScopedTemporaryHome::ScopedTemporaryHome()
{
    if (const char* previous = std::getenv ("GRW_HOME"))
    {
        hadPreviousHome = true;
        previousHome = previous;
    }
    root = juce::File::createTempFile ("grw-home");
    valid = useHome (root, error);
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    root.deleteRecursively();
    if (hadPreviousHome)
        ::setenv ("GRW_HOME", previousHome.toRawUTF8(), 1);
    else
        ::unsetenv ("GRW_HOME");
}

bool waitUntilLoaded (GrwAudioProcessor& processor, int timeoutMs)
{
    const auto start = juce::Time::getMillisecondCounter();
    while (processor.isThreadRunning())
    {
        if ((int) (juce::Time::getMillisecondCounter() - start) > timeoutMs)
            return false;
        // Fine steps: a second instance is ready within a few milliseconds, and the time it took
        // is measured by this wait.
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    return true;
}

std::unique_ptr<GrwAudioProcessor> createProcessor (double sampleRate, int blockSize)
{
    auto processor = std::make_unique<GrwAudioProcessor>();
    waitUntilLoaded (*processor);
    processor->enableAllBuses();
    // Headless callers render as fast as they can, like a host's offline bounce: streamed voices
    // then wait for their data instead of playing what the disk has not delivered yet.
    processor->setNonRealtime (true);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace GrwHeadless

#include "plugin/Headless.h"

#include "plugin/UserContent.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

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

// A new, empty folder of this process's own in the temporary folder. Processes started in the same
// instant can draw the same "random" name (their generators seed from the clock and, with address
// randomisation off as under the sanitizers, the same addresses), so the name carries the process id
// and the folder is made exclusively: a name another process took is never shared, only redrawn.
static juce::File makeOwnTemporaryFolder (const juce::String& ending, juce::String& errorText)
{
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    if (const auto made = temp.createDirectory(); made.failed())
    {
        errorText = "Cannot create the folder " + temp.getFullPathName() + ": " + made.getErrorMessage();
        return {};
    }
    // The process id also goes into the generator, so the temporary files this process names
    // later differ from a sibling's.
    auto& random = juce::Random::getSystemRandom();
    random.combineSeed ((juce::int64) ::getpid());
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        const auto folder = temp.getChildFile ("temp_" + juce::String::toHexString ((int) ::getpid()) + "_"
                                               + juce::String::toHexString (random.nextInt()))
                                .withFileExtension (ending);
        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) == 0)
            return folder;
        if (errno != EEXIST)
        {
            errorText = "Cannot create the folder " + folder.getFullPathName() + ": " + juce::String (std::strerror (errno));
            return {};
        }
    }
    errorText = "Cannot find a free folder name in " + temp.getFullPathName();
    return {};
}

ScopedTemporaryHome::ScopedTemporaryHome()
{
    if (const char* previous = std::getenv ("GRW_HOME"))
    {
        hadPreviousHome = true;
        previousHome = previous;
    }
    root = makeOwnTemporaryFolder ("grw-home", error);
    valid = root != juce::File() && useHome (root, error);
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    if (root != juce::File())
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

std::unique_ptr<GrwAudioProcessor> createProcessor (double sampleRate, int blockSize, Playback playback)
{
    auto processor = std::make_unique<GrwAudioProcessor>();
    waitUntilLoaded (*processor);
    processor->enableAllBuses();
    // Offline, headless callers render as fast as they can, like a host's bounce: streamed voices
    // then wait for their data instead of playing what the disk has not delivered yet.
    processor->setNonRealtime (playback == Playback::offline);
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}
} // namespace GrwHeadless

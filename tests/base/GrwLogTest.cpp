/*
 * Checks the logger from the outside: error lines always appear, info lines only when verbose is
 * on, nothing reaches standard output, and lines posted from audio threads are queued without
 * allocating until drain writes them. GrwLogCapture collects the written lines, and Redirect swaps
 * a standard descriptor for a file so the raw bytes can be compared. The audio-thread tests depend
 * on the order post, then drain: nothing posted is seen before drain, and a full queue makes post
 * return false and drain add a count of dropped lines.
 */
#include "base/GrwLog.h"
#include "support/AllocationCounter.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Capture = GrwLogCapture;

// Points a standard stream's descriptor at a file for the object's life.
struct Redirect
{
    // saved holds a duplicate of the original descriptor so the destructor can put it back, and
    // target remembers which descriptor to restore.
    Redirect (int fd, const juce::File& to) : target (fd), saved (::dup (fd))
    {
        // Flushing first keeps bytes already buffered for the old destination out of the file.
        std::fflush (nullptr);
        const int file = ::open (to.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2 (file, fd);
        ::close (file);
    }
    ~Redirect()
    {
        // Flushing again moves lines buffered during the redirect into the file before the
        // descriptor is restored.
        std::fflush (nullptr);
        ::dup2 (saved, target);
        ::close (saved);
    }
    const int target, saved;
};
} // namespace

TEST (GrwLog, ErrorsAlwaysInfoOnlyWhenAskedFor)
{
    const Capture capture;
    GrwLog::setVerbose (false);
    GrwLog::info ("quiet");
    GrwLog::error ("loud");
    GrwLog::setVerbose (true);
    GrwLog::info ("asked for");
    EXPECT_EQ (Capture::lines(), juce::StringArray ({ "loud", "asked for" }));
}

// The product's lines never reach standard output, where a plug-in would write into its host's
// and a tool into its results.
TEST (GrwLog, WritesToStandardErrorOnly)
{
    const juce::TemporaryFile out, err;
    {
        const Redirect toOut (STDOUT_FILENO, out.getFile()), toErr (STDERR_FILENO, err.getFile());
        GrwLog::error ("a line for stderr");
        // post only queues the line, so drain must run before the redirects end. The value 3.0
        // comes out as "3".
        GrwLog::post (GrwLog::Level::error, "from the audio thread", 3.0);
        GrwLog::drain();
    }
    EXPECT_EQ (out.getFile().getSize(), 0);
    EXPECT_EQ (err.getFile().loadFileAsString(),
               "Vornak Metal Grimward: a line for stderr\nVornak Metal Grimward: from the audio thread 3\n");
}

TEST (GrwLog, AudioThreadLinesWaitForTheDrainAllocationFree)
{
    const Capture capture;
    GrwLog::setVerbose (true);

    const std::string longText (300, 'x');
    // The scope opens after longText is built, so the zero count covers the three posts alone.
    AllocationCounter::Scope scope;
    const bool posted = GrwLog::post (GrwLog::Level::info, "voice stolen at frame", 128.0)
                        && GrwLog::post (GrwLog::Level::info, "level", 0.25)
                        && GrwLog::post (GrwLog::Level::info, longText.c_str());
    const auto counts = scope.stop();
    EXPECT_TRUE (posted);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_TRUE (Capture::lines().isEmpty()) << "written before a drain";

    GrwLog::drain();
    ASSERT_EQ (Capture::lines().size(), 3);
    EXPECT_EQ (Capture::lines()[0], "voice stolen at frame 128");
    EXPECT_EQ (Capture::lines()[1], "level 0.25");
    // The 300-character text comes out exactly maxQueuedText characters long, so post truncates it
    // to a fixed-size slot.
    EXPECT_EQ (Capture::lines()[2].length(), GrwLog::maxQueuedText) << "long texts are cut, not overrun";

    GrwLog::setVerbose (false);
    // With verbose off, post refuses info lines and returns false, while error lines are still
    // accepted.
    EXPECT_FALSE (GrwLog::post (GrwLog::Level::info, "not asked for"));
    EXPECT_TRUE (GrwLog::post (GrwLog::Level::error, "always"));
    GrwLog::drain();
    EXPECT_EQ (Capture::lines()[3], "always");
}

// Several instances' audio threads post at once; when the queue is full the line is dropped (the
// audio thread never waits) and the drain says how many went.
TEST (GrwLog, ManyAudioThreadsAndAFullQueue)
{
    const Capture capture;
    GrwLog::setVerbose (true);
    constexpr int threads = 4, perThread = 50;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t)
        posters.emplace_back ([t] {
            for (int i = 0; i < perThread; ++i)
                GrwLog::post (GrwLog::Level::info, "thread", (double) (t * 1000 + i));
        });
    for (auto& p : posters)
        p.join();
    GrwLog::drain();
    ASSERT_EQ (Capture::lines().size(), threads * perThread);
    for (int t = 0; t < threads; ++t)
    {
        // Each thread's lines keep their order.
        int last = -1;
        for (const auto& line : Capture::lines())
        {
            // Each value carries its thread as value / 1000 and its sequence as value % 1000;
            // thread 2's fifth line carries 2004.
            const int value = line.fromFirstOccurrenceOf (" ", false, false).getIntValue();
            if (value / 1000 == t)
            {
                EXPECT_GT (value, last);
                last = value;
            }
        }
    }

    Capture::lines().clear();
    int accepted = 0;
    for (int i = 0; i < 1000; ++i)
        accepted += GrwLog::post (GrwLog::Level::info, "flood") ? 1 : 0;
    EXPECT_LT (accepted, 1000);
    GrwLog::drain();
    ASSERT_EQ (Capture::lines().size(), accepted + 1);
    // Drain appends one summary line after the accepted ones; with 600 accepted, it reads "400
    // diagnostic lines from the audio thread were dropped".
    EXPECT_EQ (Capture::lines()[accepted], juce::String (1000 - accepted) + " diagnostic lines from the audio thread were dropped");
}

// Writes the start-up state documents of the triode stages:
//   grw-gen-amp-states --out <folder> --documents <n,n,...>
// Each stage kind is built at 44100, 48000, 88200 and 96000 Hz, settled from zero waves with zero
// input and described as "temp_binary_data_<number>". --documents names the numbers the build
// embeds; any difference from what the kinds make is an error.
#include "amp/wdf/AmpStateKinds.h"
#include "core/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

// The documents are what this tool makes: the stages it builds start from zero waves.
juce::String AmpStates::embeddedDocument (int) { return {}; }

namespace
{
struct Job
{
    const AmpStates::Kind* kind;
    double sampleRate;
    AmpStates::Document document;
};
} // namespace

int main (int argc, char** argv)
{
    juce::String outFolder, expected;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const juce::String option (argv[i]);
        if (option == "--out")
            outFolder = argv[i + 1];
        else if (option == "--documents")
            expected = argv[i + 1];
    }
    if (outFolder.isEmpty())
    {
        std::fprintf (stderr, "usage: grw-gen-amp-states --out <folder> [--documents <n,n,...>]\n");
        return 2;
    }

    std::vector<Job> jobs;
    for (const auto& kind : AmpStates::kinds())
        for (double rate : AmpStates::documentRates)
            jobs.push_back ({ &kind, rate, {} });

    juce::Array<int> made;
    for (const auto& job : jobs)
        made.addUsingDefaultSort (AmpStates::chooseDocument (job.sampleRate, job.kind->documents));
    if (expected.isNotEmpty())
    {
        juce::Array<int> wanted;
        for (const auto& number : juce::StringArray::fromTokens (expected, ",", {}))
            wanted.addUsingDefaultSort (number.getIntValue());
        if (wanted != made)
        {
            juce::StringArray madeText;
            for (int number : made)
                madeText.add (juce::String (number));
            std::fprintf (stderr, "grw-gen-amp-states: the stage kinds make documents %s, the build expects %s\n",
                          madeText.joinIntoString (",").toRawUTF8(), expected.toRawUTF8());
            return 1;
        }
    }

    // Every document is independent of the others, so they settle side by side.
    std::atomic<size_t> next { 0 };
    const auto work = [&]
    {
        for (size_t j; (j = next++) < jobs.size();)
            jobs[j].document = AmpStates::makeDocument (*jobs[j].kind, jobs[j].sampleRate);
    };
    std::vector<std::thread> threads;
    const auto numThreads = std::min<size_t> (jobs.size(), std::max (1u, std::min (4u, std::thread::hardware_concurrency())));
    for (size_t t = 0; t < numThreads; ++t)
        threads.emplace_back (work);
    for (auto& t : threads)
        t.join();

    const juce::File folder (outFolder);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "grw-gen-amp-states: cannot create %s\n", outFolder.toRawUTF8());
        return 1;
    }
    for (const auto& job : jobs)
    {
        const auto file = folder.getChildFile ("temp_binary_data_" + juce::String (job.document.number));
        const auto error = GrwFiles::writeAtomically (file, job.document.text);
        if (error.isNotEmpty())
        {
            std::fprintf (stderr, "grw-gen-amp-states: %s\n", error.toRawUTF8());
            return 1;
        }
    }
    return 0;
}

// Writes the start-up state documents of the triode stages:
//   grw-gen-amp-states --out <folder> --documents <n,n,...>
// Each stage kind is built at 44100, 48000, 88200 and 96000 Hz, settled from zero waves with zero
// input and described as "temp_binary_data_<number>". --documents names the numbers the build
// embeds; any difference from what the kinds make is an error.
#include "CommandLine.h"

#include "amp/wdf/AmpStateKinds.h"
#include "base/AtomicFile.h"

#include <algorithm>
#include <atomic>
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
    constexpr const char* toolName = "grw-gen-amp-states";
    juce::File folder;
    juce::String expected;
    GrwTool::CommandLine commandLine (toolName, "Settles every triode stage kind at each document rate and writes its start-up state documents.");
    commandLine.addFile ("--out", "FOLDER", folder, "folder the documents go to");
    commandLine.addText ("--documents", "N,N,...", expected, "the document numbers the build expects; any difference is an error");
    commandLine.require ("--out");
    const auto outcome = commandLine.parse (argc, argv);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    juce::Array<int> wanted;
    for (const auto& number : juce::StringArray::fromTokens (expected, ",", {}))
    {
        juce::int64 n = 0;
        if (! GrwTool::parseInteger (number, n) || n < 0 || n > 9999)
            return GrwTool::CommandLine::exitCodeFor (
                commandLine.usageError ("--documents " + expected + ": expected whole numbers from 0 to 9999, separated by commas"));
        wanted.addUsingDefaultSort ((int) n);
    }

    if (const auto why = GrwTool::createFolder (folder); why.isNotEmpty())
    {
        GrwTool::printCannot (toolName, "create", folder, why);
        return GrwTool::exitFailure;
    }

    std::vector<Job> jobs;
    for (const auto& kind : AmpStates::kinds())
        for (double rate : AmpStates::documentRates)
            jobs.push_back ({ &kind, rate, {} });

    juce::Array<int> made;
    for (const auto& job : jobs)
        made.addUsingDefaultSort (AmpStates::chooseDocument (job.sampleRate, job.kind->documents));
    if (expected.isNotEmpty() && wanted != made)
    {
        juce::StringArray madeText;
        for (int number : made)
            madeText.add (juce::String (number));
        GrwTool::printError (toolName, "the stage kinds make documents " + madeText.joinIntoString (",") + ", the build expects " + expected);
        return GrwTool::exitFailure;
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

    for (const auto& job : jobs)
    {
        const auto file = folder.getChildFile ("temp_binary_data_" + juce::String (job.document.number));
        const auto error = GrwFiles::writeAtomically (file, job.document.text);
        if (error.isNotEmpty())
        {
            GrwTool::printError (toolName, error);
            return GrwTool::exitFailure;
        }
    }
    return GrwTool::exitOk;
}

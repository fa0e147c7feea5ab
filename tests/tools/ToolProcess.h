#pragma once

#include <juce_core/juce_core.h>

namespace tooltest
{
struct ToolRun
{
    int exitCode = -1;
    juce::String out, err;
};

// Runs `command` (the program and its arguments) through a shell that first runs `setUp`
// (environment, limits), with stdout and stderr kept apart. The tests wait for every tool to end
// (-1: no time limit of their own); one that hangs ends at the test runner's limit.
inline ToolRun run (const juce::String& setUp, const juce::StringArray& command)
{
    const juce::TemporaryFile errFile;
    juce::StringArray shell { "/bin/sh", "-c", setUp + "\nexec \"$@\" 2>\"$0\"", errFile.getFile().getFullPathName() };
    shell.addArray (command);
    ToolRun result;
    juce::ChildProcess process;
    if (! process.start (shell, juce::ChildProcess::wantStdOut))
        return result;
    result.out = process.readAllProcessOutput();
    process.waitForProcessToFinish (-1);
    result.exitCode = (int) process.getExitCode();
    result.err = errFile.getFile().loadFileAsString();
    return result;
}
} // namespace tooltest

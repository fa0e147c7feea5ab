#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace GrwTool
{
// The application frame of our windowed tools: once the message loop runs it calls the tool and
// quits with the exit code it returns. A negative code keeps the loop running; the tool then
// quits by itself later.
class ToolApplication : public juce::JUCEApplicationBase
{
public:
    using Run = std::function<int (const juce::StringArray&)>;

    ToolApplication (juce::String name, Run tool, std::function<void()> atShutdown = {})
        : applicationName (std::move (name)), runTool (std::move (tool)), onShutdown (std::move (atShutdown))
    {
    }

    const juce::String getApplicationName() override { return applicationName; }
    const juce::String getApplicationVersion() override { return "3.5.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void shutdown() override
    {
        if (onShutdown)
            onShutdown();
    }

    void initialise (const juce::String&) override
    {
        const int result = runTool (getCommandLineParameterArray());
        if (result < 0)
            return;
        setApplicationReturnValue (result);
        quit();
    }

private:
    juce::String applicationName;
    Run runTool;
    std::function<void()> onShutdown;
};
} // namespace GrwTool

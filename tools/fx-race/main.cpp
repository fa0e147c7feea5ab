// grw-fx-race: a workout of the effects page for the race checker. The editor opens on the
// effects page with GL on while an audio thread plays the demo library in real time; the pages
// are switched, the units toggled and the GL layer cycled for the given time.
//
//   grw-fx-race [--seconds 60] [--switch-ms 150]
//
// Needs a display (Xvfb will do) and the product's folders ($GRW_HOME or the user's). Built with
// -DGRW_TSAN=ON it is the manual race check of docs/race-check.md.

#include "CommandLine.h"
#include "ToolApplication.h"
#include "FxShots.h"

#include "plugin/Headless.h"
#include "plugin/UserContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
constexpr const char* toolName = "grw-fx-race";

int run (const juce::StringArray& args)
{
    double seconds = 60.0, switchMs = 150.0;
    GrwTool::CommandLine commandLine (toolName, "Switches the effects page's pages with GL on while audio plays "
                                                "(needs a display; Xvfb will do)");
    commandLine.addNumber ("--seconds", "SECONDS", seconds, 1.0, 3600.0, "how long to switch (default 60)");
    commandLine.addNumber ("--switch-ms", "MS", switchMs, 10.0, 10000.0, "time on each page (default 150)");
    juce::StringArray arguments (args);
    arguments.insert (0, toolName);
    const auto outcome = commandLine.parse (arguments);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    juce::String error;
    if (! GrwInstall::installUserContent (error))
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }
    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);
    if (! GrwFxShots::switchPages (processor, seconds, (int) switchMs))
    {
        GrwTool::printError (toolName, "the editor has no effects page");
        return GrwTool::exitFailure;
    }
    return GrwTool::exitOk;
}
} // namespace

class FxRaceApplication : public GrwTool::ToolApplication
{
public:
    FxRaceApplication() : ToolApplication (toolName, run) {}
};

START_JUCE_APPLICATION (FxRaceApplication)

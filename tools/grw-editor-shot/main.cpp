// grw-editor-shot: pictures of the editor's pages and pop-ups, for a person to look at.
//
//   grw-editor-shot --page main [--out main.png]
//   grw-editor-shot --popup alert|message|window|menu|tooltip [--out NAME.png]
//   grw-editor-shot --measure [--seconds 10]
//
// Needs a display (Xvfb will do). The processor uses the product's folders ($GRW_HOME or the
// user's). --measure opens the editor and reports the time to its first paint and the CPU the
// process uses while the window sits idle. Unknown names and options fail with exit code 2.

#include "CommandLine.h"
#include "EditorShots.h"

#include "core/AtomicFile.h"
#include "core/Headless.h"
#include "core/Installation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace
{
constexpr const char* toolName = "grw-editor-shot";

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

// Holds the editor on the desktop and notes when the first complete paint went through it.
struct PaintWatcher : juce::Component
{
    void paintOverChildren (juce::Graphics&) override
    {
        if (firstPaint == 0.0)
            firstPaint = juce::Time::getMillisecondCounterHiRes();
    }
    double firstPaint = 0.0;
};

// Opens the editor, notes the time to its first paint, then lets the application's own message
// loop run idle (blocking as a host's does) and reports the CPU the process used meanwhile.
class Measurement : private juce::Timer
{
public:
    Measurement (double secondsToMeasure) : seconds (secondsToMeasure)
    {
        GrwHeadless::waitUntilLoaded (processor);
        const double opened = juce::Time::getMillisecondCounterHiRes();
        editor.reset (processor.createEditorIfNeeded());
        host.setSize (editor->getWidth(), editor->getHeight());
        host.addAndMakeVisible (*editor);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        while (host.firstPaint == 0.0 && juce::Time::getMillisecondCounterHiRes() - opened < 10000.0)
            GrwShots::pump (1);
        std::printf ("open to first paint: %.1f ms\n", host.firstPaint - opened);
        startTimer (500); // let start-up work settle first
    }

    ~Measurement() override
    {
        host.removeChildComponent (editor.get());
        processor.editorBeingDeleted (editor.get());
    }

private:
    void timerCallback() override
    {
        if (cpuAtStart < 0.0)
        {
            cpuAtStart = processCpuSeconds();
            wallAtStart = juce::Time::getMillisecondCounterHiRes();
            startTimer ((int) (seconds * 1000.0));
            return;
        }
        stopTimer();
        const double cpu = processCpuSeconds() - cpuAtStart;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallAtStart) / 1000.0;
        std::printf ("idle CPU with the window open: %.2f %% of one core over %.1f s\n", 100.0 * cpu / wall, wall);
        juce::JUCEApplicationBase::quit();
    }

    GrwAudioProcessor processor;
    PaintWatcher host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    double seconds;
    double cpuAtStart = -1.0, wallAtStart = 0.0;
};

std::unique_ptr<Measurement> measurement;

int run (const juce::StringArray& args)
{
    juce::String page, popup;
    juce::File out;
    bool measuring = false;
    double seconds = 10.0;
    GrwTool::CommandLine commandLine (toolName, "Pictures of the editor's pages and pop-ups (needs a display; Xvfb will do),\n"
                                                "or with --measure the time to the first paint and the idle CPU.");
    commandLine.addText ("--page", "NAME", page, "the page to draw");
    commandLine.addText ("--popup", "NAME", popup, "the pop-up to draw");
    commandLine.addFile ("--out", "FILE", out, "PNG file to write (default: NAME.png)");
    commandLine.addFlag ("--measure", measuring, "open the editor and report its first paint and idle CPU");
    commandLine.addNumber ("--seconds", "SECONDS", seconds, 1.0, 3600.0, "how long --measure watches the idle window (default 10)");
    juce::StringArray arguments (args);
    arguments.insert (0, toolName);
    const auto outcome = commandLine.parse (arguments);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    const GrwShots::Shot* shot = nullptr;
    if (! measuring)
    {
        const juce::String kind = popup.isNotEmpty() ? "popup" : "page";
        const auto name = popup.isNotEmpty() ? popup : page;
        if (page.isNotEmpty() && popup.isNotEmpty())
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError ("--page and --popup exclude each other"));
        shot = GrwShots::find (kind, name);
        if (shot == nullptr)
        {
            juce::StringArray known;
            for (const auto& s : GrwShots::registry())
                known.add ("--" + s.kind + " " + s.name);
            const auto problem = name.isEmpty() ? juce::String ("give --page, --popup or --measure")
                                                : "--" + kind + " " + name + ": no such " + kind;
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError (problem + "; known: " + known.joinIntoString (", ")));
        }
        if (out == juce::File())
            out = juce::File::getCurrentWorkingDirectory().getChildFile (name + ".png");
    }

    // The picture's file is opened before the slow work, so a bad path fails at once.
    std::optional<GrwFiles::AtomicFileWriter> output;
    std::unique_ptr<juce::OutputStream> stream;
    if (! measuring)
    {
        output.emplace (out);
        stream = output->createStream();
        if (stream == nullptr)
        {
            GrwTool::printError (toolName, output->getError());
            return GrwTool::exitFailure;
        }
    }

    juce::String error;
    if (! GrwInstall::installUserContent (error))
    {
        GrwTool::printError (toolName, error);
        return GrwTool::exitFailure;
    }

    if (measuring)
    {
        measurement = std::make_unique<Measurement> (seconds);
        return -1; // the application's loop runs on; the measurement quits it
    }

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);

    const auto image = shot->make (processor);
    if (! image.isValid())
    {
        GrwTool::printError (toolName, "cannot draw the " + shot->kind + " " + shot->name);
        return GrwTool::exitFailure;
    }
    juce::PNGImageFormat().writeImageToStream (image, *stream);
    stream.reset();
    const auto writeError = output->commit();
    if (writeError.isNotEmpty())
    {
        GrwTool::printError (toolName, writeError);
        return GrwTool::exitFailure;
    }
    std::printf ("%s (%d x %d)\n", out.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return GrwTool::exitOk;
}
} // namespace

class EditorShotApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return toolName; }
    const juce::String getApplicationVersion() override { return "3.5.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}
    void shutdown() override { measurement.reset(); }

    void initialise (const juce::String&) override
    {
        const int result = run (getCommandLineParameterArray());
        if (result < 0)
            return;
        setApplicationReturnValue (result);
        quit();
    }
};

START_JUCE_APPLICATION (EditorShotApplication)

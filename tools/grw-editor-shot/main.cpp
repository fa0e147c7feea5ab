// grw-editor-shot: pictures of the editor's pages and pop-ups, for a person to look at.
//
//   grw-editor-shot --page main [--out main.png]
//   grw-editor-shot --popup alert|message|window|menu|tooltip [--out NAME.png]
//   grw-editor-shot --measure [--seconds 10]
//
// Needs a display (Xvfb will do). The processor uses the product's folders ($GRW_HOME or the
// user's). --measure opens the editor and reports the time to its first paint and the CPU the
// process uses while the window sits idle. Unknown names and options fail with exit code 2.

#include "EditorShots.h"

#include "core/Headless.h"
#include "core/Installation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>

#include <cstdio>

namespace
{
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
    juce::String kind, name, out;
    bool measuring = false;
    double seconds = 10.0;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--page" || a == "--popup") && hasValue) { kind = a.substring (2); name = args[++i]; }
        else if (a == "--out" && hasValue) out = args[++i];
        else if (a == "--seconds" && hasValue) seconds = juce::jmax (1.0, args[++i].getDoubleValue());
        else if (a == "--measure") measuring = true;
        else
        {
            std::fprintf (stderr, "grw-editor-shot: unknown option %s\n", a.toRawUTF8());
            return 2;
        }
    }

    const GrwShots::Shot* shot = nullptr;
    if (! measuring)
    {
        shot = GrwShots::find (kind, name);
        if (shot == nullptr)
        {
            std::fprintf (stderr, "grw-editor-shot: no %s named \"%s\"; known:", kind.isEmpty() ? "picture" : kind.toRawUTF8(),
                          name.toRawUTF8());
            for (const auto& s : GrwShots::registry())
                std::fprintf (stderr, " --%s %s", s.kind.toRawUTF8(), s.name.toRawUTF8());
            std::fprintf (stderr, "\n");
            return 2;
        }
    }

    juce::String error;
    if (! GrwInstall::installUserContent (error))
    {
        std::fprintf (stderr, "grw-editor-shot: %s\n", error.toRawUTF8());
        return 1;
    }

    if (measuring)
    {
        measurement = std::make_unique<Measurement> (seconds);
        return -1; // the application's loop runs on; the measurement quits it
    }

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);

    const auto image = shot->make (processor);
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out.isNotEmpty() ? out : name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    if (! image.isValid() || ! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, stream))
    {
        std::fprintf (stderr, "grw-editor-shot: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }
    std::printf ("%s (%d x %d)\n", file.getFullPathName().toRawUTF8(), image.getWidth(), image.getHeight());
    return 0;
}
} // namespace

class EditorShotApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "grw-editor-shot"; }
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

// grw-editor-shot: pictures of the editor's pages and pop-ups, for a person to look at.
//
//   grw-editor-shot --page main [--out main.png]
//   grw-editor-shot --page kit --view controls|white|keyboard1|keyboard2|keyboard3|gl [--out NAME.png]
//   grw-editor-shot --popup alert|message|window|menu|tooltip [--out NAME.png]
//   grw-editor-shot --measure [--seconds 10]
//   grw-editor-shot --page kit --view VIEW --measure [--notes] [--spinner] [--seconds 10]
//
// Needs a display (Xvfb will do). The processor uses the product's folders ($GRW_HOME or the
// user's). --measure opens the editor (or the kit page's view) and reports the time to its first
// paint and the CPU the process and its busiest threads use while the window sits idle; with
// --notes an audio thread plays the processor in real time while notes are held, and the page's
// repaints are counted (without it no note is held); --spinner keeps the kit's busy spinner
// running; the gl view measures with its GL layer on. Unknown names and options fail with exit
// code 2.

#include "EditorShots.h"
#include "KitPage.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKSpinner.h"

#include "core/Headless.h"
#include "core/Installation.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>

namespace
{
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

// CPU seconds of each thread of the process, by thread id, with its name.
struct ThreadTimes
{
    std::map<int, std::pair<juce::String, double>> threads;

    static ThreadTimes now()
    {
        ThreadTimes t;
        const double tick = (double) sysconf (_SC_CLK_TCK);
        for (const auto& dir : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = dir.getChildFile ("stat").loadFileAsString();
            const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
            if (fields.size() < 13)
                continue;
            // After the name: state, ppid, ... utime is field 14 of the line, 12th after ")".
            const double seconds = (fields[12].getDoubleValue() + fields[13].getDoubleValue()) / tick;
            t.threads[dir.getFileName().getIntValue()] = { dir.getChildFile ("comm").loadFileAsString().trim(), seconds };
        }
        return t;
    }
};

// Holds the measured component on the desktop and notes its first complete paint and its paints.
struct PaintWatcher : juce::Component
{
    void paintOverChildren (juce::Graphics&) override
    {
        if (firstPaint == 0.0)
            firstPaint = juce::Time::getMillisecondCounterHiRes();
        ++paints;
    }
    double firstPaint = 0.0;
    int paints = 0;
};

// Plays the processor the way a host's audio thread does: one block every 512 frames of time.
class RealtimeAudio : public juce::Thread
{
public:
    explicit RealtimeAudio (GrwAudioProcessor& p) : juce::Thread ("Kit Audio"), processor (p) {}
    ~RealtimeAudio() override { stopThread (2000); }

    // Set once the processor is prepared (which clears the keyboard state).
    juce::WaitableEvent prepared;
    std::atomic<float> peak { 0.0f };

    void run() override
    {
        constexpr double rate = 48000.0;
        constexpr int frames = 512;
        processor.setRateAndBufferSizeDetails (rate, frames);
        processor.prepareToPlay (rate, frames);
        prepared.signal();
        juce::AudioBuffer<float> buffer (2, frames);
        juce::MidiBuffer midi;
        double next = juce::Time::getMillisecondCounterHiRes();
        while (! threadShouldExit())
        {
            buffer.clear();
            midi.clear();
            processor.processBlock (buffer, midi);
            peak = juce::jmax (peak.load(), buffer.getMagnitude (0, frames));
            next += 1000.0 * frames / rate;
            const double wait = next - juce::Time::getMillisecondCounterHiRes();
            if (wait > 1.0)
                juce::Thread::sleep ((int) wait);
        }
    }

private:
    GrwAudioProcessor& processor;
};

// Opens the editor or a view of the kit page, notes the time to its first paint, then lets the
// application's own message loop run (blocking as a host's does) and reports the CPU the process
// and its busiest threads used meanwhile.
class Measurement : private juce::Timer
{
public:
    Measurement (double secondsToMeasure, const juce::String& kitView, bool withNotes, bool withSpinner)
        : seconds (secondsToMeasure), notes (withNotes)
    {
        GrwHeadless::waitUntilLoaded (processor);
        const double opened = juce::Time::getMillisecondCounterHiRes();
        editor.reset (processor.createEditorIfNeeded());
        juce::Component* shown = editor.get();
        if (kitView.isNotEmpty())
        {
            page = std::make_unique<GrwKit::KitPage> (processor, kitView);
            shown = page.get();
        }
        host.setSize (shown->getWidth(), shown->getHeight());
        host.addAndMakeVisible (*shown);
        host.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        host.setVisible (true);
        if (page != nullptr && page->glHost != nullptr)
            page->glHost->enableOpenGL();
        while (host.firstPaint == 0.0 && juce::Time::getMillisecondCounterHiRes() - opened < 10000.0)
            GrwShots::pump (1);
        std::printf ("open to first paint: %.1f ms\n", host.firstPaint - opened);

        if (page != nullptr)
        {
            // Idle means no notes: the keyboard views hold their demo notes for the pictures only.
            // The busy spinner runs only while samples load; it is measured on its own.
            processor.getKeyboardState().allNotesOff (1);
            if (page->spinner != nullptr)
                page->spinner->setVisible (withSpinner);
        }
        if (notes)
        {
            audio = std::make_unique<RealtimeAudio> (processor);
            audio->startThread (juce::Thread::Priority::highest);
            audio->prepared.wait (5000);
            for (int note : { 40, 47, 52, 59 })
                processor.getKeyboardState().noteOn (1, note, 0.8f);
        }
        startTimer (500); // let start-up work settle first
    }

    ~Measurement() override
    {
        audio.reset();
        if (page != nullptr && page->glHost != nullptr)
            page->glHost->disableOpenGL();
        host.removeAllChildren();
        page.reset();
        processor.editorBeingDeleted (editor.get());
    }

private:
    void timerCallback() override
    {
        if (cpuAtStart < 0.0)
        {
            cpuAtStart = processCpuSeconds();
            threadsAtStart = ThreadTimes::now();
            paintsAtStart = host.paints;
            wallAtStart = juce::Time::getMillisecondCounterHiRes();
            startTimer ((int) (seconds * 1000.0));
            return;
        }
        stopTimer();
        const double cpu = processCpuSeconds() - cpuAtStart;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wallAtStart) / 1000.0;
        std::printf ("%s CPU with the window open: %.2f %% of one core over %.1f s\n", notes ? "playing" : "idle",
                     100.0 * cpu / wall, wall);
        const auto end = ThreadTimes::now();
        for (const auto& [id, entry] : end.threads)
        {
            const auto before = threadsAtStart.threads.find (id);
            const double used = entry.second - (before != threadsAtStart.threads.end() ? before->second.second : 0.0);
            if (used / wall >= 0.001)
                std::printf ("  thread %-16s %.2f %%\n", entry.first.toRawUTF8(), 100.0 * used / wall);
        }
        std::printf ("window paints: %.1f per second\n", (host.paints - paintsAtStart) / wall);
        if (audio != nullptr)
            std::printf ("output peak: %.1f dB\n", juce::Decibels::gainToDecibels (audio->peak.load()));
        if (page != nullptr && page->peakMeter != nullptr)
            std::printf ("output meter repaints: %d\n", page->peakMeter->getRepaintCount());
        if (page != nullptr && page->glHost != nullptr)
            std::printf ("GL frames: %d\n", page->glHost->getFramesRendered());
        juce::JUCEApplicationBase::quit();
    }

    GrwAudioProcessor processor;
    PaintWatcher host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<GrwKit::KitPage> page;
    std::unique_ptr<RealtimeAudio> audio;
    double seconds;
    bool notes;
    double cpuAtStart = -1.0, wallAtStart = 0.0;
    ThreadTimes threadsAtStart;
    int paintsAtStart = 0;
};

std::unique_ptr<Measurement> measurement;

int run (const juce::StringArray& args)
{
    juce::String kind, name, view, out;
    bool measuring = false, notes = false, spinner = false;
    double seconds = 10.0;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if ((a == "--page" || a == "--popup") && hasValue) { kind = a.substring (2); name = args[++i]; }
        else if (a == "--out" && hasValue) out = args[++i];
        else if (a == "--view" && hasValue) view = args[++i];
        else if (a == "--notes") notes = true;
        else if (a == "--spinner") spinner = true;
        else if (a == "--seconds" && hasValue) seconds = juce::jmax (1.0, args[++i].getDoubleValue());
        else if (a == "--measure") measuring = true;
        else
        {
            std::fprintf (stderr, "grw-editor-shot: unknown option %s\n", a.toRawUTF8());
            return 2;
        }
    }

    const GrwShots::Shot* shot = nullptr;
    if (! measuring || kind.isNotEmpty())
    {
        shot = GrwShots::find (kind, name, view);
        if (shot == nullptr)
        {
            std::fprintf (stderr, "grw-editor-shot: no %s named \"%s\"; known:", kind.isEmpty() ? "picture" : kind.toRawUTF8(),
                          name.toRawUTF8());
            for (const auto& s : GrwShots::registry())
                std::fprintf (stderr, " --%s %s%s", s.kind.toRawUTF8(), s.name.toRawUTF8(),
                              s.view.isNotEmpty() ? (" --view " + s.view).toRawUTF8() : "");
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
        if (shot != nullptr && shot->name != "kit" && shot->name != "main")
        {
            std::fprintf (stderr, "grw-editor-shot: --measure takes the editor or a view of the kit page\n");
            return 2;
        }
        measurement = std::make_unique<Measurement> (seconds, shot != nullptr && shot->name == "kit" ? shot->view : juce::String(),
                                                     notes, spinner);
        return -1; // the application's loop runs on; the measurement quits it
    }

    GrwAudioProcessor processor;
    GrwHeadless::waitUntilLoaded (processor);

    const auto image = shot->make (processor);
    const auto defaultName = shot->view.isNotEmpty() ? name + "-" + shot->view : name;
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile (out.isNotEmpty() ? out : defaultName + ".png");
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

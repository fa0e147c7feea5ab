// grw-editor-shot: pictures of the editor's pages and pop-ups, for a person to look at.
//
//   grw-editor-shot --page main [--view tuner|spinner] [--out main.png]
//   grw-editor-shot --page amp [--view head0..head5|cabinet0..cabinet6|readout] [--out amp.png]
//   grw-editor-shot --page fx --view comp|delay|eq|reverb [--gl on|off] [--state FILE] [--out NAME.png]
//   grw-editor-shot --page riff [--view string|strum|one-measure] [--out riff.png]
//   grw-editor-shot --page tab [--tab FILE [--track N] [--beat M:B]] [--view fretboard|playing] [--out tab.png]
//   grw-editor-shot --page kit --view controls|white|keyboard1|keyboard2|keyboard3|gl [--out NAME.png]
//   grw-editor-shot --popup alert|message|window|menu|tooltip [--out NAME.png]
//   grw-editor-shot --popup settings --view system|midi|sample|riffer|display|about [--out NAME.png]
//   grw-editor-shot --popup sample-editor [--view table|unsaved] | --popup learn [--out NAME.png]
//   grw-editor-shot --measure [--page main|amp|tab|riff [--tab FILE [--track N]]] [--notes] [--popups] [--seconds 10]
//   grw-editor-shot --measure --page fx --view comp|delay|eq|reverb [--state FILE] [--seconds 10]
//   grw-editor-shot --popup presets-global|presets-comp|presets-amp|save-global|save-comp|save-delay|
//                           save-eq|save-reverb|save-amp|overwrite|preset-bars [--out NAME.png]
//   grw-editor-shot --page kit --view VIEW --measure [--notes] [--spinner] [--seconds 10]
//   grw-editor-shot --check-layout --tab FILE [--track N]
//
// Needs a display (Xvfb will do). The processor uses the product's folders ($GRW_HOME or the
// user's). Pictures go to the temporary folder's grw-editor-shot folder unless --out names a file,
// never into the current folder (a checkout, often). --measure opens the editor (or the kit page's view) and reports the time to its first
// paint and the CPU the process and its busiest threads use while the window sits idle; with
// --notes an audio thread plays the processor in real time while notes are held, and the page's
// repaints are counted (without it no note is held); the effects page shows the view asked for in
// the state its pictures show (every effect working, or --state) and is measured once its GL layer
// is up; on the tab page it also reports what painting
// the whole strip and one playback step's two columns cost; --spinner keeps the kit's busy spinner
// running; the gl view measures with its GL layer on. --check-layout lays the song's tablature out
// as the tab page does, without a window, and prints every pair of marks that touch (exit 1 when
// there is one) and every track whose strip is taller than the page's view, by how much and why;
// a track the page refuses (not a guitar track of at most nine strings) is named as skipped, with
// the reason (a percussion track, a track of ten strings...). Unknown names and options fail with
// exit code 2.

#include "CommandLine.h"
#include "TabFile.h"
#include "ToolApplication.h"
#include "EditorShots.h"
#include "FxShots.h"
#include "SettingsShots.h"
#include "KitPage.h"
#include "TabShots.h"
#include "gui/PluginEditor.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabPanelV1.h"
#include "gui/tab/VKTabViewer.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKSpinner.h"

#include "base/AtomicFile.h"
#include "plugin/Headless.h"
#include "plugin/UserContent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>

namespace
{
constexpr const char* toolName = "grw-editor-shot";

// Where a picture goes without --out: $TMPDIR/grw-editor-shot, /tmp/grw-editor-shot without TMPDIR.
juce::File defaultPictureFolder()
{
    const auto temporary = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    return juce::File (juce::File::isAbsolutePath (temporary) ? temporary : juce::String ("/tmp")).getChildFile (toolName);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
           + (double) usage.ru_stime.tv_usec * 1e-6;
}

// CPU seconds and runs (times the scheduler put it on a core: its wake-ups, near enough) of each
// thread of the process, by thread id, with its name. The scheduler's own counts are exact where
// the clock-tick times of /proc/PID/task/TID/stat would round a quiet thread to nothing.
struct ThreadTimes
{
    struct Thread
    {
        juce::String name;
        double seconds = 0.0;
        double runs = 0.0;
    };
    std::map<int, Thread> threads;

    static ThreadTimes now()
    {
        ThreadTimes t;
        for (const auto& dir : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto fields = juce::StringArray::fromTokens (dir.getChildFile ("schedstat").loadFileAsString(), " ", {});
            if (fields.size() < 3)
                continue;
            t.threads[dir.getFileName().getIntValue()] = { dir.getChildFile ("comm").loadFileAsString().trim(),
                                                           fields[0].getLargeIntValue() * 1e-9, fields[2].getDoubleValue() };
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

// The best of five paints of the whole strip and of one playback step's two 15-pixel columns.
void printStripPaintCost (juce::Component& tab)
{
    juce::Image image (juce::Image::ARGB, tab.getWidth(), tab.getHeight(), true);
    const auto paintClip = [&] (juce::Rectangle<int> clip) {
        juce::Graphics g (image);
        g.reduceClipRegion (clip);
        const double start = juce::Time::getMillisecondCounterHiRes();
        tab.paint (g);
        return juce::Time::getMillisecondCounterHiRes() - start;
    };
    double whole = 1e9, step = 1e9;
    for (int i = 0; i < 5; ++i)
    {
        whole = juce::jmin (whole, paintClip (tab.getLocalBounds()));
        step = juce::jmin (step, paintClip ({ 500, 0, 15, tab.getHeight() }) + paintClip ({ 530, 0, 15, tab.getHeight() }));
    }
    std::printf ("tab strip (%d px): whole paint %.2f ms, one playback step %.3f ms\n", tab.getWidth(), whole, step);
}

// Opens the editor or a view of the kit page, notes the time to its first paint, then lets the
// application's own message loop run (blocking as a host's does) and reports the CPU the process
// and its busiest threads used meanwhile.
class Measurement : private juce::Timer
{
public:
    Measurement (double secondsToMeasure, const juce::String& kitView, const juce::String& editorPage, const juce::String& fxView,
                 bool withNotes, bool withSpinner)
        : seconds (secondsToMeasure), notes (withNotes)
    {
        GrwHeadless::waitUntilLoaded (processor);
        if (editorPage.isNotEmpty())
            processor.getParameters().currentPage = editorPage;
        if (editorPage == "fx")
            GrwFxShots::prepareEffectsPage (processor, fxView);
        if (editorPage == "tab")
            GrwShots::loadTabForMeasure (processor);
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
        if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get()))
            if (editorPage == "tab" && window->tabPanel != nullptr && window->tabPanel->viewer->tab != nullptr)
                printStripPaintCost (*window->tabPanel->viewer->tab);

        if (page != nullptr)
        {
            // Idle means no notes: the keyboard views hold their demo notes for the pictures only.
            // The busy spinner runs only while samples load; it is measured on its own.
            processor.getKeyboardState().allNotesOff (1);
            if (page->spinner != nullptr)
                page->spinner->setVisible (withSpinner);
        }
        if (openPopups)
            GrwShots::openSettingsPopups (editor.get());
        if (notes)
        {
            audio = std::make_unique<GrwShots::RealtimeAudio> (processor);
            audio->startThread (juce::Thread::Priority::highest);
            audio->prepared.wait (5000);
            for (int note : { 40, 47, 52, 59 })
                processor.getKeyboardState().noteOn (1, note, 0.8f);
        }
        // Start-up is not idle: the editor switches the effects page's GL layer on 300 ms after
        // showing the page, and the context comes up and draws its first frame (compiling its
        // shaders and loading its textures) after that, a second or more later on a loaded machine.
        // The settling time starts once that first frame is drawn.
        if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get()))
            if (window->fxPanel != nullptr && window->isGLEnabled() && window->fxPanel->isVisible())
            {
                const double since = juce::Time::getMillisecondCounterHiRes();
                while (! (window->fxPanel->isGLOn() && window->fxPanel->panel->isContextUp() && effectsFrames() > 0)
                       && juce::Time::getMillisecondCounterHiRes() - since < 10000.0)
                    GrwShots::pump (5);
                std::printf ("GL layer's first frame after %.1f ms\n", juce::Time::getMillisecondCounterHiRes() - opened);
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
            effectsFramesAtStart = effectsFrames();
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
            const bool known = before != threadsAtStart.threads.end();
            const double used = entry.seconds - (known ? before->second.seconds : 0.0);
            const double runs = entry.runs - (known ? before->second.runs : 0.0);
            if (used / wall >= 0.001)
                std::printf ("  thread %-16s %.2f %%, %.0f runs per second\n", entry.name.toRawUTF8(), 100.0 * used / wall, runs / wall);
        }
        std::printf ("window paints: %.1f per second\n", (host.paints - paintsAtStart) / wall);
        if (audio != nullptr)
            std::printf ("output peak: %.1f dB\n", juce::Decibels::gainToDecibels (audio->peak.load()));
        if (page != nullptr && page->glHost != nullptr)
            std::printf ("GL frames: %d\n", page->glHost->getFramesRendered());
        if (const int frames = effectsFrames(); frames >= 0)
            std::printf ("effects page GL frames: %.1f per second\n", (frames - effectsFramesAtStart) / wall);
        juce::JUCEApplicationBase::quit();
    }

    // The frames the effects page's GL layer drew, all pages together; -1 without the page.
    int effectsFrames() const
    {
        auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
        if (window == nullptr || window->fxPanel == nullptr || window->fxPanel->panel == nullptr)
            return -1;
        int frames = 0;
        for (const auto& f : window->fxPanel->panel->framesDrawn)
            frames += f.load();
        return frames;
    }

public:
    static inline bool openPopups = false;

private:
    GrwAudioProcessor processor;
    PaintWatcher host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<GrwKit::KitPage> page;
    std::unique_ptr<GrwShots::RealtimeAudio> audio;
    double seconds;
    bool notes;
    double cpuAtStart = -1.0, wallAtStart = 0.0;
    ThreadTimes threadsAtStart;
    int paintsAtStart = 0;
    int effectsFramesAtStart = 0;
};

std::unique_ptr<Measurement> measurement;

int run (const juce::StringArray& args)
{
    juce::String page, popup, view, glMode;
    juce::File out, state;
    bool measuring = false, notes = false, spinner = false, checkLayout = false;
    double seconds = 10.0;
    GrwTool::CommandLine commandLine (toolName, "Pictures of the editor's pages and pop-ups (needs a display; Xvfb will do),\n"
                                                "or with --measure the time to the first paint and the idle CPU.");
    commandLine.addText ("--page", "NAME", page, "the page to draw");
    commandLine.addText ("--view", "NAME", view, "the view of the kit page to draw or measure");
    commandLine.addText ("--popup", "NAME", popup, "the pop-up to draw");
    commandLine.addText ("--gl", "on|off", glMode, "the effects page with its GL displays on (default) or off");
    commandLine.addFile ("--state", "FILE", state, "a saved state the effects page is shown with (default: every effect working)");
    auto& tabOptions = GrwShots::tabShotOptions();
    double tabTrack = -1.0;
    commandLine.addText ("--tab", "FILE", tabOptions.file, "with --page tab: the tablature file to load");
    commandLine.addNumber ("--track", "N", tabTrack, -1.0, 255.0, "with --tab: the track to show (0-based)");
    commandLine.addText ("--beat", "M:B", tabOptions.beat, "with --tab: the beat to highlight (0-based measure and beat)");
    commandLine.addFile ("--out", "FILE", out, "PNG file to write (default: NAME.png, or NAME-VIEW.png, in "
                                                  + defaultPictureFolder().getFullPathName() + ")");
    commandLine.addFlag ("--measure", measuring, "open the editor (or the kit page's view) and report its first paint and idle CPU");
    commandLine.addFlag ("--notes", notes, "with --measure: play the processor in real time while notes are held");
    commandLine.addFlag ("--spinner", spinner, "with --measure: keep the kit's busy spinner running");
    commandLine.addFlag ("--popups", Measurement::openPopups, "with --measure: open the settings window and the sample editor too");
    commandLine.addNumber ("--seconds", "SECONDS", seconds, 1.0, 3600.0, "how long --measure watches the idle window (default 10)");
    commandLine.addFlag ("--check-layout", checkLayout,
                         "with --tab: lay out every bar (or --track's) as the tab page does, without a window; print each "
                         "pair of marks that touch (track, bar and beat from 1, string, the marks, the gap) and \"checked N "
                         "marks, K collisions\"; a track whose strip is taller than the page's view is named with how much "
                         "and why; a track the tab page refuses is named as skipped, with the reason; exit 1 when K > 0");
    juce::StringArray arguments (args);
    arguments.insert (0, toolName);
    const auto outcome = commandLine.parse (arguments);
    if (outcome != GrwTool::CommandLine::Outcome::run)
        return GrwTool::CommandLine::exitCodeFor (outcome);

    tabOptions.track = (int) tabTrack;
    if (checkLayout)
    {
        if (page.isNotEmpty() || popup.isNotEmpty() || measuring)
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError ("--check-layout takes only --tab and --track"));
        if (tabOptions.file.isEmpty())
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError ("--check-layout needs --tab FILE"));
    }
    // The tab is read here first, so that a file that does not read, or a track it lacks, is told
    // before the editor is made.
    if (tabOptions.file.isNotEmpty())
    {
        const auto tabFile = juce::File::getCurrentWorkingDirectory().getChildFile (tabOptions.file);
        tabOptions.file = tabFile.getFullPathName();
        VKTabReadResult tab;
        if (const auto why = GrwTool::readTab (tabFile, tab); why.isNotEmpty())
        {
            GrwTool::printCannot (toolName, "load", tabFile, why);
            return GrwTool::exitFailure;
        }
        if (const auto problem = tabOptions.track >= 0 ? GrwTool::checkTrack (*tab.song, tabOptions.track) : juce::String();
            problem.isNotEmpty())
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError (problem));
        if (checkLayout)
            return GrwShots::checkTabLayout (*tab.song, tabOptions.track);
    }
    const juce::String kind = popup.isNotEmpty() ? "popup" : page.isNotEmpty() ? "page" : "";
    const auto name = popup.isNotEmpty() ? popup : page;
    if (page.isNotEmpty() && popup.isNotEmpty())
        return GrwTool::CommandLine::exitCodeFor (commandLine.usageError ("--page and --popup exclude each other"));

    if (glMode.isNotEmpty() && glMode != "on" && glMode != "off")
        return GrwTool::CommandLine::exitCodeFor (commandLine.usageError ("--gl takes on or off"));
    if (page == "fx")
    {
        if (glMode == "off" && view.isNotEmpty())
            view += "-nogl";
        if (const auto why = state != juce::File() ? GrwTool::whyUnreadable (state) : juce::String(); why.isNotEmpty())
        {
            GrwTool::printCannot (toolName, "load", state, why);
            return GrwTool::exitFailure;
        }
        GrwFxShots::stateFile = state;
    }

    const GrwShots::Shot* shot = nullptr;
    if (! measuring || kind.isNotEmpty())
    {
        shot = GrwShots::find (kind, name, view);
        if (shot == nullptr)
        {
            juce::StringArray known;
            for (const auto& s : GrwShots::registry())
                known.add ("--" + s.kind + " " + s.name + (s.view.isNotEmpty() ? " --view " + s.view : juce::String()));
            const auto problem = name.isEmpty() ? juce::String ("give --page, --popup or --measure")
                                                : "--" + kind + " " + name + (view.isNotEmpty() ? " --view " + view : juce::String())
                                                      + ": no such " + kind;
            return GrwTool::CommandLine::exitCodeFor (commandLine.usageError (problem + "; known: " + known.joinIntoString (", ")));
        }
        if (out == juce::File())
        {
            const auto folder = defaultPictureFolder();
            if (const auto why = measuring ? juce::String() : GrwTool::createFolder (folder); why.isNotEmpty())
            {
                GrwTool::printCannot (toolName, "create", folder, why);
                return GrwTool::exitFailure;
            }
            out = folder.getChildFile ((shot->view.isNotEmpty() ? name + "-" + shot->view : name) + ".png");
        }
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
        static const juce::StringArray measurable { "kit", "main", "amp", "tab", "riff", "fx" };
        if (shot != nullptr && ! measurable.contains (shot->name))
        {
            return GrwTool::CommandLine::exitCodeFor (
                commandLine.usageError ("--measure takes the editor on its main, amp, tab, riff or effects page, or a view of the kit page"));
        }
        measurement = std::make_unique<Measurement> (seconds, shot != nullptr && shot->name == "kit" ? shot->view : juce::String(),
                                                     shot != nullptr && shot->name != "kit" ? shot->name : juce::String(),
                                                     shot != nullptr && shot->name == "fx" ? shot->view : juce::String(), notes, spinner);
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

class EditorShotApplication : public GrwTool::ToolApplication
{
public:
    EditorShotApplication() : ToolApplication (toolName, run, [] { measurement.reset(); }) {}
};

START_JUCE_APPLICATION (EditorShotApplication)

/*
 * Renders the real editor's effects page while an audio thread plays a restruck power chord, so
 * meters, scope and spectra show live signal when the picture is taken. prepareEffectsPage picks
 * the state and the page. openOnEffectsPage builds the editor on the effects page, and fxPage
 * switches the GL layer as asked, lets the page run and takes a snapshot. With GL on, fxPage lays
 * the widget snapshot over a frame read back from the context, and with settled pictures it also
 * prints render time per frame and idle CPU use. switchPages runs the same setup through rapid
 * page, unit and GL changes for the race checker.
 */
#include "FxShots.h"

#include "EditorShots.h"
#include "effects/VKFxModuleV1.h"
#include "gui/PluginEditor.h"
#include "gui/fx/VKFXPanelV2.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <sys/resource.h>

#include <cstdio>

namespace GrwFxShots
{
namespace
{
// Restrikes a held power chord every second so the levels keep moving.
void strikePowerChord (int block, juce::MidiBuffer& midi)
{
    // 94 blocks of 512 frames are 48128 frames, about one second at 48 kHz, so strikes fall on
    // blocks 0, 94, 188 and so on.
    if (block % 94 == 0)
        for (int note : { 40, 47, 52 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    // Released 80 blocks after each strike: the chord rings for 80 blocks and is silent for 14
    // before the next strike.
    if (block % 94 == 80)
        for (int note : { 40, 47, 52 })
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
}

int pageIndexOf (const juce::String& view)
{
    // Only "comp", "eq" and "delay" have their own case; "reverb" and any unknown name both fall
    // to page 3.
    return view == "comp" ? 0 : view == "eq" ? 1 : view == "delay" ? 2 : 3;
}

// A state with every unit working: gain reduction, three taps, four bands, the reverb on.
void setUpEffects (GrwAudioProcessor& processor)
{
    // Pairs of parameter index and value, sent through the GUI path in this order before the
    // equaliser bands are set.
    const std::pair<int, float> values[] = {
        { 43, 1.0f }, { 44, 1.0f }, { 48, -30.0f }, { 49, 4.0f }, { 114, 1.0f }, { 116, 0.0f },
        { 118 + 2, 1.0f }, { 124 + 2, 1.0f }, { 130 + 2, 6.0f }, { 142 + 2, 60.0f },
        { 56, 1.0f }, { 178, 1.0f },
    };
    for (const auto& v : values)
        processor.setParameterFromGUI (v.first, v.second, nullptr);
    // Low cut, a low shelf, a mid cut and a presence peak.
    const struct { int type; float hz, gain, q; } bands[] = { { 0, 60.0f, 0.0f, 1.0f }, { 1, 180.0f, 3.0f, 0.7f },
                                                              { 2, 700.0f, -4.0f, 1.5f }, { 2, 3200.0f, 5.0f, 1.2f } };
    // Each band's shape (type, frequency, gain, Q) is set first and its enabled and activated
    // switches last.
    for (int band = 0; band < 4; ++band)
    {
        processor.setParameterFromGUI (eqFilterTypeFirstParameter + band, (float) bands[band].type, nullptr);
        processor.setParameterFromGUI (eqFrequencyFirstParameter + band, bands[band].hz, nullptr);
        processor.setParameterFromGUI (eqGainFirstParameter + band, bands[band].gain, nullptr);
        processor.setParameterFromGUI (eqQFirstParameter + band, bands[band].q, nullptr);
        processor.setParameterFromGUI (eqEnabledFirstParameter + band, 1.0f, nullptr);
        processor.setParameterFromGUI (eqActivatedFirstParameter + band, 1.0f, nullptr);
    }
}
// Opens the editor on the effects page, on the desktop, and lets it settle.
std::unique_ptr<juce::AudioProcessorEditor> openOnEffectsPage (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    const auto pageBefore = list.currentPage;
    // currentPage is set to "fx" only around createEditorIfNeeded and then put back, so the list's
    // page value is left as it was.
    list.currentPage = "fx";
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    list.currentPage = pageBefore;
    // Added to the desktop as its own window so it is really shown and painted.
    editor->addToDesktop (0);
    editor->setVisible (true);
    GrwShots::pump (600);
    return editor;
}
} // namespace

void prepareEffectsPage (GrwAudioProcessor& processor, const juce::String& view)
{
    auto& list = processor.getParameters();
    // An empty stateFile and one that fails to load both fall back to the built-in setup with
    // every unit working.
    if (stateFile == juce::File() || ! processor.loadStateFromFile (stateFile.getFullPathName()))
        setUpEffects (processor);
    if (list.fxModule != nullptr)
    {
        // Both the shown and the requested page are set, so the page opens on `view` with no
        // switch pending.
        list.fxModule->fxPageShown = pageIndexOf (view);
        list.fxModule->fxPageRequested = pageIndexOf (view);
    }
}

juce::Image fxPage (GrwAudioProcessor& processor, const juce::String& view, bool gl)
{
    prepareEffectsPage (processor, view);

    // Declared before the editor, so on any return the editor is destroyed first and this thread's
    // destructor stops it afterwards.
    GrwShots::RealtimeAudio audio (processor);
    audio.onBlock = strikePowerChord;
    audio.startThread();
    // Waits at most 5 s for the processor to be prepared; on a timeout the editor opens anyway.
    audio.prepared.wait (5000);
    auto editor = openOnEffectsPage (processor);
    auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());

    juce::Image image;
    // Without an effects panel the image stays null and only the editor is released.
    if (window != nullptr && window->fxPanel != nullptr)
    {
        auto& frame = *window->fxPanel;
        // Brings the GL layer to match `gl`, and leaves it alone when it already matches.
        if (! gl && frame.isGLOn())
            frame.disableOpenGL();
        else if (gl && ! frame.isGLOn())
            frame.enableOpenGL();
        // Long enough for the scope to fill and the spectra to settle. The render time is taken
        // over this stretch only, after the context and its programs were built.
        const int shown = frame.panel->getShownPageIndex();
        // The per-page counters are read only for pages 0 to 3; for any other index both
        // differences stay 0 and no line is printed.
        const bool counted = shown >= 0 && shown < 4;
        const int frames0 = counted ? frame.panel->framesDrawn[shown].load() : 0;
        const auto micros0 = counted ? frame.panel->renderMicros[shown].load() : 0;
        const double playStart = juce::Time::getMillisecondCounterHiRes();
        GrwShots::pump (GrwShots::settledPictures() ? 2500 : 400);
        const int frames = counted ? frame.panel->framesDrawn[shown].load() - frames0 : 0;
        const auto micros = counted ? frame.panel->renderMicros[shown].load() - micros0 : 0;
        const double played = (juce::Time::getMillisecondCounterHiRes() - playStart) / 1000.0;
        // The cost per frame is the counter difference over the stretch: for example 150 frames
        // and 600000 us give 4000 us per frame.
        if (gl && frames > 0)
            std::printf ("%s page: %d frames in %.1f s, %.0f us of render-thread time per frame (playing)\n", view.toRawUTF8(),
                         frames, played, (double) micros / frames);
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        if (gl)
        {
            // The component snapshot cannot hold what GL drew, so the next frame is read back,
            // waiting up to 10 s; an invalid result leaves the plain snapshot as the picture.
            auto glFrame = frame.panel->readNextFrame (10000);
            if (glFrame.isValid())
            {
                // The snapshot holds the widgets only where the GL pages paint nothing.
                auto* page = frame.panel->pageAt (frame.panel->getShownPageIndex());
                // The GL frame is at the bottom and the page's widget snapshot at full size on top
                // of it.
                juce::Image composed (juce::Image::ARGB, glFrame.getWidth(), glFrame.getHeight(), true);
                {
                    juce::Graphics g (composed);
                    g.drawImageAt (glFrame, 0, 0);
                    if (page != nullptr)
                    {
                        // An opaque component snapshots without alpha: let the frame show through.
                        const bool opaque = page->isOpaque();
                        page->setOpaque (false);
                        g.drawImageAt (page->createComponentSnapshot (page->getLocalBounds(), true, 1.0f), 0, 0);
                        // The page's own opaque flag is put back once its snapshot is taken.
                        page->setOpaque (opaque);
                    }
                }
                juce::Graphics g (image);
                // The composed picture goes where the panel sits inside the editor, found from the
                // difference of their screen positions.
                const auto origin = frame.panel->getScreenPosition() - editor->getScreenPosition();
                g.drawImageAt (composed, origin.x, origin.y);
            }
        }
        // Idle: the audio stops, the window stays open on the page.
        audio.stopThread (2000);
        // Test pictures: GL goes off and the editor is released at once, with no idle measurement.
        if (! GrwShots::settledPictures())
        {
            frame.disableOpenGL();
            processor.editorBeingDeleted (editor.get());
            return image;
        }
        // Half a second for the stopped audio and the displays to come to rest before idle
        // counting starts.
        GrwShots::pump (500);
        const auto cpuSeconds = [] {
            rusage usage {};
            getrusage (RUSAGE_SELF, &usage);
            // User plus system CPU time of the whole process, in seconds.
            return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
        };
        const int idleFrames0 = counted ? frame.panel->framesDrawn[shown].load() : 0;
        const double cpu0 = cpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
        GrwShots::pump (3000);
        const double cpu = cpuSeconds() - cpu0, wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        // For example, 0.15 s of CPU over 3 s of wall time prints 5.00 % of one core.
        std::printf ("%s page idle with GL %s: %.2f %% of one core, %d GL frames\n", view.toRawUTF8(), gl ? "on" : "off",
                     100.0 * cpu / wall, counted ? frame.panel->framesDrawn[shown].load() - idleFrames0 : 0);
        frame.disableOpenGL();
    }
    // The processor is told before the editor is destroyed, and only then is the audio thread
    // stopped.
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    audio.stopThread (2000);
    return image;
}

bool switchPages (GrwAudioProcessor& processor, double seconds, int switchMs)
{
    setUpEffects (processor);
    GrwShots::RealtimeAudio audio (processor);
    audio.onBlock = strikePowerChord;
    audio.startThread();
    audio.prepared.wait (5000);
    auto editor = openOnEffectsPage (processor);
    auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    // Without an effects panel nothing is switched and false is returned; the locals release the
    // editor and stop the thread.
    if (window == nullptr || window->fxPanel == nullptr)
    {
        processor.editorBeingDeleted (editor.get());
        return false;
    }

    auto& frame = *window->fxPanel;
    frame.enableOpenGL();
    // The action texts cycle through the four pages in order, one per pass of the loop.
    static const char* const texts[] = { "EnableComp", "EnableEq", "EnableDelay", "EnableReverb" };
    static const int unitSwitches[] = { 44, 56, 114, 178, 43 };
    const double until = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    int switches = 0, toggles = 0, glCycles = 0;
    while (juce::Time::getMillisecondCounterHiRes() < until)
    {
        frame.panel->actionListenerCallback (texts[switches % 4]);
        ++switches;
        // Every few switches a unit goes off and on again (metering stops, histories clear).
        if (switches % 7 == 0)
        {
            // Every 7th switch takes the next entry of unitSwitches: switch 7 takes 56, 14 takes
            // 114, 21 takes 178, 28 takes 43 and 35 wraps to 44.
            const int index = unitSwitches[(switches / 7) % 5];
            // Written as -1 for off and 1 for on, with half a switch period in between.
            processor.setParameterFromGUI (index, -1.0f, nullptr);
            GrwShots::pump (switchMs / 2);
            processor.setParameterFromGUI (index, 1.0f, nullptr);
            ++toggles;
        }
        // Now and then the layer goes off and on again: the context and its programs are rebuilt.
        if (switches % 50 == 0)
        {
            // On every 50th switch; switch 350 also falls on a multiple of 7, so a unit toggle and
            // a GL cycle both happen on that pass.
            frame.disableOpenGL();
            GrwShots::pump (switchMs);
            frame.enableOpenGL();
            ++glCycles;
        }
        GrwShots::pump (switchMs);
    }

    int frames = 0;
    // Frames are counted per page, so the total sums all four pages.
    for (int page = 0; page < 4; ++page)
        frames += frame.panel->framesDrawn[page].load();
    std::printf ("%d page switches, %d unit toggles, %d GL off/on cycles, %d GL frames in %.0f s\n", switches, toggles,
                 glCycles, frames, seconds);
    // The race checker ends a process with reports by _exit, which would lose a buffered line.
    std::fflush (stdout);
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    audio.stopThread (2000);
    return true;
}
} // namespace GrwFxShots

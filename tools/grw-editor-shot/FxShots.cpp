#include "FxShots.h"

#include "EditorShots.h"
#include "effects/VKFxModuleV1.h"
#include "gui/PluginEditor.h"
#include "gui/fx/VKFXPanelV2.h"
#include "params/KORParameterList.h"

#include <sys/resource.h>

#include <cstdio>

namespace GrwFxShots
{
namespace
{
// Restrikes a held power chord every second so the levels keep moving.
void strikePowerChord (int block, juce::MidiBuffer& midi)
{
    if (block % 94 == 0)
        for (int note : { 40, 47, 52 })
            midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 110), 0);
    if (block % 94 == 80)
        for (int note : { 40, 47, 52 })
            midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
}

int pageIndexOf (const juce::String& view)
{
    return view == "comp" ? 0 : view == "eq" ? 1 : view == "delay" ? 2 : 3;
}

// A state with every unit working: gain reduction, three taps, four bands, the reverb on.
void setUpEffects (GrwAudioProcessor& processor)
{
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
    for (int band = 0; band < 4; ++band)
    {
        processor.setParameterFromGUI (58 + band, (float) bands[band].type, nullptr);
        processor.setParameterFromGUI (66 + band, bands[band].hz, nullptr);
        processor.setParameterFromGUI (82 + band, bands[band].gain, nullptr);
        processor.setParameterFromGUI (74 + band, bands[band].q, nullptr);
        processor.setParameterFromGUI (106 + band, 1.0f, nullptr);
        processor.setParameterFromGUI (98 + band, 1.0f, nullptr);
    }
}
} // namespace

juce::Image fxPage (GrwAudioProcessor& processor, const juce::String& view, bool gl)
{
    auto& list = processor.getParameters();
    if (stateFile == juce::File() || ! processor.loadStateFromFile (stateFile.getFullPathName()))
        setUpEffects (processor);
    if (list.fxModule != nullptr)
    {
        list.fxModule->fxPageShown = pageIndexOf (view);
        list.fxModule->fxPageRequested = pageIndexOf (view);
    }

    GrwShots::RealtimeAudio audio (processor);
    audio.onBlock = strikePowerChord;
    audio.startThread();
    audio.prepared.wait (5000);

    const auto pageBefore = list.currentPage;
    list.currentPage = "fx";
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    list.currentPage = pageBefore;
    auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get());
    editor->addToDesktop (0);
    editor->setVisible (true);
    GrwShots::pump (600);

    juce::Image image;
    if (window != nullptr && window->fxPanel != nullptr)
    {
        auto& frame = *window->fxPanel;
        if (! gl && frame.isGLOn())
            frame.disableOpenGL();
        else if (gl && ! frame.isGLOn())
            frame.enableOpenGL();
        // Long enough for the scope to fill and the spectra to settle.
        GrwShots::pump (2500);
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        if (gl)
        {
            auto glFrame = frame.panel->readNextFrame (10000);
            if (glFrame.isValid())
            {
                // The snapshot holds the widgets only where the GL pages paint nothing.
                auto* page = frame.panel->pageAt (frame.panel->getShownPageIndex());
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
                        page->setOpaque (opaque);
                    }
                }
                juce::Graphics g (image);
                const auto origin = frame.panel->getScreenPosition() - editor->getScreenPosition();
                g.drawImageAt (composed, origin.x, origin.y);
            }
        }
        if (gl)
        {
            const int shown = frame.panel->getShownPageIndex();
            if (shown >= 0 && shown < 4 && frame.panel->framesDrawn[shown].load() > 0)
                std::printf ("%s page: %d frames, %.0f us of render-thread time per frame (playing)\n", view.toRawUTF8(),
                             frame.panel->framesDrawn[shown].load(),
                             (double) frame.panel->renderMicros[shown].load() / frame.panel->framesDrawn[shown].load());
            // Idle: the audio stops, the window stays open on the page with GL on.
            audio.stopThread (2000);
            GrwShots::pump (500);
            const auto cpuSeconds = [] {
                rusage usage {};
                getrusage (RUSAGE_SELF, &usage);
                return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec + usage.ru_stime.tv_usec * 1e-6;
            };
            const double cpu0 = cpuSeconds(), wall0 = juce::Time::getMillisecondCounterHiRes();
            GrwShots::pump (3000);
            const double cpu = cpuSeconds() - cpu0, wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
            std::printf ("%s page idle with GL on: %.2f %% of one core\n", view.toRawUTF8(), 100.0 * cpu / wall);
        }
        frame.disableOpenGL();
    }
    processor.editorBeingDeleted (editor.get());
    editor.reset();
    audio.stopThread (2000);
    return image;
}
} // namespace GrwFxShots

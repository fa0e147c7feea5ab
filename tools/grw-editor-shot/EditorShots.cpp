/*
 * Builds the registry of editor and popup pictures, where each Shot pairs a kind, a name and an
 * optional view with a function that turns the processor into an image. The page helpers open the
 * editor on a page for a moment, let the message loop run, snapshot the editor and tell the
 * processor it is going away. Popups are drawn onto a backdrop-coloured margin. RealtimeAudio
 * feeds the processor blocks at real-time pace on its own thread. The registry is built once on
 * first use, and find returns the first entry that matches.
 */
#include "EditorShots.h"
#include "FxShots.h"

#include "KitPage.h"
#include "SettingsShots.h"
#include "PresetShots.h"
#include "TabShots.h"

#include "gui/PluginEditor.h"
#include "gui/VKAmpPanelV1.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKLabels.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKAutomationWindow.h"
#include "performance/KORParameterIndices.h"

namespace GrwShots
{
namespace
{
// The margin is added on every side, so a 300x200 picture with the default 20 becomes 340x240.
// Transparent parts of the picture show the backdrop colour.
juce::Image onBackdrop (const juce::Image& picture, int margin = 20)
{
    juce::Image result (juce::Image::RGB, picture.getWidth() + 2 * margin, picture.getHeight() + 2 * margin, true);
    juce::Graphics g (result);
    g.fillAll (backdrop);
    g.drawImageAt (picture, margin, margin);
    return result;
}

// The editor opened on `page`, after `prepare` has set up what the picture shows.
juce::Image editorPage (GrwAudioProcessor& processor, const juce::String& page,
                        const std::function<void (GrwAudioProcessorEditor&)>& prepare = {})
{
    auto& list = processor.getParameters();
    const auto pageBefore = list.currentPage;
    // The page is set only while the editor is created and is put back straight after, so later
    // shots see the list as it was.
    list.currentPage = page;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    list.currentPage = pageBefore;
    editor->setVisible (true);
    // prepare runs only when the editor is a GrwAudioProcessorEditor. Otherwise the page is
    // captured unprepared.
    if (prepare)
        if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor.get()))
            prepare (*window);
    // Runs queued messages and repaints for 50 ms so the snapshot shows the settled page.
    pump (50);
    auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    // Called while the unique_ptr still owns the editor. The editor is destroyed when the function
    // returns.
    processor.editorBeingDeleted (editor.get());
    return image;
}

// The amp page on one of its views with the model and cabinet set.
juce::Image ampView (GrwAudioProcessor& processor, int view, int model, int cabinet)
{
    auto& list = processor.getParameters();
    list.ampView = view;
    processor.setParameterFromGUI (ampTypeParameter, (float) model, nullptr);
    processor.setParameterFromGUI (cabinetTypeParameter, (float) cabinet, nullptr);
    auto image = editorPage (processor, "amp");
    // Only the view is reset. The model and cabinet parameters keep the values set here for the
    // shots that follow.
    list.ampView = 0;
    return image;
}

// The tuner readout as it shows while peg 3 is held.
void holdTuner (GrwAudioProcessorEditor& editor)
{
    editor.updateTunerText (3);
    editor.tunerStringLabel->setVisible (true);
    editor.tunerPitchLabel->setVisible (true);
}

juce::Image alertBox (int numButtons)
{
    // More than one button gives the overwrite question with replace and Cancel. One button gives
    // the saved notice with OK.
    const juce::String title = numButtons > 1 ? "Overwrite" : "Saved";
    const juce::String message = numButtons > 1
                                     ? "A preset named \"Djent Rhythm 4\" already exists in this folder. Replace it?"
                                     : "The preset \"Djent Rhythm 4\" has been saved.";
    std::unique_ptr<juce::AlertWindow> box (VKLookAndFeelWhite::getDefault().createAlertWindow (
        title, message, numButtons > 1 ? VKAlertWindow::replaceAnswer : "OK", "Cancel", {},
        numButtons > 1 ? juce::MessageBoxIconType::QuestionIcon : juce::MessageBoxIconType::InfoIcon, numButtons,
        &VKAlertWindowComponentWhite::getDefault()));
    return onBackdrop (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f));
}

juce::Image whiteWindow()
{
    auto window = createAutomationWindow();
    // Without a compositor (Xvfb) the framework makes the window's background opaque white; on a
    // compositing desktop it stays transparent around the card, which is what the picture shows.
    window->setColour (juce::ResizableWindow::backgroundColourId, juce::Colours::transparentWhite);
    // With a transparent background and opacity off, the areas around the card stay transparent
    // and take the backdrop colour in onBackdrop.
    window->setOpaque (false);
    return onBackdrop (window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f));
}

// A view of the widget kit's page, bound to the processor; the editor stays open meanwhile so
// the controller's pass refreshes the page's controls as it refreshes the editor's.
juce::Image kitView (GrwAudioProcessor& processor, const juce::String& view)
{
    // The editor lives through the whole capture. The page's inner scope ends before
    // editorBeingDeleted, so the page is destroyed first.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image image;
    {
        GrwKit::KitPage page (processor, view);
        // With a GL host the page goes on the desktop and a rendered frame is read back. Without
        // one it is snapshotted in software after a longer pump.
        if (page.glHost != nullptr)
        {
            page.addToDesktop (0);
            page.setVisible (true);
            page.glHost->enableOpenGL();
            pump (50);
            image = page.glHost->readNextFrame (10000);
            page.glHost->disableOpenGL();
        }
        else
        {
            pump (150); // a pass of the controller, the keyboard's state poll
            image = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
        }
    }
    processor.editorBeingDeleted (editor.get());
    return image;
}

juce::Image tooltips()
{
    // One bubble per corner: the mouse in each quarter of the screen.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::String text = "Pick Attack Accentuation Ratio\n*How much louder a picked attack starts than the note "
                              "that rings after it.";
    juce::Image bubbles[4];
    int width = 0, height = 0;
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 of corner picks the x quarter and bit 1 the y quarter. Corner 0 is at (1/4, 1/4)
        // of the user area and corner 3 at (3/4, 3/4).
        const juce::Point<int> mouse (area.getX() + area.getWidth() * ((corner & 1) ? 3 : 1) / 4,
                                      area.getY() + area.getHeight() * ((corner & 2) ? 3 : 1) / 4);
        int chosen = -1;
        bubbles[corner] = captureTooltip (mouse, text, chosen);
        width = juce::jmax (width, bubbles[corner].getWidth());
        height = juce::jmax (height, bubbles[corner].getHeight());
    }
    // Each cell takes the largest bubble's size, with 20 px gutters. For bubbles up to 300x80 the
    // sheet is 660x220, and corner 3 is drawn at (340, 120).
    juce::Image sheet (juce::Image::RGB, 2 * width + 60, 2 * height + 60, true);
    juce::Graphics g (sheet);
    g.fillAll (backdrop);
    for (int corner = 0; corner < 4; ++corner)
        g.drawImageAt (bubbles[corner], 20 + (corner & 1) * (width + 20), 20 + (corner >> 1) * (height + 20));
    return sheet;
}
} // namespace

void RealtimeAudio::run()
{
    constexpr double rate = 48000.0;
    constexpr int frames = 512;
    processor.setRateAndBufferSizeDetails (rate, frames);
    processor.prepareToPlay (rate, frames);
    // Signalled only after prepareToPlay, so a thread waiting on it never drives an unprepared
    // processor.
    prepared.signal();
    juce::AudioBuffer<float> buffer (2, frames);
    juce::MidiBuffer midi;
    double next = juce::Time::getMillisecondCounterHiRes();
    for (int block = 0; ! threadShouldExit(); ++block)
    {
        buffer.clear();
        midi.clear();
        if (onBlock)
            onBlock (block, midi);
        processor.processBlock (buffer, midi);
        // Keeps the largest channel 0 magnitude seen so far, so it only ever grows.
        peak = juce::jmax (peak.load(), buffer.getMagnitude (0, frames));
        // Each block moves the deadline on by 512/48000 s, about 10.67 ms. A late loop does not
        // sleep and does not reset the deadline, so it catches up by running blocks back to back.
        // It sleeps only when it is more than 1 ms early.
        next += 1000.0 * frames / rate;
        const double wait = next - juce::Time::getMillisecondCounterHiRes();
        if (wait > 1.0)
            juce::Thread::sleep ((int) wait);
    }
}

void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

namespace
{
// Starts on. The two functions below only store and read it.
std::atomic<bool> settledPicturesOn { true };
} // namespace

void setSettledPictures (bool s)
{
    settledPicturesOn = s;
}

bool settledPictures()
{
    return settledPicturesOn;
}

juce::Image captureTooltip (juce::Point<int> screenPos, const juce::String& text, int& corner)
{
    juce::TooltipWindow window (nullptr, 1000);
    auto& skin = VKLookAndFeelWhite::getDefault();
    window.setLookAndFeel (&skin);
    window.setOpaque (false);
    // corner is read from the look-and-feel after the tip is shown, so it reports how this bubble
    // was placed.
    window.displayTip (screenPos, text);
    corner = skin.tooltipCorner;
    auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    window.hideTip();
    // The look-and-feel is detached before the window is destroyed at return.
    window.setLookAndFeel (nullptr);
    return image;
}

juce::Image captureMenu()
{
    juce::PopupMenu subMenu;
    subMenu.addItem (11, "Straight");
    subMenu.addItem (12, "Triplets");

    juce::PopupMenu menu;
    menu.setLookAndFeel (&VKLookAndFeelV1::getDefault());
    menu.addItem (1, "Ticked item", true, true);
    menu.addItem (2, "Plain item");
    menu.addSubMenu ("Grid", subMenu);
    menu.addSeparator();
    menu.addItem (3, "kbMode");
    menu.addItem (4, "Inactive item", false);
    return captureMenu (menu);
}

juce::Image captureMenu (const juce::PopupMenu& shown)
{
    // A copy is taken because the passed menu is const and is only shown from the copy.
    juce::PopupMenu menu (shown);
    // The menu's own window (the framework names it "menu"), captured as soon as it exists: a
    // menu without the keyboard focus may close itself a moment later.
    const auto findMenuWindow = [] () -> juce::Component* {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                return c;
        return nullptr;
    };
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ 200, 200, 1, 1 }));
    juce::Image image;
    // Tries up to 100 times with 5 ms pumps, about half a second. If the window never appears, the
    // result is an invalid image.
    for (int i = 0; i < 100 && ! image.isValid(); ++i)
    {
        if (auto* window = findMenuWindow())
            image = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
        else
            pump (5);
    }
    // The menu is closed and the loop pumped, so no menu is left over for the next shot.
    juce::PopupMenu::dismissAllActiveMenus();
    pump (50);
    return image;
}

const std::vector<Shot>& registry()
{
    static const std::vector<Shot> shots {
        { "page", "main", [] (GrwAudioProcessor& p) { return editorPage (p, "main"); } },
        { "page", "main", [] (GrwAudioProcessor& p) { return editorPage (p, "main", holdTuner); }, "tuner" },
        { "page", "main", [] (GrwAudioProcessor& p) { return editorPage (p, "main", [] (GrwAudioProcessorEditor& e) { e.loadingStarted(); }); }, "spinner" },
        { "page", "amp", [] (GrwAudioProcessor& p) { return editorPage (p, "amp"); } },
        { "page", "tab", tabPage },
        { "page", "tab", fretboardMarkers, "fretboard" },
        { "page", "tab", tabPagePlaying, "playing" },
        { "popup", "alert", [] (GrwAudioProcessor&) { return alertBox (2); } },
        { "popup", "message", [] (GrwAudioProcessor&) { return alertBox (1); } },
        { "popup", "window", [] (GrwAudioProcessor&) { return whiteWindow(); } },
        { "popup", "menu", [] (GrwAudioProcessor&) { return onBackdrop (captureMenu()); } },
        { "popup", "tooltip", [] (GrwAudioProcessor&) { return tooltips(); } },
    };
    // Built once, from the fixed shots followed by the generated ones. Order matters because find
    // stops at the first match: "page main" with no view gives the plain main page, not "tuner".
    static const std::vector<Shot> all = [] {
        auto list = shots;
        // The amp page's head view per model and its cabinet view per cabinet.
        for (int model = 0; model < 6; ++model)
            list.push_back ({ "page", "amp", [model] (GrwAudioProcessor& p) { return ampView (p, 0, model, 0); }, "head" + juce::String (model) });
        for (int cabinet = 0; cabinet < 7; ++cabinet)
            list.push_back ({ "page", "amp", [cabinet] (GrwAudioProcessor& p) { return ampView (p, 1, 0, cabinet); }, "cabinet" + juce::String (cabinet) });
        // The value readout while the pointer rests on the Metal Treble's channel 2 gain knob.
        list.push_back ({ "page", "amp", [] (GrwAudioProcessor& p) {
                             // Model 4 is selected before the editor opens, so faces[4] below is
                             // the face that is shown. The hover readout is shown for its knob 5.
                             p.setParameterFromGUI (ampTypeParameter, 4.0f, nullptr);
                             return editorPage (p, "amp", [] (GrwAudioProcessorEditor& e) {
                                 auto& face = *e.ampPanel->headPanel->faces[4];
                                 e.ampPanel->valueLabel->showHovered (face.knobs[5]);
                             });
                         },
                          "readout" });
        // The effects page per editor, with GL on (read back) and off.
        for (const char* view : { "comp", "delay", "eq", "reverb" })
            for (bool gl : { true, false })
                list.push_back ({ "page", "fx", [view, gl] (GrwAudioProcessor& p) { return GrwFxShots::fxPage (p, view, gl); },
                                  juce::String (view) + (gl ? "" : "-nogl") });
        for (const auto& view : GrwKit::KitPage::views())
            list.push_back ({ "page", "kit", [view] (GrwAudioProcessor& p) { return kitView (p, view); }, view });
        addSettingsShots (list);
        addPresetShots (list);
        addRiffShots (list);
        return list;
    }();
    return all;
}

const Shot* find (const juce::String& kind, const juce::String& name, const juce::String& view)
{
    // An empty view matches any view, so the first entry with that kind and name is returned.
    // nullptr means no entry matched.
    for (const auto& shot : registry())
        if (shot.kind == kind && shot.name == name && (shot.view == view || view.isEmpty()))
            return &shot;
    return nullptr;
}
} // namespace GrwShots

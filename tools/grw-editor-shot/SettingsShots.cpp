/*
 * Registers the settings pictures: the six settings pages, the sample editor's table and its
 * unsaved-changes question, and the automation window for masterVolumeParameter. Most shots build
 * the window's content on its own from the processor's parameters, take its snapshot and frame it
 * with onDark. settingsPage also creates an editor around the panel and releases it afterwards.
 * openSettingsPopups stands apart: the measurement uses it to open these windows from a live
 * editor.
 */
#include "SettingsShots.h"

#include "engine/VKSample.h"
#include "gui/PluginEditor.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/settings/SettingsPages.h"
#include "gui/settings/VKAutomationWindowV1.h"
#include "gui/settings/VKEnvelopeCurves.h"
#include "gui/settings/VKSampleEditor.h"
#include "gui/settings/VKSettingsPanelV1.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "params/RelaxedAccess.h"
#include "performance/KORParameterIndices.h"

namespace GrwShots
{
namespace SettingsShotsDetail
{
juce::Image onDark (const juce::Image& picture)
{
    // The image is RGB without alpha; the backdrop fill covers it all and the picture sits 20
    // pixels in from each edge, so 400 x 300 becomes 440 x 340.
    juce::Image result (juce::Image::RGB, picture.getWidth() + 40, picture.getHeight() + 40, true);
    juce::Graphics g (result);
    g.fillAll (backdrop);
    g.drawImageAt (picture, 20, 20);
    return result;
}

// Moves the pointer over handle `k` of an envelope graph, as a hover does.
void hoverHandle (VKEnvelopeCurve& curve, int k)
{
    // The handle is read after updatePositionFromValue. Its point becomes (x + 6, 106 - y) in the
    // curve's coordinates, so a handle at (50, 30) is hovered at (56, 76), and a larger y lies
    // higher.
    curve.updatePositionFromValue();
    const auto& h = curve.handles[(size_t) k];
    const juce::Point<float> at (h.x + 6.0f, 106.0f - h.y);
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    // A synthetic move with the curve as both event and original component, handed straight to
    // mouseMove rather than through the desktop.
    const juce::MouseEvent e (source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &curve, &curve, juce::Time::getCurrentTime(), at,
                              juce::Time::getCurrentTime(), 0, false);
    curve.mouseMove (e);
}

juce::Image settingsPage (GrwAudioProcessor& processor, int page)
{
    // The panel is built apart from this editor, from the processor's parameters, instrument and
    // controller. It is destroyed at the end of the inner block, before the editor goes to
    // editorBeingDeleted.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    juce::Image image;
    {
        VKSettingsPanelV1 panel (&processor, &processor.getParameters(), &processor.getInstrument(), &processor.getController());
        // The buttons follow the order of the view names in addSettingsShots, so page 0 is system
        // and page 2 is sample. The synchronous notification switches the page before the hover is
        // placed.
        VKStateButton* buttons[] = { panel.systemButton.get(), panel.midiButton.get(), panel.sampleButton.get(),
                                     panel.rifferButton.get(), panel.displayButton.get(), panel.aboutButton.get() };
        buttons[page]->setToggleState (true, juce::sendNotificationSync);
        if (page == 0)
            hoverHandle (*panel.systemPage->envelope, 2);
        if (page == 2)
            hoverHandle (*panel.samplePage->envelope, 3);
        pump (600); // the System page's status readout
        image = onDark (panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f));
    }
    processor.editorBeingDeleted (editor.get());
    return image;
}

juce::Image sampleEditor (GrwAudioProcessor& processor)
{
    VKSampleEditor content (nullptr, &processor.getParameters(), &processor.getInstrument());
    // Sorted by pitch, a few rows selected and the tune file marked unsaved.
    content.sortOrderChanged (2, true);
    content.table->getHeader().setSortColumnId (2, true);
    // Rows 2, 3 and 5 are selected only where they exist, without deselecting earlier ones: with
    // four rows, only 2 and 3 are selected.
    for (int r : { 2, 3, 5 })
        if (r < content.getNumRows())
            content.table->selectRow (r, false, false);
    // tuneSaved is false only while the picture is made and is set to true afterwards.
    processor.getParameters().tuneSaved = false;
    content.tuneFileBar->updateDisplayedPresetName();
    pump (50);
    auto image = onDark (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f));
    processor.getParameters().tuneSaved = true;
    return image;
}

juce::Image unsavedQuestion()
{
    // A question with no title and no icon and two buttons, the discard answer and Cancel; the
    // third button's text is empty.
    std::unique_ptr<juce::AlertWindow> box (VKLookAndFeelWhite::getDefault().createAlertWindow (
        {}, GrwText::translate ("EditUnsavedWarning"), VKAlertWindow::discardAnswer, "Cancel", {}, juce::MessageBoxIconType::NoIcon, 2,
        &VKAlertWindowComponentWhite::getDefault()));
    return onDark (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f));
}

juce::Image learnWindow (GrwAudioProcessor& processor)
{
    auto& list = processor.getParameters();
    VKAutomationContentV1 content (nullptr, &list, masterVolumeParameter);
    // The content is sized 460 x 600 itself, since no window places it.
    content.setSize (460, 600);
    pump (50);
    return onDark (content.createComponentSnapshot (content.getLocalBounds(), true, 1.0f));
}
} // namespace SettingsShotsDetail

void openSettingsPopups (juce::AudioProcessorEditor* editor)
{
    // Each button is toggled on without a notification and then passed to buttonClicked, as a
    // click would do; an editor of another type is left alone.
    if (auto* e = dynamic_cast<GrwAudioProcessorEditor*> (editor))
        for (auto* button : { e->settingsButton.get(), e->editorButton.get() })
        {
            button->setToggleState (true, juce::dontSendNotification);
            e->buttonClicked (button);
        }
}

void addSettingsShots (std::vector<Shot>& list)
{
    using namespace SettingsShotsDetail;
    const char* const views[] = { "system", "midi", "sample", "riffer", "display", "about" };
    // One settings shot per page index, each lambda capturing its index by value; the view names
    // match the button order in settingsPage.
    for (int page = 0; page < 6; ++page)
        list.push_back ({ "popup", "settings", [page] (GrwAudioProcessor& p) { return settingsPage (p, page); }, views[page] });
    list.push_back ({ "popup", "sample-editor", [] (GrwAudioProcessor& p) { return sampleEditor (p); }, "table" });
    list.push_back ({ "popup", "sample-editor", [] (GrwAudioProcessor&) { return unsavedQuestion(); }, "unsaved" });
    list.push_back ({ "popup", "learn", [] (GrwAudioProcessor& p) { return learnWindow (p); } });
}
} // namespace GrwShots

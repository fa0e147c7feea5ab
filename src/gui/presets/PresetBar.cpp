/*
 * Builds the four-button preset strips and the pop-ups they open. PresetComponentBase creates the
 * skin's buttons, lays them out at fixed pixel positions and picks the preset manager for its
 * kind. PresetComponent, the dark bar, steps through the manager's presets. It keeps one browser
 * window for its whole lifetime, creates a fresh save dialog on each click, and refreshes its name
 * when either pop-up broadcasts a change. SamplesComponent, the white tune bar, loads, steps
 * through and saves tune files via the sample pool. It prompts before unsaved edits are dropped
 * and keeps the parameter list's tunePath and tuneSaved in step.
 */
#include "gui/presets/PresetBar.h"

#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/presets/PresetContent.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/presets/PresetPrompts.h"
#include "gui/presets/PresetSaveDialog.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

// Expands a resource number into the data pointer and size pair that the image-based button
// constructors take as two arguments.
#define GRW_BAR_ART(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

//==============================================================================
PresetComponentBase::PresetComponentBase (KORParameterList* list, PresetType kind, VKInstrument* instrument, bool white)
    : whiteSkin (white), presetType (kind), parameterList (list)
{
    // The tune kind finds its manager by database name, and the all-effects kind gets none. Every
    // other kind takes the list's manager at its kind index. A null list leaves manager null.
    if (kind == presetTune)
        manager = getTuneFileManager (list, instrument);
    else if (list != nullptr && kind != presetAllFx)
        manager = list->getPresetManager ((int) kind);

    // Only the white skin gives its three image buttons a shared hover image.
    if (white)
    {
        prevButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (523), true);
        nextButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (520), true);
        saveButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (525), true);
        nameButton = std::make_unique<FXClickTextButton> (this, GRW_BAR_ART (499));
        for (auto* b : { prevButton.get(), nextButton.get(), saveButton.get() })
            b->hoverImage = VKImageControl::loadImage (GRW_BAR_ART (463));
        nameButton->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
        nameButton->customTextColour = juce::Colours::black;
    }
    else
    {
        prevButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (218), true);
        nextButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (217), true);
        saveButton = std::make_unique<FXClickButton> (this, GRW_BAR_ART (219), true);
        nameButton = std::make_unique<FXClickTextButton> (this, GRW_BAR_ART (39));
        nameButton->setLookAndFeel (&VKLookAndFeelV1::getDefault());
        nameButton->customTextColour = juce::Colours::white;
    }
    // Preset names are shown as they are, in the skin's text colour, and are never passed through
    // translation.
    nameButton->hasCustomTextColour = true;
    nameButton->translatesText = false;

    // The casts give the initializer list a single element type for the four different button
    // classes.
    for (juce::Component* c : { (juce::Component*) prevButton.get(), (juce::Component*) nameButton.get(),
                                (juce::Component*) nextButton.get(), (juce::Component*) saveButton.get() })
        addAndMakeVisible (c);

    prevButton->setTooltip (GrwText::translate ("PresetPrev"));
    nextButton->setTooltip (GrwText::translate ("PresetNext"));
    saveButton->setTooltip (GrwText::translate ("PresetSave"));
    nameButton->setTooltip (GrwText::translate ("PresetLoad"));
    // The widths match the right edge of the save button in resized(): 264 + 26 = 290 for white
    // and 214 + 26 = 240 for dark.
    setSize (white ? 290 : 240, 26);
}

PresetComponentBase::~PresetComponentBase()
{
    // The look-and-feel set in the constructor is detached before the button is destroyed.
    nameButton->setLookAndFeel (nullptr);
}

void PresetComponentBase::resized()
{
    // Both skins put a 3-pixel gap after previous and after the name, then a 6-pixel gap before
    // save. White: name 29–229, next 232–258, save 264–290. Dark: name 29–179, next 182–208, save
    // 214–240.
    prevButton->setBounds (0, 0, 26, 26);
    if (whiteSkin)
    {
        nameButton->setBounds (29, 0, 200, 26);
        nextButton->setBounds (232, 0, 26, 26);
        saveButton->setBounds (264, 0, 26, 26);
    }
    else
    {
        nameButton->setBounds (29, 0, 150, 26);
        nextButton->setBounds (182, 0, 26, 26);
        saveButton->setBounds (214, 0, 26, 26);
    }
}

juce::String PresetComponentBase::shownName (const VKPresetManager& m)
{
    // The untitled state no preset file holds yet reads as the white tune bar's does.
    const auto& p = m.currentPreset;
    // The stock name counts as untitled when the manager has no current index or the path is not
    // an existing file. A fresh manager at index -1 holding "Preset" therefore shows "Default",
    // while a real file named "Preset" keeps its name.
    if (p.name == "Preset" && (m.currentIndex < 0 || ! juce::File (p.path).existsAsFile()))
        return "Default";
    return p.name;
}

void PresetComponentBase::showName (const juce::String& name)
{
    // Setting identical text is skipped, so repeated refreshes cause no repaint.
    if (nameButton->getButtonText() != name)
        nameButton->setButtonText (name);
}

//==============================================================================
VKPresetLoadingWindow::VKPresetLoadingWindow (juce::ChangeListener* listener, KORParameterList* list, PresetType kind)
    : VKWindowWhite ("presetWindow", false, false)
{
    // The listener hears this window's change broadcasts, which the content sends after a
    // double-click load.
    if (listener != nullptr)
        addChangeListener (listener);
    // The list and the manager for the kind must both exist. PresetComponent only builds this
    // window once it has a manager.
    auto& m = *list->getPresetManager ((int) kind);
    if (kind == presetGlobal)
        content = std::make_unique<GlobalPresetContent> (this, list, m);
    else
        content = std::make_unique<FXPresetContent> (this, list, kind, m);
    // The content is owned by the content member rather than by the window, and the window takes
    // its size.
    setContentNonOwned (content.get(), true);
    setAlwaysOnTop (true);
    const auto monitor = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds());
    // Without a display found for the window's bounds, a 4096-pixel square stands in for the
    // maximum area.
    const auto area = monitor != nullptr ? monitor->totalArea : juce::Rectangle<int> (0, 0, 4096, 4096);
    // The minimum is 1000 x 400 and the maximum is the display's full area. jmax keeps the maximum
    // at least at the minimum on a small screen.
    setResizeLimits (1000, 400, juce::jmax (1000, area.getWidth()), juce::jmax (400, area.getHeight()));
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

VKPresetLoadingWindow::~VKPresetLoadingWindow()
{
    // The window lets go of the content before the unique_ptr deletes it, so the window never
    // points at freed content. The look-and-feel is cleared last.
    clearContentComponent();
    content.reset();
    setLookAndFeel (nullptr);
}

//==============================================================================
PresetComponent::PresetComponent (KORParameterList* list, int kind, VKInstrument* inst)
    : PresetComponentBase (list, (PresetType) kind, nullptr, false), instrument (inst)
{
    // Without a manager no window is made, and every button click returns early in
    // buttonClickedWithManager.
    if (manager != nullptr)
    {
        loadingWindow = std::make_unique<VKPresetLoadingWindow> (this, list, presetType);
        // The browser window is put on the desktop once, here, and stays hidden until the name
        // button shows it.
        loadingWindow->addToDesktop (loadingWindow->getDesktopWindowStyleFlags());
        loadingWindow->setDropShadowEnabled (loadingWindow->isDropShadowEnabled());
        showName (shownName (*manager));
    }
}

PresetComponent::~PresetComponent()
{
    // Each pop-up leaves the desktop before its unique_ptr deletes it.
    if (loadingWindow != nullptr)
        loadingWindow->removeFromDesktop();
    loadingWindow.reset();
    if (saveDialog != nullptr)
        saveDialog->removeFromDesktop();
    saveDialog.reset();
}

void PresetComponent::centreOnMainDisplay (juce::Component& c)
{
    // The primary display's user area excludes system bars. Without a display the pop-up keeps its
    // position.
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return;
    const auto area = display->userArea;
    // For a user area of (0, 0, 1920, 1040), the pop-up's centre goes to (960, 520).
    c.setCentrePosition (area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2);
}

void PresetComponent::buttonClicked (juce::Button* b)
{
    buttonClickedWithManager (b);
}

void PresetComponent::buttonClickedWithManager (juce::Button* b)
{
    if (manager == nullptr)
        return;
    if (b == prevButton.get() || b == nextButton.get())
    {
        // The second element of the pair is the target's path. An empty path loads nothing, but
        // the name is still refreshed.
        const auto target = b == prevButton.get() ? manager->getPrevPreset() : manager->getNextPreset();
        if (target.second.isNotEmpty())
            manager->loadPreset (target.second);
        showName (shownName (*manager));
    }
    else if (b == nameButton.get())
    {
        // The browser rereads the disk, reapplies its filters and rebuilds its tree before it is
        // shown. Files added or removed since it last closed therefore appear.
        auto& content = *loadingWindow->content;
        content.manager.refreshContent();
        content.doFiltering();
        content.tree.update (false);
        // The always-on-top setting follows the parameter list each time the window opens, not
        // only at construction.
        loadingWindow->setAlwaysOnTop (parameterList->alwaysOnTop);
        centreOnMainDisplay (*loadingWindow);
        loadingWindow->toFront (true);
        loadingWindow->setVisible (true);
    }
    else if (b == saveButton.get())
    {
        // Each click replaces the previous dialog. The old one leaves the desktop before the
        // assignment below deletes it.
        if (saveDialog != nullptr)
            saveDialog->removeFromDesktop();
        // The global dialog needs the instrument; the others need only the preset kind.
        if (presetType == presetGlobal)
            saveDialog = std::make_unique<GlobalPresetSaveDialog> (this, parameterList, instrument);
        else
            saveDialog = std::make_unique<FXPresetSaveDialog> (this, parameterList, presetType);
        saveDialog->setAlwaysOnTop (parameterList->alwaysOnTop);
        // Semi-transparent, so the card's rounded corners and shadow show over the desktop.
        saveDialog->addToDesktop (juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowIsSemiTransparent, nullptr);
        saveDialog->setOpaque (false);
        centreOnMainDisplay (*saveDialog);
        saveDialog->toFront (true);
        saveDialog->setVisible (true);
    }
}

void PresetComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (manager == nullptr)
        return;
    // Only broadcasts from this bar's own pop-ups refresh the name; any other source is ignored.
    if (source == loadingWindow.get() || (saveDialog != nullptr && source == saveDialog.get()))
        showName (shownName (*manager));
}

//==============================================================================
VKPresetManager* getTuneFileManager (KORParameterList* list, VKInstrument* instrument)
{
    if (list == nullptr)
        return nullptr;
    // The instrument's database name wins over the list's when an instrument is given.
    const auto name = instrument != nullptr ? instrument->currentDBName : list->dbName;
    const auto& info = LocalAppInfo::getInstance();
    // The same index is used for the supported names and for tunePresetManagers, so the two lists
    // share one order. The loop stops at the shorter of them.
    for (int i = 0; i < info.getNumSupportedDB() && i < (int) list->tunePresetManagers.size(); ++i)
        if (name == juce::String (info.getSupportedDBName (i)))
            return list->tunePresetManagers[(size_t) i].get();
    return nullptr;
}

SamplesComponent::SamplesComponent (KORParameterList* list, VKInstrument* inst, juce::ChangeListener* listener)
    : PresetComponentBase (list, presetTune, inst, true), instrument (inst)
{
    if (listener != nullptr)
        addChangeListener (listener);
    // The sample list is built before the manager is pointed at the tune file in use, and the
    // bar's first name reflects the list's saved flag.
    samples = VKSamplePool::getInstance()->getTuneEnabledSamples (databaseNames());
    if (manager != nullptr)
        manager->usePreset (list->tunePath, true);
    updateDisplayedPresetName();
}

SamplesComponent::~SamplesComponent()
{
    samples.clear();
}

juce::String SamplesComponent::databaseName() const
{
    return instrument != nullptr ? instrument->currentDBName : parameterList->dbName;
}

juce::StringArray SamplesComponent::databaseNames() const
{
    juce::StringArray names { databaseName() };
    const auto& info = LocalAppInfo::getInstance();
    // The common database joins the list only when the app's "HasCmInst" setting reads "1",
    // compared ignoring case.
    if (VKProperty::readKey ("info", juce::String (info.getAppName()), "HasCmInst").toString().equalsIgnoreCase ("1"))
        names.add (juce::String (info.getCommonDBName()));
    return names;
}

juce::String SamplesComponent::displayName (const juce::String& tunePath, bool saved)
{
    // An unsaved state adds "*". For example, "/t/Warm.tune" unsaved gives "*Warm". An empty,
    // relative or missing path gives "Default", or "*Default" when unsaved.
    const juce::String prefix = saved ? "" : "*";
    const juce::File file (tunePath);
    if (tunePath.isEmpty() || ! juce::File::isAbsolutePath (tunePath) || ! file.existsAsFile())
        return prefix + "Default";
    // The name runs from after the last '/' up to the last '.'; a name without a dot is kept
    // whole.
    const auto fileName = tunePath.substring (tunePath.lastIndexOfChar ('/') + 1);
    const int dot = fileName.lastIndexOfChar ('.');
    return prefix + (dot < 0 ? fileName : fileName.substring (0, dot));
}

void SamplesComponent::updateDisplayedPresetName()
{
    showName (displayName (parameterList->tunePath, parameterList->tuneSaved));
}

bool SamplesComponent::mayDropEdits() const
{
    // Saved edits need no prompt. Otherwise the user must pick the discard answer, which ask
    // returns as 1.
    if (parameterList->tuneSaved)
        return true;
    return PresetPrompts::ask ({}, GrwText::translate ("EditUnsavedWarning"), VKAlertWindow::discardAnswer) == 1;
}

juce::File SamplesComponent::chooserStart() const
{
    // Without a manager of its own the bar still offers the product's tune folder.
    return juce::File (manager != nullptr ? manager->root.path : LocalAppInfo::getInstance().getTunePath());
}

bool SamplesComponent::loadPreset (const juce::String& path)
{
    const juce::File file (path);
    // Bad paths are rejected before the pool is touched. A valid file is applied to the pool even
    // when the rebuilt list turns out empty and false is returned.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path) || ! file.existsAsFile())
        return false;
    auto* pool = VKSamplePool::getInstance();
    pool->loadTuning (path);
    samples = pool->getTuneEnabledSamples (databaseNames());
    return ! samples.empty();
}

void SamplesComponent::step (bool forwards)
{
    // Without a manager there is nothing to step through. A refused prompt leaves everything as it
    // was.
    if (manager == nullptr || ! mayDropEdits())
        return;
    const auto target = forwards ? manager->getNextPreset() : manager->getPrevPreset();
    // The unsaved mark goes only when a file really replaced the edits.
    if (! loadPreset (target.second))
        return;
    // State changes in a fixed order: saved flag, path, the manager's position, shown name, then
    // the broadcast. Listeners therefore read the new state.
    parameterList->tuneSaved = true;
    parameterList->tunePath = target.second;
    manager->usePreset (target.first, false);
    updateDisplayedPresetName();
    sendChangeMessage();
}

void SamplesComponent::buttonClicked (juce::Button* b)
{
    // The chooser filter uses the database name as the extension, for example "*.NAME" for a
    // database called NAME.
    const auto pattern = "*." + databaseName();
    if (b == prevButton.get() || b == nextButton.get())
    {
        step (b == nextButton.get());
    }
    else if (b == nameButton.get())
    {
        // Loading another file would drop unsaved edits, so the user is asked first.
        if (! mayDropEdits())
            return;
        PresetPrompts::ChooserRequest request;
        request.title = "Load Preset";
        request.start = chooserStart();
        request.patterns = pattern;
        request.mode = PresetPrompts::ChooserRequest::Mode::openFile;
        const auto chosen = PresetPrompts::choose (request);
        // An empty File means the chooser was cancelled. A file that fails to load leaves the bar,
        // the path and the saved flag unchanged.
        if (chosen == juce::File() || ! loadPreset (chosen.getFullPathName()))
            return;
        parameterList->tuneSaved = true;
        parameterList->tunePath = chosen.getFullPathName();
        updateDisplayedPresetName();
        sendChangeMessage();
    }
    else if (b == saveButton.get())
    {
        // Saving keeps the edits, so there is no discard prompt before the chooser opens.
        PresetPrompts::ChooserRequest request;
        request.title = "Save to";
        request.start = chooserStart();
        request.patterns = pattern;
        request.mode = PresetPrompts::ChooserRequest::Mode::saveFile;
        request.warnAboutOverwrite = true;
        const auto chosen = PresetPrompts::choose (request);
        if (chosen == juce::File())
            return;
        const auto path = chosen.getFullPathName();
        // A file that was not written must not clear the unsaved mark: the sample editor would
        // then close without asking and the edits would be lost.
        if (! VKSamplePool::getInstance()->saveTuning (samples, path, "Vornak Sound"))
        {
            PresetPrompts::tell ("Warning", "Failed to save the tune file, please check if the specified directory does exist on the file system!");
            return;
        }
        // After a successful write, the path is updated and the "*" goes. Unlike a load, no change
        // message is sent here.
        parameterList->tuneSaved = true;
        parameterList->tunePath = path;
        updateDisplayedPresetName();
        if (manager != nullptr)
            manager->usePreset (path, true);
    }
}

#undef GRW_BAR_ART

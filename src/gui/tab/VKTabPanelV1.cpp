/*
 * Builds and runs the tablature page. The constructor creates the viewer, four feel number boxes,
 * the track chooser, the export button and a row of click and toggle buttons, and paint and
 * resized place them at fixed coordinates on a strip 35 pixels above the bottom. Navigation and
 * play commands go out as VKCtrlMsg through the replaceable post function, while toggles, the
 * track choice and the number boxes are written as parameters through api, and list brackets
 * slider drags as gestures. Both load and reload call player.load and then afterLoad, which
 * refreshes the viewer, enables play and convert, and refills the chooser. applyEnableRules locks
 * load, reload and the chooser while the song runs.
 */
#include "gui/tab/VKTabPanelV1.h"
#include "gui/tab/VKTabStaffDrawing.h"
#include "gui/lookandfeel/GrwText.h"

#include "base/LocalAppInfo.h"
#include "base/VKCtrlMsg.h"
#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "base/VKProperty.h"
#include "gui/presets/PresetBar.h"
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/PluginEditor.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/tab/VKTab.h"
#include "gui/tab/VKTabConversion.h"
#include "gui/tab/VKTabViewer.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKPopUpButtons.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "params/VKParam.h"
#include "performance/VKRiffer.h"
#include "tab/VKTabPlayer.h"

#include <BinaryDataCommon.h>

// Expands to the data pointer and the size of one embedded resource, so a single argument fills
// two parameters of getFromMemory or of a widget constructor.
#define GRW_TAB_ART(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace VKTabPanelDetail
{
// Parameter indices used with list and api; tabTrack holds a 0-based track index, since
// comboBoxChanged writes the chooser id minus one.
constexpr int tabPlay = 314, tabFollowsHost = 315, tabTrack = 316, tabLoop = 38, tabSync = 37;
constexpr int tabVelProportion = 39, tabVelHumanize = 40, tabSwing = 41, tabDurationProportion = 42;
} // namespace VKTabPanelDetail

// player is held by reference and must outlive the panel; api, list, controller and editor are
// pointers that the handlers test for null before most uses.
VKTabPanelV1::VKTabPanelV1 (juce::Image bg, VKTabPlayer& p, VKPluginExtAPI* a, KORParameterList* l,
                            VKPluginController* c, juce::AudioProcessorEditor* e)
    : background (std::move (bg)), player (p), api (a), list (l), controller (c), editor (e)
{
    // The order of these four images matches the x positions in paint.
    icons[0] = juce::ImageCache::getFromMemory (GRW_TAB_ART (61));
    icons[1] = juce::ImageCache::getFromMemory (GRW_TAB_ART (63));
    icons[2] = juce::ImageCache::getFromMemory (GRW_TAB_ART (62));
    icons[3] = juce::ImageCache::getFromMemory (GRW_TAB_ART (57));

    // Opens a modal browser in folder; a cancel returns an empty String, which buttonClicked
    // treats as nothing chosen.
    chooseFile = [] (const juce::File& folder) {
        juce::FileChooser chooser ("Load Tab", folder, "*.gp3;*.gp4;*.gp5;*.gpx");
        return chooser.browseForFileToOpen() ? chooser.getResult().getFullPathName() : juce::String();
    };
    showFailure = [] (const juce::String& title, const juce::String& text) {
        juce::NativeMessageBox::showMessageBox (juce::MessageBoxIconType::NoIcon, title, text);
    };
    // Queues the message to the controller for the audio thread; without a controller the message
    // is dropped.
    post = [this] (const VKCtrlMsg& msg) {
        if (controller != nullptr)
            controller->addAudioMessage (msg);
    };

    // A change broadcast from the viewer is handled in changeListenerCallback as a finished load,
    // which runs afterLoad.
    viewer = std::make_unique<VKTabViewer> (&player, controller, list);
    viewer->addChangeListener (this);
    addAndMakeVisible (*viewer);

    // Each helper builds one widget, passes this panel to it and makes it visible; number boxes
    // use step 1.0 and are bound to a parameter index in list.
    const auto number = [this] (std::unique_ptr<VKTextSlider>& box, int index, const char* name) {
        box = std::make_unique<VKTextSlider> (this, 1.0, GRW_TAB_ART (567), list, index, name, false);
        addAndMakeVisible (*box);
    };
    // Click buttons carry only an image and a tooltip; buttonClicked recognises them by pointer.
    const auto click = [this] (std::unique_ptr<FXClickButton>& button, const char* data, int size, const char* tip) {
        button = std::make_unique<FXClickButton> (this, data, size, true);
        button->setTooltip (tip);
        addAndMakeVisible (*button);
    };
    // Toggle buttons are bound to a parameter index, which buttonClicked later reads back as
    // t->index.
    const auto toggle = [this] (std::unique_ptr<FXStateButton>& button, const char* data, int size, int index) {
        button = std::make_unique<FXStateButton> (this, data, size, list, index);
        addAndMakeVisible (*button);
    };

    number (swingBox, VKTabPanelDetail::tabSwing, "Tab Swing");
    swingBox->setValueSuffix ("ticks");
    number (velocityHumanizeBox, VKTabPanelDetail::tabVelHumanize, "Tab Vel Hum");
    // Up to this many velocity steps either way.
    velocityHumanizeBox->setValueSuffix ("vel");
    // Bound to the tabTrack parameter, but it starts with no items; updateTabTrackBox fills it.
    trackBox = std::make_unique<FXComboBox> (this, GRW_TAB_ART (615), list, VKTabPanelDetail::tabTrack);
    // Without a song there is no track to choose: the box says so, greyed, as other inactive values do.
    trackBox->setTextWhenNothingSelected ("--");
    trackBox->setTextWhenNoChoicesAvailable ("--");
    addAndMakeVisible (*trackBox);
    exportButton = std::make_unique<VKExportClickButton> (&player, GRW_TAB_ART (105), juce::String());
    exportButton->setTooltip ("Drag to Host\n*Drag this button into the host to place the song there as MIDI; point at the buttons on the right for their tips.");
    exportButton->hoverImage = juce::ImageCache::getFromMemory (GRW_TAB_ART (37));
    addAndMakeVisible (*exportButton);
    click (loadButton, GRW_TAB_ART (89), "Load Tab");
    click (reloadButton, GRW_TAB_ART (114), "Reload Tab");
    click (firstButton, GRW_TAB_ART (106), "Go to First Measure");
    click (previousMarkerButton, GRW_TAB_ART (95), "Go to Previous Marker");
    click (previousButton, GRW_TAB_ART (112), "Go to Previous Measure");
    // Play is a toggle bound to tabPlay; its clicks send TabPlayOn or TabPlayOff rather than
    // writing the parameter here.
    toggle (playButton, GRW_TAB_ART (94), VKTabPanelDetail::tabPlay);
    click (nextButton, GRW_TAB_ART (111), "Go to Next Measure");
    click (nextMarkerButton, GRW_TAB_ART (93), "Go to Next Marker");
    click (lastButton, GRW_TAB_ART (109), "Go to Last Measure");
    toggle (loopButton, GRW_TAB_ART (110), VKTabPanelDetail::tabLoop);
    toggle (hostButton, GRW_TAB_ART (108), VKTabPanelDetail::tabFollowsHost);
    toggle (syncButton, GRW_TAB_ART (98), VKTabPanelDetail::tabSync);
    click (convertButton, GRW_TAB_ART (115), "Convert Current Measure to Riff");
    number (velocityProportionBox, VKTabPanelDetail::tabVelProportion, "Tab Vel Proportion");
    velocityProportionBox->setValueSuffix ("%");
    number (durationProportionBox, VKTabPanelDetail::tabDurationProportion, "Tab Duration Proportion");
    durationProportionBox->setValueSuffix ("%");
    for (auto* box : { swingBox.get(), velocityHumanizeBox.get(), velocityProportionBox.get(), durationProportionBox.get() })
        box->setTextColour (juce::Colours::white);

    // With a song, load and reload are locked when either the player runs or the play toggle is
    // on; with no song there is nothing to play or convert. The chooser's state is set by
    // updateTabTrackBox just after this.
    if (player.hasSong())
    {
        const bool running = player.isPlaying() || playButton->getToggleState();
        loadButton->setEnabled (! running);
        reloadButton->setEnabled (! running);
    }
    else
    {
        playButton->setEnabled (false);
        convertButton->setEnabled (false);
    }
    updateTabTrackBox();
    // Sync is usable only while host follow is off; buttonClicked and changeListenerCallback apply
    // the same rule again.
    syncButton->setEnabled (! hostButton->getToggleState());

    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // The page takes its background's size: the editor's is 1250 x 320, which leaves the viewer's
    // 201 rows clear of the toolbar.
    if (background.isValid())
        setSize (background.getWidth(), background.getHeight());
    else
        setSize (1250, 290);
}

VKTabPanelV1::~VKTabPanelV1()
{
    // Both steps happen before the members are destroyed, so the viewer cannot call back into a
    // panel that is being torn down.
    viewer->removeChangeListener (this);
    setLookAndFeel (nullptr);
}

void VKTabPanelV1::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    // Same row as resized uses; with the fallback height of 290 the row sits at y = 255.
    const int y = getHeight() - 35;
    // Each icon sits 27 pixels left of a number box: 83 before 110, 180 before 207, 948 before 975
    // and 1045 before 1072.
    const int xs[] = { 83, 180, 948, 1045 };
    for (int i = 0; i < 4; ++i)
        if (icons[i].isValid())
            g.drawImageAt (icons[i], xs[i], y);

    // What the number boxes and the track chooser hold, in small captions over them.
    g.setColour (juce::Colour (0xff8c8c8c));
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
    const std::pair<const char*, juce::Component*> captions[] = {
        { "TabSwingCap", swingBox.get() },           { "TabVelHumCap", velocityHumanizeBox.get() },
        { "TabTrackCap", trackBox.get() },           { "TabVelPropCap", velocityProportionBox.get() },
        { "TabDurPropCap", durationProportionBox.get() },
    };
    // Each caption is drawn 13 pixels above the row and reaches 30 pixels past its box on each
    // side; the swing box at x 110, 60 wide, gets a caption spanning 80 to 200. This uses the
    // positions resized gave.
    for (const auto& [key, box] : captions)
        g.drawText (GrwText::translate (key), box->getX() - 30, y - 13, box->getWidth() + 60, 13, juce::Justification::centredBottom, false);
}

void VKTabPanelV1::resized()
{
    // Only the viewer's position is set here; its size is never set by this panel.
    viewer->setTopLeftPosition (97, 63);
    const int y = getHeight() - 35;
    swingBox->setBounds (110, y, 60, 26);
    velocityHumanizeBox->setBounds (207, y, 60, 26);
    trackBox->setBounds (278, y, 120, 26);
    juce::Component* row[] = { exportButton.get(), loadButton.get(), reloadButton.get(), firstButton.get(),
                               previousMarkerButton.get(), previousButton.get(), playButton.get(), nextButton.get(),
                               nextMarkerButton.get(), lastButton.get(), loopButton.get(), hostButton.get(),
                               syncButton.get(), convertButton.get() };
    // Fourteen 26-pixel buttons on a 36-pixel pitch: export starts at 408 and convert at 408 + 36
    // * 13 = 876, ending at 902. This keeps the row clear of the track box, which ends at 398, and
    // of the box at 975.
    for (int i = 0; i < 14; ++i)
        row[i]->setBounds (408 + 36 * i, y, 26, 26);
    velocityProportionBox->setBounds (975, y, 60, 26);
    durationProportionBox->setBounds (1072, y, 60, 26);
}

//==============================================================================
void VKTabPanelV1::send (int type)
{
    // Only the type is set; every other field keeps its default.
    VKCtrlMsg msg;
    msg.type = type;
    if (post)
        post (msg);
}

void VKTabPanelV1::buttonClicked (juce::Button* b)
{
    if (b == loadButton.get())
    {
        // The start folder is the stored TabPath; the two sentinel strings from readKey mean there
        // is no stored value, so the app's tab path is used.
        auto folder = VKProperty::readKey ("info", LocalAppInfo::getInstance().getAppName(), "TabPath").toString();
        if (folder == "KeyNotFound" || folder == "FileNotFound")
            folder = LocalAppInfo::getInstance().getTabPath();
        const auto path = chooseFile ? chooseFile (juce::File (folder)) : juce::String();
        if (path.isNotEmpty())
            loadFile (path);
        return;
    }
    if (b == reloadButton.get())
    {
        reload();
        return;
    }
    // A position command is sent only when a song is loaded, and the click is consumed either way.
    const std::pair<juce::Button*, int> positions[] = { { firstButton.get(), VKCtrlMsgType::TabFirstBar },
                                                        { previousMarkerButton.get(), VKCtrlMsgType::TabPrevMarker },
                                                        { previousButton.get(), VKCtrlMsgType::TabPrevBar },
                                                        { nextButton.get(), VKCtrlMsgType::TabNextBar },
                                                        { nextMarkerButton.get(), VKCtrlMsgType::TabNextMarker },
                                                        { lastButton.get(), VKCtrlMsgType::TabLastBar } };
    for (const auto& [button, type] : positions)
        if (b == button)
        {
            if (player.hasSong())
                send (type);
            return;
        }
    if (b == playButton.get())
    {
        // The command follows the button's current toggle state; applyEnableRules then locks or
        // frees load, reload and the chooser to match.
        send (playButton->getToggleState() ? VKCtrlMsgType::TabPlayOn : VKCtrlMsgType::TabPlayOff);
        applyEnableRules();
        return;
    }
    // Loop, host and sync each write their own parameter as 1 or 0 and pass the button as the
    // source; sync's availability is then recomputed because host may have changed.
    for (auto* t : { loopButton.get(), hostButton.get(), syncButton.get() })
        if (b == t)
        {
            if (api != nullptr)
                api->setParameterFromGUI (t->index, t->getToggleState() ? 1.0f : 0.0f, t);
            syncButton->setEnabled (! hostButton->getToggleState());
            return;
        }
    if (b == convertButton.get())
        convertAndShowRiff();
}

void VKTabPanelV1::comboBoxChanged (juce::ComboBox* box)
{
    // Other boxes, the no-song case and id 0 (no selection) are ignored. Ids are 1-based and the
    // parameter is 0-based, so choosing id 3 writes 2.
    if (box != trackBox.get() || ! player.hasSong() || trackBox->getSelectedId() == 0)
        return;
    const int id = trackBox->getSelectedId();
    if (api != nullptr)
        api->setParameterFromGUI (VKTabPanelDetail::tabTrack, (float) (id - 1), trackBox.get());
    viewer->trackSelected();
    // The list item "2  Rhythm" is shown as just "Rhythm" once chosen; dontSendNotification stops
    // this text change from re-entering the handler.
    trackBox->setText (trackTitle (id), juce::dontSendNotification);
}

juce::String VKTabPanelV1::trackTitle (int id) const
{
    // The name the song gives the track; a nameless one is called by its number.
    const auto song = player.getSong();
    if (song != nullptr && id >= 1 && id <= (int) song->tracks.size())
    {
        // A stored track name begins with its length in bytes; what follows it is padding.
        const auto& stored = song->tracks[(size_t) (id - 1)].name;
        // Taking the prefix plus length characters, a prefix of 6 keeps the first 7 characters; a
        // negative prefix value is clamped to keep only the prefix itself.
        const int length = stored.isNotEmpty() ? (int) stored[0] : 0;
        const auto name = VKTabStaffDrawing::shownAscii (stored.substring (0, 1 + juce::jmax (0, length))).trim();
        // Only printable ASCII, space through tilde, is accepted; any other result falls back to
        // the numbered title.
        if (name.isNotEmpty() && name.containsOnly (" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"))
            return name;
    }
    // Also used when there is no song or id is out of range, for example id 0.
    return "Track " + juce::String (id);
}

int VKTabPanelV1::parameterIndexOf (juce::Component* c) const
{
    // Only a VKTextSlider carries a parameter index; any other slider gives -1, and the three
    // slider callbacks then do nothing.
    if (auto* box = dynamic_cast<VKTextSlider*> (c))
        return box->index;
    return -1;
}

void VKTabPanelV1::sliderValueChanged (juce::Slider* s)
{
    const int index = parameterIndexOf (s);
    // The slider's value is passed as it is, with no scaling here.
    if (index >= 0 && api != nullptr)
        api->setParameterFromGUI (index, (float) s->getValue(), dynamic_cast<VKTextSlider*> (s));
}

void VKTabPanelV1::sliderDragStarted (juce::Slider* s)
{
    const int index = parameterIndexOf (s);
    // Begin and end bracket a drag so the host can treat it as one edit; both need list to be
    // present.
    if (index >= 0 && list != nullptr)
        list->beginParameterChangeGesture (index);
}

void VKTabPanelV1::sliderDragEnded (juce::Slider* s)
{
    const int index = parameterIndexOf (s);
    if (index >= 0 && list != nullptr)
        list->endParameterChangeGesture (index);
}

void VKTabPanelV1::applyEnableRules()
{
    // The play parameter changes at once while the player's clock starts or stops at its next
    // audio block, so either one says the song runs. A clock still running after the toggle went
    // off (a stop on its way, or the host's transport driving the song) is looked at again
    // shortly, so load and the chooser come back once it has stopped.
    const bool requested = playButton->getToggleState();
    const bool running = requested || player.isPlaying();
    trackBox->setEnabled (player.hasSong() && ! running);
    loadButton->setEnabled (! running);
    reloadButton->setEnabled (! running);
    // The retry re-runs the whole check every 50 ms until isPlaying turns false. The SafePointer
    // turns a pending retry into a no-op if the panel was deleted in between.
    if (! requested && running)
        juce::Timer::callAfterDelay (50, [page = juce::Component::SafePointer<VKTabPanelV1> (this)] {
            if (page != nullptr)
                page->applyEnableRules();
        });
}

void VKTabPanelV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Play, the three toggles and the chooser can reach here as broadcasters as well as through
    // buttonClicked; the same rules are applied either way.
    if (source == playButton.get())
        applyEnableRules();
    else if (source == hostButton.get() || source == syncButton.get() || source == loopButton.get())
        syncButton->setEnabled (! hostButton->getToggleState());
    else if (source == trackBox.get())
    {
        viewer->trackSelected();
        updateTabTrackBox();
    }
    else if (source == viewer.get())
        afterLoad();
}

//==============================================================================
bool VKTabPanelV1::isEligible (const VKTabTrack& t)
{
    // Used both to grey out chooser items and to decide whether reload keeps the previous track.
    return ! t.percussion && ! t.twelveString && ! t.banjo && ! t.measures.empty() && t.strings.size() < 10;
}

void VKTabPanelV1::updateTabTrackBox()
{
    const auto song = player.getSong();
    if (song == nullptr)
    {
        trackBox->setEnabled (false);
        return;
    }
    std::vector<bool> eligible;
    for (const auto& t : song->tracks)
        eligible.push_back (isEligible (t));

    trackBox->clear (juce::sendNotificationAsync);
    // The item count is the smaller of the track count and the parameter's maxValue plus one; for
    // example, 12 tracks with a maxValue of 7 list ids 1 to 8.
    int maximum = (int) song->tracks.size() - 1;
    if (list != nullptr && list->params != nullptr && list->params[VKTabPanelDetail::tabTrack] != nullptr)
        maximum = juce::jmin (maximum, (int) list->params[VKTabPanelDetail::tabTrack]->maxValue);
    for (int i = 0; i <= maximum; ++i)
    {
        // "2  Rhythm": the number, then the track's name where it has one.
        const auto title = trackTitle (i + 1);
        // A nameless track shows just its number, because trackTitle's fallback begins with "Track
        // ".
        trackBox->addItem (juce::String (i + 1) + (title.startsWith ("Track ") ? juce::String() : "  " + title), i + 1);
        // Ineligible tracks stay listed but disabled, so each id remains its track index plus one.
        trackBox->setItemEnabled (i + 1, eligible[(size_t) i]);
    }
    // The selection comes from the 0-based parameter plus one, or from the player's current track
    // when there is no list.
    const int id = (list != nullptr ? (int) list->getParameter (VKTabPanelDetail::tabTrack) : player.getCurrentTrackIndex()) + 1;
    trackBox->setSelectedId (id, juce::sendNotificationAsync);
    trackBox->setText (trackTitle (id), juce::dontSendNotification);
    // Locked while the song plays or play is requested, the same rule as applyEnableRules.
    trackBox->setEnabled (! player.isPlaying() && ! playButton->getToggleState());
}

void VKTabPanelV1::afterLoad()
{
    // The viewer takes the new song before the track is selected; then the controls are enabled
    // and the chooser refilled.
    viewer->songLoaded();
    viewer->trackSelected();
    playButton->setEnabled (true);
    convertButton->setEnabled (true);
    updateTabTrackBox();
}

void VKTabPanelV1::songLoaded()
{
    afterLoad();
}

void VKTabPanelV1::scrollToCurrentBeat()
{
    viewer->followPlayback();
}

void VKTabPanelV1::loadFile (const juce::String& path)
{
    // On failure nothing else changes: the stored folder, list->tabPath and the enable states keep
    // the previous song's values.
    if (! player.load (path))
    {
        if (showFailure)
            showFailure ("Open Tab Failed", "Please convert tab to an alternative format and try again.");
        return;
    }
    afterLoad();
    if (list != nullptr)
        list->tabPath = path;
    // Stores the folder part of the path, so "/tabs/rock/song.gp5" becomes "/tabs/rock"; a path
    // with no '/' is stored whole.
    const int slash = path.lastIndexOfChar ('/');
    VKProperty::setKey ("info", LocalAppInfo::getInstance().getAppName(), "TabPath", slash >= 0 ? path.substring (0, slash) : path);
}

void VKTabPanelV1::reload()
{
    // Reload needs the path that loadFile left in list->tabPath.
    if (list == nullptr || list->tabPath.isEmpty())
        return;
    // Track, measure, repeat pass and ending count are read before load replaces the song.
    const int track = player.getCurrentTrackIndex();
    const int measure = player.getReferenceMeasure();
    const int pass = player.getRepeatPass(), ending = player.getEndingCount();
    if (! player.load (list->tabPath))
    {
        if (showFailure)
            showFailure ("Open Tab Failed", "Please convert tab to an alternative format and try again.");
        return;
    }
    const auto song = player.getSong();
    // The previous track is kept only if the new song still has it and it is eligible. It is set
    // through the parameter when api exists, otherwise directly on the player.
    if (song != nullptr && track >= 0 && track < (int) song->tracks.size() && isEligible (song->tracks[(size_t) track]))
    {
        if (api != nullptr)
            api->setParameterFromAudio (VKTabPanelDetail::tabTrack, (float) track);
        else
            player.selectTrack (track);
    }
    // The audio thread installs the new song at its next block and may be playing (host follow
    // can start it): the position, with its pass through the song's repeats, goes back as a jump
    // it applies after the song, never as a write into the position it is using.
    const int current = player.getCurrentTrackIndex();
    // The jump is sent only if the measure exists in the current track; beat 0 is the start of
    // that measure. The repeat state is restored on the player before the message is queued.
    if (song != nullptr && current >= 0 && current < (int) song->tracks.size() && measure >= 0
        && measure < (int) song->tracks[(size_t) current].measures.size())
    {
        VKCtrlMsg msg;
        msg.type = VKCtrlMsgType::TabJump;
        msg.ext.tabBar = measure;
        msg.ext.tabBeat = 0;
        player.restoreRepeatsAtJump (measure, pass, ending);
        if (post)
            post (msg);
    }
    // afterLoad runs last, so the chooser shows the track restored above.
    afterLoad();
}

void VKTabPanelV1::convertAndShowRiff()
{
    // Conversion needs a riffer from list, a song and a valid track; without them the page switch
    // below still happens.
    auto* riffer = list != nullptr ? list->riffer : nullptr;
    const auto song = player.getSong();
    const int track = player.getCurrentTrackIndex();
    if (riffer != nullptr && song != nullptr && track >= 0 && track < (int) song->tracks.size())
    {
        // A negative bar converts measure 0 instead.
        int measure = player.getCurrentBar();
        if (measure < 0)
            measure = 0;
        VKTabConversion::convertMeasure (song->tracks[(size_t) track], measure, *riffer);
    }
    // The page switch happens only when editor is a GrwAudioProcessorEditor. The toggle is set
    // silently and buttonClicked is called directly, so the switch runs once; the riff panel is
    // then told of the change if it exists after initRiffPanel.
    if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor))
    {
        window->rifferButton->setToggleState (true, juce::dontSendNotification);
        window->buttonClicked (window->rifferButton.get());
        window->initRiffPanel();
        if (window->riffPanel != nullptr)
            window->riffPanel->riffChanged();
    }
}

#undef GRW_TAB_ART

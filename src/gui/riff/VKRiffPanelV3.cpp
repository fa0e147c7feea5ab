/*
 * Builds the riff page and routes its events between the grid, the riffer and the plugin's
 * parameters. The page holds the toolbar, the note-attribute editors, the measure jump buttons and
 * the grid viewer, each placed at fixed pixel positions. The grid's selection drives
 * checkMapStatus, which shows the editors that fit the first selected note's class and loads its
 * values. Edits go back through map->setAttribute and end in riffer.riffModified. Replacing the
 * whole riff (new, load, save, dice, quantize, import) ends in riffChanged or map->riffReplaced,
 * which drop every note reference the page holds. Questions, messages and file choices go through
 * the ask, tell and chooseFile functions set in the constructor, and while the riff plays,
 * updateControlsStatus turns editing off.
 */
#include "gui/riff/VKRiffPanelV3.h"
#include "gui/lookandfeel/GrwText.h"

#include "base/VKPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "engine/VKUtility.h"
#include "gui/lookandfeel/VKAlertWindow.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/presets/PresetBar.h"
#include "gui/riff/VKBendMap.h"
#include "gui/riff/VKRiffDicePanelV3.h"
#include "gui/riff/VKRiffFileWindows.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKPopUpButtons.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KRTRiffer.h"
#include "performance/VKMusicTables.h"
#include "base/XmlFiles.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

// Expands to the data pointer and byte size of a numbered embedded resource, the two arguments the
// widget constructors take.
#define GRW_RIFFPAGE_DATA(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size
// Decodes the same resource as an image through JUCE's image cache, so repeated requests share one
// decoded image.
#define GRW_RIFFPAGE_IMAGE(n) juce::ImageCache::getFromMemory (GRW_RIFFPAGE_DATA (n))

namespace VKRiffPanelV3Detail
{
// Page height used when the component has no size yet; onNumMeasuresChanged needs it because the
// constructor calls it before setSize.
constexpr int pageHeight = 320;

// Wraps an image in a component that ignores clicks on itself and its children, so a click on the
// icon reaches whatever lies under it.
std::unique_ptr<juce::ImageComponent> makeIcon (juce::Image image)
{
    auto icon = std::make_unique<juce::ImageComponent>();
    icon->setImage (image);
    icon->setInterceptsMouseClicks (false, false);
    return icon;
}

// Selects by position, not by item ID. An index outside the list selects ID 0, which clears the
// box instead of leaving an old value showing. No notification is sent, so loading a note's values
// never calls comboBoxChanged and setAttribute again.
void selectIndex (juce::ComboBox& box, int index)
{
    if (index >= 0 && index < box.getNumItems())
        box.setSelectedId (box.getItemId (index), juce::dontSendNotification);
    else
        box.setSelectedId (0, juce::dontSendNotification);
}

// Keeps the text before the first "(", or the whole name when there is none; the pitch box shows
// only that part of each note name.
juce::String cutAtBracket (const juce::String& name)
{
    return name.upToFirstOccurrenceOf ("(", false, false);
}
} // namespace VKRiffPanelV3Detail


// Entry 0 is empty, so each entry's index equals the menu item ID (1 to 6) that the constructor's
// loop gives it. The shortcut texts are built from the grid's prefix, for example "Load " + "(Ctrl
// + " + "O)".
const juce::StringArray VKRiffPanelV3::fileMenuItem_ { "",
                                                       juce::String ("New ") + VKRiffMapV2::cmdName + "Shift + N)",
                                                       juce::String ("Load ") + VKRiffMapV2::cmdName + "O)",
                                                       juce::String ("Save ") + VKRiffMapV2::cmdName + "S)",
                                                       juce::String ("Save As ") + VKRiffMapV2::cmdName + "Shift + S)",
                                                       "Import MIDI",
                                                       "Export MIDI" };

// Creation order matters. The grid must exist before the edit button (which shows the grid's menu)
// and before checkMapStatus. The final refresh calls run after every widget exists, because each
// of them touches many widgets.
VKRiffPanelV3::VKRiffPanelV3 (VKRiffer& r, VKPluginExtAPI* api, KORParameterList* list, VKPluginController* ctrl,
                              juce::AudioProcessorEditor*)
    : riffer (r), extAPI (api), parameterList (list), controller (ctrl)
{
    // The destructor sets the look-and-feel back to null before the page goes away.
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    backgroundImage = GRW_RIFFPAGE_IMAGE (495);
    separatorImage = GRW_RIFFPAGE_IMAGE (488);

    // Returns true when the confirm button is pressed. The other button reads "No" when confirm is
    // "Yes" and "Cancel" otherwise.
    ask = [] (const juce::String& message, const juce::String& confirm) {
        return juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::NoIcon, {}, message, confirm,
                                                   confirm == "Yes" ? "No" : "Cancel",
                                                   &VKAlertWindowComponentWhite::getDefault());
    };
    tell = [] (const juce::String& message) {
        juce::AlertWindow::showMessageBox (juce::MessageBoxIconType::WarningIcon, {}, message, {},
                                           &VKAlertWindowComponentWhite::getDefault());
    };
    // Returns an empty File when the dialog is cancelled, and the callers test for that. Only .mid
    // and .midi files are offered, and saving warns before it overwrites a file.
    chooseFile = [] (const juce::String& title, const juce::File& initial, bool save) {
        juce::FileChooser chooser (title, initial, "*.mid;*.midi", false);
        if (save ? chooser.browseForFileToSave (true) : chooser.browseForFileToOpen())
            return chooser.getResult();
        return juce::File();
    };

    // 3. The viewer with the grid.
    viewer = std::make_unique<VKRiffViewerV2> (this, riffer, controller, *parameterList, [this] (VKRiffNote* n) { onRiffStrumClicked (n); });
    addAndMakeVisible (*viewer);
    // The grid belongs to the viewer; the page keeps only this pointer, which is valid until the
    // viewer is reset in the destructor.
    map = viewer->getMap();
    // Whole-riff replacements that start in the grid (undo, redo, a drop) refresh the page's riff
    // fields the same way a load does.
    map->onRiffReplaced = [this] { riffChanged(); };
    map->confirmReplace = [this] { return askUnsaved(); };
    // Notes were removed: the bend editor closes once its note source no longer finds its note
    // (see noteSourceFor), before any later message could reach a note that is gone.
    map->onNotesRemoved = [this] {
        if (bendEditor != nullptr && bendEditor->getNote() == nullptr)
            bendEditor.reset();
    };

    // 4. The riff's name.
    riffNameLabel = std::make_unique<VKLabel> ("", "", nullptr, -1);
    addAndMakeVisible (*riffNameLabel);
    riffNameLabel->setFont (juce::Font (17.0f));
    riffNameLabel->setColour (juce::Label::textColourId, juce::Colour (0xff787878));
    riffNameLabel->setJustificationType (juce::Justification::centred);

    // 5. Note-attribute editors, all hidden until a note is selected.
    const auto addHidden = [this] (juce::Component& c) { addChildComponent (c); };
    // Every attribute box is an FXComboBox built from embedded look data, with the page as its
    // listener.
    const auto combo = [this] (const char* data, int size) { return std::make_unique<FXComboBox> (this, data, size, nullptr, -1); };
    // Every note slider shares one look and uses the page as its listener; the caller gives the
    // range and the tooltip.
    const auto slider = [this] (double lo, double hi, double step, const juce::String& tip) {
        auto s = std::make_unique<VKTextSlider> (this, 1.0, GRW_RIFFPAGE_DATA (38), nullptr, -1, juce::String(), false);
        s->setValueRange (lo, hi, step);
        s->setTooltip (tip);
        return s;
    };

    pitchIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (59));
    addHidden (*pitchIcon);
    notePitchBox = combo (GRW_RIFFPAGE_DATA (41));
    notePitchBox->setTooltip ("Note Pitch\n*Can also be adjusted by dragging the note vertically.");
    addHidden (*notePitchBox);
    strumDirectionBox = combo (GRW_RIFFPAGE_DATA (41));
    strumDirectionBox->addItem ("Down", 1);
    strumDirectionBox->addItem ("Up", 2);
    addHidden (*strumDirectionBox);
    velocityIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (62));
    addHidden (*velocityIcon);
    noteVelocitySlider = slider (0, 127, 0, "Note Velocity");
    noteVelocitySlider->setValueSuffix ("vel");
    addHidden (*noteVelocitySlider);
    offVelocityIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (64));
    addHidden (*offVelocityIcon);
    noteOffVelocitySlider = slider (0, 127, 0, "Note Off Velocity");
    noteOffVelocitySlider->setValueSuffix ("vel");
    addHidden (*noteOffVelocitySlider);
    strumTimeIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (66));
    addHidden (*strumTimeIcon);
    strumTimeSlider = slider (1, 1000, 0, {});
    strumTimeSlider->setValueSuffix ("ms");
    addHidden (*strumTimeSlider);
    noteArticulationBox = combo (GRW_RIFFPAGE_DATA (615));
    // Adds at most the first five articulation names, and fewer if the list is shorter; item ID is
    // the name's index plus one.
    for (int i = 0; i < 5 && i < KRTRiffer::articulationNames_.size(); ++i)
        noteArticulationBox->addItem (KRTRiffer::articulationNames_[i], i + 1);
    noteArticulationBox->setTooltip ("Note Articulation");
    addHidden (*noteArticulationBox);
    fxNoteBox = combo (GRW_RIFFPAGE_DATA (486));
    // The FX box lists at most eleven FX names, with IDs starting at 1, so the selected position
    // equals the stored articulation value.
    for (int i = 0; i < 11 && i < KRTRiffer::fxNames_.size(); ++i)
        fxNoteBox->addItem (KRTRiffer::fxNames_[i], i + 1);
    fxNoteBox->setTooltip ("Note Articulation");
    addHidden (*fxNoteBox);
    noteLegatoBox = combo (GRW_RIFFPAGE_DATA (615));
    for (int i = 0; i < VKRiffNote::legatoNames_.size(); ++i)
        noteLegatoBox->addItem (VKRiffNote::legatoNames_[i].replace ("Hammer-On/Pull-Off", "HO/PO"), i + 1);
    noteLegatoBox->setTooltip ("Note Legato");
    addHidden (*noteLegatoBox);
    expressionIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (99));
    addHidden (*expressionIcon);
    // Where in the note its slide out starts, in percent of its length.
    expressionPositionSlider = slider (1, 99, 1, "Expression Position");
    expressionPositionSlider->setValueSuffix ("%");
    addHidden (*expressionPositionSlider);
    chordRootBox = combo (GRW_RIFFPAGE_DATA (41));
    // Twelve roots, one per semitone; the selected position is stored as chordRoot.
    for (int i = 0; i < 12; ++i)
        chordRootBox->addItem (NOTE_NAMES[i], i + 1);
    addHidden (*chordRootBox);
    chordTypeBox = combo (GRW_RIFFPAGE_DATA (615));
    for (int i = 0; i < (int) std::size (CHORD_TYPE_NAMES); ++i)
        chordTypeBox->addItem (CHORD_TYPE_NAMES[i], i + 1);
    // Item ID 31, the 31st chord type, is still listed but cannot be picked.
    chordTypeBox->setItemEnabled (31, false);
    addHidden (*chordTypeBox);
    chordPosBox = combo (GRW_RIFFPAGE_DATA (41));
    for (int i = 0; i < (int) std::size (CHORD_POS_NAMES); ++i)
        chordPosBox->addItem (CHORD_POS_NAMES[i], i + 1);
    // Item ID 4, the fourth voicing, is still listed but cannot be picked.
    chordPosBox->setItemEnabled (4, false);
    addHidden (*chordPosBox);
    chordRootBox->setTooltip ("Chord Root");
    chordTypeBox->setTooltip ("Chord Type");
    chordPosBox->setTooltip ("Chord Voicing\n*Which of the chord's shapes on the neck is strummed.");
    const char* chordCaptionTexts[3] = { "Root", "Chord", "Voicing" };
    // One caption per chord box, aligned right with a 4-pixel right border so it ends just before
    // its box. The captions ignore the mouse and are hidden unless a strum note is selected.
    for (size_t i = 0; i < chordCaptions.size(); ++i)
    {
        chordCaptions[i] = std::make_unique<juce::Label> (juce::String(), chordCaptionTexts[i]);
        chordCaptions[i]->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
        chordCaptions[i]->setColour (juce::Label::textColourId, juce::Colour (0xff9a9a9a));
        chordCaptions[i]->setJustificationType (juce::Justification::centredRight);
        chordCaptions[i]->setBorderSize ({ 0, 0, 0, 4 });
        chordCaptions[i]->setInterceptsMouseClicks (false, false);
        addHidden (*chordCaptions[i]);
    }
    vibratoIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (65));
    addHidden (*vibratoIcon);
    noteVibratoRangeSlider = slider (0, 100, 0, "Note Vibrato Range");
    noteVibratoRangeSlider->setValueSuffix ("%");
    addHidden (*noteVibratoRangeSlider);
    bendIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (55));
    addHidden (*bendIcon);
    noteBendTypeBox = combo (GRW_RIFFPAGE_DATA (615));
    for (int i = 0; i < VKRiffNote::bendTypeNames_.size(); ++i)
        noteBendTypeBox->addItem (VKRiffNote::bendTypeNames_[i], i + 1);
    noteBendTypeBox->setTooltip ("Note Bend Type");
    addHidden (*noteBendTypeBox);
    openBendEditorButton = std::make_unique<FXClickButton> (this, GRW_RIFFPAGE_DATA (80), true);
    openBendEditorButton->setTooltip ("Open Bend Editor");
    addHidden (*openBendEditorButton);
    durationIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (57));
    addHidden (*durationIcon);
    noteDurationSlider = slider (1, 100, 0, "Note Duration\n*Can also be adjusted by ctrl-dragging the note horizontally.");
    noteDurationSlider->setValueSuffix ("%");
    addHidden (*noteDurationSlider);

    // 6-7. Riff length and the measure jump buttons.
    measuresSlider = std::make_unique<VKTextSlider> (this, 1.0, GRW_RIFFPAGE_DATA (497), nullptr, -1, "measures", false);
    // The range is 1 to 64 measures. With notification only on release, the riff's length changes
    // once in sliderDragEnded, not on every drag step.
    measuresSlider->setValueRange (1, 64, 1);
    measuresSlider->setTooltip ("Measures");
    measuresSlider->setChangeNotificationOnlyOnRelease (true);
    measuresSlider->textY = -1;
    addAndMakeVisible (*measuresSlider);
    measureButtonGroup = std::make_unique<VKRadioButtonManager>();
    // Seventeen jump buttons, each labelled with the first measure of its group of four: button 0
    // reads "1" and button 3 reads "13". Sixteen of them cover 64 measures. They stay hidden until
    // onNumMeasuresChanged places them.
    for (int i = 0; i < 17; ++i)
    {
        measureButtons[(size_t) i] = std::make_unique<VKRadioButton> (this, measureButtonGroup.get(), i, GRW_RIFFPAGE_DATA (489), nullptr, -1,
                                                                      juce::String (4 * i + 1), nullptr);
        auto& button = *measureButtons[(size_t) i];
        // Radio group 31 keeps one jump button lit at a time.
        button.setRadioGroupId (31, juce::dontSendNotification);
        // The numbers stand left in the button's well, in the toolbar's font.
        button.textX = 2;
        button.textY = -1;
        button.justification = juce::Justification::centredLeft;
        button.font = VKLookAndFeelV1::widgetFontInfo_.getFont();
        button.setSize (29, 15);
        addHidden (button);
    }

    // 8-13. The toolbar.
    exportButton = std::make_unique<VKExportClickButton> (&riffer, GRW_RIFFPAGE_DATA (105), juce::String());
    exportButton->hoverImage = GRW_RIFFPAGE_IMAGE (37);
    exportButton->setTooltip ("Drag to Host\n*Drag this button into the host to place the riff there as MIDI; MIDI files dragged onto the grid are imported.");
    addAndMakeVisible (*exportButton);

    fileMenu = std::make_unique<juce::PopupMenu>();
    fileMenu->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    const juce::Image fileImages[] = { GRW_RIFFPAGE_IMAGE (519), GRW_RIFFPAGE_IMAGE (514), GRW_RIFFPAGE_IMAGE (526),
                                       GRW_RIFFPAGE_IMAGE (527), GRW_RIFFPAGE_IMAGE (512), GRW_RIFFPAGE_IMAGE (510) };
    // Items 1 to 6 take their text from fileMenuItem_ and their icon from the top half of the
    // matching image strip; an image that failed to load gives an item without an icon.
    for (int id = 1; id <= 6; ++id)
    {
        juce::PopupMenu::Item it (fileMenuItem_[id]);
        it.itemID = id;
        const auto& strip = fileImages[id - 1];
        if (strip.isValid())
            it.image = std::make_unique<juce::DrawableImage> (strip.getClippedImage ({ 0, 0, strip.getWidth(), strip.getHeight() / 2 }));
        fileMenu->addItem (std::move (it));
    }
    // The pop-up button gets all seven texts, including the empty entry 0, so its selected ID
    // indexes the same table.
    for (int i = 0; i < 7; ++i)
        fileMenuTexts[i] = fileMenuItem_[i];
    fileButton = std::make_unique<VKPopUpClickButtonV1> (this, GRW_RIFFPAGE_DATA (86), fileMenuTexts, 7);
    fileButton->menu = fileMenu.get();
    fileButton->setTooltip ("File");
    addAndMakeVisible (*fileButton);
    editButton = std::make_unique<VKPopUpClickButtonV1> (this, GRW_RIFFPAGE_DATA (83), nullptr, 0);
    // The edit button shows the grid's own edit menu; the destructor clears this pointer before
    // the grid is destroyed.
    editButton->menu = &map->editMenu;
    editButton->setTooltip ("Edit");
    addAndMakeVisible (*editButton);

    const std::pair<const char*, int> toolImages[] = { { GRW_RIFFPAGE_DATA (97) }, { GRW_RIFFPAGE_DATA (91) }, { GRW_RIFFPAGE_DATA (82) },
                                                       { GRW_RIFFPAGE_DATA (84) }, { GRW_RIFFPAGE_DATA (103) }, { GRW_RIFFPAGE_DATA (88) } };
    // Maps button position to tool. CopyMove and LengthDrag have no button of their own.
    static const int toolOfButton[] = { VKRiffMapV2::Select, VKRiffMapV2::Move, VKRiffMapV2::Draw,
                                        VKRiffMapV2::Erase,  VKRiffMapV2::Split, VKRiffMapV2::Glue };
    for (size_t i = 0; i < toolButtons.size(); ++i)
    {
        toolButtons[i] = std::make_unique<FXStateButton> (this, toolImages[i].first, toolImages[i].second, nullptr, -1);
        addAndMakeVisible (*toolButtons[i]);
        // Radio group 30 lights one tool button at a time. buttonClicked ignores the click of the
        // button being switched off.
        toolButtons[i]->setRadioGroupId (30, juce::sendNotification);
        // The tool's name over its keys, in the window's tooltip form.
        const auto tool = VKLookAndFeelV1::splitMenuText (VKRiffMapV2::editToolItems_[toolOfButton[i]]);
        // For example, a tool text split into its name and its keys gives the name as the first
        // tooltip line, then the translated key hint with %s replaced by those keys.
        toolButtons[i]->setTooltip (tool.name + "\n*" + GrwText::translate ("RiffToolKeys").replace ("%s", tool.keys));
    }

    // These buttons and the insert velocity slider are bound to plugin parameters by index, so
    // they show the parameter's current state.
    auto* params = static_cast<VKParameterList*> (parameterList);
    feedbackButton = std::make_unique<FXStateButton> (this, GRW_RIFFPAGE_DATA (79), params, riffFeedbackParameter);
    addAndMakeVisible (*feedbackButton);
    metronomeButton = std::make_unique<FXStateButton> (this, GRW_RIFFPAGE_DATA (90), params, riffMetronomeParameter);
    addAndMakeVisible (*metronomeButton);
    insertVelocityIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (58));
    addAndMakeVisible (*insertVelocityIcon);
    insertVelocitySlider = std::make_unique<VKTextSlider> (this, 1.0, GRW_RIFFPAGE_DATA (38), params, riffInsertVelocityParameter, juce::String(), false);
    addAndMakeVisible (*insertVelocitySlider);
    fixVelocityButton = std::make_unique<FXClickButton> (this, GRW_RIFFPAGE_DATA (87), true);
    fixVelocityButton->setTooltip ("Fix Velocity\n*Gives the selected notes the insert velocity (Shift + V).");
    addAndMakeVisible (*fixVelocityButton);
    diceButton = std::make_unique<FXClickButton> (this, GRW_RIFFPAGE_DATA (81), true);
    diceButton->setTooltip ("Open Riff Dice Window");
    addAndMakeVisible (*diceButton);
    legatoButton = std::make_unique<FXClickButton> (this, GRW_RIFFPAGE_DATA (85), true);
    legatoButton->setTooltip ("Legato");
    addAndMakeVisible (*legatoButton);
    restrictButton = std::make_unique<FXClickButton> (this, GRW_RIFFPAGE_DATA (113), true);
    restrictButton->setTooltip ("Restrict");
    addAndMakeVisible (*restrictButton);
    playButton = std::make_unique<FXStateButton> (this, GRW_RIFFPAGE_DATA (94), params, riffPlayParameter);
    // Play and sync also broadcast changes, so state changes that do not come from a click (from
    // the parameter) still reach changeListenerCallback.
    playButton->addChangeListener (this);
    addAndMakeVisible (*playButton);
    syncButton = std::make_unique<FXStateButton> (this, GRW_RIFFPAGE_DATA (98), params, riffSyncParameter);
    syncButton->addChangeListener (this);
    addAndMakeVisible (*syncButton);
    bpmIcon = VKRiffPanelV3Detail::makeIcon (GRW_RIFFPAGE_IMAGE (60));
    addAndMakeVisible (*bpmIcon);

    // The host tempo label and the riff tempo slider share one place; syncChanged shows exactly
    // one of them.
    hostBpmLabel = std::make_unique<VKLabel> ("", tempoText ((int) parameterList->bpm), nullptr, -1);
    hostBpmLabel->setTooltip ("Host BPM");
    hostBpmLabel->setColour (juce::Label::textColourId, juce::Colours::white);
    hostBpmLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont());
    hostBpmLabel->setJustificationType (juce::Justification::centred);
    addHidden (*hostBpmLabel);
    riffBpmSlider = slider (VKRiff::minTempo, VKRiff::maxTempo, 0, "Riff BPM");
    riffBpmSlider->setValueSuffix ("BPM");
    addHidden (*riffBpmSlider);

    timeSignatureBox = combo (GRW_RIFFPAGE_DATA (41));
    for (int i = 0; i < numTimeSignatures; ++i)
        timeSignatureBox->addItem (TIME_SIGNATURES[i], i + 1);
    timeSignatureBox->setTooltip ("Riff Time Signature");
    addAndMakeVisible (*timeSignatureBox);
    quantizeBox = combo (GRW_RIFFPAGE_DATA (41));
    for (int i = 0; i < numQuantizes; ++i)
        quantizeBox->addItem (QUANTIZES[i], i + 1);
    quantizeBox->setTooltip ("Riff Quantize");
    addAndMakeVisible (*quantizeBox);

    // 14. The riff library's window, on the desktop but hidden until Load.
    riffLoadWindow = std::make_unique<VKRiffLoadWindowV1> (this, parameterList);
    // The load window sits on the desktop from the start and is only shown by showLoadWindow; the
    // destructor takes it off the desktop.
    riffLoadWindow->addToDesktop (riffLoadWindow->getDesktopWindowStyleFlags());

    // 15-17.
    checkMapStatus();
    syncChanged();
    riffChanged();
    // Applies the current play state last, because it overrides the enabled state of the editors
    // and buttons that the calls before it set.
    updateControlsStatus (playButton->getToggleState());
    // The page takes the background image's size, or 0 by 0 when the image failed to load.
    setSize (backgroundImage.isValid() ? backgroundImage.getWidth() : 0, backgroundImage.isValid() ? backgroundImage.getHeight() : 0);
}

// Teardown order: the desktop windows come off first. The bend and dice windows close before the
// viewer, because their callbacks reach into the grid. The menu pointers are cleared before the
// grid that owns the edit menu is destroyed.
VKRiffPanelV3::~VKRiffPanelV3()
{
    if (riffLoadWindow != nullptr)
        riffLoadWindow->removeFromDesktop();
    if (riffSaveWindow != nullptr)
        riffSaveWindow->removeFromDesktop();
    bendEditor.reset();
    dicePanel.reset();
    fileButton->menu = nullptr;
    editButton->menu = nullptr;
    viewer.reset();
    riffSaveWindow.reset();
    riffLoadWindow.reset();
    fileMenu->setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

//==============================================================================
juce::String VKRiffPanelV3::tempoText (int bpm)
{
    // The host's tempo, where the riff follows it, reads as the riff's own does.
    return VKTextSlider::withUnit (juce::String (bpm), "BPM");
}

// Every underscore becomes a space; a name without underscores is shown as it is.
juce::String VKRiffPanelV3::titleOf (const juce::String& riffName)
{
    // A riff is named after its file: "Default_Metal" reads "Default Metal".
    return riffName.replaceCharacter ('_', ' ');
}

// A 12-pixel strip starting 2 pixels under the measures slider, 25 pixels wider on each side. With
// the slider at x 48 and width 30, the strip runs from x 23 and is 80 pixels wide.
juce::Rectangle<int> VKRiffPanelV3::measuresCaptionArea() const
{
    const auto count = measuresSlider->getBounds();
    return { count.getX() - 25, count.getBottom() + 2, count.getWidth() + 50, 12 };
}

// Paints the background, the separators between toolbar groups, and the text captions that are not
// widgets.
void VKRiffPanelV3::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    // Five separators, each 37 pixels above the bottom edge, at x positions that fall between the
    // toolbar groups laid out in resized.
    if (separatorImage.isValid())
        for (int x : { 252, 444, 651, 770, 883 })
            g.drawImageAt (separatorImage, x, getHeight() - 37);
    // What the number box below the grid counts ("Measures", "Measure" for one).
    g.setColour (juce::Colour (0xff9a9a9a));
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
    // The slider's value is rounded, so a value still moving near 1 reads as one measure only once
    // it rounds to 1.
    const bool one = juce::roundToInt (measuresSlider->getValue()) == 1;
    g.drawText (GrwText::translate (one ? "RiffMeasure" : "RiffMeasures"), measuresCaptionArea(), juce::Justification::centredTop, false);
    // The toolbar's two numbers say what they are in small captions over them.
    for (const auto& [key, box] : { std::pair<const char*, juce::Component*> { "RiffInsertVelCap", insertVelocitySlider.get() },
                                    std::pair<const char*, juce::Component*> { "RiffTempoCap", riffBpmSlider.get() } })
        g.drawText (GrwText::translate (key), box->getX() - 20, box->getY() - 17, box->getWidth() + 40, 12,
                    juce::Justification::centredBottom, false);
}

void VKRiffPanelV3::resized()
{
    // b is the toolbar row, 35 pixels above the bottom; m is the measures row, 70 pixels above it.
    const int b = getHeight() - 35, m = getHeight() - 70;
    // The riff's name in the band over the note fields, whatever is selected: it neither moves
    // nor changes size when a note's fields come and go.
    riffNameLabel->setBounds (0, 1, 1250, 22);
    viewer->setTopLeftPosition (40, 49);
    pitchIcon->setBounds (122, 23, 26, 26);
    notePitchBox->setBounds (149, 23, 60, 26);
    // Several editors share a place: the strum direction box with the pitch box, and the FX box
    // and strum time controls with the off-velocity controls. checkMapStatus never shows two of
    // them together.
    strumDirectionBox->setBounds (149, 23, 60, 26);
    velocityIcon->setBounds (219, 23, 26, 26);
    noteVelocitySlider->setBounds (246, 23, 60, 26);
    offVelocityIcon->setBounds (316, 23, 26, 26);
    noteOffVelocitySlider->setBounds (343, 23, 60, 26);
    fxNoteBox->setBounds (316, 23, 150, 26);
    durationIcon->setBounds (413, 23, 26, 26);
    noteDurationSlider->setBounds (440, 23, 60, 26);
    // Articulation and legato get their real x in checkMapStatus, depending on what kind of note
    // is selected; these values are for a plain string note.
    noteArticulationBox->setBounds (510, 23, 120, 26);
    strumTimeIcon->setBounds (316, 23, 26, 26);
    strumTimeSlider->setBounds (343, 23, 60, 26);
    // Each chord box after its caption.
    chordCaptions[0]->setBounds (668, 23, 40, 26);
    chordRootBox->setBounds (708, 23, 60, 26);
    chordCaptions[1]->setBounds (773, 23, 48, 26);
    chordTypeBox->setBounds (821, 23, 120, 26);
    chordCaptions[2]->setBounds (946, 23, 60, 26);
    chordPosBox->setBounds (1006, 23, 60, 26);
    noteLegatoBox->setBounds (640, 23, 120, 26);
    // The expression, vibrato and bend controls follow the legato box: 640 + 120 + 10 puts the
    // expression icon at 770, and the bend editor button ends up at 1117.
    expressionIcon->setBounds (noteLegatoBox->getRight() + 10, 23, 26, 26);
    expressionPositionSlider->setBounds (expressionIcon->getRight() + 1, 23, 60, 26);
    vibratoIcon->setBounds (expressionPositionSlider->getRight() + 10, 23, 26, 26);
    noteVibratoRangeSlider->setBounds (vibratoIcon->getRight() + 1, 23, 60, 26);
    bendIcon->setBounds (noteVibratoRangeSlider->getRight() + 10, 23, 26, 26);
    noteBendTypeBox->setBounds (bendIcon->getRight() + 1, 23, 120, 26);
    openBendEditorButton->setBounds (noteBendTypeBox->getRight() + 6, 23, 26, 26);
    measuresSlider->setBounds (48, m, 30, 15);
    // The jump buttons keep the x that onNumMeasuresChanged gave them and only follow the measures
    // row's height.
    for (auto& mb : measureButtons)
        mb->setTopLeftPosition (mb->getX(), measuresSlider->getY());
    exportButton->setBounds (144, b, 26, 26);
    fileButton->setBounds (180, b, 26, 26);
    editButton->setBounds (216, b, 26, 26);
    for (size_t i = 0; i < toolButtons.size(); ++i)
        toolButtons[i]->setBounds (263 + 29 * (int) i, b, 26, 26);
    feedbackButton->setBounds (455, b, 26, 26);
    metronomeButton->setBounds (491, b, 26, 26);
    insertVelocityIcon->setBounds (527, b, 26, 26);
    insertVelocitySlider->setBounds (554, b, 60, 26);
    fixVelocityButton->setBounds (615, b, 26, 26);
    diceButton->setBounds (662, b, 26, 26);
    legatoButton->setBounds (698, b, 26, 26);
    restrictButton->setBounds (734, b, 26, 26);
    playButton->setBounds (791, b, 26, 26);
    syncButton->setBounds (837, b, 26, 26);
    bpmIcon->setBounds (894, b, 26, 26);
    hostBpmLabel->setBounds (921, b, 60, 26);
    riffBpmSlider->setBounds (hostBpmLabel->getBounds());
    timeSignatureBox->setBounds (984, b, 60, 26);
    quantizeBox->setBounds (1047, b, 60, 26);
}

namespace
{
// A letter key in either case, by key code or by the character it types.
bool isLetter (const juce::KeyPress& key, char upper)
{
    const int code = key.getKeyCode();
    const auto typed = juce::CharacterFunctions::toUpperCase (key.getTextCharacter());
    return code == (int) upper || code == (int) (upper + 32) || typed == (juce::juce_wchar) upper;
}
} // namespace

// Command shortcuts are tried first. Command+Shift+V and Command+Space are not taken there, so
// they fall through to the checks below.
bool VKRiffPanelV3::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    if (mods.isCommandDown())
    {
        // Only Command+Shift+N makes a new riff; plain Command+N falls through and returns false.
        if (mods.isShiftDown() && isLetter (key, 'N'))
        {
            fileOperation (NewFile);
            return true;
        }
        if (isLetter (key, 'O'))
        {
            fileOperation (LoadFile);
            return true;
        }
        if (isLetter (key, 'S'))
        {
            fileOperation (mods.isShiftDown() ? SaveFileAs : SaveFile);
            return true;
        }
    }
    // Space plays and Shift+V fixes the velocity, with Command held or not.
    if (key.getKeyCode() == juce::KeyPress::spaceKey)
    {
        playButton->triggerClick();
        return true;
    }
    if (mods.isShiftDown() && isLetter (key, 'V'))
    {
        fixVelocityButton->triggerClick();
        return true;
    }
    // Keys the page does not handle go on to the window and the host.
    return false;
}

//==============================================================================
void VKRiffPanelV3::updateControlsStatus (bool playing)
{
    // Playing makes the riff read-only: every editor, and the grid itself through map->editable,
    // is turned off.
    const bool editable = ! playing;
    auto* first = map->firstSelected();
    const bool hasSelection = first != nullptr;
    // The expression position matters only for a string note with a legato index of 3 or more;
    // checkMapStatus applies the same test as legato > 2.
    const bool expressionApplies = hasSelection && first->kind == VKRiffNote::stringNote && first->legato >= 3;

    for (auto* box : { notePitchBox.get(), strumDirectionBox.get(), noteArticulationBox.get(), fxNoteBox.get(), noteLegatoBox.get(),
                       noteBendTypeBox.get(), chordRootBox.get(), chordTypeBox.get(), chordPosBox.get() })
        box->setEnabled (editable);
    expressionPositionSlider->setActive (expressionApplies && editable);
    expressionPositionSlider->repaint();
    for (auto* s : { noteVelocitySlider.get(), noteOffVelocitySlider.get(), strumTimeSlider.get(), noteVibratoRangeSlider.get(),
                     noteDurationSlider.get() })
    {
        s->setActive (editable);
        s->repaint();
    }
    openBendEditorButton->setEnabled (editable);
    for (auto* bt : { fixVelocityButton.get(), legatoButton.get(), restrictButton.get() })
        bt->setEnabled (hasSelection && editable);
    map->editable = editable;
}

// Classifies only the first selected note. A string note counts as covered when its begin lies
// inside any strum note's begin..end, ends included: a strum over steps 8 to 15 covers a string
// note beginning at 15 but not one beginning at 16.
VKRiffPanelV3::SelectionClass VKRiffPanelV3::classifySelection() const
{
    auto* n = map->firstSelected();
    if (n == nullptr)
        return SelectionClass::nothing;
    if (n->kind == VKRiffNote::fxNote)
        return SelectionClass::fxNote;
    if (n->kind == VKRiffNote::chordNote)
        return SelectionClass::strumNote;
    if (auto* riff = riffer.getEditedRiff())
        for (const auto& s : riff->rows[(size_t) VKRiff::chordList])
            if (s.begin <= n->begin && n->begin <= s.end)
                return SelectionClass::coveredStringNote;
    return SelectionClass::stringNote;
}

// Shows the editors for the selection's class and loads the first selected note's values. It also
// lights the current tool's button and refreshes the name label. Everything is set without
// notification, so nothing here writes to the riff.
void VKRiffPanelV3::checkMapStatus()
{
    const auto c = classifySelection();
    const bool none = c == SelectionClass::nothing, str = c == SelectionClass::stringNote,
               covered = c == SelectionClass::coveredStringNote, fx = c == SelectionClass::fxNote, strum = c == SelectionClass::strumNote;
    auto* n = map->firstSelected();

    pitchIcon->setVisible (str || covered || strum);
    notePitchBox->setVisible (str || covered);
    // The pitch box is rebuilt with 25 items, frets 0 to 24, whenever it shows. Their texts are
    // replaced by note names further down once the note's string is known.
    if (notePitchBox->isVisible())
    {
        notePitchBox->clear (juce::dontSendNotification);
        for (int f = 0; f <= 24; ++f)
            notePitchBox->addItem (juce::String (f), f + 1);
    }
    strumDirectionBox->setVisible (strum);
    velocityIcon->setVisible (str || fx || strum);
    noteVelocitySlider->setVisible (str || fx || strum);
    offVelocityIcon->setVisible (str);
    noteOffVelocitySlider->setVisible (str);
    strumTimeIcon->setVisible (strum);
    strumTimeSlider->setVisible (strum);
    noteArticulationBox->setVisible (str || strum);
    // A plain string note has its articulation box at 510, after the duration controls; a strum
    // note has it at 413, where the hidden duration controls would be.
    noteArticulationBox->setBounds (str ? 510 : 413, 23, 120, 26);
    fxNoteBox->setVisible (fx);
    noteLegatoBox->setVisible (str || covered || strum);
    // The legato box moves to the first free place for each class: 640 for a string note, 219 for
    // a covered string note (after the pitch box), and 543 for a strum note.
    noteLegatoBox->setBounds (str ? 640 : (covered ? 219 : 543), 23, 120, 26);
    expressionIcon->setVisible (str);
    expressionPositionSlider->setVisible (str);
    expressionPositionSlider->setActive (str && n != nullptr && n->legato > 2 && map->editable);
    expressionPositionSlider->repaint();
    for (auto* comp : std::initializer_list<juce::Component*> { chordRootBox.get(), chordTypeBox.get(), chordPosBox.get(),
                                                                chordCaptions[0].get(), chordCaptions[1].get(), chordCaptions[2].get() })
        comp->setVisible (strum);
    for (auto* comp : std::initializer_list<juce::Component*> { vibratoIcon.get(), noteVibratoRangeSlider.get(), bendIcon.get(), noteBendTypeBox.get(),
                        openBendEditorButton.get(), durationIcon.get(), noteDurationSlider.get() })
        comp->setVisible (str);

    // Selection-dependent commands stay off while the riff plays, whoever refreshes the page.
    for (auto* bt : { fixVelocityButton.get(), legatoButton.get(), restrictButton.get() })
        bt->setEnabled (! none && map->editable);

    // Maps the current tool to its button. Select, and the two tools without a button, light
    // button 0.
    int lit = 0;
    switch (map->currentTool)
    {
        case VKRiffMapV2::Move: lit = 1; break;
        case VKRiffMapV2::Draw: lit = 2; break;
        case VKRiffMapV2::Erase: lit = 3; break;
        case VKRiffMapV2::Split: lit = 4; break;
        case VKRiffMapV2::Glue: lit = 5; break;
        default: lit = 0; break;
    }
    // No notification, so lighting a button here does not call buttonClicked and change the tool
    // again.
    toolButtons[(size_t) lit]->setToggleState (true, juce::dontSendNotification);

    if (auto* riff = riffer.getEditedRiff())
        riffNameLabel->setText (titleOf (riff->name), juce::dontSendNotification);

    // With nothing selected, the editors are hidden and keep their old values.
    if (n == nullptr)
        return;
    noteVelocitySlider->setValue (n->velocity, juce::dontSendNotification);
    if (n->kind == VKRiffNote::stringNote)
    {
        noteOffVelocitySlider->setValue (n->offVelocity, juce::dontSendNotification);
        VKRiffPanelV3Detail::selectIndex (*noteArticulationBox, n->articulation);
        VKRiffPanelV3Detail::selectIndex (*noteLegatoBox, n->legato);
        noteVibratoRangeSlider->setValue (n->vibrato, juce::dontSendNotification);
        expressionPositionSlider->setValue (n->expressionPosition, juce::dontSendNotification);
        VKRiffPanelV3Detail::selectIndex (*noteBendTypeBox, n->bendType);
        noteDurationSlider->setValue (n->duration, juce::dontSendNotification);
        // An open bend editor follows the newly selected string note.
        if (bendEditor != nullptr)
            bendEditor->setNoteSource (noteSourceFor (*n));
        // Note names need an open string, so rows outside the string range keep the plain fret
        // numbers. For example, with an open string plus fret 5, item 6 shows that pitch's name,
        // cut at any bracket.
        if (n->row >= 0 && n->row < VKRiff::numStrings)
        {
            for (int f = 0; f <= 24; ++f)
                notePitchBox->changeItemText (f + 1, VKRiffPanelV3Detail::cutAtBracket (VKUtility::getNoteName (riffer.getOpenString (n->row) + f)));
            VKRiffPanelV3Detail::selectIndex (*notePitchBox, n->fret);
        }
    }
    else if (n->kind == VKRiffNote::chordNote)
    {
        VKRiffPanelV3Detail::selectIndex (*strumDirectionBox, n->strumDown ? 0 : 1);
        strumTimeSlider->setValue (n->strumTime, juce::dontSendNotification);
        VKRiffPanelV3Detail::selectIndex (*noteArticulationBox, n->articulation);
        VKRiffPanelV3Detail::selectIndex (*noteLegatoBox, n->legato);
        VKRiffPanelV3Detail::selectIndex (*chordRootBox, n->chordRoot);
        VKRiffPanelV3Detail::selectIndex (*chordTypeBox, n->chordType);
        VKRiffPanelV3Detail::selectIndex (*chordPosBox, n->chordPosition);
    }
    else
    {
        // FX IDs are the stored articulation plus one, the same numbering the FX box was filled
        // with.
        fxNoteBox->setSelectedId (n->articulation + 1, juce::dontSendNotification);
    }
}

// Loads the edited riff's name, length, tempo, time signature and quantize into the page and
// resizes the grid. Without an edited riff it does nothing.
void VKRiffPanelV3::riffChanged()
{
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr)
        return;
    // Whatever replaced the riff, no note the grid, the editors or the bend editor named is left.
    map->riffReplaced();
    // The bend editor's note went with the riff it belonged to.
    bendEditor.reset();
    riffNameLabel->setText (titleOf (riff->name), juce::dontSendNotification);
    measuresSlider->setValue (riff->measures, juce::dontSendNotification);
    // Called with the riffer's own current value, the same step the measures slider's release
    // takes after changing the riff's length.
    riffer.setTimeSignature (riffer.getTimeSignature());
    riffBpmSlider->setValue (riff->tempo, juce::dontSendNotification);
    // Combo IDs are the stored index plus one, because ID 0 means nothing selected.
    timeSignatureBox->setSelectedId (riff->timeSignature + 1, juce::dontSendNotification);
    quantizeBox->setSelectedId (riff->quantize + 1, juce::dontSendNotification);
    // Also clears the grid's selection; the editors stay as they are until the next
    // checkMapStatus.
    map->updateSize();
    viewer->repaint();
    onNumMeasuresChanged();
    // The page itself takes no clicks, only its children do.
    setInterceptsMouseClicks (false, true);
}

void VKRiffPanelV3::syncChanged()
{
    // With sync on the riff follows the host, so the host tempo is shown as a label; with sync
    // off, the riff's own tempo slider is shown.
    const bool s = syncButton->getToggleState();
    hostBpmLabel->setVisible (s);
    riffBpmSlider->setVisible (! s);
}

// Shows one jump button per four measures, but only when the riff is longer than four measures.
// The buttons are spread over 1090 pixels starting at x 87.
void VKRiffPanelV3::onNumMeasuresChanged()
{
    auto* riff = riffer.getEditedRiff();
    const int m = riff != nullptr ? riff->measures : 1;
    // The word after the count follows it: "Measure" or "Measures".
    repaint (measuresCaptionArea());
    const auto allOff = [this] {
        measureButtonGroup->value = -1;
        for (auto& mb : measureButtons)
            mb->setToggleState (false, juce::dontSendNotification);
    };
    if (m <= 4)
    {
        for (auto& mb : measureButtons)
            mb->setVisible (false);
        allOff();
        visibleMeasureButtons = 0;
        return;
    }
    // Rounds the number of four-measure groups up. For example, 10 measures give 3 buttons, spaced
    // 1090 / 3 = 363 pixels apart at x 87, 450 and 813.
    const int n = m / 4 + (m % 4 != 0 ? 1 : 0);
    // Same count as before: the buttons keep their places and their lit state.
    if (n == visibleMeasureButtons)
        return;
    visibleMeasureButtons = n;
    const int spacing = n >= 2 ? 1090 / n : 0;
    for (int i = 0; i < 17; ++i)
    {
        auto& mb = *measureButtons[(size_t) i];
        if (i < n)
        {
            // While the page has no height yet (during construction), the buttons use the fallback
            // page height and land at y 250.
            mb.setBounds (87 + i * spacing, getHeight() > 0 ? getHeight() - 70 : VKRiffPanelV3Detail::pageHeight - 70, 29, 15);
            mb.setVisible (true);
        }
        else
            mb.setVisible (false);
    }
    // After a new layout no button is lit, and the group's value is set back to -1.
    allOff();
}

void VKRiffPanelV3::showTempo (int bpm)
{
    hostBpmLabel->setText (tempoText (bpm), juce::dontSendNotification);
}

void VKRiffPanelV3::refreshPlayingPosition()
{
    map->updatePlaying();
}

void VKRiffPanelV3::setPopupsOnTop (bool onTop)
{
    // Stored so that a bend or dice window opened later gets the same setting.
    popupsOnTop = onTop;
    if (dicePanel != nullptr)
        dicePanel->setAlwaysOnTop (onTop);
    if (bendEditor != nullptr)
        bendEditor->setAlwaysOnTop (onTop);
}

//==============================================================================
VKBendMap::NoteSource VKRiffPanelV3::noteSourceFor (const VKRiffNote& n)
{
    const VKRiffMapV2::NoteKey key { n.begin, n.row };
    return [this, key] {
        auto* found = map->noteAt (key.begin, key.row);
        return found != nullptr && found->begin == key.begin ? found : nullptr;
    };
}

void VKRiffPanelV3::pushPlayMessage (int kind)
{
    // Without a controller, play messages are dropped.
    if (controller == nullptr)
        return;
    VKCtrlMsg msg;
    msg.type = kind;
    controller->addAudioMessage (msg);
}

// The grid's change broadcast refreshes the editors. The load window's broadcast means a riff was
// chosen. A change from the bend editor counts as a riff edit, and the play and sync buttons
// update the controls that depend on them.
void VKRiffPanelV3::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == map)
    {
        // An editor whose note was deleted, moved or replaced closes with it.
        if (bendEditor != nullptr && bendEditor->getNote() == nullptr)
            bendEditor.reset();
        checkMapStatus();
    }
    else if (riffLoadWindow != nullptr && source == riffLoadWindow.get())
        loadChosenRiff();
    else if (source == syncButton.get())
    {
        syncChanged();
        viewer->repaint();
    }
    else if (bendEditor != nullptr && source == bendEditor.get())
        riffer.riffModified();
    else if (source == playButton.get())
        updateControlsStatus (playButton->getToggleState());
}

void VKRiffPanelV3::buttonClicked (juce::Button* button)
{
    if (button == openBendEditorButton.get())
    {
        // Any open bend editor closes first, so at most one exists, and a click without a string
        // note leaves none open.
        bendEditor.reset();
        auto* n = map->firstSelected();
        if (n == nullptr || n->kind != VKRiffNote::stringNote)
            return; // nothing to edit: the button only shows for a selected string note
        // The editor gets a note source instead of the note itself, so it can find out when its
        // note is gone.
        bendEditor = std::make_unique<VKBendMap> (noteSourceFor (*n), &bendEditor);
        bendEditor->addChangeListener (this);
        bendEditor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
        bendEditor->setAlwaysOnTop (popupsOnTop);
        bendEditor->setVisible (true);
        bendEditor->toFront (false);
        // Opens 500 pixels right of and 177 pixels above the page's top-left corner on screen.
        bendEditor->setTopLeftPosition (getScreenPosition() + juce::Point<int> (500, -177));
        return;
    }
    if (button == fileButton.get())
    {
        fileOperation (fileButton->selectedId);
        return;
    }
    if (button == editButton.get())
    {
        map->editOperation (editButton->selectedId);
        checkMapStatus();
        return;
    }
    static const int toolOfButton[] = { VKRiffMapV2::Select, VKRiffMapV2::Move, VKRiffMapV2::Draw,
                                        VKRiffMapV2::Erase,  VKRiffMapV2::Split, VKRiffMapV2::Glue };
    for (size_t i = 0; i < toolButtons.size(); ++i)
        if (button == toolButtons[i].get())
        {
            // The radio group reports the button being switched off too; only the newly lit button
            // changes the tool.
            if (! button->getToggleState())
                return; // the radio group switching another button off
            map->selectedTool = toolOfButton[i];
            map->checkEditToolState();
            return;
        }
    if (button == fixVelocityButton.get())
    {
        const int v = (int) insertVelocitySlider->getValue();
        map->setAttribute (VKRiffNote::attrVelocity, v, true);
        map->repaint();
        noteVelocitySlider->setValue (v, juce::dontSendNotification);
        riffer.riffModified();
        return;
    }
    if (button == syncButton.get() || button == feedbackButton.get() || button == metronomeButton.get())
    {
        auto* state = static_cast<FXStateButton*> (button);
        const int index = button == syncButton.get() ? riffSyncParameter : (button == feedbackButton.get() ? riffFeedbackParameter : riffMetronomeParameter);
        // Passes the toggle to the host as 1 or 0 for the button's parameter; without the
        // extension API only the button changes.
        if (extAPI != nullptr)
            extAPI->setParameterFromGUI (index, state->getToggleState() ? 1.0f : 0.0f, state);
        if (button == syncButton.get())
        {
            syncChanged();
            viewer->repaint();
        }
        return;
    }
    if (button == diceButton.get())
    {
        // The dice window is created once and reused; each roll replaces the riff, so the page
        // reloads its fields.
        if (dicePanel == nullptr)
        {
            dicePanel = std::make_unique<VKRiffDicePanelV3> (extAPI, parameterList, riffer, this, &dicePanel);
            dicePanel->onRolled = [this] { riffChanged(); };
            dicePanel->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            dicePanel->setAlwaysOnTop (popupsOnTop);
            dicePanel->setVisible (true);
        }
        dicePanel->toFront (false);
        dicePanel->setTopLeftPosition (getScreenPosition() + juce::Point<int> (500, -249));
        return;
    }
    if (button == legatoButton.get())
    {
        map->editOperation (VKRiffMapV2::Legato);
        return;
    }
    if (button == restrictButton.get())
    {
        map->editOperation (VKRiffMapV2::Restrict);
        return;
    }
    if (button == playButton.get())
    {
        pushPlayMessage (playButton->getToggleState() ? VKCtrlMsgType::RiffPlayOn : VKCtrlMsgType::RiffPlayOff);
        return;
    }
    for (size_t i = 0; i < measureButtons.size(); ++i)
        if (button == measureButtons[i].get())
        {
            auto* riff = riffer.getEditedRiff();
            // Ignores the button being switched off, and riffs of fewer than 2 measures.
            if (! button->getToggleState() || riff == nullptr || riff->measures < 2)
                return;
            auto& vp = viewer->getViewport();
            if (vp.getViewedComponent() == nullptr)
                return;
            // Scrolls to where the button's group of four begins. For example, button 2 of a
            // 10-measure riff on a 3400-pixel grid gives x = 4 * 2 / 10 * 3400 = 2720.
            const double x = 4.0 * (double) i / riff->measures * map->getWidth();
            vp.setViewPosition ((int) std::nearbyint (x), 0);
            return;
        }
}

// Applies the value while the slider moves. The history step for a note edit is added once, on
// release, by sliderDragEnded.
void VKRiffPanelV3::sliderValueChanged (juce::Slider* slider)
{
    const double v = slider->getValue();
    const int iv = (int) v;
    if (slider == insertVelocitySlider.get())
    {
        if (extAPI != nullptr)
            extAPI->setParameterFromGUI (riffInsertVelocityParameter, (float) v, insertVelocitySlider.get());
    }
    else if (slider == riffBpmSlider.get())
    {
        if (auto* riff = riffer.getEditedRiff())
            riff->tempo = iv;
        // Sync off: the riffer plays at the ratio of host tempo to riff tempo. A host at 120 and a
        // riff at 90 give 1.333; jmax keeps a riff tempo of 0 from dividing by zero. Sync on: the
        // ratio is 1.
        const double ratio = syncButton->getToggleState() ? 1.0 : parameterList->bpm / juce::jmax (1.0, v);
        riffer.requestInterval (ratio);
    }
    else if (slider == noteVelocitySlider.get())
    {
        map->setAttribute (VKRiffNote::attrVelocity, iv, false);
        map->repaint();
    }
    else if (slider == noteOffVelocitySlider.get())
        map->setAttribute (VKRiffNote::attrOffVelocity, iv, false);
    else if (slider == strumTimeSlider.get())
        map->setAttribute (VKRiffNote::attrStrumTime, iv, false);
    else if (slider == noteVibratoRangeSlider.get())
        map->setAttribute (VKRiffNote::attrVibrato, iv, false);
    else if (slider == noteDurationSlider.get())
        map->setAttribute (VKRiffNote::attrDuration, iv, false);
    else if (slider == expressionPositionSlider.get())
        map->setAttribute (VKRiffNote::attrExpressionPosition, iv, false);
}

void VKRiffPanelV3::sliderDragStarted (juce::Slider* slider)
{
    // Starts a host automation gesture for insert velocity; sliderDragEnded ends it.
    if (slider == insertVelocitySlider.get())
        parameterList->beginParameterChangeGesture (riffInsertVelocityParameter);
}

void VKRiffPanelV3::sliderDragEnded (juce::Slider* slider)
{
    if (slider == insertVelocitySlider.get())
    {
        parameterList->endParameterChangeGesture (riffInsertVelocityParameter);
        return;
    }
    if (slider == measuresSlider.get())
    {
        // Clamps the rounded slider value to the riff's allowed measure range before storing it.
        if (auto* riff = riffer.getEditedRiff())
            riff->measures = juce::jlimit (1, VKRiff::maxMeasures, juce::roundToInt (measuresSlider->getValue()));
        riffer.setTimeSignature (riffer.getTimeSignature());
        map->updateSize();
        onNumMeasuresChanged();
        riffer.riffModified();
        return;
    }
    // Any other slider ends its drag with one history step for the note edits made during it.
    riffer.riffModified();
}

// Changes the riff's quantize. When the value changed, it can rescale every note so their
// durations stay the same.
void VKRiffPanelV3::applyQuantize (int q)
{
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr || ! VKRiffGrid::isValidQuantize (q))
        return;
    const int p = riffer.getQuantize();
    riff->quantize = q;
    // Asks only when the quantize actually changed. The new value is stored whatever the answer.
    if (p != q && ask ("Do you want to preserve the note durations?", "Yes"))
    {
        for (auto& row : riff->rows)
            for (auto& n : row)
            {
                int length = n.end - n.begin + 1;
                // Scales begin and length by 2 to the power of the difference. Going from 3 to 2
                // doubles: a note over steps 4 to 7 becomes 8 to 15. Going from 2 to 3 halves with
                // integer division: steps 5 to 6 become 2 to 2, and the length never drops below
                // 1.
                if (p > q)
                {
                    const int f = 1 << (p - q);
                    n.begin *= f;
                    length = juce::jmax (1, length * f);
                }
                else
                {
                    const int f = 1 << (q - p);
                    n.begin /= f;
                    length = juce::jmax (1, length / f);
                }
                n.end = n.begin + length - 1;
            }
    }
    riffer.setQuantize (q);
    // Either answer is one step of the history, so undo brings the old grid back.
    map->riffReplaced();
    riffer.riffModified();
}

void VKRiffPanelV3::comboBoxChanged (juce::ComboBox* box)
{
    // The note attribute boxes use the item position, which is the stored value. The riff-wide
    // boxes use ID minus one.
    const int index = box->getSelectedItemIndex();
    const int id = box->getSelectedId();
    if (box == timeSignatureBox.get())
    {
        // An invalid time signature changes nothing but is still repainted.
        if (auto* riff = riffer.getEditedRiff(); riff != nullptr && VKRiffGrid::isValidTimeSignature (id - 1))
        {
            riff->timeSignature = id - 1;
            riffer.setTimeSignature (id - 1);
            map->updateSize();
            riffer.riffModified();
        }
        viewer->repaint();
        return;
    }
    if (box == quantizeBox.get())
    {
        applyQuantize (id - 1);
        viewer->repaint();
        return;
    }

    if (box == notePitchBox.get())
        map->setAttribute (VKRiffNote::attrFret, index, false);
    else if (box == strumDirectionBox.get())
        map->setAttribute (VKRiffNote::attrStrumDirection, index, false);
    else if (box == noteArticulationBox.get() || box == fxNoteBox.get())
        map->setAttribute (VKRiffNote::attrArticulation, index, false);
    else if (box == noteLegatoBox.get())
        map->setAttribute (VKRiffNote::attrLegato, index, false);
    else if (box == chordRootBox.get())
        map->setAttribute (VKRiffNote::attrChordRoot, index, false);
    else if (box == chordTypeBox.get())
        map->setAttribute (VKRiffNote::attrChordType, index, false);
    else if (box == chordPosBox.get())
        map->setAttribute (VKRiffNote::attrChordPosition, index, false);
    else if (box == noteBendTypeBox.get())
    {
        map->setAttribute (VKRiffNote::attrBendType, index, false);
        if (bendEditor != nullptr)
            bendEditor->repaint();
    }
    else
        return;
    riffer.riffModified();
    viewer->repaint();
}

//==============================================================================
bool VKRiffPanelV3::askUnsaved()
{
    auto* riff = riffer.getEditedRiff();
    // Yes when there is no riff, when it is saved, or when the user agrees to discard its changes.
    return riff == nullptr || riff->saved || ask ("The riff has unsaved changes. Discard them?", VKAlertWindow::discardAnswer);
}

void VKRiffPanelV3::fileOperation (int op)
{
    switch (op)
    {
        // A new riff is made only after the unsaved-changes question is answered yes; the page
        // then reloads all its riff fields.
        case NewFile:
            if (! askUnsaved())
                return;
            map->editOperation (VKRiffMapV2::NewRiff);
            riffChanged();
            return;
        case LoadFile:
            // Only opens the library window. The riff is loaded later, when the window broadcasts
            // its choice (see changeListenerCallback and loadChosenRiff).
            if (askUnsaved())
                showLoadWindow();
            return;
        case SaveFile: saveRiffInPlace(); return;
        case SaveFileAs: showSaveWindow(); return;
        case ImportMidi: importMidi(); return;
        case ExportMidi: exportMidi(); return;
        default: return;
    }
}

void VKRiffPanelV3::saveRiffInPlace()
{
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr)
        return;
    // The saved mark changes only once the file is written.
    VKRiff written = *riff;
    if (parameterList->saveRiff (written))
        riff->setSaveState (true);
    else
        tell ("The riff could not be saved to \"" + riff->folder + "\".");
    // The name is refreshed whether or not the save worked.
    riffNameLabel->setText (titleOf (riff->name), juce::dontSendNotification);
}

void VKRiffPanelV3::showLoadWindow()
{
    // Refreshes the list before showing it, and keeps the window on top only when the plugin's
    // always-on-top setting asks for that.
    riffLoadWindow->refresh();
    riffLoadWindow->setAlwaysOnTop (parameterList->alwaysOnTop);
    PresetComponent::centreOnMainDisplay (*riffLoadWindow);
    riffLoadWindow->toFront (true);
    riffLoadWindow->setVisible (true);
}

void VKRiffPanelV3::loadChosenRiff()
{
    const auto chosen = riffLoadWindow->riffContent->chosen;
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr || chosen.path.isEmpty())
        return;
    // Parsed before anything changes: an unreadable file leaves riff, name and playback alone.
    const auto element = GrwXml::parseComplete (juce::File (chosen.path));
    if (element == nullptr)
        return;
    // The folder is everything before the last "/": "a/b/riff.xml" gives "a/b".
    riff->folder = chosen.path.upToLastOccurrenceOf ("/", false, false);
    riff->name = chosen.name;
    riff->saved = true;
    // Name, folder and saved mark are set before the XML is applied, so the label that riffChanged
    // refreshes shows the chosen riff.
    parameterList->loadRiffFromXml (*element);
    // No note of the old riff may outlive this call in the grid, the editors or the bend editor.
    riffChanged();
    if (riffer.isPlaying())
        pushPlayMessage (VKCtrlMsgType::RiffPlayOn);
}

void VKRiffPanelV3::showSaveWindow()
{
    auto* riff = riffer.getEditedRiff();
    if (riff == nullptr)
        return;
    // Any earlier save window is taken off the desktop before the unique pointer replaces it.
    if (riffSaveWindow != nullptr)
        riffSaveWindow->removeFromDesktop();
    // With sync on, the save window gets the host tempo, the one the riff is heard at, instead of
    // the riff's own.
    const int tempo = syncButton->getToggleState() ? (int) parameterList->bpm : riff->tempo;
    riffSaveWindow = std::make_unique<VKRiffSaveWindowV1> (parameterList, riff, riffer.getTimeSignature(), riffer.getQuantize(), tempo);
    riffSaveWindow->setAlwaysOnTop (true);
    // Semi-transparent, so the card's rounded corners show over the desktop.
    riffSaveWindow->addToDesktop (juce::ComponentPeer::windowHasCloseButton | juce::ComponentPeer::windowIsSemiTransparent, nullptr);
    riffSaveWindow->setOpaque (false);
    PresetComponent::centreOnMainDisplay (*riffSaveWindow);
    // Modal without deleting itself when closed: the page's pointer owns the window. riffSaved
    // receives the result and the page.
    riffSaveWindow->enterModalState (true, juce::ModalCallbackFunction::forComponent (riffSaved, this), false);
}

void VKRiffPanelV3::riffSaved (int result, VKRiffPanelV3* page)
{
    // A result below 1 means the save was cancelled, and nothing changes.
    if (result < 1 || page == nullptr)
        return;
    // Sync off: the riff's grid and tempo now drive the riffer, as turning sync off does; the
    // page then shows the riff on that grid.
    auto* riff = page->riffer.getEditedRiff();
    if (! page->syncButton->getToggleState() && riff != nullptr && riff->tempo > 0)
        page->riffer.setupGridFromRiff (page->parameterList->bpm / riff->tempo);
    page->riffChanged();
}

void VKRiffPanelV3::importMidi()
{
    if (! askUnsaved())
        return;
    const auto file = chooseFile ("Import Midi", juce::File(), false);
    // Nothing is imported when the dialog is cancelled or while the riff is playing. The
    // unsaved-changes question has already been asked by then.
    if (file == juce::File() || riffer.isPlaying())
        return;
    auto* riff = riffer.getEditedRiff();
    // The riff keeps its current name across the conversion; the name is put back afterwards.
    const auto name = riff != nullptr ? riff->name : juce::String();
    riffer.convertMidiToRiff (file.getFullPathName(), 0, false, parameterList->handPosition.load(), false);
    if (riff != nullptr)
        riff->name = name;
    riffer.riffInital (true);
    // The grid forgets every note it named, because the conversion replaced the whole riff.
    map->riffReplaced();
    map->repaint();
}

void VKRiffPanelV3::exportMidi()
{
    const juce::File source (riffer.generateFile());
    const auto destination = chooseFile ("Export Midi", source, true);
    // Stops when the dialog was cancelled or the generated file is missing.
    if (destination == juce::File() || source.getFullPathName().isEmpty() || ! source.existsAsFile())
        return;
    // Refuses to export onto the source itself, whether by the same path, the same link target, or
    // a path that differs only in letter case.
    if (destination == source
        || (destination.exists() && destination.getLinkedTarget() == source.getLinkedTarget())
        || destination.getFullPathName().equalsIgnoreCase (source.getFullPathName()))
        return;

    // Written beside the target first, so a failed copy leaves the target as it was.
    const auto temporary = destination.getSiblingFile ("." + destination.getFileName() + ".part");
    if (! source.copyFileTo (temporary) || ! temporary.moveFileTo (destination))
    {
        // Removes the partly written file so no ".part" file is left behind, then reports the
        // target path.
        temporary.deleteFile();
        tell ("The MIDI file could not be written to \"" + destination.getFullPathName() + "\".");
    }
}

/*
 * Builds the plugin's settings pages, each a draggable component that creates its controls in its
 * constructor, places them at fixed pixel positions in resized, and paints its framed boxes and
 * translated captions in paint. The SettingsPageDrawing helpers hold what the pages share: the
 * caption font and drawing, factories for controls on the white skin, storing a setting under the
 * app's name, and forwarding toggles and sliders that carry a parameter index to the plugin API.
 * Clicks and edits return through each page's listener methods, which either write the parameter
 * list and the stored settings directly or pass the value to the API; slider drags bracket
 * parameter-change gestures. Each page clears its children's look-and-feel before it is destroyed.
 */
#include "gui/settings/SettingsPages.h"

#include "gui/widgets/VKGestures.h"

#include "plugin/KRLocalPluginController.h"
#include "base/LocalAppInfo.h"
#include "base/VKLocalisedStrings.h"
#include "base/VKPluginExtAPI.h"
#include "base/VKProperty.h"
#include "base/VKUpdateChecker.h"
#include "engine/VKAudioModule.h"
#include "engine/VKInstrument.h"
#include "engine/VKSamplePool.h"
#include "engine/VKUtility.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/settings/SettingsSeams.h"
#include "gui/settings/VKEnvelopeCurves.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKMidiKeyboard.h"
#include "gui/widgets/VKMultipleSliders.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "params/RelaxedAccess.h"
#include "performance/KRTRiffer.h"
#include "performance/VKMusicTables.h"
#include "performance/VKRiffer.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

// Expands an image number into the pointer-and-size pair that the image-taking constructors and
// ImageCache expect, so a call site passes one macro for two arguments.
#define GRW_SETTINGS_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace SettingsPageDrawing
{
juce::Font captionFont()
{
    // Language type 1 selects the CN face and any other value the EN face; both use the shared
    // textHeight.
    const auto& face = VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::textCNFontInfo_ : VKLookAndFeelWhite::textENFontInfo_;
    return face.getFont().withHeight (textHeight);
}

void useCaptionText (juce::Component& c, float height)
{
    // Only sets the component property named by textHeightProperty; the control's own font is not
    // touched, so the white look-and-feel is what must read the height.
    c.getProperties().set (VKLookAndFeelWhite::textHeightProperty, height);
}

juce::Label& captionLabel (juce::Label& label)
{
    // Returns the same label so the caller can chain a justification call, as every page does.
    label.setFont (captionFont());
    label.setColour (juce::Label::textColourId, VKLookAndFeelWhite::textColour_);
    return label;
}

void caption (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area, juce::Justification horizontal)
{
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (captionFont());
    // Only the horizontal part of the given justification is kept and vertical centring is always
    // added, so callers pass just left or right. The key is translated on every paint, so a
    // language change shows at the next repaint.
    g.drawText (GrwText::translate (key), area, horizontal.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
}

void frame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xffd4d4d4));
    // A one-pixel outline with 3-pixel corners; the pages pass half-pixel origins such as 17.5 so
    // the stroke lands on whole pixels.
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}

juce::String appName()
{
    return juce::String (LocalAppInfo::getInstance().getAppName());
}

void store (const juce::String& key, const juce::String& value)
{
    // Every stored setting goes under section "info" and the app's name, so all pages write into
    // one key space and must not reuse each other's keys.
    VKProperty::setKey ("info", appName(), key, value);
}

const char* boolText (bool on)
{
    return on ? "true" : "false";
}

void sendToggle (VKPluginExtAPI* api, juce::Button* button)
{
    // Only buttons that are also VKAutomationControl carry a parameter index; any other button, or
    // a null api, sends nothing. A toggle sends 1 when on and -1 when off, not 0.
    if (auto* control = dynamic_cast<VKAutomationControl*> (button))
        if (api != nullptr)
            api->setParameterFromGUI (control->index, button->getToggleState() ? 1.0f : -1.0f, control);
}

void sendSlider (VKPluginExtAPI* api, juce::Slider* slider)
{
    // The same filter as sendToggle; the slider's double value is narrowed to float before it is
    // sent.
    if (auto* control = dynamic_cast<VKAutomationControl*> (slider))
        if (api != nullptr)
            api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
}

// A number field of the pages: whole steps over the shared 60 x 26 well, dragged linearly.
std::unique_ptr<VKTextSlider> number (juce::Slider::Listener* listener, KORParameterList* list, int index, const juce::String& name)
{
    // The name passes straight through; the mod pitch and gain fields give an empty one.
    return std::make_unique<VKTextSlider> (listener, 1.0, GRW_SETTINGS_IMAGE (38), list, index, name, false);
}

std::unique_ptr<FXClickTextButton> textButton (juce::Button::Listener* listener, const juce::String& key)
{
    // The white look-and-feel is set on each button made here, so the page's releaseSkins must
    // clear it before the page goes.
    auto b = std::make_unique<FXClickTextButton> (listener, GRW_SETTINGS_IMAGE (538));
    b->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    b->setButtonText (key); // the button translates when it paints
    b->hasCustomTextColour = true;
    b->customTextColour = VKLookAndFeelWhite::textColour_;
    useCaptionText (*b, buttonTextHeight);
    return b;
}

std::unique_ptr<VKSimpleStateButton> checkBox (juce::Button::Listener* listener, bool on, const juce::String& tooltip)
{
    auto b = std::make_unique<VKSimpleStateButton> (listener, GRW_SETTINGS_IMAGE (539));
    // Without notification, so setting the stored state at construction does not fire
    // buttonClicked and write the same value back.
    b->setToggleState (on, juce::dontSendNotification);
    b->setTooltip (tooltip);
    return b;
}

void whiteCombo (juce::ComboBox& box)
{
    useCaptionText (box, textHeight);
    box.setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    // Like textButton, this puts the white skin on the box, which releaseSkins clears again.
    box.setJustificationType (juce::Justification::centredLeft);
}

// Page controls on the white skin are released before the page goes.
void releaseSkins (juce::Component& page)
{
    // Only direct children are reset; a look-and-feel set deeper inside a child stays as it is.
    for (auto* child : page.getChildren())
        child->setLookAndFeel (nullptr);
}
} // namespace SettingsPageDrawing

namespace Draw = SettingsPageDrawing;

//==============================================================================
SystemPage::SystemPage (juce::Component* parent, VKPluginExtAPI* a, KORParameterList* l, VKInstrument* inst)
    : DraggableComponent (parent), api (a), instrument (inst), list (l)
{
    browseButton = Draw::textButton (this, "Browse");
    browseButton->setTooltip (GrwText::translate ("instPathBrowseC"));
    addAndMakeVisible (*browseButton);

    folderLabel = std::make_unique<juce::Label>();
    // The label starts from the instrument folder stored under section "inst". It changes
    // afterwards only when the API takes a newly chosen folder.
    folderLabel->setText (VKProperty::readKey ("inst", Draw::appName(), "InstDir").toString(), juce::dontSendNotification);
    Draw::captionLabel (*folderLabel).setJustificationType (juce::Justification::centredLeft);
    folderLabel->setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (*folderLabel);

    // The bar and the number are bound to the same parameter, so each shows the other's value; the
    // number also copies the bar's tooltip.
    masterTuneBar = std::make_unique<VKSliderH> (this, list, masterTuneParameter);
    masterTuneBar->setTooltip (GrwText::translate ("MasterTuneC"));
    addAndMakeVisible (*masterTuneBar);
    masterTuneNumber = Draw::number (this, list, masterTuneParameter, "Master Tune");
    masterTuneNumber->setTooltip (masterTuneBar->getTooltip());
    masterTuneNumber->setValueSuffix ("Hz");
    addAndMakeVisible (*masterTuneNumber);
    maxVoicesBar = std::make_unique<VKSliderH> (this, list, maxVoicesParameter);
    addAndMakeVisible (*maxVoicesBar);
    maxVoicesNumber = Draw::number (this, list, maxVoicesParameter, "Max Voices");
    addAndMakeVisible (*maxVoicesNumber);

    // Under the folder, in the row of the status figures, where a folder that could not be saved
    // is told; the reason with the file in full is its tooltip.
    folderStatus = std::make_unique<juce::Label>();
    Draw::captionLabel (*folderStatus).setJustificationType (juce::Justification::centredRight);
    folderStatus->setColour (juce::Label::textColourId, juce::Colour (0xff980000));
    folderStatus->setMinimumHorizontalScale (0.8f);
    addAndMakeVisible (*folderStatus);

    // Both figure labels get the same setup; only timerCallback writes their text.
    for (auto* label : { &voicesLabel, &memoryLabel })
    {
        *label = std::make_unique<juce::Label>();
        Draw::captionLabel (**label).setJustificationType (juce::Justification::centredLeft);
        // The text keeps the framework's usual left inset, the one the folder label has, and
        // gives up the right one to fit its digits.
        (*label)->setBorderSize ({ 0, 5, 0, 0 });
        addAndMakeVisible (**label);
    }

    bendRangeBar = std::make_unique<VKSliderH> (this, list, bendRangeParameter);
    addAndMakeVisible (*bendRangeBar);
    bendRangeNumber = Draw::number (this, list, bendRangeParameter, "Bend Range");
    addAndMakeVisible (*bendRangeNumber);
    polyBenderToggle = std::make_unique<FXStateButton> (this, GRW_SETTINGS_IMAGE (539), list, polyBenderParameter);
    polyBenderToggle->setTooltip (GrwText::translate ("PolyBendC"));
    addAndMakeVisible (*polyBenderToggle);
    pedalNoiseToggle = std::make_unique<FXStateButton> (this, GRW_SETTINGS_IMAGE (539), list, pedalNoiseParameter);
    addAndMakeVisible (*pedalNoiseToggle);

    // The curve is given the api and the start-time and sustain indices rather than this page as
    // listener, so it sends its own changes and sliderValueChanged never sees them.
    envelope = std::make_unique<VKAHDSCurve> (api, list, modStartTimeParameter, modSustainParameter, true);
    addAndMakeVisible (*envelope);

    modTimeNumber = Draw::number (this, list, modTimeParameter, "Mod Time");
    modTimeNumber->setTooltip (GrwText::translate ("ModTimeC", {}));
    modTimeNumber->setValueSuffix ("ms");
    addAndMakeVisible (*modTimeNumber);
    modPitchNumber = Draw::number (this, list, modPitchRangeParameter, {});
    modPitchNumber->setTooltip (GrwText::translate ("ModPitchC"));
    modPitchNumber->setValueSuffix ("cents");
    addAndMakeVisible (*modPitchNumber);
    modGainNumber = Draw::number (this, list, modVolumeRangeParameter, {});
    modGainNumber->setTooltip (GrwText::translate ("ModGainC"));
    modGainNumber->setValueSuffix ("dB");
    addAndMakeVisible (*modGainNumber);

    autoModToggle = std::make_unique<FXStateButton> (this, GRW_SETTINGS_IMAGE (539), list, autoModParameter);
    autoModToggle->setTooltip (GrwText::translate ("AutoModC"));
    addAndMakeVisible (*autoModToggle);

    // Every 500 ms timerCallback refreshes the figures. The destructor stops the timer before
    // anything else, so no tick runs on a page being torn down.
    startTimer (500);
}

SystemPage::~SystemPage()
{
    stopTimer();
    // Clears the white skin that the helpers put on the buttons and combos.
    Draw::releaseSkins (*this);
}

void SystemPage::resized()
{
    // Rows 34 pixels apart; captions in the first 115 pixels, bars from x 150.
    browseButton->setBounds (400, 29, 100, 20);
    folderLabel->setBounds (145, 24, 250, 30);
    masterTuneBar->setBounds (150, 60, 250, 26);
    masterTuneNumber->setBounds (410, 60, 60, 26); // room for its unit
    maxVoicesBar->setBounds (150, 94, 250, 26);
    // The unitless numbers are 30 wide; only the ones that show a unit get 60 or more.
    maxVoicesNumber->setBounds (410, 94, 30, 26);
    voicesLabel->setBounds (97, 126, 50, 30);
    memoryLabel->setBounds (237, 126, 95, 30);
    // The folder status shares the figures' row at y 126, right of the memory label.
    folderStatus->setBounds (332, 126, 220, 30);
    bendRangeBar->setBounds (150, 196, 250, 26);
    bendRangeNumber->setBounds (410, 196, 30, 26);
    polyBenderToggle->setBounds (32, 238, 15, 15);
    pedalNoiseToggle->setBounds (200, 238, 15, 15);
    envelope->setBounds (27, 328, 515, 157);
    modTimeNumber->setBounds (99, 477, 60, 26);
    modPitchNumber->setBounds (442, 477, 64, 26); // "300 cents"
    modGainNumber->setBounds (271, 477, 60, 26);
    autoModToggle->setBounds (458, 305, 15, 15);
}

void SystemPage::paint (juce::Graphics& g)
{
    // Three boxes: the folder and voice figures, bending, and modulation.
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 146.0f });
    Draw::frame (g, { 17.5f, 178.5f, 543.0f, 94.0f });
    Draw::frame (g, { 17.5f, 290.5f, 543.0f, 226.0f });
    // Each caption is a translation key and an area; Draw::caption translates it at draw time.
    const struct
    {
        const char* key;
        juce::Rectangle<int> area;
    } captions[] = {
        { "Path", { 32, 24, 110, 30 } },        { "MasterTune", { 32, 58, 115, 30 } },
        { "MaxVoices", { 32, 92, 115, 30 } },   { "Voices", { 32, 126, 65, 30 } },
        { "Memory", { 165, 126, 72, 30 } },     { "BendRange", { 32, 194, 115, 30 } },
        { "PolyBend", { 56, 230, 130, 30 } },   { "PedalNoise", { 224, 230, 130, 30 } },
        { "Modulation", { 33, 299, 250, 26 } }, { "AutoMod", { 481, 299, 70, 26 } },
        { "ModTime", { 33, 475, 64, 30 } },     { "ModGain", { 200, 475, 70, 30 } },
        { "ModPitch", { 390, 475, 50, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.key, c.area);
}

void SystemPage::timerCallback()
{
    // Memory is the instrument's streaming memory plus the sample pool's usage, to two decimals:
    // 12.5 and 3.25 show "15.75 MB". Without an instrument only the pool is counted.
    const float memory = (instrument != nullptr ? instrument->streamingMemory : 0.0f) + VKSamplePool::memoryUsage_;
    memoryLabel->setText (juce::String (memory, 2) + " MB", juce::dontSendNotification);
    const int voices = instrument != nullptr ? instrument->activeVoiceCount.load() : 0;
    voicesLabel->setText (juce::String (voices), juce::dontSendNotification);
    // Max Voices is locked while any voice sounds and unlocked once none does. Each branch runs
    // only on a change of state, so a steady state causes no repaint on each tick.
    if (maxVoicesBar->isEnabled() && voices > 0)
    {
        maxVoicesBar->setEnabled (false);
        maxVoicesNumber->setActive (false);
        maxVoicesNumber->repaint();
    }
    else if (! maxVoicesBar->isEnabled() && voices == 0)
    {
        maxVoicesBar->setEnabled (true);
        maxVoicesNumber->setActive (true);
        maxVoicesNumber->repaint();
    }
}

juce::File SystemPage::chooserStart() const
{
    // An absolute path in the label opens the chooser there; empty or relative text opens the home
    // folder instead.
    const auto text = folderLabel->getText();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void SystemPage::buttonClicked (juce::Button* button)
{
    if (button == browseButton.get())
    {
        // The chooser may answer after this method returns; the weak reference lets the callback
        // see that the page has gone and stop.
        juce::WeakReference<SystemPage> self (this);
        SettingsSeams::chooseFolder ("Select New Path", chooserStart(), [self] (juce::File folder) {
            // A cancelled choice arrives as a default File and changes nothing.
            if (self == nullptr || folder == juce::File() || self->api == nullptr)
                return;
            const bool taken = self->api->setInstDir (folder.getFullPathName());
            if (taken)
                self->folderLabel->setText (folder.getFullPathName(), juce::dontSendNotification);
            // A refused folder has a notice of its own; one that could not be saved is told here,
            // and the label keeps the folder still stored.
            const auto saveError = taken ? juce::String() : self->api->getInstDirSaveError();
            // Only the text after the last ": " goes into the label, so "write failed: disk full"
            // shows "disk full"; with no ": " the whole message is used. The full message is the
            // tooltip, and an empty error clears both.
            const auto reason = saveError.fromLastOccurrenceOf (": ", false, false);
            self->folderStatus->setText (saveError.isEmpty() ? juce::String() : GrwText::translate ("PathNotSaved").replace ("%s", reason),
                                         juce::dontSendNotification);
            self->folderStatus->setTooltip (saveError);
        });
        return;
    }
    // Every other button here is a parameter toggle; sendToggle ignores any that is not an
    // automation control.
    Draw::sendToggle (api, button);
}

void SystemPage::sliderValueChanged (juce::Slider* slider)
{
    Draw::sendSlider (api, slider);
}

void SystemPage::sliderDragStarted (juce::Slider* slider)
{
    // A begin and an end bracket one drag as a single host gesture. The index is looked up for the
    // dragged slider.
    list->beginParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void SystemPage::sliderDragEnded (juce::Slider* slider)
{
    list->endParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

//==============================================================================
MidiPage::MidiPage (juce::Component* parent, VKPluginExtAPI* a, KORParameterList* l, VKInstrument* inst)
    : DraggableComponent (parent), api (a), list (l), instrument (inst)
{
    // The toggle's initial state is read from the list with relaxedLoad; clicks store the new
    // state back with relaxedStore.
    midiOutToggle = Draw::checkBox (this, relaxedLoad (list->midiOutEnabled),
                                    "MIDI Out\n*Switch MIDI Out on, add a MIDI track to the project and set its input to this plug-in's MIDI output: "
                                    "every note played, strums and tabs included, then arrives there as MIDI.");
    addAndMakeVisible (*midiOutToggle);

    for (int id = 0; id < 2; ++id)
    {
        // Button id 0 is channel mode and id 1 key-switch mode, the same values that
        // midiExportMode holds.
        auto* b = exportModeButtons.add (new VKRadioButton (this, nullptr, id, GRW_SETTINGS_IMAGE (540), nullptr, -1, {}, nullptr));
        // Unbound, the pair is its own radio group: one of the two is always lit.
        b->setRadioGroupId (0x4d49);
        b->setToggleState (list->midiExportMode == id, juce::dontSendNotification);
        b->setTooltip (GrwText::translate (id == 0 ? "MIDIChannelModeC" : "MIDIKeySWModeC"));
        addAndMakeVisible (b);
    }

    midiGuitarToggle = Draw::checkBox (this, relaxedLoad (list->midiGuitarMode), GrwText::translate ("MIDIGuitarModeSwitchC"));
    addAndMakeVisible (*midiGuitarToggle);

    invertButton = Draw::textButton (this, "MIDIInvert");
    invertButton->setTooltip (GrwText::translate ("MIDIInvertC"));
    addAndMakeVisible (*invertButton);

    for (int i = 0; i < stringCount; ++i)
    {
        auto* box = channelSelectors.add (new VKSimpleComboBox (this, GRW_SETTINGS_IMAGE (541)));
        Draw::whiteCombo (*box);
        // Selector i is string 9 - i, as the table's order says.
        box->setTooltip (GrwText::translate ("MIDIChannelC").replace ("%s", juce::String (stringCount - i)));
        for (int c = 1; c <= 16; ++c)
            box->addItem (juce::String (c), c);
        // Stored channels run from 0 to 15 and the item ids from 1 to 16, hence the +1;
        // storeChannel subtracts it again.
        box->setSelectedId (relaxedLoad (list->midiOutChannels[i]) + 1, juce::dontSendNotification);
        addAndMakeVisible (box);
    }

    autoOffVelocityToggle = std::make_unique<FXStateButton> (this, GRW_SETTINGS_IMAGE (539), list, autoOffVelocityParameter);
    autoOffVelocityToggle->setTooltip (GrwText::translate ("AutoOffVelC"));
    addAndMakeVisible (*autoOffVelocityToggle);

    juce::Array<juce::Image> bars;
    bars.add (juce::ImageCache::getFromMemory (GRW_SETTINGS_IMAGE (561)));
    bars.add (juce::ImageCache::getFromMemory (GRW_SETTINGS_IMAGE (562)));
    bars.add (juce::ImageCache::getFromMemory (GRW_SETTINGS_IMAGE (563)));
    bars.add (juce::ImageCache::getFromMemory (GRW_SETTINGS_IMAGE (564)));
    // Four bar images. The slider edits the instrument's velocityLayers array directly, not a
    // parameter, and is given no listener, so no page method sees its changes.
    velocityLayers = std::make_unique<VKMultipleSlidersV1> (&instrument->velocityLayers, bars);
    velocityLayers->setTooltip (GrwText::translate ("VelLayThresC"));
    addAndMakeVisible (*velocityLayers);

    velocitySensitivityBar = std::make_unique<VKSliderH> (this, list, velocitySensitivityParameter);
    velocitySensitivityBar->setTooltip (GrwText::translate ("VelSensC"));
    addAndMakeVisible (*velocitySensitivityBar);
    velocitySensitivityNumber = Draw::number (this, list, velocitySensitivityParameter, "Velocity Sensitivity");
    velocitySensitivityNumber->setTooltip (GrwText::translate ("VelSensC"));
    addAndMakeVisible (*velocitySensitivityNumber);
}

MidiPage::~MidiPage()
{
    Draw::releaseSkins (*this);
}

juce::Rectangle<int> MidiPage::channelBoxArea (int string)
{
    // Strings 1 (the highest) to 9 in reading order, five to a row, each under its name.
    const int k = string - 1;
    // k % 5 gives the column, in 96-pixel steps from x 56, and k < 5 gives the row. String 7 gives
    // k 6, column 1, x 152 and y 200.
    return { 56 + 96 * (k % 5), k < 5 ? 146 : 200, 60, 26 };
}

juce::String MidiPage::stringCaption (int string) const
{
    juce::String name;
    // The caption for string s uses the open string stringCount - s. Without a riffer only the
    // number shows, e.g. "3"; with one it reads like "3 G".
    if (list != nullptr && list->riffer != nullptr)
        name = VKUtility::getNoteName (list->riffer->getOpenString (stringCount - string)).upToFirstOccurrenceOf ("(", false, false);
    return juce::String (string) + (name.isNotEmpty() ? " " + name : juce::String());
}

void MidiPage::resized()
{
    midiOutToggle->setBounds (32, 31, 15, 15);
    exportModeButtons[0]->setBounds (170, 65, 15, 15);
    exportModeButtons[1]->setBounds (300, 65, 15, 15);
    midiGuitarToggle->setBounds (32, 99, 15, 15);
    // Selector i is string 9 - i, as the table's order says.
    for (int i = 0; i < stringCount; ++i)
        channelSelectors[i]->setBounds (channelBoxArea (stringCount - i));
    invertButton->setBounds (56, 238, 100, 20);
    velocityLayers->setBounds (70, 326, 412, 26);
    velocitySensitivityBar->setBounds (170, 366, 250, 26);
    velocitySensitivityNumber->setBounds (430, 366, 30, 26);
    autoOffVelocityToggle->setBounds (32, 409, 15, 15);
}

void MidiPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 254.0f });
    Draw::frame (g, { 17.5f, 283.5f, 543.0f, 152.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "MIDIOut", { 56, 24, 200, 30 } },          { "MIDIExportMode", { 32, 58, 130, 30 } },
        { "MIDIChannelMode", { 194, 58, 100, 30 } }, { "MIDIKeySWMode", { 324, 58, 130, 30 } },
        { "MIDIGuitarModeSwitch", { 56, 92, 200, 30 } }, { "VelLayThres", { 32, 290, 260, 30 } },
        { "VelSens", { 32, 364, 135, 30 } },         { "AutoOffVel", { 56, 402, 200, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
    // Each channel box's string: its number and open note.
    g.setFont (Draw::captionFont());
    for (int s = 1; s <= stringCount; ++s)
    {
        const auto box = channelBoxArea (s);
        // The caption box is 20 pixels wider than the selector, centred over it, and ends one
        // pixel above it.
        g.drawText (stringCaption (s), box.getX() - 10, box.getY() - 23, box.getWidth() + 20, 22, juce::Justification::centred, false);
    }
    // The ends of the threshold track: the loudest velocity at the left, the softest at the right.
    const auto track = velocityLayers->getBounds();
    g.setColour (VKLookAndFeelWhite::textColour_.withAlpha (0.55f));
    g.drawText ("127", track.getX() - 40, track.getY(), 37, 20, juce::Justification::centredRight, false);
    g.drawText ("0", track.getRight() + 3, track.getY(), 27, 20, juce::Justification::centredLeft, false);
}

void MidiPage::storeChannel (int i)
{
    // Converts the item id back to the 0-based channel for the table, then stores the id itself
    // under a key that names the string as 9 - i.
    const int id = channelSelectors[i]->getSelectedId();
    relaxedStore (list->midiOutChannels[i], (int32_t) (id - 1));
    Draw::store ("midiGuitarChannel" + juce::String (9 - i), juce::String (id));
}

void MidiPage::buttonClicked (juce::Button* button)
{
    // Only the auto-off toggle is a parameter; every other button here writes settings and list
    // fields directly.
    if (button == autoOffVelocityToggle.get())
    {
        Draw::sendToggle (api, button);
        return;
    }
    if (button == midiGuitarToggle.get())
    {
        const bool on = button->getToggleState();
        Draw::store ("midiGuitarMode", Draw::boolText (on));
        relaxedStore (list->midiGuitarMode, on);
        return;
    }
    if (button == invertButton.get())
    {
        // The ids are copied first so that each selector takes its value from the old layout,
        // never from one already swapped. If the channels read 1 to 9, selector 0 takes 9 and
        // selector 8 takes 1. Only pairs that differ are changed and stored, so a middle selector
        // with equal ends is left alone.
        int ids[stringCount];
        for (int i = 0; i < stringCount; ++i)
            ids[i] = channelSelectors[i]->getSelectedId();
        // Table and settings change here, at once: the engine never sees a half-inverted table.
        for (int i = 0; i < stringCount; ++i)
            if (ids[stringCount - 1 - i] != ids[i])
            {
                channelSelectors[i]->setSelectedId (ids[stringCount - 1 - i], juce::dontSendNotification);
                storeChannel (i);
            }
        return;
    }
    if (button == midiOutToggle.get())
    {
        const bool on = button->getToggleState();
        Draw::store ("midiOut", Draw::boolText (on));
        relaxedStore (list->midiOutEnabled, on);
        return;
    }
    if (button == exportModeButtons[0] || button == exportModeButtons[1])
    {
        auto* other = button == exportModeButtons[0] ? exportModeButtons[1] : exportModeButtons[0];
        // The other button is set opposite to the clicked one, so exactly one of the pair is on
        // afterwards, whatever state the click left.
        other->setToggleState (! button->getToggleState(), juce::dontSendNotification);
        // Button 0 lit means channel mode: it is stored as "channel" with mode 0, otherwise as
        // "strman" with mode 1. The riffer, when there is one, gets the same mode.
        const bool byChannel = exportModeButtons[0]->getToggleState();
        Draw::store ("midiExportMode", byChannel ? "channel" : "strman");
        list->midiExportMode = byChannel ? 0 : 1;
        list->midiExportByChannel = byChannel;
        if (list->riffer != nullptr)
            list->riffer->exportMode = list->midiExportMode;
    }
}

void MidiPage::comboBoxChanged (juce::ComboBox* box)
{
    // Boxes are matched by pointer; a box that is not in the list stores nothing.
    for (int i = 0; i < stringCount; ++i)
        if (channelSelectors[i] == box)
            storeChannel (i);
}

void MidiPage::sliderValueChanged (juce::Slider* slider)
{
    Draw::sendSlider (api, slider);
}

void MidiPage::sliderDragStarted (juce::Slider* slider)
{
    list->beginParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void MidiPage::sliderDragEnded (juce::Slider* slider)
{
    list->endParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

//==============================================================================
SamplePage::SamplePage (juce::Component* parent, VKPluginExtAPI* a, KORParameterList* l, VKInstrument* inst)
    : DraggableComponent (parent), api (a), list (l), instrument (inst)
{
    cyclePlusToggle = std::make_unique<FXStateButton> (this, GRW_SETTINGS_IMAGE (539), list, cyclePlusParameter);
    cyclePlusToggle->setTooltip (GrwText::translate ("CycleX3C"));
    addAndMakeVisible (*cyclePlusToggle);

    cycleResetButton = Draw::textButton (this, "CycleReset");
    cycleResetButton->setTooltip (GrwText::translate ("CycleResetC"));
    addAndMakeVisible (*cycleResetButton);

    cycleModeManager = std::make_unique<VKRadioButtonManager>();
    const char* const tips[] = { "SeparateCycleC", "RoundRobinC", "RandomC" };
    for (int id = 0; id < 3; ++id)
    {
        // All three buttons share one manager and are bound to cycleModeParameter; each id is the
        // mode value the button stands for.
        auto* b = cycleModeButtons.add (new VKRadioButton (this, cycleModeManager.get(), id, GRW_SETTINGS_IMAGE (540), list, cycleModeParameter, {}, nullptr));
        b->setTooltip (GrwText::translate (tips[id]));
        addAndMakeVisible (b);
    }

    envelope = std::make_unique<VKADSRCurve> (api, list, sampleStartTimeParameter, sampleReleaseTimeParameter, true);
    addAndMakeVisible (*envelope);
}

SamplePage::~SamplePage()
{
    Draw::releaseSkins (*this);
    cycleModeButtons.clear();
}

void SamplePage::resized()
{
    // x positions for the three mode buttons; the loop stops at the button count.
    const int xs[] = { 40, 160, 300 };
    for (int id = 0; id < cycleModeButtons.size(); ++id)
        cycleModeButtons[id]->setBounds (xs[id], 65, 15, 15);
    cyclePlusToggle->setBounds (32, 99, 15, 15);
    cycleResetButton->setBounds (420, 63, 100, 20);
    envelope->setBounds (27, 184, 515, 157);
}

void SamplePage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 120.0f });
    Draw::frame (g, { 17.5f, 152.5f, 543.0f, 200.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "SampleCycle", { 32, 24, 250, 30 } },     { "SeparateCycle", { 62, 58, 95, 30 } },
        { "RoundRobinCycle", { 182, 58, 115, 30 } }, { "RandomCycle", { 322, 58, 90, 30 } },
        { "CycleX3", { 56, 92, 200, 30 } },         { "GlobalEnvelope", { 32, 160, 250, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void SamplePage::buttonClicked (juce::Button* button)
{
    if (button == cycleResetButton.get())
    {
        // Reset zeroes the audio module's cycle counter and resets the sample pool's cycle; either
        // step is skipped when its object is absent.
        if (instrument != nullptr)
            relaxedStore (instrument->getAudioModule().cycleCounter, 0);
        if (auto* pool = VKSamplePool::getInstance())
            pool->resetCycle();
        return;
    }
    if (button == cyclePlusToggle.get())
    {
        if (api != nullptr)
            api->setParameterFromGUI (cyclePlusParameter, button->getToggleState() ? 1.0f : -1.0f, nullptr);
        return;
    }
    for (auto* b : cycleModeButtons)
        if (b == button)
        {
            if (api != nullptr)
                api->setParameterFromGUI (cycleModeParameter, (float) cycleModeManager->value, nullptr);
            return;
        }
}

//==============================================================================
RifferPage::RifferPage (juce::Component* parent, VKPluginExtAPI* a, KORParameterList* l, KRLocalPluginController* c)
    : DraggableComponent (parent), api (a), list (l), controller (c)
{
    // These toggles start from the list's fields; buttonClicked writes both the field and the
    // stored setting.
    exportHumToggle = Draw::checkBox (this, list->riffDoesExportHum,
                                      "Riff Export Humanization\n*Whether exported MIDI includes the riff swing, velocity humanization and "
                                      "velocity proportion.");
    addAndMakeVisible (*exportHumToggle);
    autoScrollToggle = Draw::checkBox (this, list->riffAutoScroll, "Auto scroll during playback");
    addAndMakeVisible (*autoScrollToggle);
    stringForceToggle = Draw::checkBox (this, list->riffDoesExportStrF, "Export String Force\n*Exported MIDI includes the notes that force strings.");
    addAndMakeVisible (*stringForceToggle);

    noteDisplaySelector = std::make_unique<VKSimpleComboBox> (this, GRW_SETTINGS_IMAGE (543));
    Draw::whiteCombo (*noteDisplaySelector);
    noteDisplaySelector->setTooltip ("Note Display\n*Choose what the notes of the riff grid show.");
    for (int i = 0; i < 6; ++i)
        noteDisplaySelector->addItem (riffNoteDispTypes[i], i + 1);
    // A stored index outside 0 to 5 leaves the box with nothing selected.
    if (juce::isPositiveAndBelow (list->riffNoteDisp, 6))
        noteDisplaySelector->setSelectedItemIndex (list->riffNoteDisp, juce::dontSendNotification);
    addAndMakeVisible (*noteDisplaySelector);

    metronomeSoundSelector = std::make_unique<FXComboBox> (this, GRW_SETTINGS_IMAGE (543), list, metronomeSoundParameter);
    Draw::whiteCombo (*metronomeSoundSelector);
    for (int i = 0; i < KRTRiffer::metronomeSoundNames_.size(); ++i)
        metronomeSoundSelector->addItem (KRTRiffer::metronomeSoundNames_[i], i + 1);
    // The parameter's float value is truncated to an item index.
    metronomeSoundSelector->setSelectedItemIndex ((int) list->getParameter (metronomeSoundParameter), juce::dontSendNotification);
    addAndMakeVisible (*metronomeSoundSelector);

    metronomeVelocityBar = std::make_unique<VKSliderH> (this, list, metronomeVelocityParameter);
    addAndMakeVisible (*metronomeVelocityBar);
    metronomeVelocityNumber = Draw::number (this, list, metronomeVelocityParameter, "Metronome Velocity");
    addAndMakeVisible (*metronomeVelocityNumber);
    swingBar = std::make_unique<VKSliderH> (this, list, riffSwingParameter);
    addAndMakeVisible (*swingBar);
    swingNumber = Draw::number (this, list, riffSwingParameter, "Riff Swing");
    addAndMakeVisible (*swingNumber);
    velocityHumBar = std::make_unique<VKSliderH> (this, list, riffVelocityHumanizeParameter);
    addAndMakeVisible (*velocityHumBar);
    velocityHumNumber = Draw::number (this, list, riffVelocityHumanizeParameter, "Riff Vel Hum");
    addAndMakeVisible (*velocityHumNumber);
    // As on the tab page: the swing moves a note by up to this many ticks, the humanization its
    // velocity by up to this many steps, either way.
    swingNumber->setValueSuffix ("ticks");
    velocityHumNumber->setValueSuffix ("vel");
}

RifferPage::~RifferPage()
{
    Draw::releaseSkins (*this);
}

void RifferPage::resized()
{
    // Two groups: what exported MIDI holds, then the grid's display, the metronome and the feel.
    exportHumToggle->setBounds (32, 31, 15, 15);
    stringForceToggle->setBounds (32, 65, 15, 15);
    autoScrollToggle->setBounds (32, 131, 15, 15);
    noteDisplaySelector->setBounds (200, 160, 200, 26);
    metronomeSoundSelector->setBounds (200, 194, 200, 26);
    metronomeVelocityBar->setBounds (200, 228, 250, 26);
    // The three numbers in one column, wide enough for "100 ticks".
    metronomeVelocityNumber->setBounds (460, 228, 70, 26);
    swingBar->setBounds (200, 262, 250, 26);
    swingNumber->setBounds (460, 262, 70, 26);
    velocityHumBar->setBounds (200, 296, 250, 26);
    velocityHumNumber->setBounds (460, 296, 70, 26);
}

void RifferPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 80.0f });
    Draw::frame (g, { 17.5f, 112.5f, 543.0f, 224.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "ExportHum", { 56, 24, 300, 30 } },  { "ExportStrF", { 56, 58, 300, 30 } }, { "AutoScroll", { 56, 124, 200, 30 } },
        { "NoteDisp", { 32, 158, 165, 30 } },  { "Metronome", { 32, 192, 165, 30 } }, { "MetronomeVel", { 32, 226, 165, 30 } },
        { "Swing", { 32, 260, 165, 30 } },     { "VelHum", { 32, 294, 165, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void RifferPage::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
    // Each toggle writes its stored setting and the list's field, and the two export options also
    // write the riffer when there is one. Auto scroll has no riffer field.
    if (button == exportHumToggle.get())
    {
        Draw::store ("riffDoesExportHum", Draw::boolText (on));
        list->riffDoesExportHum = on;
        if (list->riffer != nullptr)
            list->riffer->exportHumanize = on;
    }
    else if (button == autoScrollToggle.get())
    {
        Draw::store ("riffAutoScroll", Draw::boolText (on));
        list->riffAutoScroll = on;
    }
    else if (button == stringForceToggle.get())
    {
        Draw::store ("riffDoesExportStrF", Draw::boolText (on));
        list->riffDoesExportStrF = on;
        if (list->riffer != nullptr)
            list->riffer->exportStringForce = on;
    }
}

void RifferPage::comboBoxChanged (juce::ComboBox* box)
{
    if (box == noteDisplaySelector.get())
    {
        // The display is stored by its item text but kept in the list by index; the controller's
        // dirty flag 24 is then raised.
        Draw::store ("riffNoteDisp", box->getText());
        list->riffNoteDisp = box->getSelectedItemIndex();
        if (controller != nullptr)
            controller->raiseDirtyFlag (24);
    }
    else if (box == metronomeSoundSelector.get())
    {
        if (api != nullptr)
            api->setParameterFromGUI (metronomeSoundParameter, (float) box->getSelectedItemIndex(), metronomeSoundSelector.get());
    }
}

void RifferPage::sliderValueChanged (juce::Slider* slider)
{
    Draw::sendSlider (api, slider);
}

void RifferPage::sliderDragStarted (juce::Slider* slider)
{
    // A slider without a parameter index (a negative one) starts no gesture, and the same test
    // guards the end.
    if (VKGestures::parameterIndexOf (slider) >= 0)
        list->beginParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void RifferPage::sliderDragEnded (juce::Slider* slider)
{
    if (VKGestures::parameterIndexOf (slider) >= 0)
        list->endParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

//==============================================================================
DisplayPage::DisplayPage (juce::Component* parent, VKPluginExtAPI* a, KORParameterList* l, KRLocalPluginController* c)
    : DraggableComponent (parent), api (a), list (l), controller (c), window (parent)
{
    onTopToggle = Draw::checkBox (this, list->alwaysOnTop, "Pop-up Windows on Top\n*Pop-up windows stay above the host's windows.");
    addAndMakeVisible (*onTopToggle);
    disableAnimationToggle = Draw::checkBox (this, list->animationDisabled, GrwText::translate ("DisableAniC"));
    addAndMakeVisible (*disableAnimationToggle);
    disableTooltipsToggle = Draw::checkBox (this, list->tooltipsDisabled, GrwText::translate ("DisableTtC"));
    addAndMakeVisible (*disableTooltipsToggle);

    keyboardSkinSelector = std::make_unique<VKSimpleComboBox> (this, GRW_SETTINGS_IMAGE (543));
    Draw::whiteCombo (*keyboardSkinSelector);
    keyboardSkinSelector->setTooltip (GrwText::translate ("KBSkinC"));
    for (int i = 0; i < 3; ++i)
        keyboardSkinSelector->addItem (KeyboardSkinNames[i], i + 1);
    // The list's skin values map to items: 3 to item 2, 2 to item 1, and any other value to item
    // 0. comboBoxChanged maps them back through keyboardSkinIndex_.
    keyboardSkinSelector->setSelectedItemIndex (list->keyboardSkin == 3 ? 2 : list->keyboardSkin == 2 ? 1 : 0, juce::dontSendNotification);
    addAndMakeVisible (*keyboardSkinSelector);

    const auto gl = VKProperty::readKey ("info", Draw::appName(), "GLEnable").toString();
    // The box reads as "disable", so it is ticked only when the stored GLEnable is "false" in any
    // case; a missing value leaves it unticked.
    disableGLToggle = Draw::checkBox (this, gl.equalsIgnoreCase ("false"), GrwText::translate ("DisableGLC"));
    addAndMakeVisible (*disableGLToggle);
}

DisplayPage::~DisplayPage()
{
    Draw::releaseSkins (*this);
}

void DisplayPage::resized()
{
    // Three groups: the pop-up windows, how the window draws, the keyboard.
    onTopToggle->setBounds (32, 31, 15, 15);
    disableTooltipsToggle->setBounds (32, 65, 15, 15);
    disableAnimationToggle->setBounds (32, 131, 15, 15);
    disableGLToggle->setBounds (32, 165, 15, 15);
    keyboardSkinSelector->setBounds (200, 229, 200, 26);
}

void DisplayPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 80.0f });
    Draw::frame (g, { 17.5f, 112.5f, 543.0f, 80.0f });
    Draw::frame (g, { 17.5f, 208.5f, 543.0f, 68.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "DlgOnTop", { 56, 24, 350, 30 } },  { "DisableTt", { 56, 58, 300, 30 } }, { "DisableAni", { 56, 124, 300, 30 } },
        { "DisableGL", { 56, 158, 300, 30 } }, { "KBSkin", { 32, 227, 165, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void DisplayPage::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
    // The "disable" options are stored inverted, as enabled flags, so ticking writes "false". GL
    // changes only the stored value, not any live state.
    if (button == disableGLToggle.get())
        Draw::store ("GLEnable", on ? "false" : "true");
    else if (button == disableAnimationToggle.get())
    {
        list->animationDisabled = on;
        Draw::store ("AnimationEnabled", on ? "false" : "true");
    }
    else if (button == onTopToggle.get())
    {
        list->alwaysOnTop = on;
        Draw::store ("DlgAlwaysOnTop", Draw::boolText (on));
        if (window != nullptr)
            window->setAlwaysOnTop (on);
        if (controller != nullptr)
            controller->raiseDirtyFlag (12);
    }
    else if (button == disableTooltipsToggle.get())
    {
        list->tooltipsDisabled = on;
        Draw::store ("TooltipEnabled", on ? "false" : "true");
        if (controller != nullptr)
            controller->raiseDirtyFlag (13);
    }
}

void DisplayPage::comboBoxChanged (juce::ComboBox* box)
{
    if (box != keyboardSkinSelector.get())
        return;
    const int i = box->getSelectedItemIndex();
    // An index outside 0 to 2, such as -1 when nothing is selected, changes nothing.
    if (! juce::isPositiveAndBelow (i, 3))
        return;
    list->keyboardSkin = keyboardSkinIndex_[i];
    Draw::store ("KBSkin", box->getText());
    if (controller != nullptr)
        controller->raiseDirtyFlag (1);
}

//==============================================================================
const char* const AboutPage::linkAddresses[5] = {
    "https://www.vornaksound.com/",
    "https://www.vornaksound.com/videos",
    "https://www.vornaksound.com/forum",
    "https://www.vornaksound.com/contact",
    "https://www.vornaksound.com/store",
};
// The maker mark opens homeAddress and the update button opens accountAddress; linkAddresses is
// indexed like linkButtons.
const char* const AboutPage::homeAddress = "https://www.vornaksound.com/";
const char* const AboutPage::accountAddress = "https://www.vornaksound.com/account";

struct AboutPage::MakerMark : FXClickButton
{
    // Built with no image data, so its look comes from paintButton alone.
    explicit MakerMark (juce::Button::Listener* listener) : FXClickButton (listener, nullptr, 0, false)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

void AboutPage::MakerMark::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The maker's wordmark, not a button: the name in its two weights over a short cyan rule,
    // on the page's paper. The pointer over it deepens the rule; a press darkens the name.
    const auto area = getLocalBounds().toFloat();
    const auto bold = VKLookAndFeelWhite::smallTitleENFontInfo_.getFont().withHeight (19.0f);
    const auto light = VKLookAndFeelWhite::textENFontInfo_.getFont().withHeight (19.0f);
    juce::AttributedString mark;
    mark.setJustification (juce::Justification::centredRight);
    mark.append ("VORNAK ", bold, juce::Colour (down ? 0xff004466 : 0xff006092));
    mark.append ("SOUND", light, juce::Colour (down ? 0xff1c1c1c : 0xff3c3c3c));
    // The text ends 7 pixels above the bottom, leaving room for the rule.
    mark.draw (g, area.withTrimmedBottom (7.0f));
    // The rule starts where the right-aligned text starts and covers 35% of its width, 4 pixels
    // above the bottom: text 150 wide gives a 52.5-pixel rule.
    const float width = bold.getStringWidthFloat ("VORNAK ") + light.getStringWidthFloat ("SOUND");
    // Drawn opaque under the pointer and otherwise at about 60% alpha.
    g.setColour (juce::Colour (highlighted ? 0xff00b0ec : 0x9900b0ec));
    g.fillRect (juce::Rectangle<float> (area.getRight() - width, area.getBottom() - 4.0f, width * 0.35f, 2.0f));
}

AboutPage::AboutPage (juce::Component* parent, VKPluginExtAPI* a) : DraggableComponent (parent), api (a)
{
    const struct
    {
        const char* data;
        int size;
        const char* tip;
    } links[] = {
        { GRW_SETTINGS_IMAGE (547), "LinkHomeC" },   { GRW_SETTINGS_IMAGE (550), "LinkVideosC" },
        { GRW_SETTINGS_IMAGE (552), "LinkForumC" },  { GRW_SETTINGS_IMAGE (551), "LinkContactC" },
        { GRW_SETTINGS_IMAGE (548), "LinkStoreC" },
    };
    for (const auto& l : links)
    {
        // The table's order must match linkAddresses, because buttonClicked opens the address at
        // the button's index. All five share one hover image.
        auto* b = linkButtons.add (new FXClickButton (this, l.data, l.size, true));
        b->hoverImage = juce::ImageCache::getFromMemory (GRW_SETTINGS_IMAGE (463));
        b->setTooltip (GrwText::translate (l.tip));
        addAndMakeVisible (b);
    }
    logoButton = std::make_unique<MakerMark> (this);
    logoButton->setTooltip (GrwText::translate ("LinkLogoC"));
    addAndMakeVisible (*logoButton);

    // The button starts empty and inert; the checker answers later, off the message thread, so
    // a slow network never holds the window up.
    newVersionButton = std::make_unique<upgradeButton>();
    Draw::useCaptionText (*newVersionButton, Draw::textHeight);
    addAndMakeVisible (*newVersionButton);
    juce::WeakReference<AboutPage> self (this);
    // If the page has gone when the answer comes, the weak reference drops it.
    VKUpdateChecker::checkNeedUpdateAsync ([self] (bool needsUpdate) {
        if (self != nullptr)
            self->showUpdateAnswer (needsUpdate);
    });
}

AboutPage::~AboutPage() = default;

void AboutPage::showUpdateAnswer (bool needsUpdate)
{
    // Once an update has been announced, later answers are ignored, so a second reply cannot turn
    // the link back into plain text.
    if (updateAvailable)
        return;
    // Without a reply nothing is known: the page does not claim to be up to date.
    const char* text = needsUpdate ? "NeedUpdate" : VKUpdateChecker::serverReplied() ? "AlreadyUpdate" : "UpdateUnknown";
    newVersionButton->setButtonText (text);
    // The tooltip key is the text key with "C" added, like the other tooltips here.
    newVersionButton->setTooltip (GrwText::translate (juce::String (text) + "C"));
    if (needsUpdate)
    {
        updateAvailable = true;
        newVersionButton->isLink = true;
        // The page listens only once there is a link, so clicks on an information-only answer
        // reach no handler.
        newVersionButton->addListener (this);
    }
    newVersionButton->repaint();
}

void AboutPage::resized()
{
    for (int i = 0; i < linkButtons.size(); ++i)
        linkButtons[i]->setBounds (377 + 40 * i, 329, 26, 26);
    logoButton->setBounds (381, 366, 180, 34);
    newVersionButton->setBounds (230, 54, 320, 26);
}

void AboutPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 71.0f });
    Draw::frame (g, { 17.5f, 105.5f, 543.0f, 191.0f });
    // The product's name heads the box its version stands in.
    g.setColour (VKLookAndFeelWhite::titleColour_);
    g.setFont (VKLookAndFeelWhite::titleENFontInfo_.getFont());
    g.drawText (GrwText::translate ("ProductName"), 150, 20, 390, 32, juce::Justification::centredLeft, true);
    const auto right = juce::Justification::right;
    Draw::caption (g, "VerNum", { 23, 52, 110, 30 }, right);
    // The built-in version is drawn as it is, untranslated.
    g.drawText (VKUpdateChecker::builtInVersion, juce::Rectangle<int> (150, 52, 80, 30), juce::Justification::centredLeft, true);
    const std::pair<const char*, const char*> credits[] = {
        { "ProducedBy", "ProducedStaff" }, { "ProgramBy", "ProgramStaff" },   { "SampledBy", "SampleStaffPLQ" },
        { "ArtDesignBy", "ProducedStaff" }, { "RecordBy", "RecordStaffPLQ" },
    };
    // Credit rows are 30 pixels apart from y 111; both the role and the name are translation keys.
    for (int i = 0; i < 5; ++i)
    {
        Draw::caption (g, credits[i].first, { 23, 111 + 30 * i, 110, 30 }, right);
        Draw::caption (g, credits[i].second, { 150, 111 + 30 * i, 500, 30 });
    }
    Draw::caption (g, "RightsNotice", { 160, 410, 401, 24 }, right);
}

void AboutPage::buttonClicked (juce::Button* button)
{
    if (button == logoButton.get())
        SettingsSeams::openDocument (homeAddress);
    else if (button == newVersionButton.get())
        SettingsSeams::openDocument (accountAddress);
    else
        for (int i = 0; i < linkButtons.size(); ++i)
            if (button == linkButtons[i])
                SettingsSeams::openDocument (linkAddresses[i]);
}

void AboutPage::upgradeButton::mouseEnter (const juce::MouseEvent&)
{
    // Hover feedback appears only on a link; mouseExit resets the cursor and state either way.
    if (! isLink)
        return;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setState (juce::Button::buttonOver);
}

void AboutPage::upgradeButton::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
    setState (juce::Button::buttonNormal);
}

void AboutPage::upgradeButton::paintButton (juce::Graphics& g, bool isMouseOverButton, bool)
{
    // Nothing is painted while the text is empty, before the checker answers.
    if (getButtonText().isEmpty())
        return;
    g.setFont (getLookAndFeel().getTextButtonFont (*this, getHeight()));
    // Cyan only where it leads somewhere (a new version to fetch); an answer that is only
    // information reads as the page's other texts.
    if (isLink)
        g.setColour (isMouseOverButton ? juce::Colour (0xbf00b0ec) : juce::Colour (0xff00b0ec));
    else
        g.setColour (VKLookAndFeelWhite::textColour_);
    // The button text is a key, translated on every paint.
    g.drawText (GrwText::translate (getButtonText()), getLocalBounds(), juce::Justification::centredLeft, false);
}

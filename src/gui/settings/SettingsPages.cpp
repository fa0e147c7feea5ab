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

#define GRW_SETTINGS_IMAGE(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace SettingsPageDrawing
{
juce::Font captionFont()
{
    return VKLocalisedStrings::langType_ == 1 ? VKLookAndFeelWhite::textCNFontInfo_.getFont() : VKLookAndFeelWhite::textENFontInfo_.getFont();
}

void caption (juce::Graphics& g, const juce::String& key, juce::Rectangle<int> area, juce::Justification horizontal)
{
    g.setColour (VKLookAndFeelWhite::textColour_);
    g.setFont (captionFont());
    g.drawText (GrwText::translate (key), area, horizontal.getOnlyHorizontalFlags() | juce::Justification::verticallyCentred, true);
}

void frame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xffd4d4d4));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
}

juce::String appName()
{
    return juce::String (LocalAppInfo::getInstance().getAppName());
}

void store (const juce::String& key, const juce::String& value)
{
    VKProperty::setKey ("info", appName(), key, value);
}

const char* boolText (bool on)
{
    return on ? "true" : "false";
}

void sendToggle (VKPluginExtAPI* api, juce::Button* button)
{
    if (auto* control = dynamic_cast<VKAutomationControl*> (button))
        if (api != nullptr)
            api->setParameterFromGUI (control->index, button->getToggleState() ? 1.0f : -1.0f, control);
}

void sendSlider (VKPluginExtAPI* api, juce::Slider* slider)
{
    if (auto* control = dynamic_cast<VKAutomationControl*> (slider))
        if (api != nullptr)
            api->setParameterFromGUI (control->index, (float) slider->getValue(), control);
}

// A number field of the pages: whole steps over the shared 60 x 26 well, dragged linearly.
std::unique_ptr<VKTextSlider> number (juce::Slider::Listener* listener, KORParameterList* list, int index, const juce::String& name)
{
    return std::make_unique<VKTextSlider> (listener, 1.0, GRW_SETTINGS_IMAGE (38), list, index, name, false);
}

std::unique_ptr<FXClickTextButton> textButton (juce::Button::Listener* listener, const juce::String& key)
{
    auto b = std::make_unique<FXClickTextButton> (listener, GRW_SETTINGS_IMAGE (538));
    b->setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    b->setButtonText (key); // the button translates when it paints
    b->hasCustomTextColour = true;
    b->customTextColour = VKLookAndFeelWhite::textColour_;
    return b;
}

std::unique_ptr<VKSimpleStateButton> checkBox (juce::Button::Listener* listener, bool on, const juce::String& tooltip)
{
    auto b = std::make_unique<VKSimpleStateButton> (listener, GRW_SETTINGS_IMAGE (539));
    b->setToggleState (on, juce::dontSendNotification);
    b->setTooltip (tooltip);
    return b;
}

void whiteCombo (juce::ComboBox& box)
{
    box.setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    box.setJustificationType (juce::Justification::centredLeft);
}

// Page controls on the white skin are released before the page goes.
void releaseSkins (juce::Component& page)
{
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
    folderLabel->setText (VKProperty::readKey ("inst", Draw::appName(), "InstDir").toString(), juce::dontSendNotification);
    folderLabel->setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
    folderLabel->setJustificationType (juce::Justification::centredLeft);
    folderLabel->setColour (juce::Label::textColourId, VKLookAndFeelWhite::textColour_);
    addAndMakeVisible (*folderLabel);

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

    for (auto* label : { &voicesLabel, &memoryLabel })
    {
        *label = std::make_unique<juce::Label>();
        (*label)->setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
        (*label)->setJustificationType (juce::Justification::centredLeft);
        (*label)->setColour (juce::Label::textColourId, VKLookAndFeelWhite::textColour_);
        // The captions end right where the labels begin: the text keeps the framework's usual
        // left inset, the one the folder label has, and gives up the right one to fit three digits.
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

    startTimer (500);
}

SystemPage::~SystemPage()
{
    stopTimer();
    Draw::releaseSkins (*this);
}

void SystemPage::resized()
{
    browseButton->setBounds (390, 27, 90, 20);
    folderLabel->setBounds (69, 24, 300, 26);
    masterTuneBar->setBounds (111, 54, 290, 26);
    masterTuneNumber->setBounds (410, 54, 60, 26); // room for its unit
    maxVoicesBar->setBounds (111, 84, 290, 26);
    maxVoicesNumber->setBounds (410, 84, 30, 26);
    voicesLabel->setBounds (93, 119, 25, 16);
    memoryLabel->setBounds (184, 119, 80, 16);
    bendRangeBar->setBounds (111, 174, 290, 26);
    bendRangeNumber->setBounds (410, 174, 30, 26);
    polyBenderToggle->setBounds (32, 209, 15, 15);
    pedalNoiseToggle->setBounds (159, 209, 15, 15);
    envelope->setBounds (27, 294, 515, 157);
    modTimeNumber->setBounds (99, 443, 60, 26);
    modPitchNumber->setBounds (442, 443, 60, 26);
    modGainNumber->setBounds (271, 443, 60, 26);
    autoModToggle->setBounds (458, 270, 15, 15);
}

void SystemPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 131.0f });
    Draw::frame (g, { 17.5f, 166.5f, 543.0f, 71.0f });
    Draw::frame (g, { 17.5f, 256.5f, 543.0f, 221.0f });
    const struct
    {
        const char* key;
        juce::Rectangle<int> area;
        bool right;
    } captions[] = {
        { "Path", { 32, 22, 100, 30 }, false },       { "MasterTune", { 32, 52, 100, 30 }, false },
        { "MaxVoices", { 32, 82, 100, 30 }, false },  { "Voices", { 42, 112, 50, 30 }, true },
        { "Memory", { 133, 112, 50, 30 }, true },     { "BendRange", { 32, 172, 100, 30 }, false },
        { "PolyBend", { 56, 202, 100, 30 }, false },  { "PedalNoise", { 183, 202, 100, 30 }, false },
        { "Modulation", { 33, 270, 100, 15 }, false }, { "AutoMod", { 481, 270, 100, 15 }, false },
        { "ModTime", { 33, 442, 100, 30 }, false },   { "ModGain", { 205, 442, 100, 30 }, false },
        { "ModPitch", { 376, 442, 100, 30 }, false },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.key, c.area, c.right ? juce::Justification::right : juce::Justification::left);
}

void SystemPage::timerCallback()
{
    const float memory = (instrument != nullptr ? instrument->streamingMemory : 0.0f) + VKSamplePool::memoryUsage_;
    memoryLabel->setText (juce::String (memory, 2) + " MB", juce::dontSendNotification);
    const int voices = instrument != nullptr ? instrument->activeVoiceCount.load() : 0;
    voicesLabel->setText (juce::String (voices), juce::dontSendNotification);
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
    const auto text = folderLabel->getText();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}

void SystemPage::buttonClicked (juce::Button* button)
{
    if (button == browseButton.get())
    {
        juce::WeakReference<SystemPage> self (this);
        SettingsSeams::chooseFolder ("Select New Path", chooserStart(), [self] (juce::File folder) {
            if (self == nullptr || folder == juce::File() || self->api == nullptr)
                return;
            if (self->api->setInstDir (folder.getFullPathName()))
                self->folderLabel->setText (folder.getFullPathName(), juce::dontSendNotification);
        });
        return;
    }
    Draw::sendToggle (api, button);
}

void SystemPage::sliderValueChanged (juce::Slider* slider)
{
    Draw::sendSlider (api, slider);
}

void SystemPage::sliderDragStarted (juce::Slider* slider)
{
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
    midiOutToggle = Draw::checkBox (this, relaxedLoad (list->midiOutEnabled),
                                    "MIDI Out\n*Switch MIDI Out on, add a MIDI track to the project and set its input to this plug-in's MIDI output: "
                                    "every note played, strums and tabs included, then arrives there as MIDI.");
    addAndMakeVisible (*midiOutToggle);

    for (int id = 0; id < 2; ++id)
    {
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

void MidiPage::resized()
{
    midiOutToggle->setBounds (32, 29, 15, 15);
    exportModeButtons[0]->setBounds (124, 59, 15, 15);
    exportModeButtons[1]->setBounds (205, 59, 15, 15);
    midiGuitarToggle->setBounds (32, 89, 15, 15);
    for (int i = 0; i < stringCount; ++i)
        channelSelectors[i]->setBounds (57 + 70 * (i % 6), i < 6 ? 114 : 144, 60, 26);
    invertButton->setBounds (56, 177, 90, 20);
    velocityLayers->setBounds (56, 263, 412, 26);
    velocitySensitivityBar->setBounds (117, 294, 290, 26);
    velocitySensitivityNumber->setBounds (413, 294, 30, 26);
    autoOffVelocityToggle->setBounds (32, 329, 15, 15);
}

void MidiPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 191.0f });
    Draw::frame (g, { 17.5f, 226.5f, 543.0f, 131.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "MIDIOut", { 57, 22, 100, 30 } },          { "MIDIExportMode", { 32, 52, 100, 30 } },
        { "MIDIChannelMode", { 142, 52, 100, 30 } }, { "MIDIKeySWMode", { 223, 52, 100, 30 } },
        { "MIDIGuitarModeSwitch", { 56, 82, 100, 30 } }, { "VelLayThres", { 32, 232, 200, 30 } },
        { "VelSens", { 32, 292, 100, 30 } },         { "AutoOffVel", { 56, 322, 100, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
    // The ends of the threshold track: the loudest velocity at the left, the softest at the right.
    const auto track = velocityLayers->getBounds();
    g.setColour (VKLookAndFeelWhite::textColour_.withAlpha (0.45f));
    g.drawText ("127", track.getX() - 30, track.getY(), 27, 15, juce::Justification::centredRight, false);
    g.drawText ("0", track.getRight() + 1, track.getY(), 27, 15, juce::Justification::centredLeft, false);
}

void MidiPage::storeChannel (int i)
{
    const int id = channelSelectors[i]->getSelectedId();
    relaxedStore (list->midiOutChannels[i], (int32_t) (id - 1));
    Draw::store ("midiGuitarChannel" + juce::String (9 - i), juce::String (id));
}

void MidiPage::buttonClicked (juce::Button* button)
{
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
        other->setToggleState (! button->getToggleState(), juce::dontSendNotification);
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
    for (int id = 0; id < cycleModeButtons.size(); ++id)
        cycleModeButtons[id]->setBounds (56 + 100 * id, 59, 15, 15);
    cyclePlusToggle->setBounds (32, 89, 15, 15);
    cycleResetButton->setBounds (356, 56, 90, 20);
    envelope->setBounds (27, 174, 515, 157);
}

void SamplePage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 101.0f });
    Draw::frame (g, { 17.5f, 136.5f, 543.0f, 199.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "SampleCycle", { 33, 21, 100, 30 } },     { "SeparateCycle", { 77, 52, 100, 30 } },
        { "RoundRobinCycle", { 177, 52, 100, 30 } }, { "RandomCycle", { 277, 52, 100, 30 } },
        { "CycleX3", { 57, 82, 100, 30 } },         { "GlobalEnvelope", { 33, 142, 200, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void SamplePage::buttonClicked (juce::Button* button)
{
    if (button == cycleResetButton.get())
    {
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
    if (juce::isPositiveAndBelow (list->riffNoteDisp, 6))
        noteDisplaySelector->setSelectedItemIndex (list->riffNoteDisp, juce::dontSendNotification);
    addAndMakeVisible (*noteDisplaySelector);

    metronomeSoundSelector = std::make_unique<FXComboBox> (this, GRW_SETTINGS_IMAGE (543), list, metronomeSoundParameter);
    Draw::whiteCombo (*metronomeSoundSelector);
    for (int i = 0; i < KRTRiffer::metronomeSoundNames_.size(); ++i)
        metronomeSoundSelector->addItem (KRTRiffer::metronomeSoundNames_[i], i + 1);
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
}

RifferPage::~RifferPage()
{
    Draw::releaseSkins (*this);
}

void RifferPage::resized()
{
    exportHumToggle->setBounds (32, 29, 15, 15);
    stringForceToggle->setBounds (32, 59, 15, 15);
    autoScrollToggle->setBounds (32, 89, 15, 15);
    noteDisplaySelector->setBounds (113, 119, 200, 26);
    metronomeSoundSelector->setBounds (113, 149, 200, 26);
    metronomeVelocityBar->setBounds (162, 179, 290, 26);
    metronomeVelocityNumber->setBounds (462, 179, 30, 26);
    swingBar->setBounds (162, 209, 290, 26);
    swingNumber->setBounds (462, 209, 30, 26);
    velocityHumBar->setBounds (162, 239, 290, 26);
    velocityHumNumber->setBounds (462, 239, 30, 26);
}

void RifferPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 256.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "ExportHum", { 57, 22, 150, 30 } }, { "ExportStrF", { 57, 52, 150, 30 } }, { "AutoScroll", { 57, 82, 100, 30 } },
        { "NoteDisp", { 32, 117, 100, 30 } }, { "Metronome", { 32, 147, 100, 30 } }, { "MetronomeVel", { 32, 177, 150, 30 } },
        { "Swing", { 32, 207, 100, 30 } },    { "VelHum", { 32, 237, 150, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void RifferPage::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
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
    keyboardSkinSelector->setSelectedItemIndex (list->keyboardSkin == 3 ? 2 : list->keyboardSkin == 2 ? 1 : 0, juce::dontSendNotification);
    addAndMakeVisible (*keyboardSkinSelector);

    const auto gl = VKProperty::readKey ("info", Draw::appName(), "GLEnable").toString();
    disableGLToggle = Draw::checkBox (this, gl.equalsIgnoreCase ("false"), GrwText::translate ("DisableGLC"));
    addAndMakeVisible (*disableGLToggle);
}

DisplayPage::~DisplayPage()
{
    Draw::releaseSkins (*this);
}

void DisplayPage::resized()
{
    onTopToggle->setBounds (32, 29, 15, 15);
    disableAnimationToggle->setBounds (32, 59, 15, 15);
    disableGLToggle->setBounds (32, 89, 15, 15);
    disableTooltipsToggle->setBounds (32, 119, 15, 15);
    keyboardSkinSelector->setBounds (120, 149, 200, 26);
}

void DisplayPage::paint (juce::Graphics& g)
{
    Draw::frame (g, { 17.5f, 16.5f, 543.0f, 166.0f });
    const std::pair<const char*, juce::Rectangle<int>> captions[] = {
        { "DlgOnTop", { 57, 22, 300, 30 } },  { "DisableAni", { 57, 52, 200, 30 } }, { "DisableGL", { 57, 82, 200, 30 } },
        { "DisableTt", { 57, 112, 200, 30 } }, { "KBSkin", { 32, 147, 200, 30 } },
    };
    for (const auto& c : captions)
        Draw::caption (g, c.first, c.second);
}

void DisplayPage::buttonClicked (juce::Button* button)
{
    const bool on = button->getToggleState();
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
const char* const AboutPage::homeAddress = "https://www.vornaksound.com/";
const char* const AboutPage::accountAddress = "https://www.vornaksound.com/account";

struct AboutPage::MakerMark : FXClickButton
{
    explicit MakerMark (juce::Button::Listener* listener) : FXClickButton (listener, nullptr, 0, false)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
};

void AboutPage::MakerMark::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The maker's name set as a plate: cyan rim, the name in its two weights.
    const auto area = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (highlighted ? 0xffe6f6fd : 0xfff6f6f6));
    g.fillRoundedRectangle (area, 3.0f);
    g.setColour (juce::Colour (down ? 0xff006092 : 0xff00b0ec));
    g.drawRoundedRectangle (area, 3.0f, 1.0f);
    const auto bold = VKLookAndFeelWhite::smallTitleENFontInfo_.getFont().withHeight (15.0f);
    const auto light = VKLookAndFeelWhite::textENFontInfo_.getFont().withHeight (15.0f);
    juce::AttributedString mark;
    mark.setJustification (juce::Justification::centred);
    mark.append ("VORNAK ", bold, juce::Colour (0xff006092));
    mark.append ("SOUND", light, juce::Colour (0xff3c3c3c));
    mark.draw (g, area);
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
    addAndMakeVisible (*newVersionButton);
    juce::WeakReference<AboutPage> self (this);
    VKUpdateChecker::checkNeedUpdateAsync ([self] (bool needsUpdate) {
        if (self != nullptr)
            self->showUpdateAnswer (needsUpdate);
    });
}

AboutPage::~AboutPage() = default;

void AboutPage::showUpdateAnswer (bool needsUpdate)
{
    if (updateAvailable)
        return;
    // Without a reply nothing is known: the page does not claim to be up to date.
    const char* text = needsUpdate ? "NeedUpdate" : VKUpdateChecker::serverReplied() ? "AlreadyUpdate" : "UpdateUnknown";
    newVersionButton->setButtonText (text);
    newVersionButton->setTooltip (GrwText::translate (juce::String (text) + "C"));
    if (needsUpdate)
    {
        updateAvailable = true;
        newVersionButton->addListener (this);
    }
    newVersionButton->repaint();
}

void AboutPage::resized()
{
    for (int i = 0; i < linkButtons.size(); ++i)
        linkButtons[i]->setBounds (377 + 40 * i, 329, 26, 26);
    logoButton->setBounds (454, 364, 107, 31);
    newVersionButton->setBounds (188, 59, 150, 16);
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
    g.drawText (VKUpdateChecker::builtInVersion, juce::Rectangle<int> (150, 52, 110, 30), juce::Justification::centredLeft, true);
    const std::pair<const char*, const char*> credits[] = {
        { "ProducedBy", "ProducedStaff" }, { "ProgramBy", "ProgramStaff" },   { "SampledBy", "SampleStaffPLQ" },
        { "ArtDesignBy", "ProducedStaff" }, { "RecordBy", "RecordStaffPLQ" },
    };
    for (int i = 0; i < 5; ++i)
    {
        Draw::caption (g, credits[i].first, { 23, 111 + 30 * i, 110, 30 }, right);
        Draw::caption (g, credits[i].second, { 150, 111 + 30 * i, 500, 30 });
    }
    Draw::caption (g, "RightsNotice", { 264, 411, 300, 16 }, right);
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
    if (getButtonText().isEmpty())
        return;
    g.setFont (getLookAndFeel().getTextButtonFont (*this, getHeight()));
    g.setColour (isMouseOverButton ? juce::Colour (0xbf00b0ec) : juce::Colour (0xff00b0ec));
    g.drawText (GrwText::translate (getButtonText()), getLocalBounds(), juce::Justification::centredLeft, false);
}

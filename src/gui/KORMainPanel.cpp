/*
 * Builds the instrument's main page and wires it to the parameter list and plugin services.
 * Widgets are created against parameter indices, and their clicks, drags and combo changes come
 * back here and are forwarded through setParameterFromGUI. The articulation buttons set no
 * parameter: they send a note-on/note-off pair through postMidi to the list's controller.
 * checkKeyboardState copies the list's position-key arming and articulation code into the button
 * toggles and the keyboard mode. Sound-mode changes enable or disable the second mic level through
 * applyMic2Rule, and capo changes move the editor's fretboard capo.
 */
#include "gui/KORMainPanel.h"

#include "plugin/KRLocalPluginController.h"
#include "base/VKPluginExtAPI.h"
#include "gui/PluginEditor.h"
#include "gui/VKFretBoard.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKTextSlider.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataCommon.h>

// Expands to two arguments, the data pointer and its size, so a single GRW_RES(n) fills both the
// data and size parameters of a call.
#define GRW_RES(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

namespace
{
// The pitch wheel: after the mouse lets it go it springs back to the centre of its range, and
// the page hears the centre like any other move.
class VKBender : public VKKnob
{
public:
    using VKKnob::VKKnob;
    void mouseUp (const juce::MouseEvent& e) override
    {
        VKKnob::mouseUp (e);
        // The notification is synchronous, so listeners hear the centre value before mouseUp
        // returns.
        setValue ((getMinimum() + getMaximum()) / 2.0, juce::sendNotificationSync);
    }
};

// Copies the braced list into a std::set. Duplicate inner sets therefore collapse, and the entries
// come out in set order rather than in the order written.
std::set<std::set<int>> ranges (std::initializer_list<std::set<int>> sets)
{
    return std::set<std::set<int>> (sets);
}

// The default look-and-feel widget font at 14 px height, shared by the value boxes.
juce::Font boxFont()
{
    return VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (14.0f);
}
} // namespace

// The table is indexed by note minus 3, so every note written here must lie in 3..numKeys+2. For
// example, note 20 lands at index 17. Any key not written keeps an empty string.
const std::array<const char*, VKMidiKeyboard::numKeys> KORMainPanel::soloTips_ = [] {
    std::array<const char*, VKMidiKeyboard::numKeys> tips {};
    tips.fill ("");
    const auto put = [&] (int note, const char* key) { tips[(size_t) (note - 3)] = key; };
    const char* strings[] = { "StringForce9C_GRW", "StringForce8C_GRW", "StringForce7C_GRW", "StringForce6C_GRW", "StringForce5C_GRW",
                              "StringForce4C_GRW", "StringForce3C_GRW", "StringForce2C_GRW", "StringForce1C_GRW" };
    // The strings run from 9 down to 1, so note 3 gets StringForce9C_GRW and note 11 gets
    // StringForce1C_GRW.
    for (int i = 0; i < 9; ++i)
        put (3 + i, strings[i]);
    const char* articulations[] = { "SusC_GRW", "NHC_GRW", "PMC_GRW", "SIOC_GRW", "LSC_GRW", "HPC_GRW", "TapC_GRW" };
    // Notes 12..18 take the articulations in the same order as keySwitchNote's table (Sus 12
    // through Tap 18), so each key's tip matches the button that sends it.
    for (int i = 0; i < 7; ++i)
        put (12 + i, articulations[i]);
    put (20, "CapoForceC_GRW");
    const char* noises[] = { "ScratchC", "SlapC", "SilentPressC", "SilentStrokeC", "DownstrokeNoise1C", "UpstrokeNoise1C",
                             "DownstrokeNoise2C", "UpstrokeNoise2C" };
    for (int i = 0; i < 8; ++i)
        put (89 + i, noises[i]);
    const char* functions[] = { "PolyRepeater1C", "AutoLegatoModeSwitchC", "PolyRepeater2C", "PickScrapeC", "FXSlide1C", "FXSlide2C",
                                "OpenStringFirstC_OXB", "TabPlayToggleC", "RiffPlayToggleC", "CapoLogicModeC" };
    for (int i = 0; i < 10; ++i)
        put (98 + i, functions[i]);
    return tips;
}();

// Nine entries of note groups handed to VKMidiKeyboard by pointer; how each entry and its groups
// are read is up to the keyboard.
const VKMidiKeyboard::KeyRangeTable KORMainPanel::midiKeyRange_ {
    ranges ({ { 89, 96 }, { 101, 103 } }),
    ranges ({ { 3, 18 }, { 20 }, { 98, 100 }, { 104, 107 } }),
    ranges ({ { 25, 88 } }),
    ranges ({ { 25, 83 } }),
    ranges ({ { 25 } }),
    ranges ({ { 24, 30 }, { 97, 100 }, { 104, 107 } }),
    ranges ({ { 62 }, { 64, 65 }, { 67 }, { 69 }, { 71, 72 }, { 74 }, { 76, 79 }, { 81 }, { 83 } }),
    ranges ({ { 36, 59 }, { 85, 86 } }),
    ranges ({ { 60, 61 }, { 63 }, { 66 }, { 68 }, { 70 }, { 73 }, { 75 } }),
};

// Translation keys for the three gain faders, in the order of releaseGainParameter + i.
const char* const KORMainPanel::gainSliderTooltip[3] = { "REL", "FXG", "FSR" };

// Produces one text per keyboard key, in soloTips_ order. Empty keys stay empty instead of being
// passed to the translator.
std::vector<juce::String> KORMainPanel::translatedKeyTooltips()
{
    std::vector<juce::String> texts;
    texts.reserve (soloTips_.size());
    for (const char* key : soloTips_)
        texts.push_back (juce::String (key).isEmpty() ? juce::String() : GrwText::translate (key, key));
    return texts;
}

// Every member widget is created before checkKeyboardState, applyMic2Rule and setSize run, because
// those touch the buttons, faders and bounds of all of them.
KORMainPanel::KORMainPanel (const char* backgroundData, int backgroundSize, VKPluginExtAPI* api, KORParameterList* list,
                            juce::AudioProcessorEditor* ownerEditor, VKInstrument* inst)
    : services (api), parameterList (list), editor (ownerEditor), instrument (inst)
{
    // The look and feel set here is cleared in the destructor.
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    mainBackground = juce::ImageCache::getFromMemory (backgroundData, backgroundSize);
    controlOverlay = juce::ImageCache::getFromMemory (GRW_RES (443));
    meterBackground = juce::ImageCache::getFromMemory (GRW_RES (444));

    // The controller is looked up on each call, so an event is dropped whenever the list or its
    // controller is null.
    postMidi = [this] (const VKMidiEvent& event) {
        if (auto* controller = parameterList != nullptr ? parameterList->getController() : nullptr)
            controller->addMidiEvent (event);
    };

    const auto translated = [] (const char* key) { return GrwText::translate (key); };
    // These buttons get no list and index -1; their clicks are caught by keySwitchNote before
    // buttonClicked's parameter branches.
    const auto articulation = [&] (std::unique_ptr<VKStateButton>& button, const char* data, int size, const char* tip) {
        button = std::make_unique<VKStateButton> (this, data, size, nullptr, -1, nullptr, juce::String());
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setTooltip (translated (tip));
        addAndMakeVisible (*button);
    };
    articulation (susButton, GRW_RES (249), "SusC_GRW");
    articulation (pmButton, GRW_RES (237), "PMC_GRW");
    articulation (nhButton, GRW_RES (234), "NHC_GRW");
    articulation (sioButton, GRW_RES (242), "SIOC_GRW");
    articulation (lsButton, GRW_RES (232), "LSC_GRW");
    articulation (hpButton, GRW_RES (230), "HPC_GRW");
    articulation (tapButton, GRW_RES (251), "TapC_GRW");

    const char* levelNames[] = { "Mic 1", "Mic 2", "Master" };
    const char* levelTips[] = { "DIC", "StereoDIC", "Master" };
    for (int i = 0; i < 3; ++i)
    {
        // Faders and boxes are bound to three consecutive parameters from mic1VolumeParameter.
        // Element 1 is Mic 2, the one applyMic2Rule switches.
        auto* fader = levelFaders.add (new VKKnob (this, 0.01, GRW_RES (461), list, mic1VolumeParameter + i));
        auto* box = levelBoxes.add (new VKTextSlider (this, 0.01, GRW_RES (414), list, mic1VolumeParameter + i, levelNames[i], false));
        box->setTextFont (boxFont());
        // A level is a gain factor: 0.60 reads as 60 % of the sample's own level.
        box->setDisplayScale (100.0);
        box->setValueSuffix ("%");
        fader->setTooltip (translated (levelTips[i]));
        box->setTooltip (translated (levelTips[i]));
        addAndMakeVisible (fader);
        addAndMakeVisible (box);
    }

    // Pan is bipolar: its arc starts at the centre.
    panKnob = std::make_unique<VKKnob> (this, 1.0, BinaryDataCommon::bipolar_knob, BinaryDataCommon::bipolar_knobSize, list, panParameter);
    // The box is bound to the same parameter as the knob, so both show one value.
    panBox = std::make_unique<VKTextSlider> (this, 1.0, GRW_RES (416), list, panParameter, "Pan", false);
    panBox->setTextFont (boxFont());
    panKnob->setTooltip (translated ("PAN"));
    panBox->setTooltip (translated ("PAN"));
    addAndMakeVisible (*panKnob);
    addAndMakeVisible (*panBox);

    doublingWidthKnob = std::make_unique<VKKnob> (this, 1.0, GRW_RES (428), list, doublingWidthParameter);
    doublingWidthBox = std::make_unique<VKTextSlider> (this, 1.0, GRW_RES (416), list, doublingWidthParameter, "Double Width", false);
    doublingWidthBox->setTextFont (boxFont());
    doublingWidthBox->setValueSuffix ("ms");
    // The doubling toggle goes through buttonClicked's state-button branch and sends 1 or 0.
    doublingButton = std::make_unique<VKStateButton> (this, GRW_RES (420), list, doublingParameter, nullptr, juce::String());
    doublingButton->setTooltip (translated ("DoublingC"));
    addAndMakeVisible (*doublingWidthKnob);
    addAndMakeVisible (*doublingWidthBox);
    addAndMakeVisible (*doublingButton);

    for (int i = 0; i < 3; ++i)
    {
        // Bound to releaseGainParameter + i and named "Gain0".."Gain2", with tooltips taken from
        // gainSliderTooltip.
        auto* fader = gainFaders.add (new VKKnob (this, 0.01, GRW_RES (461), list, releaseGainParameter + i));
        auto* box = gainBoxes.add (new VKTextSlider (this, 0.01, GRW_RES (414), list, releaseGainParameter + i, "Gain" + juce::String (i), false));
        box->setTextFont (boxFont());
        box->setDisplayScale (100.0);
        box->setValueSuffix ("%");
        fader->setTooltip (translated (gainSliderTooltip[i]));
        box->setTooltip (translated (gainSliderTooltip[i]));
        addAndMakeVisible (fader);
        addAndMakeVisible (box);
    }

    fretSoundButton = std::make_unique<VKStateButton> (this, GRW_RES (420), list, fretSoundParameter, nullptr, juce::String());
    fretSoundButton->setTooltip (translated ("FretSoundC"));
    addAndMakeVisible (*fretSoundButton);

    // Knob and box share capoParameter; a move of either one reaches moveFretboardCapo through
    // sliderValueChanged or changeListenerCallback.
    capoKnob = std::make_unique<VKKnob> (this, 1.0, GRW_RES (428), list, capoParameter);
    capoKnob->setTooltip (translated ("Capo"));
    capoBox = std::make_unique<VKTextSlider> (this, 1.0, GRW_RES (416), list, capoParameter, "Capo", false);
    addAndMakeVisible (*capoKnob);
    addAndMakeVisible (*capoBox);

    // Only the pitch wheel is a VKBender, so only it springs back to the centre; the vibrato wheel
    // keeps where it is left.
    pitchWheel = std::make_unique<VKBender> (this, 0.01, GRW_RES (271), list, pitchBendParameter);
    pitchWheel->setTooltip (translated ("PitchBend"));
    vibratoWheel = std::make_unique<VKKnob> (this, 0.01, GRW_RES (271), list, vibratoParameter);
    vibratoWheel->setTooltip (translated ("ManualVibratoWheel"));
    addAndMakeVisible (*pitchWheel);
    addAndMakeVisible (*vibratoWheel);

    // The shared key table stays as it is; this page shows its own translated copy.
    keyTooltips = translatedKeyTooltips();

    // The keyboard keeps keyTooltips.data() and pointers into the list, so keyTooltips must not be
    // resized or reassigned while the keyboard exists.
    auto* keyboard = new VKMidiKeyboard (services->getKeyboardState(), keyTooltips.data(), &list->capoLogicValue,
                                         &list->keyboardSkin, &midiKeyRange_);
    keyboard->hoverKey = -1;
    // Mode 0 here is only a start value; checkKeyboardState sets the real mode at the end of
    // construction.
    keyboard->keyboardMode = 0;
    keyboardView = std::make_unique<VKMidiKeyboardComponent> (keyboard);
    addAndMakeVisible (*keyboardView);

    peakMeter = std::make_unique<VKPeakMeterV1> (instrument, juce::ImageCache::getFromMemory (GRW_RES (445)));
    addAndMakeVisible (*peakMeter);

    // A toggle sends its toggle state as 1 or 0, while an index button sends its current value;
    // both branches are in buttonClicked.
    const auto toggle = [&] (std::unique_ptr<VKStateButton>& button, const char* data, int size, int index, const char* tip) {
        button = std::make_unique<VKStateButton> (this, data, size, list, index, nullptr, juce::String());
        button->setTooltip (translated (tip));
        addAndMakeVisible (*button);
    };
    const auto indexButton = [&] (std::unique_ptr<VKIndexButton>& button, const char* data, int size, int index, const char* tip) {
        button = std::make_unique<VKIndexButton> (this, data, size, list, index);
        button->setTooltip (translated (tip));
        addAndMakeVisible (*button);
    };

    toggle (openStringFirstButton, GRW_RES (412), openStringFirstParameter, "OpenStringFirstC");
    toggle (holdPedalButton, GRW_RES (258), holdPedalParameter, "HoldPedalC");

    playModeBox = std::make_unique<VKComboBoxV1> (this, list, playModeParameter);
    playModeBox->setName ("PlayMode");
    {
        const auto strip = juce::ImageCache::getFromMemory (GRW_RES (410));
        const char* items[] = { "Instrument Mode", "Keyboard Mode", "Solo Mode" };
        for (int i = 0; i < 3; ++i)
        {
            // Item ids start at 1 because a JUCE ComboBox id of 0 means no selection.
            playModeBox->addItem (items[i], i + 1);
            // Each item image is 52 x 68: row i of the 34-px strip drawn twice, once in the top
            // half and once in the bottom half.
            juce::Image item (juce::Image::ARGB, 52, 68, true);
            juce::Graphics g (item);
            g.drawImage (strip, 0, 0, 52, 34, 0, i * 34, 52, 34);
            g.drawImage (strip, 0, 34, 52, 34, 0, i * 34, 52, 34);
            playModeBox->addImage (item);
        }
        const int mode = (int) list->getParameter (playModeParameter);
        // A stored mode outside 0..2 leaves the box with no selection.
        if (mode >= 0 && mode < 3)
            playModeBox->setSelectedId (mode + 1, juce::dontSendNotification);
    }
    playModeBox->setTooltip (translated ("PlayingModeSwitchC"));
    addAndMakeVisible (*playModeBox);

    indexButton (autoLegatoButton, GRW_RES (405), autoLegatoParameter, "AutoLegatoModeSwitchC");
    toggle (strokeNoiseButton, GRW_RES (413), strokeNoiseParameter, "StrokeNoiseC");
    indexButton (accentButton, GRW_RES (398), accentModeParameter, "AccentuateC");

    soundModeBox = std::make_unique<VKComboBoxV1> (this, list, soundModeParameter);
    for (int i = 0; i < list->soundModeNames.size(); ++i)
        soundModeBox->addItem (list->soundModeNames[i], i + 1);
    soundModeBox->addImage (GRW_RES (454));
    soundModeBox->addImage (GRW_RES (450));
    // Unlike the play mode, the stored value is used here without a range check.
    soundModeBox->setSelectedId ((int) list->getParameter (soundModeParameter) + 1, juce::dontSendNotification);
    soundModeBox->setTooltip (translated ("MicModeC_Electric"));
    addAndMakeVisible (*soundModeBox);

    indexButton (capoLogicButton, GRW_RES (459), capoLogicParameter, "CapoLogicModeC");

    checkKeyboardState();
    applyMic2Rule ((int) list->getParameter (soundModeParameter));
    // The size matches the 1250 x 290 region that paint takes from the background.
    setSize (1250, 290);
}

KORMainPanel::~KORMainPanel()
{
    setLookAndFeel (nullptr);
}

void KORMainPanel::applyMic2Rule (int soundMode)
{
    // Only sound mode 1 disables the Mic 2 fader and deactivates its box; mode 0 or 2 gives stereo
    // true and enables both.
    const bool stereo = soundMode != 1;
    levelFaders[1]->setEnabled (stereo);
    levelBoxes[1]->setActive (stereo);
    // The box is repainted explicitly after setActive, so it shows the new state at once.
    levelBoxes[1]->repaint();
}

void KORMainPanel::paint (juce::Graphics& g)
{
    g.drawImage (mainBackground, 0, 0, 1250, 290, 0, 0, 1250, 290);
    g.drawImageAt (controlOverlay, 370, 26);
    g.drawImageAt (meterBackground, 1170, 35);
    // The meter background is drawn twice: once with its left edge at 1170, and once with its
    // right edge at 1200, the two sides of the 30-px peak meter.
    g.drawImageAt (meterBackground, 1200 - meterBackground.getWidth(), 35);
}

void KORMainPanel::resized()
{
    // The articulation block, centred in its well (40, 39, 190 x 90): four buttons below, three
    // above between them, 4 px apart every way.
    susButton->setBounds (57, 86, 36, 36);
    pmButton->setBounds (97, 86, 36, 36);
    lsButton->setBounds (137, 86, 36, 36);
    hpButton->setBounds (177, 86, 36, 36);
    nhButton->setBounds (77, 46, 36, 36);
    sioButton->setBounds (117, 46, 36, 36);
    tapButton->setBounds (157, 46, 36, 36);
    for (int i = 0; i < 3; ++i)
    {
        // Columns are 40 px apart. Each 35-px box starts 11 px left of its 13-px fader, so both
        // are centred on the same x, for example 384 + 6.5 = 373 + 17.5 = 390.5.
        levelFaders[i]->setBounds (384 + 40 * i, 46, 13, 74);
        levelBoxes[i]->setBounds (373 + 40 * i, 127, 35, 20);
        gainFaders[i]->setBounds (825 + 40 * i, 46, 13, 74);
        gainBoxes[i]->setBounds (814 + 40 * i, 127, 35, 20);
    }
    panKnob->setBounds (507, 59, 54, 58);
    panBox->setBounds (505, 127, 60, 20);
    doublingWidthKnob->setBounds (583, 59, 54, 58);
    doublingWidthBox->setBounds (581, 127, 60, 20);
    doublingButton->setBounds (643, 70, 26, 26);
    fretSoundButton->setBounds (942, 70, 26, 26);
    capoKnob->setBounds (695, 59, 54, 58);
    capoBox->setBounds (693, 127, 60, 20);
    pitchWheel->setBounds (55, 188, 11, 66);
    vibratoWheel->setBounds (96, 188, 11, 66);
    keyboardView->setBounds (180, 153, 980, 133);
    peakMeter->setBounds (1170, 35, 30, 97);
    openStringFirstButton->setBounds (1068, 50, 52, 34);
    holdPedalButton->setBounds (1204, 189, 22, 65);
    playModeBox->setBounds (1018, 50, 52, 34);
    autoLegatoButton->setBounds (1018, 82, 52, 34);
    strokeNoiseButton->setBounds (1068, 82, 52, 34);
    accentButton->setBounds (258, 70, 26, 26);
    soundModeBox->setBounds (324, 70, 26, 26);
    capoLogicButton->setBounds (755, 70, 26, 26);
}

// Maps each articulation button to its key-switch note 12..18; any other button gives -1.
int KORMainPanel::keySwitchNote (juce::Button* b) const
{
    const std::pair<VKStateButton*, int> table[] = { { susButton.get(), 12 }, { nhButton.get(), 13 }, { pmButton.get(), 14 },
                                                     { sioButton.get(), 15 }, { lsButton.get(), 16 }, { hpButton.get(), 17 },
                                                     { tapButton.get(), 18 } };
    for (const auto& [button, note] : table)
        if (button == b)
            return note;
    return -1;
}

// Sends a note-on followed at once by a note-off for the same note; nothing is sent while postMidi
// is empty.
void KORMainPanel::sendKeySwitch (int note)
{
    // Editor-made events: channel 0, no frame, not from the host.
    VKMidiEvent on;
    on.byteCount = 3;
    on.status = 0x90;
    on.channel = 0;
    on.data1 = (uint8_t) note;
    on.data2 = 30;
    on.frame = -1;
    // The off event is copied from the on event, so channel, note, velocity and frame match and
    // only the status differs.
    VKMidiEvent off = on;
    off.status = 0x80;
    if (postMidi)
    {
        postMidi (on);
        postMidi (off);
    }
}

void KORMainPanel::buttonClicked (juce::Button* button)
{
    // Key switches are checked first because the articulation buttons are VKStateButtons too and
    // would otherwise fall into the state branch.
    const int note = keySwitchNote (button);
    if (note >= 0)
    {
        sendKeySwitch (note);
        return;
    }
    if (auto* state = dynamic_cast<VKStateButton*> (button))
    {
        // State buttons without a parameter (index below 0) send nothing.
        if (state->index >= 0)
            services->setParameterFromGUI (state->index, state->getToggleState() ? 1.0f : 0.0f, state);
        return;
    }
    if (auto* stepper = dynamic_cast<VKIndexButton*> (button))
    {
        services->setParameterFromGUI (stepper->index, (float) stepper->value, stepper);
        // A capo logic change repaints the page, because the keyboard reads the capo logic value
        // from the list.
        if (stepper == capoLogicButton.get())
            repaint();
    }
}

// The value is truncated to an int. Nothing happens if the owner is not a GrwAudioProcessorEditor
// or it has no fretboard.
void KORMainPanel::moveFretboardCapo (double value)
{
    if (auto* window = dynamic_cast<GrwAudioProcessorEditor*> (editor))
        if (window->fretBoard != nullptr)
            window->fretBoard->setCapo ((int) value);
}

void KORMainPanel::sliderValueChanged (juce::Slider* slider)
{
    // Every slider is forwarded, including the wheels and level boxes; only the capo pair also
    // moves the fretboard.
    const int index = VKGestures::parameterIndexOf (slider);
    services->setParameterFromGUI (index, (float) slider->getValue(), dynamic_cast<VKAutomationControl*> (slider));
    if (slider == capoKnob.get() || slider == capoBox.get())
        moveFretboardCapo (slider->getValue());
}

void KORMainPanel::sliderDragStarted (juce::Slider* slider)
{
    // Drag start and end bracket the parameter's change gesture, so each begin is paired with an
    // end for the same index.
    parameterList->beginParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void KORMainPanel::sliderDragEnded (juce::Slider* slider)
{
    parameterList->endParameterChangeGesture (VKGestures::parameterIndexOf (slider));
}

void KORMainPanel::comboBoxChanged (juce::ComboBox* box)
{
    // Combo boxes other than the sound and play mode boxes are ignored.
    if (box != soundModeBox.get() && box != playModeBox.get())
        return;
    // The zero-based item index equals the parameter value, since ids were added as index + 1.
    const int item = box->getSelectedItemIndex();
    services->setParameterFromGUI (VKGestures::parameterIndexOf (box), (float) item, dynamic_cast<VKAutomationControl*> (box));
    if (box == soundModeBox.get())
        applyMic2Rule (item);
}

void KORMainPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // This path also covers changes broadcast by the controls themselves (for example from the
    // host), not only clicks.
    if (source == capoLogicButton.get())
        repaint();
    else if (source == capoKnob.get())
        moveFretboardCapo (capoKnob->getValue());
    else if (source == capoBox.get())
        moveFretboardCapo (capoBox->getValue());
    else if (source == soundModeBox.get())
        applyMic2Rule ((int) parameterList->getParameter (soundModeParameter)); // host and preset changes of the sound mode too
}

// When the position key is armed, only the mode changes to 2 and the button toggles are left as
// they are. Otherwise every toggle is cleared first, so exactly the buttons the code names end up
// lit.
void KORMainPanel::checkKeyboardState()
{
    auto& keyboard = getKeyboard();
    if (parameterList->positionKeyArmed.load())
    {
        keyboard.keyboardMode = 2;
    }
    else
    {
        for (auto* b : { susButton.get(), nhButton.get(), pmButton.get(), sioButton.get(), lsButton.get(), hpButton.get(), tapButton.get() })
            b->setToggleState (false, juce::dontSendNotification);
        keyboard.keyboardMode = 0;
        switch (parameterList->articulationCode.load())
        {
            case 151: susButton->setToggleState (true, juce::dontSendNotification); break;
            case 152:
                nhButton->setToggleState (true, juce::dontSendNotification);
                // Only code 152 switches the keyboard to mode 1; every other code leaves mode 0.
                keyboard.keyboardMode = 1;
                break;
            case 153: pmButton->setToggleState (true, juce::dontSendNotification); break;
            case 154:
                // Code 154 lights two buttons at once, Sus and PM.
                susButton->setToggleState (true, juce::dontSendNotification);
                pmButton->setToggleState (true, juce::dontSendNotification);
                break;
            case 155: sioButton->setToggleState (true, juce::dontSendNotification); break;
            case 156: lsButton->setToggleState (true, juce::dontSendNotification); break;
            case 157: hpButton->setToggleState (true, juce::dontSendNotification); break;
            case 158: tapButton->setToggleState (true, juce::dontSendNotification); break;
            // An unknown code leaves every articulation button off and the mode at 0.
            default: break;
        }
    }
    // The keyboard and its view are both repainted, so a new mode or new toggles show at once.
    keyboard.repaint();
    keyboardView->repaint();
}

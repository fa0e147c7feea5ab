/*
 * Builds the amp page. VKAmpPanel owns a value readout, a control bar with input and output
 * meters, an amp switch and an amp preset bar, plus a head view (VKAmpHeadPanel) and a cabinet
 * view (VKAmpCabPanel). Both views cover the whole page and two radio view buttons show one at a
 * time. The head view holds six AmpHead faces from AmpHead::create and shows one, which model
 * buttons or arrows switch with a slide; choosing a model also selects that model's default
 * cabinet in the cabinet view. Controls send values through the services' setParameterFromGUI and
 * wrap drags in begin/end gestures on the parameter list. While the page is visible and the amp is
 * on, a timer polls showLevels, which reads the amp module's four levels and the mixer channels'
 * histories.
 */
#include "gui/VKAmpPanelV1.h"

#include "amp/VKAmpCabinet.h"
#include "amp/VKAmpModule.h"
#include "base/VKPluginExtAPI.h"
#include "gui/fx/FxPageCommon.h"
#include "gui/presets/PresetBar.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKIndexButtons.h"
#include "gui/widgets/VKSliders.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"

#include <BinaryDataAMP.h>
#include <BinaryDataCommon.h>

// Expands to two arguments, the resource's data pointer and then its size, so one macro fills the
// (data, size) pair that the widget constructors and ImageCache calls take.
#define GRW_AMP(n) BinaryDataAMP::temp_binary_data_##n, BinaryDataAMP::temp_binary_data_##n##Size

namespace
{
// Page coordinates. Both meter areas lie inside the control bar strip below, 16 pixels under its
// top (573 - 557).
const juce::Rectangle<int> inMeterBound_ (10, 573, 153, 32);
const juce::Rectangle<int> outMeterBound_ (1087, 573, 153, 32);
// Two 12-pixel strips per meter: the upper and lower rows of its 32-pixel area (573..585 and
// 591..603). The first pair is for the input meter, the second for the output meter.
const juce::Rectangle<int> meterBgBounds_[4] = { { 10, 573, 153, 12 }, { 10, 591, 153, 12 }, { 1087, 573, 153, 12 }, { 1087, 591, 153, 12 } };
// The bottom 53 pixels of the 610-pixel page (557 + 53 = 610).
const juce::Rectangle<int> ctrlBarBgBound_ (0, 557, 1250, 53);

// Written to every meter when metering stops. It lies below the -70 passed to each meter's
// constructor and below levelCache's starting value, so a stopped meter reads as empty.
constexpr float emptyLevel = -80.0f;

// The tooltip of a face control from its parameter's name: "AMP-57D-Tone" takes the text of
// "AmpToneC"; a channel's control ("AMP-Triple-Ch3-Presence") carries the channel in its title
// ("CH3 Presence"), as the face labels it.
juce::String faceTooltip (const juce::String& parameterName)
{
    // Tokens split on '-' with no quote characters. "AMP-Triple-Ch3-Presence" gives {AMP, Triple,
    // Ch3, Presence}, and its last token "Presence" becomes the key "AmpPresenceC". An empty name
    // gives no tokens; StringArray's out-of-range index yields an empty word, so the key is
    // "AmpC".
    const auto parts = juce::StringArray::fromTokens (parameterName, "-", {});
    auto word = parts[parts.size() - 1];
    if (word == "PreODEnabled")
        word = "Boost";
    else if (word == "Mid")
        word = "Middle";
    auto text = GrwText::translate ("Amp" + word + "C");
    // Only a token of exactly three characters, "Ch" followed by a digit, adds a prefix. "Ch3"
    // puts "CH3 " in front of the translated text, while "Channel" or "Ch12" add nothing.
    for (const auto& part : parts)
        if (part.length() == 3 && part.startsWith ("Ch") && juce::CharacterFunctions::isDigit (part[2]))
            text = "CH" + part.substring (2) + " " + text;
    return text;
}


// The channels of the mixer in column order: microphone 1, microphone 2, room, DI.
AmpHistory* channelHistory (VKAmpModule* amp, int column)
{
    // With no amp module there are no channel histories, so metering and showLevels skip every
    // column.
    if (amp == nullptr)
        return nullptr;
    // Column 0 is microphone 0 and column 1 is microphone 1. Column 2 is the room and any other
    // column is the DI, so callers must stop at column 3; the master column 4 is handled by the
    // callers themselves.
    MixableChannel* channel = column == 0 ? amp->getMic (0) : column == 1 ? amp->getMic (1) : column == 2 ? amp->getRoom() : amp->getDI();
    // Null when the channel isn't an AmpHistory, and also when the getter returned null.
    return dynamic_cast<AmpHistory*> (channel);
}

} // namespace

//==============================================================================
const char* const AmpHead::modelNames[6] = { "57 Delight", "65 Twang", "Jazz 120", "Lead 800", "Metal Treble", "Metal Double" };

// The name is the model's display name; VKAmpHeadPanel uses it as the tooltip of that model's
// button. The face's background comes from the image cache and is drawn only if it decodes.
AmpHead::AmpHead (juce::String name, const char* data, int size, VKPluginExtAPI* api, KORParameterList* list, VKSliderAndKnobLabel* label)
    : services (api), parameterList (list), valueLabel (label)
{
    setName (name);
    background = juce::ImageCache::getFromMemory (data, size);
}

AmpHead::~AmpHead() = default;

// Every face control goes through here. The bounds are only recorded at this point and are applied
// by resized, which create's final setSize triggers.
void AmpHead::place (juce::Component& c, juce::Rectangle<int> bounds)
{
    addAndMakeVisible (c);
    layout.push_back ({ &c, bounds });
}

// Gives an empty tooltip when the list, its params array or the entry for this index is missing.
juce::String AmpHead::tooltipFor (int param) const
{
    if (parameterList == nullptr || parameterList->params == nullptr || parameterList->params[param] == nullptr)
        return {};
    return faceTooltip (parameterList->params[param]->name);
}

// The face's knobs array owns the knob. The pointer is returned so a caller can adjust that one
// knob further, as the chorus knob's name is set in create.
VKKnob* AmpHead::addKnob (int param, const char* data, int size, juce::Rectangle<int> bounds, double interval)
{
    auto* knob = knobs.add (new VKKnob (this, interval, data, size, parameterList, param));
    knob->setTooltip (tooltipFor (param));
    place (*knob, bounds);
    return knob;
}

// Two-state switches bound to a parameter, with no state lamp; buttonClicked sends them as +1 or
// -1.
VKStateButton* AmpHead::addSwitch (int param, const char* data, int size, juce::Rectangle<int> bounds)
{
    auto* button = new VKStateButton (this, data, size, parameterList, param, nullptr, juce::String());
    button->setTooltip (tooltipFor (param));
    switches.add (button);
    place (*button, bounds);
    return button;
}

// The lamp is optional (the Lead face passes null data). When present it is built first so the
// switch can be handed its pointer, and it takes the switch's tooltip.
void AmpHead::addAmpSwitch (const char* data, int size, juce::Rectangle<int> bounds, const char* lampData, int lampSize,
                            juce::Rectangle<int> lampBounds)
{
    if (lampData != nullptr)
    {
        ampLamp = std::make_unique<VKStateIndicator> (lampData, lampSize);
        place (*ampLamp, lampBounds);
    }
    ampSwitch = std::make_unique<VKStateButton> (this, data, size, parameterList, ampEnabledParameter, ampLamp.get(), juce::String());
    ampSwitch->setTooltip (GrwText::translate ("AMPSwitchC"));
    if (ampLamp != nullptr)
        ampLamp->setTooltip (ampSwitch->getTooltip());
    place (*ampSwitch, bounds);
}

// The three-channel heads: lamps, channel buttons, mode selectors and two rows of nine knobs.
void AmpHead::addChannels (int first)
{
    // A non-negative channelParam is what makes buttonClicked read this face's switches as channel
    // buttons. The parameters run from first: first is the channel choice, first+1..first+18 are
    // the eighteen knobs, and first+19..first+21 are the three mode selectors.
    channelParam = first;
    // The columns run right to left: channel 1 sits at x 966 and channel 3 at x 548.
    const int columnX[3] = { 966, 757, 548 };
    const char* lampData[3] = { BinaryDataAMP::temp_binary_data_87, BinaryDataAMP::temp_binary_data_88, BinaryDataAMP::temp_binary_data_89 };
    const int lampSize[3] = { BinaryDataAMP::temp_binary_data_87Size, BinaryDataAMP::temp_binary_data_88Size, BinaryDataAMP::temp_binary_data_89Size };
    for (int k = 0; k < 3; ++k)
        place (*lamps.add (new VKStateIndicator (lampData[k], lampSize[k])), { columnX[k], 324, 15, 15 });
    // All three channel buttons share this manager, and its value holds the channel chosen last.
    channelGroup = std::make_unique<VKRadioButtonManager>();
    for (int k = 0; k < 3; ++k)
    {
        // Button k chooses channel k + 1; its lamp shows the choice.
        auto* button = new VKRadioButton (this, channelGroup.get(), k, GRW_AMP (92), parameterList, first, juce::String(), lamps[k]);
        // Gives "CH1 ", "CH2 " and "CH3 " in front of the translated channel text. Each lamp
        // repeats its button's tooltip.
        button->setTooltip ("CH" + juce::String (k + 1) + " " + GrwText::translate ("AmpChannelC"));
        lamps[k]->setTooltip (button->getTooltip());
        // On a channel face the amp switch is kept apart in ampSwitch, so switches holds only
        // these three buttons.
        switches.add (button);
        place (*button, { columnX[k] - 4, 301, 22, 20 });
    }
    const int modeParams[3] = { first + 19, first + 20, first + 21 }; // channels 3, 2, 1
    const int modeX[3] = { 544, 753, 962 };
    for (int k = 0; k < 3; ++k)
    {
        // The two left selectors (channels 3 and 2) use one strip image and the rightmost (channel
        // 1) another, the same strip the channel buttons use.
        auto* selector = k < 2 ? new VKIndexButton (this, GRW_AMP (93), parameterList, modeParams[k])
                               : new VKIndexButton (this, GRW_AMP (92), parameterList, modeParams[k]);
        selector->setTooltip (tooltipFor (modeParams[k]));
        selectors.add (selector);
        place (*selector, { modeX[k], 353, 22, 20 });
    }
    // Three groups of three columns. Knob i takes parameter first+1+i at x knobX[i % 9], in the
    // top row (y 290) for i < 9 and the bottom row (y 349) otherwise. For example, i = 10 gives
    // parameter first+11 at (435, 349).
    const int knobX[9] = { 379, 435, 491, 588, 644, 700, 797, 853, 909 };
    for (int i = 0; i < 18; ++i)
        addKnob (first + 1 + i, GRW_AMP (85), { knobX[i % 9], i < 9 ? 290 : 349, 38, 44 });
}

// Models 0 to 3 each have a case. Every other value goes to the default branch, which builds the
// three-channel face for 4 and the two-channel face for anything else. Every face ends up 1130 x
// 495.
std::unique_ptr<AmpHead> AmpHead::create (int model, VKPluginExtAPI* api, KORParameterList* list, VKSliderAndKnobLabel* label)
{
    std::unique_ptr<AmpHead> face;
    switch (model)
    {
        case 0:
            face = std::make_unique<AmpHead> (modelNames[0], GRW_AMP (68), api, list, label);
            // The drive switch and the amp switch share one image. The three knobs take
            // consecutive parameters from amp57DToneParameter and sit 79 pixels apart (x 478, 557,
            // 636).
            face->addSwitch (amp57DPreDriveOnParameter, GRW_AMP (5), { 338, 329, 36, 28 });
            face->addAmpSwitch (GRW_AMP (5), { 385, 329, 36, 28 }, GRW_AMP (71), { 428, 322, 43, 42 });
            for (int i = 0; i < 3; ++i)
                face->addKnob (amp57DToneParameter + i, GRW_AMP (70), { 478 + 79 * i, 307, 77, 77 });
            break;
        case 1:
            face = std::make_unique<AmpHead> (modelNames[1], GRW_AMP (72), api, list, label);
            face->addSwitch (amp65TBrightParameter, GRW_AMP (76), { 273, 101, 15, 37 });
            face->addSwitch (amp65TPreDriveOnParameter, GRW_AMP (76), { 560, 101, 15, 37 });
            face->addAmpSwitch (GRW_AMP (76), { 768, 101, 15, 37 }, GRW_AMP (75), { 921, 91, 37, 37 });
            // Parameters amp65TVolumeParameter..+3 at x 300, 356, 412 and 468, then
            // amp65TPreDriveParameter..+2 at x 587, 643 and 699.
            for (int i = 0; i < 4; ++i)
                face->addKnob (amp65TVolumeParameter + i, GRW_AMP (74), { 300 + 56 * i, 82, 57, 58 });
            for (int i = 0; i < 3; ++i)
                face->addKnob (amp65TPreDriveParameter + i, GRW_AMP (74), { 587 + 56 * i, 82, 57, 58 });
            break;
        case 2:
            face = std::make_unique<AmpHead> (modelNames[2], GRW_AMP (94), api, list, label);
            face->addSwitch (ampJC120BrightParameter, GRW_AMP (95), { 241, 149, 29, 44 });
            face->addAmpSwitch (GRW_AMP (96), { 957, 161, 26, 28 }, GRW_AMP (99), { 904, 163, 22, 22 });
            for (int i = 0; i < 6; ++i)
                face->addKnob (ampJC120VolumeParameter + i, GRW_AMP (98), { 271 + 59 * i, 146, 53, 53 });
            for (int i = 0; i < 2; ++i)
                face->addKnob (ampJC120SpeedParameter + i, GRW_AMP (98), { 638 + 59 * i, 146, 53, 53 });
            // The only knob given an explicit interval (1.0); all the others use addKnob's default
            // interval.
            face->addKnob (ampJC120ChorusParameter, GRW_AMP (98), { 756, 146, 53, 53 }, 1.0)->setName ("JC120 Chorus Knob");
            break;
        case 3:
            face = std::make_unique<AmpHead> (modelNames[3], GRW_AMP (77), api, list, label);
            // No lamp data, so no indicator is made and the switch gets a null lamp.
            face->addAmpSwitch (GRW_AMP (81), { 144, 311, 46, 52 }, nullptr, 0, {});
            face->addSwitch (ampRock800PreDriveOnParameter, GRW_AMP (81), { 200, 311, 46, 52 });
            for (int i = 0; i < 6; ++i)
                face->addKnob (ampRock800PresenceParameter + i, GRW_AMP (80), { 444 + 70 * i, 318, 49, 49 });
            break;
        default:
        {
            const bool triple = model == 4;
            face = triple ? std::make_unique<AmpHead> (modelNames[4], GRW_AMP (83), api, list, label)
                          : std::make_unique<AmpHead> (modelNames[5], GRW_AMP (82), api, list, label);
            face->addAmpSwitch (GRW_AMP (91), { 105, 316, 37, 37 }, GRW_AMP (86), { 154, 314, 41, 41 });
            // Each channel face starts its parameter block at its own channel parameter; see
            // addChannels for the layout.
            face->addChannels (triple ? ampTripleChannelParameter : ampDoubleChannelParameter);
            break;
        }
    }
    // Setting the size calls resized, which places every control recorded by place.
    face->setSize (1130, 495);
    return face;
}

void AmpHead::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void AmpHead::resized()
{
    // Applies the bounds recorded by place. The controls are placed nowhere else.
    for (const auto& [component, bounds] : layout)
        component->setBounds (bounds);
}

void AmpHead::buttonClicked (juce::Button* b)
{
    // The channel test comes first because channel buttons are also in switches. The value sent is
    // the radio manager's (0 to 2), not the button's toggle state.
    if (channelParam >= 0 && switches.contains (b))
    {
        // A channel button: the channel is the id of the button clicked last.
        services->setParameterFromGUI (channelParam, (float) channelGroup->value, dynamic_cast<VKAutomationControl*> (b));
        return;
    }
    if (b == ampSwitch.get() || switches.contains (b))
    {
        // Every other two-state control, the amp switch included, sends +1 when on and -1 when
        // off.
        services->setParameterFromGUI (dynamic_cast<VKAutomationControl*> (b)->index, b->getToggleState() ? 1.0f : -1.0f,
                                       dynamic_cast<VKAutomationControl*> (b));
        return;
    }
    // Mode selectors send their current index.
    for (auto* selector : selectors)
        if (selector == b)
            services->setParameterFromGUI (selector->index, (float) selector->value, selector);
}

// Only VKKnob sliders are forwarded; each sends its own parameter index and value.
void AmpHead::sliderValueChanged (juce::Slider* s)
{
    if (auto* knob = dynamic_cast<VKKnob*> (s))
        services->setParameterFromGUI (knob->index, (float) knob->getValue(), knob);
}

void AmpHead::sliderDragStarted (juce::Slider* s)
{
    if (auto* knob = dynamic_cast<VKKnob*> (s))
    {
        // Each drag opens a host gesture that sliderDragEnded closes, and the readout follows the
        // dragged knob.
        parameterList->beginParameterChangeGesture (knob->index);
        if (valueLabel != nullptr)
            valueLabel->setOwner (knob);
    }
}

void AmpHead::sliderDragEnded (juce::Slider* s)
{
    if (auto* knob = dynamic_cast<VKKnob*> (s))
        parameterList->endParameterChangeGesture (knob->index);
}

//==============================================================================
VKAmpHeadPanel::VKAmpHeadPanel (VKPluginExtAPI* api, KORParameterList* list, VKSliderAndKnobLabel* valueLabel, VKAmpCabPanel* cab)
    : services (api), parameterList (list), cabPanel (cab)
{
    // The six faces' ownership moves into the faces array; face m is model m.
    for (int m = 0; m < 6; ++m)
        faces.add (AmpHead::create (m, api, list, valueLabel).release());
    modelGroup = std::make_unique<VKRadioButtonManager>();
    // The model shown at start is read from the parameter, truncated to an int.
    currentModel = (int) list->getParameter (ampTypeParameter);
    for (int m = 0; m < 6; ++m)
    {
        // Every face is a child but only the current model's is visible. Each model button has id
        // m and is bound to ampTypeParameter, and its tooltip is that face's model name.
        addChildComponent (faces[m]);
        faces[m]->setVisible (m == currentModel);
        auto* button = modelButtons.add (new VKRadioButton (this, modelGroup.get(), m, GRW_AMP (108), list, ampTypeParameter, juce::String(), nullptr));
        addAndMakeVisible (button);
        button->setTooltip (faces[m]->getName());
    }
    previousArrow = std::make_unique<VKClickButton> (this, GRW_AMP (100), juce::String());
    nextArrow = std::make_unique<VKClickButton> (this, GRW_AMP (101), juce::String());
    previousArrow->setTooltip (GrwText::translate ("AmpPreviousC"));
    nextArrow->setTooltip (GrwText::translate ("AmpNextC"));
    addAndMakeVisible (*previousArrow);
    addAndMakeVisible (*nextArrow);
}

VKAmpHeadPanel::~VKAmpHeadPanel()
{
    // Stops any slide still running on a face, without moving it to the slide's end, before the
    // faces go away with the panel.
    for (auto* face : faces)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (face, false);
}

juce::Rectangle<int> VKAmpHeadPanel::restBounds (int model) const
{
    // Faces rest at x 60, aligned to the panel's bottom edge. With a height of 610 the top is at y
    // 115.
    return { 60, getHeight() - 495, faces[model]->getWidth(), faces[model]->getHeight() };
}

void VKAmpHeadPanel::resized()
{
    const int h = getHeight();
    // Faces are placed only on the first resize. After that only the slides, buttonClicked and
    // changeListenerCallback move them.
    if (! placedFaces)
    {
        for (int m = 0; m < faces.size(); ++m)
            faces[m]->setBounds (restBounds (m));
        placedFaces = true;
    }
    for (int i = 0; i < modelButtons.size(); ++i)
        modelButtons[i]->setBounds (1121 + 17 * i, h - 539, 17, 17);
    previousArrow->setBounds (54, h - 290, 22, 38);
    nextArrow->setBounds (1174, h - 290, 22, 38);
}

void VKAmpHeadPanel::buttonClicked (juce::Button* b)
{
    // The target wraps around: previous from 0 goes to 5 and next from 5 goes to 0. A model button
    // slides forwards only when its model lies above the current one. Any other button is ignored.
    const int c = currentModel;
    int target = c;
    bool forwards = true;
    const bool arrow = b == previousArrow.get() || b == nextArrow.get();
    if (b == previousArrow.get())
    {
        target = c == 0 ? 5 : c - 1;
        forwards = false;
    }
    else if (b == nextArrow.get())
        target = c == 5 ? 0 : c + 1;
    else if (auto* modelButton = dynamic_cast<VKRadioButton*> (b); modelButton != nullptr && modelButtons.contains (modelButton))
    {
        target = modelButton->value;
        forwards = target > c;
    }
    else
        return;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    // Slides are skipped when the parameter list has animation disabled; the change then happens
    // in place.
    const bool animate = ! parameterList->animationDisabled;
    const int w = getWidth();
    if (target != c)
    {
        auto* oldFace = faces[c];
        auto* newFace = faces[target];
        if (animate)
        {
            // The old face leaves by the left edge when going forwards and by the right edge
            // otherwise, over 500 ms. Passing true animates a proxy image of it while the face
            // itself is hidden.
            animator.animateComponent (oldFace, oldFace->getBounds().withX (forwards ? -oldFace->getWidth() : w), 1.0f, 500, true, 1.0, 1.0);
            // The new face is first put just beyond the opposite edge, keeping its y, so the slide
            // at the end of this method brings it in from that side.
            newFace->setTopLeftPosition (forwards ? w : -newFace->getWidth(), newFace->getY());
        }
        else
        {
            // The new face is placed at rest here but made visible only after the parameter is
            // written.
            oldFace->setVisible (false);
            newFace->setBounds (restBounds (target));
        }
        // currentModel changes before the parameter is written. Any model-button broadcast that
        // then reaches changeListenerCallback finds the parameter equal to currentModel and leaves
        // the faces alone.
        currentModel = target;
    }
    if (arrow)
    {
        // Arrows don't pass through the radio buttons, so the group value and the matching
        // button's toggle are synced here. Without a notification, this doesn't call buttonClicked
        // again.
        modelGroup->value = currentModel;
        modelButtons[currentModel]->setToggleState (true, juce::dontSendNotification);
    }

    // The model goes straight to the list, one click without a gesture; the faces follow here.
    parameterList->setParameter (ampTypeParameter, (float) currentModel);

    if (target != c)
    {
        // The new face slides from its waiting place to its rest bounds with no proxy (false), so
        // the live face moves.
        if (animate)
            animator.animateComponent (faces[currentModel], restBounds (currentModel), 1.0f, 500, false, 1.0, 1.0);
        else
            faces[currentModel]->setVisible (true);
    }
    // A model chosen here brings its own cabinet; choosing the model already shown again is the
    // way back to its own cabinet after trying others.
    if (cabPanel != nullptr)
        cabPanel->cabinetBox()->setSelectedItemIndex (currentModel < 6 ? VKAmpCabPanel::defaultCabMap_[currentModel] : 0,
                                                    juce::sendNotificationAsync);
}

void VKAmpHeadPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Only broadcasts from the model buttons matter. They cover model changes that came from the
    // parameter rather than a click here, and the face is swapped at once without a slide.
    auto* button = dynamic_cast<VKRadioButton*> (source);
    if (button == nullptr || ! modelButtons.contains (button))
        return;
    const int m = (int) parameterList->getParameter (ampTypeParameter);
    // Nothing happens when the model is unchanged or has no face.
    if (m == currentModel || m < 0 || m >= faces.size())
        return;
    faces[currentModel]->setVisible (false);
    currentModel = m;
    faces[m]->setBounds (restBounds (m));
    faces[m]->setVisible (true);
}

//==============================================================================
// The menu lists the microphones by kind, each model before its variants ("414" before "414 S").
const int VKAmpCabPanel::micMap_[8] = { 0, 1, 5, 2, 3, 4, 6, 7 };
// Model index to cabinet index: models 0 to 3 get cabinets 0 to 3, model 4 gets 5 and model 5 gets
// 6. Cabinet 4 ("4x12 Lead 800 B") is no model's default.
const int VKAmpCabPanel::defaultCabMap_[6] = { 0, 1, 2, 3, 5, 6 };
// What the user reads for the microphones and cabinets of the amp chain's tables (same order);
// the tables' short names stay what amp presets store. Kind first, then the model: the name
// labels break the line between them.
const char* const VKAmpCabPanel::micNames_[8] = { "Dynamic 57",     "Dynamic 421",      "Condenser 87", "Condenser 414",
                                                  "Condenser 414 S", "Dynamic 609",     "Ribbon 121",   "Ribbon 160" };
// Cabinet index order is the same here, in cabinetItems, in cabinetPictureData and in the cabinet
// menu. The menu's item index is sent as the parameter value unchanged.
const char* const VKAmpCabPanel::cabinetNames_[7] = { "1x12 57 Delight", "2x12 65 Twang",     "2x12 Jazz 120",     "4x12 Lead 800 A",
                                                      "4x12 Lead 800 B", "4x12 Metal Treble", "4x12 Metal Double" };

juce::String VKAmpCabPanel::twoLines (const juce::String& name)
{
    // Splits at the first space: "4x12 Metal Double" becomes "4x12" over "Metal Double". A name
    // with no space keeps all its text on the first line and leaves the second empty.
    return name.upToFirstOccurrenceOf (" ", false, false) + "\n" + name.fromFirstOccurrenceOf (" ", false, false);
}

void VKAmpCabPanel::showName (juce::Label& label, const juce::String& name)
{
    // A line wider than the column ("Metal Double") is narrowed, down to 70 %, instead of being
    // wrapped onto a third line the row has no room for.
    const auto text = twoLines (name);
    // Measuring starts from full width, so a narrowing left from an earlier name doesn't skew this
    // one.
    const auto font = label.getFont().withHorizontalScale (1.0f);
    float widest = 0.0f;
    for (const auto& line : juce::StringArray::fromLines (text))
        widest = juce::jmax (widest, font.getStringWidthFloat (line));
    const float room = (float) nameLabelWidth - 2.0f;
    // If the widest line measures 1.25 times the room, the scale is 0.8. At twice the room it
    // stops at 0.7 and the line may overrun.
    label.setFont (font.withHorizontalScale (widest > room ? juce::jmax (0.7f, room / widest) : 1.0f));
    label.setText (text, juce::dontSendNotification);
}

namespace
{
// Five columns 65 pixels apart, matching the 925 + 65 * i columns of resized: microphone 1,
// microphone 2, room, DI, master.
const juce::Rectangle<int> meterBounds_[5] = { { 932, 363, 43, 129 }, { 997, 363, 43, 129 }, { 1062, 363, 43, 129 },
                                               { 1127, 363, 43, 129 }, { 1192, 363, 43, 129 } };
// Where the mixer picture is drawn, both as a child and into the meters' background.
const juce::Rectangle<int> mixerBound_ (910, 186, 347, 384);

// A binary resource as the data and size pair that ImageCache and the combo items take.
struct Resource
{
    const char* data;
    int size;
};
#define GRW_AMP_RES(n) Resource { BinaryDataAMP::temp_binary_data_##n, BinaryDataAMP::temp_binary_data_##n##Size }

// Menu icons in cabinet index order.
const Resource cabinetItems[7] = { GRW_AMP_RES (32), GRW_AMP_RES (38), GRW_AMP_RES (35), GRW_AMP_RES (33),
                                   GRW_AMP_RES (34), GRW_AMP_RES (37), GRW_AMP_RES (36) };
// Full cabinet pictures in cabinet index order, each shown 596 x 495.
const Resource cabinetPictureData[7] = { GRW_AMP_RES (69), GRW_AMP_RES (73), GRW_AMP_RES (97), GRW_AMP_RES (79),
                                         GRW_AMP_RES (78), GRW_AMP_RES (84), GRW_AMP_RES (90) };
// In menu order (micMap_).
const Resource micItems[8] = { GRW_AMP_RES (45), GRW_AMP_RES (44), GRW_AMP_RES (42), GRW_AMP_RES (46),
                               GRW_AMP_RES (43), GRW_AMP_RES (41), GRW_AMP_RES (39), GRW_AMP_RES (40) };
// Left and right picture of each microphone item.
const Resource micPictureData[16] = { GRW_AMP_RES (52), GRW_AMP_RES (53), GRW_AMP_RES (62), GRW_AMP_RES (63),
                                      GRW_AMP_RES (64), GRW_AMP_RES (65), GRW_AMP_RES (66), GRW_AMP_RES (67),
                                      GRW_AMP_RES (58), GRW_AMP_RES (59), GRW_AMP_RES (60), GRW_AMP_RES (61),
                                      GRW_AMP_RES (54), GRW_AMP_RES (55), GRW_AMP_RES (56), GRW_AMP_RES (57) };

// The picture ignores clicks for itself and its children, so clicks fall through to whatever lies
// behind it.
std::unique_ptr<juce::ImageComponent> pictureOf (const Resource& r)
{
    auto picture = std::make_unique<juce::ImageComponent>();
    picture->setImage (juce::ImageCache::getFromMemory (r.data, r.size));
    picture->setInterceptsMouseClicks (false, false);
    return picture;
}

juce::String translated (const char* key)
{
    return GrwText::translate (key, key);
}
} // namespace

VKAmpCabPanel::VKAmpCabPanel (VKPluginExtAPI* api, KORParameterList* l, VKSliderAndKnobLabel* label, juce::Image background)
    : services (api), list (*l), valueLabel (label)
{
    // Sets currentCabinet from the parameter, so only that cabinet's picture starts visible.
    bindToParameter (l, cabinetTypeParameter, nullptr);
    currentCabinet = (int) list.getParameter (cabinetTypeParameter);

    for (int i = 0; i < 7; ++i)
    {
        auto* picture = cabinetPictures.add (pictureOf (cabinetPictureData[i]).release());
        picture->setSize (596, 495);
        addChildComponent (picture);
        picture->setVisible (i == currentCabinet);
    }
    mixerBackground = pictureOf (GRW_AMP_RES (50));
    roomIcon = pictureOf (GRW_AMP_RES (51));
    diIcon = pictureOf (GRW_AMP_RES (31));
    for (auto* c : { mixerBackground.get(), roomIcon.get(), diIcon.get() })
        addAndMakeVisible (c);
    // Sixteen pictures start hidden; onMicTypeChanged shows at most one per side.
    for (const auto& r : micPictureData)
        addChildComponent (micPictures.add (pictureOf (r).release()));

    prevCabButton = std::make_unique<VKClickButton> (this, GRW_AMP (100), juce::String());
    nextCabButton = std::make_unique<VKClickButton> (this, GRW_AMP (101), juce::String());
    prevCabButton->setTooltip (GrwText::translate ("CabPreviousC"));
    nextCabButton->setTooltip (GrwText::translate ("CabNextC"));
    addAndMakeVisible (*prevCabButton);
    addAndMakeVisible (*nextCabButton);

    const char* comboTips[3] = { "LMicSelect", "RMicSelect", "CabSelect" };
    // Combo c is bound to parameter cabinetMic1Parameter + c. Combos 0 and 1 list microphones and
    // combo 2 lists cabinets.
    for (int c = 0; c < 3; ++c)
    {
        auto* combo = combos.add (new VKComboBoxV1 (this, l, cabinetMic1Parameter + c));
        if (c < 2)
        {
            for (int k = 0; k < 8; ++k)
            {
                // Item ids start at 1 because ComboBox keeps id 0 for no selection. Menu position
                // k shows micNames_[micMap_[k]]; for example, position 2 shows "Dynamic 609".
                combo->addItem (micNames_[micMap_[k]], k + 1);
                combo->addImage (micItems[k].data, micItems[k].size);
            }
        }
        else
        {
            for (int i = 0; i < 7; ++i)
            {
                combo->addItem (cabinetNames_[i], i + 1);
                combo->addImage (cabinetItems[i].data, cabinetItems[i].size);
            }
        }
        // The microphone menus are set from their parameters through the reverse map. The cabinet
        // menu needs no map because its order equals the parameter's.
        if (c < 2)
            onMicTypeChanged (c);
        else
            combo->setSelectedItemIndex ((int) list.getParameter (cabinetTypeParameter), juce::dontSendNotification);
        addAndMakeVisible (combo);
        combo->setTooltip (translated (comboTips[c]));
    }

    for (int i = 0; i < 5; ++i)
    {
        // One label per mixer column, placed above each column's knob by resized.
        auto* label = nameLabels.add (new juce::Label());
        label->setJustificationType (juce::Justification::centred);
        // Two lines of 13 pixels in the 26-pixel row: the kind above the model.
        label->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f));
        label->setMinimumHorizontalScale (0.8f);
        label->setBorderSize ({ 0, 0, 0, 0 });
        addAndMakeVisible (label);
    }
    // Called after the combos are filled and synced, so the labels read the chosen items' names.
    showName (*nameLabels[0], combos[0]->getText());
    showName (*nameLabels[1], combos[1]->getText());
    // The column titles already say ROOM and DI: the room column names its source, and the DI
    // column captions its knob, the delay (not a pan like the knobs beside it).
    nameLabels[2]->setText ("Ambient\nMic", juce::dontSendNotification);
    nameLabels[3]->setText ("DELAY", juce::dontSendNotification);
    nameLabels[3]->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (13.0f).withExtraKerningFactor (0.06f));
    nameLabels[3]->setColour (juce::Label::textColourId, juce::Colour (0xffe8e8e8).withAlpha (0.6f));
    nameLabels[3]->setJustificationType (juce::Justification::centredBottom);
    // The master column names the cabinet: its size above, the model below.
    nameLabels[4]->onTextChange = [this] {
        // Raw one-line names set with a notification are split and fitted here. Text that already
        // holds a line break is left as it is.
        if (! nameLabels[4]->getText().containsChar ('\n'))
            showName (*nameLabels[4], nameLabels[4]->getText());
    };
    nameLabels[4]->setText (cabinetBox()->getText(), juce::sendNotificationSync);

    const char* panTips[5] = { "LMicPanC", "RMicPanC", "RoomMicPanC", "DIDelayC", "MasterPanC" };
    for (int i = 0; i < 5; ++i)
    {
        // The pans arc from their centre; the DI delay, a plain amount, from its minimum.
        auto* knob = panKnobs.add (i == 3 ? new VKKnob (this, 0.1, GRW_AMP (47), l, cabinetMic1PanParameter + i)
                                          : new VKKnob (this, 1.0, BinaryDataAMP::pan_knob_mixer, BinaryDataAMP::pan_knob_mixerSize, l,
                                                        cabinetMic1PanParameter + i));
        if (i == 3)
            knob->setTextValueSuffix (" ms");
        knob->setTooltip (translated (panTips[i]));
    }

    // The channel meters are opaque over the page's background with the mixer drawn on it.
    juce::Image composed;
    // The page background with the mixer drawn into it, so each meter's backdrop matches what
    // shows around it. Without a page background the meters get no backdrop image.
    if (background.isValid())
    {
        composed = background.createCopy();
        juce::Graphics g (composed);
        g.drawImage (mixerBackground->getImage(), mixerBound_.toFloat());
    }
    const auto bar = juce::ImageCache::getFromMemory (GRW_AMP (22));
    for (int i = 0; i < 5; ++i)
    {
        // getClippedImage shares pixels with the composed image, so createCopy gives each meter
        // its own copy of its column's area.
        auto* meter = channelMeters.add (new FXMeterOpaque (composed.isValid() ? composed.getClippedImage (meterBounds_[i]).createCopy() : juce::Image(),
                                                             bar, -70.0f));
        addAndMakeVisible (meter);
    }

    const char* gainTips[5] = { "LMicGainC", "RMicGainC", "RoomMicGainC", "DIGainC", "MasterGainC" };
    for (int i = 0; i < 5; ++i)
    {
        // Tall 13 x 142 faders with a 0.01 step, bound to cabinetMic1GainParameter + i. resized
        // lays them over the meters.
        auto* fader = gainKnobs.add (new VKKnob (this, 0.01, GRW_AMP (48), l, cabinetMic1GainParameter + i));
        fader->setTooltip (translated (gainTips[i]));
    }
    // The knobs and faders are added after the meters, which puts them in front, since each later
    // child goes on top of the earlier ones.
    for (auto* knob : panKnobs)
        addAndMakeVisible (knob);
    for (auto* fader : gainKnobs)
        addAndMakeVisible (fader);

    for (int i = 0; i < 5; ++i)
    {
        // Mute and solo exist in all five columns; invert and link only in the four source
        // columns.
        auto* mute = muteButtons.add (new VKStateButton (this, GRW_AMP (29), l, cabinetMic1MuteParameter + i, nullptr, juce::String()));
        auto* solo = soloButtons.add (new VKStateButton (this, GRW_AMP (30), l, cabinetMic1SoloParameter + i, nullptr, juce::String()));
        mute->setTooltip (translated ("MuteChannelC"));
        solo->setTooltip (translated ("SoloChannelC"));
        addAndMakeVisible (mute);
        addAndMakeVisible (solo);
        if (i < 4)
        {
            auto* invert = invertButtons.add (new VKStateButton (this, GRW_AMP (27), l, cabinetMic1InvertParameter + i, nullptr, juce::String()));
            // Link buttons are bound to no parameter (null list, index -1). Their toggle state is
            // read only by updateLinkedSliders.
            auto* link = linkButtons.add (new VKStateButton (this, GRW_AMP (28), nullptr, -1, nullptr, juce::String()));
            invert->setTooltip (translated ("InvertC"));
            link->setTooltip (translated ("LinkGainC"));
            addAndMakeVisible (invert);
            addAndMakeVisible (link);
        }
    }
}

VKAmpCabPanel::~VKAmpCabPanel()
{
    // Stops cabinet slides still running, without finishing them, before the pictures are
    // destroyed.
    for (auto* picture : cabinetPictures)
        juce::Desktop::getInstance().getAnimator().cancelAnimation (picture, false);
}

void VKAmpCabPanel::resized()
{
    const int h = getHeight();
    // A picture in the middle of a slide is left alone so the slide isn't cut short; every other
    // picture is put at rest.
    for (auto* picture : cabinetPictures)
        if (! juce::Desktop::getInstance().getAnimator().isAnimating (picture))
            picture->setTopLeftPosition (162, h - 495);
    for (int k = 0; k < 8; ++k)
    {
        // Picture 2k is item k's left picture (x 57) and 2k + 1 its right picture (x 553).
        micPictures[2 * k]->setBounds (57, h - 345, 309, 356);
        micPictures[2 * k + 1]->setBounds (553, h - 345, 309, 356);
    }
    prevCabButton->setBounds (57, h - 275, 22, 38);
    nextCabButton->setBounds (841, h - 275, 22, 38);
    mixerBackground->setBounds (mixerBound_);
    roomIcon->setBounds (1056, h - 406, 56, 56);
    diIcon->setBounds (1121, h - 406, 56, 56);
    // Microphone 1, microphone 2 and the cabinet. The room and DI icons take x 1056 and 1121
    // between them.
    const int comboX[3] = { 926, 991, 1186 };
    for (int c = 0; c < 3; ++c)
        combos[c]->setBounds (comboX[c], h - 406, 56, 56);
    for (int i = 0; i < 5; ++i)
    {
        // Column i starts at x 925 + 65 * i; for example, column 2's label sits at x 1055. The
        // faders and buttons follow the fixed meter y of 363 rather than the height, so buttonsY
        // is 505 and the second button row is at 532.
        nameLabels[i]->setBounds (925 + 65 * i, h - 406 + 59, nameLabelWidth, 26);
        panKnobs[i]->setBounds (928 + 65 * i, h - 406 + 59 + 32, 52, 59);
        channelMeters[i]->setBounds (meterBounds_[i]);
        gainKnobs[i]->setBounds (947 + 65 * i, meterBounds_[0].getY() - 6, 13, 142);
        const int buttonsY = meterBounds_[0].getY() - 6 + 148;
        muteButtons[i]->setBounds (927 + 65 * i, buttonsY, 26, 26);
        soloButtons[i]->setBounds (955 + 65 * i, buttonsY, 26, 26);
        if (i < 4)
        {
            invertButtons[i]->setBounds (927 + 65 * i, buttonsY + 27, 26, 26);
            linkButtons[i]->setBounds (955 + 65 * i, buttonsY + 27, 26, 26);
        }
    }
}

void VKAmpCabPanel::visibilityChanged()
{
    updateChannelMetering();
}

bool VKAmpCabPanel::shouldMeterChannels() const
{
    // isShowing also needs every parent visible and on screen. The amp parameter counts as on
    // above 0.5, since switches send +1 and -1.
    return isShowing() && list.getParameter (ampEnabledParameter) > 0.5f;
}

void VKAmpCabPanel::updateChannelMetering()
{
    const bool on = shouldMeterChannels();
    // Records the state so showLevels can notice when it no longer matches shouldMeterChannels.
    // Only the four source columns have histories; the master has none.
    channelsMetering = on;
    for (int column = 0; column < 4; ++column)
        if (auto* history = channelHistory (list.ampModule, column))
        {
            if (on)
                history->metering = true;
            else
                history->stopMetering();
        }
}

void VKAmpCabPanel::stepCabinet (bool next)
{
    const int n = cabinetPictures.size();
    const int c = currentCabinet;
    // Wraps within the n pictures. With 7 cabinets, next from 6 goes to 0 and previous from 0 goes
    // to 6.
    const int target = next ? (c == n - 1 ? 0 : c + 1) : (c == 0 ? n - 1 : c - 1);
    const int h = getHeight();
    auto* oldPicture = cabinetPictures[c];
    auto* newPicture = cabinetPictures[target];
    // Without animation the swap happens in place: hide the old picture, place the new one at
    // rest, send the value, then show it.
    if (list.animationDisabled)
    {
        oldPicture->setVisible (false);
        currentCabinet = target;
        newPicture->setTopLeftPosition (162, h - 495);
        services->setParameterFromGUI (cabinetTypeParameter, (float) target, this);
        newPicture->setVisible (true);
        return;
    }
    auto& animator = juce::Desktop::getInstance().getAnimator();
    // The old picture slides off as a proxy image towards the side opposite the new one's entry,
    // over 500 ms.
    animator.animateComponent (oldPicture, oldPicture->getBounds().withX (next ? -oldPicture->getWidth() : getWidth()), 1.0f, 500, true, 1.0, 1.0);
    // currentCabinet changes before the value is sent, so an update() that follows finds the
    // parameter already current and doesn't stop the slide.
    currentCabinet = target;
    newPicture->setTopLeftPosition (next ? getWidth() : -newPicture->getWidth(), h - 495);
    services->setParameterFromGUI (cabinetTypeParameter, (float) target, this);
    animator.animateComponent (newPicture, { 162, h - 495, newPicture->getWidth(), newPicture->getHeight() }, 1.0f, 500, false, 1.0, 1.0);
}

void VKAmpCabPanel::buttonClicked (juce::Button* b)
{
    if (b == prevCabButton.get() || b == nextCabButton.get())
    {
        stepCabinet (b == nextCabButton.get());
        return;
    }
    // Mute, solo and invert send +1 when on and -1 when off.
    for (auto* group : { &muteButtons, &soloButtons, &invertButtons })
        for (auto* button : *group)
            if (button == b)
            {
                services->setParameterFromGUI (button->index, button->getToggleState() ? 1.0f : -1.0f, button);
                return;
            }
    for (auto* link : linkButtons)
        if (link == b)
        {
            // A link click rebuilds the links of the knob the readout currently shows, if that
            // knob is a VKKnob.
            if (auto* knob = valueLabel != nullptr ? dynamic_cast<VKKnob*> (valueLabel->owner) : nullptr)
                updateLinkedSliders (knob);
            return;
        }
}

void VKAmpCabPanel::updateLinkedSliders (VKKnob* knob)
{
    // Links are rebuilt from scratch on each call. A knob outside the four source faders, a pan
    // knob for example, ends up with no links.
    knob->linkedKnobs.clear();
    int column = -1;
    for (int i = 0; i < 4; ++i)
        if (gainKnobs[i] == knob)
            column = i;
    if (column < 0 || ! linkButtons[column]->getToggleState())
        return;
    // Each other linked fader joins the list, and its own links are cleared so a link works one
    // way, from the fader being moved. With links on in columns 0 and 2, dragging fader 0 links
    // fader 2 and clears fader 2's list.
    for (int j = 0; j < 4; ++j)
        if (j != column && linkButtons[j]->getToggleState())
        {
            knob->linkedKnobs.push_back (gainKnobs[j]);
            gainKnobs[j]->linkedKnobs.clear();
        }
}

void VKAmpCabPanel::sliderDragStarted (juce::Slider* s)
{
    auto* knob = dynamic_cast<VKKnob*> (s);
    if (knob == nullptr)
        return;
    // Links are taken at the start of every drag, so they follow the link buttons as they are at
    // that moment.
    updateLinkedSliders (knob);
    // While this flag is set, sliderValueChanged holds back the DI delay's values.
    if (knob == panKnobs[3])
        diDelayDragging = true;
    list.beginParameterChangeGesture (knob->index);
    if (valueLabel != nullptr)
        valueLabel->setOwner (knob);
}

void VKAmpCabPanel::sliderValueChanged (juce::Slider* s)
{
    auto* knob = dynamic_cast<VKKnob*> (s);
    if (knob == nullptr)
        return;
    // The DI delay is applied when its drag ends; a change outside a drag (a reset) goes at once.
    if (knob == panKnobs[3] && diDelayDragging)
        return;
    services->setParameterFromGUI (knob->index, (float) knob->getValue(), knob);
}

void VKAmpCabPanel::sliderDragEnded (juce::Slider* s)
{
    auto* knob = dynamic_cast<VKKnob*> (s);
    if (knob == nullptr)
        return;
    if (knob == panKnobs[3])
    {
        diDelayDragging = false;
        // The held-back delay goes once, as cabinetDIDelayParameter, while the gesture is still
        // open; the gesture closes after it.
        services->setParameterFromGUI (cabinetDIDelayParameter, (float) knob->getValue(), knob);
    }
    list.endParameterChangeGesture (knob->index);
}

void VKAmpCabPanel::comboBoxChanged (juce::ComboBox* box)
{
    for (int m = 0; m < 2; ++m)
        if (box == combos[m])
        {
            const int item = box->getSelectedItemIndex();
            // A menu position becomes a table index through micMap_; choosing position 2 sends 5.
            // With nothing selected (-1), 0 is sent.
            services->setParameterFromGUI (cabinetMic1Parameter + m, (float) (item >= 0 && item < 8 ? micMap_[item] : 0), combos[m]);
            onComboBoxChanged (m);
            return;
        }
    if (box == cabinetBox())
    {
        // The cabinet index is sent unchanged, the master label is renamed, and update() swaps the
        // picture at once with no slide.
        services->setParameterFromGUI (cabinetTypeParameter, (float) box->getSelectedItemIndex(), cabinetBox());
        nameLabels[4]->setText (box->getText(), juce::sendNotificationSync);
        update();
    }
}

void VKAmpCabPanel::onComboBoxChanged (int i)
{
    // The microphone sides re-sync their menu and pictures from the parameter and rename their
    // label. The cabinet only renames the master label.
    if (i == 0 || i == 1)
    {
        onMicTypeChanged (i);
        showName (*nameLabels[i], combos[i]->getText());
    }
    else if (i == 2)
        nameLabels[4]->setText (cabinetBox()->getText(), juce::sendNotificationSync);
}

void VKAmpCabPanel::onMicTypeChanged (int m)
{
    // Reverse of micMap_: table value 5 is found at menu position 2. A value that isn't in the map
    // clears the selection (id 0) and hides both pictures of that side.
    const int v = (int) list.getParameter (cabinetMic1Parameter + m);
    int k = -1;
    for (int j = 0; j < 8; ++j)
        if (micMap_[j] == v)
        {
            k = j;
            break;
        }
    if (k >= 0)
        combos[m]->setSelectedItemIndex (k, juce::dontSendNotification);
    else
        combos[m]->setSelectedId (0, juce::dontSendNotification);
    // Pictures are indexed 2 * position + side, so one picture per side stays shown.
    for (int j = 0; j < 8 && 2 * j + m < micPictures.size(); ++j)
        micPictures[2 * j + m]->setVisible (j == k);
}

void VKAmpCabPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Each of the three menus that broadcasts a change refreshes its own column and label.
    for (int i = 0; i < 3; ++i)
        if (source == combos[i])
            onComboBoxChanged (i);
}

void VKAmpCabPanel::update()
{
    // Follows the parameter without animation. Nothing happens for the current cabinet or an index
    // with no picture.
    const int v = (int) list.getParameter (cabinetTypeParameter);
    if (v == currentCabinet || v < 0 || v >= cabinetPictures.size())
        return;
    if (currentCabinet >= 0 && currentCabinet < cabinetPictures.size())
        cabinetPictures[currentCabinet]->setVisible (false);
    currentCabinet = v;
    cabinetPictures[v]->setTopLeftPosition (162, getHeight() - 495);
    cabinetPictures[v]->setVisible (true);
}

//==============================================================================
VKAmpPanel::VKAmpPanel (juce::Image bg, VKPluginExtAPI* api, KORParameterList* list)
    : pageBackground (std::move (bg)), extApi (api), parameterList (list)
{
    setOpaque (true);

    // Made first because both views take its pointer. The cabinet view is made before the head
    // view, which keeps a pointer to it.
    valueLabel = std::make_unique<VKSliderAndKnobLabel> (juce::String(), juce::String(), GRW_AMP (102));

    cabPanel = std::make_unique<VKAmpCabPanel> (api, list, valueLabel.get(), pageBackground);
    addChildComponent (*cabPanel);
    headPanel = std::make_unique<VKAmpHeadPanel> (api, list, valueLabel.get(), cabPanel.get());
    addChildComponent (*headPanel);

    // View buttons are bound to no parameter. The chosen view is kept in the list's ampView, and
    // radio group 100 makes the two buttons exclusive.
    const auto viewButton = [this] (std::unique_ptr<VKStateButton>& button, const char* data, int size, const char* tip) {
        button = std::make_unique<VKStateButton> (this, data, size, nullptr, -1, nullptr, juce::String());
        addAndMakeVisible (*button);
        button->setRadioGroupId (100, juce::dontSendNotification);
        button->setTooltip (GrwText::translate (tip));
    };
    viewButton (headViewButton, GRW_AMP (105), "AmpHeadC");
    // The views start hidden and buttonClicked is the only place that shows one. These synchronous
    // notifications are how the saved view appears.
    headViewButton->setToggleState (list->ampView == 0, juce::sendNotificationSync);
    viewButton (cabViewButton, GRW_AMP (107), "AmpCabC");
    cabViewButton->setToggleState (list->ampView == 1, juce::sendNotificationSync);

    controlBar = std::make_unique<juce::ImageComponent>();
    const auto barImage = juce::ImageCache::getFromMemory (GRW_AMP (106));
    controlBar->setImage (barImage);
    addAndMakeVisible (*controlBar);

    // The meters are opaque over a copy of the control bar as it shows on screen.
    {
        // The page background under the bar, or a clear image of the bar's size without one, with
        // the bar and the four meter strips drawn on it. Each meter is cut from it at its bound
        // shifted up by 557; the input meter's y 573 becomes 16.
        juce::Image ground = pageBackground.isValid() ? pageBackground.getClippedImage (ctrlBarBgBound_).createCopy()
                                                      : juce::Image (juce::Image::ARGB, ctrlBarBgBound_.getWidth(), ctrlBarBgBound_.getHeight(), true);
        juce::Graphics g (ground);
        g.drawImageAt (barImage, 0, 0);
        const auto strip = juce::ImageCache::getFromMemory (GRW_AMP (103));
        for (const auto& r : meterBgBounds_)
            g.drawImageAt (strip, r.getX() - ctrlBarBgBound_.getX(), r.getY() - ctrlBarBgBound_.getY());
        const auto bar = juce::ImageCache::getFromMemory (GRW_AMP (104));
        inputMeter = std::make_unique<FXMeterHOpaque> (ground.getClippedImage (inMeterBound_.translated (0, -ctrlBarBgBound_.getY())).createCopy(), bar, -70.0f);
        outputMeter = std::make_unique<FXMeterHOpaque> (ground.getClippedImage (outMeterBound_.translated (0, -ctrlBarBgBound_.getY())).createCopy(), bar, -70.0f);
        addAndMakeVisible (*inputMeter);
        addAndMakeVisible (*outputMeter);
    }

    ampSwitch = std::make_unique<FXStateButton> (this, BinaryDataCommon::temp_binary_data_420, BinaryDataCommon::temp_binary_data_420Size, list, ampEnabledParameter);
    ampSwitch->setTooltip (GrwText::translate ("AMPSwitchC"));
    addAndMakeVisible (*ampSwitch);

    addAndMakeVisible (*valueLabel);
    // Typed text in the readout reaches labelTextChanged. The LookAndFeel set here is removed
    // again in the destructor.
    valueLabel->addListener (this);
    valueLabel->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    // Empty until a knob is touched: the bar's caption above already says what shows here.
    valueLabel->setText ({}, juce::dontSendNotification);
    valueLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (16.0f));
    // The knob under the pointer shows in the readout while it rests there.
    readoutHover.page = this;
    addMouseListener (&readoutHover, true);

    for (auto& level : levelCache)
        level = -70.0f;
    // May be null; every use of ampModule checks for that first.
    ampModule = list->ampModule;

    ampPresetBar = std::make_unique<PresetComponent> (list, 10, nullptr);
    addAndMakeVisible (*ampPresetBar);

    // Falls back to 1250 x 610 when there is no background image.
    setSize (pageBackground.isValid() ? pageBackground.getWidth() : 1250, pageBackground.isValid() ? pageBackground.getHeight() : 610);
}

void VKAmpPanel::ReadoutHover::mouseEnter (const juce::MouseEvent& e)
{
    // A knob is shown in the readout only when the pointer enters one inside the head or cabinet
    // view.
    if (auto* knob = page->readoutKnob (e.eventComponent))
        page->valueLabel->showHovered (knob);
}

void VKAmpPanel::ReadoutHover::mouseExit (const juce::MouseEvent& e)
{
    // The readout is cleared only when the pointer leaves the knob it is showing, so leaving some
    // other component keeps the shown knob.
    if (e.eventComponent != nullptr && e.eventComponent == page->valueLabel->hovered.getComponent())
        page->valueLabel->showHovered (nullptr);
}

VKSliderAndKnob* VKAmpPanel::readoutKnob (juce::Component* c) const
{
    auto* knob = dynamic_cast<VKSliderAndKnob*> (c);
    // isParentOf searches at any depth, so knobs on a face inside the head view count.
    return knob != nullptr && (headPanel->isParentOf (knob) || cabPanel->isParentOf (knob)) ? knob : nullptr;
}

VKAmpPanel::~VKAmpPanel()
{
    // Polling stops and the module and all four channel histories stop metering before the page
    // goes.
    removeMouseListener (&readoutHover);
    meterTimer.stop();
    if (ampModule != nullptr)
        ampModule->stopMetering();
    for (int column = 0; column < 4; ++column)
        if (auto* history = channelHistory (ampModule, column))
            history->stopMetering();
    valueLabel->setLookAndFeel (nullptr);
}

void VKAmpPanel::paint (juce::Graphics& g)
{
    if (pageBackground.isValid())
        g.drawImageAt (pageBackground, 0, 0);
}

void VKAmpPanel::resized()
{
    const int h = getHeight();
    headViewButton->setBounds (1146, 11, 27, 27);
    cabViewButton->setBounds (1193, 11, 27, 27);
    // Both views fill the page; the control bar's items sit at fixed offsets from the bottom. At a
    // height of 610 the amp switch is at y 575.
    headPanel->setBounds (getLocalBounds());
    cabPanel->setBounds (getLocalBounds());
    controlBar->setBounds (ctrlBarBgBound_);
    inputMeter->setBounds (inMeterBound_);
    outputMeter->setBounds (outMeterBound_);
    ampSwitch->setBounds (449, h - 35, 26, 26);
    valueLabel->setBounds (775, h - 35, 120, 26);
    ampPresetBar->setBounds (506, h - 34, 241, 27);
}

void VKAmpPanel::followAmpSwitch()
{
    // isVisible is this page's own flag, not isShowing. The cabinet view's own metering checks
    // isShowing separately.
    updateTimer (isVisible() && parameterList->getParameter (ampEnabledParameter) > 0.5f);
}

void VKAmpPanel::visibilityChanged()
{
    followAmpSwitch();
}

void VKAmpPanel::updateTimer (bool on)
{
    if (on)
    {
        // The interval comes from the module's updatesPerSecond, or 50 without a module.
        meterTimer.setInterval (ampModule != nullptr ? (int) ampModule->updatesPerSecond : 50);
        meterTimer.start();
        if (ampModule != nullptr)
            ampModule->metering = true;
    }
    else
    {
        meterTimer.stop();
        if (ampModule != nullptr)
            ampModule->stopMetering();
        // Stopped meters are set to emptyLevel and repainted so they don't freeze at their last
        // reading.
        for (auto* meter : { inputMeter.get(), outputMeter.get() })
        {
            meter->value1 = meter->value2 = emptyLevel;
            meter->repaint();
        }
        for (auto* meter : cabPanel->channelMeters)
        {
            meter->value1 = meter->value2 = emptyLevel;
            meter->repaint();
        }
    }
    // The cabinet view re-checks its own channel metering whether polling started or stopped.
    cabPanel->updateChannelMetering();
}

void VKAmpPanel::buttonClicked (juce::Button* b)
{
    if (b == headViewButton.get())
    {
        headPanel->setVisible (true);
        cabPanel->setVisible (false);
        // The view is kept in the parameter list, where state must live to survive reopening the
        // window.
        parameterList->ampView = 0;
    }
    else if (b == cabViewButton.get())
    {
        headPanel->setVisible (false);
        cabPanel->setVisible (true);
        parameterList->ampView = 1;
    }
    else if (b == ampSwitch.get())
    {
        // Sent without a control. The meters then start or stop with the new state.
        extApi->setParameterFromGUI (ampEnabledParameter, ampSwitch->getToggleState() ? 1.0f : -1.0f, nullptr);
        followAmpSwitch();
    }
}

void VKAmpPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Covers amp switch changes that reach the button from outside a click here.
    if (source == ampSwitch.get())
        followAmpSwitch();
}

void VKAmpPanel::labelTextChanged (juce::Label* label)
{
    if (label == valueLabel.get())
        applyTypedValue (valueLabel->getText());
}

void VKAmpPanel::applyTypedValue (const juce::String& text)
{
    // Typed text applies to the knob the readout currently belongs to; with no owner it is
    // ignored.
    auto* knob = valueLabel->owner;
    if (knob == nullptr)
        return;
    // Text that isn't a number parses as 0. Slider::setValue then keeps the value within the
    // knob's range and step.
    knob->setValue (text.getDoubleValue(), juce::dontSendNotification);
    const double value = knob->getValue();
    // The readout is rewritten with the value the knob actually took, which may differ from what
    // was typed.
    valueLabel->setText (juce::String (value), juce::dontSendNotification);
    const int index = dynamic_cast<VKAutomationControl*> (knob)->index;
    parameterList->beginParameterChangeGesture (index);
    // One value sent within a gesture of its own, so the host sees a single complete change.
    extApi->setParameterFromGUI (index, (float) value, nullptr);
    parameterList->endParameterChangeGesture (index);
}

bool VKAmpPanel::showLevels()
{
    // Returns whether any meter moved; with no module nothing is read and it returns false.
    if (ampModule == nullptr)
        return false;
    // A meter repaints only when what it shows changed.
    bool moved = false;
    const auto show = [&moved] (FXMeter& meter, float left, float right) { moved |= FxPage::showLevels (meter, left, right); };
    for (int i = 0; i < 4; ++i)
        levelCache[i] = ampModule->getLevel (i);
    show (*inputMeter, levelCache[0], levelCache[1]);
    show (*outputMeter, levelCache[2], levelCache[3]);
    // The window may have reached the screen after the view became visible.
    if (cabPanel->shouldMeterChannels() != cabPanel->channelsMetering)
        cabPanel->updateChannelMetering();
    // Channel meters update only while the cabinet view is visible. Each source column shows its
    // history's levels 2 and 3; the master column, and any column without a history, repeats the
    // output levels.
    if (cabPanel->isVisible())
    {
        for (int column = 0; column < 5; ++column)
        {
            auto* history = column < 4 ? channelHistory (ampModule, column) : nullptr;
            show (*cabPanel->channelMeters[column], history != nullptr ? history->getLevel (2) : levelCache[2],
                  history != nullptr ? history->getLevel (3) : levelCache[3]);
        }
    }
    return moved;
}

/*
 * Builds the dice pop-up. Its combo boxes store the generator's note count, key, style and
 * velocity range as parameters through the plugin API. The template box and the key ring both edit
 * the riffer's dice scale directly. A ring toggle reaches the panel as a change message; the panel
 * then keeps the key's pitch class in and switches the template box to User. The roll button asks
 * the riffer for a new riff, calls onRolled, and hands keyboard focus back to the riff page. The
 * close button resets the owner's unique_ptr, which deletes the panel.
 */
#include "gui/riff/VKRiffDicePanelV3.h"

#include "base/VKPluginExtAPI.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"
#include "performance/KORParameterIndices.h"
#include "performance/VKMusicTables.h"
#include "performance/VKRiffer.h"

#include <BinaryDataCommon.h>

#include <cmath>

// Expands to the data pointer and size pair of the numbered embedded resource.
#define GRW_DICE_DATA(n) BinaryDataCommon::temp_binary_data_##n, BinaryDataCommon::temp_binary_data_##n##Size

//==============================================================================
VKCircle::VKCircle (VKRiffer& r, int segments, double angle) : riffer (r), numSegments (segments), segmentAngle (angle)
{
    ringImage = juce::ImageCache::getFromMemory (GRW_DICE_DATA (483));
    // segmentImages is a vertical strip of ring-sized frames; paint takes frame i from row i *
    // height.
    segmentImages = juce::ImageCache::getFromMemory (GRW_DICE_DATA (484));
}

int VKCircle::segmentAt (int x, int y) const
{
    const int dx = x - getWidth() / 2, dy = y - getHeight() / 2;
    // atan2 with screen y growing downward gives degrees from 3 o'clock, running clockwise, in
    // -180..180.
    const double a = std::atan2 ((double) dy, (double) dx) * 180.0 / 3.141592653589793;
    // Adding 450 keeps the sum positive, so truncation floors. Half a segment centres segment 0 on
    // 12 o'clock. With 30-degree segments, a press straight above gives (15 - 90 + 450) / 30 =
    // 12.5, then 12 % 12 = 0. Straight right gives 465 / 30 = 15.5, then 3.
    return ((int) ((0.5 * segmentAngle + a + 450.0) / segmentAngle)) % numSegments;
}

void VKCircle::mouseDown (const juce::MouseEvent& e)
{
    // A disabled ring ignores presses.
    if (! isEnabled())
        return;
    const int i = segmentAt (e.x, e.y);
    auto& notes = riffer.editDiceScale().notes;
    // Flips the pitch class in the dice scale itself. The listening panel then enforces the key
    // and marks the template as User.
    notes[(size_t) i] = ! notes[(size_t) i];
    repaint();
    sendChangeMessage();
}

void VKCircle::paint (juce::Graphics& g)
{
    if (ringImage.isValid())
        g.drawImage (ringImage, getLocalBounds().toFloat());
    const auto& notes = riffer.editDiceScale().notes;
    // At most 12 segments are ever lit, whatever numSegments is.
    for (int i = 0; i < numSegments && i < 12; ++i)
        if (notes[(size_t) i] && segmentImages.isValid())
            g.drawImage (segmentImages, 0, 0, getWidth(), getHeight(), 0, i * getHeight(), getWidth(), getHeight());
}

//==============================================================================
const juce::StringArray VKRiffDicePanelV3::numberNames_ { "1", "2",  "3",  "4",  "5",  "6",  "7",  "8",     "9",
                                                          "10", "11", "12", "13", "14", "15", "16", "Random" };
const juce::StringArray VKRiffDicePanelV3::styleNames_ { "Arp1", "Arp2", "Riff1", "Riff2" };
const juce::StringArray VKRiffDicePanelV3::velVarNames_ { "0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50" };

namespace VKRiffDiceDetail
{
void selectFromParameter (FXComboBox& box, KORParameterList* list, int index)
{
    // The parameter holds a zero-based item position. With no list, or a value outside the box's
    // items, id 0 is selected, which clears the box.
    const int position = list != nullptr ? (int) list->getParameter (index) : -1;
    // Without notification, comboBoxChanged does not run, so showing a value never writes it back.
    box.setSelectedId (position >= 0 && position < box.getNumItems() ? box.getItemId (position) : 0, juce::dontSendNotification);
}
} // namespace VKRiffDiceDetail

VKRiffDicePanelV3::VKRiffDicePanelV3 (VKPluginExtAPI* api, KORParameterList* list, VKRiffer& r, juce::Component* page,
                                      std::unique_ptr<VKRiffDicePanelV3>* slot)
    : ownerSlot (slot), extAPI (api), parameterList (list), riffer (r), riffPage (page)
{
    using VKRiffDiceDetail::selectFromParameter;
    panelImage = juce::ImageCache::getFromMemory (GRW_DICE_DATA (482));
    auto* params = static_cast<VKParameterList*> (list);

    noteCountBox = std::make_unique<FXComboBox> (this, GRW_DICE_DATA (486), params, diceNoteCountParameter);
    noteCountBox->addItemList (numberNames_, 1);
    selectFromParameter (*noteCountBox, list, diceNoteCountParameter);
    scaleKeyBox = std::make_unique<FXComboBox> (this, GRW_DICE_DATA (41), params, diceKeyParameter);
    for (int i = 0; i < 12; ++i)
        scaleKeyBox->addItem (NOTE_NAMES[i], i + 1);
    selectFromParameter (*scaleKeyBox, list, diceKeyParameter);
    scaleKeyBox->addChangeListener (this);

    // Tied to no parameter; the riffer's dice scale is its only state.
    scaleBox = std::make_unique<FXComboBox> (this, GRW_DICE_DATA (486), nullptr, -1);
    // Item ids are preset index + 1: presets 47..80, a separator, then 81..119. "User" takes id
    // 122, outside the 1..120 range that comboBoxChanged loads as presets.
    for (int k = 47; k <= 80; ++k)
        scaleBox->addItem (VKScale::scalePresets_[(size_t) k].name, k + 1);
    scaleBox->addSeparator();
    for (int k = 81; k <= 119; ++k)
        scaleBox->addItem (VKScale::scalePresets_[(size_t) k].name, k + 1);
    scaleBox->addSeparator();
    scaleBox->addItem ("User", 122);
    // The scale id + 1 is selected, so a scale with id 121 shows "User".
    scaleBox->setSelectedId (riffer.editDiceScale().id + 1, juce::dontSendNotification);
    scaleBox->setColour (juce::ComboBox::textColourId, juce::Colour (0xffd2d2d2));
    scaleBox->setTooltip ("Select a chord or scale template");

    styleBox = std::make_unique<FXComboBox> (this, GRW_DICE_DATA (486), params, diceStyleParameter);
    styleBox->addItemList (styleNames_, 1);
    selectFromParameter (*styleBox, list, diceStyleParameter);
    velocityVariationBox = std::make_unique<FXComboBox> (this, GRW_DICE_DATA (41), params, diceVelocityVariationParameter);
    velocityVariationBox->addItemList (velVarNames_, 1);
    selectFromParameter (*velocityVariationBox, list, diceVelocityVariationParameter);

    // Twelve segments of 30 degrees make the whole circle.
    keyRing = std::make_unique<VKCircle> (riffer, 12, 30.0);
    keyRing->addChangeListener (this);
    rollButton = std::make_unique<FXClickButton> (this, GRW_DICE_DATA (485), false);
    rollButton->setTooltip ("Generate a random riff");
    closeButton = std::make_unique<FXClickButton> (this, GRW_DICE_DATA (117), true);

    for (auto* c : std::initializer_list<juce::Component*> { noteCountBox.get(), scaleKeyBox.get(), scaleBox.get(), styleBox.get(),
                                                             velocityVariationBox.get(), keyRing.get(), rollButton.get(), closeButton.get() })
        addAndMakeVisible (c);
    // Clicks on the panel do not take focus, so the riff page can keep it.
    setWantsKeyboardFocus (false);
    setSize (205, 307);
}

VKRiffDicePanelV3::~VKRiffDicePanelV3()
{
    // Unregisters from the children before the members holding them are destroyed.
    scaleKeyBox->removeChangeListener (this);
    keyRing->removeChangeListener (this);
}

void VKRiffDicePanelV3::resized()
{
    scaleKeyBox->setBounds (41, 10, 60, 26);
    velocityVariationBox->setBounds (131, 10, 60, 26);
    noteCountBox->setBounds (41, 39, 150, 26);
    styleBox->setBounds (41, 68, 150, 26);
    scaleBox->setBounds (41, 97, 150, 26);
    keyRing->setBounds (28, 128, 148, 148);
    rollButton->setBounds (80, 179, 46, 48);
    closeButton->setBounds (166, 270, 26, 26);
}

void VKRiffDicePanelV3::paint (juce::Graphics& g)
{
    if (panelImage.isValid())
        g.drawImage (panelImage, getLocalBounds().toFloat());
}

void VKRiffDicePanelV3::mouseDown (const juce::MouseEvent& e)
{
    // Children handle their own presses, so only presses on the bare face reach here and move the
    // window.
    dragger.startDraggingComponent (this, e);
}

void VKRiffDicePanelV3::mouseDrag (const juce::MouseEvent& e)
{
    dragger.dragComponent (this, e, nullptr);
}

void VKRiffDicePanelV3::comboBoxChanged (juce::ComboBox* box)
{
    if (box == scaleBox.get())
    {
        const int id = box->getSelectedId();
        // Ids 1..120 replace the dice scale with that preset. Any other id, such as "User" 122,
        // keeps the notes and only records id - 1 as the scale id.
        if (id >= 1 && id <= 120)
            riffer.setDiceScale (VKScale::scalePresets_[(size_t) (id - 1)]);
        else
            riffer.editDiceScale().id = id - 1;
        keyRing->repaint();
        return;
    }
    auto* fx = dynamic_cast<FXComboBox*> (box);
    if (fx == nullptr || extAPI == nullptr)
        return;
    // The velocity parameter is the fallback for any FXComboBox that is not one of the other
    // three.
    const int index = fx == noteCountBox.get() ? diceNoteCountParameter : fx == scaleKeyBox.get() ? diceKeyParameter : fx == styleBox.get() ? diceStyleParameter : diceVelocityVariationParameter;
    // Stores the zero-based item index, the same convention selectFromParameter reads back.
    extAPI->setParameterFromGUI (index, (float) box->getSelectedItemIndex(), fx);
    if (fx == scaleKeyBox.get())
        keyRing->repaint();
}

void VKRiffDicePanelV3::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The ring has just toggled a pitch class.
    if (source == keyRing.get())
    {
        auto& scale = riffer.editDiceScale();
        const int key = riffer.getDiceKey();
        if (! scale.notes[(size_t) key])
        {
            // The key's own pitch class always stays in.
            scale.notes[(size_t) key] = true;
            keyRing->repaint();
        }
        // The edited notes no longer match a template. The asynchronous notification later runs
        // comboBoxChanged with id 122, which sets the scale id to 121 and leaves the notes alone.
        scaleBox->setSelectedId (122, juce::sendNotificationAsync);
    }
    else if (source == scaleKeyBox.get())
    {
        keyRing->repaint();
    }
}

void VKRiffDicePanelV3::buttonClicked (juce::Button* button)
{
    if (button == rollButton.get())
    {
        // onRolled runs straight after the riff is replaced. Focus then returns to the riff page
        // if it is showing, so its keys keep working.
        riffer.dice();
        if (onRolled)
            onRolled();
        if (riffPage != nullptr && riffPage->isShowing())
            riffPage->grabKeyboardFocus();
        return;
    }
    if (button == closeButton.get() && ownerSlot != nullptr)
        ownerSlot->reset(); // deletes this pop-up
}

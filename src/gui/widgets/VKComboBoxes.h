#pragma once

#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKGestures.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/VKAutomationControl.h"

#include <vector>

// A combo box on the main skin whose background is a frame of a strip, chosen by hover and by
// whether its list is open; the text shows centred through the box's own label.
class VKSimpleComboBox : public juce::ComboBox
{
public:
    VKSimpleComboBox (juce::ComboBox::Listener* listener, const char* imageData, int imageSize);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    juce::Image image;
    bool isHovering = false;
};

// A bound combo box: item id = parameter value + 1.
class FXComboBox : public VKSimpleComboBox, public VKAutomationControl
{
public:
    FXComboBox (juce::ComboBox::Listener* listener, const char* imageData, int imageSize, VKParameterList* list,
                int index);

    void mouseDown (const juce::MouseEvent&) override;
    void update() override;
};

// A bound combo box that shows one picture per item (upper half normal, lower half while the
// list is open) instead of its text.
class VKComboBoxV1 : public FXComboBox, public VKSelfDrawingComboBox
{
public:
    VKComboBoxV1 (juce::ComboBox::Listener* listener, VKParameterList* list, int index);

    void addImage (const char* imageData, int imageSize);
    void addImage (juce::Image image);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    // The combos named "Key", "PlayMode" or "LMode" (any case) open the MIDI-controller window.
    bool opensLearnWindow() const;

    std::vector<juce::Image> itemImages;
};

// A bound toggle of the effect pages, on at values of 0.5 and above.
class FXStateButton : public VKSimpleStateButton, public VKAutomationControl
{
public:
    // The flag is accepted for the pages that pass it and not used.
    FXStateButton (juce::Button::Listener* listener, const char* imageData, int imageSize, VKParameterList* list,
                   int index, bool unused = false);

    void mouseDown (const juce::MouseEvent&) override;
    void update() override;
};

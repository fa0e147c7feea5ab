#pragma once

#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKPlainImageButtons.h"

#include <memory>
#include <vector>

// One button that steps through the frames of its strip, one frame per value: each click
// advances to the next value and wraps to the first. The owner sends `value` to the parameter.
class VKIndexButton : public juce::Button, public VKImageControl, public VKAutomationControl
{
public:
    // The names and the flag are accepted for the pages that pass them and not used.
    VKIndexButton (juce::Button::Listener* listener, const char* imageData, int imageSize, VKParameterList* list,
                   int index, const juce::String* names = nullptr, bool unused = false);

    void mouseUp (const juce::MouseEvent&) override;
    void clicked() override;
    void paintButton (juce::Graphics&, bool highlighted, bool down) override;
    void update() override;

    int value = 0;
};

class VKRadioButton;

// The group of radio buttons of one value: its members in construction order and the value of
// the member clicked or selected last. Owned by the page; it outlives its members.
struct VKRadioButtonManager
{
    juce::Array<VKRadioButton*> buttons;
    int value = 0;
};

// One member of a radio group: a state button standing for `value`. Bound members share the
// framework radio group of their parameter index, so exactly one is on.
class VKRadioButton : public VKStateButton
{
public:
    VKRadioButton (juce::Button::Listener* listener, VKRadioButtonManager* manager, int value, const char* imageData,
                   int imageSize, VKParameterList* list, int index, juce::String text, VKStateIndicator* indicator);

    void clicked() override;
    void update() override;

    VKRadioButtonManager* manager = nullptr;
    int value = 0;

protected:
    // Selects the member of the parameter's default and tells the group's listeners.
    void resetToDefault() override;

private:
    // Shows the member for value v on (v < 0: all off), without notification.
    void select (int v);
};

// A floating row of option images, one per value; the row hides itself after a choice and
// broadcasts a change when the choice differs from `selectedIndex`.
class VKImageIndexButton : public juce::Button, public juce::Button::Listener, public VKAutomationControl
{
public:
    struct Option
    {
        const char* data;
        int size;
    };

    VKImageIndexButton (juce::ChangeListener* listener, VKParameterList* list, int index,
                        const std::vector<Option>& options);

    void setVisible (bool shouldBeVisible) override { juce::Component::setVisible (shouldBeVisible); }
    void resized() override;
    void paintButton (juce::Graphics&, bool, bool) override {}
    void update() override;
    void buttonClicked (juce::Button*) override;

    juce::OwnedArray<VKSimpleStateButton> optionButtons;
    int optionCount = 0;
    std::vector<juce::Image> optionImages;
    int selectedIndex = 0;
};

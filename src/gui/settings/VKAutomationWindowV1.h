#pragma once

#include "gui/lookandfeel/WhiteComponent.h"
#include "gui/widgets/VKTableListBox.h"

#include <memory>

class FXClickButton;
class VKParameterList;

// The content of the MIDI-controller assignment window: the 132 MIDI sources with the parameter
// each drives, and three buttons: assign the selected source (tick), learn from the next MIDI
// source (plus), clear (delete key). It keeps the parameter's index and list, not the control
// that opened it, which may go with its page while the window is open.
class VKAutomationContentV1 : public WhiteComponent, public juce::Button::Listener, public VKTableListBoxModel
{
public:
    VKAutomationContentV1 (juce::Component* window, VKParameterList* list, int index);
    ~VKAutomationContentV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    int getNumRows() override { return 132; }
    void paintRowBackground (juce::Graphics&, int, int, int, bool) override {}
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    void onRowDoubleClicked (int) override {}

    // The text of each MIDI source code (0 velocity, 1 release velocity, 2 aftertouch, 3 bender,
    // 4 + n controller n).
    static const juce::StringArray controllerTexts_;

    juce::Image icon;
    std::unique_ptr<VKTableListBoxV1> table;
    std::unique_ptr<FXClickButton> assignButton, learnButton, clearButton;
    VKParameterList* list;
    int index;
};

// The window titled "CPC" that holds the content.
class VKAutomationWindowV1 : public VKWindowWhite
{
public:
    VKAutomationWindowV1 (VKParameterList* list, int index);
    ~VKAutomationWindowV1() override;

    std::unique_ptr<VKAutomationContentV1> content;
};

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FXClickButton;
class FXClickTextButton;

// The component callers pass as the associated component of the framework's message boxes: it
// carries the white skin, whose createAlertWindow builds a VKAlertWindow. Never shown.
class VKAlertWindowComponentWhite : public juce::Component
{
public:
    VKAlertWindowComponentWhite();
    ~VKAlertWindowComponentWhite() override;

    static VKAlertWindowComponentWhite& getDefault();
};

// A message or question as a small white card (460 x 180): a grey title band with an icon, the
// message in the middle, OK (and Cancel) at the bottom right and a close button in the band.
// OK gives 1; Cancel, the close button, Escape and the system close give 0. The two buttons show
// the caller's words when given: a question answers with what happens ("Replace", "Discard").
class VKAlertWindow : public juce::AlertWindow, public juce::Button::Listener
{
public:
    // The answers of the questions that overwrite a file or drop unsaved edits.
    static constexpr const char* replaceAnswer = "Replace";
    static constexpr const char* discardAnswer = "Discard";

    VKAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1Text,
                   const juce::String& button2Text, const juce::String& button3Text,
                   juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent);
    ~VKAlertWindow() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    std::unique_ptr<FXClickTextButton> okButton;
    std::unique_ptr<FXClickTextButton> cancelButton;
    std::unique_ptr<FXClickButton> closeButton;
    juce::String messageText;
    juce::DropShadow shadow { juce::Colour (0xff000000), 10, { 0, 0 } };
    // The icon of a notice (the info type): an "i" where warnings and questions show "!".
    static void paintInfoIcon (juce::Graphics&, juce::Rectangle<float> area);
    juce::Image iconImage;
    int numButtons;
};

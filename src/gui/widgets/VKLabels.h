#pragma once

#include "gui/widgets/VKImageControl.h"

class VKSliderAndKnob;

// The kit's text label on the dark base skin: a stored text shown between a prefix and a suffix,
// optionally over the top frame of a strip. When made editable its editor accepts only a number.
class VKLabel : public juce::Label, public VKImageControl
{
public:
    VKLabel (juce::String suffix, const juce::String& text, const char* imageData, int imageSize);

    // Shows prefix + text + suffix and keeps `text` as the raw text.
    void setText (const juce::String& text, juce::NotificationType notification);

    void paint (juce::Graphics&) override;
    void editorShown (juce::TextEditor*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    // Called with the open editor before an edit is committed.
    virtual void editorValueChanged (juce::TextEditor&) {}

    juce::String prefix;
    juce::String suffix;
    juce::String rawText;
};

// A label that shows the value of one slider at a time (the last one the page coupled) and takes
// a typed value for it: well-formed, inside the slider's range and different from its value, or
// the editor falls back to the label's text. The slider's name (`caption`) is drawn before the
// value; while the pointer rests on another slider the page may show that one instead.
class VKSliderAndKnobLabel : public VKLabel
{
public:
    using VKLabel::VKLabel;
    ~VKSliderAndKnobLabel() override;

    void setOwner (VKSliderAndKnob* slider);
    void editorValueChanged (juce::TextEditor&) override;
    void paint (juce::Graphics&) override;

    // Shows `slider` (name and value) while the pointer rests on it, without making it the
    // owner; null shows the owner again, or the label's text from before when it has none.
    void showHovered (VKSliderAndKnob* slider);
    // Whether a value change of `slider` belongs on the label now.
    bool showsSlider (const VKSliderAndKnob* slider) const;

    // The name the label gives a slider: the title of its tooltip (the first line).
    static juce::String nameOf (VKSliderAndKnob& slider);

    // The syntax rule of typed numbers: digits with at most one leading minus and one point that
    // neither starts nor ends the text.
    static bool isWellFormedNumber (const juce::String& text);

    VKSliderAndKnob* owner = nullptr;
    juce::Component::SafePointer<VKSliderAndKnob> hovered;
    juce::String caption;

private:
    void show (VKSliderAndKnob* slider);
    juce::String idleText;
};

// A label on the main skin over a one-frame strip (always drawn) or a three-frame strip
// (normal, hover, editing); its editor writes black in the widget font.
class FXLabel : public juce::Label, public VKImageControl
{
public:
    FXLabel (const char* imageData, int imageSize, const juce::String& componentName);

    void mouseEnter (const juce::MouseEvent&) override { repaint(); }
    void mouseExit (const juce::MouseEvent&) override { repaint(); }
    void paint (juce::Graphics&) override;
    void editorShown (juce::TextEditor*) override;
};

// The editable text field of the white dialogs.
class FXLabelWhite : public FXLabel
{
public:
    FXLabelWhite (juce::Label::Listener* listener, const char* imageData, int imageSize);

    void editorShown (juce::TextEditor*) override;
};

/*
 * Implements the image-backed labels. VKLabel keeps the bare number in rawText, shows it framed by
 * prefix and suffix, and edits only the bare number with digits, minus and point allowed.
 * VKSliderAndKnobLabel is a shared readout that shows the hovered slider first, else its owning
 * slider, else the text it had while idle, and checks typed values against the owner's range.
 * FXLabel and FXLabelWhite draw a one- or three-frame background and style their editors for their
 * look and feel.
 */
#include "gui/widgets/VKLabels.h"

#include "gui/lookandfeel/VKLookAndFeel.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKGestures.h"
#include "gui/widgets/VKSliders.h"

VKLabel::VKLabel (juce::String suffixText, const juce::String& text, const char* imageData, int imageSize)
    : juce::Label ({}, text), VKImageControl (imageData, imageSize), suffix (std::move (suffixText))
{
    setLookAndFeel (&VKLookAndFeel::getDefault());
    setEditable (false, false, false);
    setFont (juce::Font ("Helvetica", 8.5f, juce::Font::plain));
    setJustificationType (juce::Justification::centred);
}

void VKLabel::setText (const juce::String& text, juce::NotificationType notification)
{
    rawText = text;
    // Only the raw text is kept apart, so a changed prefix or suffix shows from the next setText
    // on.
    juce::Label::setText (prefix + text + suffix, notification);
}

void VKLabel::paint (juce::Graphics& g)
{
    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
    juce::Label::paint (g);
}

void VKLabel::editorShown (juce::TextEditor* editor)
{
    editor->setLookAndFeel (&VKLookAndFeel::getDefault());
    const bool onStrip = image.isValid();
    // Over a strip the editor's background and outlines are transparent so the picture shows
    // through; without one it gets its own background and outlines.
    if (onStrip)
        editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffd2d2d2));
    editor->setColour (juce::TextEditor::backgroundColourId,
                       onStrip ? juce::Colours::transparentWhite : juce::Colour (0xcfffffff));
    editor->setColour (juce::TextEditor::highlightColourId, juce::Colour (0xff316ac5));
    editor->setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    editor->setColour (juce::TextEditor::outlineColourId,
                       onStrip ? juce::Colours::transparentWhite : juce::Colour (0xffeb9b0f));
    editor->setColour (juce::TextEditor::focusedOutlineColourId,
                       onStrip ? juce::Colours::transparentWhite : juce::Colour (0xff00b0ec));
    // The bare number, without prefix and suffix, all of it selected so typing replaces it.
    editor->setText (rawText, false);
    editor->setInputRestrictions (0, VKGestures::numberCharacters);
    editor->setWantsKeyboardFocus (true);
    editor->grabKeyboardFocus();
    editor->setHighlightedRegion ({ 0, rawText.length() });
}

void VKLabel::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    // The typed text is checked first, so a refused entry can be replaced before the base class
    // commits it.
    editorValueChanged (editor);
    juce::Label::textEditorReturnKeyPressed (editor);
}

void VKLabel::textEditorFocusLost (juce::TextEditor& editor)
{
    editorValueChanged (editor);
    juce::Label::textEditorFocusLost (editor);
}

//==============================================================================
VKSliderAndKnobLabel::~VKSliderAndKnobLabel()
{
    // The owner's back-pointer is cleared only if it still points here, so the slider is not left
    // pointing at a destroyed label.
    if (owner != nullptr && owner->valueLabel == this)
        owner->valueLabel = nullptr;
}

void VKSliderAndKnobLabel::setOwner (VKSliderAndKnob* slider)
{
    // Detaches from the previous owner first, again only if that owner still points back here.
    if (owner != nullptr && owner->valueLabel == this)
        owner->valueLabel = nullptr;
    owner = slider;
    if (slider == nullptr)
        return;

    // An owned readout opens its editor on a single click and keeps typed text when focus is lost.
    setEditable (true, false, false);
    setWantsKeyboardFocus (true);
    slider->valueLabel = this;
    // A drag starts where the pointer rests: the slider shown is the owner now.
    hovered = nullptr;
    show (slider);
}

void VKSliderAndKnobLabel::showHovered (VKSliderAndKnob* slider)
{
    if (slider == hovered.getComponent())
        return;
    // The idle text is captured only on leaving the idle state, so returning from hover restores
    // what was shown before any slider.
    if (hovered == nullptr && owner == nullptr)
        idleText = rawText;
    hovered = slider;
    // Leaving a slider (null) falls back to the owner, or to the idle text when there is none.
    show (slider != nullptr ? slider : owner);
}

bool VKSliderAndKnobLabel::showsSlider (const VKSliderAndKnob* slider) const
{
    // Hover wins: while any slider is hovered, the owner is not the slider shown.
    return hovered != nullptr ? hovered.getComponent() == slider : owner == slider;
}

void VKSliderAndKnobLabel::show (VKSliderAndKnob* slider)
{
    if (slider == nullptr)
    {
        caption = {};
        suffix = {};
        setText (idleText, juce::dontSendNotification);
    }
    else
    {
        caption = nameOf (*slider);
        suffix = slider->getTextValueSuffix();
        // Caption and suffix are set before setText so the new suffix is appended at once.
        setText (VKSliderAndKnob::formatValue (slider->getValue(), slider->getInterval()), juce::dontSendNotification);
    }
    repaint();
}

juce::String VKSliderAndKnobLabel::nameOf (VKSliderAndKnob& slider)
{
    // The name is the tooltip's first line, trimmed: "Cutoff \nsets the filter" gives "Cutoff".
    return slider.getTooltip().upToFirstOccurrenceOf ("\n", false, false).trim();
}

void VKSliderAndKnobLabel::paint (juce::Graphics& g)
{
    // Without a caption, or while editing, the plain label look is used.
    if (caption.isEmpty() || isBeingEdited())
    {
        VKLabel::paint (g);
        return;
    }
    if (image.isValid())
        g.drawImage (image, 0, 0, getWidth(), getHeight(), 0, 0, getWidth(), getHeight());
    // The value keeps its place at the right; the name takes what is left, narrowed if it must.
    auto area = getLocalBounds().reduced (6, 0);
    const auto font = getFont();
    const auto value = getText();
    // The value takes its measured text width plus one pixel, capped at the padded area, so a long
    // value can leave no room for the name.
    const int valueWidth = juce::jmin (area.getWidth(), (int) std::ceil (font.getStringWidthFloat (value)) + 1);
    const auto colour = findColour (juce::Label::textColourId);
    g.setColour (colour);
    g.setFont (font);
    g.drawText (value, area.removeFromRight (valueWidth), juce::Justification::centredRight, false);
    area.removeFromRight (5);
    g.setColour (colour.withMultipliedAlpha (0.6f));
    g.setFont (font.withHeight (juce::jmin (font.getHeight(), 13.0f)));
    // The name is one dimmed line, at most 13 high, that may shrink horizontally to 70 percent to
    // fit.
    g.drawFittedText (caption, area, juce::Justification::centredLeft, 1, 0.7f);
}

bool VKSliderAndKnobLabel::isWellFormedNumber (const juce::String& t)
{
    // Accepts an optional leading minus and at most one interior point: "-1.5" passes; "1.", ".5",
    // "--1", "1-2" and "1.2.3" fail.
    if (t.isEmpty() || ! t.containsOnly (VKGestures::numberCharacters))
        return false;
    int minus = 0, points = 0;
    for (auto c : t)
    {
        minus += c == '-' ? 1 : 0;
        points += c == '.' ? 1 : 0;
    }
    if (minus > 1 || (minus == 1 && t[0] != '-') || points > 1)
        return false;
    return t[0] != '.' && t.getLastCharacter() != '.';
}

void VKSliderAndKnobLabel::editorValueChanged (juce::TextEditor& editor)
{
    const auto typed = editor.getText();
    bool accepted = isWellFormedNumber (typed);
    if (accepted && owner != nullptr)
    {
        // Out of range is refused as a whole, not clamped; the same value again changes nothing.
        const double value = typed.getDoubleValue();
        accepted = value <= owner->getMaximum() && value >= owner->getMinimum() && value != owner->getValue();
    }
    // A refused entry puts back the label's shown text, prefix and suffix included, with a change
    // notification.
    if (! accepted)
        editor.setText (getText(), true);
}

//==============================================================================
FXLabel::FXLabel (const char* imageData, int imageSize, const juce::String& componentName)
    : juce::Label (componentName, {}), VKImageControl (imageData, imageSize)
{
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    setMinimumHorizontalScale (1.0f);
}

void FXLabel::paint (juce::Graphics& g)
{
    const int h = getHeight();
    // The strip height sets the look: one frame is drawn as is, three frames mean normal, hover
    // and editing, and any other count draws no background.
    switch (frameCount (image, h))
    {
        case 1:
            g.drawImageAt (image, 0, 0);
            break;
        case 3:
        {
            // Hover is tested from the mouse position at paint time rather than tracked through
            // mouse events.
            const bool hovered = getLocalBounds().contains (getMouseXYRelative());
            const int fh = image.getHeight() / 3;
            const int frame = isBeingEdited() ? 2 : hovered ? 1 : 0;
            if (! g.getClipBounds().isEmpty())
                g.drawImageAt (image.getClippedImage ({ 0, frame * fh, getWidth(), fh }), 0, 0);
            break;
        }
        default:
            break;
    }
    juce::Label::paint (g);
}

void FXLabel::editorShown (juce::TextEditor* editor)
{
    editor->setText (getText(), false);
    editor->setWantsKeyboardFocus (true);
    editor->setJustification (juce::Justification::centred);
    editor->applyColourToAllText (juce::Colours::black, true);
    editor->applyFontToAllText (VKLookAndFeelV1::widgetFontInfo_.getFont(), true);
    editor->setBorder (juce::BorderSize<int> (0));
    // A left indent of 0 and a top indent of 4 with no border.
    editor->setIndents (0, 4);
}

//==============================================================================
FXLabelWhite::FXLabelWhite (juce::Label::Listener* listener, const char* imageData, int imageSize)
    : FXLabel (imageData, imageSize, {})
{
    if (listener != nullptr)
        addListener (listener);
    setColour (juce::Label::textColourId, juce::Colours::black);
    setFont (VKLookAndFeelWhite::textENFontInfo_.getFont());
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
}

void FXLabelWhite::editorShown (juce::TextEditor* editor)
{
    editor->setWantsKeyboardFocus (true);
    editor->setJustification (juce::Justification::centredLeft);
    const auto font = getLookAndFeel().getLabelFont (*this);
    editor->applyColourToAllText (juce::Colours::black, true);
    editor->applyFontToAllText (font, true);
    editor->setBorder (juce::BorderSize<int> (0));
    const int h = (int) font.getHeight();
    // The indents centre one line of the font: a 20-pixel editor with a 12-pixel font gets a left
    // indent of 6 and a top indent of 4.
    editor->setIndents (h / 2, (editor->getHeight() - h) / 2);
}

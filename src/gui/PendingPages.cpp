/*
 * Draws the preset bar and the titled plain pages. The three page types only pass a title, a
 * height and an optional ground image to PendingPage. Its paint shows that image, or a dark fill
 * when there is none, with the title centred above a bottom strip of 30 px.
 */
#include "gui/PendingPages.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"

namespace
{
const juce::Colour textColour (0xffe8e8e8);
} // namespace

// The list and the instrument are ignored and only the kind is kept; the bar sets its own 241 x 26
// size, which matches the bounds the editor gives it in resized.
PresetComponent::PresetComponent (KORParameterList*, int presetKind, VKInstrument*) : kind (presetKind)
{
    setSize (241, 26);
}

void PresetComponent::paint (juce::Graphics& g)
{
    const auto r = getLocalBounds().toFloat().reduced (0.5f);
    g.setColour (juce::Colour (0xff120e0e));
    g.fillRoundedRectangle (r, 3.0f);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (r, 3.0f, 1.0f);
    g.setColour (textColour.withAlpha (0.8f));
    g.setFont (14.0f);
    g.drawText ("Default", getLocalBounds().reduced (8, 0), juce::Justification::centred);
}

PendingPage::PendingPage (const juce::String& t, int height, juce::Image bg) : title (t), background (std::move (bg))
{
    setSize (1250, height);
    setOpaque (true);
}

void PendingPage::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));
    g.setColour (textColour.withAlpha (0.35f));
    g.setFont (22.0f);
    // The title is centred in the area above the bottom 30 px, so on a 320 px page it sits in the
    // middle of the top 290 px.
    g.drawText (title, getLocalBounds().removeFromTop (getHeight() - 30), juce::Justification::centred);
}

VKRiffPanelV3::VKRiffPanelV3() : PendingPage ("Riffer", 320) {}

VKTabPanelV1::VKTabPanelV1 (juce::Image bg) : PendingPage ("Tab", 320, std::move (bg)) {}

FXPanelWrapped::FXPanelWrapped (juce::Image frame) : PendingPage ("FX", 290, std::move (frame)) {}

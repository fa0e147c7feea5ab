#include "gui/PendingPages.h"

#include "gui/lookandfeel/VKLookAndFeelWhite.h"

namespace
{
const juce::Colour textColour (0xffe8e8e8);
} // namespace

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
    g.drawText (title, getLocalBounds().removeFromTop (getHeight() - 30), juce::Justification::centred);
}

VKTabPanelV1::VKTabPanelV1 (juce::Image bg) : PendingPage ("Tab", 320, std::move (bg)) {}

FXPanelWrapped::FXPanelWrapped (juce::Image frame) : PendingPage ("FX", 290, std::move (frame)) {}

VKSettingsPanelV1::VKSettingsPanelV1()
{
    setSize (620, 605);
    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { sendChangeMessage(); };
}

void VKSettingsPanelV1::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xfff6f6f6));
    g.setColour (juce::Colour (0xffd2d2d2));
    g.drawRect (getLocalBounds());
    g.setColour (juce::Colours::black);
    g.setFont (18.0f);
    g.drawText ("Settings", getLocalBounds().removeFromTop (50), juce::Justification::centred);
}

void VKSettingsPanelV1::resized()
{
    closeButton.setBounds (getWidth() - 90, getHeight() - 40, 80, 28);
}

VKSampleEditorWindowV1::VKSampleEditorWindowV1()
    : juce::DocumentWindow ("Edit", juce::Colour (0xfff6f6f6), juce::DocumentWindow::closeButton)
{
    setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    content = std::make_unique<juce::Component>();
    content->setSize (916, 792);
    setContentNonOwned (content.get(), true);
}

VKSampleEditorWindowV1::~VKSampleEditorWindowV1()
{
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void VKSampleEditorWindowV1::closeButtonPressed()
{
    sendChangeMessage();
}

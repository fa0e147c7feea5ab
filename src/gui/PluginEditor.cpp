#include "gui/PluginEditor.h"

#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"
#include "gui/widgets/VKSpinner.h"

#include <BinaryDataCommon.h>

juce::AudioProcessorEditor* GrwAudioProcessor::createEditor()
{
    return new GrwAudioProcessorEditor (*this);
}

GrwAudioProcessorEditor::GrwAudioProcessorEditor (GrwAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), spinner (std::make_unique<VKSpinner>())
{
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
    backgroundImage = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_424,
                                                       BinaryDataCommon::temp_binary_data_424Size);

    spinner->setAlwaysOnTop (true);
    addChildComponent (*spinner);

    // One tooltip window for the whole editor: bubbles of the white skin around which everything
    // stays transparent.
    tooltipWindow.setLookAndFeel (&VKLookAndFeelWhite::getDefault());
    tooltipWindow.setOpaque (false);

    setSize (1250, 610);
    processor.addChangeListener (this);
    showLoading (processor.isThreadRunning());
}

GrwAudioProcessorEditor::~GrwAudioProcessorEditor()
{
    processor.removeChangeListener (this);
    tooltipWindow.setLookAndFeel (nullptr);
    setLookAndFeel (nullptr);
}

bool GrwAudioProcessorEditor::isShowingSpinner() const
{
    return spinner->isVisible();
}

void GrwAudioProcessorEditor::showLoading (bool loading)
{
    spinner->setVisible (loading);
    setEnabled (! loading);
    // The spinner itself stays live so it keeps animating while the editor is disabled.
    repaint();
}

void GrwAudioProcessorEditor::visibilityChanged()
{
    if (isVisible() && processor.isThreadRunning())
        showLoading (true);
}

void GrwAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (isVisible())
        showLoading (false);
}

void GrwAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (backgroundImage.isValid())
        g.drawImageAt (backgroundImage, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));

    if (processor.isThreadRunning() || processor.getLoadStatus() == "Success")
        return;

    g.setColour (juce::Colour (0x99980000));
    g.fillRect (321, 85, 650, 60);
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font ("Helvetica", 16.0f, juce::Font::plain));
    g.drawMultiLineText (GrwText::translate ("LoadSamplesFailed"), 341, 105, 612, juce::Justification::left);
}

void GrwAudioProcessorEditor::resized()
{
    spinner->setBounds (600, 167, 50, 50);
}

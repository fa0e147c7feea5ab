#include "gui/PluginEditor.h"

#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/lookandfeel/VKLookAndFeelWhite.h"

#include <BinaryDataCommon.h>

class GrwAudioProcessorEditor::Spinner : public juce::Component, private juce::Timer
{
public:
    Spinner() { setInterceptsMouseClicks (true, true); }

    void paint (juce::Graphics& g) override
    {
        const auto bounds = getLocalBounds().toFloat();
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (bounds, 6.0f);
        const auto centre = bounds.getCentre();
        const float radius = bounds.getWidth() * 0.32f;
        for (int i = 0; i < 12; ++i)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
            const float alpha = (float) ((i + step) % 12) / 12.0f;
            g.setColour (juce::Colour (0xff00b0ec).withAlpha (alpha));
            const auto p = centre.getPointOnCircumference (radius, angle);
            g.fillEllipse (p.x - 2.5f, p.y - 2.5f, 5.0f, 5.0f);
        }
    }

    void visibilityChanged() override
    {
        if (isVisible())
            startTimer (80);
        else
            stopTimer();
    }

private:
    void timerCallback() override
    {
        step = (step + 1) % 12;
        repaint();
    }

    int step = 0;
};

juce::AudioProcessorEditor* GrwAudioProcessor::createEditor()
{
    return new GrwAudioProcessorEditor (*this);
}

GrwAudioProcessorEditor::GrwAudioProcessorEditor (GrwAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p), spinner (std::make_unique<Spinner>())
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

#include "gui/PluginEditor.h"

#include "core/VKLocalisedStrings.h"

class GrwAudioProcessorEditor::Spinner : public juce::Component, private juce::Timer
{
public:
    Spinner() { setInterceptsMouseClicks (true, true); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black.withAlpha (0.55f));
        const auto centre = getLocalBounds().getCentre().toFloat();
        for (int i = 0; i < 12; ++i)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) i / 12.0f;
            const float alpha = (float) ((i + step) % 12) / 12.0f;
            g.setColour (juce::Colours::white.withAlpha (alpha));
            const auto p = centre.getPointOnCircumference (26.0f, angle);
            g.fillEllipse (p.x - 4.0f, p.y - 4.0f, 8.0f, 8.0f);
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
    addChildComponent (*spinner);
    setSize (1100, 700);
    processor.addChangeListener (this);
    showLoading (processor.isThreadRunning());
}

GrwAudioProcessorEditor::~GrwAudioProcessorEditor()
{
    processor.removeChangeListener (this);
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
    g.fillAll (juce::Colour (0xff141416));
    g.setColour (juce::Colour (0xffd8d2c4));
    g.setFont (juce::Font (34.0f, juce::Font::bold));
    g.drawText ("Vornak Metal Grimward", getLocalBounds().removeFromTop (120), juce::Justification::centred);

    if (! processor.isThreadRunning() && processor.getLoadStatus() != "Success")
    {
        const auto box = getLocalBounds().withSizeKeepingCentre (520, 90).toFloat();
        g.setColour (juce::Colour (0xc0801010));
        g.fillRoundedRectangle (box, 8.0f);
        g.setColour (juce::Colours::white);
        g.setFont (18.0f);
        const auto notice = VKLocalisedStrings::translateOr ("LoadSamplesFailed", processor.describeLoadFailure());
        g.drawFittedText (notice, box.toNearestInt().reduced (12), juce::Justification::centred, 3);
    }
}

void GrwAudioProcessorEditor::resized()
{
    spinner->setBounds (getLocalBounds());
}

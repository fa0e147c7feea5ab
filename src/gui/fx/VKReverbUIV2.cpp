#include "gui/fx/VKReverbUIV2.h"

#include "core/VKPluginExtAPI.h"
#include "effects/VKFxModuleV1.h"
#include "gui/PendingPages.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKMeters.h"
#include "gui/widgets/VKPlainImageButtons.h"
#include "params/KORParameterList.h"

#include <BinaryDataCommon.h>

const juce::Rectangle<int> VKReverbUIV1::inMeterBound_ { 1165, 43, 35, 201 };
const juce::Rectangle<int> VKReverbUIV1::outMeterBound_ { 1211, 43, 35, 201 };

VKReverbUIV1::VKReverbUIV1 (VKPluginExtAPI* services, KORParameterList* parameterList, juce::Image backgroundImage)
    : header (this, parameterList, 178, 4, FxPage::reverb), background (backgroundImage), api (services), list (parameterList)
{
    auto* fx = FxPage::rackOf (list);
    reverb = fx != nullptr ? &fx->reverb : nullptr;
    setOpaque (true);
    const auto bar = juce::ImageCache::getFromMemory (BinaryDataCommon::temp_binary_data_52, BinaryDataCommon::temp_binary_data_52Size);
    inMeter = std::make_unique<FXMeter> (bar, -60.0f, 0.0f, -60.0f);
    outMeter = std::make_unique<FXMeter> (bar, -60.0f, 0.0f, -60.0f);
    inMeter->setTooltip (juce::translate ("InMeter"));
    outMeter->setTooltip (juce::translate ("OutMeter"));
    header.addTo (*this);
    addAndMakeVisible (*inMeter);
    addAndMakeVisible (*outMeter);
    setLookAndFeel (&VKLookAndFeelV1::getDefault());
}

VKReverbUIV1::~VKReverbUIV1()
{
    stopTimer();
    if (reverb != nullptr)
    {
        reverb->historyEnabled = false;
        reverb->clearHistory();
    }
    setLookAndFeel (nullptr);
}

void VKReverbUIV1::paint (juce::Graphics& g)
{
    const auto& picture = alternativeShown ? alternativeBackground : background;
    if (picture.isValid())
        g.drawImageAt (picture, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));
}

void VKReverbUIV1::showAlternativeBackground (bool show)
{
    if (show == alternativeShown)
        return;
    alternativeShown = show;
    repaint();
}

void VKReverbUIV1::resized()
{
    header.layout();
    inMeter->setBounds (inMeterBound_);
    outMeter->setBounds (outMeterBound_);
}

void VKReverbUIV1::updateMetering()
{
    if (reverb == nullptr)
        return;
    if (isVisible() && header.unitRunning (list))
    {
        reverb->historyEnabled = true;
        if (! isTimerRunning())
            startTimer (50);
        return;
    }
    reverb->historyEnabled = false;
    stopTimer();
    reverb->clearHistory();
    for (auto* m : { inMeter.get(), outMeter.get() })
    {
        m->value1 = m->value2 = -60.0f;
        m->repaint();
    }
}

void VKReverbUIV1::visibilityChanged()
{
    updateMetering();
}

void VKReverbUIV1::timerCallback()
{
    if (reverb == nullptr || reverb->history[0].getSize() <= 0)
        return;
    inMeter->value1 = reverb->history[0].getValue();
    inMeter->value2 = reverb->history[1].getValue();
    outMeter->value1 = reverb->history[2].getValue();
    outMeter->value2 = reverb->history[3].getValue();
    inMeter->repaint();
    outMeter->repaint();
}

void VKReverbUIV1::buttonClicked (juce::Button* button)
{
    const auto message = header.messageFor (button);
    if (message.isNotEmpty())
    {
        sendActionMessage (message);
        return;
    }
    if (header.isSwitch (button) && api != nullptr)
    {
        auto* control = dynamic_cast<VKAutomationControl*> (button);
        api->setParameterFromGUI (control->index, button->getToggleState() ? 1.0f : -1.0f, control);
        updateMetering();
    }
}

void VKReverbUIV1::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (header.isSwitch (source))
        updateMetering();
}

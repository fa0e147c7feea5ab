#include "gui/VKAmpPanelV1.h"

#include "amp/VKAmpCabinet.h"
#include "amp/VKAmpModule.h"
#include "core/VKPluginExtAPI.h"
#include "gui/PendingPages.h"
#include "gui/lookandfeel/GrwText.h"
#include "gui/lookandfeel/VKLookAndFeelV1.h"
#include "gui/widgets/VKComboBoxes.h"
#include "gui/widgets/VKImageStripButtons.h"
#include "gui/widgets/VKLabels.h"
#include "gui/widgets/VKMeters.h"
#include "params/KORParameterList.h"

#include <BinaryDataAMP.h>
#include <BinaryDataCommon.h>

#define GRW_AMP(n) BinaryDataAMP::temp_binary_data_##n, BinaryDataAMP::temp_binary_data_##n##Size

namespace
{
const juce::Rectangle<int> inMeterBound_ (10, 573, 153, 32);
const juce::Rectangle<int> outMeterBound_ (1087, 573, 153, 32);
const juce::Rectangle<int> meterBgBounds_[4] = { { 10, 573, 153, 12 }, { 10, 591, 153, 12 }, { 1087, 573, 153, 12 }, { 1087, 591, 153, 12 } };
const juce::Rectangle<int> ctrlBarBgBound_ (0, 557, 1250, 53);

constexpr float emptyLevel = -80.0f;

const char* const modelNames[] = { "Model 1", "Model 2", "Model 3", "Model 4", "Model 5", "Model 6" };

// The channels of the mixer in column order: microphone 1, microphone 2, room, DI.
AmpHistory* channelHistory (VKAmpModule* amp, int column)
{
    if (amp == nullptr)
        return nullptr;
    MixableChannel* channel = column == 0 ? amp->getMic (0) : column == 1 ? amp->getMic (1) : column == 2 ? amp->getRoom() : amp->getDI();
    return dynamic_cast<AmpHistory*> (channel);
}

void drawCentredTitle (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& detail)
{
    g.setColour (juce::Colour (0xffe8e8e8).withAlpha (0.8f));
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (28.0f));
    g.drawText (title, area.removeFromTop (area.getHeight() / 2 + 10), juce::Justification::centredBottom);
    g.setColour (juce::Colour (0xff00b0ec));
    g.setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (16.0f));
    g.drawText (detail, area.withTrimmedTop (8), juce::Justification::centredTop);
}
} // namespace

//==============================================================================
VKAmpHeadPanel::VKAmpHeadPanel (KORParameterList& l) : list (l) {}

void VKAmpHeadPanel::paint (juce::Graphics& g)
{
    const int model = juce::jlimit (0, 5, (int) list.getParameter (189));
    drawCentredTitle (g, getLocalBounds().withTrimmedBottom (60), modelNames[model], "Amp head");
}

VKAmpCabPanel::VKAmpCabPanel (KORParameterList& l, juce::Image bg) : list (l), background (std::move (bg))
{
    for (auto& channel : channelLevels)
        channel[0] = channel[1] = emptyLevel;
}

void VKAmpCabPanel::paint (juce::Graphics& g)
{
    const int cab = juce::jlimit (0, 6, (int) list.getParameter (266));
    const char* const cabinets[] = { "1x12-57D", "2x12-65T", "2x12-120", "4x12-60A", "4x12-60B", "4x12-Ro", "4x12-Ri" };
    drawCentredTitle (g, getLocalBounds().withTrimmedBottom (60), cabinets[cab], "Cabinet and microphones");
}

void VKAmpCabPanel::visibilityChanged()
{
    updateChannelMetering();
}

bool VKAmpCabPanel::shouldMeterChannels() const
{
    return isShowing() && list.getParameter (188) > 0.5f;
}

void VKAmpCabPanel::updateChannelMetering()
{
    const bool on = shouldMeterChannels();
    channelsMetering = on;
    for (int column = 0; column < 4; ++column)
        if (auto* history = channelHistory (list.ampModule, column))
        {
            if (on)
                history->metering = true;
            else
                history->stopMetering();
        }
    if (! on)
        for (auto& channel : channelLevels)
            channel[0] = channel[1] = emptyLevel;
}

//==============================================================================
VKAmpPanel::VKAmpPanel (juce::Image bg, VKPluginExtAPI* api, KORParameterList* list)
    : pageBackground (std::move (bg)), extApi (api), parameterList (list)
{
    setOpaque (true);

    valueLabel = std::make_unique<VKSliderAndKnobLabel> (juce::String(), juce::String(), GRW_AMP (102));

    cabPanel = std::make_unique<VKAmpCabPanel> (*list, pageBackground);
    addChildComponent (*cabPanel);
    headPanel = std::make_unique<VKAmpHeadPanel> (*list);
    addChildComponent (*headPanel);

    const auto viewButton = [this] (std::unique_ptr<VKStateButton>& button, const char* data, int size, const char* tip) {
        button = std::make_unique<VKStateButton> (this, data, size, nullptr, -1, nullptr, juce::String());
        addAndMakeVisible (*button);
        button->setRadioGroupId (100, juce::dontSendNotification);
        button->setTooltip (GrwText::translate (tip));
    };
    viewButton (headViewButton, GRW_AMP (105), "AmpHeadC");
    headViewButton->setToggleState (list->ampView == 0, juce::sendNotificationSync);
    viewButton (cabViewButton, GRW_AMP (107), "AmpCabC");
    cabViewButton->setToggleState (list->ampView == 1, juce::sendNotificationSync);

    controlBar = std::make_unique<juce::ImageComponent>();
    const auto barImage = juce::ImageCache::getFromMemory (GRW_AMP (106));
    controlBar->setImage (barImage);
    addAndMakeVisible (*controlBar);

    // The meters are opaque over a copy of the control bar as it shows on screen.
    {
        juce::Image ground = pageBackground.isValid() ? pageBackground.getClippedImage (ctrlBarBgBound_).createCopy()
                                                      : juce::Image (juce::Image::ARGB, ctrlBarBgBound_.getWidth(), ctrlBarBgBound_.getHeight(), true);
        juce::Graphics g (ground);
        g.drawImageAt (barImage, 0, 0);
        const auto strip = juce::ImageCache::getFromMemory (GRW_AMP (103));
        for (const auto& r : meterBgBounds_)
            g.drawImageAt (strip, r.getX() - ctrlBarBgBound_.getX(), r.getY() - ctrlBarBgBound_.getY());
        const auto bar = juce::ImageCache::getFromMemory (GRW_AMP (104));
        inputMeter = std::make_unique<FXMeterHOpaque> (ground.getClippedImage (inMeterBound_.translated (0, -ctrlBarBgBound_.getY())).createCopy(), bar, -70.0f);
        outputMeter = std::make_unique<FXMeterHOpaque> (ground.getClippedImage (outMeterBound_.translated (0, -ctrlBarBgBound_.getY())).createCopy(), bar, -70.0f);
        addAndMakeVisible (*inputMeter);
        addAndMakeVisible (*outputMeter);
    }

    ampSwitch = std::make_unique<FXStateButton> (this, BinaryDataCommon::temp_binary_data_420, BinaryDataCommon::temp_binary_data_420Size, list, 188);
    ampSwitch->setTooltip (GrwText::translate ("AMPSwitchC"));
    addAndMakeVisible (*ampSwitch);

    addAndMakeVisible (*valueLabel);
    valueLabel->setLookAndFeel (&VKLookAndFeelV1::getDefault());
    valueLabel->setText ("VALUE", juce::dontSendNotification);
    valueLabel->setFont (VKLookAndFeelV1::widgetFontInfo_.getFont().withHeight (16.0f));

    for (auto& level : levelCache)
        level = -70.0f;
    ampModule = list->ampModule;

    ampPresetBar = std::make_unique<PresetComponent> (list, 10, nullptr);
    addAndMakeVisible (*ampPresetBar);

    setSize (pageBackground.isValid() ? pageBackground.getWidth() : 1250, pageBackground.isValid() ? pageBackground.getHeight() : 610);
}

VKAmpPanel::~VKAmpPanel()
{
    stopTimer();
    if (ampModule != nullptr)
        ampModule->stopMetering();
    for (int column = 0; column < 4; ++column)
        if (auto* history = channelHistory (ampModule, column))
            history->stopMetering();
    valueLabel->setLookAndFeel (nullptr);
}

void VKAmpPanel::paint (juce::Graphics& g)
{
    if (pageBackground.isValid())
        g.drawImageAt (pageBackground, 0, 0);
}

void VKAmpPanel::resized()
{
    const int h = getHeight();
    headViewButton->setBounds (1146, 11, 27, 27);
    cabViewButton->setBounds (1193, 11, 27, 27);
    headPanel->setBounds (getLocalBounds());
    cabPanel->setBounds (getLocalBounds());
    controlBar->setBounds (ctrlBarBgBound_);
    inputMeter->setBounds (inMeterBound_);
    outputMeter->setBounds (outMeterBound_);
    ampSwitch->setBounds (449, h - 35, 26, 26);
    valueLabel->setBounds (775, h - 35, 120, 26);
    ampPresetBar->setBounds (506, h - 34, 241, 27);
}

void VKAmpPanel::followAmpSwitch()
{
    updateTimer (isVisible() && parameterList->getParameter (188) > 0.5f);
}

void VKAmpPanel::visibilityChanged()
{
    followAmpSwitch();
}

void VKAmpPanel::updateTimer (bool on)
{
    if (on)
    {
        startTimer (ampModule != nullptr ? (int) ampModule->updatesPerSecond : 50);
        if (ampModule != nullptr)
            ampModule->metering = true;
    }
    else
    {
        stopTimer();
        if (ampModule != nullptr)
            ampModule->stopMetering();
        for (auto* meter : { inputMeter.get(), outputMeter.get() })
        {
            meter->value1 = meter->value2 = emptyLevel;
            meter->repaint();
        }
        for (auto& channel : cabPanel->channelLevels)
            channel[0] = channel[1] = emptyLevel;
        cabPanel->repaint();
    }
    cabPanel->updateChannelMetering();
}

void VKAmpPanel::buttonClicked (juce::Button* b)
{
    if (b == headViewButton.get())
    {
        headPanel->setVisible (true);
        cabPanel->setVisible (false);
        parameterList->ampView = 0;
    }
    else if (b == cabViewButton.get())
    {
        headPanel->setVisible (false);
        cabPanel->setVisible (true);
        parameterList->ampView = 1;
    }
    else if (b == ampSwitch.get())
    {
        extApi->setParameterFromGUI (188, ampSwitch->getToggleState() ? 1.0f : -1.0f, nullptr);
        followAmpSwitch();
    }
}

void VKAmpPanel::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == ampSwitch.get())
        followAmpSwitch();
}

void VKAmpPanel::timerCallback()
{
    if (ampModule == nullptr)
        return;
    for (int i = 0; i < 4; ++i)
        levelCache[i] = ampModule->getLevel (i);
    inputMeter->value1 = levelCache[0];
    inputMeter->value2 = levelCache[1];
    inputMeter->repaint();
    outputMeter->value1 = levelCache[2];
    outputMeter->value2 = levelCache[3];
    outputMeter->repaint();
    // The window may have reached the screen after the view became visible.
    if (cabPanel->shouldMeterChannels() != cabPanel->channelsMetering)
        cabPanel->updateChannelMetering();
    if (cabPanel->isVisible())
    {
        for (int column = 0; column < 4; ++column)
            if (auto* history = channelHistory (ampModule, column))
            {
                cabPanel->channelLevels[column][0] = history->getLevel (2);
                cabPanel->channelLevels[column][1] = history->getLevel (3);
            }
        cabPanel->channelLevels[4][0] = levelCache[2];
        cabPanel->channelLevels[4][1] = levelCache[3];
        cabPanel->repaint();
    }
}

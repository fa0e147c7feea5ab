#pragma once

#include "gui/lookandfeel/WhiteComponent.h"

#include <memory>

class AboutPage;
class DisplayPage;
class FXClickButton;
class KORParameterList;
class KRLocalPluginController;
class MidiPage;
class RifferPage;
class SamplePage;
class SystemPage;
class VKInstrument;
class VKPluginExtAPI;
class VKStateButton;

// The settings window: a white borderless card of 620 x 605 with six page buttons along its
// title band and one page below them. It always opens on the System page; its close button hides
// it and tells its listener, which deletes it. Dragging any page's background moves the window.
class VKSettingsPanelV1 : public WhiteComponent, public juce::Button::Listener, public juce::ChangeBroadcaster
{
public:
    VKSettingsPanelV1 (VKPluginExtAPI* api, KORParameterList* list, VKInstrument* instrument, KRLocalPluginController* controller);
    ~VKSettingsPanelV1() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    juce::Image icon;
    juce::Component* currentPage = nullptr;
    // The open page's name in the title band, after the page buttons.
    const char* pageKey() const;
    static inline const juce::Rectangle<int> pageNameArea { 410, 22, 160, 27 };
    std::unique_ptr<SystemPage> systemPage;
    std::unique_ptr<MidiPage> midiPage;
    std::unique_ptr<SamplePage> samplePage;
    std::unique_ptr<RifferPage> rifferPage;
    std::unique_ptr<VKStateButton> rifferButton;
    std::unique_ptr<DisplayPage> displayPage;
    std::unique_ptr<AboutPage> aboutPage;
    std::unique_ptr<VKStateButton> systemButton, midiButton, sampleButton, displayButton, aboutButton;
    std::unique_ptr<FXClickButton> closeButton;

    // The page of a page button, or null.
    juce::Component* pageFor (juce::Button* button) const;
};

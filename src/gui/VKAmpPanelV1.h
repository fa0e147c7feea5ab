#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class KORParameterList;
class VKPluginExtAPI;

// The amp page: covers the whole window under the top bar.
class VKAmpPanel : public juce::Component
{
public:
    VKAmpPanel (juce::Image background, VKPluginExtAPI* services, KORParameterList* list);
    ~VKAmpPanel() override;

    void paint (juce::Graphics&) override;

private:
    juce::Image background;
    VKPluginExtAPI* services;
    KORParameterList* parameterList;
};

#include "gui/VKAmpPanelV1.h"

VKAmpPanel::VKAmpPanel (juce::Image bg, VKPluginExtAPI* api, KORParameterList* list)
    : background (std::move (bg)), services (api), parameterList (list)
{
    setOpaque (true);
    setSize (background.isValid() ? background.getWidth() : 1250, background.isValid() ? background.getHeight() : 610);
}

VKAmpPanel::~VKAmpPanel() = default;

void VKAmpPanel::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);
    else
        g.fillAll (juce::Colour (0xff1c1616));
}

#pragma once

#include "gui/riff/VKRiffMapV2.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class KORParameterList;
class VKPluginController;
class VKRiffer;

// The framed area of the riff page: the note grid scrolling sideways in a viewport, with a label
// column on its left naming each string's open note and the FX row.
class VKRiffViewerV2 : public juce::Component
{
public:
    VKRiffViewerV2 (juce::ChangeListener* listener, VKRiffer& riffer, VKPluginController* controller,
                    KORParameterList& parameters, std::function<void (VKRiffNote*)> onStrumClicked);
    ~VKRiffViewerV2() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    VKRiffMapV2* getMap() const { return map.get(); }
    juce::Viewport& getViewport() { return *viewport; }

private:
    juce::Image rowMarkerImage;
    VKRiffer& riffer;
    std::unique_ptr<juce::Viewport> viewport;
    std::unique_ptr<VKRiffMapV2> map;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VKRiffViewerV2)
};

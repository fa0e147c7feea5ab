#pragma once

// A suite over one shared processor whose effects rack runs with the compressor, equaliser, delay
// and reverb switched on, and a frame holding the effects page as the editor shows it.

#include "EditorTestSupport.h"
#include "GuiTestSupport.h"
#include "effects/VKFxModuleV1.h"
#include "gui/fx/VKFXPanelV2.h"
#include "params/KORParameterList.h"

#include <memory>

namespace GuiTest
{
struct FxRackSuite : SharedProcessorSuite
{
    void SetUp() override
    {
        services = std::make_unique<RecordingServices> (*processor);
        for (int index : { 43, 44, 114, 56, 178 })
            processor->setParameterFromGUI (index, 1.0f, nullptr);
    }

    VKFxModuleV1& rack() { return *processor->getParameters().fxModule; }

    std::unique_ptr<FXPanelWrapped> makeFrame()
    {
        juce::Image frame (juce::Image::ARGB, 1250, 290, true);
        return std::make_unique<FXPanelWrapped> (services.get(), &processor->getParameters(), frame);
    }

    std::unique_ptr<RecordingServices> services;
};
} // namespace GuiTest

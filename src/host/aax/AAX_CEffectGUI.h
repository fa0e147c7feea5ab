/*
 * Declares the editor base. It holds the host's controller, transport, effect parameter and view
 * container objects, and answers most host calls with plain success. A concrete editor derives
 * from it and supplies three view hooks, which the base calls from Initialize and
 * SetViewContainer. ParameterUpdated is the per-parameter hook that UpdateAllParameters drives.
 */
#pragma once

#include "host/aax/AAX_IEffectGUI.h"
#include "host/aax/AAX_VController.h"
#include "host/aax/AAX_VTransport.h"
#include "host/aax/AAX_VViewContainer.h"

// Defaults for the host's editor object; the concrete editor supplies the three view hooks.
class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_CEffectGUI() = default;
    ~AAX_CEffectGUI() override;

    AAX_Result Initialize (IACFUnknown* hostContext) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID, const void*, uint32_t) override { return AAX_SUCCESS; }
    AAX_Result SetViewContainer (IACFUnknown* container) override;
    AAX_Result GetViewSize (AAX_Point*) const override { return AAX_SUCCESS; }
    AAX_Result Draw (AAX_Rect*) override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX_Result ParameterUpdated (AAX_CParamID) override { return AAX_SUCCESS; }
    // Without an override, a custom label request is refused with AAX_ERROR_NULL_OBJECT instead of
    // being answered empty.
    AAX_Result GetCustomLabel (AAX_EPlugInStrings, AAX_IString*) const override { return AAX_ERROR_NULL_OBJECT; }
    AAX_Result SetControlHighlightInfo (AAX_CParamID, uint8_t, AAX_EHighlightColor) override { return AAX_SUCCESS; }

    AAX_IACFEffectParameters* GetEffectParameters() { return effectParameters; }
    const AAX_IACFEffectParameters* GetEffectParameters() const { return effectParameters; }
    AAX_IViewContainer* GetViewContainer() { return viewContainer; }
    const AAX_IViewContainer* GetViewContainer() const { return viewContainer; }
    int32_t GetViewContainerType();
    void* GetViewContainerPtr();
    AAX_IController* GetController() { return controller; }
    AAX_ITransport* GetTransport() { return transport; }

protected:
    // Called at the end of Initialize with a non-null host context, after the controller,
    // transport and parameter query are done.
    virtual void CreateViewContents() = 0;
    virtual void CreateViewContainer() = 0;
    virtual void DeleteViewContainer() = 0;
    // The default pushes every parameter ID the host reports through ParameterUpdated; it runs
    // after each new view container.
    virtual void UpdateAllParameters();

private:
    void dropViewContainer();

    // controller and transport are owned and rebuilt on each Initialize. effectParameters holds a
    // host reference released in Uninitialize. viewContainer is owned and freed through
    // dropViewContainer.
    AAX_IController* controller = nullptr;
    AAX_IACFEffectParameters* effectParameters = nullptr;
    AAX_IViewContainer* viewContainer = nullptr;
    AAX_ITransport* transport = nullptr;
};

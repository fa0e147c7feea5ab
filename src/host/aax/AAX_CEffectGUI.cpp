/*
 * Implements the default editor object. Initialize builds controller and transport wrappers over
 * the host context, asks the host for the effect's parameter interface, then lets the concrete
 * editor build its contents; Uninitialize releases and frees all three. The view container wrapper
 * lives apart from them: SetViewContainer replaces or clears it and calls the matching hook, and
 * the destructor frees whatever is left.
 */
#include "host/aax/AAX_CEffectGUI.h"
#include "host/aax/AAX_CString.h"

AAX_CEffectGUI::~AAX_CEffectGUI()
{
    Uninitialize();
    dropViewContainer();
}

AAX_Result AAX_CEffectGUI::Initialize (IACFUnknown* hostContext)
{
    // Any previous wrapper is freed first, so a repeated Initialize rebuilds the controller
    // instead of holding two.
    delete controller;
    controller = new AAX_VController (hostContext);
    if (hostContext == nullptr)
        return AAX_ERROR_NOT_INITIALIZED;
    // A failed query leaves effectParameters null, which UpdateAllParameters treats as nothing to
    // push.
    if (hostContext->QueryInterface (IID_IAAXEffectParametersV1, (void**) &effectParameters) != 0)
        effectParameters = nullptr;
    delete transport;
    transport = new AAX_VTransport (hostContext);
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    if (effectParameters != nullptr)
    {
        effectParameters->Release();
        effectParameters = nullptr;
    }
    delete controller;
    controller = nullptr;
    delete transport;
    transport = nullptr;
    // The view container stays: the host attaches and detaches it on its own, and the wrapper is
    // freed when it is replaced, cleared or the object goes.
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::dropViewContainer()
{
    delete viewContainer;
    viewContainer = nullptr;
}

AAX_Result AAX_CEffectGUI::SetViewContainer (IACFUnknown* container)
{
    if (container != nullptr)
    {
        // A container replacing another frees the wrapper of the old one.
        dropViewContainer();
        // The wrapper exists before CreateViewContainer runs. UpdateAllParameters follows so the
        // new view starts from current values.
        viewContainer = new AAX_VViewContainer (container);
        CreateViewContainer();
        UpdateAllParameters();
    }
    else
    {
        // The wrapper is gone before DeleteViewContainer runs, so that hook sees GetViewContainer
        // return null.
        dropViewContainer();
        DeleteViewContainer();
    }
    return AAX_SUCCESS;
}

int32_t AAX_CEffectGUI::GetViewContainerType()
{
    return viewContainer != nullptr ? viewContainer->GetType() : 0;
}

void* AAX_CEffectGUI::GetViewContainerPtr()
{
    return viewContainer != nullptr ? viewContainer->GetPtr() : nullptr;
}

void AAX_CEffectGUI::UpdateAllParameters()
{
    if (effectParameters == nullptr)
        return;
    int32_t count = 0;
    // A failed count or a negative one ends the pass with no ParameterUpdated call.
    if (effectParameters->GetNumberOfParameters (&count) != AAX_SUCCESS || count < 0)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_CString id;
        // Indices whose ID cannot be read are skipped; each of the others gets one
        // ParameterUpdated call.
        if (effectParameters->GetParameterIDFromIndex (i, &id) == AAX_SUCCESS)
            ParameterUpdated (id.Get());
    }
}

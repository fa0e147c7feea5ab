/*
 * Puts the processor's editor inside the host's view. CreateViewContents finds the effect and asks
 * its processor for an editor, CreateViewContainer attaches that editor to the host's window and
 * reports its size, and DeleteViewContainer detaches it. The editor is owned here and destroyed on
 * Uninitialize or destruction. The timer pumps the framework's messages on the host's
 * user-interface thread.
 */
#include "host/aax/GrwAAXGUI.h"
#include "host/aax/GrwAAXEffect.h"
#include "plugin/PluginProcessor.h"

GrwAAXGUI::~GrwAAXGUI()
{
    editor.reset();
}

AAX_IEffectGUI* GrwAAXGUI::Create()
{
    return new GrwAAXGUI();
}

void GrwAAXGUI::CreateViewContents()
{
    // The cast gives null when the host's parameters object is not a GrwAAXEffect, and then no
    // editor is made.
    effect = dynamic_cast<GrwAAXEffect*> (GetEffectParameters());
    // An editor that already exists is kept, so a second call makes no new one.
    if (effect != nullptr && editor == nullptr)
        editor.reset (effect->getProcessor().createEditorIfNeeded());
}

void GrwAAXGUI::CreateViewContainer()
{
    // Only an X11 window container is handled; with any other container type the editor is never
    // put on the desktop.
    if (editor == nullptr || GetViewContainerType() != AAX_eViewContainer_Type_X11Window)
        return;
    editor->setOpaque (true);
    // The editor becomes a top-level component whose parent is the host's native window.
    editor->addToDesktop (0, GetViewContainerPtr());
    editor->setVisible (true);
    // vert carries the height and horz the width.
    AAX_Point size;
    size.vert = (float) editor->getHeight();
    size.horz = (float) editor->getWidth();
    if (auto* container = GetViewContainer())
        container->SetViewSize (size);
}

void GrwAAXGUI::DeleteViewContainer()
{
    // The isOnDesktop check makes this harmless when the editor was never attached or is already
    // detached.
    if (editor != nullptr && editor->isOnDesktop())
    {
        editor->setVisible (false);
        editor->removeFromDesktop();
    }
}

AAX_Result GrwAAXGUI::GetViewSize (AAX_Point* size) const
{
    // With no editor or no out-pointer, success is still reported and the size is left unchanged.
    if (editor == nullptr || size == nullptr)
        return AAX_SUCCESS;
    size->vert = (float) editor->getHeight();
    size->horz = (float) editor->getWidth();
    return AAX_SUCCESS;
}

AAX_Result GrwAAXGUI::ParameterUpdated (AAX_CParamID)
{
    // The editor follows the processor's parameters itself.
    return AAX_SUCCESS;
}

AAX_Result GrwAAXGUI::TimerWakeup()
{
    GrwAAXEffect::pumpMessages();
    return AAX_SUCCESS;
}

AAX_Result GrwAAXGUI::Uninitialize()
{
    // The editor leaves the desktop before it is destroyed, and the effect pointer is cleared.
    DeleteViewContainer();
    editor.reset();
    effect = nullptr;
    return AAX_CEffectGUI::Uninitialize();
}

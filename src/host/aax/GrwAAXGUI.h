/*
 * Declares the view side of the plug-in: it owns the processor's editor and keeps a pointer to the
 * effect it belongs to, which it does not own. Control highlighting is accepted and ignored.
 */
#pragma once

#include "host/aax/AAX_CEffectGUI.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class GrwAAXEffect;

// The instrument's editor inside the host's window.
class GrwAAXGUI : public AAX_CEffectGUI
{
public:
    GrwAAXGUI() = default;
    ~GrwAAXGUI() override;

    static AAX_IEffectGUI* Create();

    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result SetControlHighlightInfo (AAX_CParamID, uint8_t, AAX_EHighlightColor) override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override;
    AAX_Result Uninitialize() override;

    juce::Component* getEditor() const { return editor.get(); }

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    // Not owned; set in CreateViewContents and cleared in Uninitialize.
    GrwAAXEffect* effect = nullptr;
    // Null until CreateViewContents makes an editor; owned here.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

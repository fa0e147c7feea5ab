#pragma once

#include "engine/VKConfigurator.h"

class VKInstrument;
class KORParameterList;

// This instrument's hooks. For now they leave the sound as the engine makes it: voices and
// chunks pass unchanged, releases are not limited, and no pick-attack table is loaded.
class GRWConfigurator : public VKConfigurator
{
public:
    GRWConfigurator (VKInstrument& instrument, KORParameterList& parameters);
    ~GRWConfigurator() override;

    void configuratorInitOrReset() override {}
    void configVoiceSamples1 (float&, float&, VKSample*, VKVoice*) const override {}
    void configInstSamples1 (float&, float&) const override {}
    void configInstAmp (float**, int, int, SwitchableAmpProcessor*) override {}
    void configInstFX1 (float**, int, int, VKFxModuleV1*) const override {}
    void configVoicePreparation (VKVoice::VoiceConfig&, VKSample*, VKEnvelopeConfig&, VKCtrlExt&, VKVoice*, int) const override {}
    void configLiveVoiceEnvelope (VKVoice* voice, VKEnvelopeConfig::EnvType, float, int, int) override;
    void configSoundMode (std::vector<std::vector<std::vector<float>>>&, int, VKFxModuleV1*, int) override {}
    void onVoiceReset (VKVoice*) override {}
    void onVoiceStartRelease (VKVoice*) override {}
    bool loadSampleHelper1 (std::string) override { return true; }

private:
    VKInstrument& instrument;
    KORParameterList& parameters;
};

#pragma once

#include "base/VKCtrlMsg.h"
#include "engine/VKEnvelopeConfig.h"
#include "engine/VKVoice.h"

#include <string>
#include <vector>

class VKSample;
class SwitchableAmpProcessor;
class VKFxModuleV1;

// Everything particular to one instrument, reached by the sample engine through hooks at fixed
// points: voice preparation, every voice frame, release and reset of a voice, the end of every
// render chunk, live envelope changes and database loads. The hooks marked audio thread must
// not allocate, lock or block.
class VKConfigurator
{
public:
    virtual ~VKConfigurator() = default;

    // Voices are about to be deleted and rebuilt.
    virtual void configuratorInitOrReset() = 0;

    // Audio thread, every frame of every active voice, after the frame was read.
    virtual void configVoiceSamples1 (float& left, float& right, VKSample* sample, VKVoice* voice) const = 0;

    // Audio thread, before a run of frames: what configVoiceSamples1 will do to the frames of a
    // voice playing `sample` throughout the run. False when the hook has to see every frame
    // itself (the default); the instrument then renders that run frame by frame.
    virtual bool describeVoiceRun (const VKSample*, const VKVoice*, VKVoiceRunGains&) const { return false; }

    // Audio thread, every output frame of a two-channel chunk.
    virtual void configInstSamples1 (float& left, float& right) const = 0;

    // Audio thread, end of every chunk: amp chain, then effects rack.
    virtual void configInstAmp (float** channels, int numChannels, int numFrames, SwitchableAmpProcessor* amp) = 0;
    virtual void configInstFX1 (float** channels, int numChannels, int numFrames, VKFxModuleV1* fx) const = 0;

    virtual void configComplementInstSamples1 (float&, float&, int) {}
    virtual void configComplementInstFX1 (std::vector<std::vector<float>>&, int, int, VKFxModuleV1*, int) {}

    // Audio thread, for every note before the voice starts: completes both records.
    virtual void configVoicePreparation (VKVoice::VoiceConfig& config, VKSample* sample, VKEnvelopeConfig& envelope,
                                         VKCtrlExt& note, VKVoice* voice, int bus) const = 0;

    // The hold pedal changed: update a sounding voice's release.
    virtual void configLiveVoiceEnvelope (VKVoice* voice, VKEnvelopeConfig::EnvType type, float value, int, int) = 0;

    // Audio thread, end of every chunk, before the buses are summed.
    virtual void configSoundMode (std::vector<std::vector<std::vector<float>>>& buses, int numFrames, VKFxModuleV1* fx, int) = 0;

    virtual int getDoublingComplementIndex() { return 0; }

    // Audio thread: a voice returned to idle.
    virtual void onVoiceReset (VKVoice* voice) = 0;

    // A voice that is not held started its release, or was held by a note-off.
    virtual void onVoiceStartRelease (VKVoice* voice) = 0;

    virtual void processBend (float&, float&, int) {}

    // Loading thread, after a database's samples were built.
    virtual bool loadSampleHelper1 (std::string libraryName) = 0;

    virtual void processDouble (float&, float&, int, int) {}
};

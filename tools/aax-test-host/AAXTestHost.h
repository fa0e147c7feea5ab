#pragma once

// A host of our own for the AAX bundle: every host interface the binding reaches, each offering
// the versions it is told, recording what the plug-in asks of it.

#include "host/aax/AAX_Interfaces.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace aaxhost
{
// Which interface versions the host offers (0: none).
struct Versions
{
    int hostServices = 3;
    int collection = 1;
    int effectDescriptor = 2;
    int componentDescriptor = 3;
    int propertyMap = 3;
    int controller = 3;
    int pageTableController = 2;
    int pageTable = 2;
    int transport = 2;
    int viewContainer = 2;
    bool componentFactory = true;
    bool descriptionHost = true;
    bool pluginDefinition = true;
    bool automationDelegate = true;
    // Stem-format feature: support level and its table (format -> 0/1/2); level 0 = no feature.
    int32_t stemSupportLevel = 0;
    std::map<int32_t, int32_t> stemTable;
};

// What the plug-in did to the host, one line per call, in order.
class Log
{
public:
    void add (const std::string& line);
    std::vector<std::string> lines() const;
    void clear();
    size_t count (const std::string& prefix) const;

private:
    mutable std::mutex lock;
    std::vector<std::string> entries;
};

std::string hex32 (uint32_t value);

// Reference counting shared by every host object.
class Object
{
public:
    virtual ~Object() = default;
    uint32_t addRef() { return ++refs; }
    uint32_t release();
    virtual ACFRESULT query (const acfIID& iid, void** out) = 0;
    static int liveObjects();

protected:
    Object();

private:
    std::atomic<uint32_t> refs { 1 };
};

#define AAXHOST_UNKNOWN                                                                          \
    ACFRESULT QueryInterface (const acfIID& iid, void** out) override { return query (iid, out); } \
    uint32_t AddRef() override { return addRef(); }                                              \
    uint32_t Release() override { return release(); }

class PropertyMap;
struct Registration;

// The effect a registration described: its procedures and one entry per component.
struct Component
{
    std::string calls;
    std::map<int32_t, int32_t> properties;
    AAX_CProcessProc processProc = nullptr;
    std::map<int32_t, int32_t> privateDataSizes;
};

struct Registration
{
    void* createEffect = nullptr;
    void* createGUI = nullptr;
    std::vector<Component> components;
    std::string effectID;
};

// The unknown given to the entry points: component factory, description host, definition.
class Host : public IACFComponentFactory, public AAX_IACFDescriptionHost, public Object
{
public:
    Host (const Versions& versions, Log& log);
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override;
    ACFRESULT CreateInstance (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out) override;
    AAX_Result AcquireFeatureProperties (const _acfUID& feature, IACFUnknown** info) override;

    const Versions versions;
    Log& log;
    Registration registration;
    int nextEffect = 0, nextComponent = 0;
};

// An instance's host context: controller, page-table controller, automation, transport.
class Context : public AAX_IACFController_V3,
                public AAX_IACFPageTableController_V2,
                public AAX_IACFAutomationDelegate,
                public AAX_IACFTransport_V2,
                public IACFComponentFactory,
                public Object
{
public:
    Context (const Versions& versions, Log& log);
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override;

    // Controller.
    AAX_Result GetEffectID (AAX_IString* id) const override;
    AAX_Result GetSampleRate (float* rate) const override;
    AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const override;
    AAX_Result GetSignalLatency (int32_t* samples) const override;
    AAX_Result GetCycleCount (AAX_EProperty, int32_t* count) const override;
    AAX_Result GetTODLocation (int64_t* location) const override;
    AAX_Result SetSignalLatency (int32_t samples) override;
    AAX_Result SetCycleCount (AAX_EProperty*, int32_t*, int32_t) override;
    AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) override;
    AAX_Result GetCurrentMeterValue (AAX_CTypeID, float*) const override;
    AAX_Result GetMeterPeakValue (AAX_CTypeID, float*) const override;
    AAX_Result ClearMeterPeakValue (AAX_CTypeID) const override;
    AAX_Result GetMeterClipped (AAX_CTypeID, uint8_t*) const override;
    AAX_Result ClearMeterClipped (AAX_CTypeID) const override;
    AAX_Result GetMeterCount (uint32_t* count) const override;
    AAX_Result GetNextMIDIPacket (AAX_CFieldIndex*, AAX_CMidiPacket*) override;
    AAX_Result SendNotification (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetHybridSignalLatency (int32_t* samples) const override;
    AAX_Result GetCurrentAutomationTimestamp (int64_t* timestamp) const override;
    AAX_Result GetHostName (AAX_IString* name) const override;
    AAX_Result GetPlugInTargetPlatform (int32_t* platform) const override;
    AAX_Result GetIsAudioSuite (uint8_t* isAudioSuite) const override;
    // Page tables.
    AAX_Result CopyTableForEffect (AAX_CTypeID, AAX_CTypeID, AAX_CTypeID, uint32_t, int32_t, IACFUnknown*) const override;
    AAX_Result CopyTableOfLayoutForEffect (const char*, const char*, uint32_t, int32_t, IACFUnknown*) const override;
    AAX_Result CopyTableForEffectFromFile (const char*, AAX_ETextEncoding, AAX_CTypeID, AAX_CTypeID, AAX_CTypeID, uint32_t,
                                           int32_t, IACFUnknown*) const override;
    AAX_Result CopyTableOfLayoutFromFile (const char*, AAX_ETextEncoding, const char*, uint32_t, int32_t, IACFUnknown*) const override;
    // Automation.
    AAX_Result RegisterParameter (const char* id) override;
    AAX_Result UnregisterParameter (const char* id) override;
    AAX_Result PostSetValueRequest (const char* id, double value) const override;
    AAX_Result PostCurrentValue (const char* id, double value) const override;
    AAX_Result PostTouchRequest (const char* id) override;
    AAX_Result PostReleaseRequest (const char* id) override;
    AAX_Result GetTouchState (const char* id, uint8_t* touched) override;
    // Transport.
    AAX_Result GetCurrentTempo (double* bpm) const override;
    AAX_Result GetCurrentMeter (int32_t* numerator, int32_t* denominator) const override;
    AAX_Result IsTransportPlaying (bool* playing) const override;
    AAX_Result GetCurrentTickPosition (int64_t* ticks) const override;
    AAX_Result GetCurrentLoopPosition (bool* looping, int64_t* start, int64_t* end) const override;
    AAX_Result GetCurrentNativeSampleLocation (int64_t* location) const override;
    AAX_Result GetCustomTickPosition (int64_t* ticks, int64_t location) const override;
    AAX_Result GetBarBeatPosition (int32_t* bars, int32_t* beats, int64_t* ticks, int64_t location) const override;
    AAX_Result GetTicksPerQuarter (uint32_t* ticks) const override;
    AAX_Result GetCurrentTicksPerBeat (uint32_t* ticks) const override;
    AAX_Result GetTimelineSelectionStartPosition (int64_t* location) const override;
    AAX_Result GetTimeCodeInfo (AAX_EFrameRate* rate, int32_t* offset) const override;
    AAX_Result GetFeetFramesInfo (AAX_EFeetFramesRate* rate, int64_t* offset) const override;
    AAX_Result IsMetronomeEnabled (int32_t* enabled) const override;
    // Page-table factory.
    ACFRESULT CreateInstance (const acfCLSID& clsid, IACFUnknown* outer, const acfIID& iid, void** out) override;

    // Confirms every set-value request so far, as a host does after automation.
    void confirmRequests (AAX_IACFEffectParameters* effect);

    const Versions versions;
    Log& log;
    float sampleRate = 48000.0f;
    AAX_EStemFormat inputFormat = AAX_eStemFormat_None, outputFormat = AAX_eStemFormat_Stereo;
    bool audioSuite = false;
    int64_t samplePosition = 0;
    // The effect-parameters object the editor's context answers with, when set.
    IACFUnknown* effectForGUI = nullptr;
    mutable std::mutex lock;
    mutable std::vector<std::pair<std::string, double>> pendingRequests;
    mutable std::map<std::string, double> currentValues;
    std::map<int32_t, std::vector<unsigned char>> packets;
    std::map<int32_t, int> packetCounts;
    std::vector<std::string> registered;
};

// A view container's common part: the interface by query and mouse events the host ignores.
class ViewBase : public AAX_IACFViewContainer_V2, public Object
{
public:
    AAXHOST_UNKNOWN
    ACFRESULT query (const acfIID& iid, void** out) override;
    AAX_Result GetModifiers (uint32_t* modifiers) override;
    AAX_Result HandleParameterMouseDown (const char*, uint32_t) override { return 0; }
    AAX_Result HandleParameterMouseDrag (const char*, uint32_t) override { return 0; }
    AAX_Result HandleParameterMouseUp (const char*, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseDown (const char* const*, uint32_t, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseDrag (const char* const*, uint32_t, uint32_t) override { return 0; }
    AAX_Result HandleMultipleParametersMouseUp (const char* const*, uint32_t, uint32_t) override { return 0; }
    IACFUnknown* unknown() { return static_cast<AAX_IACFViewContainer_V2*> (this); }
};

// A MIDI node of the algorithm's context.
class MidiNode : public AAX_IMIDINode
{
public:
    AAX_CMidiStream* GetNodeBuffer() override { return &stream; }
    AAX_Result PostMIDIPacket (AAX_CMidiPacket* packet) override
    {
        posted.push_back (*packet);
        return AAX_SUCCESS;
    }
    IACFUnknown* GetTransport() override { return nullptr; }
    void set (const std::vector<AAX_CMidiPacket>& packets)
    {
        input = packets;
        stream.mBuffer = input.empty() ? nullptr : input.data();
        stream.mBufferSize = (uint32_t) input.size();
    }

    std::vector<AAX_CMidiPacket> input, posted;
    AAX_CMidiStream stream;
};

// One plug-in instance driven by the host: effect object, fields, rendering.
class Instance
{
public:
    Instance (const Registration& registration, const Versions& versions, Log& log, size_t componentIndex);
    ~Instance();

    bool valid() const { return effect != nullptr; }
    AAX_IACFEffectParameters_V4* operator->() const { return effect; }
    AAX_IACFEffectParameters_V4* get() const { return effect; }
    Context& context() { return *hostContext; }
    int inputChannels() const;
    int outputChannels() const;

    // Asks for coefficients, copies the bypass packet into its port and runs the algorithm.
    void render (std::vector<std::vector<float>>& out, int frames, const std::vector<AAX_CMidiPacket>& midi = {});
    std::vector<AAX_CMidiPacket> takeMidiOut();
    // Off when another thread of the host asks for the coefficients, as a host's own thread does.
    bool coefficientsOnRender = true;

    // Both chunks, as a host saves a session.
    std::vector<std::pair<AAX_CTypeID, std::vector<char>>> saveChunks();
    AAX_Result loadChunk (AAX_CTypeID id, const std::vector<char>& chunk);

private:
    const Component& component;
    Context* hostContext = nullptr;
    AAX_IACFEffectParameters_V4* effect = nullptr;
    MidiNode midiIn, midiOut;
    int32_t bypassPort = 0;
    std::vector<std::vector<unsigned char>> privateFields;
    std::vector<std::vector<float>> inputs;
};

// The exports of a loaded bundle.
struct Library
{
    // `path` names the bundle folder (NAME.aaxplugin) or the library inside it.
    bool load (const std::string& path, std::string& error);
    // The library a bundle folder holds; any other path as it is.
    static std::string binaryOf (const std::string& bundle);
    // Empty when `binary` is a whole 64-bit ELF file (its header, program headers and loadable
    // segments all within the file), otherwise why not, in words.
    static std::string whyNotLoadable (const std::string& binary);
    ACFRegisterPluginFn registerPlugin = nullptr;
    ACFRegisterComponentFn registerComponent = nullptr;
    ACFGetClassFactoryFn getClassFactory = nullptr;
    ACFCanUnloadNowFn canUnloadNow = nullptr;
    ACFStartupFn startup = nullptr;
    ACFShutdownFn shutdown = nullptr;
    ACFGetSDKVersionFn getSDKVersion = nullptr;
    void* handle = nullptr;
};

// A chunk record sized for `dataSize` bytes.
std::vector<char> makeChunkBuffer (uint32_t dataSize);
inline AAX_SPlugInChunk* chunkOf (std::vector<char>& buffer) { return reinterpret_cast<AAX_SPlugInChunk*> (buffer.data()); }
} // namespace aaxhost

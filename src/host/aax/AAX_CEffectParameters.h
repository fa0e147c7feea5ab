/*
 * Declares the default parameter object for an effect. It answers every host call, mostly with
 * success or AAX_ERROR_UNIMPLEMENTED, and does real work only for parameter lookup, normalized
 * values, notifications and one chunk of saved state. A derived effect adds its parameters in
 * EffectInit and may supply the typed UpdatePageTable overload. The fields hold the host wrappers
 * made by Initialize, the parameter manager, the packet dispatcher that GenerateCoefficients
 * drives, and the chunk parser with its cached size and lock.
 */
#pragma once

#include "host/aax/AAX_CChunkDataParser.h"
#include "host/aax/AAX_CPacketDispatcher.h"
#include "host/aax/AAX_CParameterManager.h"
#include "host/aax/AAX_IEffectParameters.h"
#include "host/aax/AAX_VAutomationDelegate.h"
#include "host/aax/AAX_VController.h"
#include "host/aax/AAX_VTransport.h"

#include <mutex>
#include <set>
#include <string>

// Only declared here, since the typed UpdatePageTable overload takes it by reference.
class AAX_IPageTable;

// Default answers to every host operation of an effect's parameter object.
class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    // The only chunk ID the chunk calls accept; CompareActiveChunk treats any other ID as equal.
    static constexpr AAX_CTypeID kDefaultChunkID = 0x656C636B; // 'elck'

    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override;

    AAX_Result Initialize (IACFUnknown* hostContext) override;
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetNumberOfParameters (int32_t* count) const override;
    AAX_Result GetMasterBypassParameter (AAX_IString* id) const override;
    AAX_Result GetParameterIsAutomatable (AAX_CParamID id, uint8_t* automatable) const override;
    AAX_Result GetParameterNumberOfSteps (AAX_CParamID id, int32_t* steps) const override;
    AAX_Result GetParameterName (AAX_CParamID id, AAX_IString* name) const override;
    AAX_Result GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const override;
    AAX_Result GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterDefaultNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const override;
    AAX_Result GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const override;
    AAX_Result GetParameter (AAX_CParamID id, AAX_IParameter** parameter) override;
    AAX_Result GetParameterIndex (AAX_CParamID id, int32_t* index) const override;
    AAX_Result GetParameterIDFromIndex (int32_t index, AAX_IString* id) const override;
    AAX_Result GetParameterValueInfo (AAX_CParamID id, int32_t selector, int32_t* value) const override;
    AAX_Result GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const override;
    AAX_Result GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const override;
    AAX_Result GetParameterNormalizedValue (AAX_CParamID id, double* value) const override;
    AAX_Result SetParameterNormalizedValue (AAX_CParamID id, double value) override;
    AAX_Result SetParameterNormalizedRelative (AAX_CParamID id, double delta) override;
    AAX_Result TouchParameter (AAX_CParamID id) override;
    AAX_Result ReleaseParameter (AAX_CParamID id) override;
    // Touch updates from the host are accepted and ignored.
    AAX_Result UpdateParameterTouch (AAX_CParamID, uint8_t) override { return AAX_SUCCESS; }
    AAX_Result UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource source) override;
    AAX_Result UpdateParameterNormalizedRelative (AAX_CParamID id, double delta) override;
    // Goes through the packetDispatcher alias, the same dispatcher that
    // UpdateParameterNormalizedValue marks dirty.
    AAX_Result GenerateCoefficients() override { return packetDispatcher.Dispatch(); }
    AAX_Result ResetFieldData (AAX_CFieldIndex field, void* data, uint32_t size) const override;
    AAX_Result GetNumberOfChunks (int32_t* count) const override;
    AAX_Result GetChunkIDFromIndex (int32_t index, AAX_CTypeID* id) const override;
    AAX_Result GetChunkSize (AAX_CTypeID id, uint32_t* size) const override;
    AAX_Result GetChunk (AAX_CTypeID id, AAX_SPlugInChunk* chunk) const override;
    AAX_Result SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
    AAX_Result CompareActiveChunk (const AAX_SPlugInChunk* chunk, uint8_t* isEqual) const override;
    AAX_Result GetNumberOfChanges (int32_t* changes) const override;
    AAX_Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX_Result GetCurveData (AAX_CTypeID, const float*, uint32_t, float*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t* written) const override;
    AAX_Result SetCustomData (AAX_CTypeID, uint32_t, const void*) override { return AAX_SUCCESS; }
    AAX_Result DoMIDITransfers() override { return AAX_SUCCESS; }
    AAX_Result RenderAudio_Hybrid (AAX_SHybridRenderInfo*) override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result UpdateMIDINodes (AAX_CFieldIndex, AAX_CMidiPacket&) override { return AAX_SUCCESS; }
    AAX_Result UpdateControlMIDINodes (AAX_CTypeID, AAX_CMidiPacket&) override { return AAX_SUCCESS; }
    AAX_Result GetCurveDataMeterIds (AAX_CTypeID, uint32_t*, uint32_t*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result GetCurveDataDisplayRange (AAX_CTypeID, float*, float*, float*, float*) const override { return AAX_ERROR_UNIMPLEMENTED; }
    AAX_Result UpdatePageTable (uint32_t tableType, int32_t tableSize, IACFUnknown* hostContext, IACFUnknown* pageTable) const override;

    // Hook run from Initialize once the wrappers and manager are set. A failure is passed back to
    // the host and skips the bypass filtering.
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }
    // The host-facing UpdatePageTable calls this only when the page table supports the interface;
    // by default it declines.
    virtual AAX_Result UpdatePageTable (uint32_t, int32_t, AAX_IPageTable&) const { return AAX_ERROR_UNIMPLEMENTED; }

    // IDs named here are left out of chunks: they are not written, loaded or compared.
    void FilterParameterIDOnSave (const char* id);
    AAX_IController* Controller() const { return controller; }
    AAX_ITransport* Transport() const { return transport; }
    AAX_IAutomationDelegate* AutomationDelegate() const { return automationDelegate; }
    // Parameter count minus the filtered IDs, set by a successful Initialize with at least one
    // parameter; 0 before that.
    int32_t NumChunkedParameters() const { return mNumChunkedParameters; }

protected:
    void BuildChunkData() const;

    // Counts updates that changed a value; unsigned so that wrapping round stays defined.
    uint32_t mNumPlugInChanges = 0;
    // Mutable because the const GetChunkSize stores the size that GetChunk later checks.
    mutable int32_t mChunkSize = 0;
    // Mutable because the const chunk calls rebuild or reload it.
    mutable AAX_CChunkDataParser mChunkParser;
    // One chunk operation at a time: they all share the parser.
    mutable std::mutex mChunkParserLock;
    int32_t mNumChunkedParameters = 0;
    AAX_CPacketDispatcher mPacketDispatcher;
    // Looked up by ID and index by nearly every call; Uninitialize empties it with
    // RemoveAllParameters.
    AAX_CParameterManager mParameterManager;
    // Ordered set of IDs kept out of chunks; duplicates collapse.
    std::set<std::string> mFilteredParameters;
    // Created in Initialize and deleted in Uninitialize; the destructor runs Uninitialize if any
    // of the three is still set.
    AAX_IController* controller = nullptr;
    AAX_ITransport* transport = nullptr;
    AAX_IAutomationDelegate* automationDelegate = nullptr;

    // Another name for mPacketDispatcher, used by GenerateCoefficients. As a reference member, it
    // deletes the implicit copy assignment.
    AAX_CPacketDispatcher& packetDispatcher = mPacketDispatcher;
};

/*
 * Answers the host's parameter, chunk and notification calls for an effect by routing them to a
 * parameter manager that finds parameters by ID or index. Initialize wires the manager and packet
 * dispatcher to new controller, automation and transport wrappers, runs the EffectInit hook, then
 * keeps the master bypass ID out of saved state. Most per-parameter calls go through
 * withParameter, so an unknown ID yields AAX_ERROR_INVALID_PARAMETER_ID. Saved state is one chunk
 * built from each unfiltered parameter's typed value. The four chunk calls share one parser under
 * a mutex, and GetChunk relies on the size GetChunkSize cached.
 */
#include "host/aax/AAX_CEffectParameters.h"
#include "host/aax/AAX_CHostServices.h"
#include "host/aax/AAX_VPageTable.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    // A host that never called Uninitialize still gets its references back.
    if (controller != nullptr || automationDelegate != nullptr || transport != nullptr)
        Uninitialize();
}

AAX_Result AAX_CEffectParameters::Initialize (IACFUnknown* hostContext)
{
    // The manager and dispatcher are wired to the new wrappers before EffectInit, so parameters it
    // creates go into a manager already holding the automation delegate.
    controller = new AAX_VController (hostContext);
    automationDelegate = new AAX_VAutomationDelegate (hostContext);
    transport = new AAX_VTransport (hostContext);
    mParameterManager.Initialize (automationDelegate);
    mPacketDispatcher.Initialize (controller, this);

    const AAX_Result result = EffectInit();
    // A failed EffectInit returns at once, with no bypass filtering and no chunked count; the
    // wrappers stay until Uninitialize.
    if (result != AAX_SUCCESS)
        return result;

    AAX_CString bypassID;
    GetMasterBypassParameter (&bypassID);
    FilterParameterIDOnSave (bypassID.Get());
    int32_t count = 0;
    if (GetNumberOfParameters (&count) == AAX_SUCCESS && count > 0)
    {
        // Example: 12 parameters and one filtered ID give 11 parameters written to the chunk.
        mNumChunkedParameters = count - (int32_t) mFilteredParameters.size();
        GRW_AAX_ASSERT (mNumChunkedParameters >= 0, "mNumChunkedParameters >= 0");
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    // Parameters are removed while the automation delegate they were given still exists.
    // Afterwards the manager and dispatcher are re-pointed at null instead of the freed wrappers.
    mParameterManager.RemoveAllParameters();
    delete controller;
    controller = nullptr;
    delete automationDelegate;
    automationDelegate = nullptr;
    delete transport;
    transport = nullptr;
    mParameterManager.Initialize (nullptr);
    mPacketDispatcher.Initialize (nullptr, this);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size)
{
    // Only the preview-state notification is handled, and only when a parameter with ID PreviewID
    // exists; every notification is answered with success.
    if (type == AAX_eNotificationEvent_ASPreviewState)
        if (AAX_IParameter* preview = mParameterManager.GetParameterByID ("PreviewID"))
        {
            int32_t state = 0;
            // Null data or fewer than four bytes leave state at 0, so the preview parameter is set
            // to false.
            if (data != nullptr && size >= sizeof (state))
                std::memcpy (&state, data, sizeof (state));
            preview->SetValueWithBool (state != 0);
        }
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::FilterParameterIDOnSave (const char* id)
{
    // The set ignores duplicates, so filtering an ID twice changes nothing.
    if (id != nullptr)
        mFilteredParameters.insert (id);
}

AAX_Result AAX_CEffectParameters::GetNumberOfParameters (int32_t* count) const
{
    *count = mParameterManager.NumParameters();
    return AAX_SUCCESS;
}

// The bypass ID is reported only when a parameter with exactly that ID is registered; otherwise
// the string is empty.
AAX_Result AAX_CEffectParameters::GetMasterBypassParameter (AAX_IString* id) const
{
    *id = mParameterManager.GetParameterByID ("MasterBypassID") != nullptr ? "MasterBypassID" : "";
    return AAX_SUCCESS;
}

namespace AAXEffectParametersLookup
{
// Runs `use` on the parameter `id` names, or answers that no such parameter exists.
template <typename Manager, typename Use>
AAX_Result withParameter (Manager& manager, AAX_CParamID id, Use&& use)
{
    // Manager may be const or not and the lambda's parameter follows it, so readers get a const
    // parameter and writers a mutable one.
    auto* parameter = manager.GetParameterByID (id);
    return parameter != nullptr ? use (*parameter) : AAX_Result (AAX_ERROR_INVALID_PARAMETER_ID);
}

// Reads one of the parameter's normalized numbers (its value or its default) into `value`.
AAX_Result readNormalized (const AAX_CParameterManager& manager, AAX_CParamID id, double* value,
                           double (AAX_IParameter::*read)() const)
{
    // read is a member pointer, so one helper serves both the value getter and the default getter.
    return withParameter (manager, id, [&] (const AAX_IParameter& parameter) -> AAX_Result {
        *value = (parameter.*read)();
        return AAX_SUCCESS;
    });
}

// Writes one of the parameter's normalized numbers (its value or its default).
AAX_Result writeNormalized (AAX_CParameterManager& manager, AAX_CParamID id, double value, void (AAX_IParameter::*write) (double))
{
    return withParameter (manager, id, [&] (AAX_IParameter& parameter) -> AAX_Result {
        (parameter.*write) (value);
        return AAX_SUCCESS;
    });
}
} // namespace AAXEffectParametersLookup
using AAXEffectParametersLookup::readNormalized;
using AAXEffectParametersLookup::withParameter;
using AAXEffectParametersLookup::writeNormalized;

// automatable is cleared before the lookup, so an unknown ID yields 0 along with the error.
AAX_Result AAX_CEffectParameters::GetParameterIsAutomatable (AAX_CParamID id, uint8_t* automatable) const
{
    *automatable = 0;
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        *automatable = parameter.Automatable() ? 1 : 0;
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterNumberOfSteps (AAX_CParamID id, int32_t* steps) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        const uint32_t count = parameter.GetNumberOfSteps();
        // Example: a step count of 3,000,000,000 does not fit int32_t and is refused instead of
        // being written as a negative number.
        if (count > (uint32_t) std::numeric_limits<int32_t>::max())
            return AAX_ERROR_SIGNED_INT_OVERFLOW;
        *steps = (int32_t) count;
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterName (AAX_CParamID id, AAX_IString* name) const
{
    // Unlike most getters here, an unknown ID answers success with an empty name.
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    *name = parameter != nullptr ? parameter->Name().Get() : "";
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength (AAX_CParamID id, AAX_IString* name, int32_t length) const
{
    if (name == nullptr)
        return AAX_ERROR_INVALID_STRING_CONVERSION;
    const AAX_IParameter* parameter = mParameterManager.GetParameterByID (id);
    if (parameter == nullptr)
    {
        *name = "";
        return AAX_SUCCESS;
    }
    // The shortened name is capped at 255 characters. A newline in it separates alternative names
    // of different lengths.
    const std::string shortened = std::string (parameter->ShortenedName (length).Get()).substr (0, 255);
    // An empty shortened name returns success without writing name.
    if (shortened.empty())
        return AAX_SUCCESS;

    std::vector<std::string> pieces;
    size_t start = 0;
    // Splits on newlines. A trailing newline adds no empty piece, and an empty piece between
    // newlines is never chosen below, since its size is never above best.
    while (start < shortened.size())
    {
        const size_t newline = shortened.find ('\n', start);
        const size_t end = newline == std::string::npos ? shortened.size() : newline;
        pieces.push_back (shortened.substr (start, end - start));
        start = end + 1;
    }
    // Picks the longest piece that fits in length, the first one on ties. Example: Gain\nGn\nG
    // with length 3 gives Gn; with length 1 it gives G.
    size_t best = 0;
    for (const auto& piece : pieces)
        if (piece.size() > best && (int64_t) piece.size() <= (int64_t) length)
        {
            *name = piece.c_str();
            best = piece.size();
        }
    // When no piece fits, the whole shortened name is cut: Volume with length 3 becomes Vol, and a
    // length below 1 gives an empty name.
    if (best == 0)
        *name = length < 1 ? "" : shortened.substr (0, (size_t) length).c_str();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue (AAX_CParamID id, double* value) const
{
    return readNormalized (mParameterManager, id, value, &AAX_IParameter::GetNormalizedDefaultValue);
}

AAX_Result AAX_CEffectParameters::SetParameterDefaultNormalizedValue (AAX_CParamID id, double value)
{
    return writeNormalized (mParameterManager, id, value, &AAX_IParameter::SetNormalizedDefaultValue);
}

AAX_Result AAX_CEffectParameters::GetParameterType (AAX_CParamID id, AAX_EParameterType* type) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        *type = parameter.GetType();
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterOrientation (AAX_CParamID id, int32_t* orientation) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        *orientation = parameter.GetOrientation();
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameter (AAX_CParamID id, AAX_IParameter** parameter)
{
    *parameter = mParameterManager.GetParameterByID (id);
    // The out-pointer is written in both cases, as null for an unknown ID.
    return *parameter != nullptr ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterIndex (AAX_CParamID id, int32_t* index) const
{
    *index = mParameterManager.GetParameterIndex (id);
    // The manager's index is passed out as is; a negative one marks an unknown ID.
    return *index >= 0 ? AAX_SUCCESS : AAX_ERROR_INVALID_PARAMETER_ID;
}

AAX_Result AAX_CEffectParameters::GetParameterIDFromIndex (int32_t index, AAX_IString* id) const
{
    const AAX_IParameter* parameter = mParameterManager.GetParameter (index);
    if (parameter == nullptr)
    {
        *id = "";
        return AAX_ERROR_INVALID_PARAMETER_ID;
    }
    *id = parameter->Identifier();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterValueInfo (AAX_CParamID, int32_t, int32_t* value) const
{
    *value = 0;
    return AAX_ERROR_UNIMPLEMENTED;
}

AAX_Result AAX_CEffectParameters::GetParameterValueFromString (AAX_CParamID id, double* value, const AAX_IString& text) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        double normalized = 0.0;
        // value is written only when the parameter parses the text; otherwise it keeps whatever
        // the caller put there.
        if (! parameter.GetNormalizedValueFromString (AAX_CString (text), &normalized))
            return AAX_ERROR_INVALID_STRING_CONVERSION;
        *value = normalized;
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue (AAX_CParamID id, double value, AAX_IString* text, int32_t maxLength) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        AAX_CString result;
        // On a failed conversion, text is left unwritten.
        if (! parameter.GetStringFromNormalizedValue (value, maxLength, result))
            return AAX_ERROR_INVALID_STRING_CONVERSION;
        *text = result;
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterValueString (AAX_CParamID id, AAX_IString* text, int32_t maxLength) const
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        AAX_CString result;
        // The parameter's own result is not checked, so any known ID answers success.
        parameter.GetValueString (maxLength, &result);
        *text = result;
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue (AAX_CParamID id, double* value) const
{
    return readNormalized (mParameterManager, id, value, &AAX_IParameter::GetNormalizedValue);
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue (AAX_CParamID id, double value)
{
    return writeNormalized (mParameterManager, id, value, &AAX_IParameter::SetNormalizedValue);
}

namespace
{
double effectClampUnit (double v)
{
    // A NaN fails both tests and passes through unchanged.
    return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v);
}

// A relative move: the parameter's normalized value plus `delta`, kept within 0..1, handed to
// `write`; an unknown parameter is answered as the read answers it.
template <typename Write>
AAX_Result moveNormalized (const AAX_CEffectParameters& parameters, AAX_CParamID id, double delta, Write&& write)
{
    double value = 0.0;
    // Reading through the public getter means an unknown ID returns that getter's error and
    // nothing is written.
    const AAX_Result result = parameters.GetParameterNormalizedValue (id, &value);
    if (result != AAX_SUCCESS)
        return result;
    // Example: value 0.8 with delta 0.3 gives 1.1, written as 1.0; 0.2 with delta -0.5 writes 0.0.
    return write (effectClampUnit (value + delta));
}
} // namespace

AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative (AAX_CParamID id, double delta)
{
    return moveNormalized (*this, id, delta, [&] (double value) { return SetParameterNormalizedValue (id, value); });
}

AAX_Result AAX_CEffectParameters::TouchParameter (AAX_CParamID id)
{
    // Touch and release only forward to the parameter's own Touch and Release; an unknown ID gets
    // the invalid-ID error.
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        parameter.Touch();
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::ReleaseParameter (AAX_CParamID id)
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        parameter.Release();
        return AAX_SUCCESS;
    });
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue (AAX_CParamID id, double value, AAX_EUpdateSource)
{
    return withParameter (mParameterManager, id, [&] (auto& parameter) -> AAX_Result {
        // The old value is read before the update so the counter reflects a real change. Example:
        // 0.5 to 0.5 marks the packet dirty but leaves mNumPlugInChanges as it was.
        const double previous = parameter.GetNormalizedValue();
        parameter.UpdateNormalizedValue (value);
        // The dispatcher is marked dirty on every update, changed or not, and its result is what
        // this call returns.
        const AAX_Result result = mPacketDispatcher.SetDirty (id, true);
        if (! (previous == value)) // a NaN on either side counts as a change
            ++mNumPlugInChanges;
        return result;
    });
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedRelative (AAX_CParamID id, double delta)
{
    // Source 0 is passed, so the relative move takes the same dirty-marking and counting path as a
    // direct update.
    return moveNormalized (*this, id, delta, [&] (double value) { return UpdateParameterNormalizedValue (id, value, 0); });
}

AAX_Result AAX_CEffectParameters::ResetFieldData (AAX_CFieldIndex, void* data, uint32_t size) const
{
    // Zeroes size bytes for any field index; null data gets success with nothing done.
    if (data != nullptr)
        std::memset (data, 0, size);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetCustomData (AAX_CTypeID, uint32_t, void*, uint32_t* written) const
{
    *written = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::UpdatePageTable (uint32_t tableType, int32_t tableSize, IACFUnknown*, IACFUnknown* pageTable) const
{
    AAX_VPageTable table (pageTable);
    // The typed overload runs only when the page table object offers the needed interface;
    // otherwise the call succeeds and does nothing.
    if (table.HasInterface())
        return UpdatePageTable (tableType, tableSize, table);
    return AAX_SUCCESS;
}

//==============================================================================
// Chunks.
AAX_Result AAX_CEffectParameters::GetNumberOfChunks (int32_t* count) const
{
    *count = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex (int32_t index, AAX_CTypeID* id) const
{
    // Only index 0 exists, matching the single chunk; any other index gets ID 0 and an error.
    if (index != 0)
    {
        *id = 0;
        return AAX_ERROR_INVALID_CHUNK_INDEX;
    }
    *id = kDefaultChunkID;
    return AAX_SUCCESS;
}

void AAX_CEffectParameters::BuildChunkData() const
{
    // The build starts from an empty parser, so it holds only the current values.
    mChunkParser.Clear();
    int32_t count = 0;
    GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AAX_IParameter* parameter = mParameterManager.GetParameter (i);
        // A null parameter at an in-range index is reported to the host and skipped.
        if (parameter == nullptr)
        {
            AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, "NULL != parameter", 1);
            continue;
        }
        if (mFilteredParameters.count (parameter->Identifier()) != 0)
            continue;
        float f;
        int32_t n;
        bool b;
        double d;
        AAX_CString text;
        // Types are probed in this order, and the first getter that succeeds decides the entry: a
        // float is stored widened to double, a bool as int32 1 or 0, and a parameter answering
        // none of them is left out. SetChunk and CompareActiveChunk probe in the same order, so
        // each reads the kind of entry written here.
        if (parameter->GetValueAsFloat (&f))
            mChunkParser.AddDouble (parameter->Identifier(), (double) f);
        else if (parameter->GetValueAsInt32 (&n))
            mChunkParser.AddInt32 (parameter->Identifier(), n);
        else if (parameter->GetValueAsBool (&b))
            mChunkParser.AddInt32 (parameter->Identifier(), b ? 1 : 0);
        else if (parameter->GetValueAsDouble (&d))
            mChunkParser.AddDouble (parameter->Identifier(), d);
        else if (parameter->GetValueAsString (&text))
            mChunkParser.AddString (parameter->Identifier(), text);
    }
}

AAX_Result AAX_CEffectParameters::GetChunkSize (AAX_CTypeID id, uint32_t* size) const
{
    if (id != kDefaultChunkID)
    {
        *size = 0;
        return AAX_ERROR_INVALID_CHUNK_ID;
    }
    // The lock covers both building and measuring, so another chunk call cannot change the parser
    // between the two.
    const std::lock_guard<std::mutex> guard (mChunkParserLock);
    BuildChunkData();
    // The size is cached for GetChunk, which checks it against a fresh build.
    mChunkSize = mChunkParser.GetChunkDataSize();
    *size = (uint32_t) mChunkSize;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunk (AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    if (id != kDefaultChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const std::lock_guard<std::mutex> guard (mChunkParserLock);
    BuildChunkData();
    // Fails when GetChunkSize was never called (size 0), or when values changed the built size
    // since it was last reported, for example a string parameter that grew.
    if (mChunkSize == 0 || mChunkParser.GetChunkDataSize() != mChunkSize)
        return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = mChunkParser.GetChunkVersion();
    // Zeroing first leaves every byte after the copied name at zero.
    std::memset (chunk->fName, 0, sizeof (chunk->fName));
    std::strncpy ((char*) chunk->fName, "Complete Controls State", 31);
    return mChunkParser.GetChunkData (chunk);
}

AAX_Result AAX_CEffectParameters::SetChunk (AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    if (id != kDefaultChunkID)
        return AAX_ERROR_INVALID_CHUNK_ID;
    const std::lock_guard<std::mutex> guard (mChunkParserLock);
    // Loading the host's chunk replaces what the parser held, so later Find calls read only this
    // chunk.
    mChunkParser.LoadChunk (chunk);
    int32_t count = 0;
    GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        AAX_IParameter* parameter = mParameterManager.GetParameter (i);
        if (parameter == nullptr || mFilteredParameters.count (parameter->Identifier()) != 0)
            continue;
        const char* name = parameter->Identifier();
        float f;
        int32_t n;
        bool b;
        double d;
        AAX_CString text;
        // Probing by the current type picks the kind of entry BuildChunkData wrote. A parameter
        // with no matching entry keeps its value, and the probed values only serve as type tests.
        if (parameter->GetValueAsFloat (&f))
        {
            if (mChunkParser.FindDouble (name, &d))
                parameter->SetValueWithFloat ((float) d);
        }
        else if (parameter->GetValueAsInt32 (&n))
        {
            // FindInt32 writes straight into n, replacing the value just probed.
            if (mChunkParser.FindInt32 (name, &n))
                parameter->SetValueWithInt32 (n);
        }
        else if (parameter->GetValueAsBool (&b))
        {
            if (mChunkParser.FindInt32 (name, &n))
                parameter->SetValueWithBool (n != 0);
        }
        else if (parameter->GetValueAsDouble (&d))
        {
            if (mChunkParser.FindDouble (name, &d))
                parameter->SetValueWithDouble (d);
        }
        else if (parameter->GetValueAsString (&text))
        {
            if (mChunkParser.FindString (name, &text))
                parameter->SetValueWithString (text);
        }
    }
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk (const AAX_SPlugInChunk* chunk, uint8_t* isEqual) const
{
    // A chunk of any other ID is reported as equal, so it never marks state as changed.
    if (chunk->fChunkID != kDefaultChunkID)
    {
        *isEqual = 1;
        return AAX_SUCCESS;
    }
    *isEqual = 0;
    const std::lock_guard<std::mutex> guard (mChunkParserLock);
    mChunkParser.LoadChunk (chunk);
    int32_t count = 0;
    GetNumberOfParameters (&count);
    for (int32_t i = 0; i < count; ++i)
    {
        const AAX_IParameter* parameter = mParameterManager.GetParameter (i);
        if (parameter == nullptr)
        {
            AAX_CHostServices::HandleAssertFailure (__FILE__, __LINE__, "NULL != parameter", 1);
            continue;
        }
        const char* name = parameter->Identifier();
        if (mFilteredParameters.count (name) != 0)
            continue;
        float f;
        int32_t n, stored;
        bool b;
        double d, storedDouble;
        AAX_CString text, storedText;
        if (parameter->GetValueAsFloat (&f))
        {
            // The stored double is narrowed to float before comparing, the reverse of how
            // BuildChunkData widened it.
            if (! mChunkParser.FindDouble (name, &storedDouble) || ! (f == (float) storedDouble))
                return AAX_SUCCESS;
        }
        else if (parameter->GetValueAsInt32 (&n))
        {
            if (! mChunkParser.FindInt32 (name, &stored) || stored != n)
                return AAX_SUCCESS;
        }
        else if (parameter->GetValueAsBool (&b))
        {
            if (! mChunkParser.FindInt32 (name, &stored) || (stored != 0) != b)
                return AAX_SUCCESS;
        }
        else if (parameter->GetValueAsDouble (&d))
        {
            // Doubles are compared at float precision, so differences below float's resolution
            // count as equal: 0.1 and 0.1000000001 match.
            if (! mChunkParser.FindDouble (name, &storedDouble) || ! ((float) d == (float) storedDouble))
                return AAX_SUCCESS;
        }
        else if (parameter->GetValueAsString (&text))
        {
            // A missing entry counts as a difference, as it does for every type above.
            if (! mChunkParser.FindString (name, &storedText) || text != storedText)
                return AAX_SUCCESS;
        }
    }
    *isEqual = 1;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChanges (int32_t* changes) const
{
    // A counter past the signed range is not reported (it would read as negative).
    if (mNumPlugInChanges <= (uint32_t) std::numeric_limits<int32_t>::max())
        *changes = (int32_t) mNumPlugInChanges;
    return AAX_SUCCESS;
}

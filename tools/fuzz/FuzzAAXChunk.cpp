// The default parameter chunk a host hands back: loaded, compared with the current values,
// applied, and written out again, all inside the bytes the chunk's size field promises.
#include "host/aax/AAX_CChunkDataParser.h"
#include "host/aax/AAX_CEffectParameters.h"
#include "host/aax/AAX_CParameter.h"

#include <cstring>
#include <vector>

namespace
{
class FuzzChunkEffect : public AAX_CEffectParameters
{
public:
    AAX_Result EffectInit() override
    {
        const AAX_CLinearTaperDelegate<float, 0> taper (0.0f, 1.0f);
        const AAX_CNumberDisplayDelegate<float, 3u, 0u> display;
        for (const char* id : { "0", "1", "17", "Gain", "MasterBypassID" })
            mParameterManager.AddParameter (new AAX_CParameter<float> (id, AAX_CString (id), 0.5f, taper, display, true));
        return AAX_SUCCESS;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static FuzzChunkEffect* effect = [] {
        auto* made = new FuzzChunkEffect();
        made->AddRef();
        made->Initialize (nullptr);
        return made;
    }();

    // Exactly the record's header and the given bytes: nothing past them may be read.
    std::vector<unsigned char> record ((size_t) kAAXChunkHeaderSize + size);
    if (size > 0)
        std::memcpy (record.data() + kAAXChunkHeaderSize, data, size);
    auto* chunk = reinterpret_cast<AAX_SPlugInChunk*> (record.data());
    chunk->fSize = (int32_t) size;
    chunk->fChunkID = AAX_CEffectParameters::kDefaultChunkID;

    uint8_t equal = 0;
    effect->CompareActiveChunk (chunk, &equal);
    effect->SetChunk (AAX_CEffectParameters::kDefaultChunkID, chunk);

    // Whatever was read writes out again within its own computed size.
    AAX_CChunkDataParser parser;
    parser.LoadChunk (chunk);
    double d;
    int32_t n;
    AAX_CString text;
    for (const auto& entry : parser.Entries())
    {
        parser.FindDouble (entry.name.Get(), &d);
        parser.FindInt32 (entry.name.Get(), &n);
        parser.FindString (entry.name.Get(), &text);
    }
    std::vector<unsigned char> out ((size_t) kAAXChunkHeaderSize + (size_t) parser.GetChunkDataSize());
    parser.GetChunkData (reinterpret_cast<AAX_SPlugInChunk*> (out.data()));
    return 0;
}

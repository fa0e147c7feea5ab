// The default chunk's byte format, its reader on damaged data, and the chunk operations.

#include "AAXTestHost.h"

#include "host/aax/AAX_CChunkDataParser.h"
#include "host/aax/AAX_CEffectParameters.h"
#include "host/aax/AAX_CParameter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// A chunk record whose data area is exactly `data` (AddressSanitizer sees every byte past it).
struct ExactChunk
{
    // Storage is the chunk header followed by exactly the given bytes, so a reader that runs past
    // the data area leaves the vector's allocation; the size field is set apart from the data
    // length so headers can claim more or less than is there.
    explicit ExactChunk (const std::vector<unsigned char>& data, int32_t sizeField)
        : storage ((size_t) kAAXChunkHeaderSize + data.size())
    {
        std::memcpy (storage.data() + kAAXChunkHeaderSize, data.data(), data.size());
        // With a sizeField larger than data.size() the record would claim bytes it does not own,
        // so the damaged-chunk cases pad the data to the field first.
        chunk()->fSize = sizeField;
        // A fixed chunk identifier, the same value the effect tests pass to GetChunk and SetChunk.
        chunk()->fChunkID = 0x656C636B;
    }
    // The usual case: the size field equals the byte count.
    explicit ExactChunk (const std::vector<unsigned char>& data) : ExactChunk (data, (int32_t) data.size()) {}
    AAX_SPlugInChunk* chunk() { return reinterpret_cast<AAX_SPlugInChunk*> (storage.data()); }
    std::vector<unsigned char> storage;
};

// Serialises a parser through a buffer sized by its own GetChunkDataSize and returns only the
// fSize data bytes, so tests compare the data area without the chunk header.
std::vector<unsigned char> writeParser (const AAX_CChunkDataParser& parser)
{
    std::vector<char> buffer = aaxhost::makeChunkBuffer ((uint32_t) parser.GetChunkDataSize());
    // A nonzero result would mean the size the parser reported was not enough for what it wrote.
    EXPECT_EQ (parser.GetChunkData (aaxhost::chunkOf (buffer)), 0);
    const auto* data = (const unsigned char*) aaxhost::chunkOf (buffer)->fData;
    return std::vector<unsigned char> (data, data + aaxhost::chunkOf (buffer)->fSize);
}

TEST (AAXChunkFormat, BytesAndPadding)
{
    AAX_CChunkDataParser gain;
    gain.AddDouble ("Gain", 0.5);
    // "Gain" with its two-byte tag and NUL is 7 bytes, padded with one zero to 8; with the 4-byte
    // header and the 8 value bytes the data is 4 + 8 + 8 = 20 bytes.
    EXPECT_EQ (writeParser (gain), (std::vector<unsigned char> { 1, 1, 1, 1, 0x64, 0x5F, 'G', 'a', 'i', 'n', 0, 0,
                                                                 0x3F, 0xE0, 0, 0, 0, 0, 0, 0 }));

    // Each row gives one entry and its expected total: the 4-byte header, the tagged name with NUL
    // padded to a multiple of 4, then the value (4 bytes for an int32, or the text plus NUL padded
    // to 4).
    const struct
    {
        const char* name;
        const char* text;
        int32_t size;
    } layouts[] = {
        { "a", nullptr, 4 + 4 + 4 },      // "l_a\0": no padding
        { "ab", nullptr, 4 + 8 + 4 },     // "l_ab\0" and 3 zeros
        { "a", "abc", 4 + 4 + 4 },        // a text of 3 takes 4
        { "a", "abcd", 4 + 4 + 8 },       // a text of 4 takes 8
    };
    for (const auto& l : layouts)
    {
        AAX_CChunkDataParser parser;
        if (l.text != nullptr)
            parser.AddString (l.name, AAX_CString (l.text));
        else
            parser.AddInt32 (l.name, -2);
        EXPECT_EQ (parser.GetChunkDataSize(), l.size) << l.name;
        // Each layout must also round-trip: the written bytes, loaded through an ExactChunk, give
        // back the same value under the same name.
        const auto bytes = writeParser (parser);
        ASSERT_EQ ((int32_t) bytes.size(), l.size);
        AAX_CChunkDataParser back;
        ExactChunk exact (bytes);
        back.LoadChunk (exact.chunk());
        int32_t n = 0;
        AAX_CString t;
        if (l.text != nullptr)
        {
            EXPECT_TRUE (back.FindString (l.name, &t));
            EXPECT_STREQ (t.Get(), l.text);
        }
        else
        {
            EXPECT_TRUE (back.FindInt32 (l.name, &n));
            EXPECT_EQ (n, -2);
        }
    }
    // An empty parser still writes its 4-byte header.
    EXPECT_EQ (AAX_CChunkDataParser().GetChunkDataSize(), 4);
}

TEST (AAXChunkFormat, TypesAndNameSearch)
{
    // An "s_" and an "f_" entry load with their own types: the double and int finders skip them.
    const std::vector<unsigned char> bytes { 1, 1, 1, 1, 's', '_', 'x', 0, 0x12, 0x34, 0, 0, 'f', '_', 'y', 0, 0x3F, 0x80, 0, 0,
                                             'd', '_', 'x', 0, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0 };
    AAX_CChunkDataParser parser;
    ExactChunk exact (bytes);
    parser.LoadChunk (exact.chunk());
    ASSERT_EQ (parser.Entries().size(), 3u);
    // The 16-bit entry still occupies 4 bytes: 0x12 and 0x34 form the value and the two zeros pad
    // it, so value reads 0x1234.
    EXPECT_EQ (parser.Entries()[0].type, 4);
    EXPECT_EQ (parser.Entries()[0].value, 0x1234u);
    EXPECT_EQ (parser.Entries()[1].type, 1);
    double d = 0;
    int32_t n = 0;
    EXPECT_FALSE (parser.FindInt32 ("x", &n)) << "the first x is the 16-bit one: the search stops there";
    EXPECT_TRUE (parser.FindDouble ("x", &d)) << "the next search starts after the last found entry";
    EXPECT_EQ (d, 1.0);
    // "y" exists only as the float entry, so the double finder does not take it.
    EXPECT_FALSE (parser.FindDouble ("y", &d));
}

// Damaged chunks load what lies wholly inside the size field and read nothing past it.
TEST (AAXChunkFormat, DamagedChunksStayInBounds)
{
    // Every case but "other header" starts with this 4-byte header, which on its own is a valid,
    // empty chunk.
    const std::vector<unsigned char> header { 1, 1, 1, 1 };
    auto with = [&header] (std::vector<unsigned char> tail) {
        auto all = header;
        all.insert (all.end(), tail.begin(), tail.end());
        return all;
    };
    // For example "good entry then cut" is 18 bytes: the header, a complete 8-byte "l_a" entry,
    // then a second name with only 2 of its 4 value bytes, so one entry survives; "unknown tag
    // then end" keeps its one entry although no value follows it.
    const struct
    {
        const char* what;
        std::vector<unsigned char> data;
        int32_t sizeField;
        // The number of entries the parser must keep from the bytes inside the size field.
        size_t entries;
    } cases[] = {
        { "header only", header, 4, 0 },
        { "size 3", header, 3, 0 },
        { "negative size", with ({ 'd', '_', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0 }), -16, 0 },
        { "other header", { 1, 2, 1, 1, 'd', '_', 'a', 0 }, 8, 0 },
        { "name without NUL", with ({ 'd', '_', 'a', 'b', 'c', 'd', 'e', 'f' }), 12, 0 },
        { "double past the size", with ({ 'd', '_', 'a', 0, 0x3F, 0xF0, 0, 0 }), 8 + 4, 0 },
        { "text without NUL", with ({ 'r', '_', 'a', 0, 'x', 'y', 'z', 'w' }), 12, 0 },
        { "text at the end", with ({ 'r', '_', 'a', 0 }), 8, 0 },
        { "unknown tag then end", with ({ 'q', '_', 'a', 0 }), 8, 1 },
        { "good entry then cut", with ({ 'l', '_', 'a', 0, 0, 0, 0, 5, 'l', '_', 'b', 0, 0, 0 }), 18, 1 },
        { "size field larger than the data's first entry", with ({ 'l', '_', 'a', 0, 0, 0, 0, 5 }), 12, 1 },
    };
    for (const auto& c : cases)
    {
        // The storage is exactly as long as the size field promises (or the data, if shorter).
        std::vector<unsigned char> data = c.data;
        // Only a size field larger than the data grows the storage, with zeros; a negative or
        // smaller field leaves the bytes as they are, so the reader has to stop at the field, not
        // at the storage end.
        if (c.sizeField > (int32_t) data.size())
            data.resize ((size_t) c.sizeField, 0);
        ExactChunk exact (data, c.sizeField);
        AAX_CChunkDataParser parser;
        parser.LoadChunk (exact.chunk());
        EXPECT_EQ (parser.Entries().size(), c.entries) << c.what;
    }
}

//==============================================================================
class ChunkEffect : public AAX_CEffectParameters
{
public:
    // Three float parameters with a 0..1 linear taper and three decimals; the chunk tests expect
    // only Gain and Tone in the chunk, with MasterBypassID left out.
    AAX_Result EffectInit() override
    {
        const AAX_CLinearTaperDelegate<float, 0> taper (0.0f, 1.0f);
        const AAX_CNumberDisplayDelegate<float, 3u, 0u> display;
        for (const char* id : { "Gain", "Tone", "MasterBypassID" })
            mParameterManager.AddParameter (new AAX_CParameter<float> (id, AAX_CString (id), 0.5f, taper, display, true));
        return 0;
    }
};

// The chunk effect on our host's context, for one test.
struct AAXChunkOperations : ::testing::Test
{
    // The effect gets one reference here, which the Release in the destructor balances.
    AAXChunkOperations() : context (new aaxhost::Context (aaxhost::Versions(), log)), effect (new ChunkEffect())
    {
        effect->AddRef();
    }
    // Initialize runs in SetUp rather than in the constructor because a gtest ASSERT can only
    // return from a void function.
    void SetUp() override { ASSERT_EQ (effect->Initialize (static_cast<AAX_IACFController_V3*> (context)), 0); }
    ~AAXChunkOperations() override
    {
        // Teardown goes effect first, then the context it was initialised with.
        effect->Uninitialize();
        effect->Release();
        context->release();
    }

    aaxhost::Log log;
    aaxhost::Context* context;
    ChunkEffect* effect;
};

TEST_F (AAXChunkOperations, SaveCompareAndRestore)
{

    AAX_CTypeID id = 1;
    // The only chunk index is 0; asking for 1 fails and zeroes the output identifier.
    EXPECT_EQ (effect->GetChunkIDFromIndex (1, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ (id, 0u);
    std::vector<char> early = aaxhost::makeChunkBuffer (64);
    // Before any GetChunkSize call, GetChunk refuses even a 64-byte buffer with a size error.
    EXPECT_EQ (effect->GetChunk (0x656C636B, aaxhost::chunkOf (early)), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    uint32_t size = 0;
    // An identifier other than the effect's own chunk identifier is refused.
    EXPECT_EQ (effect->GetChunkSize (0x6A756365, &size), AAX_ERROR_INVALID_CHUNK_ID);

    ASSERT_EQ (effect->GetChunkSize (0x656C636B, &size), 0);
    // Each double entry takes 16 bytes, an 8-byte padded name field and 8 value bytes, so 4 + 2 ×
    // 16 = 36.
    EXPECT_EQ (size, 4u + 2u * 16u) << "Gain and Tone as doubles; the bypass is filtered";
    std::vector<char> saved = aaxhost::makeChunkBuffer (size);
    ASSERT_EQ (effect->GetChunk (0x656C636B, aaxhost::chunkOf (saved)), 0);
    // The identifier is set by hand so that the compare and set calls below see a chunk of the
    // effect's own identifier.
    aaxhost::chunkOf (saved)->fChunkID = 0x656C636B;
    EXPECT_EQ (aaxhost::chunkOf (saved)->fVersion, -1);
    EXPECT_STREQ ((const char*) aaxhost::chunkOf (saved)->fName, "Complete Controls State");

    uint8_t equal = 0;
    EXPECT_EQ (effect->CompareActiveChunk (aaxhost::chunkOf (saved), &equal), 0);
    EXPECT_EQ (equal, 1);
    effect->SetParameterNormalizedValue ("Gain", 0.9);
    // The set is only a request; confirmRequests applies it before the compare.
    context->confirmRequests (effect);
    effect->CompareActiveChunk (aaxhost::chunkOf (saved), &equal);
    EXPECT_EQ (equal, 0);
    // SetChunk also goes through requests, so the restored values count only after the next
    // confirmation.
    EXPECT_EQ (effect->SetChunk (0x656C636B, aaxhost::chunkOf (saved)), 0);
    context->confirmRequests (effect);
    effect->CompareActiveChunk (aaxhost::chunkOf (saved), &equal);
    EXPECT_EQ (equal, 1);

    // A chunk of another identifier counts as equal; a damaged one changes nothing.
    aaxhost::chunkOf (saved)->fChunkID = 0x11111111;
    effect->CompareActiveChunk (aaxhost::chunkOf (saved), &equal);
    EXPECT_EQ (equal, 1);
    // Its header bytes do not match, so no entries load and SetChunk succeeds without moving Tone.
    ExactChunk damaged ({ 9, 9, 9, 9 });
    effect->SetParameterNormalizedValue ("Tone", 0.1);
    context->confirmRequests (effect);
    EXPECT_EQ (effect->SetChunk (0x656C636B, damaged.chunk()), 0);
    double tone = 0;
    effect->GetParameterNormalizedValue ("Tone", &tone);
    EXPECT_FLOAT_EQ ((float) tone, 0.1f);
    // Compared against the damaged chunk, the state reports a difference rather than being treated
    // as equal.
    effect->CompareActiveChunk (damaged.chunk(), &equal);
    EXPECT_EQ (equal, 0);

    // A chunk naming only some parameters changes only those.
    AAX_CChunkDataParser partial;
    partial.AddDouble ("Gain", 0.25);
    // Built from a separate parser, this chunk carries only Gain, so Tone keeps its 0.1.
    std::vector<char> partialChunk = aaxhost::makeChunkBuffer ((uint32_t) partial.GetChunkDataSize());
    partial.GetChunkData (aaxhost::chunkOf (partialChunk));
    effect->SetChunk (0x656C636B, aaxhost::chunkOf (partialChunk));
    context->confirmRequests (effect);
    double gain = 0;
    effect->GetParameterNormalizedValue ("Gain", &gain);
    effect->GetParameterNormalizedValue ("Tone", &tone);
    EXPECT_FLOAT_EQ ((float) gain, 0.25f);
    EXPECT_FLOAT_EQ ((float) tone, 0.1f);

}
// Hosts save, compare and restore chunks from different threads; the operations share one parser.
TEST_F (AAXChunkOperations, ConcurrentChunkOperationsShareTheParserSafely)
{
    uint32_t size = 0;
    // The size is measured once, before the threads start; every saver call must report the same
    // value.
    effect->GetChunkSize (0x656C636B, &size);
    std::vector<char> saved = aaxhost::makeChunkBuffer (size);
    ASSERT_EQ (effect->GetChunk (0x656C636B, aaxhost::chunkOf (saved)), 0);
    aaxhost::chunkOf (saved)->fChunkID = 0x656C636B;

    std::atomic<int> failures { 0 };
    // Each saver asks for the size and writes into a 64-byte buffer, larger than the 36 bytes
    // needed; a size that differs from the first counts as a failure.
    auto saver = [&] {
        for (int i = 0; i < 300; ++i)
        {
            uint32_t n = 0;
            std::vector<char> buffer = aaxhost::makeChunkBuffer (64);
            if (effect->GetChunkSize (0x656C636B, &n) != 0 || n != size)
                ++failures;
            effect->GetChunk (0x656C636B, aaxhost::chunkOf (buffer));
        }
    };
    // Each loader restores the saved chunk and compares against it while savers write; equal is
    // not checked, since values can move between the two calls.
    auto loader = [&] {
        for (int i = 0; i < 300; ++i)
        {
            uint8_t equal = 0;
            effect->SetChunk (0x656C636B, aaxhost::chunkOf (saved));
            effect->CompareActiveChunk (aaxhost::chunkOf (saved), &equal);
        }
    };
    // Two savers and two loaders run at once, 300 rounds each.
    std::thread a (saver), b (loader), c (saver), d (loader);
    a.join();
    b.join();
    c.join();
    d.join();
    // Only the size check is counted here; a data race shows up as a crash or a sanitizer report
    // instead.
    EXPECT_EQ (failures.load(), 0);
}
} // namespace

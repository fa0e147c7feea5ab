#include "TabTestSupport.h"

#include "tab/VKGPXReader.h"

using namespace TabTest;

namespace
{
// The stream after "BCFZ": the announced length, then the tokens.
std::vector<uint8_t> compressed (uint32_t announced, const BitWriter& tokens)
{
    std::vector<uint8_t> out;
    for (int i = 0; i < 4; ++i)
        out.push_back ((uint8_t) (announced >> (8 * i)));
    const auto bits = tokens.bytes();
    out.insert (out.end(), bits.begin(), bits.end());
    return out;
}

std::string unpacked (const std::vector<uint8_t>& stream)
{
    VKTabByteStream in (stream.data(), stream.size());
    const auto data = VKGPXReader (false).unpack (in);
    return std::string (data.begin(), data.end());
}

std::string documentOf (const std::vector<uint8_t>& file)
{
    VKTabByteStream in (file.data(), file.size());
    const auto block = VKGPXReader (false).readContainer (in);
    return block.toString().toStdString();
}

std::vector<uint8_t> filled (size_t size, char c)
{
    return std::vector<uint8_t> (size, (uint8_t) c);
}

const uint8_t ab[] = { 'a', 'b', 'c', 'd' };
} // namespace

TEST (GpxContainer, CompressedTokens)
{
    struct Case { const char* what; uint32_t announced; std::function<void (BitWriter&)> tokens; std::string expected; };
    const Case cases[] = {
        { "a back-reference of width 0 takes 5 bits and adds nothing", 10,
          [] (BitWriter& w) { w.backReference (0, 0, 0); w.literals (ab, 2); }, "ab" },
        { "a literal token of no bytes takes 3 bits and adds nothing", 10,
          [] (BitWriter& w) { w.literals (ab, 0); w.literals (ab, 1); }, "a" },
        { "a back-reference copies at most its offset", 10,
          [] (BitWriter& w) { w.literals (ab, 2); w.backReference (3, 1, 5); }, "abb" },
        { "a back-reference further back", 10,
          [] (BitWriter& w) { w.literals (ab, 3); w.backReference (2, 3, 2); }, "abcab" },
        { "the announced length ends the reading between tokens", 2,
          [] (BitWriter& w) { w.literals (ab, 2); w.literals (ab + 2, 2); }, "ab" },
        { "the last token may carry past the announced length", 1,
          [] (BitWriter& w) { w.literals (ab, 3); }, "abc" },
        { "a stream that ends inside a token keeps what it has", 100,
          [] (BitWriter& w) { w.literals (ab, 2); w.bit (0); w.bitsLowFirst (3, 2); w.bitsHighFirst ('x', 8); }, "abx" },
    };
    for (const auto& c : cases)
    {
        BitWriter w;
        c.tokens (w);
        EXPECT_EQ (unpacked (compressed (c.announced, w)), c.expected) << c.what;
    }
}

TEST (GpxContainer, CompressedStreamsThatCannotBeSound)
{
    // A back-reference before the start of the data.
    BitWriter before;
    before.literals (ab, 1);
    before.backReference (3, 2, 1);
    EXPECT_THROW (unpacked (compressed (10, before)), VKTabReadFailure);

    // Four gibibytes announced by a short stream: read, ending with the stream.
    BitWriter shortStream;
    shortStream.literals (ab, 3);
    EXPECT_EQ (unpacked (compressed (0xFFFFFFFF, shortStream)), "abc");

    // ... and a stream that keeps doubling what it has stops at the cap on unpacked data.
    BitWriter doubling;
    doubling.literals (ab, 1);
    for (uint32_t size = 1; size < (1u << 15); size *= 2)
        doubling.backReference (15, size, size);
    for (int i = 0; i < 3000; ++i)
        doubling.backReference (15, 32767, 32767);
    EXPECT_THROW (unpacked (compressed (0xFFFFFFFF, doubling)), VKTabReadFailure);
}

TEST (GpxContainer, SectorScans)
{
    const auto text = [] (size_t size, char c) { return filled (size, c); };

    // 5000 bytes in sectors 3 and 4: all of sector 3 and 904 bytes of sector 4; the scan goes
    // on at sector 5, where a later entry of the same name wins.
    {
        BcfsBuilder b;
        b.entry (1, 2, "score.gpif", 5000, { 3, 4 });
        const auto first = text (4096, 'x'), second = text (4096, 'y');
        b.sectorData (3, first.data(), first.size());
        b.sectorData (4, second.data(), second.size());
        const auto one = documentOf (b.build());
        EXPECT_EQ (one, std::string (4096, 'x') + std::string (904, 'y'));

        b.entry (5, 2, "score.gpif", 3, { 6 });
        b.sectorData (6, "new", 3);
        EXPECT_EQ (documentOf (b.build()), "new");
    }

    // Names are compared exactly.
    {
        BcfsBuilder b;
        b.entry (1, 2, "Score.gpif", 3, { 2 });
        b.sectorData (2, "abc", 3);
        EXPECT_EQ (documentOf (b.build()), "");
    }

    // An entry at sector 1 with its data in sectors 7 and 8: the scan goes on at sector 9, so an
    // entry in sector 2 is never looked at. Folders and other types are passed over.
    {
        BcfsBuilder b;
        b.entry (1, 2, "misc.xml", 8000, { 7, 8 });
        b.entry (2, 2, "score.gpif", 3, { 3 });
        b.sectorData (3, "old", 3);
        b.entry (9, 1, "folder", 0, {});
        b.entry (10, 2, "score.gpif", 3, { 11 });
        b.sectorData (11, "new", 3);
        EXPECT_EQ (documentOf (b.build()), "new");
    }

    // Too short to hold an entry: nothing.
    EXPECT_EQ (documentOf ({ 'B', 'C', 'F', 'S', 0, 0 }), "");
}

TEST (GpxContainer, ContainersThatCannotBeSoundAreRejected)
{
    struct Case { const char* what; std::function<void (BcfsBuilder&)> build; bool wholeLastSector; };
    const Case cases[] = {
        { "a sector beyond the data", [] (BcfsBuilder& b) { b.entry (1, 2, "score.gpif", 3, { 50 }); }, true },
        { "a negative sector", [] (BcfsBuilder& b) { b.entry (1, 2, "misc.xml", 3, { -2 }); }, true },
        { "a sector partly beyond the data",
          [] (BcfsBuilder& b) { b.entry (1, 2, "score.gpif", 4000, { 2 }); b.sectorData (2, "abc", 3); }, false },
        { "data at or before its entry", [] (BcfsBuilder& b) { b.entry (3, 2, "misc.xml", 3, { 2 }); }, true },
        { "a sector list without its end",
          [] (BcfsBuilder& b)
          {
              std::vector<uint8_t> sector (BcfsBuilder::sectorSize, 1);
              std::fill (sector.begin(), sector.begin() + 0x94, 0);
              sector[0] = 2;
              b.sectorData (1, sector.data(), sector.size());
          }, false },
    };
    for (const auto& c : cases)
    {
        BcfsBuilder b;
        c.build (b);
        const auto file = b.build (c.wholeLastSector);
        VKTabByteStream in (file.data(), file.size());
        EXPECT_THROW (VKGPXReader (false).readContainer (in), VKTabReadFailure) << c.what;
        // And through the file reader: a failure with its reason, never an exception.
        const auto r = read (file, "/x.gpx");
        EXPECT_FALSE (r) << c.what;
        EXPECT_TRUE (r.error.startsWith ("load tab failed")) << r.error;
    }
}

TEST (GpxContainer, WrittenContainersReadBack)
{
    const juce::String document ("<GPIF><Score><Title>Round trip</Title></Score></GPIF>");
    for (const bool compress : { false, true })
    {
        const auto file = makeGpx (document, compress);
        EXPECT_EQ (documentOf (file), document.toStdString());
        const auto r = read (file, "/x.gpx");
        ASSERT_TRUE (r) << r.error;
        EXPECT_EQ (VKTabShownText (r.song->title), "Round trip");
    }
    // The compressor finds repeats: a repetitive document packs well below its size.
    const auto big = juce::String::repeatedString ("<Note id=\"1\"><Fret>3</Fret></Note>", 200);
    EXPECT_LT (makeGpx ("<a>" + big + "</a>", true).size(), (size_t) big.length() / 4);
    EXPECT_EQ (documentOf (makeGpx ("<a>" + big + "</a>", true)), ("<a>" + big + "</a>").toStdString());
}

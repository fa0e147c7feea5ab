// Damaged files end the reading cleanly: each fixture cut short and copies with bytes changed at
// fixed random places read or fail, never crash (the sanitizer pass checks every read for
// overruns and undefined behaviour).

#include "TabTestSupport.h"

#include "tab/VKGPXReader.h"

using namespace TabTest;

namespace
{
std::vector<uint8_t> bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    const auto* p = static_cast<const uint8_t*> (block.getData());
    return std::vector<uint8_t> (p, p + block.getSize());
}

juce::MemoryBlock scoreDocument (const std::vector<uint8_t>& gpx)
{
    VKTabByteStream in (gpx.data(), gpx.size());
    return VKGPXReader (false).readContainer (in);
}

// Copies of the bytes with one to eight bytes changed, the same copies on every run.
template <typename Read>
void flipBytes (const std::vector<uint8_t>& bytes, int copies, int64_t seed, Read read)
{
    juce::Random random (seed);
    for (int i = 0; i < copies; ++i)
    {
        auto copy = bytes;
        for (int n = 1 + random.nextInt (8); --n >= 0;)
            copy[(size_t) random.nextInt ((int) copy.size())] = (uint8_t) random.nextInt (256);
        read (copy);
    }
}
} // namespace

// One test per fixture, so that the test runner spreads them over the cores.
class TabPrefixes : public ::testing::TestWithParam<std::string>
{
};

TEST_P (TabPrefixes, CutShortEndsCleanly)
{
    const auto file = fixtureFolder().getChildFile (GetParam());
    const auto bytes = bytesOf (file);
    ASSERT_FALSE (bytes.empty()) << file.getFullPathName();
    const auto name = "/tabs/" + file.getFileName();

    // Each cut reads everything before it, so the cuts come at every byte of the first
    // kilobytes, where the file's headers are, and every 61 bytes after them: the sanitizer pass
    // would take minutes over every byte of the larger files. GRW_TAB_EVERY_PREFIX=1 cuts at
    // every byte, for a check by hand after the readers change.
    const bool everyByte = juce::SystemStats::getEnvironmentVariable ("GRW_TAB_EVERY_PREFIX", {}) == "1";
    const auto cuts = [everyByte] (size_t size, size_t dense, auto read)
    {
        for (size_t length = 0; length < size; length += (everyByte || length < dense) ? 1 : 61)
            read (length);
    };
    cuts (bytes.size(), 4096, [&] (size_t length) { VKTabFileReader::readData (bytes.data(), length, name); });
    EXPECT_TRUE (VKTabFileReader::readData (bytes.data(), bytes.size(), name));

    // A GPX file's unpacked container, cut through its first entries and then throughout.
    if (file.hasFileExtension ("gpx"))
    {
        VKTabByteStream in (bytes.data() + 4, bytes.size() - 4);
        auto plain = VKGPXReader (false).unpack (in);
        plain.erase (plain.begin(), plain.begin() + 4);
        cuts (plain.size(), 3 * 4096, [&] (size_t length)
        {
            try
            {
                VKGPXReader (false).readUncompressedBuffer (std::vector<uint8_t> (plain.begin(), plain.begin() + (std::ptrdiff_t) length));
            }
            catch (const VKTabReadFailure&)
            {
            }
        });
    }
}

INSTANTIATE_TEST_SUITE_P (Fixtures, TabPrefixes, ::testing::ValuesIn ([]
{
    std::vector<std::string> names;
    for (const auto& f : fixtureFolder().findChildFiles (juce::File::findFiles, false, "*.gp3;*.gp4;*.gp5;*.gpx"))
        names.push_back (f.getFileName().toStdString());
    std::sort (names.begin(), names.end());
    return names;
}()), [] (const ::testing::TestParamInfo<std::string>& info)
{
    std::string name;
    for (const char c : info.param)
        name += std::isalnum ((unsigned char) c) ? c : '_';
    return name;
});

TEST (TabRobustness, ScoreDocumentPrefixesEndCleanly)
{
    for (const auto& file : fixtureFolder().findChildFiles (juce::File::findFiles, false, "*.gpx"))
    {
        const auto document = scoreDocument (bytesOf (file));
        ASSERT_GT (document.getSize(), 0u) << file.getFileName();
        // Cut at many places, the first kilobyte at every byte.
        for (size_t length = 0; length < document.getSize(); length += length < 1024 ? 1 : 97)
        {
            VKTabSong song;
            EXPECT_FALSE (VKGPXReader (false).parseSong (juce::MemoryBlock (document.getData(), length), song)) << length;
        }
    }
}

TEST (TabRobustness, ChangedBytesReadOrFailWithAReason)
{
    int64_t seed = 1;
    for (const auto& file : fixtureFolder().findChildFiles (juce::File::findFiles, false, "*.gp3;*.gp4;*.gp5;*.gpx"))
    {
        const auto bytes = bytesOf (file);
        const auto name = "/tabs/" + file.getFileName();
        flipBytes (bytes, 100, seed++, [&] (const std::vector<uint8_t>& copy)
        {
            const auto r = VKTabFileReader::readData (copy.data(), copy.size(), name);
            EXPECT_EQ (r.song == nullptr, r.error.isNotEmpty()) << name << ": " << r.error;
        });

        if (file.hasFileExtension ("gpx"))
        {
            const auto document = scoreDocument (bytes);
            const auto* p = static_cast<const uint8_t*> (document.getData());
            flipBytes (std::vector<uint8_t> (p, p + document.getSize()), 40, seed++, [&] (const std::vector<uint8_t>& copy)
            {
                // A document that is no longer well-formed leaves the song empty; one that reads
                // but cannot be linked says why.
                VKTabSong song;
                try
                {
                    if (! VKGPXReader (false).parseSong (juce::MemoryBlock (copy.data(), copy.size()), song))
                    {
                        EXPECT_TRUE (song.tracks.empty()) << name;
                    }
                }
                catch (const VKTabReadFailure& failure)
                {
                    EXPECT_TRUE (failure.reason.isNotEmpty()) << name;
                }
            });
        }
    }
}

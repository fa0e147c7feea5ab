// Damaged files end the reading cleanly: each file cut short and copies with bytes changed at
// fixed random places read or fail, never crash (the sanitizer pass checks every read for
// overruns and undefined behaviour). The files are the project's own sample songs and, when the
// Guitar Pro collection lies beside the project (GRW_FIXTURES_DIR), its real files too.

#include "SampleSongs.h"
#include "TabTestSupport.h"

#include "tab/VKGPXReader.h"

#include <cstring>
#include <map>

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

// Every file by name: the sample songs, then the collection's files when it is there.
const std::map<std::string, std::vector<uint8_t>>& inputs()
{
    static const auto files = []
    {
        std::map<std::string, std::vector<uint8_t>> all;
        for (auto& sample : GrwTabWriter::sampleFiles())
            all["sample:" + sample.name.toStdString()] = std::move (sample.bytes);
        for (const auto& f : fixtureFolder().findChildFiles (juce::File::findFiles, false, "*.gp3;*.gp4;*.gp5;*.gpx"))
            all[f.getFileName().toStdString()] = bytesOf (f);
        return all;
    }();
    return files;
}

bool isGpx (const std::string& name)
{
    return juce::String (name).endsWithIgnoreCase (".gpx");
}

// The path a file of that name is read under.
juce::String pathOf (const std::string& name)
{
    const juce::String text (name);
    return "/tabs/" + (text.startsWith ("sample:") ? text.fromFirstOccurrenceOf ("sample:", false, false) : text);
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

// One test per file, so that the test runner spreads them over the cores.
class TabPrefixes : public ::testing::TestWithParam<std::string>
{
};

TEST_P (TabPrefixes, CutShortEndsCleanly)
{
    const auto& bytes = inputs().at (GetParam());
    ASSERT_FALSE (bytes.empty()) << GetParam();
    const auto name = pathOf (GetParam());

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

    // A compressed GPX file's unpacked container, cut through its first entries and then
    // throughout.
    if (isGpx (GetParam()) && bytes.size() > 4 && std::memcmp (bytes.data(), "BCFZ", 4) == 0)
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

INSTANTIATE_TEST_SUITE_P (Files, TabPrefixes, ::testing::ValuesIn ([]
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : inputs())
        names.push_back (name);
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
    for (const auto& [file, bytes] : inputs())
    {
        if (! isGpx (file))
            continue;
        const auto document = scoreDocument (bytes);
        ASSERT_GT (document.getSize(), 0u) << file;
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
    for (const auto& [file, bytes] : inputs())
    {
        const auto name = pathOf (file);
        flipBytes (bytes, 100, seed++, [&] (const std::vector<uint8_t>& copy)
        {
            const auto r = VKTabFileReader::readData (copy.data(), copy.size(), name);
            EXPECT_EQ (r.song == nullptr, r.error.isNotEmpty()) << name << ": " << r.error;
        });

        if (isGpx (file))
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

#include "EngineTestSupport.h"
#include "engine/VKLibraryDescriptor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace
{
constexpr int openStrings[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
const juce::String dbName ("GRWBg");

// The generator is built next to the render tool.
juce::File generator()
{
    return juce::File (GRW_RENDER_TOOL).getParentDirectory().getChildFile ("gen-demo-library/grw-gen-library");
}

// Fundamental by normalised autocorrelation, searched well around the expected period so that
// a wrong pitch or an octave slip shows.
double fundamental (const std::vector<float>& x, double expected)
{
    const double period = 44100.0 / expected;
    const int lo = (int) (period * 0.55), hi = (int) (period * 1.8) + 2;
    const int n = (int) x.size() - hi - 1;
    std::vector<double> r ((size_t) hi + 2, 0.0);
    for (int lag = lo - 1; lag <= hi + 1; ++lag)
    {
        double acc = 0.0, e0 = 0.0, e1 = 0.0;
        for (int i = 0; i < n; ++i)
        {
            acc += (double) x[(size_t) i] * x[(size_t) (i + lag)];
            e0 += (double) x[(size_t) i] * x[(size_t) i];
            e1 += (double) x[(size_t) (i + lag)] * x[(size_t) (i + lag)];
        }
        r[(size_t) lag] = acc / std::sqrt (e0 * e1 + 1e-30);
    }
    int best = lo;
    for (int lag = lo; lag <= hi; ++lag)
        if (r[(size_t) lag] > r[(size_t) best])
            best = lag;
    const double a = r[(size_t) best - 1], b = r[(size_t) best], c = r[(size_t) best + 1];
    const double shift = (a - 2 * b + c) != 0.0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
    return 44100.0 / (best + shift);
}

struct DemoLibrary : ::testing::Test
{
    static void SetUpTestSuite()
    {
        folder = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("grw-demo-library-" + juce::String ((int) ::getpid())));
        folder->deleteRecursively();
        juce::ChildProcess tool;
        ASSERT_TRUE (generator().existsAsFile()) << "build grw-gen-library first";
        ASSERT_TRUE (tool.start (juce::StringArray { generator().getFullPathName(), "--out", folder->getFullPathName() }));
        tool.waitForProcessToFinish (120000);
        ASSERT_EQ (tool.getExitCode(), 0u) << tool.readAllProcessOutput();
    }

    static void TearDownTestSuite()
    {
        folder->deleteRecursively();
        delete folder;
        folder = nullptr;
    }

    static juce::File* folder;
};

juce::File* DemoLibrary::folder = nullptr;
} // namespace

TEST_F (DemoLibrary, IsSmallAndDeclaresEveryGroupCodeWithPlayableNotes)
{
    int64_t bytes = 0;
    for (auto& f : folder->findChildFiles (juce::File::findFiles, false))
        bytes += f.getSize();
    EXPECT_LT (bytes, 100LL * 1024 * 1024);

    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    ASSERT_EQ (rig.pool.addDB (folder->getChildFile (VKLibraryDescriptor::fileNameFor (dbName)).getFullPathName(), dbName, 0,
                               &rig.instrument, folder->getFullPathName()),
               0);

    // String codes: nine per articulation, string s taking the highest code minus s; every fret.
    const int articulationTops[] = { 9, 18, 27, 36, 45, 54, 63, 72, 82, 94, 105, 115, 129, 138, 147 };
    const int effects[] = { 0, 73, 83, 84, 85, 95, 96, 106, 116, 117, 118, 119, 120, 148, 149 };
    std::vector<bool> covered (150, false);
    const int threshold = 63;
    for (int top : articulationTops)
        for (int s = 0; s < 9; ++s)
            for (int fret = 0; fret <= 24; ++fret)
                for (int velocity : { 1, 127 })
                {
                    VKGroup* g = nullptr;
                    int counter = 0;
                    auto* sample = rig.pool.findSample (dbName, top - s, openStrings[s] + fret, velocity, &threshold, 1, g, 0,
                                                        counter, false, nullptr, -1);
                    ASSERT_NE (sample, nullptr) << "code " << top - s << " fret " << fret;
                    EXPECT_EQ (sample->sampleInfo.rootNote, openStrings[s] + fret);
                    covered[(size_t) (top - s)] = true;
                }
    for (int code : effects)
    {
        VKGroup* g = nullptr;
        int counter = 0;
        EXPECT_NE (rig.pool.findSample (dbName, code, 0, 100, &threshold, 1, g, 0, counter, false, nullptr, -1), nullptr) << code;
        covered[(size_t) code] = true;
    }
    EXPECT_EQ (std::count (covered.begin(), covered.end(), true), 150);

    // The sustain layers and round-robin variants are different recordings.
    VKGroup* g = nullptr;
    int counter = 0;
    auto* loud1 = rig.pool.findSample (dbName, 138, 40, 127, &threshold, 1, g, 0, counter, false, nullptr, -1);
    auto* loud2 = rig.pool.findSample (dbName, 138, 40, 127, &threshold, 1, g, 0, counter, false, nullptr, -1);
    auto* soft = rig.pool.findSample (dbName, 138, 40, 20, &threshold, 1, g, 0, counter, false, nullptr, -1);
    ASSERT_TRUE (loud1 && loud2 && soft);
    EXPECT_NE (loud1->memoryBlock, loud2->memoryBlock);
    EXPECT_NE (loud1->memoryBlock, soft->memoryBlock);

    rig.pool.removeDB (dbName);
}

TEST_F (DemoLibrary, EveryStringSoundsAtItsPitchThroughTheInstrument)
{
    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    ASSERT_EQ (rig.pool.addDB (folder->getChildFile (VKLibraryDescriptor::fileNameFor (dbName)).getFullPathName(), dbName, 0,
                               &rig.instrument, folder->getFullPathName()),
               0);

    for (int s = 0; s < 9; ++s)
        for (int fret : { 0, 7, 19 })
        {
            const int note = openStrings[s] + fret;
            rig.control.sampleGroup = 138 - s; // sustain
            rig.queue (0, 0x90, note, 110);
            std::vector<float> out;
            for (int chunk = 0; chunk < 16; ++chunk)
            {
                rig.render (512);
                out.insert (out.end(), rig.left.begin(), rig.left.begin() + 512);
            }
            rig.queue (0, 0x80, note, 0);
            for (int chunk = 0; chunk < 40; ++chunk)
                rig.render (512);

            float peak = 0.0f;
            for (auto v : out)
                peak = std::max (peak, std::abs (v));
            EXPECT_GT (peak, 0.05f) << "string " << s << " fret " << fret;

            // Skip the pick transient.
            const std::vector<float> steady (out.begin() + 2048, out.end());
            const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            EXPECT_NEAR (fundamental (steady, expected) / expected, 1.0, 0.01) << "string " << s << " fret " << fret;
        }
    rig.pool.removeDB (dbName);
}

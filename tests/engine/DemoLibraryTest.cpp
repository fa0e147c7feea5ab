#include "EngineTestSupport.h"
#include "engine/GRWConfigurator.h"
#include "engine/VKLibraryDescriptor.h"
#include "params/KORParameterTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>

namespace
{
constexpr int openStrings[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
constexpr double rate = 44100.0;
const juce::String dbName ("GRWBg");

const KORParameterDeclaration& startTimeParameter()
{
    const auto& rows = KORParameterTable::rows();
    return *std::find_if (rows.begin(), rows.end(), [] (const KORParameterDeclaration& r) { return r.index == 307; });
}

// Fundamental by normalised autocorrelation, searched well around the expected period so that
// a wrong pitch or an octave slip shows.
double fundamental (const std::vector<float>& x, double expected)
{
    const double period = rate / expected;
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
    return rate / (best + shift);
}

// Level of a stretch of a recording.
double peakOf (const std::vector<float>& x, size_t from, size_t to)
{
    double p = 0.0;
    for (size_t i = from; i < std::min (to, x.size()); ++i)
        p = std::max (p, (double) std::abs (x[i]));
    return p;
}

double rmsOf (const std::vector<float>& x, size_t from, size_t to)
{
    to = std::min (to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i)
        sum += (double) x[i] * x[i];
    return to > from ? std::sqrt (sum / (double) (to - from)) : 0.0;
}

size_t frames (double seconds) { return (size_t) std::lround (seconds * rate); }

// The library the build generates for the tests with grw-gen-library --out. Every test process
// shares it rather than generating some 300 MB of its own.
struct DemoLibrary : ::testing::Test
{
    static void SetUpTestSuite()
    {
        folder = new juce::File (GRW_TEST_LIBRARY_DIR);
        ASSERT_TRUE (folder->getChildFile (VKLibraryDescriptor::fileNameFor (dbName)).existsAsFile())
            << "build the grw_test_library target first";
    }

    static void TearDownTestSuite()
    {
        delete folder;
        folder = nullptr;
    }

    static juce::String descriptorPath() { return folder->getChildFile (VKLibraryDescriptor::fileNameFor (dbName)).getFullPathName(); }

    // Loads only the given group codes at the given notes. Held in memory, the whole library
    // would take well over a gigabyte; a test that reads or plays whole recordings takes these.
    static int loadSelection (VKSamplePool& pool, const VKInstrument& instrument, const std::set<int>& codes,
                              const std::set<int>& notes)
    {
        auto xml = juce::parseXML (VKLibraryDescriptor::decodeToXmlText (juce::File (descriptorPath()).loadFileAsString()));
        if (xml == nullptr)
            return -1;
        std::set<juce::String> groupNames;
        auto keep = [] (juce::XmlElement* parent, const std::function<bool (const juce::XmlElement&)>& wanted)
        {
            if (parent == nullptr)
                return;
            juce::Array<juce::XmlElement*> unwanted;
            for (auto* e : parent->getChildIterator())
                if (! wanted (*e))
                    unwanted.add (e);
            for (auto* e : unwanted)
                parent->removeChildElement (e, true);
        };
        keep (xml->getChildByName ("GroupConfigs"), [&] (const juce::XmlElement& g) {
            const bool wanted = codes.count (g.getIntAttribute ("GroupID")) != 0;
            if (wanted)
                groupNames.insert (g.getStringAttribute ("Name"));
            return wanted;
        });
        keep (xml->getChildByName ("CycleConfigs"), [&] (const juce::XmlElement& c) {
            return codes.count (c.getIntAttribute ("OwnerGroupID")) != 0 && notes.count (c.getIntAttribute ("NoteRangeL")) != 0;
        });
        keep (xml->getChildByName ("SampleConfigs"), [&] (const juce::XmlElement& s) {
            return groupNames.count (s.getStringAttribute ("GroupName")) != 0 && notes.count (s.getIntAttribute ("RootNote")) != 0;
        });
        const auto text = VKLibraryDescriptor::encode (xml->toString (juce::XmlElement::TextFormat().withoutHeader()));
        return pool.addDBFromText (text, dbName, 0, &instrument, folder->getFullPathName());
    }

    // The whole recording a code plays for a note at full velocity, from where its sample begins.
    static std::vector<float> recording (VKSamplePool& pool, int code, int note, int velocity = 127)
    {
        VKGroup* g = nullptr;
        int counter = 0;
        const int threshold = 63;
        auto* sample = pool.findSample (dbName, code, note, velocity, &threshold, 1, g, 0, counter, false, nullptr, -1);
        if (sample == nullptr)
            return {};
        return enginetest::memoryValues (*sample);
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
    EXPECT_LT (bytes, 300LL * 1024 * 1024);

    // Streamed with a tiny memory head: every sample is declared and its record checked, and
    // next to nothing is held in memory.
    constexpr int head = 64;
    const int32_t midiChannels[9] { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    VKSamplePool pool;
    VKInstrument streaming (2, true, head, &pool, nullptr, midiChannels, 0);
    streaming.currentDBName = dbName;
    ASSERT_EQ (pool.addDB (descriptorPath(), dbName, head, &streaming, folder->getFullPathName()), 0);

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
                    auto* sample = pool.findSample (dbName, top - s, openStrings[s] + fret, velocity, &threshold, 1, g, 0,
                                                    counter, false, nullptr, -1);
                    ASSERT_NE (sample, nullptr) << "code " << top - s << " fret " << fret;
                    EXPECT_EQ (sample->sampleInfo.rootNote, openStrings[s] + fret);
                    covered[(size_t) (top - s)] = true;
                }
    for (int code : effects)
    {
        VKGroup* g = nullptr;
        int counter = 0;
        EXPECT_NE (pool.findSample (dbName, code, 0, 100, &threshold, 1, g, 0, counter, false, nullptr, -1), nullptr) << code;
        covered[(size_t) code] = true;
    }
    EXPECT_EQ (std::count (covered.begin(), covered.end(), true), 150);
    pool.removeDB (dbName);
}

TEST_F (DemoLibrary, SustainLayersAndRoundRobinsAreDifferentRecordings)
{
    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    ASSERT_EQ (loadSelection (rig.pool, rig.instrument, { 138 }, { 32 }), 0);

    VKGroup* g = nullptr;
    int counter = 0;
    const int threshold = 63;
    auto* loud1 = rig.pool.findSample (dbName, 138, 32, 127, &threshold, 1, g, 0, counter, false, nullptr, -1);
    auto* loud2 = rig.pool.findSample (dbName, 138, 32, 127, &threshold, 1, g, 0, counter, false, nullptr, -1);
    auto* soft = rig.pool.findSample (dbName, 138, 32, 20, &threshold, 1, g, 0, counter, false, nullptr, -1);
    ASSERT_TRUE (loud1 && loud2 && soft);
    EXPECT_NE (enginetest::memoryValues (*loud1), enginetest::memoryValues (*loud2));
    EXPECT_NE (enginetest::memoryValues (*loud1), enginetest::memoryValues (*soft));
    EXPECT_NE (enginetest::memoryValues (*loud2), enginetest::memoryValues (*soft));
    rig.pool.removeDB (dbName);
}

TEST_F (DemoLibrary, EveryStringSoundsAtItsPitchThroughTheInstrument)
{
    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    const int frets[] = { 0, 7, 19 };
    std::set<int> codes, notes;
    for (int s = 0; s < 9; ++s)
    {
        codes.insert (138 - s);
        for (int fret : frets)
            notes.insert (openStrings[s] + fret);
    }
    ASSERT_EQ (loadSelection (rig.pool, rig.instrument, codes, notes), 0);

    const int startTimeMs = (int) startTimeParameter().defaultValue;
    for (int s = 0; s < 9; ++s)
        for (int fret : frets)
        {
            const int note = openStrings[s] + fret;
            const int code = 138 - s; // sustain
            // Started where the instrument starts it at the default Start Time.
            rig.configurator.startPosition = GRWConfigurator::startPositionFor (code, (float) rate, startTimeMs);
            rig.control.sampleGroup = code;
            rig.queue (0, 0x90, note, 110);
            std::vector<float> out;
            for (int chunk = 0; chunk < 24; ++chunk)
            {
                rig.render (512);
                out.insert (out.end(), rig.left.begin(), rig.left.begin() + 512);
            }
            rig.queue (0, 0x80, note, 0);
            for (int chunk = 0; chunk < 40; ++chunk)
                rig.render (512);

            const double peak = peakOf (out, 0, out.size());
            EXPECT_GT (peak, 0.05) << "string " << s << " fret " << fret;

            // From about 50 ms after the stroke on, well past the pick transient.
            size_t attack = 0;
            while (attack < out.size() && std::abs (out[attack]) < 0.25 * peak)
                ++attack;
            ASSERT_LT (attack, frames (0.05)) << "string " << s << " fret " << fret;
            const std::vector<float> steady (out.begin() + (long) (attack + 2048), out.begin() + (long) (attack + 2048 + 8192));
            const double expected = 440.0 * std::pow (2.0, (note - 69) / 12.0);
            EXPECT_NEAR (fundamental (steady, expected) / expected, 1.0, 0.01) << "string " << s << " fret " << fret;
        }
    rig.pool.removeDB (dbName);
}

// Where the instrument starts a string recording decides what of the stroke is heard. At the
// default Start Time the pick (or the fretting finger) is heard closing in just before the
// string speaks; at Start Time 0 the whole stroke plays; codes the instrument always starts at
// the first frame speak at once.
TEST_F (DemoLibrary, StringRecordingsBeginWithTheStrokeWhereTheInstrumentStartsThem)
{
    struct Case
    {
        const char* articulation;
        int top; // string s plays top - s
    };
    const Case cases[] = {
        { "sustain", 138 },      { "accent", 72 },        { "natural harmonic", 27 }, { "artificial harmonic", 36 },
        { "palm mute", 45 },     { "hammer-on", 9 },      { "muted hammer-on", 18 },  { "pull-off", 54 },
        { "muted pull-off", 63 }, { "tap", 147 },         { "slide in", 105 },        { "slide up", 129 },
        { "slide down", 94 },    { "slide out", 115 },
    };
    const int strings[] = { 0, 4, 8 };
    const int frets[] = { 0, 12 };

    std::set<int> codes, notes;
    for (const auto& c : cases)
        for (int s : strings)
            codes.insert (c.top - s);
    for (int s : strings)
        for (int fret : frets)
            notes.insert (openStrings[s] + fret);
    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    ASSERT_EQ (loadSelection (rig.pool, rig.instrument, codes, notes), 0);

    const auto& startTime = startTimeParameter();
    for (const auto& c : cases)
        for (int s : strings)
            for (int fret : frets)
            {
                const int code = c.top - s, note = openStrings[s] + fret;
                SCOPED_TRACE (std::string (c.articulation) + " string " + std::to_string (s) + " fret " + std::to_string (fret));
                const auto x = recording (rig.pool, code, note);
                ASSERT_GT (x.size(), frames (0.2));
                const double peak = peakOf (x, 0, x.size());
                size_t onset = 0;
                while (std::abs (x[onset]) < 0.25 * peak)
                    ++onset;

                const auto atDefault = (size_t) GRWConfigurator::startPositionFor (code, (float) rate, (int) startTime.defaultValue);
                const bool fromFirstFrame = GRWConfigurator::startPositionFor (code, (float) rate, (int) startTime.maximum) == 0.0;
                if (fromFirstFrame)
                {
                    EXPECT_LT (onset, frames (0.005));
                    continue;
                }
                // Heard from the default start: a short natural lead, no missing attack, no lag.
                EXPECT_GT (onset, atDefault);
                if (onset <= atDefault)
                    continue;
                EXPECT_GE (onset - atDefault, frames (0.005));
                EXPECT_LE (onset - atDefault, frames (0.025));
                // From frame 0 the whole stroke: the recording opens in a quiet room and the pick or
                // finger noise rises above it before the string sounds.
                EXPECT_GE (onset, frames (0.04));
                EXPECT_LT (peakOf (x, 0, frames (0.005)), 0.01 * peak);
                const double stroke = peakOf (x, onset - frames (0.01), onset - frames (0.001));
                EXPECT_GT (stroke, 0.01 * peak);
                EXPECT_GT (stroke, 10.0 * peakOf (x, 0, frames (0.005)));
            }
    rig.pool.removeDB (dbName);
}

// Held notes ring for seconds and die away into the room; every recording ends without a click.
TEST_F (DemoLibrary, NotesRingForTheirLengthAndEndWithoutAClick)
{
    struct Case
    {
        const char* articulation;
        int code, note;
        double minSeconds, maxSeconds; // from the string's excitation to the end
        bool ringsOut;                 // dies away on its own before the end
    };
    const Case cases[] = {
        { "sustain, lowest string open", 138, 25, 3.3, 3.7, true },
        { "sustain, lowest string 12th fret", 138, 37, 2.5, 3.7, true },
        { "sustain, middle string open", 134, 45, 2.5, 3.0, true },
        { "sustain, highest string open", 130, 64, 1.9, 2.2, true },
        { "sustain, highest string 24th fret", 130, 88, 1.3, 2.2, true },
        { "accent, fifth string", 68, 50, 2.3, 3.0, true },
        { "natural harmonic, lowest string", 27, 37, 1.6, 2.4, true },
        { "artificial harmonic, highest string", 28, 76, 1.4, 2.2, true },
        { "hammer-on, lowest string", 9, 30, 1.2, 1.6, false },
        { "pull-off, highest string", 46, 66, 1.1, 1.6, false },
        { "tap, middle string", 143, 57, 1.1, 1.6, false },
        { "slide in, third string", 103, 40, 1.1, 1.6, false },
        { "palm mute, lowest string", 45, 25, 0.15, 0.4, true },
        { "slide out, middle string", 111, 50, 0.15, 0.4, false },
    };

    std::set<int> codes, notes;
    for (const auto& c : cases)
    {
        codes.insert (c.code);
        notes.insert (c.note);
    }
    enginetest::Rig rig;
    rig.instrument.currentDBName = dbName;
    ASSERT_EQ (loadSelection (rig.pool, rig.instrument, codes, notes), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.articulation);
        const auto x = recording (rig.pool, c.code, c.note);
        ASSERT_GT (x.size(), frames (0.1));
        const double peak = peakOf (x, 0, x.size());
        size_t onset = 0;
        while (std::abs (x[onset]) < 0.25 * peak)
            ++onset;
        const double seconds = (double) (x.size() - onset) / rate;
        EXPECT_GE (seconds, c.minSeconds);
        EXPECT_LE (seconds, c.maxSeconds);

        // The last two milliseconds are down in the room noise: nothing stops abruptly.
        EXPECT_LT (peakOf (x, x.size() - frames (0.002), x.size()), 0.001);
        // Still clearly sounding a third of the way through.
        const size_t third = onset + (x.size() - onset) / 3;
        EXPECT_GT (rmsOf (x, third, third + frames (0.05)), 0.003 * peak);
        if (c.ringsOut)
        {
            // Well before the end fades it, the note has died away on its own.
            const size_t late = onset + (x.size() - onset) * 85 / 100;
            EXPECT_LT (rmsOf (x, late, late + frames (0.05)), 0.01 * peak);
        }
    }
    rig.pool.removeDB (dbName);
}

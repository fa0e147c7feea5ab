#include "base/GrwLog.h"
#include "plugin/Headless.h"
#include "base/Installation.h"
#include "plugin/UserContent.h"
#include "base/LocalAppInfo.h"
#include "base/VKProperty.h"
#include "engine/VKSamplePool.h"
#include "support/LogCapture.h"
#include "support/ScratchHome.h"
#include "support/SharedTables.h"
#include "tools/RenderToolSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// Files in the product folder are the user's disk: a sync tool, an old version or a damaged
// disk may leave anything there. Whatever they hold, the instrument sounds and says what it found.
namespace
{
// A product home of its own, set up as the installation sets it up (factory presets included),
// playing the small test library; each test puts its damaged files into it.
struct ProductFolder : ::testing::Test
{
    void SetUp() override
    {
        juce::String error;
        ASSERT_TRUE (GrwInstall::installUserContent (error)) << error;
        shareTriodeTables (juce::File (LocalAppInfo::getInstance().getTableCachePath()));
        VKProperty::setKey ("inst", "GRW", "InstDir", GRW_TEST_LIBRARY_DIR);
    }

    // What the instrument logged since the last look.
    static juce::String takeLog()
    {
        GrwLog::drain();
        const auto text = GrwLogCapture::lines().joinIntoString ("\n");
        GrwLogCapture::lines().clear();
        return text;
    }

    static juce::String presetsFile (const juce::String& name)
    {
        return LocalAppInfo::getInstance().getPresetsPath() + "/" + name;
    }

    ScratchHome home { "product-folder-" };
    GrwLogCapture log;
};

struct Rendered
{
    bool finite = true;
    float peak = 0.0f;
};

// Half a second of two notes held through the processor, offline.
Rendered playTwoNotes (GrwAudioProcessor& processor)
{
    constexpr int block = 512, blocks = 47;
    juce::AudioBuffer<float> buffer (2, block);
    Rendered result;
    for (int b = 0; b < blocks; ++b)
    {
        juce::MidiBuffer midi;
        if (b == 0)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
            midi.addEvent (juce::MidiMessage::noteOn (1, 52, (juce::uint8) 100), 0);
        }
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
            {
                const float v = buffer.getSample (c, i);
                result.finite = result.finite && std::isfinite (v);
                result.peak = std::max (result.peak, std::abs (v));
            }
    }
    return result;
}
} // namespace

TEST_F (ProductFolder, DamagedTuneFilesKeepTheSoundFiniteAndAudible)
{
    // The tuning every load applies, as the sample editor saves it for the loaded library.
    const juce::File tune (LocalAppInfo::getInstance().getTunePath() + "/Tune_Default.GRWBg");
    juce::String good;
    {
        auto processor = GrwHeadless::createProcessor (48000.0, 512);
        ASSERT_EQ (processor->getLoadStatus(), "Success");
        auto* pool = VKSamplePool::getInstance();
        ASSERT_TRUE (pool->saveTuning (pool->getTuneEnabledSamples ({ "GRWBg" }), tune.getFullPathName(), "Someone"));
        good = tune.loadFileAsString();
        ASSERT_TRUE (good.contains ("Gain=\"1.0\"") && good.contains ("Tune=\"0\"")) << good.substring (0, 600);
    }

    struct Case
    {
        const char* what;
        const char* from;
        const char* to;
    };
    // Each value once made every output sample not a number (so did a gain of 1e308), or made
    // every note silent and an offline render wait seconds per note for frames past the
    // sample's end. The other damaged values are the tune-file reader's own tests.
    const Case cases[] = {
        { "gains not a number", "Gain=\"1.0\"", "Gain=\"NaN\"" },
        { "tunes of a thousand semitones", "Tune=\"0\"", "Tune=\"100000\"" },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (tune.replaceWithText (good.replace (c.from, c.to)));
        takeLog();
        auto processor = GrwHeadless::createProcessor (48000.0, 512);
        ASSERT_EQ (processor->getLoadStatus(), "Success") << c.what;
        const auto rendered = playTwoNotes (*processor);
        EXPECT_TRUE (rendered.finite) << c.what;
        EXPECT_GT (rendered.peak, 0.01f) << c.what;
        EXPECT_LE (rendered.peak, 4.0f) << c.what;

        for (auto* sample : VKSamplePool::getInstance()->getTuneEnabledSamples ({ "GRWBg" }))
        {
            const auto& info = sample->sampleInfo;
            ASSERT_TRUE (info.tune >= VKSampleInfo::minTune && info.tune <= VKSampleInfo::maxTune) << c.what << ": " << info.tune;
            ASSERT_TRUE (VKSampleInfo::isUsableGain (info.gain)) << c.what << ": " << info.gain;
        }
        const auto log = takeLog();
        EXPECT_TRUE (log.contains ("The tune file " + tune.getFullPathName() + " has damaged entries: entry 1")) << c.what << ": " << log;
    }
}

TEST_F (ProductFolder, WholeInstrumentPresetsWithoutALibraryNameKeepOrLoadIt)
{
    // The factory sounds name no library: copied to the default preset, opened in the browser or
    // handed back by a host, each must leave the instrument playing the configured library. So
    // must a document naming a library this product does not have.
    const juce::File factory (presetsFile ("Factory/Metal Lead.grwstate"));
    const auto factoryText = factory.loadFileAsString();
    ASSERT_TRUE (factoryText.contains ("<DBName Value=\"\"/>")) << factoryText.substring (0, 400);
    const juce::File other (presetsFile ("Elsewhere.grwstate"));
    ASSERT_TRUE (other.replaceWithText (factoryText.replace ("<DBName Value=\"\"/>", "<DBName Value=\"Elsewhere\"/>")));

    for (const auto& preset : { factory, other })
    {
        const auto what = preset.getFileName();
        ASSERT_TRUE (preset.copyFileTo (juce::File (presetsFile ("Default.grwstate"))));
        GrwAudioProcessor processor;
        ASSERT_TRUE (GrwHeadless::waitUntilLoaded (processor));
        EXPECT_EQ (processor.getLoadStatus(), "Success") << what << ": " << processor.describeLoadFailure();
        EXPECT_EQ (processor.getInstrument().currentDBName, "GRWBg") << what;
        const auto samples = VKSamplePool::getInstance()->getTuneEnabledSamples ({ "GRWBg" });
        ASSERT_FALSE (samples.empty()) << what;

        // The library plays already: the browser and the host keep it, nothing loads again.
        ASSERT_TRUE (processor.getParameters().getGlobalPresetManager().loadPreset (preset.getFullPathName())) << what;
        EXPECT_FALSE (processor.isThreadRunning()) << what;
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (preset), chunk);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_FALSE (processor.isThreadRunning()) << what;
        GrwHeadless::waitUntilLoaded (processor);
        EXPECT_EQ (processor.getLoadStatus(), "Success") << what;
        EXPECT_EQ (VKSamplePool::getInstance()->getTuneEnabledSamples ({ "GRWBg" }), samples) << what << ": the library was loaded again";
    }

    // The render tool starts from the default preset as the plug-in does.
    const juce::TemporaryFile wav (".wav");
    int exitCode = 0;
    const auto output = rendertest::runRenderTool ({ "--out", wav.getFile().getFullPathName(), "--tail", "0" }, exitCode);
    EXPECT_EQ (exitCode, 0) << output;
}

TEST_F (ProductFolder, TheRenderToolSaysWhatItFoundAndStillSounds)
{
    struct Case
    {
        const char* what;
        const char* key;   // a setting of section "info", or empty for the tune file
        const char* value;
        const char* message;
    };
    const juce::File tune (LocalAppInfo::getInstance().getTunePath() + "/Tune_Default.GRWBg");
    const Case cases[] = {
        { "a streaming buffer of 2^31 - 1 frames", "BufSize", "2147483647",
          "The setting \"BufSize\" (\"2147483647\") is not a number of frames from 1024 to 65536; 65536 is used." },
        { "a streaming buffer that is not a number", "BufSize", "NaN",
          "The setting \"BufSize\" (\"NaN\") is not a number of frames from 1024 to 65536; 8192 is used." },
        { "a tune file with a gain not a number", "", "<Infos><SampleInfo><sample ID=\"1\" DBName=\"GRWBg\" Articulation=\"Sustain S1\" RootNote=\"25\" "
                                                      "VelLayer=\"0\" Cycle=\"0\" Tune=\"0\" Gain=\"NaN\"/></SampleInfo></Infos>",
          "has damaged entries: entry 1 (sample 1): gain \"NaN\" is not a number from 0 to 2; the sample keeps its gain." },
    };
    for (const auto& c : cases)
    {
        if (*c.key != 0)
            VKProperty::setKey ("info", "GRW", c.key, c.value);
        else
            ASSERT_TRUE (tune.replaceWithText (c.value));

        const juce::TemporaryFile wav (".wav");
        int exitCode = 0;
        const auto output = rendertest::runRenderTool ({ "--out", wav.getFile().getFullPathName(), "--tail", "0" }, exitCode);
        EXPECT_EQ (exitCode, 0) << c.what << "\n" << output;
        EXPECT_TRUE (output.contains (c.message)) << c.what << "\n" << output;

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_TRUE (rendertest::readWav (wav.getFile(), audio, rate)) << c.what;
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.01f) << c.what;

        if (*c.key != 0)
            VKProperty::setKey ("info", "GRW", c.key, juce::String (GrwInstall::kDefaultStreamBufferSize));
        tune.deleteFile();
    }
}

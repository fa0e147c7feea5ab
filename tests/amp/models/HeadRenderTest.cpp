// The render tool playing a saved state with the 120, the 800, each Triple channel and each
// channel and mode of the Double selected: a low note comes out audible and below full scale.

#include "plugin/Headless.h"
#include "tools/RenderToolSupport.h"

#include <gtest/gtest.h>

namespace
{
TEST (HeadRender, EveryHeadAndTripleChannelPlaysFromASavedState)
{
    const auto dir = juce::File::createTempFile ("head-render");
    ASSERT_TRUE (dir.createDirectory());

    // The channel goes to 220 (the Triple) or 242 (the Double); the Double's mode to its channel's.
    struct Setting { const char* name; int head; int channel; int mode = -1; };
    const Setting settings[] = { { "120", 2, -1 }, { "800", 3, -1 }, { "triple1", 4, 0 }, { "triple2", 4, 1 }, { "triple3", 4, 2 },
                                 { "double1push", 5, 0, 0 }, { "double1clean", 5, 0, 1 }, { "double2modern", 5, 1, 0 },
                                 { "double2vintage", 5, 1, 1 }, { "double2raw", 5, 1, 2 }, { "double3modern", 5, 2, 0 },
                                 { "double3vintage", 5, 2, 1 }, { "double3raw", 5, 2, 2 } };
    {
        auto processor = GrwHeadless::createProcessor (48000.0, 512);
        auto& params = processor->getParameters();
        for (const auto& s : settings)
        {
            params.setParameter (189, (float) s.head);
            if (s.channel >= 0)
                params.setParameter (s.head == 5 ? 242 : 220, (float) s.channel);
            if (s.mode >= 0)
                params.setParameter (263 - s.channel, (float) s.mode);
            processor->saveStateToFile (dir.getChildFile (juce::String (s.name) + ".grwstate").getFullPathName());
        }
    }

    // A quarter of a second of the low E, hard: each head shows what it does with it at once.
    const auto note = dir.getChildFile ("note.mid");
    ASSERT_TRUE (rendertest::writeSingleNote (note, 40, 120, 0.5, 120.0));
    for (const auto& s : settings)
    {
        const auto state = dir.getChildFile (juce::String (s.name) + ".grwstate");
        const auto wav = dir.getChildFile (juce::String (s.name) + ".wav");
        ASSERT_TRUE (state.existsAsFile()) << s.name;

        int exitCode = -1;
        const auto output = rendertest::runRenderTool ({ "--state", state.getFullPathName(), "--midi", note.getFullPathName(),
                                                         "--out", wav.getFullPathName(), "--tail", "0.25" },
                                                       exitCode);
        ASSERT_EQ (exitCode, 0) << s.name << ": " << output;

        juce::AudioBuffer<float> audio;
        double rate = 0.0;
        ASSERT_TRUE (rendertest::readWav (wav, audio, rate)) << s.name;
        float peak = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            peak = std::max (peak, audio.getMagnitude (c, 0, audio.getNumSamples()));
        EXPECT_GT (peak, 0.01f) << s.name;
        EXPECT_LT (peak, 1.0f) << s.name;
    }
    dir.deleteRecursively();
}
} // namespace

// Every head (each channel and mode) and every pedal with a guitar-like signal at -12 and
// 0 dBFS, at 44.1, 48 and 96 kHz, all knobs at one end: the output stays finite, bounded and
// free of subnormal numbers.

#include "amp/models/VKGuitarAmpHeads.h"
#include "amp/models/VKGuitarPedalModule.h"
#include "../AmpTestUtil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
// Name plus a factory that takes one knob value for every control.
struct Config
{
    std::string name;
    std::function<std::unique_ptr<AmpProcessor> (float knobs)> make;
};

std::vector<Config> configs()
{
    std::vector<Config> c;
    // The 120 has distortion, five knobs and chorus speed and depth all driven from k, with the
    // chorus switched on.
    c.push_back ({ "Jazz 120", [] (float k) {
        auto h = std::make_unique<VKGuitarAmpJC120>();
        h->setDistortion (k);
        for (SingleValueControl* knob : std::initializer_list<SingleValueControl*> { &h->volume, &h->bass, &h->middle, &h->treble, &h->master })
            knob->setValue (k);
        h->chorus.setModFrequency (VKChorus::speedToFrequency (k));
        h->chorus.setModDepth (VKChorus::depthFromKnob (k));
        h->chorusSwitch.setEnabled (true);
        return std::unique_ptr<AmpProcessor> (std::move (h));
    } });
    c.push_back ({ "Lead 800", [] (float k) {
        auto h = std::make_unique<VKGuitarAmpJCM800>();
        for (SingleValueControl* knob : std::initializer_list<SingleValueControl*> { &h->preamp, &h->bass, &h->middle, &h->treble, &h->presence, &h->master })
            knob->setValue (k);
        h->postEQSwitch.setEnabled (true);
        return std::unique_ptr<AmpProcessor> (std::move (h));
    } });
    // 2 + 3 + 3 = 8 Triple configs.
    for (int channel = 0; channel < 3; ++channel)
        for (int mode = 0; mode < (channel == 0 ? 2 : 3); ++mode)
            c.push_back ({ "Triple channel " + std::to_string (channel + 1) + " mode " + std::to_string (mode), [channel, mode] (float k) {
                auto h = std::make_unique<VKGuitarAmpTriple>();
                h->setParam (VKGuitarAmpTriple::TripleChannel, (float) channel);
                h->setParam (1 + 7 * channel, (float) mode);
                // Starts at index 2 and skips indices where (i - 1) % 7 == 0 (1, 8, 15, …), the
                // mode slots written just above.
                for (int i = 2; i < VKGuitarAmpTriple::numParamIndices; ++i)
                    if ((i - 1) % 7 != 0)
                        h->setParam (i, k);
                return std::unique_ptr<AmpProcessor> (std::move (h));
            } });
    // One config per pedal type; the knobs of every pedal are set, though only one type is
    // selected.
    for (int pedal = 0; pedal < VKGuitarPedalModule::numPedals; ++pedal)
        c.push_back ({ "pedal " + std::to_string (pedal), [pedal] (float k) {
            auto p = std::make_unique<VKGuitarPedalModule>();
            p->setPedalType (pedal);
            p->setEnabled (true);
            for (SingleValueControl* knob : std::initializer_list<SingleValueControl*> { &p->deluxe.drive, &p->deluxe.level, &p->champ.drive,
                                                                                         &p->champ.level, &p->ts808.tone, &p->ts808.drive,
                                                                                         &p->ts808.level, &p->bossHM2.dist, &p->bossHM2.level })
                knob->setValue (k);
            return std::unique_ptr<AmpProcessor> (std::move (p));
        } });
    return c;
}

class HeadRobustness : public testing::TestWithParam<size_t> {};

TEST_P (HeadRobustness, GuitarSignalStaysFiniteBoundedAndNormal)
{
    // configs() is rebuilt for each test, and GetParam indexes into it, which relies on every call
    // returning the same order.
    const auto config = configs()[GetParam()];
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (float dbfs : { -12.0f, 0.0f })
        {
            const auto input = amptest::plucks (rate, 1.0, std::pow (10.0f, dbfs / 20.0f));
            for (float knobs : { 0.0f, 10.0f })
            {
                // A new block for each run, so no state carries across rates, levels or knob
                // settings.
                auto block = config.make (knobs);
                block->setSampleRate ((float) rate);
                auto l = input, r = input;
                // The last block is shorter: 44100 samples are 86 × 512 + 68.
                for (size_t pos = 0; pos < l.size(); pos += 512)
                {
                    const int n = (int) std::min<size_t> (512, l.size() - pos);
                    float* ch[] = { l.data() + pos, r.data() + pos };
                    block->process (n, ch);
                }
                float peak = 0.0f;
                for (size_t i = 0; i < l.size(); ++i)
                    for (float v : { l[i], r[i] })
                    {
                        ASSERT_TRUE (std::isfinite (v)) << config.name << " at " << rate << ", " << dbfs << " dBFS, knobs " << knobs << ", sample " << i;
                        // Subnormal means non-zero but below FLT_MIN, about 1.18e-38.
                        ASSERT_FALSE (v != 0.0f && std::abs (v) < FLT_MIN) << config.name << ": subnormal output at " << i;
                        peak = std::max (peak, std::abs (v));
                    }
                EXPECT_LT (peak, 8.0f) << config.name << " at " << rate << ", " << dbfs << " dBFS, knobs " << knobs;
                if (knobs == 10.0f)
                {
                    // With every knob at 10 the output must exceed 1e-3, i.e. -60 dBFS.
                    EXPECT_GT (peak, 1e-3f) << config.name << " plays";
                }
            }
        }
}

// One instance per config index, from 0 to configs().size().
INSTANTIATE_TEST_SUITE_P (EveryVoicing, HeadRobustness, testing::Range<size_t> (0, configs().size()),
                          [] (const testing::TestParamInfo<size_t>& info) {
                              auto name = configs()[info.param].name;
                              // gtest parameter names allow only letters, digits and underscores,
                              // so "Jazz 120" becomes "Jazz_120".
                              for (auto& ch : name)
                                  if (! std::isalnum ((unsigned char) ch))
                                      ch = '_';
                              return name;
                          });
} // namespace

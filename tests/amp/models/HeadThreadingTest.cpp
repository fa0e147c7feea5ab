// The parameter side moves every knob, switch, channel, mode, chorus setting and pedal of the
// heads and the pedal stage while the audio side processes them, without locks. Meaningful under
// ThreadSanitizer (see the README); in the ordinary build it checks the output stays finite.

#include "amp/models/VKGuitarAmpHeads.h"
#include "amp/models/VKGuitarPedalModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
TEST (HeadHandOver, EveryKnobAndSwitchMovesWhileAudioRuns)
{
    VKGuitarPedalModule pedal;
    VKGuitarAmpJC120 jc;
    VKGuitarAmpJCM800 jcm;
    VKGuitarAmpTriple triple;
    // Processed in series, in place, through one shared stereo buffer.
    AmpProcessor* blocks[] = { &pedal, &jc, &jcm, &triple };
    for (auto* b : blocks)
        b->setSampleRate (48000.0f);

    std::atomic<bool> done { false };
    std::atomic<bool> finite { true };
    std::thread audio ([&] {
        std::vector<float> l (256), r (256);
        // Runs until the parameter side sets done after its last round.
        for (int block = 0; ! done.load(); ++block)
        {
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = 0.5f * (float) std::sin (0.031 * (double) (block * 256 + (int) i));
            float* ch[] = { l.data(), r.data() };
            for (auto* b : blocks)
                b->process (256, ch);
            // The Triple also runs in mono on the first 128 samples of l, so both process entry
            // points race the setters.
            triple.process (128, l.data());
            // Spot checks only two samples per block; the flag is atomic because it is read on the
            // other thread after join.
            if (! std::isfinite (l[7]) || ! std::isfinite (r[200]))
                finite = false;
        }
    });

    // 300 rounds with a 200 µs sleep each, so the audio side runs for at least 60 ms.
    for (int k = 0; k < 300; ++k)
    {
        // v cycles through 0 to 10.
        const float v = (float) (k % 11);
        pedal.setEnabled (k % 5 != 0);
        pedal.setPedalType (k % 4);
        for (SingleValueControl* knob : std::initializer_list<SingleValueControl*> {
                 &pedal.deluxe.drive, &pedal.deluxe.level, &pedal.champ.drive, &pedal.champ.level, &pedal.ts808.tone,
                 &pedal.ts808.drive, &pedal.ts808.level, &pedal.bossHM2.dist, &pedal.bossHM2.level, &pedal.bossHM2.bass,
                 &pedal.bossHM2.treble, &jc.volume, &jc.bass, &jc.middle, &jc.treble, &jc.master, &jcm.preamp, &jcm.bass,
                 &jcm.middle, &jcm.treble, &jcm.presence, &jcm.master })
            knob->setValue (v);
        jc.setDistortion (v * 0.5f);
        jc.setBright (k % 2 == 0);
        jc.chorusSwitch.setEnabled (k % 3 != 0);
        jc.chorus.setModFrequency (VKChorus::speedToFrequency (v));
        jc.chorus.setModDepth (VKChorus::depthFromKnob (v));
        jcm.postEQSwitch.setEnabled (k % 2 == 1);
        for (int index = 0; index < VKGuitarAmpTriple::numParamIndices; ++index)
            triple.setParam (index, index == 0 ? (float) (k % 3) : ((index - 1) % 7 == 0 ? (float) (k % 3) : v));
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    done = true;
    // Joined before finite is read, so the final write from the audio thread is seen.
    audio.join();
    EXPECT_TRUE (finite.load());
}
} // namespace

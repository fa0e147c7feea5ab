// What the effects page costs while nothing plays: the metering rests while its unit's rings
// stay empty, and the displays ask for a GL frame only when their picture moves.

#include "FxRackTestSupport.h"
#include "effects/VKFxModuleV1.h"
#include "gui/fx/VKCompUIV2.h"
#include "gui/fx/VKDelayUIV2.h"
#include "gui/fx/VKEQUIV2.h"
#include "gui/fx/VKFXPanelV2.h"
#include "gui/fx/VKReverbUIV2.h"
#include "params/KORParameterList.h"

namespace
{
struct EffectsIdle : GuiTest::FxRackSuite
{
};
} // namespace

TEST_F (EffectsIdle, MeteringRestsWhileNothingArrivesAndCatchesUpWithTheFirstNews)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;
    auto& fx = rack();
    struct Page
    {
        const char* text;
        FxPage::Frame& frame;
        std::function<void()> news; // what the audio thread would put into the unit's rings
    };
    const Page pages[] = {
        { "EnableComp", host.compPage->frame, [&] { fx.compressor.grRing.insert(); } },
        { "EnableDelay", host.delayPage->frame, [&] { fx.delay.history.inLeft.insert(); } },
        { "EnableReverb", host.reverbPage->frame, [&] { fx.reverb.history[0].insert(); } },
    };
    for (const auto& page : pages)
    {
        SCOPED_TRACE (page.text);
        host.actionListenerCallback (page.text);
        page.frame.updateMetering();
        ASSERT_TRUE (page.frame.isMetering());
        const int own = page.frame.meteringInterval();
        EXPECT_GT (own, 0);
        EXPECT_LT (own, 100);

        // Empty rings: after a while the page's own timer stops; it still meters, looked at by
        // the controller's GUI pass.
        GuiTest::pumpUntil ([&] { return page.frame.isResting(); });
        EXPECT_EQ (page.frame.meteringInterval(), 0);
        EXPECT_TRUE (page.frame.isMetering());

        // A pass over empty rings leaves it resting.
        RestingTimer::lookAtResting();
        EXPECT_TRUE (page.frame.isResting());

        // Points arrive: the next pass takes them and the page's own rate is back.
        page.news();
        RestingTimer::lookAtResting();
        EXPECT_FALSE (page.frame.isResting());
        EXPECT_EQ (page.frame.meteringInterval(), own);
    }
}

// On a busy message thread (a window opening, a GL context coming up) the ticks of a fast
// metering timer come late and few. Its quiet is taken from the clock: the first tick after the
// quiet time has passed rests it, rather than the timer ticking on until it has counted as many
// ticks as the quiet time holds (39 for the compressor's 13 ms, seconds on a loaded machine).
TEST_F (EffectsIdle, MeteringRestsByTheClockWhenItsTicksComeLate)
{
    int looks = 0;
    RestingTimer compressorRate ([&] { ++looks; return false; }, 13, FxPage::Frame::quietAfterMs);
    compressorRate.start();
    juce::Thread::sleep (FxPage::Frame::quietAfterMs + 20); // the message thread is held up
    GuiTest::pumpUntil ([&] { return looks > 0; });
    EXPECT_TRUE (compressorRate.isResting());
    EXPECT_EQ (looks, 1);
}

TEST_F (EffectsIdle, SteadyLevelsLeaveTheDisplaysAsTheyAre)
{
    auto frame = makeFrame();
    auto& host = *frame->panel;

    // The compressor's scope: a level moves it until every point of each trace holds it.
    auto& comp = *host.compPage;
    comp.clearHistory();
    const int points = (int) comp.history (0).size();
    EXPECT_TRUE (comp.scroll (0.0f, -90.0f, -90.0f)); // from the cleared scope
    int moving = 1;
    while (comp.scroll (0.0f, -90.0f, -90.0f))
        ++moving;
    EXPECT_GE (moving, points - 2);
    EXPECT_LE (moving, points + 1);
    EXPECT_FALSE (comp.scroll (0.0f, -90.0f, -90.0f));
    EXPECT_TRUE (comp.scroll (-3.0f, -90.0f, -90.0f));

    // The delay's rings, band by band: the first push after a reset draws; silence keeps the
    // rings at rest; a level moves them until every ring holds it.
    auto& delay = *host.delayPage;
    delay.clearHistory();
    EXPECT_TRUE (delay.push (0, -90.0f));
    EXPECT_FALSE (delay.push (0, -90.0f));
    EXPECT_FALSE (delay.push (1, -90.0f));
    const int rings = (int) delay.radii (1).size();
    for (int i = 0; i < rings; ++i)
        EXPECT_TRUE (delay.push (1, -6.0f)) << i;
    EXPECT_FALSE (delay.push (1, -6.0f));
    EXPECT_TRUE (delay.push (0, -6.0f));

    // The equaliser's spectra: the same pair again changes nothing; the same pair from a
    // transform of another length (a new rate) is drawn on another scale.
    auto& eq = *host.eqPage;
    eq.clearHistory();
    const std::vector<EQHistoryData> quiet { { 0.0f, 1.0e-6f }, { 100.0f, 1.0e-6f } }, loud { { 0.0f, 0.5f }, { 100.0f, 0.5f } };
    EXPECT_TRUE (eq.setSpectra (quiet, quiet, 2048.0f)); // from the floor
    EXPECT_FALSE (eq.setSpectra (quiet, quiet, 2048.0f));
    EXPECT_TRUE (eq.setSpectra (loud, quiet, 2048.0f));
    EXPECT_TRUE (eq.setSpectra (loud, quiet, 4096.0f));
}

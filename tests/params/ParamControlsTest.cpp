/*
 * Tests the registries that link a parameter to its bound controls, using the table list and
 * counting controls from the support header. Controls register when bound and unregister when
 * destroyed. Marking skips the sender and gives each control one refresh per pass, in registration
 * order. Range controls cover their bounds inclusively. A control destroyed while marked, or
 * during a pass, is never touched again. The last test marks from two threads while the main
 * thread keeps creating and destroying controls.
 */
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ParamTest;

namespace
{
std::vector<Declaration> floats (int count)
{
    // Every declaration is a plain float from 0 to 1 with default 0.
    return std::vector<Declaration> ((size_t) count, Declaration { VKParam::kindFloat, 0.0f, 1.0f, 0.0f });
}

// Writes its name into a shared log on every refresh, to show the order of a pass.
struct LoggingControl : juce::Component, VKAutomationControl
{
    LoggingControl (VKParameterList* list, int paramIndex, char tagToUse, std::string& logToUse)
        : tag (tagToUse), log (logToUse)
    {
        bindToParameter (list, paramIndex, nullptr);
    }
    void update() override { log += tag; }
    char tag;
    std::string& log;
};
} // namespace

TEST (ParamControls, BindingRegistersOnceAndUnbindsOnDestruction)
{
    TableList list (floats (3));
    // The registry belongs to parameter 1 and outlives the controls, so its size after the block
    // shows that destruction unbinds.
    auto& registry = *list.param (1).controls;
    {
        CountingControl control (&list, 1);
        EXPECT_EQ (control.index, 1);
        EXPECT_EQ (control.parameterList, &list);
        EXPECT_EQ (control.parameter, &list.param (1));
        // Adding a control that is already bound leaves one entry: a control is listed once.
        registry.addControl (static_cast<VKAutomationControl*> (&control));
        EXPECT_EQ (registry.size(), 1);

        // Without a list, or with index 3 in a list of three, parameter stays null, while index
        // keeps the requested value.
        CountingControl unbound (nullptr, 1);
        CountingControl outOfRange (&list, 3);
        EXPECT_EQ (unbound.parameter, nullptr);
        EXPECT_EQ (outOfRange.parameter, nullptr);
        EXPECT_EQ (outOfRange.index, 3);
    }
    EXPECT_EQ (registry.size(), 0);
    registry.removeControl (&registry); // absent: nothing happens
    EXPECT_EQ (registry.size(), 0);
}

TEST (ParamControls, MarkingSkipsTheSenderAndRefreshesOncePerPass)
{
    TableList list (floats (1));
    CountingControl first (&list, 0), second (&list, 0), third (&list, 0);
    auto& registry = *list.param (0).controls;

    // Two marks before a pass still give a single refresh, and the sender, second, gets none.
    registry.triggerUpdate (static_cast<VKAutomationControl*> (&second), -1);
    registry.triggerUpdate (static_cast<VKAutomationControl*> (&second), -1);
    registry.checkUpdate();
    EXPECT_EQ (first.updates, 1);
    EXPECT_EQ (second.updates, 0);
    EXPECT_EQ (third.updates, 1);

    registry.checkUpdate(); // nothing new
    EXPECT_EQ (first.updates, 1);

    // A null sender marks every control, second included, and its refresh clears isDirty.
    registry.triggerUpdate (nullptr, -1);
    registry.checkUpdate();
    EXPECT_EQ (second.updates, 1);
    EXPECT_FALSE (second.isDirty);
}

TEST (ParamControls, RemovalKeepsTheOrderOfTheOthers)
{
    TableList list (floats (1));
    std::string log;
    LoggingControl a (&list, 0, 'a', log), c (&list, 0, 'c', log);
    auto& registry = *list.param (0).controls;
    {
        LoggingControl b (&list, 0, 'b', log);
        LoggingControl d (&list, 0, 'd', log);
        registry.triggerUpdate (nullptr, -1);
        registry.checkUpdate();
        // Refreshes follow registration order, not declaration scope: a, c, b, d.
        EXPECT_EQ (log, "acbd");
    }
    LoggingControl e (&list, 0, 'e', log);
    log.clear();
    registry.triggerUpdate (nullptr, -1);
    registry.checkUpdate();
    // With b and d gone, a and c keep their order and e, registered last, comes after them.
    EXPECT_EQ (log, "ace");
}

TEST (ParamControls, ARangeIsInclusiveAndSkipsItsSender)
{
    TableList list (floats (313));
    CountingRangeControl envelope (&list, 307, 311);
    CountingRangeControl other (&list, 300, 310);
    auto& ranges = *list.multiParamControl;
    EXPECT_EQ (ranges.size(), 2);

    struct Case { int index; int envelopeUpdates; int otherUpdates; };
    // Both ends of a range count: 307 and 311 fall in 307..311, while 306 and 312 do not; 311 is
    // outside 300..310.
    const Case cases[] = { { 306, 0, 1 }, { 307, 1, 1 }, { 311, 1, 0 }, { 312, 0, 0 } };
    for (const auto& c : cases)
    {
        envelope.updates = other.updates = 0;
        list.triggerControlUpdates (c.index, nullptr);
        ranges.checkUpdate();
        EXPECT_EQ (envelope.updates, c.envelopeUpdates) << c.index;
        EXPECT_EQ (other.updates, c.otherUpdates) << c.index;
    }

    envelope.updates = other.updates = 0;
    // Marking the range registry directly with envelope as sender at 308 refreshes only other,
    // whose range 300..310 covers 308.
    ranges.triggerUpdate (static_cast<VKAutomationControl*> (&envelope), 308);
    ranges.checkUpdate();
    EXPECT_EQ (envelope.updates, 0);
    EXPECT_EQ (other.updates, 1);

    // The range is the one recorded at registration.
    envelope.firstIndex = 0;
    envelope.updates = 0;
    list.triggerControlUpdates (10, nullptr);
    ranges.checkUpdate();
    EXPECT_EQ (envelope.updates, 0);
}

TEST (ParamControls, AControlDestroyedWhileDirtyIsNeverTouchedAgain)
{
    TableList list (floats (2));
    auto single = std::make_unique<CountingControl> (&list, 1);
    auto range = std::make_unique<CountingRangeControl> (&list, 0, 1);
    list.triggerControlUpdates (1, nullptr);
    ASSERT_TRUE (single->isDirty);
    ASSERT_TRUE (range->isDirty);

    // Destroying a marked control must take it out of its registry, which the sizes confirm.
    single.reset();
    range.reset();
    EXPECT_EQ (list.param (1).controls->size(), 0);
    EXPECT_EQ (list.multiParamControl->size(), 0);
    list.triggerControlUpdates (1, nullptr); // would write into freed memory if still listed
    list.param (1).controls->checkUpdate();
    list.multiParamControl->checkUpdate();
}

TEST (ParamControls, ARefreshThatRemovesLaterControlsEndsTheShorterPass)
{
    TableList list (floats (1));
    std::unique_ptr<CountingControl> later;

    struct Closer : juce::Component, VKAutomationControl
    {
        Closer (VKParameterList* list, std::unique_ptr<CountingControl>& toClose) : victim (toClose)
        {
            bindToParameter (list, 0, nullptr);
        }
        void update() override { victim.reset(); } // a page closing another view of the parameter
        std::unique_ptr<CountingControl>& victim;
    };

    Closer closer (&list, later);
    later = std::make_unique<CountingControl> (&list, 0);
    // The pass reaches closer first, and its refresh destroys later. The pass must then end on the
    // shorter list rather than refresh later, leaving one control.
    list.triggerControlUpdates (0, nullptr);
    list.param (0).controls->checkUpdate();
    EXPECT_TRUE (later == nullptr);
    EXPECT_EQ (list.param (0).controls->size(), 1);
}

// Marking runs on the audio and host threads while the message thread builds and destroys
// controls. Under the address sanitizer a marked control that was already freed fails this test.
TEST (ParamControls, MarkingWhileControlsComeAndGo)
{
    TableList list (floats (4));
    std::atomic<bool> stop { false };
    std::atomic<int> marks { 0 };

    // Each marker marks all four parameters until told to stop, counting completed sweeps.
    auto marker = [&] {
        while (! stop.load())
        {
            for (int i = 0; i < 4; ++i)
                list.triggerControlUpdates (i, nullptr);
            marks.fetch_add (1);
        }
    };
    std::thread audioThread (marker), hostThread (marker);

    CountingControl resident (&list, 2);
    for (int round = 0; round < 2000; ++round)
    {
        // Each round creates and destroys a single control and a range control, running a pass
        // every third round while the markers run.
        auto single = std::make_unique<CountingControl> (&list, round % 4);
        auto range = std::make_unique<CountingRangeControl> (&list, 1, 2);
        if (round % 3 == 0)
        {
            list.param (round % 4).controls->checkUpdate();
            list.multiParamControl->checkUpdate();
        }
    }
    // At least 100 sweeps must have run before the threads stop, so resident is marked at least
    // once.
    while (marks.load() < 100)
        std::this_thread::yield();
    stop = true;
    audioThread.join();
    hostThread.join();

    // Only resident remains bound, and the final pass refreshes it.
    EXPECT_EQ (list.param (2).controls->size(), 1);
    EXPECT_EQ (list.multiParamControl->size(), 0);
    list.param (2).controls->checkUpdate();
    EXPECT_GE (resident.updates, 1);
}

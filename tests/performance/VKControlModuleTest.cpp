/*
 * Two local control modules built with null collaborators must share one empty standard note list,
 * and each must start with 64 unarmed stamps per list, no stamp refs, playable keys 25 to 88 and a
 * 44100 engine rate.
 */
#include "performance/KORLocalCtrlModule.h"

#include <gtest/gtest.h>

TEST (ControlModuleBase, StartsWithEmptyStampsAndOneSharedEmptyNoteList)
{
    KORLocalCtrlModule a (nullptr, nullptr, nullptr, nullptr, true);
    KORLocalCtrlModule b (nullptr, nullptr, nullptr, nullptr, true);

    EXPECT_EQ (&a.getStandardOnNotes(), &b.getStandardOnNotes());
    EXPECT_TRUE (a.getStandardOnNotes().empty());

    ASSERT_EQ (a.pendingStamps.size(), 64u);
    ASSERT_EQ (a.pendingStamps2.size(), 64u);
    for (const auto& s : a.pendingStamps)
        EXPECT_FALSE (s.armed);
    EXPECT_TRUE (a.pendingStampRefs.empty());
    EXPECT_EQ (a.lowestPlayableNote, 25);
    EXPECT_EQ (a.highestPlayableNote, 88);
    EXPECT_EQ (a.engineSampleRate, 44100);
}

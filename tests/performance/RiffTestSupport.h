#pragma once

#include "../engine/EngineTestSupport.h"

#include "engine/VKUtility.h"
#include "performance/KRTRiffer.h"

#include <algorithm>

namespace rifftest
{
using Handed = enginetest::TestControlModule::Handed;

// A riffer on a test instrument. One grid step lasts framesPerStep frames whatever the grid, so
// step k of a riff started before the first frame sounds at frame 9 + framesPerStep k: ten ticks
// after the start.
struct RiffRig : enginetest::Rig
{
    explicit RiffRig (int stepFrames = 64)
        : framesPerStep (stepFrames), riffer (&services, &instrument, nullptr, nullptr, openStrings)
    {
        VKUtility::initPitchTable();
        for (int s = 0; s < 9; ++s)
            openStrings[s].store (standardOpen[s]);
        riffer.setEditedRiff (&riff);
        control.riffer = &riffer;
        services.changes.reserve (4096);
    }

    ~RiffRig() { control.riffer = nullptr; }

    int stepFrame (int step) const { return 9 + framesPerStep * step; }

    VKRiffNote& addString (int string, int fret, int begin, int end, int velocity = 100)
    {
        auto& n = *riffer.addNote (begin, string, fret, velocity, false);
        n.end = end;
        return n;
    }

    // Publishes the riff and adds the riffer to the clock list as the play toggle does.
    void start()
    {
        riffer.setupGridFromRiff (1.0);
        riffer.notifyRiffChanged();
        riffer.checkAndUpdate();
        const double unit = riffer.getStepTicks() / 480.0;
        increment = unit / framesPerStep;
        instrument.addClock (&riffer, 1.0, unit, &increment, 0.0, true, false, true);
    }

    // Renders up to, not including, the frame where step `steps` sounds.
    void renderSteps (int steps)
    {
        for (int left = stepFrame (steps) - control.now(); left > 0; left -= 4096)
            render (std::min (left, 4096));
    }

    std::vector<Handed> messages() const
    {
        std::vector<Handed> out;
        for (const auto& h : control.handed)
            if (h.kind == 'c')
                out.push_back (h);
        return out;
    }

    static constexpr int standardOpen[9] = { 25, 30, 35, 40, 45, 50, 55, 59, 64 };
    const int framesPerStep;
    std::atomic<int32_t> openStrings[9];
    enginetest::FakeServices services;
    KRTRiffer riffer;
    VKRiff riff;
    double increment = 1.0 / 256.0;
};
} // namespace rifftest

#include "tab/VKTabSong.h"

#include <algorithm>
#include <limits>

namespace
{
int32_t clampToInt32 (int64_t v)
{
    return (int32_t) std::clamp<int64_t> (v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
}
} // namespace

int32_t VKTabDuration::getBaseTicks() const
{
    if (value <= 0)
        return 0;

    const int32_t base = 3840 / value;
    if (dotted)
        return base + base / 2;
    if (doubleDotted)
        return base + base * 3 / 4;
    return base;
}

int32_t VKTabDuration::getTicks() const
{
    const int64_t enters = tupletEnters > 0 ? tupletEnters : 1;
    return clampToInt32 ((int64_t) getBaseTicks() * tupletTimes / enters);
}

int64_t VKTabTimeSignature::getMeasureTicks() const
{
    return (int64_t) numerator * denominator.getTicks();
}

VKTabChord::VKTabChord (int stringCount)
    : frets ((size_t) std::max (0, stringCount), -1)
{
}

VKTabBeat::VKTabBeat()
    : voices (2)
{
    voices[1].index = 1;
}

juce::String VKTabShownText (const juce::String& stored)
{
    return stored.substring (1);
}

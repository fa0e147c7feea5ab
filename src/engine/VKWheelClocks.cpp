#include "engine/VKWheelClocks.h"

#include "base/VKPluginExtAPI.h"
#include "engine/VKInstrument.h"
#include "engine/VKUtility.h"
#include "performance/KORParameterIndices.h"

#include <cmath>

namespace
{
// The ratio is refreshed on every eighth hit only; the table read keeps it cheap.
bool isRefreshHit (double nextHit) noexcept
{
    return (static_cast<long long> (nextHit) % 8) == 0;
}
} // namespace

bool VKAutoModWheel::onHit()
{
    const auto n = static_cast<long long> (nextHit);
    if (cycleLength > 0 && instrument != nullptr && n % 8 == 0)
    {
        const long long phase = ((n % cycleLength) + cycleLength) % cycleLength;
        const int half = cycleLength / 2;
        // A cycle of one hit has no slope: it stays at rest instead of dividing by zero.
        float tri = 0.0f;
        if (half > 0)
            tri = juce::jlimit (0.0f, 1.0f, (float) (phase > half ? cycleLength - phase : phase) / (float) half);
        const float s = tri * depth * range;
        instrument->vibratoRatio = VKUtility::pitchRatio (s);
    }
    nextHit += 1.0;
    return false;
}

bool VKAutoModWheel::actsOnVoicesAtNextTick() const
{
    return ! running
           || (hitDueAtNextTick() && cycleLength > 0 && instrument != nullptr && static_cast<long long> (nextHit) % 8 == 0);
}

void VKAutoModWheel::turnOff()
{
    running = false;
    if (instrument != nullptr)
        instrument->vibratoRatio = 1.0f;
}

bool VKAutoModWheelV1::tick()
{
    if (! running)
        return false;
    if (increment != nullptr)
        position += *increment;
    // Measured from its start: a riff note that starts away from position 0 keeps its vibrato
    // for the whole period instead of losing it at the first tick.
    if (position >= start + interval * unit)
        return onHit();
    return false;
}

bool VKAutoModWheelV1::actsOnVoicesAtNextTick() const
{
    const double next = increment != nullptr ? position + *increment : position;
    return ! running || next >= start + interval * unit;
}

void VKAutoModWheelV1::turnOff()
{
    running = false;
    if (services != nullptr)
        services->setParameterFromAudio (vibratoParameter, 0.0f);
}

bool VKAutoPitchWheel::onHit()
{
    const double x = nextHit / hitsPerCurve;
    // A curve without points has nothing to bend to.
    if (x >= 1.0 || points.empty())
        return true;

    const auto& first = points.front();
    const auto& last = points.back();
    bool computed = false;
    double s = 0.0;

    if (x <= first.position)
    {
        s = first.value * 0.5;
        computed = true;
    }
    else if (x >= last.position)
    {
        s = last.value * 0.5;
        computed = true;
    }
    else
    {
        for (size_t i = 0; i + 1 < points.size(); ++i)
        {
            const auto& a = points[i];
            const auto& b = points[i + 1];
            if (! (a.position <= x && b.position > x))
                continue;
            if (isRefreshHit (nextHit))
            {
                const double t = (x - a.position) / (b.position - a.position);
                const double la = a.value + 1.0, lb = b.value + 1.0;
                if (la > 0.0 && lb > 0.0)
                    s = (std::exp (t * (std::log (lb) - std::log (la)) + std::log (la)) - 1.0) * 0.5;
                else // the geometric curve has no value at or below -1 quarter tone: go straight
                    s = (a.value + t * (b.value - a.value)) * 0.5;
                computed = true;
            }
            break;
        }
    }

    if (computed && instrument != nullptr)
        instrument->bendRatio = VKUtility::pitchRatio ((float) s);

    nextHit += 1.0;
    return false;
}

bool VKAutoPitchWheel::actsOnVoicesAtNextTick() const
{
    if (! running)
        return true;
    if (! hitDueAtNextTick())
        return false;
    const double x = nextHit / hitsPerCurve;
    if (x >= 1.0 || points.empty() || x <= points.front().position || x >= points.back().position)
        return true;
    return isRefreshHit (nextHit);
}

void VKAutoPitchWheel::turnOff()
{
    running = false;
    if (instrument != nullptr)
        instrument->bendRatio = 1.0f;
}

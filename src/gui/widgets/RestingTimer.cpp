/*
 * Keeps each RestingTimer either ticking on its own juce::Timer or parked in one shared list of
 * resting timers, and moves it between the two. timerCallback runs the look on each tick and parks
 * the timer once the clock shows restAfter milliseconds without news; lookAtResting runs each
 * parked timer's look and starts any that finds something, which takes it out of the list. stop,
 * and so the destructor, also take a timer out, so the list never keeps a destroyed one.
 */
#include "gui/widgets/RestingTimer.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<RestingTimer*>& restingTimers()
{
    // A function-local static: one list for all timers, built on first use.
    static std::vector<RestingTimer*> timers;
    return timers;
}
} // namespace

RestingTimer::RestingTimer (std::function<bool()> l, int intervalMs, int restAfterMs)
    : look (std::move (l)), interval (intervalMs), restAfter (restAfterMs)
{
}

RestingTimer::~RestingTimer()
{
    stop();
}

void RestingTimer::start()
{
    if (resting)
    {
        auto& timers = restingTimers();
        timers.erase (std::remove (timers.begin(), timers.end(), this), timers.end());
        resting = false;
    }
    // The quiet is counted from this start, not from before the rest.
    lastNews = juce::Time::getMillisecondCounter();
    // startTimer restarts a running timer's count, so it is called only when stopped or at another
    // rate.
    if (! isTimerRunning() || getTimerInterval() != interval)
        startTimer (interval);
}

void RestingTimer::setInterval (int intervalMs)
{
    interval = intervalMs;
    // Only a ticking timer takes the new rate now; a resting or stopped one takes it at its next
    // start.
    if (isTimerRunning() && getTimerInterval() != interval)
        startTimer (interval);
}

void RestingTimer::stop()
{
    stopTimer();
    if (resting)
    {
        auto& timers = restingTimers();
        timers.erase (std::remove (timers.begin(), timers.end(), this), timers.end());
        resting = false;
    }
}

void RestingTimer::rest()
{
    stopTimer();
    if (! resting)
    {
        restingTimers().push_back (this);
        resting = true;
    }
}

void RestingTimer::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    if (look())
        lastNews = now;
    else if (now - lastNews >= (juce::uint32) restAfter)
        rest();
}

void RestingTimer::lookAtResting()
{
    // A look may start, stop or destroy timers (its own or others'): each is looked at only while
    // it is still in the list.
    const auto snapshot = restingTimers();
    for (auto* timer : snapshot)
    {
        auto& timers = restingTimers();
        if (std::find (timers.begin(), timers.end(), timer) == timers.end())
            continue;
        if (timer->look())
            timer->start();
    }
}

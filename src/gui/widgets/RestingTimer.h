#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// The timer of something on screen that moves only now and then: a meter, the keyboard's keys,
// an effect page's displays. While its look finds something to show it ticks at its own rate;
// after restAfterMs of nothing it rests. The quiet is read from the clock, not counted in ticks:
// on a busy message thread the ticks come late and few, and counting them would keep a fast
// timer (the compressor's 13 ms) ticking for seconds after its page opened. A resting timer has
// no timer of its own: the controller's GUI pass, which runs ten times a second anyway, looks for
// it (lookAtResting), and the first look that finds something sets it ticking again. A window at rest then wakes the
// process no more often than that pass does. Message thread only.
class RestingTimer : private juce::Timer
{
public:
    // `look` shows what there is and answers whether there was anything to show.
    RestingTimer (std::function<bool()> look, int intervalMs, int restAfterMs = 500);
    ~RestingTimer() override;

    // Ticks at the given rate from now on (a resting timer wakes).
    void start();
    void setInterval (int intervalMs);
    // Neither ticks nor is looked for, until start.
    void stop();

    bool isTicking() const { return isTimerRunning(); }
    bool isResting() const { return resting; }
    // Ticking or resting.
    bool isOn() const { return isTimerRunning() || resting; }
    int getInterval() const { return interval; }

    // The controller's GUI pass: every resting timer looks once, and one that finds something
    // starts ticking.
    static void lookAtResting();

private:
    void timerCallback() override;
    void rest();

    std::function<bool()> look;
    int interval;
    const int restAfter;
    // When the look last found something (or the timer started), in milliseconds.
    juce::uint32 lastNews = 0;
    bool resting = false;
};

#include "common/core/SharedTimer.h"

#include <algorithm>
#include <vector>

namespace cmn
{
/** The one clock: a juce::Timer that runs while some SharedTimer is started. Made on first use
    and kept for the process (a timer object may not be deleted while its callback could run);
    it holds no resource while stopped. */
class SharedTimer::Clock final : private juce::Timer
{
public:
    static Clock& get()
    {
        static Clock* const clock = new Clock();
        return *clock;
    }

    void start (SharedTimer& timer, int periodMs)
    {
        const juce::ScopedLock sl (lock);
        timer.periodMs = periodMs;
        timer.ticksPerCall = std::max (1, (periodMs + tickMs / 2) / tickMs);
        timer.ticksLeft = timer.ticksPerCall;
        if (std::find (timers.begin(), timers.end(), &timer) == timers.end())
            timers.push_back (&timer);
        if (! isTimerRunning())
            startTimer (tickMs);
    }

    void stop (SharedTimer& timer) noexcept
    {
        const juce::ScopedLock sl (lock);
        timer.periodMs = 0;
        timers.erase (std::remove (timers.begin(), timers.end(), &timer), timers.end());
        if (timers.empty())
            stopTimer();
    }

    bool isRunning (const SharedTimer& timer) const noexcept
    {
        const juce::ScopedLock sl (lock);
        return timer.periodMs > 0;
    }

    int getPeriod (const SharedTimer& timer) const noexcept
    {
        const juce::ScopedLock sl (lock);
        return timer.periodMs;
    }

    bool isTicking() const
    {
        const juce::ScopedLock sl (lock);
        return isTimerRunning();
    }

private:
    Clock() = default;

    void timerCallback() override
    {
        // The timers due at this tick, taken under the lock; each is called only while it is
        // still started, since an earlier callback may have stopped or deleted it.
        {
            const juce::ScopedLock sl (lock);
            due.clear();
            for (auto* timer : timers)
                if (--timer->ticksLeft <= 0)
                {
                    timer->ticksLeft = timer->ticksPerCall;
                    due.push_back (timer);
                }
        }
        for (size_t i = 0; i < due.size(); ++i)
        {
            auto* timer = due[i];
            {
                const juce::ScopedLock sl (lock);
                if (std::find (timers.begin(), timers.end(), timer) == timers.end())
                    continue;
            }
            timer->timerCallback();
        }
    }

    juce::CriticalSection lock;
    std::vector<SharedTimer*> timers;
    std::vector<SharedTimer*> due; // [message] only the clock's callback uses it
};

SharedTimer::~SharedTimer()
{
    stopTimer();
}

void SharedTimer::startTimer (int newPeriodMs)
{
    if (newPeriodMs <= 0)
    {
        stopTimer();
        return;
    }
    Clock::get().start (*this, newPeriodMs);
}

void SharedTimer::startTimerHz (int timesPerSecond)
{
    if (timesPerSecond <= 0)
        stopTimer();
    else
        startTimer (1000 / timesPerSecond);
}

void SharedTimer::stopTimer() noexcept
{
    Clock::get().stop (*this);
}

bool SharedTimer::isTimerRunning() const noexcept
{
    return Clock::get().isRunning (*this);
}

int SharedTimer::getTimerInterval() const noexcept
{
    return Clock::get().getPeriod (*this);
}

bool SharedTimer::isClockRunning()
{
    return Clock::get().isTicking();
}
} // namespace cmn

#include "transport/QorBeatEvent.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#if defined(__linux__)
 #include <linux/futex.h>
 #include <sys/syscall.h>
 #include <time.h>
 #include <unistd.h>
#endif

namespace qor
{
namespace
{
#if defined(__linux__)
// The atomic word is the futex: a wait sleeps only while it still reads 0.
void sleepWhileUnsignalled (std::atomic<int>& word, std::chrono::nanoseconds limit) noexcept
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds> (limit);
    timespec relative {};
    relative.tv_sec = static_cast<time_t> (seconds.count());
    relative.tv_nsec = static_cast<long> ((limit - seconds).count());
    syscall (SYS_futex, reinterpret_cast<int*> (&word), FUTEX_WAIT_PRIVATE, 0,
             limit.count() < 0 ? nullptr : &relative, nullptr, 0);
}

void wakeAll (std::atomic<int>& word) noexcept
{
    syscall (SYS_futex, reinterpret_cast<int*> (&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}
#else
// Without a timed wait on an address, the waiter looks again every millisecond.
void sleepWhileUnsignalled (std::atomic<int>& word, std::chrono::nanoseconds limit) noexcept
{
    if (word.load() == 0)
        std::this_thread::sleep_for (limit.count() < 0 ? std::chrono::nanoseconds (1000000)
                                                       : std::min (limit, std::chrono::nanoseconds (1000000)));
}

void wakeAll (std::atomic<int>&) noexcept {}
#endif
} // namespace

void QorBeatEvent::signal() noexcept
{
    signals.fetch_add (1, std::memory_order_relaxed);
    state.store (1);         // seq_cst: ordered before the look at the waiters below,
    if (waiters.load() > 0)  // just as a waiter counts itself before it looks at the state
        wakeAll (state);
}

void QorBeatEvent::reset() noexcept
{
    state.store (0);
}

bool QorBeatEvent::wait (double timeoutMs) noexcept
{
    using Clock = std::chrono::steady_clock;
    const bool unlimited = timeoutMs < 0.0;
    const auto deadline = Clock::now()
                        + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double, std::milli> (unlimited ? 0.0 : timeoutMs));
    waiters.fetch_add (1);
    bool signalled = false;

    for (;;)
    {
        int expected = 1;
        if (state.compare_exchange_strong (expected, 0))
        {
            signalled = true;
            break;
        }

        const auto left = deadline - Clock::now();
        if (! unlimited && left.count() <= 0)
            break;

        sleepWhileUnsignalled (state, unlimited ? std::chrono::nanoseconds (-1)
                                                : std::chrono::duration_cast<std::chrono::nanoseconds> (left));
    }

    waiters.fetch_sub (1);
    return signalled;
}
} // namespace qor

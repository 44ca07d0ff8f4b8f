#pragma once

#include <chrono>
#include <cstdlib>
#include <thread>

namespace qor::test
{
/** Spins (yielding) until the condition holds or ten seconds have passed; true when it held.
    For waiting on work another thread publishes, without sleeping a fixed time. */
template <typename Condition>
bool waitUntil (Condition&& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

/** How many times longer the randomised stress runs should be: the environment variable
    QOR_STRESS_SCALE (for long runs under the thread-sanitizer build), 1 by default. */
inline int stressScale()
{
    const char* text = std::getenv ("QOR_STRESS_SCALE");
    const int scale = text != nullptr ? std::atoi (text) : 1;
    return scale > 0 ? scale : 1;
}
} // namespace qor::test

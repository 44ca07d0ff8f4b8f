#pragma once

#include <chrono>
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
} // namespace qor::test

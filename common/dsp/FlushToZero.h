#pragma once

namespace cmn
{
/**
    Flush-to-zero and denormals-are-zero for the calling thread. Denormal numbers can cost a
    hundred times a normal operation, and a decaying filter or reverb tail passes through them on
    every note that ends; with both modes on they become exact zeros instead.

    The mode belongs to the thread, so every thread that runs signal processing calls
    enableForCurrentThread once, first thing in its run function, and keeps it for its whole life.
*/
struct FlushToZero
{
    /** Turns both modes on for the calling thread. Cheap and idempotent. [any] */
    static void enableForCurrentThread() noexcept;

    /** True when both modes are on for the calling thread. [any] */
    static bool isEnabledForCurrentThread() noexcept;
};
} // namespace cmn

#pragma once

namespace qor::test
{
/** Calls of the blocking mutex lock (pthread_mutex_lock, behind std::mutex, juce::CriticalSection,
    condition variables and events) made so far on the calling thread. try-locks are not counted. */
long long blockingLocksOnCurrentThread() noexcept;

/** False in builds where the lock cannot be counted (the thread sanitizer owns the lock functions
    there); tests then skip their lock checks. */
bool lockCountingAvailable() noexcept;

/** Counts the blocking locks the current thread takes while it lives:
        qor::test::LockCounter locks;
        processor.process (block);
        EXPECT_EQ (locks.count(), 0);
*/
class LockCounter
{
public:
    LockCounter() noexcept : start (blockingLocksOnCurrentThread()) {}
    long long count() const noexcept { return blockingLocksOnCurrentThread() - start; }

private:
    long long start;
};
} // namespace qor::test

#pragma once

namespace qor::test
{
/**
    What the calling thread did that an audio thread must not: heap allocations through malloc,
    calloc and realloc (which the operator new counter does not see: JUCE's heap blocks and C
    libraries call them directly) and blocking mutex locks (try-locks are fine; counted by tests/support/LockCounter).

        AudioThreadProbe probe;
        processor.processBlock (buffer, midi);
        EXPECT_EQ (probe.mallocs(), 0);
        EXPECT_EQ (probe.blockingLocks(), 0);

    Counting replaces the C library's entry points in the test program; under a sanitizer, which
    replaces them itself, nothing is counted and isAvailable() is false.
*/
class AudioThreadProbe
{
public:
    AudioThreadProbe() noexcept;
    long long mallocs() const noexcept;
    long long blockingLocks() const noexcept;
    static bool isAvailable() noexcept;

private:
    long long mallocStart, lockStart;
};
} // namespace qor::test

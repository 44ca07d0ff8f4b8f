#pragma once

namespace qor::test
{
/** Heap allocations made so far on the calling thread (every operator new of the test program). */
long long allocationsOnCurrentThread() noexcept;

/** Counts the heap allocations the current thread makes while it lives:
        qor::test::AllocationCounter counter;
        processor.process (block);
        EXPECT_EQ (counter.count(), 0);
*/
class AllocationCounter
{
public:
    AllocationCounter() noexcept : start (allocationsOnCurrentThread()) {}
    long long count() const noexcept { return allocationsOnCurrentThread() - start; }

private:
    long long start;
};
} // namespace qor::test

/*
 * Checks that the mutex reports priority inheritance, lets its owner lock again and keeps a second
 * thread out until it is released.
 */
#include "common/core/QorRecursivePiMutex.h"

#include <gtest/gtest.h>

#include <thread>

namespace qor
{
namespace
{
TEST (QorRecursivePiMutex, IsRecursiveInheritsPriorityAndExcludesOtherThreads)
{
    QorRecursivePiMutex mutex;
    EXPECT_TRUE (mutex.inheritsPriority());
    mutex.lock();
    EXPECT_TRUE (mutex.try_lock()); // the owner may lock again
    bool otherGotIt = true;
    std::thread other ([&] { otherGotIt = mutex.try_lock(); });
    other.join();
    EXPECT_FALSE (otherGotIt);
    // One unlock for each successful lock; after only one, the later thread would still be
    // refused.
    mutex.unlock();
    mutex.unlock();
    std::thread later ([&]
    {
        otherGotIt = mutex.try_lock();
        if (otherGotIt)
            mutex.unlock();
    });
    later.join();
    EXPECT_TRUE (otherGotIt);
}
} // namespace
} // namespace qor

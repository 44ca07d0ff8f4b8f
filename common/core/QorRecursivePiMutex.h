#pragma once

#include <pthread.h>

namespace qor
{
/** A recursive mutex with priority inheritance: a worker that holds it while the message thread
    waits runs at the waiter's priority until it lets go. Meets the Lockable requirements, so
    std::scoped_lock and std::unique_lock take it. [any] */
class QorRecursivePiMutex
{
public:
    QorRecursivePiMutex();
    ~QorRecursivePiMutex();

    QorRecursivePiMutex (const QorRecursivePiMutex&) = delete;
    QorRecursivePiMutex& operator= (const QorRecursivePiMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    /** Whether the priority-inheritance protocol was granted (false where the system lacks it;
        the mutex is then a plain recursive one). */
    bool inheritsPriority() const noexcept { return priorityInheritance; }

private:
    pthread_mutex_t mutex;
    bool priorityInheritance = false;
};
} // namespace qor

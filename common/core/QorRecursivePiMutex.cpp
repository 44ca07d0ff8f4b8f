/*
 * Wraps a pthread mutex: the constructor settles type and protocol once, and the other methods
 * pass straight to pthread calls.
 */
#include "common/core/QorRecursivePiMutex.h"

#include <cstdlib>

namespace qor
{
QorRecursivePiMutex::QorRecursivePiMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init (&attributes);
    pthread_mutexattr_settype (&attributes, PTHREAD_MUTEX_RECURSIVE);
    priorityInheritance = pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_INHERIT) == 0;
    // A failure here clears priorityInheritance before the second try, so the flag tells what the
    // mutex really got.
    if (pthread_mutex_init (&mutex, &attributes) != 0)
    {
        // Without the protocol a recursive mutex can always be made.
        priorityInheritance = false;
        pthread_mutexattr_setprotocol (&attributes, PTHREAD_PRIO_NONE);
        if (pthread_mutex_init (&mutex, &attributes) != 0)
            std::abort();
    }
    pthread_mutexattr_destroy (&attributes);
}

QorRecursivePiMutex::~QorRecursivePiMutex()
{
    pthread_mutex_destroy (&mutex);
}

void QorRecursivePiMutex::lock()
{
    pthread_mutex_lock (&mutex);
}

bool QorRecursivePiMutex::try_lock()
{
    // Also succeeds when the calling thread already holds the mutex; each success needs its own
    // unlock.
    return pthread_mutex_trylock (&mutex) == 0;
}

void QorRecursivePiMutex::unlock()
{
    pthread_mutex_unlock (&mutex);
}
} // namespace qor

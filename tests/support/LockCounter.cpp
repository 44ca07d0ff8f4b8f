// The lock counter's hook: the test program's own pthread_mutex_lock, which counts the call on the
// calling thread and hands it to the C library's implementation. Linked into a test program only
// when the program uses the counter.
#include "tests/support/LockCounter.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace
{
thread_local long long locksOnThisThread = 0;
}

#if defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define QOR_TEST_THREAD_SANITIZER 1
 #endif
#endif
#if defined(__SANITIZE_THREAD__)
 #define QOR_TEST_THREAD_SANITIZER 1
#endif

#if defined(__GLIBC__) && ! defined(QOR_TEST_THREAD_SANITIZER)
namespace
{
using LockFunction = int (*) (pthread_mutex_t*);
std::atomic<LockFunction> libraryLock { nullptr };

/** The C library's own lock, looked up once (the C library's internal locks do not come here). */
LockFunction findLibraryLock() noexcept
{
    auto fn = libraryLock.load (std::memory_order_acquire);
    if (fn == nullptr)
    {
        fn = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        libraryLock.store (fn, std::memory_order_release);
    }
    return fn;
}

[[maybe_unused]] const LockFunction foundAtStart = findLibraryLock();
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    ++locksOnThisThread;
    return findLibraryLock() (mutex);
}

namespace qor::test
{
bool lockCountingAvailable() noexcept { return true; }
} // namespace qor::test
#else
namespace qor::test
{
bool lockCountingAvailable() noexcept { return false; }
} // namespace qor::test
#endif

namespace qor::test
{
long long blockingLocksOnCurrentThread() noexcept { return locksOnThisThread; }
} // namespace qor::test

#undef QOR_TEST_THREAD_SANITIZER

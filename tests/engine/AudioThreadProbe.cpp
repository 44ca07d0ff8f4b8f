#include "tests/engine/AudioThreadProbe.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define QOR_PROBE_COUNTS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define QOR_PROBE_COUNTS 0
 #endif
#endif
#ifndef QOR_PROBE_COUNTS
 #define QOR_PROBE_COUNTS 1
#endif

namespace
{
// Plain thread-locals of the program itself: set up before any code runs, never allocated.
thread_local long long mallocsOnThisThread = 0;
thread_local long long locksOnThisThread = 0;
} // namespace

#if QOR_PROBE_COUNTS
 #include <dlfcn.h>
 #include <pthread.h>

extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);

void* malloc (std::size_t size)
{
    ++mallocsOnThisThread;
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    ++mallocsOnThisThread;
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    ++mallocsOnThisThread;
    return __libc_realloc (p, size);
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using Lock = int (*) (pthread_mutex_t*);
    // Looked up without a function-local static: its guard could itself take a lock.
    static std::atomic<Lock> real { nullptr };
    auto next = real.load (std::memory_order_acquire);
    if (next == nullptr)
    {
        next = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        real.store (next, std::memory_order_release);
    }
    ++locksOnThisThread;
    return next (mutex);
}
}
#endif

namespace qor::test
{
AudioThreadProbe::AudioThreadProbe() noexcept : mallocStart (mallocsOnThisThread), lockStart (locksOnThisThread) {}
long long AudioThreadProbe::mallocs() const noexcept { return mallocsOnThisThread - mallocStart; }
long long AudioThreadProbe::blockingLocks() const noexcept { return locksOnThisThread - lockStart; }
bool AudioThreadProbe::isAvailable() noexcept { return QOR_PROBE_COUNTS != 0; }
} // namespace qor::test

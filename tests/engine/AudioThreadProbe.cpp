/*
 * Counts heap requests per thread by replacing malloc, calloc and realloc with versions that bump
 * a thread-local counter and forward to glibc. A probe stores that counter and the blocking-lock
 * counter when built and reports the growth since, so it has to be read on the thread that built
 * it.
 */
#include "tests/engine/AudioThreadProbe.h"

#include "tests/support/LockCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 // Sanitizers bring their own allocator, so the replacements are left out and the malloc count
 // stays 0.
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
} // namespace

#if QOR_PROBE_COUNTS

// C linkage gives these definitions the C library's symbol names, which is what makes them replace
// it.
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
    // Counted on every call, even one that shrinks the block or leaves it in place.
    ++mallocsOnThisThread;
    return __libc_realloc (p, size);
}

}
#endif

namespace qor::test
{
AudioThreadProbe::AudioThreadProbe() noexcept
    : mallocStart (mallocsOnThisThread), lockStart (blockingLocksOnCurrentThread())
{
}
long long AudioThreadProbe::mallocs() const noexcept { return mallocsOnThisThread - mallocStart; }
long long AudioThreadProbe::blockingLocks() const noexcept { return blockingLocksOnCurrentThread() - lockStart; }
// When this is false, a zero count proves nothing.
bool AudioThreadProbe::isAvailable() noexcept { return QOR_PROBE_COUNTS != 0 && lockCountingAvailable(); }
} // namespace qor::test

#undef QOR_PROBE_COUNTS

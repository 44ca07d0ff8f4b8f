// Entry point of every test program: the framework's statics and message manager exist for the
// whole run, and the allocation counter's operator new hooks live here.
#include "tests/support/AllocationCounter.h"

#include "common/core/NetworkProbes.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local long long allocationsOnThisThread = 0;
}

namespace qor::test
{
long long allocationsOnCurrentThread() noexcept { return allocationsOnThisThread; }
} // namespace qor::test

void* operator new (std::size_t size)
{
    ++allocationsOnThisThread;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size)
{
    return operator new (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    ++allocationsOnThisThread;
    return std::malloc (size == 0 ? 1 : size);
}

void* operator new[] (std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new (size, tag);
}

void* operator new (std::size_t size, std::align_val_t align)
{
    ++allocationsOnThisThread;
    const auto a = static_cast<std::size_t> (align);
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void* operator new[] (std::size_t size, std::align_val_t align)
{
    return operator new (size, align);
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
juce::JUCEApplicationBase* noApplicationObject() { return nullptr; }

// The tests' folders (data roots, sandboxes, scratch files: all below the temporary folder) go
// to a memory file system where the machine has one and no temporary folder was chosen. The
// product flushes every file it writes to the disk; on a disk those waits, not the tests, took
// most of the time. What is written and how does not change.
void useMemoryTemporaryFolder()
{
    const juce::File memory ("/dev/shm");
    if (std::getenv ("TMPDIR") == nullptr && memory.isDirectory() && memory.hasWriteAccess())
        ::setenv ("TMPDIR", memory.getFullPathName().toRawUTF8(), 0);
}

// A home folder of the run's own, below the temporary folder: what the product keeps in the
// user's home (the ideas recorder's folder in Music, for one) never reaches the real one.
juce::File useTemporaryHome()
{
    // A child the program starts again (a death test) keeps its parent's, which the parent removes.
    if (const char* current = std::getenv ("HOME"); current != nullptr && juce::String (current).contains ("qor-test-home-"))
        return {};
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("qor-test-home-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    if (! home.createDirectory().wasOk())
        return {};
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    return home;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    useMemoryTemporaryFolder();
    const auto home = useTemporaryHome();

    // Run as the application runs: the framework then prepares Xlib for threads and installs its
    // X error handlers. Without them, a window-manager property that a bare virtual display lacks
    // ends the test program as soon as a window opens.
    juce::JUCEApplicationBase::createInstance = &noApplicationObject;

    juce::ScopedJuceInitialiser_GUI juceStatics;
    // Tests talk only to servers they start on 127.0.0.1: any request of the product's network
    // code to another host is refused before it connects, and fails the run.
    cmn::NetworkProbes::setLoopbackOnly ([] (const juce::URL& address) {
        ADD_FAILURE() << "request to a host off the loopback: " << address.toString (true);
    });
    const int result = RUN_ALL_TESTS();
    cmn::NetworkProbes::setLoopbackOnly (nullptr);
    home.deleteRecursively();
    return result;
}

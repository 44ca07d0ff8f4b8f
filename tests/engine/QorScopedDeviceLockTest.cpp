#include "tests/engine/EngineTestSupport.h"

#include "engine/device/QorScopedDeviceLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qor;

namespace
{
/** Whether another thread could take the lock right now. */
bool freeForOtherThreads (juce::CriticalSection& lock)
{
    bool taken = false;
    std::thread other ([&] {
        taken = lock.tryEnter();
        if (taken)
            lock.exit();
    });
    other.join();
    return taken;
}
} // namespace

// With a device open the scope holds the device's lock; without one it holds the process-wide
// fallback lock; both are recursive on the holding thread and free again when the scope ends.
TEST (QorScopedDeviceLock, HoldsTheDeviceLockOrTheFallback)
{
    test::TempSettings settings;
    QorDeviceManager manager (&settings.get());
    auto& fallback = QorScopedDeviceLock::getFallbackLock();

    {
        const QorScopedDeviceLock lock (&manager);
        const QorScopedDeviceLock nested (nullptr);
        EXPECT_FALSE (freeForOtherThreads (fallback));
    }
    EXPECT_TRUE (freeForOtherThreads (fallback));

    manager.openDeviceNow();
    const auto device = manager.getDevice();
    ASSERT_NE (device, nullptr);
    {
        const QorScopedDeviceLock lock (&manager);
        const QorScopedDeviceLock nested (&manager);
        EXPECT_FALSE (freeForOtherThreads (device->deviceLock));
        EXPECT_TRUE (freeForOtherThreads (fallback));
        // The device's own accessors take the same lock again on this thread.
        EXPECT_EQ (manager.getCurrentCell(), device->getCurrentCell());
    }
    EXPECT_TRUE (freeForOtherThreads (device->deviceLock));

    {
        const QorScopedDeviceLock lock (&manager);
        manager.closeDevice(); // the scope keeps the lock it took alive and releases it
    }
    EXPECT_TRUE (freeForOtherThreads (device->deviceLock));
}

// The thread that starts and stops the audio device prepares the open device under the manager's
// setup lock while the message thread installs devices and closes them inside a scope. Both take
// the manager's lock before the device's, so neither can wait for the other (a thread-sanitizer
// build reports the inverted order; QOR_STRESS_SCALE lengthens the run).
TEST (QorScopedDeviceLock, AScopeClosingTheDeviceTakesTheLocksInTheOrderOfTheAudioSetup)
{
    test::TempSettings settings;
    QorDeviceManager manager (&settings.get());
    std::atomic<bool> stop { false };
    std::atomic<int> starts { 0 };
    std::thread audioSetup ([&] {
        for (int i = 0; ! stop.load(); ++i)
        {
            manager.prepareToPlay (i % 2 == 0 ? 44100.0 : 48000.0, 256);
            manager.releaseResources();
            ++starts;
        }
    });

    const int scale = juce::jmax (1, juce::SystemStats::getEnvironmentVariable ("QOR_STRESS_SCALE", "1").getIntValue());
    for (int round = 0; round < 3 * scale; ++round)
    {
        auto next = std::make_shared<QorDevice> (&manager);
        {
            const juce::ScopedLock sl (next->deviceLock);
            next->isOpen = true;
        }
        manager.installOpenedDevice (next);
        EXPECT_TRUE (manager.isDeviceOpen());
        {
            const QorScopedDeviceLock lock (&manager);
            manager.closeDevice();
        }
        EXPECT_FALSE (manager.isDeviceOpen());
        EXPECT_TRUE (freeForOtherThreads (next->deviceLock));
    }
    stop = true;
    audioSetup.join();
    EXPECT_GT (starts.load(), 0);
}

#include "tests/engine/EngineTestSupport.h"

#include "engine/device/QorScopedDeviceLock.h"

#include <gtest/gtest.h>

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

/*
 * Takes the setup lock and then the device's or fallback lock, through member initialisers that
 * run in declaration order. The device is looked up only once the setup lock is held, so the
 * members must keep that order.
 */
#include "engine/device/QorScopedDeviceLock.h"

#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
namespace
{
std::shared_ptr<QorDevice> openDeviceOf (const QorDeviceManager* manager)
{
    return manager != nullptr && manager->isDeviceOpen() ? manager->getDevice() : nullptr;
}
} // namespace

QorScopedDeviceLock::QorScopedDeviceLock (const QorDeviceManager* manager)
    : setupLock (enterSetupLock (manager)),
      device (openDeviceOf (manager)),
      lock (device != nullptr ? device->deviceLock : getFallbackLock())
{
    lock.enter();
}

QorScopedDeviceLock::~QorScopedDeviceLock()
{
    // Released in reverse order. The device pointer is destroyed only after this body, so its lock
    // still exists here.
    lock.exit();
    if (setupLock != nullptr)
        setupLock->exit();
}

const juce::CriticalSection* QorScopedDeviceLock::enterSetupLock (const QorDeviceManager* manager)
{
    if (manager == nullptr)
        return nullptr;
    manager->deviceSetupLock.enter();
    return &manager->deviceSetupLock;
}

juce::CriticalSection& QorScopedDeviceLock::getFallbackLock()
{
    static juce::CriticalSection fallback;
    return fallback;
}
} // namespace qor

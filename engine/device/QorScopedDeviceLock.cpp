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
    : device (openDeviceOf (manager)),
      lock (device != nullptr ? device->deviceLock : getFallbackLock())
{
    lock.enter();
}

QorScopedDeviceLock::~QorScopedDeviceLock()
{
    lock.exit();
}

juce::CriticalSection& QorScopedDeviceLock::getFallbackLock()
{
    static juce::CriticalSection fallback;
    return fallback;
}
} // namespace qor

#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
class QorDevice;
class QorDeviceManager;

/** Holds the lock over the preset cells for its scope: the open device's lock, or, while no
    device is open, one process-wide fallback lock of the same kind (recursive and, as every
    juce::CriticalSection on POSIX, priority-inheriting). Callers that read an old value and write
    a new one take it around both, so nothing lands in between. [message] */
class QorScopedDeviceLock
{
public:
    explicit QorScopedDeviceLock (const QorDeviceManager* manager);
    ~QorScopedDeviceLock();

    /** The lock used while no device is open. */
    static juce::CriticalSection& getFallbackLock();

    QorScopedDeviceLock (const QorScopedDeviceLock&) = delete;
    QorScopedDeviceLock& operator= (const QorScopedDeviceLock&) = delete;

private:
    std::shared_ptr<QorDevice> device; // keeps the device's lock alive while it is held
    juce::CriticalSection& lock;
};
} // namespace qor

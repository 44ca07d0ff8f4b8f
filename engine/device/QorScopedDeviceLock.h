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
    a new one take it around both, so nothing lands in between. [message]

    With a manager it first takes the manager's setup lock, so that the locks are always taken in
    their one order (the manager's setup lock, then a device's lock or the fallback lock) and a
    scope may open or close the device. */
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
    static const juce::CriticalSection* enterSetupLock (const QorDeviceManager* manager);

    const juce::CriticalSection* setupLock; // the manager's, held for the scope; null without one
    std::shared_ptr<QorDevice> device;      // keeps the device's lock alive while it is held
    juce::CriticalSection& lock;
};
} // namespace qor

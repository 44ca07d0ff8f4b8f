#include "engine/QorForumManager.h"

#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorForumManager::QorForumManager (QorDeviceManager& deviceManagerToFollow) : deviceManager (deviceManagerToFollow)
{
    deviceManager.addListener (this);
}

QorForumManager::~QorForumManager()
{
    // Leaves the listener list before the base goes.
    deviceManager.removeListener (this);
}

void QorForumManager::deviceOpened()
{
    closeCurrentForm();
}

void QorForumManager::deviceClosed()
{
    closeCurrentForm();
}
} // namespace qor

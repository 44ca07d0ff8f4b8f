#pragma once

#include "engine/device/QorDeviceManagerListener.h"
#include "online/forum/ForumManager.h"

namespace qor
{
class QorDeviceManager;

/** The application's forum manager: the device manager makes it and owns it for its whole life.
    It closes the open forum form whenever the device opens or closes. [message] */
class QorForumManager final : public cmn::ForumManager, public QorDeviceManagerListener
{
public:
    /** Registers with the device manager, which must outlive it. */
    explicit QorForumManager (QorDeviceManager& deviceManagerToFollow);
    ~QorForumManager() override;

    void deviceOpened() override;
    void deviceClosed() override;

private:
    QorDeviceManager& deviceManager;

    JUCE_DECLARE_NON_COPYABLE (QorForumManager)
};
} // namespace qor

#pragma once

#include "engine/device/QorChangeFlags.h"

#include <memory>

namespace qor
{
class QorDeviceManager;
class QorDeviceManagerListener;
class QorPresetData;

/** What the undo history needs of the editor screen that owns it. The editor screen is a
    juce::Component that also implements this; actions hold a weak reference to the component and
    reach these operations through it, so an action that outlives the screen does nothing.
    Everything runs on the message thread. */
class QorUndoOwner
{
public:
    virtual ~QorUndoOwner() = default;

    /** The device manager whose cells the actions edit (may be null). */
    virtual QorDeviceManager* getDeviceManager() const = 0;

    /** The screen's device listener, passed as the originator of every change an action makes,
        so the screen is not told again of what it asked for itself. */
    virtual QorDeviceManagerListener* getDeviceListener() = 0;

    /** Refreshes the screen's panels from the device for the given change flags. */
    virtual void applyDeviceChanges (QorDeviceManager* manager, QorChangeFlags flags) = 0;

    /** Raises (or clears) the screen's modified flag. */
    virtual void setChangedFlag (bool changed) = 0;

    /** The unchanged state to which discarding edits returns; set when a preset is placed into a
        cell for editing. */
    virtual void setSnapshot (std::shared_ptr<QorPresetData> preset) = 0;

    /** The cell the screen showed at its last device update (-1 before the first). */
    virtual int getShownCell() const = 0;
};
} // namespace qor

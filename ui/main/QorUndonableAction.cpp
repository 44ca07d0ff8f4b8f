/*
 * Gives the undoable edits their shared access to the editor screen and the device. Each lookup
 * goes through the weak owner reference and yields null once the screen has gone. Refreshes are
 * posted to the message loop rather than run in place.
 */
#include "ui/main/QorUndonableAction.h"

#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"

namespace qor
{
QorUndonableAction::QorUndonableAction (QorUndoOwner* o, int c)
    : owner (dynamic_cast<juce::Component*> (o)),
      cell (c)
{
}

QorUndoOwner* QorUndonableAction::getOwner() const
{
    return dynamic_cast<QorUndoOwner*> (owner.get());
}

QorDeviceManager* QorUndonableAction::getDeviceManager() const
{
    auto* o = getOwner();
    return o != nullptr ? o->getDeviceManager() : nullptr;
}

QorDeviceManagerListener* QorUndonableAction::getOriginator() const
{
    auto* o = getOwner();
    return o != nullptr ? o->getDeviceListener() : nullptr;
}

void QorUndonableAction::updateEditor (const QorChangeFlags& flags) const
{
    // The weak reference and flags are copied into the call because it runs later, when the action
    // itself may have been deleted.
    juce::MessageManager::callAsync ([target = owner, flags]
    {
        if (auto* o = dynamic_cast<QorUndoOwner*> (target.get()))
        {
            o->applyDeviceChanges (o->getDeviceManager(), flags);
            o->setChangedFlag (true);
        }
    });
}

std::shared_ptr<QorPresetData> QorUndonableAction::getShownPreset (const QorDeviceManager* manager, int cell)
{
    if (manager == nullptr || ! manager->isDeviceOpen())
        return {};
    const auto device = manager->getDevice();
    // The edited copy wins only for the current cell; without one, the stored preset is used.
    if (cell == device->getCurrentCell())
        if (auto edited = device->getEditedPreset())
            return edited;
    return device->getCell (cell);
}

std::shared_ptr<QorPresetData> QorUndonableAction::copyOf (const std::shared_ptr<QorPresetData>& preset)
{
    return preset != nullptr ? preset->clone() : nullptr;
}
} // namespace qor

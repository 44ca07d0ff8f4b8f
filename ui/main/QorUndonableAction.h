#pragma once

#include "engine/device/QorChangeFlags.h"
#include "ui/main/QorUndoOwner.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorDeviceManager;
class QorPresetData;

/** The base of every undoable edit of a preset cell. It holds the editor screen weakly: once the
    screen has gone, perform and undo return false and change nothing. A successful perform and
    every undo end by posting a refresh of the screen with the action's change flags. Message
    thread only. */
class QorUndonableAction : public juce::UndoableAction
{
public:
    /** Every bit: a whole preset was written. */
    static constexpr std::uint16_t allFlags = 0xffff;
    /** Each action's share of the history's size limit. */
    static constexpr int sizeInUnits = 10;

    QorUndonableAction (QorUndoOwner* owner, int cell);
    ~QorUndonableAction() override = default;

    /** Only reports whether the owner still exists; subclasses do the work. */
    bool perform() override { return getOwner() != nullptr; }
    bool undo() override { return getOwner() != nullptr; }
    int getSizeInUnits() override { return sizeInUnits; }

    int getCell() const noexcept { return cell; }

    /** The owner, or null once it has gone. */
    QorUndoOwner* getOwner() const;

    /** Posts a call that, if the owner still exists then, refreshes it for the flags and raises
        its modified flag. Never runs the refresh inside perform or undo. */
    void updateEditor (const QorChangeFlags& flags) const;

    /** The cell's preset as the editor shows it: the device's edited copy for the current cell,
        else the stored preset; empty without an open device or outside the cells. The caller
        holds the device lock. */
    static std::shared_ptr<QorPresetData> getShownPreset (const QorDeviceManager* manager, int cell);

    /** A deep copy, or an empty pointer for an empty one. */
    static std::shared_ptr<QorPresetData> copyOf (const std::shared_ptr<QorPresetData>& preset);

protected:
    QorDeviceManager* getDeviceManager() const;
    QorDeviceManagerListener* getOriginator() const;

    juce::WeakReference<juce::Component> owner;
    const int cell;
};
} // namespace qor

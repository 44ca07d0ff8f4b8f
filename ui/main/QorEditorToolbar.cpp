/*
 * Builds a fixed row of items once, in the constructor, and afterwards changes only their enabled
 * and hidden states. Three of the buttons are paired with blanks in placeholders, and
 * updateButtonStates() shows one of each pair. It takes its decisions from the undo manager and
 * the device manager's current cell, and finds buttons by command, so they must have been added
 * before it runs.
 */
#include "ui/main/QorEditorToolbar.h"

#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorUndoManager.h"

namespace qor
{
namespace
{
const char* const auditionTooltip =
    "Use the Audition function to tune an effect chain without having to play your guitar";
} // namespace

const std::vector<QorCommandId>& QorEditorToolbar::getCommands()
{
    // Kept by hand alongside the constructor's layout: a command button added there needs its
    // entry here too, in the same position.
    static const std::vector<QorCommandId> commands {
        QorCommandId::Options,           QorCommandId::UndoLastChange, QorCommandId::RedoLastChange,
        QorCommandId::DiscardAllChanges, QorCommandId::SaveChanges,    QorCommandId::SaveChainAsPreset,
        QorCommandId::ShowTuner,         QorCommandId::GlobalOutputOnOff, QorCommandId::Help
    };
    return commands;
}

QorEditorToolbar::QorEditorToolbar (QorDeviceManager& manager, QorUndoManager& undo,
                                    std::shared_ptr<QorTransport> transportToUse, const MeterFactory& createMeter)
    : QorCommandToolbar (manager, std::move (transportToUse)), undoManager (undo)
{
    // The blank goes in directly after its button, so whichever of the two is shown occupies the
    // same place in the row.
    const auto addWithPlaceholder = [this] (QorCommandId command, int resource) {
        addCommandButton (command, resource);
        placeholders.push_back ({ command, addBlankItem() });
    };

    addSpacer (0.5f);
    addCommandButton (QorCommandId::Options, optionsResource);
    addBlankItem();
    addCommandButton (QorCommandId::UndoLastChange, 176);
    addBlankItem();
    addCommandButton (QorCommandId::RedoLastChange, 150);
    addBlankItem();
    addWithPlaceholder (QorCommandId::DiscardAllChanges, 1637);
    addBlankItem();
    addWithPlaceholder (QorCommandId::SaveChanges, 1639);
    addBlankItem();
    addWithPlaceholder (QorCommandId::SaveChainAsPreset, 134);
    addSpacer (0.0f);
    addCommandButton (QorCommandId::ShowTuner, tunerResource);
    addBlankItem();

    auto audition = std::make_unique<QorAuditionButton> (deviceManager);
    audition->setSize (getThickness() - 1, getThickness() - 1);
    // Taken before release() empties the unique_ptr; the member is a plain pointer that does not
    // own the button.
    auditionButton = audition.get();
    addItem (audition.release(), auditionTooltip);

    addSpacer (0.0f);
    addMasterMeter (createMeter);
    addSpacer (0.5f);
    addOutputButton();
    addSpacer (0.0f);
    addCommandButton (QorCommandId::Help, helpResource);
    addSpacer (0.5f);

    followDeviceManager();
    updateButtonStates();
    updateCommandTooltips();
}

QorEditorToolbar::~QorEditorToolbar() = default;

juce::Component* QorEditorToolbar::getPlaceholder (QorCommandId command) const
{
    for (const auto& entry : placeholders)
        if (entry.command == command)
            return entry.blank;
    return nullptr;
}

void QorEditorToolbar::updateButtonStates()
{
    const bool canUndo = undoManager.canUndo();
    const bool canRedo = undoManager.canRedo();
    getButton (QorCommandId::UndoLastChange)->setEnabled (canUndo);
    getButton (QorCommandId::RedoLastChange)->setEnabled (canRedo);

    // Without a device the current cell is not consulted and scratch is false.
    const bool scratch = deviceManager.getDevice() != nullptr && deviceManager.getCurrentCell() == QorDevice::scratchCell;
    // With an undoable change in the scratch cell, only discard shows; in another cell all three
    // show; with nothing to undo, none do.
    setItemHidden (getButton (QorCommandId::DiscardAllChanges), ! canUndo);
    setItemHidden (getButton (QorCommandId::SaveChanges), ! canUndo || scratch);
    setItemHidden (getButton (QorCommandId::SaveChainAsPreset), ! canUndo || scratch);

    // Must follow the calls above, since each blank takes the opposite of its button's new hidden
    // state.
    for (const auto& entry : placeholders)
        setItemHidden (entry.blank, ! isItemHidden (getButton (entry.command)));
    resized();
}
} // namespace qor

// The main window's side of two commands: "Save current effects chain as a preset" lets the user
// choose the cell that receives the edited preset (through the cell selector), "Online presets"
// enters the online preset browser.

#include "app/QorClientWnd.h"

#include "common/app/AppBase.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorOnlineBrowserRegistry.h"

#include <cmath>

namespace qor
{
namespace
{
int cellSelectorFlowRound (float factor, int units)
{
    return (int) std::nearbyint (factor * (float) units);
}
} // namespace

juce::Point<int> QorClientWnd::getCellSelectorSize (juce::Rectangle<int> window)
{
    const int w = cmn::getLookAndFeelUnitWidth(), u = cmn::getLookAndFeelUnitHeight();
    int width = cellSelectorFlowRound (36.0f, w);
    int height = cellSelectorFlowRound (30.0f, u);
    if (! window.isEmpty())
    {
        width = juce::jmin (width, window.getWidth());
        height = juce::jmax (0, juce::jmin (height, window.getHeight() - cellSelectorFlowRound (3.0f, u)));
    }
    return { width, height };
}

void QorClientWnd::showCellSelector()
{
    // Saving into a cell is an edit of the editor screen; one selector at a time.
    if (getEditorScreen() == nullptr || openCellSelector != nullptr)
        return;

    auto selector = std::make_unique<QorCellSelector> (deviceManager.get(), QorCommandId::SaveChainAsPreset);
    const auto* window = getTopLevelComponent();
    const auto size = getCellSelectorSize (window != nullptr ? window->getLocalBounds() : juce::Rectangle<int>());
    selector->setSize (size.x, size.y);
    selector->addListener (this);
    openCellSelector = selector.get();

    // The call-out owns the selector and deletes it when it closes.
    new cmn::CallOutDialog::Callback (TRANS ("Select a preset cell to save the effects chain"), selector.release(),
                                      {}, nullptr);
}

void QorClientWnd::cellSelected (int cell, QorCommandId command)
{
    if (command == QorCommandId::SaveChainAsPreset)
        cellChosen (cell);
}

void QorClientWnd::cellChosen (int cell)
{
    if (auto* selector = openCellSelector.get())
        selector->removeListener (this);
    openCellSelector = nullptr;
    if (cell < 0)
        return;

    auto* editor = getEditorScreen();
    if (editor == nullptr)
        return;
    if (editor->getMode() != QorEditorMode::Editor)
        editor->handleCurrentModeStartChange (1);
    editor->handleSaveMemoryContentToDeviceCell (cell);
}

void QorClientWnd::handleOnlinePresets()
{
    auto* editor = getEditorScreen();
    if (editor == nullptr || editor->getMode() != QorEditorMode::Editor || ! QorOnlineBrowserRegistry::hasFactory()
        || deviceManager == nullptr || ! deviceManager->isDeviceOpen())
        return;

    // The browser puts its presets into the scratch cell: the current cell's edits are settled first.
    if (! editor->askToSaveChanges (false))
        return;
    cmn::postAppCommand (toCommandID (QorCommandId::ShowOnlineGuideWizard), true);
    editor->handleCurrentModeStartChange (1, QorEditorMode::OnlineBrowser);
}
} // namespace qor

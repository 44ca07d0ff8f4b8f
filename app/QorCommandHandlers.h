#pragma once

#include "engine/QorCommandId.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace qor
{
class QorClientWnd;

/**
    What each command of the main window's table does once QorClientWnd::perform has dispatched
    it (the window itself keeps the start-up, navigation, lobby, cell selector and online entry
    commands). Every handler checks its own conditions (editor page, editor mode, suspension, open
    device, valid cell, clipboard, undo step) and does nothing, silently, when one is missing.
    Owned by the window it works for. Message thread only.
*/
class QorCommandHandlers
{
public:
    explicit QorCommandHandlers (QorClientWnd& window);

    /** Carries out the command; a command without a handler here does nothing. */
    void perform (QorCommandId command);

    /** "Remove the effect": removes the effect at that index of the current cell's chain as the
        editor shows it, counted with each splitter followed by its branches, wherever it lies
        (a splitter goes with its branches), as one undo step. False when nothing was removed. */
    bool removeEffectFromCurrentCell (int effectIndex);
    /** The device is open and the cell is one of its cells or the scratch cell. */
    bool isValidCell (int cell) const;

    /** How the user's update check runs (empty: checkForUpdatesNow (true); tests count it). */
    std::function<void()> runUserUpdateCheck;
    /** Where the rename and description commands look for the keyboard focus (empty: the
        component that has it). */
    std::function<juce::Component*()> findFocusedComponent;
    /** Where preset texts go (empty: the system clipboard). */
    std::function<void (const juce::String&)> writeToPasteboard;

private:
    void handleClipboardCommand (QorCommandId command);
    void handlePlayerCommand (QorCommandId command);
    void handleToolPageCommand (QorCommandId command);
    void copyPresetTextToPasteboard();
    void askToDiscardChanges();
    void openPresetTextEditor (bool presetName);
    void checkForUpdatesByUser();
    void showOnlineGuide();

    QorClientWnd& window;

    JUCE_DECLARE_NON_COPYABLE (QorCommandHandlers)
};
} // namespace qor

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace qor
{
class QorPresetData;
class QorPresetTextExport;
class QorUndoManager;
class QorUndoOwner;

/** The editor screen's clipboard of one preset (empty at start) and the Copy, Cut, Paste and Clear
    commands on cells. Copy also puts the preset's text on the system pasteboard. Cut, Paste and
    Clear are undoable steps of the screen's history. Message thread only. */
class QorEditorClipboard
{
public:
    QorEditorClipboard (QorUndoOwner& owner, QorUndoManager& undoManager, const QorPresetTextExport& exporter);

    /** Copies the cell's preset as the editor shows it into the clipboard and its text onto the
        pasteboard; false when there is none (also without an open device). */
    bool copyCellToClipboard (int cell);

    /** Copies the current cell, then replaces it by a fresh default preset. */
    bool cutCurrentCell();
    /** Replaces the current cell by a copy of the clipboard's preset; nothing when it is empty. */
    bool pasteIntoCurrentCell();
    /** Replaces the cell the screen last showed by a fresh default preset. */
    bool clearShownCell();

    const std::shared_ptr<QorPresetData>& getClipboard() const noexcept { return clipboard; }
    bool holdsPreset() const noexcept { return clipboard != nullptr; }
    /** Starts from a preset held elsewhere (the editor screen keeps the clipboard between
        commands); null empties it. */
    void setClipboard (std::shared_ptr<QorPresetData> preset) { clipboard = std::move (preset); }

    /** Where the text goes: the system clipboard (X11 CLIPBOARD on Linux) unless replaced. */
    std::function<void (const juce::String&)> writeToPasteboard;
    /** Told once the clipboard is filled for the first time, so Paste gets enabled: by default
        the application's command manager re-queries the command states. */
    std::function<void()> commandStatusChanged;
    /** Lets the preset list refresh its buttons after a copy; empty while there is no list. */
    std::function<void()> refreshPresetList;

    static void writeToSystemClipboard (const juce::String& text);
    static void notifyCommandManager();

private:
    enum class Command { cut, paste, clear };
    /** Builds the command's action with the device lock held, then performs it in its own step. */
    bool replaceCell (int cell, Command command);

    QorUndoOwner& owner;
    QorUndoManager& undoManager;
    const QorPresetTextExport& exporter;
    std::shared_ptr<QorPresetData> clipboard;
};
} // namespace qor

#pragma once

#include <juce_core/juce_core.h>

namespace qor
{
class QorUndoManager;

/** What the editor screen shows: the preset editor, or the online browser laid over it. */
enum class QorEditorMode
{
    Editor,
    OnlineBrowser
};

/** What the device presets page needs of the editor screen that owns it. The editor screen is a
    juce::Component that implements this; the page finds it among its parents (a rename) or
    holds it from construction. Everything runs on the message thread. */
class QorPresetListOwner
{
public:
    virtual ~QorPresetListOwner() = default;

    /** The screen's mode. */
    virtual QorEditorMode getEditorMode() const = 0;

    /** The cell the screen edits (-1 before the first device update). */
    virtual int getShownCell() const = 0;

    /** The screen's undo history; null when it has none. */
    virtual QorUndoManager* getUndoManager() = 0;

    /** Whether the screen's preset clipboard holds a preset. */
    virtual bool hasClipboardPreset() const = 0;

    /** Imports the first preset of a dropped preset file into the cell (the screen checks its
        mode, reads the file and asks the save question). */
    virtual void importPresetFileToCell (const juce::File& file, int cell) = 0;
};
} // namespace qor

#include "app/QorMidiNavigationGate.h"

#include "ui/main/QorEditorManager.h"

namespace qor
{
QorMidiCtrlManager::NavigationGate QorMidiNavigationGate::create (std::function<QorEditorManager*()> findEditor,
                                                                  std::function<juce::PropertiesFile*()> findSettings)
{
    return [findEditor = std::move (findEditor), findSettings = std::move (findSettings)] (int, int)
    {
        return leaveCell (findEditor ? findEditor() : nullptr, findSettings ? findSettings() : nullptr);
    };
}

bool QorMidiNavigationGate::leaveCell (QorEditorManager* editor, juce::PropertiesFile* settings)
{
    // Saving writes the cell's file only when the undo history holds changes; it never asks. A
    // save that failed keeps the cell, so its edit is not left behind.
    if (editor != nullptr && settings != nullptr && settings->getBoolValue (QorEditorManager::autoSaveKey, false))
        return editor->saveChanges();
    return true;
}
} // namespace qor

#pragma once

#include "engine/midi/QorMidiCtrlManager.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace qor
{
class QorEditorManager;

/**
    What the main window lets preset navigation from a MIDI controller do before it leaves the
    current cell. A player switching with a foot controller cannot answer a question, so nothing is
    ever asked: with "qor.auto.save.changes" on, the unsaved edits of the cell being left are
    written first; otherwise the switch goes ahead at once. Message thread only.
*/
class QorMidiNavigationGate
{
public:
    /** The gate for the MIDI controller manager. findEditor gives the window's editor screen (null
        while it has none); findSettings the application settings (null without them). Both are
        asked at every navigation. */
    static QorMidiCtrlManager::NavigationGate create (std::function<QorEditorManager*()> findEditor,
                                                      std::function<juce::PropertiesFile*()> findSettings);

    /** One decision: saves the editor's changes when auto-save is on; the switch may always go on. */
    static bool leaveCell (QorEditorManager* editor, juce::PropertiesFile* settings);
};
} // namespace qor

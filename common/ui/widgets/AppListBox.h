#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** An opaque list box that repaints on focus changes and can refuse drags started by touch or
    pen (the editor's preset and impulse lists scroll by touch instead). The refusal works
    through rows of an AppListBoxModel and through startDragAndDrop below. */
class AppListBox : public juce::ListBox
{
public:
    AppListBox();

    /** False: touch and pen drags over rows start no drag-and-drop. [message] */
    bool touchDragEnabled = true;

    /** Whether a drag from this kind of input may start: mouse always, touch and pen only when
        touch drags are enabled. */
    static bool allowsDragFrom (juce::MouseInputSource::InputSourceType type, bool touchDragEnabled) noexcept;

    /** The list's drag start with the rule above applied. */
    void startDragAndDrop (const juce::MouseEvent& event, const juce::SparseSet<int>& rowsToDrag,
                           const juce::var& dragDescription, bool allowDraggingToOtherWindows);

    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppListBox)
};
} // namespace cmn

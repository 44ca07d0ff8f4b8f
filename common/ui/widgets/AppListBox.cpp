/*
 * Builds a list box with no model, which its user has to set, filters which pointer types may
 * start a row drag, and repaints when the focus comes or goes so the drawing can follow it.
 */
#include "common/ui/widgets/AppListBox.h"

namespace cmn
{
AppListBox::AppListBox()
    : juce::ListBox ({}, nullptr)
{
    setOpaque (true);
}

bool AppListBox::allowsDragFrom (juce::MouseInputSource::InputSourceType type, bool touchDragEnabled) noexcept
{
    // A mouse may always drag; touch and the other types need touchDragEnabled.
    return touchDragEnabled || type == juce::MouseInputSource::InputSourceType::mouse;
}

void AppListBox::startDragAndDrop (const juce::MouseEvent& event, const juce::SparseSet<int>& rowsToDrag,
                                   const juce::var& dragDescription, bool allowDraggingToOtherWindows)
{
    // A refused source starts no drag at all, and the caller is not told.
    if (allowsDragFrom (event.source.getType(), touchDragEnabled))
        juce::ListBox::startDragAndDrop (event, rowsToDrag, dragDescription, allowDraggingToOtherWindows);
}

void AppListBox::focusGained (FocusChangeType)
{
    repaint();
}

void AppListBox::focusLost (FocusChangeType)
{
    repaint();
}
} // namespace cmn

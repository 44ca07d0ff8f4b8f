/*
 * Covers each row of a list with a component that knows whether the mouse is over it. The list
 * asks refreshComponentForRow for a component, update stores the row number and selection in it,
 * and its paint calls back into the model with its own hover flag. Enter and exit also record the
 * hovered row in a state object owned jointly by the model and its row components.
 */
#include "common/ui/widgets/AppListBoxModel.h"

#include "common/ui/widgets/AppListBox.h"

namespace cmn
{
struct AppListBoxModel::RowComponent::RowState
{
    int hoveredRow = -1;
    // While this is above zero, the model's own five-argument painting draws nothing.
    int liveRowComponents = 0;
};

AppListBoxModel::RowComponent::RowComponent (AppListBoxModel& m)
    : model (m), state (m.state)
{
    ++state->liveRowComponents;
    // The cursor the list's own row takes from the model (getMouseCursorForRow).
    setMouseCursor (juce::MouseCursor::ParentCursor);
}

AppListBoxModel::RowComponent::~RowComponent()
{
    --state->liveRowComponents;
    // Another component may already have recorded its own row, so only this one's entry is
    // cleared.
    if (mouseOver && state->hoveredRow == row)
        state->hoveredRow = -1;
}

void AppListBoxModel::RowComponent::update (int newRow, bool isSelected)
{
    if (newRow == row && isSelected == selected)
        return;
    // A component reused under a resting mouse, say going from row 4 to row 7, takes the hover
    // record with it, as no new enter event need arrive.
    if (mouseOver && state->hoveredRow == row)
        state->hoveredRow = newRow;
    row = newRow;
    selected = isSelected;
    repaint();
}

void AppListBoxModel::RowComponent::paint (juce::Graphics& g)
{
    model.paintListBoxItem (row, g, getWidth(), getHeight(), selected, mouseOver);
}

void AppListBoxModel::RowComponent::mouseEnter (const juce::MouseEvent&)
{
    mouseOver = true;
    state->hoveredRow = row;
    repaint();
}

void AppListBoxModel::RowComponent::mouseExit (const juce::MouseEvent&)
{
    mouseOver = false;
    if (state->hoveredRow == row)
        state->hoveredRow = -1;
    repaint();
}

// The list's own row component (the parent) selects, reports clicks and starts drags.
void AppListBoxModel::RowComponent::mouseDown (const juce::MouseEvent& event)
{
    // The position is converted because the parent reads it in its own coordinates.
    if (auto* parent = getParentComponent())
        parent->mouseDown (event.getEventRelativeTo (parent));
}

void AppListBoxModel::RowComponent::mouseUp (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp (event.getEventRelativeTo (parent));
}

void AppListBoxModel::RowComponent::mouseDrag (const juce::MouseEvent& event)
{
    // A list that refuses touch and pen drags never sees them start.
    if (auto* list = findParentComponentOfClass<AppListBox>())
        if (! AppListBox::allowsDragFrom (event.source.getType(), list->touchDragEnabled))
            return;

    if (auto* parent = getParentComponent())
        parent->mouseDrag (event.getEventRelativeTo (parent));
}

void AppListBoxModel::RowComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick (event.getEventRelativeTo (parent));
}

//==============================================================================
AppListBoxModel::AppListBoxModel()
    : state (std::make_shared<RowComponent::RowState>())
{
}

AppListBoxModel::~AppListBoxModel() = default;

int AppListBoxModel::getHoveredRow() const noexcept
{
    return state->hoveredRow;
}

void AppListBoxModel::paintListBoxItem (int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    // Row components paint the rows themselves; painting here as well would draw every text twice.
    if (state->liveRowComponents > 0)
        return;
    paintListBoxItem (rowNumber, g, width, height, rowIsSelected, rowNumber == state->hoveredRow);
}

juce::Component* AppListBoxModel::refreshComponentForRow (int rowNumber, bool isRowSelected,
                                                          juce::Component* existingComponentToUpdate)
{
    auto* rowComponent = dynamic_cast<RowComponent*> (existingComponentToUpdate);
    // A component made by another model would paint and record hovers through that model, so it is
    // replaced.
    if (rowComponent == nullptr || &rowComponent->model != this)
    {
        // The list hands over ownership of the old component, so it must be deleted here; null is
        // fine.
        delete existingComponentToUpdate;
        rowComponent = createRowComponent();
    }
    rowComponent->update (rowNumber, isRowSelected);
    return rowComponent;
}

AppListBoxModel::RowComponent* AppListBoxModel::createRowComponent()
{
    return new RowComponent (*this);
}
} // namespace cmn

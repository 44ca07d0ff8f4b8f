#pragma once

#include "common/ui/widgets/IDraggableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ChainEditor;
class ChainItemComp;
class ChainSegment;

/** One row of a chain tree: the items processed one after another, laid out along the chain
    direction. The first children of the branch mirror its item list; every change of the list
    or of the editable flag is broadcast to the owning segment, which lays the tree out again.
    [message] */
class ChainBranchComp : public juce::Component,
                        public juce::DragAndDropContainer,
                        public juce::DragAndDropTarget,
                        public juce::ChangeBroadcaster,
                        public IDraggableComponent
{
public:
    explicit ChainBranchComp (ChainSegment& owningSegment);
    ~ChainBranchComp() override;

    /** Measures the items, shares the length out (stretchable gaps first, fixed gaps next, items
        last) and places them, animated or at once. */
    virtual void updateLayout (bool animate);

    /** The options button of a splitter branch, when the editor offers one. */
    void addBranchOptionsButton();
    /** Places the add and options buttons after the laid-out items. */
    void positionButtons();

    void setVertical (bool shouldBeVertical);
    bool isVertical() const { return vertical; }
    void setEditable (bool shouldBeEditable);
    bool isEditable() const { return editable; }

    /** Takes the item in at the index (appends when out of range); no layout, no message. */
    void insertItem (std::shared_ptr<ChainItemComp> item, int index);
    /** A new item from the editor's factory at the index; null when the factory refuses the type. */
    std::shared_ptr<ChainItemComp> addNewItem (juce::int64 type, int index);
    /** The removed item; null for an index out of range. */
    std::shared_ptr<ChainItemComp> removeItemAt (int index);
    int indexOfItem (juce::Component* item) const;
    void clearItems();
    /** From index + step on, the first item that is laid out; null past either end. */
    std::shared_ptr<ChainItemComp> findLaidOutNeighbour (int index, int step) const;

    const juce::Array<std::shared_ptr<ChainItemComp>>& getItems() const { return items; }
    /** Removes every entry equal to the item from the list only. */
    void removeFromList (const std::shared_ptr<ChainItemComp>& item) { items.removeAllInstancesOf (item); }
    ChainSegment& getSegment() const { return segment; }
    ChainEditor& getEditor() const;
    juce::Button* getAddItemButton() const { return addItemButton.get(); }
    juce::Button* getOptionsButton() const { return optionsButton.get(); }
    bool isDragOver() const { return dragOver; }
    std::shared_ptr<ChainItemComp> getDraggedItem() const { return draggedItem; }

    // As the container of drags its items start: holds the dragged item until the drag ends.
    void dragOperationStarted (const SourceDetails& details) override;
    void dragOperationEnded (const SourceDetails& details) override;

    // As a drop target.
    /** Chain drags of the editor's description, while the branch is editable. */
    bool isInterestedInDragSource (const SourceDetails& details) override;
    /** Scrolls at the editor's edges, takes the item in (a palette entry handed over) and moves it
        to the pointer, or to the editor's forced index. */
    void itemDragMove (const SourceDetails& details) override;
    /** Gives up the look of a hovered branch and takes the item out at once. */
    void itemDragExit (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override {}

private:
    void setUpButton (juce::Button& button, bool optionsButton);
    /** The hovered look: buttons hidden and the centre line highlighted, or back to normal. */
    void setDragOver (bool isOver);
    /** Follows the pointer: moves the item past each neighbour it has come nearer to. */
    void moveDraggedItemToPointer (const std::shared_ptr<ChainItemComp>& item, juce::Point<int> pointer);
    /** Puts the item at the index, laid out with animation and broadcast. */
    void moveItemTo (const std::shared_ptr<ChainItemComp>& item, int index);
    /** Passes a gesture on the branch's empty area to the segment's drag overlay, if any. */
    void forwardGesture (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&));
    int alongOf (juce::Rectangle<int> r) const { return vertical ? r.getY() : r.getX(); }
    int lengthOf (juce::Rectangle<int> r) const { return vertical ? r.getHeight() : r.getWidth(); }

    ChainSegment& segment;
    std::unique_ptr<juce::Button> addItemButton;
    std::unique_ptr<juce::Button> optionsButton;
    bool vertical = false;
    bool editable = false;
    juce::Array<std::shared_ptr<ChainItemComp>> items;
    std::shared_ptr<ChainItemComp> draggedItem;
    bool dragOver = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainBranchComp)
};
} // namespace cmn

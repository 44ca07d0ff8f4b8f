/*
 * Lays out one branch of a chain as a row or column of items and lets drags rearrange it live.
 * updateLayout measures the items, sizes the branch, shares its length out through
 * distributeLength and places or animates the items. itemDragMove puts a carried item into the
 * list at once and moves it after the pointer, itemDragExit takes it out again, and a drop only
 * settles the button and highlight states. The item list and the child components hold the same
 * items and have to change together. Mouse gestures on the branch go to the segment's drag
 * overlay.
 */
#include "common/ui/chain/ChainBranchComp.h"

#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainItemSpacer.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/widgets/IChainDragInterface.h"
#include "common/ui/widgets/SendMouseExit.h"

#include <algorithm>
#include <vector>

namespace cmn
{
namespace
{
/** One measured item of a branch layout. */
struct BranchRecord
{
    // Borrowed: the branch's item list keeps it alive while updateLayout runs. The lengths are
    // doubles, so that proportional shares are cut to whole pixels only when the bounds are made.
    ChainItemComp* item;
    int across;
    double size, minimum, maximum;
    int priority;
};

/** Stretchable gaps take free length first, fixed gaps second, every other item last. */
int layoutPriorityOf (const ChainItemComp& item)
{
    if (auto* gap = dynamic_cast<const ChainItemSpacer*> (&item))
        return gap->getWeight() <= 0.0f ? 0 : 1;
    return 2;
}

/** Shares the available length out over the records in passes of rising priority. */
void distributeLength (std::vector<BranchRecord>& records, double available)
{
    // Example with 150 available: a gap of size 20 (10 to 100, priority 0) and an item of 200 (100
    // to 250, priority 2). Pass 0 can only shrink the gap, to 10, for a total of 210. The next
    // pass has threshold 2, lowest 110 and target 150, so the item becomes 100 + 100 * 40 / 100 =
    // 140 and the sum is 150.
    int threshold = 0;
    for (;;)
    {
        double total = 0.0, lowest = 0.0, highest = 0.0;
        for (const auto& r : records)
        {
            // Records above the threshold count with their present size in all three sums, so this
            // pass treats them as fixed. Those of earlier passes stay flexible.
            const auto flexible = r.priority <= threshold;
            total += r.size;
            lowest += flexible ? r.minimum : r.size;
            highest += flexible ? r.maximum : r.size;
        }
        // The target may miss the available length when the flexible records reach their limits;
        // the next pass then works on what is left.
        const auto target = juce::jlimit (lowest, std::max (lowest, highest), available);

        for (auto& r : records)
        {
            if (r.priority > threshold)
                continue;
            if (total <= target)
            {
                // Each record covers the same fraction of its way to its maximum. The first case
                // avoids a division by zero when nothing can grow.
                const auto f = highest - total <= 0.0 ? 1.0 : (target - total) / (highest - total);
                r.size = juce::jlimit (r.minimum, r.maximum, r.size + (r.maximum - r.size) * f);
            }
            else
            {
                // Here total > target >= lowest, so the divisor is positive. Each record keeps the
                // same fraction of its length above its minimum.
                r.size = std::max (r.minimum, r.minimum + (r.size - r.minimum) * (target - lowest) / (total - lowest));
            }
        }

        // Jumps to the next priority in use, so unused values cost no pass; with none left, or no
        // records at all, the work is done.
        auto next = -1;
        for (const auto& r : records)
            if (r.priority > threshold && (next < 0 || r.priority < next))
                next = r.priority;
        if (next < 0)
            return;
        threshold = next;
    }
}

/** The item a drag carries: null unless its source speaks the chain's drag interface. */
std::shared_ptr<ChainItemComp> chainDragItemOf (const juce::DragAndDropTarget::SourceDetails& details)
{
    // The source is held weakly: if it has been deleted during the drag, get() gives null and so
    // does the cast.
    if (auto* source = dynamic_cast<IChainDragInterface*> (details.sourceComponent.get()))
        return source->getDragItem();
    return nullptr;
}
} // namespace

ChainBranchComp::ChainBranchComp (ChainSegment& owningSegment) : segment (owningSegment)
{
    setOpaque (false);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setRepaintsOnMouseActivity (true);

    auto& editor = getEditor();
    if (editor.hasBranchAddItemButtons())
        if (auto* button = editor.createBranchAddItemButton (this))
        {
            addItemButton.reset (button);
            setUpButton (*button, false);
        }

    // setEditable lays out only when its value changes, so this call is what sizes a branch whose
    // overlay is off.
    updateLayout (false);
    setVertical (segment.isVertical());
    setEditable (segment.isDragOverlayOn());
}

ChainBranchComp::~ChainBranchComp()
{
    // The items outlive the branch when someone else holds them: let them leave it first.
    for (auto& item : items)
        removeChildComponent (item.get());
}

ChainEditor& ChainBranchComp::getEditor() const
{
    return segment.getEditor();
}

// Adds a button that the branch already owns. The click handler captures the button and the branch
// by address, which holds because the button is deleted no later than the branch.
void ChainBranchComp::setUpButton (juce::Button& button, bool isOptionsButton)
{
    button.setWantsKeyboardFocus (false);
    button.setAlwaysOnTop (true);
    addChildComponent (button);
    button.setVisible (editable);
    button.onClick = [this, &button, isOptionsButton] {
        sendMouseExit (&button);
        if (isOptionsButton)
            getEditor().branchOptionsClicked (this, &button);
        else
            getEditor().branchAddItemClicked (this, &button);
    };
}

void ChainBranchComp::addBranchOptionsButton()
{
    auto& editor = getEditor();
    if (! editor.hasBranchOptionsButtons())
        return;
    // When the editor returns null, an options button made earlier stays in place.
    if (auto* button = editor.createBranchOptionsButton (this))
    {
        if (optionsButton != nullptr)
            removeChildComponent (optionsButton.get());
        optionsButton.reset (button);
        setUpButton (*button, true);
    }
}

// Measures every item anew, so it has to follow any change to the list, the direction or the
// editable state. It sends no change message; callers do that where listeners need one.
void ChainBranchComp::updateLayout (bool animate)
{
    auto& editor = getEditor();
    std::vector<BranchRecord> records;
    records.reserve ((size_t) items.size());
    int largestAcross = 0;
    double total = 0.0;

    for (auto& item : items)
    {
        item->setDragOverlayState (editable ? ChainItemComp::chainItemOverlay : ChainItemComp::noOverlay);
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        // An item that reports no sizes, or no positive length, gets no record. It stays in the
        // list but is hidden, and positionButtons and findLaidOutNeighbour pass over it.
        if (item->getLayoutSizes (vertical, across, preferred, minimum, maximum) && preferred > 0)
        {
            item->setLaidOut (true);
            records.push_back ({ item.get(), across, (double) preferred, (double) minimum, (double) maximum,
                                 layoutPriorityOf (*item) });
            largestAcross = std::max (largestAcross, across);
            total += preferred;
        }
        else
        {
            item->setLaidOut (false);
            item->setVisible (false);
        }
    }

    int itemAcross = 0, itemAlong = 0;
    editor.getItemSize (vertical, itemAcross, itemAlong);
    // With no measured thickness, as in an empty branch, the editor's standard item size stands
    // in. Example with an item length of 80: an empty editable branch is 40 + 80 = 120 long, one
    // with items totalling 200 is 280.
    if (largestAcross < 1)
        largestAcross = itemAcross;

    // An editable branch keeps one item length more for its add button.
    const auto natural = (total > 0.0 ? (int) total : itemAlong / 2) + (editable ? itemAlong : 0);
    if (vertical)
        setSize (largestAcross, natural);
    else
        setSize (natural, largestAcross);
    const auto available = vertical ? getHeight() : getWidth();
    const auto branchAcross = vertical ? getWidth() : getHeight();

    distributeLength (records, available);

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int q = 0;
    for (const auto& r : records)
    {
        // Cutting the fraction off keeps the placed items from running past the lengths that were
        // shared out.
        const auto length = (int) r.size;
        // An item with no thickness of its own fills the branch; others are centred. In a branch
        // 100 across, an item of 60 starts at 20.
        const auto across = r.across < 1 ? branchAcross : r.across;
        const auto offset = (branchAcross - across) / 2;
        const auto bounds = vertical ? juce::Rectangle<int> (offset, q, across, length)
                                     : juce::Rectangle<int> (q, offset, length, across);
        if (animate)
        {
            // Takes 400 ms without a proxy image, starting fast and slowing to a stop.
            animator.animateComponent (r.item, bounds, 1.0f, 400, false, 3.0, 0.0);
        }
        else
        {
            // An animation still running would otherwise move the item away from the bounds set
            // next.
            animator.cancelAnimation (r.item, false);
            r.item->setBounds (bounds);
        }
        q += length;
        // q is already the item's far end, so an item that fits only in part is hidden. With 150
        // available and minimum lengths of 100 and 60, the second would end at 160 and is not
        // shown.
        r.item->setVisible (q <= available);
    }
}

void ChainBranchComp::positionButtons()
{
    if ((addItemButton == nullptr && optionsButton == nullptr) || getWidth() <= 0 || getHeight() <= 0)
        return;

    auto& editor = getEditor();
    // A branch that is not editable gives its buttons zero size and leaves their positions alone.
    const auto size = editable ? editor.getBranchButtonSize (this) : juce::Point<int>();
    for (auto* button : { addItemButton.get(), optionsButton.get() })
        if (button != nullptr)
            button->setSize (size.x, size.y);
    if (size.x == 0 || size.y == 0)
        return;

    // Finds the far edge of the laid-out items, or 0 without any; the add button goes beyond it.
    int end = 0;
    for (auto& item : items)
        if (item->isLaidOut())
            end = std::max (end, alongOf (item->getBounds()) + lengthOf (item->getBounds()));
    int itemAcross = 0, itemAlong = 0;
    editor.getItemSize (vertical, itemAcross, itemAlong);

    const auto hasOptions = optionsButton != nullptr;
    const auto inRoot = segment.isRoot();
    if (! vertical)
    {
        // In the root the add button is centred in the free stretch, less the options button at
        // the far edge. With width 400, end 200 and an options button 20 wide, c is 200 + 100 - 10
        // = 290, the middle of 200 to 380. Elsewhere it is centred in one item length after the
        // last item.
        const auto c = inRoot ? end + (getWidth() - end) / 2 - (hasOptions ? size.x / 2 : 0) : end + itemAlong / 2;
        if (addItemButton != nullptr)
            addItemButton->setCentrePosition (c, getHeight() / 2);
        if (hasOptions)
            optionsButton->setCentrePosition (getWidth() - size.x / 2, getHeight() / 2);
    }
    else
    {
        // Outside the root, the options button's height comes off the item length first: with end
        // 200, an item length of 80 and a height of 20, c is 230, the middle of 200 to 260.
        const auto c = inRoot ? end + (getHeight() - end) / 2 - (hasOptions ? size.y / 2 : 0)
                              : end + (itemAlong - (hasOptions ? size.y : 0)) / 2;
        if (addItemButton != nullptr)
            addItemButton->setCentrePosition (getWidth() / 2, c);
        if (hasOptions)
            optionsButton->setCentrePosition (getWidth() / 2, getHeight() - size.y / 2);
    }
}

// Does not lay out this branch: its items keep their bounds until the next updateLayout.
void ChainBranchComp::setVertical (bool shouldBeVertical)
{
    if (shouldBeVertical == vertical)
        return;
    vertical = shouldBeVertical;
    // Nested splitters turn with the branch, so that a whole tree changes its orientation.
    for (auto& item : items)
        if (auto* nested = dynamic_cast<ChainSegment*> (item.get()))
            nested->setVertical (vertical);
}

// Returns early on an unchanged value, which spares the layout and the change message.
void ChainBranchComp::setEditable (bool shouldBeEditable)
{
    if (shouldBeEditable == editable)
        return;
    editable = shouldBeEditable;
    for (auto& item : items)
    {
        if (auto* nested = dynamic_cast<ChainSegment*> (item.get()))
            nested->setDragOverlayOn (editable);
        else
            item->setDragOverlayState (editable ? ChainItemComp::chainItemOverlay : ChainItemComp::noOverlay);
    }
    for (auto* button : { addItemButton.get(), optionsButton.get() })
        if (button != nullptr)
            button->setVisible (editable);
    // The branch's length depends on the editable state, which adds or removes one item length.
    updateLayout (false);
    sendChangeMessage();
}

// Neither lays out nor notifies; itemDragMove does both afterwards, addNewItem only notifies. A
// null item is ignored, and an index outside 0..size appends: with three items, both -1 and 5
// become 3.
void ChainBranchComp::insertItem (std::shared_ptr<ChainItemComp> item, int index)
{
    if (item == nullptr)
        return;
    item->setDisplayMode (getEditor().itemDisplayMode);
    item->setDragOverlayState (editable ? ChainItemComp::chainItemOverlay : ChainItemComp::noOverlay);
    if (index < 0 || index > items.size())
        index = items.size();
    items.insert (index, item);
    item->setVisible (true);
    // The child index follows the list index; the buttons are always on top and so stay above the
    // items.
    addChildComponent (item.get(), index);
}

std::shared_ptr<ChainItemComp> ChainBranchComp::addNewItem (juce::int64 type, int index)
{
    // If the editor creates nothing, the list stays as it is, no message goes out and the caller
    // gets null.
    auto item = getEditor().createItem (type, false);
    if (item != nullptr)
    {
        insertItem (item, index);
        sendChangeMessage();
    }
    return item;
}

std::shared_ptr<ChainItemComp> ChainBranchComp::removeItemAt (int index)
{
    if (! juce::isPositiveAndBelow (index, items.size()))
        return nullptr;
    // This hold keeps the item alive after it leaves the list, so that it can be detached as a
    // child and handed to the caller.
    auto item = items.removeAndReturn (index);
    removeChildComponent (item.get());
    sendChangeMessage();
    return item;
}

int ChainBranchComp::indexOfItem (juce::Component* item) const
{
    for (int i = 0; i < items.size(); ++i)
        if (items.getReference (i).get() == item)
            return i;
    return -1;
}

void ChainBranchComp::clearItems()
{
    // Detached before the list drops its holds, since items held elsewhere live on and must not
    // remain children here.
    for (auto& item : items)
        removeChildComponent (item.get());
    items.clear();
    sendChangeMessage();
}

std::shared_ptr<ChainItemComp> ChainBranchComp::findLaidOutNeighbour (int index, int step) const
{
    // A step of 0 would test the same index for ever. The sign gives the direction: from index 3
    // with step -1, a skipped item at 2 leads to the one at 1.
    if (step == 0)
        return nullptr;
    for (auto i = index + step; juce::isPositiveAndBelow (i, items.size()); i += step)
        if (items.getReference (i)->isLaidOut())
            return items.getReference (i);
    return nullptr;
}

//==============================================================================
void ChainBranchComp::dragOperationStarted (const SourceDetails& details)
{
    // Holds the carried item until dragOperationEnded, because itemDragExit drops the list's own
    // hold in the middle of a drag.
    if (auto item = chainDragItemOf (details))
        draggedItem = std::move (item);
}

void ChainBranchComp::dragOperationEnded (const SourceDetails& details)
{
    if (chainDragItemOf (details) != nullptr)
        draggedItem.reset();
}

bool ChainBranchComp::isInterestedInDragSource (const SourceDetails& details)
{
    // JUCE asks this before it treats the branch as a target, so a branch that is not editable
    // receives no drag moves.
    return editable && details.description.toString() == getEditor().dragDescription;
}

void ChainBranchComp::itemDragMove (const SourceDetails& details)
{
    auto item = chainDragItemOf (details);
    if (item == nullptr)
        return;
    // Scrolling comes before the drop test, so the chain also scrolls while the pointer is over a
    // branch that refuses the item.
    if (auto* chainEditor = findParentComponentOfClass<ChainEditor>())
        chainEditor->draggingScrollChainIfNeed (details);

    auto& editor = getEditor();
    if (! editor.canDropItem (this, item))
        return;
    if (! dragOver)
        setDragOver (true);

    // True on the first move over this branch. The item enters at the end and the code below
    // brings it to its place, so the user sees the result before dropping.
    if (indexOfItem (item.get()) < 0)
    {
        // Tested before insertItem, which replaces the palette overlay state; later moves and
        // other branches therefore no longer see a palette entry, and the source is told once.
        if (item->getDragOverlayState() == ChainItemComp::paletteEntryOverlay)
        {
            // The palette puts a fresh entry in place of the one the chain takes.
            if (auto* source = dynamic_cast<IChainDragInterface*> (details.sourceComponent.get()))
                source->dragItemTaken (item);
            item->setDisplayMode (editor.itemDisplayMode);
        }
        if (auto* nested = dynamic_cast<ChainSegment*> (item.get()))
        {
            // insertItem does not turn a nested segment, and setVertical reaches only those
            // already in the list, so an incoming one takes the branch's direction here.
            nested->setVertical (vertical);
            int across = 0, preferred = 0, minimum = 0, maximum = 0;
            nested->getLayoutSizes (vertical, across, preferred, minimum, maximum);
        }
        insertItem (item, -1);
        updateLayout (true);
        sendChangeMessage();
    }

    // A negative index lets the item follow the pointer; any other fixes its place, wherever the
    // pointer is within the branch.
    const auto forced = editor.getForcedDropIndex (this, item);
    if (forced < 0)
    {
        moveDraggedItemToPointer (item, details.localPosition);
        return;
    }

    moveItemTo (item, forced);
    // moveItemTo has just started an animation, so the item's current bounds are out of date; its
    // destination is what has to come into view.
    if (editor.rootHolder != nullptr && editor.rootHolder->isParentOf (this))
        editor.scrollAreaIntoView (editor.rootHolder->getLocalArea (
            this, juce::Desktop::getInstance().getAnimator().getComponentDestination (item.get())));
}

void ChainBranchComp::moveDraggedItemToPointer (const std::shared_ptr<ChainItemComp>& item, juce::Point<int> pointer)
{
    // Spans are where the animation takes each item, so that a swap counts at once.
    auto& animator = juce::Desktop::getInstance().getAnimator();
    const auto destinationOf = [&animator] (const std::shared_ptr<ChainItemComp>& c) {
        return animator.getComponentDestination (c.get());
    };
    // Where the item's near edge would be if it followed the pointer, allowing for the point at
    // which it was grabbed: pointer 40 and grab point 10 give 30.
    const auto lead = (vertical ? pointer.y : pointer.x)
                      - (vertical ? item->getMouseDownPosition().y : item->getMouseDownPosition().x);

    // Each pass moves the item by one place; a pointer far away takes at most one pass per item.
    for (int pass = items.size(); --pass >= 0;)
    {
        const auto i = indexOfItem (item.get());
        if (i < 0)
            return;
        const auto span = destinationOf (item);
        const auto pos = alongOf (span);
        const auto trail = lead + lengthOf (span);
        const auto end = pos + lengthOf (span);

        // n is a place between items of the list as it stands, the item itself still in it.
        auto n = i;
        // Both distances on the right equal how far the item is from its place. Example: A at
        // 0..100, the item at 100..180, lead 30. A's start is 30 away and the item's own 70, so n
        // becomes A's index and the item goes in front.
        if (auto prev = findLaidOutNeighbour (i, -1); prev != nullptr && std::abs (lead - alongOf (destinationOf (prev))) < std::abs (trail - end))
            n = indexOfItem (prev.get());
        if (auto next = findLaidOutNeighbour (i, 1); next != nullptr)
        {
            // Going forward, the far edges are compared. With the item at 100..180, the next at
            // 180..240 and lead 190, trail is 270: 30 from the neighbour's end against 90 from the
            // item's own, so they swap.
            const auto nextSpan = destinationOf (next);
            if (std::abs (trail - (alongOf (nextSpan) + lengthOf (nextSpan))) < std::abs (lead - pos))
                n = indexOfItem (next.get()) + 1;
        }
        if (n == i)
            return;
        // Taking the item out shifts later places down by one: from index 1, place 3 becomes index
        // 2. The layout done by moveItemTo gives the next pass new destinations.
        moveItemTo (item, n > i ? n - 1 : n);
    }
}

// The item must be the caller's own hold, not a reference to an entry of the list, since the first
// step removes that entry.
void ChainBranchComp::moveItemTo (const std::shared_ptr<ChainItemComp>& item, int index)
{
    items.removeAllInstancesOf (item);
    removeChildComponent (item.get());
    // Clamped after the removal, so the largest index allowed is the end of the shortened list.
    index = juce::jlimit (0, items.size(), index);
    items.insert (index, item);
    addChildComponent (item.get(), index);
    updateLayout (true);
    sendChangeMessage();
}

void ChainBranchComp::itemDragExit (const SourceDetails& details)
{
    if (dragOver)
        setDragOver (false);
    auto item = chainDragItemOf (details);
    // Skips a drag without a chain item, and an item that is not inside this branch, for instance
    // because the editor refused it.
    if (item == nullptr || ! isParentOf (item.get()))
        return;
    // The item lives on through its own hold and the hold of the branch that started the drag.
    items.removeAllInstancesOf (item);
    removeChildComponent (item.get());
    updateLayout (true);
    sendChangeMessage();
}

void ChainBranchComp::itemDropped (const SourceDetails& details)
{
    if (dragOver)
        setDragOver (false);
    if (auto item = chainDragItemOf (details))
    {
        // The item already sits where itemDragMove put it. What remains is to end its pressed look
        // and clear the highlight of the branch that holds it, which need not be this one.
        item->setState (juce::Button::buttonNormal);
        if (auto* holder = dynamic_cast<ChainBranchComp*> (item->getParentComponent()); holder != nullptr && holder->dragOver)
            holder->setDragOver (false);
    }
    sendChangeMessage();
}

void ChainBranchComp::setDragOver (bool isOver)
{
    dragOver = isOver;
    // The buttons give way while an item hovers, and come back only on an editable branch.
    for (auto* button : { addItemButton.get(), optionsButton.get() })
        if (button != nullptr)
            button->setVisible (editable && ! isOver);
    repaint();
}

void ChainBranchComp::forwardGesture (const juce::MouseEvent& e, void (juce::Component::*handler) (const juce::MouseEvent&))
{
    // The event is converted to the overlay's coordinates, and the call through the member pointer
    // still reaches the overlay's overrides. Without an overlay the gesture is dropped.
    if (auto* target = segment.getDragOverlay())
        (target->*handler) (e.getEventRelativeTo (target));
}

void ChainBranchComp::mouseMove (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseMove); }
void ChainBranchComp::mouseEnter (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseEnter); }
void ChainBranchComp::mouseExit (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseExit); }
void ChainBranchComp::mouseDown (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseDown); }
void ChainBranchComp::mouseDrag (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseDrag); }
void ChainBranchComp::mouseUp (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseUp); }
void ChainBranchComp::mouseDoubleClick (const juce::MouseEvent& e) { forwardGesture (e, &juce::Component::mouseDoubleClick); }

void ChainBranchComp::lookAndFeelChanged()
{
    // Items are measured again because a new look can change the sizes they report.
    updateLayout (false);
}

void ChainBranchComp::paint (juce::Graphics& g)
{
    auto& editor = getEditor();
    g.fillAll (editor.getBackgroundColour());
    // The connecting line runs along the middle of the branch; the items are children and paint
    // over it. Highlighting changes its thickness and colour.
    const auto t = editor.getItemFrameThickness (dragOver);
    g.setColour (editor.getItemFrameColour (dragOver));
    if (vertical)
        g.fillRect ((float) (getWidth() / 2) - t / 2, 0.0f, t, (float) getHeight());
    else
        g.fillRect (0.0f, (float) (getHeight() / 2) - t / 2, (float) getWidth(), t);
    segment.paintBranch (*this, g);
}
} // namespace cmn

/*
 * Builds and runs the editor around one chain tree: a root segment is shown through a holder
 * inside a viewport, with optional corner buttons on top. initialize() has to run before there is
 * a chain to show; until then the methods that need the root or the viewport return early or give
 * empty results. Items come from createItem(), which also gives them the current orientation,
 * display mode and edit state. The selection is kept as an id and an index into
 * getSelectableItems(), and updateSelectionAfterChange() brings the two back in step after the
 * tree has changed. Listeners hear of chain changes later, through the message queue, and a
 * counter of untold changes lets isChangingChain() cover the time between.
 */
#include "common/ui/chain/ChainEditor.h"

#include "common/ui/DelayedCall.h"
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainItemSpacer.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace cmn
{
// Reads the look and feel on each call, so a changed theme shows at the next paint. The fixed
// colours serve when the application has no look and feel of its own; both returns must list their
// values in the same order.
ChainPalette getChainPalette()
{
    if (auto* lf = getAppLookAndFeel())
        return { lf->accentColour, lf->textColour, lf->frameColour, lf->altPanelColour, lf->baseFont };
    return { juce::Colour (0xff1d7afa), juce::Colours::black, juce::Colour (0xff9a9a9a), juce::Colour (0xffe6e6e6),
             juce::Font (15.0f) };
}

namespace
{
// Set while the editor hands a wheel event to its viewport: a viewport that cannot scroll passes
// the event up to its parent, the editor, which must not hand it back.
bool chainEditorForwardingWheel = false;
} // namespace

//==============================================================================
ChainEditor::ChainEditor()
{
    // An opaque component must cover its whole area itself, which paint() does with fillAll().
    setOpaque (true);
}

// Teardown runs from the outside in: the viewport refers to the holder without owning it, so it
// lets go of the holder before either is destroyed, and the root segment goes last.
ChainEditor::~ChainEditor()
{
    // An open palette dialog closes; its entries, which refer to this editor, go at once.
    if (auto* dialog = dynamic_cast<ItemsPaletteDialog*> (paletteDialog.getComponent()))
    {
        dialog->detachFromEditor();
        closeEnclosingDialog (dialog, 0);
    }
    if (viewport != nullptr)
        viewport->setViewedComponent (nullptr, false);
    viewport.reset();
    rootHolder.reset();
    rootSegment.reset();
}

// Matches on the description text, so a drag started outside this editor is accepted too when it
// carries the same description.
bool ChainEditor::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == dragDescription;
}

// A drag over the editor itself moves no item; it just scrolls the view when the pointer is near
// an edge.
void ChainEditor::itemDragMove (const SourceDetails& details)
{
    draggingScrollChainIfNeed (details);
}

void ChainEditor::itemDropped (const SourceDetails&)
{
    repaint();
}

// One function object shared by all editors, giving screen positions. Assigning another function
// changes where draggingScrollChainIfNeed() gets its pointers from.
std::function<juce::Array<juce::Point<float>>()> ChainEditor::pressedPointerPositions = [] {
    juce::Array<juce::Point<float>> positions;
    for (auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.getCurrentModifiers().isAnyMouseButtonDown())
            positions.add (source.getScreenPosition());
    return positions;
};

// Makes one scroll step and, if the view really moved, calls itself again after 100 ms. A pointer
// held still at an edge therefore goes on scrolling without new drag events. The repetition ends
// when no button is pressed, the pointer leaves the edge zones or the view reaches its limit.
void ChainEditor::draggingScrollChainIfNeed (const SourceDetails& details)
{
    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return;

    // The pressed pointer nearest to the editor's centre, the first one of equals.
    const auto centre = getScreenBounds().toFloat().getCentre();
    std::optional<juce::Point<float>> pointer;
    for (const auto& position : pressedPointerPositions())
        if (! pointer.has_value() || centre.getDistanceSquaredFrom (position) < centre.getDistanceSquaredFrom (*pointer))
            pointer = position;
    if (! pointer.has_value())
        return;

    const auto p = getLocalPoint (nullptr, *pointer);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto view = viewport->getViewPosition();
    const auto content = viewport->getViewedComponent()->getBounds();
    const auto visible = viewport->getVisibleContentArea();
    // An axis takes part only if the content exceeds the visible area there; otherwise the upper
    // limits computed below would be zero or negative.
    const auto wide = content.getWidth() > visible.getWidth();
    const auto tall = content.getHeight() > visible.getHeight();
    if (! wide && ! tall)
        return;

    auto next = view;
    // The side zones are an eighth of the width and a step is 6 pixels, held within the content:
    // from 5 the view goes to 0, and with content 1000 and visible width 400 it goes from 597 to
    // 600.
    if (wide)
    {
        if (p.x < w / 8.0f)
            next.x = view.x < 7 ? 0 : view.x - 6;
        else if (p.x > w - w / 8.0f)
            next.x = std::min (view.x + 6, content.getWidth() - visible.getWidth());
    }
    // Vertically the zones are larger, a quarter of the height, and the step is a single pixel.
    if (tall)
    {
        if (p.y < h / 4.0f)
            next.y = std::max (view.y - 1, 0);
        else if (p.y > h - h / 4.0f)
            next.y = std::min (view.y + 1, content.getHeight() - visible.getHeight());
    }
    if (next == view)
        return;
    // The viewport keeps the view within its own limits: a step it refuses scrolls nothing.
    viewport->setViewPosition (next);
    if (viewport->getViewPosition() == view)
        return;

    // The details are copied and the editor is held by a safe pointer, since the drag or the
    // editor may be gone when the delay is over.
    cmn::callAfterDelay (100, [editor = juce::Component::SafePointer<ChainEditor> (this), details] {
        if (auto* target = editor.getComponent())
            target->draggingScrollChainIfNeed (details);
    });
}

// Refills the first branch of the root with the default items. Inserting does no layout and sends
// no message, so one layout and one change message at the end cover the whole refill.
void ChainEditor::resetChain()
{
    juce::Array<juce::int64> types;
    getDefaultItemTypes (types);
    if (rootSegment == nullptr || rootSegment->getBranches().isEmpty())
        return;

    auto* branch = rootSegment->getBranches().getFirst();
    branch->clearItems();
    // The factory may refuse a type by returning null, and such a type is skipped. Index -1 is out
    // of range and so appends, which keeps the default order.
    for (auto type : types)
        if (auto item = createItem (type, false))
            branch->insertItem (item, -1);
    branch->updateLayout (false);
    branch->sendChangeMessage();
    setZoomScale (1.0f, juce::sendNotificationAsync, nullptr);
}

// Appends to the array without clearing it. Type 1 has no case of its own in createItem() and
// becomes a plain item.
void ChainEditor::getPaletteItemTypes (juce::Array<juce::int64>& out)
{
    out.addArray ({ juce::int64 { 1 }, juce::int64 { ChainItemComp::twoWaySplitter },
                    juce::int64 { ChainItemComp::threeWaySplitter }, juce::int64 { ChainItemComp::fourWaySplitter } });
}

// Derives the size from the look and feel's unit height: a unit of 24 gives 0.8 + 41 = 41.8,
// rounded to 42. Item sizes and button margins follow from this value, so a change here rescales
// them as well.
int ChainEditor::getCornerButtonSize()
{
    const auto u = getLookAndFeelUnitHeight();
    return juce::roundToInt ((double) u / 30.0 + juce::roundToInt (1.7 * u));
}

// Across and along are relative to the chain direction, so the item keeps the same shape on screen
// in both orientations: with a button size of 42 it is 126 wide and 84 high.
void ChainEditor::getItemSize (bool isVertical, int& across, int& along)
{
    const auto b = getCornerButtonSize();
    across = isVertical ? 3 * b : 2 * b;
    along = isVertical ? 2 * b : 3 * b;
}

// Takes 8 percent of the shorter item side, but at least room for about two outline thicknesses.
// An 84 by 126 item gives 7 at normal zoom; at zoom 0.25 the outline is 8 thick and the lower
// bound of about 16 wins.
int ChainEditor::getSelectionMargin()
{
    int a = 0, l = 0;
    getItemSize (vertical, a, l);
    return std::max (std::min (juce::roundToInt (0.08 * a), juce::roundToInt (0.08 * l)),
                     juce::roundToInt (2.0f * getSelectionThickness() + 0.5f));
}

// The item factory. The root has a fixed id, while other items take the next number, palette
// entries included, so ids rise but need not be consecutive within a chain.
std::shared_ptr<ChainItemComp> ChainEditor::createItem (juce::int64 type, bool forPalette)
{
    std::shared_ptr<ChainItemComp> item;
    if (type == ChainItemComp::rootSegment)
    {
        item = std::make_shared<ChainSegment> (*this, type, rootItemId, "root item: " + juce::String (rootItemId), 1);
    }
    else
    {
        const auto id = ++lastItemId;
        switch (type)
        {
            case ChainItemComp::twoWaySplitter:
            case ChainItemComp::threeWaySplitter:
            case ChainItemComp::fourWaySplitter:
            {
                // Relies on the splitter constants descending by one: the three-way constant is
                // one below the two-way one, giving 1 + 2 = 3 branches.
                const auto ways = (int) (ChainItemComp::twoWaySplitter - type) + 2;
                item = std::make_shared<ChainSegment> (*this, type, id, juce::String (ways) + "-way splitter: " + juce::String (id), ways);
                break;
            }
            // The three gap types share one class and differ in the size factor and the final flag
            // passed to it.
            case ChainItemComp::separatorGap: item = std::make_shared<ChainItemSpacer> (*this, type, id, 0.1f, true); break;
            case ChainItemComp::fixedGap: item = std::make_shared<ChainItemSpacer> (*this, type, id, 0.5f, false); break;
            case ChainItemComp::stretchableGap: item = std::make_shared<ChainItemSpacer> (*this, type, id, 0.0f, false); break;
            default: item = std::make_shared<ChainItemComp> (*this, type, id, "Item " + juce::String (id), true); break;
        }
    }
    // Done here for all types, so a new case above needs no set-up of its own.
    prepareItem (*item, forPalette);
    return item;
}

// New items take over the editor's present state, because setVertical() and setEditMode() reach
// just those items already in the tree. Palette entries get their own display mode and overlay,
// whatever the edit mode is.
void ChainEditor::prepareItem (ChainItemComp& item, bool forPalette)
{
    if (auto* segment = dynamic_cast<ChainSegment*> (&item))
        segment->setVertical (vertical);
    if (forPalette)
    {
        item.setDisplayMode (getPaletteDisplayMode());
        item.setDragOverlayState (ChainItemComp::paletteEntryOverlay);
    }
    else
    {
        item.setDisplayMode (itemDisplayMode);
        item.setDragOverlayOn (editMode);
    }
}

// Rounds twice: a unit height of 24 gives 41, and three quarters of that, 30.75, becomes 31.
juce::Point<int> ChainEditor::getBranchButtonSize (ChainBranchComp*)
{
    const auto s = juce::roundToInt (0.75 * juce::roundToInt (1.7 * getLookAndFeelUnitHeight()));
    return { s, s };
}

void ChainEditor::itemPlaced (std::shared_ptr<ChainItemComp>, ChainBranchComp*, int, ChainBranchComp*, int) {}

// The x of the result is the length along the chain and y the one across it. For a vertical chain
// this is not width and height.
juce::Point<int> ChainEditor::getItemSizePoint (bool isVertical)
{
    int across = 0, along = 0;
    getItemSize (isVertical, across, along);
    return { along, across };
}

juce::Colour ChainEditor::getBackgroundColour()
{
    return getChainPalette().canvasColour;
}

// The normal frame is the theme's frame colour moved towards white, with its alpha kept: a channel
// of 0 becomes 72, while 255 stays 255.
juce::Colour ChainEditor::getItemFrameColour (bool highlighted)
{
    const auto palette = getChainPalette();
    if (highlighted)
        return palette.textColour;
    const auto lighten = [] (juce::uint8 c) {
        return (juce::uint8) (int) (255.0f - (float) (255 - c) * 0.71428573f);
    };
    const auto f = palette.frameColour;
    return juce::Colour (lighten (f.getRed()), lighten (f.getGreen()), lighten (f.getBlue()), f.getAlpha());
}

juce::Colour ChainEditor::getSelectionColour()
{
    return getChainPalette().accentColour;
}

// Grows as the view is zoomed out, so the outline does not get thinner than 2 pixels on screen:
// zoom 0.5 gives 4. The check also avoids a division by zero.
float ChainEditor::getSelectionThickness()
{
    return zoomScale > 0.0f ? std::max (2.0f, 2.0f / zoomScale) : 2.0f;
}

// Builds the tree and the components around it, and can be called again to start afresh. The new
// root must exist before the holder and viewport are made, as they are built from this editor.
void ChainEditor::initialize()
{
    rootSegment = nullptr;
    // The cast gives null both for a refused type and for an item that is not a segment; the two
    // cases are handled together further down.
    if (auto root = std::dynamic_pointer_cast<ChainSegment> (createItem (ChainItemComp::rootSegment, false)))
    {
        rootSegment = root;
        int across = 0, preferred = 0, minimum = 0, maximum = 0;
        rootSegment->getLayoutSizes (rootSegment->isVertical(), across, preferred, minimum, maximum);
    }

    // The old viewport still points at the old holder, which is replaced before the viewport is.
    // Clearing the viewed component first keeps it from referring to a deleted one.
    if (viewport != nullptr)
        viewport->setViewedComponent (nullptr, false);
    addItemButton.reset();
    resetChainButton.reset();
    if (rootSegment == nullptr)
    {
        // The factory must answer the root type with a segment; without one the editor stays empty.
        jassertfalse;
        viewport.reset();
        rootHolder.reset();
        return;
    }

    // The old holder and viewport leave the listeners as they go.
    rootHolder = std::make_unique<ZoomedRootSegmentHolder> (*this);
    viewport = std::make_unique<ChainViewport> (*this);
    viewport->setViewedComponent (rootHolder.get(), false);
    viewport->updateLayout();
    addAndMakeVisible (*viewport);

    // The buttons share the editor's area with the viewport, so they are kept on top of it. They
    // take no keyboard focus, which leaves the focus where it was when one is clicked.
    const auto makeCornerButton = [this] (int resource, const char* tooltip, std::function<void()> onClick) {
        auto button = std::make_unique<SvgDrawableButton> (resource, 0, false, 0.15f, 1.0f);
        button->setTooltip (TRANS (tooltip));
        button->setWantsKeyboardFocus (false);
        button->setAlwaysOnTop (true);
        button->onClick = std::move (onClick);
        addAndMakeVisible (*button);
        return button;
    };
    if (hasAddItemButton())
        addItemButton = makeCornerButton (47, "Add new chain element",
                                          [this] { showItemsPalette ("Chain items palette", true); });
    if (hasResetChainButton())
        resetChainButton = makeCornerButton (85, "Reset chain", [this] { resetChain(); });
    // The editor may already have its final size, in which case no resize would come to place the
    // new viewport and buttons.
    resized();
}

void ChainEditor::paint (juce::Graphics& g)
{
    g.fillAll (getChainPalette().canvasColour);
}

// Drawn after the children because the viewport fills the whole editor and would hide it
// otherwise. The delete hint comes last and lies over the edge shadows.
void ChainEditor::paintOverChildren (juce::Graphics& g)
{
    paintEdgeShadows (g);
    if (auto* item = dragDeleteItem.getComponent())
        paintDragDeleteHint (g, item);
}

// Lets the wheel scroll the chain when the event reaches the editor instead of the viewport, for
// example from a corner button. The position is converted to the viewport's coordinates first.
void ChainEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (viewport == nullptr || chainEditorForwardingWheel)
        return;
    // The setter restores the flag on leaving the method, so the next wheel event is handled
    // again.
    const juce::ScopedValueSetter<bool> forwarding (chainEditorForwardingWheel, true);
    viewport->mouseWheelMove (e.getEventRelativeTo (viewport.get()), wheel);
}

void ChainEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    if (width < 1 || height < 1)
        return;
    if (viewport != nullptr)
        viewport->setBounds (getLocalBounds());

    // Buttons sit a third of their size from the edges: a size of 42 gives a margin of 14.
    const auto b = getCornerButtonSize();
    const auto c = b / 3;
    if (addItemButton != nullptr)
        addItemButton->setBounds (std::min (width, c), std::min (height, c), b, b);
    if (resetChainButton != nullptr)
    {
        const auto s = getLookAndFeel().getDefaultScrollbarWidth();
        // The right edge of the button, left of the scrollbar and the margin, never below zero.
        // Width 400 with a scrollbar of 10 and a margin of 14 gives 376, so a button of 42 starts
        // at 334; at width 50 the edge is 26 and the button shrinks to 26.
        const auto e = width - std::min (width, s) - std::min (width - std::min (width, s), c);
        resetChainButton->setBounds (e - std::min (e, b), std::min (height, c), std::min (e, b), b);
    }
}

void ChainEditor::setVertical (bool shouldBeVertical)
{
    if (shouldBeVertical == vertical)
        return;
    vertical = shouldBeVertical;
    if (rootSegment != nullptr)
        rootSegment->setVertical (vertical);
    resized();
    if (viewport != nullptr)
        viewport->updateLayout(); // the centring follows the orientation
    repaint();
}

// Switches the drag overlays of the existing tree; items made later get the same state in
// prepareItem().
void ChainEditor::setEditMode (bool shouldEdit)
{
    if (shouldEdit == editMode)
        return;
    editMode = shouldEdit;
    if (rootSegment != nullptr)
        rootSegment->setDragOverlayOn (editMode);
}

// Null takes the hint away. The repaint is needed because the hint is drawn by the editor in
// paintOverChildren(), not by the item.
void ChainEditor::setDragDeleteItem (ChainItemComp* item)
{
    if (item == dragDeleteItem.getComponent())
        return;
    dragDeleteItem = item;
    repaint();
}

//==============================================================================
juce::Array<std::shared_ptr<ChainItemComp>> ChainEditor::getSelectableItems()
{
    // The flat list that the selection index counts in. Segments belong to it only when they can
    // be selected, so an index is valid just for the present tree and that setting.
    if (rootSegment == nullptr)
        return {};
    return rootSegment->getAllItems (canSelectSegments());
}

// Searches segments as well, even when they cannot be selected. Ids of 0 and below mean no item
// and give null.
std::shared_ptr<ChainItemComp> ChainEditor::findItemById (juce::int64 id)
{
    if (id <= 0 || rootSegment == nullptr)
        return nullptr;
    for (auto& item : rootSegment->getAllItems (true))
        if (item->getId() == id)
            return item;
    return nullptr;
}

// The result is -1 for an item that is not selectable or not in the chain.
int ChainEditor::getItemIndex (const std::shared_ptr<ChainItemComp>& item)
{
    return getSelectableItems().indexOf (item);
}

// Selects by id. An id that is not among the selectable items clears the selection, but a segment
// that may not be selected leaves it as it was.
void ChainEditor::setSelectedItemId (juce::int64 id, juce::NotificationType notification, ChainEditorListener* skip)
{
    if (! canSelectSegments() && dynamic_cast<ChainSegment*> (findItemById (id).get()) != nullptr)
        return;
    if (id == selectedItemId)
        return;

    const auto items = getSelectableItems();
    int newIndex = -1;
    for (int i = 0; i < items.size(); ++i)
    {
        // Both the item losing the selection and the one gaining it are repainted, as each has to
        // change its look.
        if (items[i]->getId() == selectedItemId)
            items[i]->repaint();
        if (newIndex < 0 && items[i]->getId() == id)
        {
            newIndex = i;
            items[i]->repaint();
        }
    }
    // Id and index are set together, before listeners are told, so a listener reading them sees a
    // matching pair. No selection is 0 and -1.
    selectedItemId = newIndex >= 0 ? id : 0;
    selectedItemIndex = newIndex;
    notifySelectionChanged (notification, skip);
}

// Selects by position in getSelectableItems(); an index outside the list clears the selection. The
// previous item is found by its old index, so the index must still fit the tree for the right item
// to be repainted.
void ChainEditor::setSelectedItemIdx (int index, juce::NotificationType notification, ChainEditorListener* skip)
{
    if (index == selectedItemIndex)
        return;

    const auto items = getSelectableItems();
    if (juce::isPositiveAndBelow (selectedItemIndex, items.size()))
        items[selectedItemIndex]->repaint();
    std::shared_ptr<ChainItemComp> chosen;
    if (juce::isPositiveAndBelow (index, items.size()))
        chosen = items[index];
    else
        index = -1;
    if (chosen != nullptr)
        chosen->repaint();
    selectedItemId = chosen != nullptr ? chosen->getId() : 0;
    selectedItemIndex = index;
    notifySelectionChanged (notification, skip);
}

// Repairs the selection after items were added, moved or removed, without telling listeners. The
// selected id is followed to its new place if it still exists; otherwise a neighbour takes over,
// and a chain with selectable items does not stay without a selection.
void ChainEditor::updateSelectionAfterChange()
{
    const auto items = getSelectableItems();
    const auto count = items.size();
    const auto clear = [this] {
        if (selectedItemIndex != -1 || selectedItemId != 0)
        {
            // An index of 0 is set first because the setter returns at once when the index is
            // already -1, which would leave a stale id behind.
            selectedItemIndex = 0;
            setSelectedItemIdx (-1, juce::dontSendNotification);
        }
    };

    if (selectedItemId != 0)
    {
        int found = -1;
        for (int i = 0; i < count && found < 0; ++i)
            if (items[i]->getId() == selectedItemId)
                found = i;

        if (found >= 0)
        {
            if (found != selectedItemIndex)
            {
                const auto id = selectedItemId;
                // With the id unchanged the setter would return early and keep the old index, so
                // it is cleared for the call.
                selectedItemId = 0;
                setSelectedItemId (id, juce::dontSendNotification);
            }
        }
        else if (count > 0)
        {
            // The item before the vanished one, or the first.
            const auto chosen = selectedItemIndex < 1 ? 0 : std::min (count - 1, selectedItemIndex - 1);
            // Any index other than the chosen one gets past the setter's early return. If the item
            // at 3 vanished and 4 remain, 2 is chosen and the index is set to 1 for the moment.
            selectedItemIndex = chosen - 1;
            setSelectedItemIdx (chosen, juce::dontSendNotification);
        }
        else
        {
            clear();
        }
    }

    // Reached also when nothing was selected before the change: the last item is then chosen.
    if (selectedItemId == 0)
    {
        if (count == 0)
            clear();
        else
            setSelectedItemId (items.getLast()->getId(), juce::dontSendNotification);
    }
}

// The asynchronous type goes through the message queue; the remaining types, apart from the silent
// one, call the listeners before this returns.
void ChainEditor::notifySelectionChanged (juce::NotificationType notification, ChainEditorListener* skip)
{
    if (notification == juce::sendNotificationAsync)
        notifyListenersAsync (&ChainEditorListener::selectionChanged, skip);
    else if (notification != juce::dontSendNotification)
        callListenersExcept (skip, [this] (ChainEditorListener& l) { l.selectionChanged (this); });
}

// juce::ListenerList keeps the address of its stack iterator in the list only while a call runs;
// GCC's dangling-pointer analysis cannot see it being taken out again.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
// A null skip leaves nobody out.
void ChainEditor::callListenersExcept (ChainEditorListener* skip, const std::function<void (ChainEditorListener&)>& call)
{
    listeners.callExcluding (skip, call);
}
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

// Counts the change at once but tells listeners later, so isChangingChain() is true from here
// until the message has arrived.
void ChainEditor::notifyListenersAboutChainChanged (ChainEditorListener* skip)
{
    ++untoldChainChanges;
    juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<ChainEditor> (this), skip] {
        if (auto* target = editor.getComponent())
        {
            // Lowered before the listeners are called, so a listener that asks does not count the
            // change it is being told of. After two quick changes the first call still finds 1
            // pending, the second 0.
            target->untoldChainChanges = std::max (0, target->untoldChainChanges - 1);
            target->callListenersExcept (skip, [target] (ChainEditorListener& l) { l.chainChanged (target); });
        }
    });
}

// True while an item is being dragged or a change is still untold, so callers can tell a chain in
// transition from a settled one.
bool ChainEditor::isChangingChain()
{
    if (draggedItems > 0 || untoldChainChanges > 0)
        return true;
    // An item of a palette outside this editor, taken into a row for as long as it is dragged.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    return container != nullptr && container->isDragAndDropActive()
           && container->getCurrentDragDescription().toString() == dragDescription;
}

} // namespace cmn

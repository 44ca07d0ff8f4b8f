/*
 * Gives a chain tile its painting, its selection by mouse and its drag from press to release. A
 * drag overlay behind the tile's child components takes the gesture: the first real move takes a
 * picture of the tile, marks it as dragged and hands it to the drag container. What the release
 * means is read from the parent the tile has by then: a branch lays itself out again, while a
 * chain item outside every branch leaves the tree. Tiles must be owned by a shared pointer,
 * because a dragged tile holds a reference to itself that is let go only in a later message.
 */
#include "common/ui/chain/ChainItemComp.h"

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/IChainItemsPalette.h"

#include <algorithm>
#include <cmath>

namespace cmn
{
void drawChainItemFrame (juce::Graphics& g, ChainEditor& editor, int width, int height, int frameIndex,
                         juce::Colour colour)
{
    const auto m = (float) editor.getSelectionMargin();
    const auto t = std::min ({ editor.getSelectionThickness(), (float) (width - 1) / 2.0f, (float) (height - 1) / 2.0f });
    // Higher frame indices lie further out. With a margin of 4 and a thickness of 1 the selection
    // frame (index 1) is inset by 3 and the hover frame (index 2) by 2, so the two sit side by
    // side and can show together.
    const auto d = m - (float) frameIndex * t;
    g.setColour (colour);
    g.drawRect (juce::Rectangle<float> (d, d, std::max ((float) width - 2.0f * d, 0.0f),
                                        std::max ((float) height - 2.0f * d, 0.0f)),
                t);
}

void dismissModalComponents()
{
    // Index 0 is the topmost; going from the bottom up, a component that leaves the stack does not
    // move those still to come.
    auto& manager = *juce::ModalComponentManager::getInstance();
    for (int i = manager.getNumModalComponents() - 1; i >= 0; --i)
        if (auto* component = manager.getModalComponent (i); component != nullptr && canDismissModal (component))
            component->exitModalState (0);
}

//==============================================================================
ChainItemComp::ItemDragAndDropOverlayComponent::ItemDragAndDropOverlayComponent (ChainItemComp& owner)
    : item (owner)
{
    setOpaque (false);
    setAlwaysOnTop (false);
    // Moving from the overlay onto a child button repaints the overlay, which lets paint() look
    // again at what is under the pointer.
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ChainItemComp::ItemDragAndDropOverlayComponent::paint (juce::Graphics& g)
{
    if (dragStarted)
        return;

    // The overlay is itself a child of the item, so it has to leave itself out of the search.
    const auto overAChild = [this] {
        for (auto* child : item.getChildren())
            if (child != this && child->isMouseOver (true))
                return true;
        return false;
    }();
    if (! overAChild)
        return;

    // A segment's branches lie above this overlay: the segment draws the frame over them, in
    // this same paint (its paintOverChildren follows its children's paint). Asking for another
    // paint here would paint again and again for as long as the pointer rests there.
    if (auto* segment = dynamic_cast<ChainSegment*> (&item))
        segment->requestHoverFrame();
    else
    {
        item.paintHoverFrame (g);
    }
}

void ChainItemComp::ItemDragAndDropOverlayComponent::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    // Remembered for the whole gesture, because the item's overlay state can change from palette
    // entry to chain item while the drag is under way.
    paletteItemAtMouseDown = item.dragOverlayState == paletteEntryOverlay;
    // The overlay fills the item from its origin, so its own mouse coordinates serve as item
    // coordinates.
    item.mouseDownPosition = { e.x, e.y };
    item.mouseDown (e.getEventRelativeTo (&item));
}

void ChainItemComp::ItemDragAndDropOverlayComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A press without movement never sets dragStarted, so mouseUp has nothing to put back after a
    // plain click.
    if (! e.mouseWasDraggedSinceMouseDown())
        return;

    if (dragStarted)
    {
        // Outside every branch a chain item would be deleted on release: the editor marks it.
        if (item.dragOverlayState == chainItemOverlay && ! paletteItemAtMouseDown)
            item.editor.setDragDeleteItem (item.findParentComponentOfClass<ChainBranchComp>() != nullptr ? nullptr : &item);
        return;
    }

    dismissModalComponents();
    // Set before the container is looked up, so a gesture without a container does not try again
    // on each move. Its release then finds the item not being dragged, and setBeingDragged returns
    // at once.
    dragStarted = true;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr)
        return;

    const auto wasOpaque = item.isOpaque();
    item.setOpaque (true);
    // Goes in as item coordinates and comes back from createDragImage in image pixels, ready to be
    // negated into the offset of the image from the mouse.
    auto grabPoint = item.getLocalPoint (nullptr, e.source.getScreenPosition()).roundToInt();
    // The picture has to be taken before the branches are hidden and before setBeingDragged: after
    // those steps it would lack the branches, and a chain item would paint only its placeholder.
    const auto image = item.createDragImage (grabPoint);
    item.setOpaque (wasOpaque);

    if (auto* segment = dynamic_cast<ChainSegment*> (&item))
        for (auto* branch : segment->getBranches())
        {
            branch->setVisible (false);
            if (paletteItemAtMouseDown)
                segment->removeChildComponent (branch);
        }

    // Comes before startDragging, so the source branch and index are recorded while the item still
    // sits where it was picked up.
    item.setBeingDragged (true);

    // Dragging into other windows puts the image in a desktop window of its own, over the main
    // window even when the drag starts in a palette of another window.
    const auto imageOffset = -grabPoint;
    container->startDragging (juce::var (item.editor.dragDescription), &item, juce::ScaledImage (image, 1.0), true,
                              &imageOffset, &e.source);
}

void ChainItemComp::ItemDragAndDropOverlayComponent::mouseUp (const juce::MouseEvent&)
{
    paletteItemAtMouseDown = false;
    if (! dragStarted)
        return;

    auto& editor = item.editor;
    if (editor.dragDeleteItem != nullptr)
    {
        editor.dragDeleteItem = nullptr;
        editor.repaint();
    }

    // A splitter gets its rows back whatever became of it: shown in a chain, hidden in a palette.
    if (auto* segment = dynamic_cast<ChainSegment*> (&item))
        for (auto* branch : segment->getBranches())
        {
            if (branch->getParentComponent() != segment)
                segment->addChildComponent (branch);
            // The state is read at release, not at the press: a splitter that left a palette and
            // became a chain item shows its branches, one that stayed a palette entry keeps them
            // hidden.
            branch->setVisible (item.dragOverlayState != paletteEntryOverlay);
        }

    // Releases the item's reference to itself only in a posted message, so the item and this
    // overlay can still be used in the lines that follow.
    item.setBeingDragged (false);
    item.repaint();
    dragStarted = false;
}

void ChainItemComp::ItemDragAndDropOverlayComponent::mouseDoubleClick (const juce::MouseEvent& e)
{
    item.mouseDoubleClick (e.getEventRelativeTo (&item));
}

void ChainItemComp::ItemDragAndDropOverlayComponent::parentSizeChanged()
{
    if (auto* parent = getParentComponent())
        setBounds (parent->getLocalBounds());
    else
        setBounds (getParentMonitorArea());
}

juce::String ChainItemComp::ItemDragAndDropOverlayComponent::getTooltip()
{
    return item.getTooltip();
}

//==============================================================================
ChainItemComp::ChainItemComp (ChainEditor& owner, juce::int64 itemType, juce::int64 itemId, const juce::String& name,
                              bool drawsItsSelection)
    : juce::Button (name), editor (owner), type (itemType), id (itemId), drawsSelection (drawsItsSelection),
      editorAlive (&owner)
{
    setRepaintsOnMouseActivity (true);
    ChainItemComp::lookAndFeelChanged();
}

// Goes through the weak editorAlive pointer, since the plain editor reference may already dangle
// here. The deletion mark is cleared only if it names this item.
ChainItemComp::~ChainItemComp()
{
    // An item dropped off the chain may be destroyed after its editor.
    if (auto* owner = editorAlive.getComponent(); owner != nullptr && owner->dragDeleteItem.getComponent() == this)
    {
        owner->dragDeleteItem = nullptr;
        owner->repaint();
    }
    dragOverlay.reset();
}

int ChainItemComp::getTileUnit()
{
    const auto u = getLookAndFeelUnitHeight();
    // The inner rounding comes first and can change the result: for u = 12, 20.4 becomes 20, and
    // adding 0.4 gives 20, whereas a single rounding of 20.8 would give 21. The gap unit is twice
    // this value, here 40.
    return juce::roundToInt ((double) juce::roundToInt (1.7 * u) + 0.03333 * u);
}

std::shared_ptr<ChainItemComp> ChainItemComp::getDragItem()
{
    // Needs a shared pointer that already owns the item; without one, shared_from_this throws.
    return shared_from_this();
}

void ChainItemComp::dragItemTaken (std::shared_ptr<ChainItemComp> item)
{
    // Stops at the first palette found, as the item is moved into it. Without a palette among the
    // ancestors the call does nothing.
    for (auto* ancestor = getParentComponent(); ancestor != nullptr; ancestor = ancestor->getParentComponent())
        if (auto* palette = dynamic_cast<IChainItemsPalette*> (ancestor))
        {
            palette->itemTaken (std::move (item));
            return;
        }
}

void ChainItemComp::setDisplayMode (const int& mode)
{
    if (mode == displayMode)
        return;
    displayMode = mode;
    repaint();
    // Called directly because the bounds stay the same while the content area depends on the mode.
    resized();
}

bool ChainItemComp::getLayoutSizes (bool vertical, int& across, int& preferred, int& minimum, int& maximum)
{
    editor.getItemSize (vertical, across, preferred);
    minimum = maximum = preferred;
    return true;
}

// The argument is the contentArea member itself, so an override that changes it also changes the
// area paintButton clips to and paints in.
void ChainItemComp::layoutContent (juce::Rectangle<int>&) {}

void ChainItemComp::paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown)
{
    if (isMouseOver)
        g.setColour (isButtonDown ? juce::Colours::yellow : juce::Colours::green);
    else
        g.setColour (id == 1 ? juce::Colours::red : juce::Colours::khaki);
    // Starts at the origin because paintButton has already moved it to the corner of the content
    // area.
    g.fillRect (0, 0, width, height);
}

void ChainItemComp::paintBackground (juce::Graphics& g, int width, int height, bool, bool)
{
    if (editor.selectedItemId == id && editor.editMode)
        drawChainItemFrame (g, editor, width, height, 1, editor.getSelectionColour());
}

void ChainItemComp::paintHoverFrame (juce::Graphics& g)
{
    if (! editor.editMode || (dragOverlayState == chainItemOverlay && beingDragged))
        return;
    drawChainItemFrame (g, editor, getWidth(), getHeight(), 2, editor.getSelectionColour().withAlpha ((juce::uint8) 0xbf));
}

void ChainItemComp::paintName (juce::Graphics& g, int x, int y, int width, int height, const juce::String& text)
{
    const juce::Rectangle<int> area (x, y, width, height);
    if (auto* branch = dynamic_cast<ChainBranchComp*> (getParentComponent()); branch != nullptr && branch->isVertical())
    {
        // Covers whatever paintButton has drawn in this area before the name.
        g.setColour (editor.getBackgroundColour());
        g.fillRect (area);
    }

    const auto palette = getChainPalette();
    g.setColour (palette.textColour.withAlpha ((juce::uint8) (isEnabled() ? 0xff : 0x40)));
    auto font = palette.baseFont;
    // The font shrinks with low areas but never exceeds the base font. With a base height of 14,
    // an area 40 high keeps 14 and allows 2 lines, while one 10 high gets 8.5 and 1 line.
    font.setHeight (std::min (0.85f * (float) height, palette.baseFont.getHeight()));
    g.setFont (font);
    // A sliding side bar lays its entries out at a pixel or two of height, where the font (clamped
    // by the toolkit to a tenth of a pixel) is under one pixel: count the lines in floating point.
    const auto lines = (int) ((float) height / font.getHeight());
    g.drawFittedText (text, area, juce::Justification::centred, std::max (1, lines));
}

void ChainItemComp::paintForDragImage (juce::Graphics& g)
{
    // The earlier value is put back instead of false, so a nested call does not clear the flag for
    // the outer one.
    const auto wasRendering = renderingDragImage;
    renderingDragImage = true;
    paintEntireComponent (g, true);
    renderingDragImage = wasRendering;
}

juce::Image ChainItemComp::createDragImage (juce::Point<int>& grabPoint)
{
    auto k = (double) editor.zoomScale;
    auto w = getWidth();
    auto h = getHeight();
    // The scale of a palette entry must not be zero here. At zoom 1.5 and scale 0.75, k is 2, and
    // a chain tile 40 wide gives an image 80 wide.
    if (dragOverlayState == paletteEntryOverlay)
    {
        // A palette entry leaves as the tile it becomes in the chain, whatever its palette size.
        k /= (double) scale;
        int across = 0, along = 0;
        editor.getItemSize (editor.vertical, across, along);
        // In a vertical chain the size across the chain is the width; in a horizontal one it is
        // the height.
        w = editor.vertical ? across : along;
        h = editor.vertical ? along : across;
    }
    if (w < 1 || h < 1)
        return {};
    const auto imageWidth = juce::roundToInt (k * w);
    const auto imageHeight = juce::roundToInt (k * h);
    if (imageWidth < 1 || imageHeight < 1)
        return {};
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);

    const auto bounds = getBounds();
    const auto resizedForImage = w != bounds.getWidth() || h != bounds.getHeight();
    if (resizedForImage)
    {
        // Moves the grab point to the same relative spot on the resized tile: 50 on an entry 100
        // wide becomes 20 on a tile 40 wide. An empty entry has no such ratio and keeps its point.
        if (bounds.getWidth() > 0 && bounds.getHeight() > 0)
            grabPoint = { juce::roundToInt (grabPoint.x * (double) w / bounds.getWidth()),
                          juce::roundToInt (grabPoint.y * (double) h / bounds.getHeight()) };
        // Really resizes the item, so its children are laid out at tile size for the picture; the
        // old bounds return after painting.
        setSize (w, h);
    }
    {
        juce::Graphics g (image);
        // Uses the rounded image size instead of k, so the tile fills the image exactly: 33 wide
        // at k = 1.1 gives 36 pixels and a factor of 36/33.
        g.addTransform (juce::AffineTransform::scale ((float) imageWidth / (float) w, (float) imageHeight / (float) h));
        paintForDragImage (g);
    }
    if (resizedForImage)
        setBounds (bounds);

    image.multiplyAllAlphas (0.6f);
    const auto centre = image.getBounds().getConstrainedPoint (
        { juce::roundToInt (grabPoint.x * k), juce::roundToInt (grabPoint.y * k) });
    juce::Random random;
    {
        // The inner scope ends the pixel access before the image is returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
        for (int y = 0; y < imageHeight; ++y)
            for (int x = 0; x < imageWidth; ++x)
            {
                const auto d = juce::roundToInt (std::hypot ((double) (x - centre.x), (double) (y - centre.y)));
                if (d <= 150)
                    continue;
                // Limited to 1: just beyond 150 pixels the random term would lift the alpha again.
                const auto fade = d > 400 ? 0.0f : std::min (1.0f, (float) (400 - d) / 250.0f + 0.008f * random.nextFloat());
                // The cast relies on the image having been created as ARGB. These pixels are
                // premultiplied, so multiplyAlpha scales the colour channels too.
                reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->multiplyAlpha (fade);
            }
    }
    grabPoint = centre;
    return image;
}

void ChainItemComp::setBeingDragged (bool dragged)
{
    if (dragged == beingDragged)
        return;
    beingDragged = dragged;
    if (dragged)
    {
        // Keeps the item alive while the drag takes it out of the branch or palette that owned it.
        selfReference = shared_from_this();
        editor.itemDragStarted();
    }
    else
    {
        // Deferred because the caller may be the item's own overlay: dropping the last reference
        // here would destroy both in the middle of their own calls.
        juce::MessageManager::callAsync ([weak = juce::Component::SafePointer<ChainItemComp> (this)] {
            if (auto* item = weak.getComponent())
            {
                const auto released = std::move (item->selfReference); // may destroy the item on leaving
            }
        });
    }

    // Overrides see the new flag, but run before the item is hidden and its source recorded on a
    // pick-up, and before the layout and the report on a release.
    beingDraggedChanged();

    if (dragged)
    {
        if (dragOverlayState == chainItemOverlay)
            setVisible (false);
        // Hiding the item does not detach it, so its parent still tells where it came from. An
        // item taken from a palette has no source branch and gets index -1.
        dragSourceBranch = dynamic_cast<ChainBranchComp*> (getParentComponent());
        dragSourceIndex = dragSourceBranch != nullptr ? dragSourceBranch->indexOfItem (this) : -1;
        return;
    }

    // The parent at release decides the outcome. A palette entry that reached no branch takes
    // neither path and only ends the drag.
    if (auto* branch = dynamic_cast<ChainBranchComp*> (getParentComponent()))
    {
        // The layout comes first, so the placement is reported for a branch that is already
        // arranged.
        branch->updateLayout (true);
        reportPlacement();
    }
    else if (dragOverlayState == chainItemOverlay)
    {
        // Released outside every branch: the item leaves the chain and goes once the loop turns.
        auto kept = shared_from_this();
        reportPlacement();
        if (editor.rootSegment != nullptr)
            editor.rootSegment->removeItemFromTree (kept);
        // The empty callback exists for its capture, which holds the item until the message is
        // delivered.
        juce::MessageManager::callAsync ([kept] {});
    }
    // Once the placement is posted to the listeners: the editor counts the chain as changing
    // until they have taken it in.
    editor.itemDragEnded();
}

void ChainItemComp::reportPlacement()
{
    // The source is a weak pointer: if that branch is gone by now, the item is reported as coming
    // from nowhere, with index -1. A move within one branch, say from 2 to 0, passes the same
    // branch twice.
    auto* from = dragSourceBranch.getComponent();
    const auto fromIndex = from != nullptr ? dragSourceIndex : -1;
    auto* to = dynamic_cast<ChainBranchComp*> (getParentComponent());
    const auto toIndex = to != nullptr ? to->indexOfItem (this) : -1;
    dragSourceBranch = nullptr;
    dragSourceIndex = -1;
    editor.itemPlaced (shared_from_this(), from, fromIndex, to, toIndex);
}

juce::Colour ChainItemComp::getGapColour()
{
    return getChainPalette().frameColour;
}

void ChainItemComp::setDragOverlayOn (bool on)
{
    setDragOverlayState (on ? chainItemOverlay : noOverlay);
}

void ChainItemComp::lookAndFeelChanged()
{
    gapUnit = 2 * getTileUnit();
}

void ChainItemComp::resized()
{
    if (displayMode == nameOnly)
    {
        // An empty area makes paintButton skip the content.
        contentArea = {};
    }
    else
    {
        const auto m = editor.getSelectionMargin();
        // For a height of 100 and a margin of 4, the content is 55 high with a name below it and
        // 92 without.
        const auto h = displayMode == contentAndName ? juce::roundToInt (0.55 * getHeight()) : getHeight() - 2 * m;
        contentArea = { m, m, getWidth() - 2 * m, h };
    }
    layoutContent (contentArea);
}

void ChainItemComp::mouseDown (const juce::MouseEvent& e)
{
    dismissModalComponents();
    selectByMouse();
    if (e.mods.isRightButtonDown())
    {
        // Open menus are closed before the item asks for its own, which would otherwise be
        // dismissed with them.
        juce::PopupMenu::dismissAllActiveMenus();
        itemMenuRequested (e);
    }
}

void ChainItemComp::mouseDoubleClick (const juce::MouseEvent& e)
{
    selectByMouse();
    itemDoubleClicked (e);
}

void ChainItemComp::selectByMouse()
{
    if (isRoot() || dragOverlayState != chainItemOverlay)
        return;
    if (dynamic_cast<ChainSegment*> (this) != nullptr && ! editor.canSelectSegments())
        return;
    editor.setSelectedItemId (id, juce::sendNotificationAsync, nullptr);
}

void ChainItemComp::paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown)
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The placeholder of an item that is being dragged and shown again by a branch layout.
    if (dragOverlayState == chainItemOverlay && beingDragged)
    {
        g.fillAll (getChainPalette().accentColour.withAlpha ((juce::uint8) 0x40));
        return;
    }

    if (drawsSelection)
        paintBackground (g, width, height, isMouseOver, isButtonDown);

    const auto overlayShows = dragOverlay != nullptr && dragOverlay->isVisible();
    // While the overlay is visible the hover frame is left to it, so the translucent frame is not
    // painted twice.
    if (! isRoot() && (isMouseOver || isButtonDown) && ! overlayShows)
        paintHoverFrame (g);

    if (displayMode == nameOnly)
    {
        paintName (g, 0, 0, width, height, getButtonText());
    }
    else if (displayMode == contentAndName)
    {
        const auto m = editor.getSelectionMargin();
        const auto c = contentArea.getHeight();
        // Continues the example in resized(): with a content height of 55 and a margin of 4, the
        // name starts at 61 and is 37 high, ending at 98 of 100.
        paintName (g, m, c + m + m / 2, width - 2 * m, height - 2 * m - c, getButtonText());
    }

    if (contentArea.getWidth() > 0 && contentArea.getHeight() > 0)
    {
        // Confines the clip and the moved origin to the content.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (contentArea);
        g.setOrigin (contentArea.getPosition());
        paintContent (g, contentArea.getWidth(), contentArea.getHeight(), isMouseOver, isButtonDown);
    }
}

void ChainItemComp::setDragOverlayState (int state)
{
    if (state == dragOverlayState)
        return;
    dragOverlayState = state;
    repaint();

    // Only palette entries carry a scale of their own; in the other states it returns to 1.
    if (state != paletteEntryOverlay)
        scale = 1.0f;

    if (state == noOverlay)
    {
        dragOverlay.reset();
    }
    else if (! isRoot() && dragOverlay == nullptr)
    {
        // An existing overlay is kept when the state changes between chain item and palette entry,
        // so a gesture in progress goes on when an entry enters a chain. The root stores the state
        // but gets no overlay.
        dragOverlay = std::make_unique<ItemDragAndDropOverlayComponent> (*this);
        addAndMakeVisible (*dragOverlay);
        // Behind the other children, so child buttons still receive their own mouse events.
        dragOverlay->toBack();
        // Adding a component does not trigger this callback, so the first sizing is done by hand.
        dragOverlay->parentSizeChanged();
    }

    // Runs before resized(), so what an override changes is taken into account by the layout that
    // follows.
    dragOverlayStateChanged();
    resized();
}
} // namespace cmn

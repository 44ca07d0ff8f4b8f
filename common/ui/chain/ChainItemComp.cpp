#include "common/ui/chain/ChainItemComp.h"

#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainSegment.h"
#include "common/ui/UiServices.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/IChainItemsPalette.h"

#include <algorithm>

namespace cmn
{
void drawChainItemFrame (juce::Graphics& g, ChainEditor& editor, int width, int height, int frameIndex,
                         juce::Colour colour)
{
    const auto m = (float) editor.getSelectionMargin();
    const auto t = std::min ({ editor.getSelectionThickness(), (float) (width - 1) / 2.0f, (float) (height - 1) / 2.0f });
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
    setRepaintsOnMouseActivity (true);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void ChainItemComp::ItemDragAndDropOverlayComponent::paint (juce::Graphics& g)
{
    if (dragStarted)
        return;

    const auto overAChild = [this] {
        for (auto* child : item.getChildren())
            if (child != this && child->isMouseOver (true))
                return true;
        return false;
    }();
    if (! overAChild)
        return;

    // A segment's branches lie above this overlay: the segment draws the frame over them.
    if (auto* segment = dynamic_cast<ChainSegment*> (&item))
    {
        segment->requestHoverFrame();
        segment->repaint();
    }
    else
    {
        item.paintHoverFrame (g);
    }
}

void ChainItemComp::ItemDragAndDropOverlayComponent::mouseDown (const juce::MouseEvent& e)
{
    dragStarted = false;
    paletteItemAtMouseDown = item.dragOverlayState == paletteEntryOverlay;
    item.mouseDownPosition = { e.x, e.y };
    item.mouseDown (e.getEventRelativeTo (&item));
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
    : juce::Button (name), editor (owner), type (itemType), id (itemId), drawsSelection (drawsItsSelection)
{
    setRepaintsOnMouseActivity (true);
    ChainItemComp::lookAndFeelChanged();
}

ChainItemComp::~ChainItemComp()
{
    if (editor.dragDeleteItem.getComponent() == this)
    {
        editor.dragDeleteItem = nullptr;
        editor.repaint();
    }
    dragOverlay.reset();
}

int ChainItemComp::getTileUnit()
{
    const auto u = getLookAndFeelUnitHeight();
    return juce::roundToInt ((double) juce::roundToInt (1.7 * u) + 0.03333 * u);
}

std::shared_ptr<ChainItemComp> ChainItemComp::getDragItem()
{
    return shared_from_this();
}

void ChainItemComp::dragItemTaken (std::shared_ptr<ChainItemComp> item)
{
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
    resized();
}

bool ChainItemComp::getLayoutSizes (bool vertical, int& across, int& preferred, int& minimum, int& maximum)
{
    editor.getItemSize (vertical, across, preferred);
    minimum = maximum = preferred;
    return true;
}

void ChainItemComp::layoutContent (juce::Rectangle<int>&) {}

void ChainItemComp::paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown)
{
    if (isMouseOver)
        g.setColour (isButtonDown ? juce::Colours::yellow : juce::Colours::green);
    else
        g.setColour (id == 1 ? juce::Colours::red : juce::Colours::khaki);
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
        g.setColour (editor.getBackgroundColour());
        g.fillRect (area);
    }

    const auto palette = getChainPalette();
    g.setColour (palette.textColour.withAlpha ((juce::uint8) (isEnabled() ? 0xff : 0x40)));
    auto font = palette.baseFont;
    font.setHeight (std::min (0.85f * (float) height, palette.baseFont.getHeight()));
    g.setFont (font);
    g.drawFittedText (text, area, juce::Justification::centred, std::max (1, height / (int) font.getHeight()));
}

void ChainItemComp::paintForDragImage (juce::Graphics& g)
{
    const auto wasRendering = renderingDragImage;
    renderingDragImage = true;
    paintEntireComponent (g, true);
    renderingDragImage = wasRendering;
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
        contentArea = {};
    }
    else
    {
        const auto m = editor.getSelectionMargin();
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
        paintName (g, m, c + m + m / 2, width - 2 * m, height - 2 * m - c, getButtonText());
    }

    if (contentArea.getWidth() > 0 && contentArea.getHeight() > 0)
    {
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

    if (state != paletteEntryOverlay)
        scale = 1.0f;

    if (state == noOverlay)
    {
        dragOverlay.reset();
    }
    else if (! isRoot() && dragOverlay == nullptr)
    {
        dragOverlay = std::make_unique<ItemDragAndDropOverlayComponent> (*this);
        addAndMakeVisible (*dragOverlay);
        dragOverlay->toBack();
        dragOverlay->parentSizeChanged();
    }

    dragOverlayStateChanged();
    resized();
}
} // namespace cmn

#pragma once

#include "common/ui/widgets/IChainDragInterface.h"
#include "common/ui/widgets/IDraggableComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
class ChainEditor;
class ChainBranchComp;

/** One element of a chain tree: an item tile, a gap, a splitter or the root. Always owned by a
    std::shared_ptr (made with std::make_shared); the button text is the item's name. The item
    paints its frame (background, hover frame, name, clipped content) and asks its editor's hooks
    for sizes and colours. [message] */
class ChainItemComp : public juce::Button,
                      public IChainDragInterface,
                      public std::enable_shared_from_this<ChainItemComp>
{
public:
    /** Item types below zero; every other value is an item type of the application. */
    enum SpecialType : juce::int64
    {
        separatorGap = -1,
        fixedGap = -2,
        stretchableGap = -3,
        rootSegment = -4,
        twoWaySplitter = -5,
        threeWaySplitter = -6,
        fourWaySplitter = -7
    };

    /** Display modes: content only, content with the name below (palette entries), name only. */
    enum DisplayMode
    {
        contentOnly = 1,
        contentAndName = 2,
        nameOnly = 3
    };

    /** Drag overlay states: not draggable, draggable item of the chain, palette entry. */
    enum OverlayState
    {
        noOverlay = 0,
        chainItemOverlay = 1,
        paletteEntryOverlay = 2
    };

    /** Covers the item's own surface behind its child buttons and takes the gestures that drag
        the item; a modal call-out lets mouse events through to it. */
    class ItemDragAndDropOverlayComponent : public juce::Component,
                                            public IDraggableComponent,
                                            public juce::TooltipClient
    {
    public:
        explicit ItemDragAndDropOverlayComponent (ChainItemComp& item);

        /** While the mouse is over one of the item's child components, the hover frame. */
        void paint (juce::Graphics& g) override;
        /** Starts a gesture: remembers where and passes the press on to the item. */
        void mouseDown (const juce::MouseEvent& e) override;
        /** The first real move starts the drag on the nearest drag-and-drop container; later moves
            of a chain item mark it for deletion while it is outside every branch. */
        void mouseDrag (const juce::MouseEvent& e) override;
        /** Ends a started gesture: clears the deletion mark and puts the item down. */
        void mouseUp (const juce::MouseEvent& e) override;
        void mouseDoubleClick (const juce::MouseEvent& e) override;
        /** Fills the parent (the parent's monitor area without a parent). */
        void parentSizeChanged() override;
        juce::String getTooltip() override;

        bool hasDragStarted() const { return dragStarted; }

    private:
        ChainItemComp& item;
        bool dragStarted = false;
        bool paletteItemAtMouseDown = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemDragAndDropOverlayComponent)
    };

    ChainItemComp (ChainEditor& editor, juce::int64 type, juce::int64 id, const juce::String& name,
                   bool drawsSelection);
    ~ChainItemComp() override;

    // IChainDragInterface
    /** The item itself. */
    std::shared_ptr<ChainItemComp> getDragItem() override;
    /** Tells the nearest ancestor that is an items palette that the chain took the item. */
    void dragItemTaken (std::shared_ptr<ChainItemComp> item) override;

    virtual bool isRoot() const { return false; }
    /** Stores the mode if it differs, then repaints and lays the content out again. */
    virtual void setDisplayMode (const int& mode);
    /** The editor's nominal item size; minimum = maximum = preferred; true. */
    virtual bool getLayoutSizes (bool vertical, int& across, int& preferred, int& minimum, int& maximum);
    /** Places the subclass's child buttons in the content area. */
    virtual void layoutContent (juce::Rectangle<int>& contentArea);
    virtual void paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown);
    /** The selection frame while the editor is in edit mode and this item is selected. */
    virtual void paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown);
    virtual void paintName (juce::Graphics& g, int x, int y, int width, int height, const juce::String& text);
    virtual void paintHoverFrame (juce::Graphics& g);
    /** Paints the whole item with its children, with the drag-image flag set meanwhile. */
    virtual void paintForDragImage (juce::Graphics& g);
    /** The tile drawn at the editor's zoom (a palette entry as a chain tile at zoom / its scale),
        at 0.6 of its alpha and fading out from 150 to 400 pixels around the grab point; null for
        an item of no size. The grab point, in item coordinates, comes back in image pixels,
        clamped into the image. */
    virtual juce::Image createDragImage (juce::Point<int>& grabPoint);
    virtual juce::Colour getGapColour();
    virtual void dragOverlayStateChanged() {}
    virtual bool isDragOverlayOn() { return dragOverlayState != noOverlay; }
    /** Switches dragging on (state 1) or off (state 0); a segment passes it on. */
    virtual void setDragOverlayOn (bool on);
    virtual void beingDraggedChanged() {}
    virtual void itemDoubleClicked (const juce::MouseEvent&) {}
    virtual void itemMenuRequested (const juce::MouseEvent&) {}

    void lookAndFeelChanged() override;
    void resized() override;
    /** Closes the modal components, selects the item (a chain item only) and, for the right
        button, asks for its menu. Never a button press: an item triggers no click. */
    void mouseDown (const juce::MouseEvent& e) override;
    /** Selects the item as a press does, then tells itemDoubleClicked. */
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

    /** Sets the exact overlay state (2 included); not virtual, the branch layout, the palette and
        the editor's item preparation use it directly. */
    void setDragOverlayState (int state);
    int getDragOverlayState() const { return dragOverlayState; }
    ItemDragAndDropOverlayComponent* getDragOverlay() const { return dragOverlay.get(); }

    ChainEditor& getEditor() const { return editor; }
    juce::int64 getType() const { return type; }
    juce::int64 getId() const { return id; }
    int getDisplayMode() const { return displayMode; }
    juce::Rectangle<int> getContentArea() const { return contentArea; }
    int getGapUnit() const { return gapUnit; }
    float getScale() const { return scale; }
    void setScale (float newScale) { scale = newScale; }
    bool isLaidOut() const { return laidOut; }
    void setLaidOut (bool isLaid) { laidOut = isLaid; }
    bool isBeingDragged() const { return beingDragged; }
    /** Dragged: the item holds itself alive and a chain item hides. Released: the branch it is in
        lays out and the editor hears itemPlaced; a chain item outside every branch is reported,
        taken out of the tree and destroyed on a later turn of the message loop. */
    void setBeingDragged (bool dragged);
    bool isRenderingDragImage() const { return renderingDragImage; }
    juce::Point<int> getMouseDownPosition() const { return mouseDownPosition; }

    /** The nominal tile unit S = round(round(1.7 u) + 0.03333 u) of the default look-and-feel. */
    static int getTileUnit();

protected:
    ChainEditor& editor;

private:
    /** A chain item (not the root, not a palette entry) selects itself; a segment only while the
        editor lets segments be selected. */
    void selectByMouse();
    /** Tells the editor where the drag took the item and forgets the source branch. */
    void reportPlacement();

    const juce::int64 type;
    const juce::int64 id;
    int dragOverlayState = noOverlay;
    int displayMode = contentOnly;
    std::unique_ptr<ItemDragAndDropOverlayComponent> dragOverlay;
    juce::Point<int> mouseDownPosition;
    bool laidOut = true;
    const bool drawsSelection;
    juce::Rectangle<int> contentArea;
    std::shared_ptr<ChainItemComp> selfReference;
    bool beingDragged = false;
    bool renderingDragImage = false;
    juce::Component::SafePointer<ChainBranchComp> dragSourceBranch;
    int dragSourceIndex = -1;
    int gapUnit = 0;
    float scale = 1.0f;
    juce::Component::SafePointer<ChainEditor> editorAlive;

    friend class ItemDragAndDropOverlayComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainItemComp)
};

/** Closes the active modal components, the bottom-most first, each only when the application's
    service object allows it. */
void dismissModalComponents();

/** The frame of an item at inset d = margin - k t (k 1 for the selection, 2 for the hover frame),
    t the editor's selection thickness limited to the item's size. */
void drawChainItemFrame (juce::Graphics& g, ChainEditor& editor, int width, int height, int frameIndex,
                         juce::Colour colour);
} // namespace cmn

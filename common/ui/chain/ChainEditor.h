#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>

namespace cmn
{
class ChainBranchComp;
class ChainItemComp;
class ChainItemPaletteComp;
class ChainSegment;
class ChainEditor;

/** Hears of zoom, selection and chain changes of a chain editor. [message] */
class ChainEditorListener
{
public:
    virtual ~ChainEditorListener() = default;

    virtual void zoomScaleChanged (ChainEditor*) {}
    virtual void selectionChanged (ChainEditor*) {}
    virtual void chainChanged (ChainEditor*) {}
};

/** The palette entries and base font the chain tree draws with: those of the default
    look-and-feel, fixed values while a plain JUCE look-and-feel is the default. */
struct ChainPalette
{
    juce::Colour accentColour, textColour, frameColour, canvasColour;
    juce::Font baseFont;
};
ChainPalette getChainPalette();

/** The generic editor of a chain of items. It owns the root segment of the tree and knows nothing
    of what an item means: every such decision is a virtual hook with a generic default, which an
    application's subclass overrides. [message] */
class ChainEditor : public juce::Component,
                    public juce::DragAndDropTarget
{
public:
    /** The viewed component: holds the root segment scaled by the editor's zoom and sizes itself
        to the scaled root plus the editor's margins, following every size change of the root. */
    class ZoomedRootSegmentHolder : public juce::Component,
                                    public juce::ComponentListener,
                                    public ChainEditorListener
    {
    public:
        /** Takes the root as its child, applies the current zoom and joins the editor's listeners. */
        explicit ZoomedRootSegmentHolder (ChainEditor& editor);
        ~ZoomedRootSegmentHolder() override;

        void paint (juce::Graphics& g) override;
        /** The root resized: the holder takes the scaled size, the root is drawn at (left, top). */
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        /** Scales the root uniformly by the editor's zoom. */
        void zoomScaleChanged (ChainEditor*) override;

    private:
        ChainEditor& editor;
        juce::Component::SafePointer<juce::Component> watchedRoot;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomedRootSegmentHolder)
    };

    /** The scrolling view of the holder. With zoom controls its bottom row holds the zoom slider,
        the zoom-to-fit button and, right of them, the horizontal scroll bar; a content smaller
        than the view is centred as the orientation asks. */
    class ChainViewport : public juce::Viewport,
                          public juce::Slider::Listener,
                          public ChainEditorListener
    {
    public:
        explicit ChainViewport (ChainEditor& editor);
        ~ChainViewport() override;

        void paint (juce::Graphics& g) override;
        void resized() override;
        /** The viewed component moved or changed size: the bars and the row follow. */
        void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
        /** JUCE's own layout ran (a new thickness, a new content): the row and centring follow. */
        void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;
        void sliderValueChanged (juce::Slider* slider) override;
        void zoomScaleChanged (ChainEditor*) override;

        /** Lays out the bars, the zoom row and the centring again (after JUCE's own layout). */
        void updateLayout();
        /** The part of the content in view, in the content's coordinates. */
        juce::Rectangle<int> getVisibleContentArea() const;
        /** Height of the bottom row: 1.5 bar thicknesses with zoom controls, else one. */
        int getBottomRowHeight() const;
        /** Fits the whole root into the view. */
        void zoomToFitWhole();

        juce::Rectangle<int> getZoomArea() const { return zoomArea; }
        juce::Slider& getZoomSlider() { return zoomSlider; }
        juce::Button* getZoomToFitButton() const { return zoomToFitButton.get(); }

    private:
        bool hasZoomRow() const;

        ChainEditor& editor;
        juce::Rectangle<int> zoomArea;
        juce::Slider zoomSlider;
        std::unique_ptr<juce::Button> zoomToFitButton;
        bool layingOut = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainViewport)
    };

    /** Made on the stack before the host re-lays out or rebuilds the chain: keeps the view position
        and gives it back at its end (clamped to the new content), or scrolls the selected item into
        view instead. */
    class ScopedViewRestorer
    {
    public:
        ScopedViewRestorer (ChainEditor& editor, bool centreOnSelection);
        ~ScopedViewRestorer();

    private:
        juce::Component::SafePointer<ChainEditor> editor;
        juce::Point<int> savedPosition { -1, -1 };
        bool centreOnSelection = false;

        JUCE_DECLARE_NON_COPYABLE (ScopedViewRestorer)
    };

    /** The look both branch buttons share: the hover background and a shape in the inner 75 %. */
    class BranchButton : public juce::Button
    {
    protected:
        BranchButton (ChainEditor& editor, const juce::String& name);
        /** Paints the hover background and the shape (a circle or a box) and sets the icon
            colour; answers the icon area, 22 % in from each side of the shape. */
        juce::Rectangle<float> paintFrame (juce::Graphics& g, bool isMouseOver, bool isButtonDown, bool round);

        ChainEditor& editor;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BranchButton)
    };

    /** The round add button at the end of an editable branch: a plus in a circle. */
    class BranchAddItemButton : public BranchButton
    {
    public:
        explicit BranchAddItemButton (ChainEditor& owner) : BranchButton (owner, "add_new") {}
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    };

    /** The options button of a splitter branch: rising bars in a box. */
    class BranchOptionsButton : public BranchButton
    {
    public:
        explicit BranchOptionsButton (ChainEditor& owner) : BranchButton (owner, "options") {}
        void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    };

    /** The bubble content of the items palette: the palette, a help text and a "Reset chain"
        button, stacked with gaps g = round(1.7 u) / 2 and buttons bh = round(1.8 u) high. */
    class ItemsPaletteDialog : public juce::Component
    {
    public:
        ItemsPaletteDialog (ChainEditor& editor, std::unique_ptr<ChainItemPaletteComp> palette);
        ~ItemsPaletteDialog() override;

        void paint (juce::Graphics& g) override;
        /** The palette from the top gap down to the help text, the help text up to 2 bh high, a
            gap, the centred button, a gap. */
        void resized() override;

        /** The editor is going: the palette's entries go now, the dialog later. */
        void detachFromEditor();

        ChainItemPaletteComp* getPalette() const { return palette.get(); }
        juce::Label& getHelpLabel() { return *helpLabel; }
        juce::TextButton& getResetButton() { return resetButton; }
        int getGap() const { return gap; }
        int getButtonHeight() const { return buttonHeight; }

    private:
        ChainEditor* editor;
        std::unique_ptr<ChainItemPaletteComp> palette;
        std::unique_ptr<juce::Label> helpLabel; // the kit's label
        juce::TextButton resetButton;
        int gap = 0;
        int buttonHeight = 0;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemsPaletteDialog)
    };

    /** The result of the add menu's "Chain item" entry; the splitters answer 2, 3 and 4. */
    static constexpr int chainItemMenuResult = 1;

    struct Margins
    {
        int top = 20, bottom = 4, left = 4, right = 4;
    };

    ChainEditor();
    ~ChainEditor() override;

    // Hooks, in this order (the first three are the drop-target operations).
    bool isInterestedInDragSource (const SourceDetails& details) override;
    void itemDragMove (const SourceDetails& details) override;
    void itemDropped (const SourceDetails& details) override;
    virtual bool hasAddItemButton() { return true; }
    virtual bool hasResetChainButton() { return true; }
    virtual bool hasZoomControls() { return true; }
    /** Empties the root branch and fills it with the default item types. */
    virtual void resetChain();
    virtual void getDefaultItemTypes (juce::Array<juce::int64>&) {}
    /** A plain item and the three splitters. */
    virtual void getPaletteItemTypes (juce::Array<juce::int64>& out);
    /** A 3b wide, 2b high tile in either orientation. */
    virtual void getItemSize (bool vertical, int& across, int& along);
    virtual int getSelectionMargin();
    /** The item factory: the root, splitters, gaps or a plain item, prepared with prepareItem. */
    virtual std::shared_ptr<ChainItemComp> createItem (juce::int64 type, bool forPalette);
    virtual juce::String getAddItemTooltip (ChainBranchComp*) { return "Add new chain intem"; }
    virtual juce::String getBranchOptionsTooltip (ChainBranchComp*) { return "Branch options"; }
    virtual juce::Point<int> getBranchButtonSize (ChainBranchComp*);
    /** Shows the add menu at the button; a chosen kind is appended to the branch. */
    virtual void branchAddItemClicked (ChainBranchComp* branch, juce::Button* button);
    virtual void branchOptionsClicked (ChainBranchComp*, juce::Button*) {}
    virtual void paintDragDeleteHint (juce::Graphics&, ChainItemComp*) {}
    virtual void itemPlaced (std::shared_ptr<ChainItemComp> item, ChainBranchComp* from, int fromIndex,
                             ChainBranchComp* to, int toIndex);
    /** While a button is held in an edge zone of the editor (the left or right eighth, the top or
        bottom quarter), scrolls the view a step (6 pixels sideways, 1 up or down) and repeats every
        100 ms until a step scrolls nothing. */
    virtual void draggingScrollChainIfNeed (const SourceDetails& details);
    virtual int getPaletteDisplayMode() { return 2; }
    /** (along, across) of getItemSize. */
    virtual juce::Point<int> getItemSizePoint (bool vertical);
    /** Caller owns: a palette of the palette item types at 400 x 200. */
    virtual ChainItemPaletteComp* createItemsPalette();
    /** Replaces an open palette dialog with a new one in a call-out, pointing at the editor when
        asked, and switches edit mode on; an empty palette shows nothing. */
    virtual void showItemsPalette (const juce::String& title, bool pointAtEditor);
    virtual juce::Colour getBackgroundColour();
    virtual juce::Colour getItemFrameColour (bool highlighted);
    virtual float getItemFrameThickness (bool highlighted) { return highlighted ? 2.0f : 1.0f; }
    virtual juce::Colour getSelectionColour();
    /** At least 2 pixels on screen whatever the zoom. */
    virtual float getSelectionThickness();
    virtual bool canSelectSegments() { return true; }
    virtual bool canDropItem (ChainBranchComp*, const std::shared_ptr<ChainItemComp>&) { return true; }
    virtual int getForcedDropIndex (ChainBranchComp*, const std::shared_ptr<ChainItemComp>&) { return -1; }
    virtual bool hasBranchAddItemButtons() { return true; }
    /** Caller owns; null: the branch shows no add button. */
    virtual juce::Button* createBranchAddItemButton (ChainBranchComp* branch);
    virtual bool hasBranchOptionsButtons() { return true; }
    /** Caller owns; null: the branch shows no options button. */
    virtual juce::Button* createBranchOptionsButton (ChainBranchComp* branch);
    /** Builds the root, the holder, the viewport and the corner buttons; again replaces them. */
    virtual void initialize();
    virtual bool centreAlongChainAxis() { return false; }
    virtual int getMinZoomPercent() { return 25; }
    virtual int getMaxZoomPercent() { return 200; }

    void paint (juce::Graphics& g) override;
    /** The shadows at the edges behind which the scrolled chain goes on, then the drag-delete
        hint while an item is dragged off the chain. */
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    /** Passed on to the viewport once; a wheel event the viewport hands back up is dropped. */
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    /** Finishes any item the factory made: orientation, display mode and drag overlay. */
    void prepareItem (ChainItemComp& item, bool forPalette);

    void setVertical (bool shouldBeVertical);
    void setEditMode (bool shouldEdit);
    /** Marks the item that a release would delete (null clears); a change repaints the editor. */
    void setDragDeleteItem (ChainItemComp* item);
    void addListener (ChainEditorListener* listener) { listeners.add (listener); }
    void removeListener (ChainEditorListener* listener) { listeners.remove (listener); }

    //==============================================================================
    // Selection, over the flattened item list (segments included while canSelectSegments).

    /** Selects the item with the id (none when no item has it) and tells every listener but skip.
        The current id changes nothing; a segment's id is ignored while segments cannot be selected. */
    void setSelectedItemId (juce::int64 id, juce::NotificationType notification = juce::sendNotificationAsync,
                            ChainEditorListener* skip = nullptr);
    /** Selects the entry at the index of the flattened list; an index out of range clears. */
    void setSelectedItemIdx (int index, juce::NotificationType notification = juce::sendNotificationAsync,
                             ChainEditorListener* skip = nullptr);
    /** After the chain changed: the index follows the selected item; a vanished item passes the
        selection to the entry before it; a non-empty chain always ends with a selection. Never
        notifies. */
    void updateSelectionAfterChange();
    /** Any item of the tree, segments included; null for ids of 0 or below or no such item. */
    std::shared_ptr<ChainItemComp> findItemById (juce::int64 id);
    /** The item's position in the flattened list, -1 when absent. */
    int getItemIndex (const std::shared_ptr<ChainItemComp>& item);
    /** The flattened list: depth first, a segment before its branches' items while segments can
        be selected; never the root. */
    juce::Array<std::shared_ptr<ChainItemComp>> getSelectableItems();

    //==============================================================================
    /** Sets the zoom as a whole percentage within the limits; one that rounds to the current
        percentage changes nothing. Tells onZoomChanged and, asynchronously, every listener but skip. */
    void setZoomScale (float scale, juce::NotificationType notification = juce::sendNotificationAsync,
                       ChainEditorListener* skip = nullptr);
    /** Fits the root's height into the view, leaving room for a horizontal scroll bar (the host
        calls it on every re-layout); an empty or too small view changes nothing. The flags are
        kept for callers and not used. */
    void zoomToFit (bool fitWidth, bool fitHeight, juce::NotificationType notification = juce::sendNotificationAsync,
                    ChainEditorListener* skip = nullptr);
    /** Scrolls sideways so that the selected item is centred in view (its left edge at the view's
        left edge when it is wider); the vertical position never changes. */
    void scrollToSelectedItem();
    /** The add menu: "Chain item" (answering chainItemMenuResult) and the three splitters. Each
        menu takes the next item id as the type of the item its "Chain item" would add. */
    juce::PopupMenu createAddItemMenu (juce::int64& chainItemType);
    /** What a result of the add menu does to the branch: appends the chosen kind and lays the
        tree out; nothing for a dismissed menu or once the editor or the branch is gone. */
    std::function<void (int)> makeAddItemMenuHandler (ChainBranchComp* branch, juce::int64 chainItemType);

    /** Scrolls sideways so that the area of the viewed component is centred in view (its left edge
        at the view's left edge when it is wider). */
    void scrollAreaIntoView (juce::Rectangle<int> areaInHolder);

    /** The screen positions of the pointers that have a button down: JUCE's mouse sources, which
        report the real pointer. Tests put their own pointer here. */
    static std::function<juce::Array<juce::Point<float>>()> pressedPointerPositions;

    /** Posts the callback (a member of ChainEditorListener, or anything called with a listener and
        this editor) to every listener but skip. Delivery holds the editor weakly: an editor gone by
        then calls nobody, and a listener removed meanwhile is not called. */
    template <typename Callback>
    void notifyListenersAsync (Callback callback, ChainEditorListener* skip)
    {
        juce::MessageManager::callAsync ([editor = juce::Component::SafePointer<ChainEditor> (this),
                                          callback = std::move (callback), skip] {
            if (auto* target = editor.getComponent())
                target->callListenersExcept (skip, [&] (ChainEditorListener& l) { std::invoke (callback, l, target); });
        });
    }

    /** Tells every listener but skip, asynchronously, that the chain changed. The editor never
        sends this itself: the owner calls it after each change it makes to the chain. Until it
        is delivered the chain counts as being changed. */
    void notifyListenersAboutChainChanged (ChainEditorListener* skip);

    /** Whether the items show a change of the player's that the listeners have not taken in yet:
        an item of this editor is being dragged, a drag of this editor's kind runs in the window,
        or a chain change waits for its posted notification. The items then stand where the
        pointer put them, not where the host's chain has its records. */
    bool isChangingChain();
    /** Called by an item as its drag starts and ends. */
    void itemDragStarted() noexcept { ++draggedItems; }
    void itemDragEnded() noexcept { draggedItems = std::max (0, draggedItems - 1); }

    /** The corner button side b = round(u / 30 + round(1.7 u)) of the default look-and-feel. */
    static int getCornerButtonSize();

    juce::String dragDescription { "_chainItem_" };
    int itemDisplayMode = 1;
    bool vertical = false;
    bool editMode = false;
    float zoomScale = 1.0f;
    std::function<void (float)> onZoomChanged;
    Margins contentMargins;
    juce::int64 selectedItemId = 0;
    int selectedItemIndex = -1;
    std::shared_ptr<ChainSegment> rootSegment;
    std::unique_ptr<juce::Component> addItemButton;
    std::unique_ptr<juce::Component> resetChainButton;
    juce::Component::SafePointer<ChainItemComp> dragDeleteItem;
    juce::Component::SafePointer<juce::Component> paletteDialog;
    juce::int64 rootItemId = 1;
    juce::int64 lastItemId = 2;
    juce::ListenerList<ChainEditorListener> listeners;
    std::unique_ptr<ZoomedRootSegmentHolder> rootHolder;
    std::unique_ptr<ChainViewport> viewport;

private:
    int draggedItems = 0;
    int untoldChainChanges = 0;

    void paintEdgeShadows (juce::Graphics& g);
    /** Calls every listener but skip now. */
    void callListenersExcept (ChainEditorListener* skip, const std::function<void (ChainEditorListener&)>& call);
    /** No one, every listener at once, or every listener later, all but skip. */
    void notifySelectionChanged (juce::NotificationType notification, ChainEditorListener* skip);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChainEditor)
};
} // namespace cmn

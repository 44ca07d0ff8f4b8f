#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace cmn
{
/** A strip of buttons and other controls along the edge of a panel. Items run in one row (or one
    column) separated by spacers sized as fractions of the toolbar's thickness; items that do not
    fit are hidden behind the "More..." button, whose popup borrows them while it is open and
    gives them back when it closes. The toolbar owns its items. [message] */
class AppToolbar : public juce::Component,
                   public juce::Button::Listener
{
public:
    /** Space between items. A size factor of 0 or less makes the spacer flexible: it takes the
        free space first and gives it back first. A visible spacer draws a separator bar and
        keeps its full length. */
    class Spacer : public juce::Component
    {
    public:
        explicit Spacer (float sizeFactor);

        void paint (juce::Graphics& g) override;

        /** Length as a fraction of the toolbar's thickness; 0 or less: flexible. */
        float sizeFactor = 0.0f;
        /** Draws a separator bar and does not shrink. */
        bool visible = false;
        int minimumSize = 4;
        /** Copied from the toolbar at every layout. */
        bool vertical = false;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spacer)
    };

    /** The content of the overflow popup: the items that did not fit, borrowed from the toolbar
        in rows and handed back (invisible) when it is destroyed. */
    class MissingItemsComponent : public juce::PopupMenu::CustomComponent
    {
    public:
        /** Popup rows wrap before this right edge. */
        static constexpr int rowLimit = 401;
        /** Margin round the items. */
        static constexpr int margin = 8;

        MissingItemsComponent (AppToolbar& toolbar, int rowHeight);
        ~MissingItemsComponent() override;

        void getIdealSize (int& idealWidth, int& idealHeight) override;

        /** Moves the item in as the rearmost child, visible, and puts its index in the toolbar's
            items at the front of the list (callers walk the items from last to first). */
        void borrowAtFront (juce::Component& item, int itemIndex);
        /** Places the children in rows and sizes the popup to them. */
        void layoutRows();

        const std::vector<int>& getItemIndices() const noexcept { return itemIndices; }
        int getRowHeight() const noexcept { return rowHeight; }

    private:
        juce::WeakReference<AppToolbar> toolbar;
        int rowHeight;
        std::vector<int> itemIndices;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MissingItemsComponent)
    };

    /** Gap between the overflow button and the toolbar's end, and before the button. */
    static constexpr int overflowButtonGap = 4;
    /** The editor screen's delay for repaintToolbarItemAsync. */
    static constexpr int editorRepaintDelayMs = 1000;
    /** The blank item's resource. */
    static constexpr int blankItemResource = 66;

    AppToolbar();
    ~AppToolbar() override;

    /** Takes ownership of the item, appends it and lays the toolbar out; a non-empty tooltip is
        set on items that take one. Returns the item (null for null, which changes nothing). */
    juce::Component* addItem (juce::Component* item, const juce::String& tooltip = {});
    /** A disabled blank square of side T - 1 keeping a gap of one button. */
    juce::Button* addBlankItem();

    /** Hidden items take no space and never go to the popup. A spacer is hidden by hiding its
        separator bar (its length then may shrink again at the next layout). */
    void setItemHidden (juce::Component* item, bool hidden);
    bool isItemHidden (const juce::Component* item) const;

    /** Repaints the item after the delay, if it still exists then. */
    void repaintToolbarItemAsync (juce::Component* item, int delayMs);

    /** The size across the toolbar (height when horizontal, width when vertical). */
    int getThickness() const noexcept;
    /** The size along the toolbar. */
    int getLength() const noexcept;

    const juce::OwnedArray<juce::Component>& getItems() const noexcept { return items; }
    juce::Button& getOverflowButton() const noexcept { return *overflowButton; }

    /** Borrows the items the layout has hidden into a new popup content, laid out in rows; the
        overflow button shows it in a popup menu. */
    std::unique_ptr<MissingItemsComponent> createMissingItemsComponent();

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

    /** False: left to right; true: top to bottom. */
    bool vertical = false;
    /** 0 altPanelColour, 1 panelColour, 2 deepPanelColour. */
    juce::uint8 backgroundShade = 0;
    bool gradientBackground = false;
    /** Widths of the frame lines along the top, left, bottom and right edges. */
    juce::BorderSize<int> borderLines { 0 };

private:
    friend class MissingItemsComponent;

    /** Puts a borrowed item back at its z-order position, invisible. */
    void takeBack (juce::Component& item, int itemIndex);
    /** True while an enclosing docking panel animates: nothing counts as overflowing then. */
    bool isLayoutFrozen() const;

    std::unique_ptr<juce::Button> overflowButton;
    std::vector<const juce::Component*> hiddenItems; // sorted by address
    juce::OwnedArray<juce::Component> items;

    JUCE_DECLARE_WEAK_REFERENCEABLE (AppToolbar)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppToolbar)
};
} // namespace cmn

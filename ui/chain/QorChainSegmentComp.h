#pragma once

#include "common/ui/chain/ChainEditor.h"
#include "common/ui/chain/ChainSegment.h"
#include "ui/chain/QorChainItemButtons.h"
#include "ui/chain/QorEffectComp.h"

#include <memory>

namespace qor
{
class QorChainEditor;

/** The component of an effect with branches (the Splitter) and of the chain's root: a segment
    whose rows hold the effects of the effect's branch lists. As a palette entry it draws the
    effect box with its star. In the chain a Splitter shows the letters "A" and "B" beside its rows
    while selected or hovered, and, when the splitter bypass switches were on in the settings as it
    was made, a switch beside each of its two rows that bypasses the row (so does a double click
    on the row).

    Only the Splitter's rows can be bypassed: row i counts as bypassed when its parameter 3 i
    (0 for A, 3 for B) exists and rounds to a value other than 0. A segment of any other effect
    keeps its rows processing. [message] */
class QorChainSegmentComp : public cmn::ChainSegment,
                            public QorEffectComp,
                            public cmn::ChainEditorListener
{
public:
    /** A segment with one row per branch of the effect (split count), filled from its branch
        lists. Root: no buttons, and the effect is the empty effect the editor made for it. */
    QorChainSegmentComp (QorChainEditor& editor, std::shared_ptr<QorEffectInfo> effect, juce::int64 type, juce::int64 id,
                         const juce::String& name, bool isRootSegment);
    ~QorChainSegmentComp() override;

    /** Every row below the effect's split count is emptied and refilled with new components for
        the effects of its branch list, in order. */
    void rebuildBranches();

    /** Whether the effect bypasses row 0 (A) or 1 (B): only a Splitter's, by its parameter 3 i. */
    static bool isBranchBypassed (const QorEffectInfo* effect, int branch);
    bool isBranchBypassed (int branch) const { return isBranchBypassed (effect.get(), branch); }
    /** The nearest row above the component that is bypassed, walking up from the row that holds
        it: its segment, with the row's index in branch. Each step tests the row holding the
        current component and goes on to that row's segment; the walk ends without result at the
        root, at a parent that is no row and at a row other than A or B. */
    static QorChainSegmentComp* findBypassedBranchAbove (const juce::Component& component, int& branch);
    /** Whether one of the rows enclosing this segment is bypassed (its own rows do not count). */
    bool liesInBypassedBranch() const;
    /** Whether the row holds an effect item that is not being dragged, directly or at any depth
        inside a nested segment that is not being dragged. */
    static bool holdsVisibleEffect (const cmn::ChainBranchComp& row);

    /** Bypasses a processing row or brings a bypassed one back, as one undoable parameter change
        of the current cell through the editor screen above; without that screen, or for an
        effect other than the Splitter, nothing changes. The switches then show the stored state. */
    void toggleBranchBypass (int branch);
    /** Shows each switch beside a row that holds a visible effect, while the segment is a chain
        item that is not being dragged and lies in no bypassed row; sets each on while its row
        processes. Changes the children only where their state changes, since it runs in paint. */
    void updateBypassButtons();
    /** Whether the switch of the row should show now (see updateBypassButtons). */
    bool shouldShowBypassButton (int branch) const;
    QorBypassBranchButton* getBypassButton (int branch) const noexcept
    {
        return branch == 0 ? bypassButtonA.get() : branch == 1 ? bypassButtonB.get() : nullptr;
    }

    /** Where the letters of the row go: right-justified first, then left-justified, in the
        segment; the boxes of a row other than A or B are empty. */
    struct LetterBoxes
    {
        juce::Rectangle<int> right, left;
    };
    LetterBoxes getLetterBoxes (int branch) const;
    /** Whether the letters paint now: a two-row chain segment, not dragged nor painted into a drag
        image, selected or under the mouse. */
    bool showsBranchLetters() const;

    /** The effect (juce::Component has a private member of that name). */
    using QorEffectComp::effect;

    // QorEffectComp
    void updateTooltip() override;
    void setToggleState (bool state, juce::NotificationType notification) override;
    void repaint() override { juce::Component::repaint(); }
    using juce::Component::repaint;
    void setBounds (int x, int y, int width, int height) override { juce::Component::setBounds (x, y, width, height); }
    using juce::Component::setBounds;
    juce::Rectangle<int> getScreenBounds() const override { return juce::Component::getScreenBounds(); }
    void setDragOverlayState (int state) override { cmn::ChainItemComp::setDragOverlayState (state); }
    void addToParent (juce::Component& parent, int zOrder) override;
    juce::Component& asComponent() override { return *this; }

    // cmn::ChainSegment
    void layoutContent (juce::Rectangle<int>& contentArea) override;
    void paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    void paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    void paintBranch (cmn::ChainBranchComp&, juce::Graphics&) override {}
    void dragOverlayStateChanged() override;
    void beingDraggedChanged() override;
    /** A double click on a row that holds a visible effect and lies in no bypassed row switches
        the row's bypass. */
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    /** A right click on a splitter opens its item menu at the mouse. */
    void itemMenuRequested (const juce::MouseEvent& e) override;

    /** The generic overlay, then the letters of the rows. */
    void paintOverChildren (juce::Graphics& g) override;

    /** The star and the menu button show only on a palette entry that is not being dragged; then
        the switches as updateBypassButtons says. */
    void updateButtonVisibility();

    QorFavoriteButton* getFavoriteButton() const noexcept { return favoriteButton.get(); }
    QorChainItemMenuButton* getMenuButton() const noexcept { return menuButton.get(); }

private:
    /** Repaints the segment each time the pointer comes onto or leaves it or anything in it, so
        that its hover frame and its rows' letters follow the pointer: the rows and items above
        the segment take the pointer's moves themselves. */
    class HoverRepainter : public juce::MouseListener
    {
    public:
        explicit HoverRepainter (QorChainSegmentComp& segment) : owner (segment) {}
        void mouseEnter (const juce::MouseEvent&) override { owner.repaint(); }
        void mouseExit (const juce::MouseEvent&) override { owner.repaint(); }

    private:
        QorChainSegmentComp& owner;
    };

    QorChainEditor& chainEditor;
    HoverRepainter hoverRepainter { *this };
    std::unique_ptr<QorFavoriteButton> favoriteButton;
    std::unique_ptr<QorChainItemMenuButton> menuButton;
    std::unique_ptr<QorBypassBranchButton> bypassButtonA;
    std::unique_ptr<QorBypassBranchButton> bypassButtonB;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainSegmentComp)
};
} // namespace qor

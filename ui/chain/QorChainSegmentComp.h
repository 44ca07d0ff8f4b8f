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
    effect box with its star. [message] */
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
    /** A right click on a splitter opens its item menu at the mouse. */
    void itemMenuRequested (const juce::MouseEvent& e) override;

    /** The star and the menu button show only on a palette entry that is not being dragged. */
    void updateButtonVisibility();

    QorFavoriteButton* getFavoriteButton() const noexcept { return favoriteButton.get(); }
    QorChainItemMenuButton* getMenuButton() const noexcept { return menuButton.get(); }

private:
    QorChainEditor& chainEditor;
    std::unique_ptr<QorFavoriteButton> favoriteButton;
    std::unique_ptr<QorChainItemMenuButton> menuButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainSegmentComp)
};
} // namespace qor

#pragma once

#include "common/ui/chain/ChainItemComp.h"
#include "ui/chain/QorChainItemButtons.h"
#include "ui/chain/QorEffectComp.h"

#include <memory>

namespace qor
{
class QorChainEditor;

/** The chain item of an effect without branches: an effect box (group plate, picture, name and
    channel rings) with the on/off lamp, the favourite star of a palette entry and, in an editable
    chain, the menu button. Made by QorChainEditor::createEffectComponent. [message] */
class QorChainItemComp : public cmn::ChainItemComp,
                         public QorEffectComp
{
public:
    /** The buttons are made as the editor's edit mode asks; the caller finishes the item. */
    QorChainItemComp (QorChainEditor& editor, std::shared_ptr<QorEffectInfo> effect, juce::int64 id);
    ~QorChainItemComp() override;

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

    // cmn::ChainItemComp
    void layoutContent (juce::Rectangle<int>& contentArea) override;
    void paintContent (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    void paintBackground (juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonDown) override;
    void dragOverlayStateChanged() override;
    /** The veil over the content of an item in a bypassed row. */
    void paintOverChildren (juce::Graphics& g) override;
    void beingDraggedChanged() override;
    /** Inside a bypassed row (at any depth) brings that row back into processing; elsewhere
        switches the effect. */
    void itemDoubleClicked (const juce::MouseEvent& e) override;
    /** A right click opens the item menu at the mouse. */
    void itemMenuRequested (const juce::MouseEvent& e) override;

    QorActiveLedButton* getOnOffButton() const noexcept { return onOffButton.get(); }
    QorFavoriteButton* getFavoriteButton() const noexcept { return favoriteButton.get(); }
    QorChainItemMenuButton* getMenuButton() const noexcept { return menuButton.get(); }

    /** The lamp and the star at (x + (left - s) / 2 + 4, y + (b - s) / 2 + 2), the menu button at
        the right end, all s x s, for the content area (x, y, w, h); see the .cpp. */
    struct ButtonPlaces
    {
        juce::Rectangle<int> led, menu;
    };
    static ButtonPlaces placeButtons (juce::Rectangle<int> contentArea);

    /** Whether a row holding the item, at any depth below the root, is bypassed. */
    bool isVeiled() const;

    /** Shows each button as the state asks: the lamp on chain items, the star on palette entries,
        the menu button on both; none while being dragged. */
    void updateButtonVisibility();

private:
    std::unique_ptr<QorActiveLedButton> onOffButton;
    std::unique_ptr<QorFavoriteButton> favoriteButton;
    std::unique_ptr<QorChainItemMenuButton> menuButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainItemComp)
};

/** The effect box of an effect in the content area w x h: lit for palette entries and effects that
    are on, inset as a palette entry when asked. Shared by the items and the splitter entries. */
void paintEffectBox (juce::Graphics& g, const QorEffectInfo* effect, const juce::Image& icon, int width, int height,
                     bool paletteEntry, bool insetPlate);
} // namespace qor

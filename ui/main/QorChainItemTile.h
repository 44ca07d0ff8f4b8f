#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace qor
{
class QorEffectInfo;

/** The item component that the editor screen makes for one effect type or impulse slot: a plain
    tile with the effect's name, until the chain editor's own item components take its place.
    It carries what the palette and the list pages need of a chain item: the effect type, the
    drag overlay state, the layout style and the dragged state. A mouse drag on it starts a drag
    ("_EffectItem_") in the nearest drag container among its parents. [message] */
class QorChainItemTile : public juce::Component
{
public:
    static constexpr const char* dragDescription = "_EffectItem_";

    /** effect: the new effect the item stands for (may be null). */
    QorChainItemTile (std::int32_t effectTypeId, const juce::String& effectName,
                      std::shared_ptr<QorEffectInfo> effect = {});
    ~QorChainItemTile() override;

    std::int32_t getItemType() const noexcept { return itemType; }
    const juce::String& getEffectName() const noexcept { return effectName; }
    const std::shared_ptr<QorEffectInfo>& getEffect() const noexcept { return effect; }

    /** 2 keeps the drag overlay on top (palette items). */
    void setDragOverlayState (int state) { dragOverlayState = state; }
    int getDragOverlayState() const noexcept { return dragOverlayState; }
    /** 1 lays the item out for the palette. */
    void setLayoutStyle (int style) { layoutStyle = style; }
    int getLayoutStyle() const noexcept { return layoutStyle; }
    void setBeingDragged (bool dragged);
    bool isBeingDragged() const noexcept { return beingDragged; }

    void paint (juce::Graphics& g) override;
    void mouseDrag (const juce::MouseEvent& e) override;

private:
    const std::int32_t itemType;
    const juce::String effectName;
    const std::shared_ptr<QorEffectInfo> effect;
    int dragOverlayState = 0;
    int layoutStyle = 0;
    bool beingDragged = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorChainItemTile)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainItemTile)
};
} // namespace qor

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace qor
{
class QorEffectInfo;

/** What every component that shows one effect offers, so that the centre editor and the menus
    treat plain effects and splitters alike. The effect is shared with the preset the component
    was built from. [message] */
class QorEffectComp
{
public:
    virtual ~QorEffectComp() = default;

    /** The effect's description for a palette entry, its name otherwise; empty while tooltips
        are off or without an effect. */
    virtual void updateTooltip() = 0;
    virtual void setToggleState (bool state, juce::NotificationType notification) = 0;
    virtual void repaint() = 0;
    virtual void setBounds (int x, int y, int width, int height) = 0;
    virtual juce::Rectangle<int> getScreenBounds() const = 0;
    virtual void setDragOverlayState (int state) = 0;
    /** Made visible and added to the parent at the z-order. */
    virtual void addToParent (juce::Component& parent, int zOrder) = 0;

    /** The new effect takes over the old one's chain index, then replaces it. */
    void setEffect (std::shared_ptr<QorEffectInfo> newEffect);
    /** Asks the editor screen to switch the effect the other way, as one undoable step. */
    void toggleOnOff();
    /** Makes the effect type a favourite, or no longer one, in the effects page's catalogue; the
        change is posted and does nothing once the component is gone. */
    void toggleFavorite();

    /** The component behind this interface. */
    virtual juce::Component& asComponent() = 0;

    std::shared_ptr<QorEffectInfo> effect;
    bool tooltipEnabled = true;
    juce::Image icon;
};
} // namespace qor

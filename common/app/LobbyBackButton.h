#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/** The lobby's "Back" button: the back-arrow icon, in the colour the lobby asks for or, when that
    colour is fully transparent, in the look-and-feel's text colour with alpha 0xCC. Not opaque;
    the icon is drawn inset by an eighth of the button's size, centred and only ever reduced, and
    fades while the mouse is over it or presses it. */
class LobbyBackButton : public juce::DrawableButton
{
public:
    static constexpr int iconResource = 50;

    explicit LobbyBackButton (juce::Colour iconColour);

    /** The colour the icon is drawn in now. */
    juce::Colour getEffectiveColour() const;
    const juce::Drawable* getIcon() const noexcept { return icon.get(); }

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void updateIcon();

    const juce::Colour iconColour;
    std::unique_ptr<juce::Drawable> icon;
};
} // namespace cmn

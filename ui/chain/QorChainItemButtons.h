#pragma once

#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
class QorEffectComp;

/** The on/off lamp of an effect item: the lit picture while the effect is on (always-on, the
    empty effect, or an on value above 0.5), the dark one otherwise. Enabled only in an editable
    chain. [message] */
class QorActiveLedButton : public juce::Button
{
public:
    static constexpr int offPicture = 1528;
    static constexpr int onPicture = 1529;

    QorActiveLedButton (QorEffectComp& owner, bool enabled);

    /** Whether the owner's effect counts as on. */
    bool isEffectOn() const;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    /** "Turn Off" or "Turn On"; empty while the button or a parent is disabled. */
    juce::String getTooltip() override;

private:
    QorEffectComp& owner;
    cmn::ResourceImage offImage { offPicture };
    cmn::ResourceImage onImage { onPicture };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorActiveLedButton)
};

/** The favourite star of a palette entry: filled while the effect type is a favourite (the
    owner sets the toggle state), filled darker while pressed. [message] */
class QorFavoriteButton : public juce::Button
{
public:
    QorFavoriteButton (QorEffectComp& owner, bool readOnly);

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    /** "Remove from favorites" while toggled on, else "Add to favorites". */
    juce::String getTooltip() override;

private:
    QorEffectComp& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorFavoriteButton)
};

/** The three-dots button that opens an item's menu. [message] */
class QorChainItemMenuButton : public cmn::SvgDrawableButton
{
public:
    QorChainItemMenuButton();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorChainItemMenuButton)
};

/** The brightened colour the chain draws quiet outlines in: each channel c becomes
    255 - 0.7142857 (255 - c), alpha kept. */
juce::Colour brightenedFrameColour (juce::Colour colour);
} // namespace qor

#pragma once

#include "common/ui/lookandfeel/ResourceImage.h"
#include "common/ui/widgets/SvgDrawableButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
class QorChainSegmentComp;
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

/** The switch beside branch A or B of a Splitter: on (the toggle state its segment sets) while the
    branch processes. It paints one two-state picture shared by every switch of the process, the
    upper half while the branch is bypassed and the lower half while it processes, scaled into the
    button with its proportions kept. Disabled in a read-only chain. [message] */
class QorBypassBranchButton : public juce::Button
{
public:
    static constexpr int picture = 1535;

    QorBypassBranchButton (QorChainSegmentComp& owner, bool readOnly, int branch);

    int getBranch() const noexcept { return branch; }
    /** Whether the owner's branch counts as bypassed now (read from its effect, not from the
        toggle state, so that a repaint follows a change the device made). */
    bool isBranchBypassed() const;

    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;
    /** "Processing / Bypass"; empty while the button or a parent is disabled. */
    juce::String getTooltip() override;

    /** The shared two-state picture: decoded on first use into its shared holder, which the
        application empties at shut-down. */
    static const juce::Image& getPicture();
    /** Where a frame of fw x fh goes in a w x h button: scaled to fit with its proportions kept,
        centred; empty when either has no positive size. */
    static juce::Rectangle<int> placeFrame (int width, int height, int frameWidth, int frameHeight);

private:
    QorChainSegmentComp& owner;
    const int branch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBypassBranchButton)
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

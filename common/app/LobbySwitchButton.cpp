/*
 * Pairs a text label with a switch and reports clicks on the switch to a callback. The getter is
 * used only during construction, while the setter is kept for the life of the row. Either may be
 * empty: the switch then starts off, or clicks go unreported.
 */
#include "common/app/LobbySwitchButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
LobbySwitchButton::LobbySwitchButton (const juce::String& text, const std::function<bool()>& getter,
                                      std::function<void (bool)> onChange)
    : setter (std::move (onChange)), label ({}, text), switchButton ({})
{
    setOpaque (false);
    if (const auto* lf = getAppLookAndFeel())
        label.setFont (lf->baseFont);
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);

    // The state is set silently and before the listener is added, so building the row never calls
    // the setter.
    switchButton.setToggleState (getter ? getter() : false, juce::dontSendNotification);
    switchButton.setTooltip (text);
    switchButton.addListener (this);
    addAndMakeVisible (switchButton);
}

LobbySwitchButton::~LobbySwitchButton()
{
    switchButton.removeListener (this);
}

void LobbySwitchButton::resized()
{
    // A 400 by 32 row gives the label 200 and the switch 56, starting at 200.
    const int w = getWidth(), h = getHeight();
    const int labelW = juce::jmin (w, juce::roundToInt ((float) w * labelProportion));
    label.setBounds (0, 0, labelW, h);
    switchButton.setBounds (labelW, 0, juce::jmax (0, juce::roundToInt ((float) h * switchWidthFactor)), h);
}

void LobbySwitchButton::buttonClicked (juce::Button* button)
{
    if (button == &switchButton && setter)
        setter (switchButton.getToggleState());
}
} // namespace cmn

#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SwitchButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** A lobby row for an on/off setting: its text on the left half, a switch after it. The getter
    is asked once, for the switch's first state; the setter is told the new state after every
    click. Not opaque. Message thread only. */
class LobbySwitchButton : public juce::Component,
                          public juce::Button::Listener
{
public:
    LobbySwitchButton (const juce::String& text, const std::function<bool()>& getter, std::function<void (bool)> setter);
    ~LobbySwitchButton() override;

    /** The share of the row's width the label takes. */
    static constexpr float labelProportion = 0.5f;
    /** The switch's width as a multiple of the row's height. */
    static constexpr float switchWidthFactor = 1.75f;

    AppLabel& getLabel() noexcept { return label; }
    SwitchButton& getSwitch() noexcept { return switchButton; }

    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    std::function<void (bool)> setter;
    AppLabel label;
    SwitchButton switchButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbySwitchButton)
};
} // namespace cmn

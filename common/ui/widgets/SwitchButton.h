#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** A toggle button drawn as a sliding switch with its text beside it, by the default
    look-and-feel unless a painter of its own is set. [message] */
class SwitchButton : public juce::ToggleButton
{
public:
    /** Draws the whole button: graphics, the button, over, down, textOnLeft, redWhenOn. */
    using Painter = std::function<void (juce::Graphics&, SwitchButton&, bool, bool, bool, bool)>;

    explicit SwitchButton (const juce::String& text);

    Painter painter;
    bool textOnLeft = true;
    /** A red track instead of the accent colour while on (arming switches). */
    bool redWhenOn = false;

protected:
    void colourChanged() override;
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchButton)
};
} // namespace cmn

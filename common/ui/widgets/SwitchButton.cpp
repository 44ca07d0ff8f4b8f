/*
 * Paints a toggle button by the first route available: its own painter, then the application
 * look-and-feel, then JUCE's standard drawing. Clicks flip the toggle state.
 */
#include "common/ui/widgets/SwitchButton.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
SwitchButton::SwitchButton (const juce::String& text) : juce::ToggleButton (text)
{
    setClickingTogglesState (true);
}

void SwitchButton::colourChanged()
{
    repaint();
}

void SwitchButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // A painter replaces the whole drawing, so it must also show the hover and pressed states
    // itself.
    if (painter)
    {
        painter (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, textOnLeft, redWhenOn);
        return;
    }

    if (auto* lf = getAppLookAndFeel())
        lf->drawSwitchButton (g, *this, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, textOnLeft, redWhenOn);
    else
        juce::ToggleButton::paintButton (g, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}
} // namespace cmn

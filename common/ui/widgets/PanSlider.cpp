/*
 * Turns the slider's own callbacks into calls on a listener list, and supplies the knob's text and
 * arc colour through overrides. The start callback stores the value in dragStartValue, and the end
 * callback reads it back, so listeners get both ends of a drag.
 */
#include "common/ui/widgets/PanSlider.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
constexpr int panPopupHoverTimeoutMs = 2000;
}

PanSlider::PanSlider()
    : CenteredRotarySlider (-100.0, 100.0, 1.0)
{
    // With a null parent the value popup gets a desktop window of its own, shown on drag and on
    // hover.
    setPopupDisplayEnabled (true, true, nullptr, panPopupHoverTimeoutMs);
    setTextValueSuffix (" %");
    setNumDecimalPlacesToDisplay (0);
    setScrollWheelEnabled (true);

    onValueChange = [this] {
        const auto value = (float) getValue();
        listeners.call ([this, value] (Listener& l) { l.panSliderValueChanged (this, value); });
    };
    onDragStart = [this] {
        dragStartValue = (float) getValue();
        listeners.call ([this] (Listener& l) { l.panSliderDragStarted (this, dragStartValue); });
    };
    onDragEnd = [this] {
        const auto value = (float) getValue();
        listeners.call ([this, value] (Listener& l) { l.panSliderDragEnded (this, dragStartValue, value); });
    };
    setOpaque (false);
}

juce::String PanSlider::getTextFromValue (double value)
{
    return "Pan: " + CenteredRotarySlider::getTextFromValue (value);
}

juce::Colour PanSlider::getValueArcColour (bool highlighted)
{
    // Without an application look-and-feel, the component's own serves if it is a BaseLookAndFeel.
    const auto* lf = getAppLookAndFeel();
    if (lf == nullptr)
        lf = dynamic_cast<const BaseLookAndFeel*> (&getLookAndFeel());
    const auto meter = lf != nullptr ? lf->meterColour : juce::Colours::green;
    if (highlighted)
        return meter;

    // Scales to 80 percent, dropping the fraction: 200 becomes 160.
    const auto dim = [] (juce::uint8 channel) { return (juce::uint8) ((float) channel * 0.8f); };
    return juce::Colour (dim (meter.getRed()), dim (meter.getGreen()), dim (meter.getBlue()), meter.getAlpha());
}
} // namespace cmn

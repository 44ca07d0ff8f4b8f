// Sliders: a thin track with a flat thumb in the button colours, bars in the meter colour, the
// classic pie and ring rotaries in the accent colour, and SVG increment and decrement buttons.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/LookAndFeelDetail.h"

#include "common/ui/lookandfeel/SliderLabelComp.h"
#include "common/ui/widgets/LayoutSlider.h"
#include "common/ui/widgets/SvgDrawableButton.h"

namespace cmn
{
using lookAndFeelDetail::fieldMarkerColour;
namespace
{
constexpr int incrementIcon = 132;
constexpr int decrementIcon = 122;
// The value is ARGB, so a disabled rotary is a half-transparent grey that lets the background
// through. It replaces both the accent colour and the frame colour.
constexpr juce::uint32 disabledRotaryColour = 0x80808080;

// Only the track drawing asks this, and it treats any style not listed here as vertical.
bool isHorizontalStyle (juce::Slider::SliderStyle style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
           || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}
} // namespace

// Bar styles are painted completely here. The others are passed on to the background and then the
// thumb method, in that order, since the thumb has to cover the track.
void BaseLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos,
                                        const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    if (sliderStyle != juce::Slider::LinearBar && sliderStyle != juce::Slider::LinearBarVertical)
    {
        drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle,
                                    slider);
        drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle, slider);
        return;
    }

    const bool vertical = sliderStyle == juce::Slider::LinearBarVertical;
    // A vertical bar grows from the bottom, so it starts at the slider position. It ends at 1 +
    // height because getSliderLayout insets bars by one pixel, which puts their area at y = 1:
    // with a height of 98 and a position of 40 it is 59 high and ends at 99. A horizontal bar runs
    // from the left edge to the position.
    const auto bar = vertical ? juce::Rectangle<float> ((float) x, sliderPos, (float) width,
                                                        1.0f + (float) height - sliderPos)
                              : juce::Rectangle<float> ((float) x, (float) y, sliderPos - (float) x, (float) height);

    // A disabled bar keeps its hue but loses half its saturation. The alpha factor applies in both
    // states and lets the field behind show through.
    auto base = meterColour;
    if (! slider.isEnabled())
        base = base.withMultipliedSaturation (0.5f);
    base = base.withMultipliedAlpha (0.8f);

    g.setGradientFill (
        juce::ColourGradient (base.brighter (0.08f), 0.0f, 0.0f, base.darker (0.08f), 0.0f, (float) height, false));
    g.fillRect (bar);

    // A darker line, one pixel thick, marks the value at the moving end of the bar.
    g.setColour (base.darker (0.2f));
    if (vertical)
        g.fillRect (1.0f, sliderPos, (float) (width - 2), 1.0f);
    else
        g.fillRect (sliderPos, 1.0f, 1.0f, (float) (height - 2));
}

void BaseLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height, float,
                                                  float, float, const juce::Slider::SliderStyle sliderStyle,
                                                  juce::Slider&)
{
    // A colour contrasting with the frame keeps the track visible in light and dark schemes alike.
    g.setColour (frameColour.contrasting (0.2f));
    // The track is 2 pixels thick and centred across the slider: with a height of 20 it covers
    // rows 9 and 10. It looks the same for every value, so the positions are ignored.
    if (isHorizontalStyle (sliderStyle))
        g.fillRect (x, y + height / 2 - 1, width, 2);
    else
        g.fillRect (x + width / 2 - 1, y, 2, height);
}

void BaseLookAndFeel::drawLinearSliderOutline (juce::Graphics& g, int, int, int, int, const juce::Slider::SliderStyle,
                                               juce::Slider& slider)
{
    // With a text box present no outline is drawn. Without one the outline surrounds the whole
    // component, not just the area passed in, and its colour comes from the slider's own colour
    // setting.
    if (slider.getTextBoxPosition() != juce::Slider::NoTextBox)
        return;
    g.setColour (slider.findColour (juce::Slider::textBoxOutlineColourId));
    g.drawRect (0, 0, slider.getWidth(), slider.getHeight(), 1);
}

// One-value sliders get a flat rectangle and return early. The rest of the method serves the two-
// and three-value styles, which combine a sphere for the middle value with pointers for the two
// limits.
void BaseLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos,
                                             const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    const bool enabled = slider.isEnabled();
    const bool dragging = slider.isMouseButtonDown();

    if (sliderStyle == juce::Slider::LinearHorizontal || sliderStyle == juce::Slider::LinearVertical)
    {
        juce::Colour fill, outline;
        if (! enabled)
        {
            fill = buttonColour.withMultipliedAlpha (0.5f);
            outline = dragging ? accentColour.withAlpha ((juce::uint8) 0x80)
                               : buttonOutlineColour.withAlpha ((juce::uint8) 0x33);
        }
        else if (dragging)
        {
            fill = buttonDownColour;
            outline = accentColour.withAlpha ((juce::uint8) 0x80);
        }
        else
        {
            fill = slider.isMouseOverOrDragging() ? buttonOverColour : buttonColour;
            outline = buttonOutlineColour.withAlpha ((juce::uint8) 0xcc);
        }

        // The thumb spans the slider's full cross size and is centred on the position along the
        // track. A slider of 200 by 24 has a thumb radius of 10, so its thumb is 8 pixels long.
        const auto size = (float) (getSliderThumbRadius (slider) - 2);
        const auto thumb = sliderStyle == juce::Slider::LinearHorizontal
                               ? juce::Rectangle<float> (sliderPos - 0.5f * size, (float) y, size, (float) height)
                               : juce::Rectangle<float> ((float) x, sliderPos - 0.5f * size, (float) width, size);
        g.setColour (fill);
        g.fillRect (thumb);
        g.setColour (outline);
        // The outline is rounded to whole pixels, so its lines stay sharp while the fill follows
        // fractional positions.
        g.drawRect (thumb.toNearestInt(), 1);
        return;
    }

    // Two- and three-value sliders keep the classic glass sphere and pointers.
    const auto radius = (float) (getSliderThumbRadius (slider) - 2);
    // Keyboard focus shows as stronger saturation, and only when enabled. Dragging then shifts the
    // contrast more than hovering does, while a disabled slider reacts to neither.
    auto knob = slider.findColour (juce::Slider::thumbColourId)
                    .withMultipliedSaturation (slider.hasKeyboardFocus (false) && enabled ? 1.3f : 0.9f);
    if (enabled && dragging)
        knob = knob.contrasting (0.2f);
    else if (enabled && slider.isMouseOverOrDragging())
        knob = knob.contrasting (0.1f);
    const float outlineThickness = enabled ? 0.8f : 0.3f;
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    // Only three-value styles have a middle value and so a sphere; two-value styles go straight on
    // to the pointers.
    if (sliderStyle == juce::Slider::ThreeValueVertical)
        juce::LookAndFeel_V2::drawGlassSphere (g, fx + 0.5f * fw - radius, sliderPos - radius, 2.0f * radius, knob,
                                               outlineThickness);
    else if (sliderStyle == juce::Slider::ThreeValueHorizontal)
        juce::LookAndFeel_V2::drawGlassSphere (g, sliderPos - radius, fy + 0.5f * fh - radius, 2.0f * radius, knob,
                                               outlineThickness);

    // The last argument turns a pointer by quarter turns from pointing up. Here the minimum lies
    // left of the centre and points right (1), and the maximum lies right of it and points left
    // (3). As they take opposite sides, both remain visible when the values are equal.
    if (sliderStyle == juce::Slider::TwoValueVertical || sliderStyle == juce::Slider::ThreeValueVertical)
    {
        const auto sr = juce::jmin (radius, 0.4f * fw);
        juce::LookAndFeel_V2::drawGlassPointer (g, juce::jmax (0.0f, fx + 0.5f * fw - 2.0f * radius),
                                                minSliderPos - radius, 2.0f * radius, knob, outlineThickness, 1);
        juce::LookAndFeel_V2::drawGlassPointer (g, juce::jmin (fx + fw - 2.0f * radius, fx + 0.5f * fw),
                                                maxSliderPos - sr, 2.0f * radius, knob, outlineThickness, 3);
    }
    else if (sliderStyle == juce::Slider::TwoValueHorizontal || sliderStyle == juce::Slider::ThreeValueHorizontal)
    {
        const auto sr = juce::jmin (radius, 0.4f * fh);
        // The horizontal counterpart: the minimum sits above the centre and points down (2), the
        // maximum sits below it and points up (4, a full turn). The limits keep the pointers from
        // leaving the slider across the track.
        juce::LookAndFeel_V2::drawGlassPointer (g, minSliderPos - sr, juce::jmax (0.0f, fy + 0.5f * fh - 2.0f * radius),
                                                2.0f * radius, knob, outlineThickness, 2);
        juce::LookAndFeel_V2::drawGlassPointer (g, maxSliderPos - radius, juce::jmin (fy + fh - 2.0f * radius, fy + 0.5f * fh),
                                                2.0f * radius, knob, outlineThickness, 4);
    }
}

// Turns the proportional position into an angle, then draws one of two shapes depending on the
// space. Both use the same colour and the same rotation for the pointer.
void BaseLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    const auto radius = (float) (juce::jmin (width / 2, height / 2) - 2);
    const auto centreX = (float) x + 0.5f * (float) width;
    const auto centreY = (float) y + 0.5f * (float) height;
    const auto diameter = 2.0f * radius;
    // Linear between the two limits, with angles measured clockwise from the top: from 216 to 504
    // degrees a position of 0.5 gives 360, which points straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const bool enabled = slider.isEnabled();
    const bool mouseOver = slider.isMouseOverOrDragging() && enabled;
    // The pointer shapes are built round the origin, pointing up. The rotation has to come before
    // the move to the centre, or they would swing round the component's corner.
    const auto rotation = juce::AffineTransform::rotation (angle).translated (centreX, centreY);

    g.setColour (enabled ? accentColour.withAlpha (mouseOver ? 1.0f : 0.7f) : juce::Colour (disabledRotaryColour));

    // This is reached from a smaller side of 30 pixels: 30 / 2 - 2 = 13, while 29 still gives 12
    // and so the simple shape.
    if (radius > 12.0f)
    {
        constexpr float proportion = 0.7f;
        const auto rx = centreX - radius, ry = centreY - radius;

        juce::Path filled;
        // The segment covers the range from the start angle to the current value. Its inner edge
        // lies at 0.7 of the radius, which leaves the middle free for the pointer.
        filled.addPieSegment (rx, ry, diameter, diameter, rotaryStartAngle, angle, proportion);
        g.fillPath (filled);

        const auto inner = 0.2f * radius;
        juce::Path pointer;
        // The tip reaches 0.77 of the radius, a little into the coloured band, which begins at
        // 0.7: for a radius of 20 that is 15.4 against 14. The ellipse closes the triangle's base
        // with a round hub.
        pointer.addTriangle (-inner, 0.0f, 0.0f, -radius * proportion * 1.1f, inner, 0.0f);
        pointer.addEllipse (-inner, -inner, 2.0f * inner, 2.0f * inner);
        g.fillPath (pointer, rotation);

        // The outline covers the full range, not just the value, and is stroked last so that the
        // coloured segment does not hide it.
        juce::Path track;
        track.addPieSegment (rx, ry, diameter, diameter, rotaryStartAngle, rotaryEndAngle, proportion);
        track.closeSubPath();
        g.setColour (enabled ? frameColour : juce::Colour (disabledRotaryColour));
        g.strokePath (track, juce::PathStrokeType (enabled ? (mouseOver ? 2.0f : 1.2f) : 0.3f));
        return;
    }

    juce::Path ring;
    // The circle's line lies at 0.8 of the radius and is a fifth of the radius thick, so the ring
    // covers 0.7 to 0.9.
    ring.addEllipse (-0.4f * diameter, -0.4f * diameter, 0.8f * diameter, 0.8f * diameter);
    // JUCE allows the same path as source and destination. This has to happen before the hand is
    // added, or the hand would be turned into an outline as well.
    juce::PathStrokeType (0.1f * diameter).createStrokedPath (ring, ring);
    ring.addLineSegment (juce::Line<float> (0.0f, 0.0f, 0.0f, -radius), 0.2f * diameter);
    g.fillPath (ring, rotation);
}

// Half the smaller side plus 2 for small sliders, and 10 from 16 pixels upwards: a height of 12
// gives 8. Thumb drawing and getSliderLayout both use it, so a change moves the ends of the track
// as well as the thumb size.
int BaseLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto m = juce::jmin (slider.getWidth() / 2, slider.getHeight() / 2);
    return m < 8 ? m + 2 : 10;
}

// The slider that asks for the button takes ownership of the raw pointer.
juce::Button* BaseLookAndFeel::createSliderButton (juce::Slider&, bool isIncrement)
{
    auto* button = new SvgDrawableButton (isIncrement ? incrementIcon : decrementIcon,
                                          juce::DrawableButton::ImageOnButtonBackground, false, 0.2f, 0.9f);
    // A click on the button must not take the keyboard focus away from where it was.
    button->setWantsKeyboardFocus (false);
    return button;
}

// The font comes from the application's look-and-feel when there is one, so the text box keeps the
// application's font even if this object has another. The caller owns the returned label.
juce::Label* BaseLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    auto* label = new SliderLabelComp();
    const auto* appLookAndFeel = getAppLookAndFeel();
    label->setFont (appLookAndFeel != nullptr ? appLookAndFeel->baseFont : baseFont);
    label->setInterceptsMouseClicks (true, true);
    label->setJustificationType (juce::Justification::centred);
    label->setKeyboardType (juce::TextInputTarget::decimalKeyboard);
    // Only the box beside increment and decrement buttons gets this background; the other styles
    // keep the label's own.
    if (slider.getSliderStyle() == juce::Slider::IncDecButtons)
        label->setColour (juce::Label::backgroundColourId, juce::Colour (fieldMarkerColour));
    return label;
}

juce::ImageEffectFilter* BaseLookAndFeel::getSliderEffect (juce::Slider&)
{
    return nullptr;
}

juce::Font BaseLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return baseFont;
}

int BaseLookAndFeel::getSliderPopupPlacement (juce::Slider&)
{
    // The flags are combined, so the value bubble may appear on any of the four sides.
    return juce::BubbleComponent::above | juce::BubbleComponent::below | juce::BubbleComponent::left
           | juce::BubbleComponent::right;
}

// Divides the component between the text box and the slider. A slider's own callback comes first,
// then bars, and then the usual case, where the box takes a strip and the track is shortened for
// the thumb.
juce::Slider::SliderLayout BaseLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    // Other slider classes make the cast null, and a LayoutSlider without a callback falls through
    // to the standard layout. A callback's result is returned as it is, with no room kept for the
    // thumb.
    if (auto* own = dynamic_cast<LayoutSlider*> (&slider); own != nullptr && own->layoutCallback)
        return own->layoutCallback (slider);

    const auto position = slider.getTextBoxPosition();
    const bool besides = position == juce::Slider::TextBoxLeft || position == juce::Slider::TextBoxRight;
    const auto bounds = slider.getLocalBounds();
    // A box at the side leaves the slider at least 30 pixels of width, and one above or below
    // leaves 15 of height: 80 wanted in a width of 100 becomes 70. In a component narrower than 30
    // the difference is negative, so the box shrinks to 0.
    const auto boxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), bounds.getWidth() - (besides ? 30 : 0)));
    const auto boxHeight =
        juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), bounds.getHeight() - (besides ? 0 : 15)));

    juce::Slider::SliderLayout layout;
    layout.sliderBounds = bounds;

    // A bar shows its text on top of itself, so both share the area. The slider part is one pixel
    // smaller on each side, and the early return skips the thumb indent, since a bar has no thumb.
    if (slider.isBar())
    {
        if (position != juce::Slider::NoTextBox)
            layout.textBoxBounds = bounds;
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    if (position != juce::Slider::NoTextBox)
    {
        // A box above or below is centred horizontally: 60 wide in 100 puts it at 20. The vertical
        // position follows the same pattern for boxes at the side.
        const auto boxX = position == juce::Slider::TextBoxLeft    ? 0
                          : position == juce::Slider::TextBoxRight ? bounds.getWidth() - boxWidth
                                                                   : (bounds.getWidth() - boxWidth) / 2;
        const auto boxY = position == juce::Slider::TextBoxAbove   ? 0
                          : position == juce::Slider::TextBoxBelow ? bounds.getHeight() - boxHeight
                                                                   : (bounds.getHeight() - boxHeight) / 2;
        layout.textBoxBounds = { boxX, boxY, boxWidth, boxHeight };
    }

    // Removes the strip on the box's side over its whole length, so the slider never lies under
    // the box even where the box is shorter than the strip.
    switch (position)
    {
        case juce::Slider::TextBoxLeft: layout.sliderBounds.removeFromLeft (boxWidth); break;
        case juce::Slider::TextBoxRight: layout.sliderBounds.removeFromRight (boxWidth); break;
        case juce::Slider::TextBoxAbove: layout.sliderBounds.removeFromTop (boxHeight); break;
        case juce::Slider::TextBoxBelow: layout.sliderBounds.removeFromBottom (boxHeight); break;
        case juce::Slider::NoTextBox: break;
    }

    // The thumb's centre reaches both ends of the track, so the track keeps a radius clear.
    const auto indent = getSliderThumbRadius (slider);
    // With a thumb radius of 10, a track 200 wide runs from 10 to 190. Rotary sliders and those
    // with increment and decrement buttons are neither horizontal nor vertical, so they keep their
    // full area.
    if (slider.isHorizontal())
        layout.sliderBounds.reduce (indent, 0);
    else if (slider.isVertical())
        layout.sliderBounds.reduce (0, indent);
    return layout;
}
} // namespace cmn

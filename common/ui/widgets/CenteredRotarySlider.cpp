/*
 * Draws a rotary slider whose coloured arc starts at the top centre instead of at the minimum.
 * Paint turns the value into a proportion and then an angle, and hands these to the custom painter
 * if there is one. Otherwise the available radius decides between a full knob with track, arc and
 * pointer and a simple ring. Text and drag snapping are overridden to favour whole numbers.
 */
#include "common/ui/widgets/CenteredRotarySlider.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
const juce::Colour disabledColour (0x80808080);

// The slider's own fill colour is the fallback when no palette is found.
juce::Colour accentOf (juce::Component& component)
{
    if (auto* lf = paletteFor (component))
        return lf->accentColour;
    return component.findColour (juce::Slider::rotarySliderFillColourId);
}
} // namespace

CenteredRotarySlider::CenteredRotarySlider (double minimum, double maximum, double interval)
    : juce::Slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox)
{
    setRange (minimum, maximum, interval);
    setOpaque (false);
}

void CenteredRotarySlider::mouseDoubleClick (const juce::MouseEvent& event)
{
    if (isEnabled())
        juce::Slider::mouseDoubleClick (event);
    setValue (0.0, juce::sendNotificationAsync);
}

juce::Colour CenteredRotarySlider::getValueArcColour (bool highlighted)
{
    return accentOf (*this).withAlpha (highlighted ? 1.0f : 0.7f);
}

void CenteredRotarySlider::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto radius = juce::jmin (w * 0.5f, h * 0.5f) - 2.0f;
    const auto centre = juce::Point<float> (w * 0.5f, h * 0.5f);
    const auto rotary = getRotaryParameters();
    const auto proportion = valueToProportionOfLength (getValue());
    // With JUCE's default angles of 1.2 pi to 2.8 pi, the middle value points to 2 pi, straight
    // up; 3.5 in a range of -7 to 7 has proportion 0.75 and points to 2.4 pi.
    const auto angle = rotary.startAngleRadians
                       + (float) proportion * (rotary.endAngleRadians - rotary.startAngleRadians);
    const bool enabled = isEnabled();
    // Thumb 0 is the main value; JUCE returns -1 when nothing is dragged.
    const bool dragging = getThumbBeingDragged() == 0;
    const bool highlighted = isMouseOverOrDragging() && enabled;

    if (customPainter)
    {
        customPainter (g, { 0.0f, 0.0f, w, h }, rotary, proportion, enabled, isMouseOver(), dragging);
        return;
    }

    const auto pointerColour = enabled ? accentOf (*this).withAlpha (highlighted ? 1.0f : 0.7f) : disabledColour;

    // A square knob of 24 pixels has radius 10 and gets the ring, one of 25 has 10.5 and gets the
    // full drawing.
    if (radius > 10.0f)
    {
        const auto square = juce::Rectangle<float> (centre.x - radius, centre.y - radius, 2.0f * radius, 2.0f * radius);
        // The top is 2 pi and not 0, because the default angles pass through 2 pi; from 0 the arc
        // would sweep more than a full turn.
        const auto top = juce::MathConstants<float>::twoPi;

        juce::Path track;
        track.addPieSegment (square, rotary.startAngleRadians, rotary.endAngleRadians, 0.7f);
        auto* palette = paletteFor (*this);
        g.setColour (palette != nullptr ? palette->altPanelColour
                                        : findColour (juce::Slider::rotarySliderOutlineColourId));
        g.fillPath (track);

        // The arc runs from the value to the top centre, on the side the value lies.
        if (proportion != 0.5 && angle != top)
        {
            juce::Path arc;
            // Both branches give the smaller angle first, which keeps the segment between value
            // and top.
            if (proportion < 0.5)
                arc.addPieSegment (square, angle, top, 0.7f);
            else
                arc.addPieSegment (square, top, angle, 0.7f);
            g.setColour (enabled ? getValueArcColour (highlighted) : disabledColour);
            g.fillPath (arc);
        }

        if (enabled)
        {
            g.setColour (palette != nullptr ? palette->frameColour : findColour (juce::Slider::trackColourId));
            g.strokePath (track, juce::PathStrokeType (1.2f));
        }
        else
        {
            g.setColour (disabledColour);
            g.strokePath (track, juce::PathStrokeType (0.3f));
        }

        // The pointer is built around the origin facing up, then rotated and moved to the centre.
        // For a radius of 20 its half-width is 4 and its tip lies 15.4 out.
        const auto t = 0.2f * radius;
        juce::Path pointer;
        pointer.addTriangle (-t, 0.0f, 0.0f, -0.77f * radius, t, 0.0f);
        pointer.addEllipse (-t, -t, 2.0f * t, 2.0f * t);
        g.setColour (pointerColour);
        g.fillPath (pointer, juce::AffineTransform::rotation (angle).translated (centre));
        return;
    }

    // A small knob: only a ring with a pointer line.
    const auto d = 2.0f * radius;
    juce::Path circle;
    circle.addEllipse (-0.4f * d, -0.4f * d, 0.8f * d, 0.8f * d);
    juce::Path knob;
    juce::PathStrokeType (0.1f * d).createStrokedPath (knob, circle);
    knob.addLineSegment ({ 0.0f, 0.0f, 0.0f, -radius }, 0.2f * d);
    g.setColour (pointerColour);
    g.fillPath (knob, juce::AffineTransform::rotation (angle).translated (centre));
}

juce::String CenteredRotarySlider::getTextFromValue (double value)
{
    // The sign follows the rounded number, so 0.3 reads "0" and 2.6 reads "+3".
    const auto n = juce::roundToInt (value);
    return (n > 0 ? "+" : "") + juce::String (n) + getTextValueSuffix();
}

double CenteredRotarySlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // The default interval of 0 leaves drags continuous, while an interval of 1 snaps them to
    // whole numbers.
    if (juce::roundToInt (getInterval()) > 0)
        return (double) juce::roundToInt (attemptedValue);
    return attemptedValue;
}
} // namespace cmn

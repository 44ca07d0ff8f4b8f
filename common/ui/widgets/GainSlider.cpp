/*
 * Draws and converts a fader whose slider value is linear in position while listeners, text and
 * snapping work in decibels. The constructor sets the value range and hooks the JUCE slider
 * callbacks, which turn the value into dB and pass it on to the listeners. User input goes through
 * snapValue(), which converts to dB, rounds there and converts back, so valueToDb() and
 * dbToValue() must stay exact inverses. paint() works out the thumb's rectangle and hands the
 * drawing to the replaceable thumbPainter.
 */
#include "common/ui/widgets/GainSlider.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/DecibelsToText.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr int popupHoverTimeoutMs = 2000;
constexpr double textMinusInfDb = -100.0;
constexpr double stickyZeroDb = 0.15;

// Values are clamped only, so the proportion of a value is the value itself.
juce::NormalisableRange<double> makeRange (double top)
{
    const auto clamp = [top] (double value) { return juce::jlimit (0.0, top, value); };
    return { 0.0, top, [clamp] (double, double, double v) { return clamp (v); },
             [clamp] (double, double, double v) { return clamp (v); },
             [clamp] (double, double, double v) { return clamp (v); } };
}

double tenthsOf (double dB)
{
    // Rounding goes through an integer count of tenths, so 3.14 becomes 31 and then 3.1. A second
    // pass gives the same result.
    return (double) ((float) juce::roundToInt (dB * 10.0) / 10.0f);
}
} // namespace

GainSlider::GainSlider (bool horizontal, const juce::String& label_, double minDb_, double middleDb_, double maxDb_)
    : juce::Slider (horizontal ? juce::Slider::LinearHorizontal : juce::Slider::LinearVertical,
                    juce::Slider::NoTextBox),
      label (label_),
      minDb (minDb_),
      middleDb (middleDb_),
      maxDb (maxDb_)
{
    thumbSizeFunction = [] (juce::Slider& s) { return (float) (s.getLookAndFeel().getSliderThumbRadius (s) - 2); };
    thumbPainter = &GainSlider::drawDefaultThumb;

    setPopupDisplayEnabled (true, true, nullptr, popupHoverTimeoutMs);
    setTextValueSuffix (" dB");
    setNumDecimalPlacesToDisplay (0);
    setScrollWheelEnabled (false);
    // The top is 1 for a proper scale, because dbToValue (maxDb) is exp (0). The members must be
    // set before this call, as dbToValue() reads them.
    setNormalisableRange (makeRange (maxDb > minDb ? dbToValue (maxDb) : 0.0));

    onValueChange = [this] {
        const auto dB = (float) valueToDb (getValue());
        listeners.call ([this, dB] (Listener& l) { l.gainSliderValueChanged (this, dB); });
    };
    // The starting level is stored before the listeners run, because the drag's end reports it
    // again next to the final level.
    onDragStart = [this] {
        dragStartDb = (float) valueToDb (getValue());
        listeners.call ([this] (Listener& l) { l.gainSliderDragStarted (this, dragStartDb); });
    };
    onDragEnd = [this] {
        const auto dB = (float) valueToDb (getValue());
        listeners.call ([this, dB] (Listener& l) { l.gainSliderDragEnded (this, dragStartDb, dB); });
    };
    setOpaque (false);
}

double GainSlider::valueToDb (double value) const noexcept
{
    // The logarithm is the natural one, so with maxDb = 6 a value of 0.5 is 20 * -0.693 + 6 = -7.9
    // dB. Zero has no logarithm and stands for minDb.
    return value > 0.0 ? 20.0 * std::log (value) + maxDb : minDb;
}

double GainSlider::dbToValue (double dB) const noexcept
{
    // 0.05 is the inverse of the factor 20 in valueToDb(). minDb itself already maps to 0.
    return dB > minDb ? std::exp ((dB - maxDb) * 0.05) : 0.0;
}

double GainSlider::getZeroDbValue() const noexcept
{
    // This is dbToValue (0) written out: with maxDb = 6 it is exp (-0.3), about 0.741.
    return minDb < 0.0 ? std::exp (-maxDb * 0.05) : 0.0;
}

void GainSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // Posted, so the reset comes after the clicks' own drag handling has finished.
    juce::WeakReference<GainSlider> self (this);
    // The weak reference turns null if the slider is deleted before the message runs. Listeners
    // hear of the reset as a plain value change, without a drag start or end around it.
    juce::MessageManager::callAsync ([self] {
        if (auto* slider = self.get())
            slider->setValue (slider->getZeroDbValue(), juce::sendNotificationAsync);
    });
}

void GainSlider::paint (juce::Graphics& g)
{
    const auto t = thumbSizeFunction ? thumbSizeFunction (*this) : 0.0f;
    const bool vertical = isVertical();
    const auto zeroPos = getPositionOfValue (getZeroDbValue());
    const auto valuePos = getPositionOfValue (getValue());
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    juce::Rectangle<float> thumb;
    if (vertical)
    {
        const auto* palette = paletteFor (*this);
        const auto accent = palette != nullptr ? palette->accentColour : findColour (juce::Slider::thumbColourId);
        g.setColour (accent.withAlpha ((juce::uint8) 0xBF));
        // The mark stays clear of both edges by about the thumb's thickness: with w = 30 and t = 8
        // it runs from x = 7 to 21. A slider too narrow for that gets no mark.
        const auto left = t - 1.0f;
        const auto right = w - t - 1.0f;
        if (right > left)
            g.fillRect (juce::Rectangle<float> (left, zeroPos - 0.5f, right - left, 1.0f));
        thumb = { 0.0f, valuePos - t / 2.0f, w, t };
    }
    else
    {
        thumb = { valuePos - t / 2.0f, 0.0f, t, h };
    }

    const bool dragging = getThumbBeingDragged() == 0;
    if (thumbPainter)
        thumbPainter (g, vertical, thumb, isEnabled(), dragging, isMouseOver(), dragging);
}

void GainSlider::drawDefaultThumb (juce::Graphics& g, bool, juce::Rectangle<float> thumb, bool enabled, bool dragging,
                                   bool mouseOver, bool)
{
    const auto* lf = getAppLookAndFeel();
    const auto buttonColour = lf != nullptr ? lf->buttonColour : juce::Colours::grey;
    const auto downColour = lf != nullptr ? lf->buttonDownColour : juce::Colours::darkgrey;
    const auto overColour = lf != nullptr ? lf->buttonOverColour : juce::Colours::lightgrey;
    const auto outlineColour = lf != nullptr ? lf->buttonOutlineColour : juce::Colours::black;
    const auto accent = lf != nullptr ? lf->accentColour : juce::Colours::orange;

    auto base = buttonColour;
    auto factor = 0.5f;
    if (enabled)
    {
        factor = 1.0f;
        base = dragging ? downColour : (mouseOver ? overColour : buttonColour);
    }
    // This scaled alpha counts only while hovered or dragged; an idle thumb takes the fixed 0x99
    // below. A disabled, hovered thumb with an opaque colour gets 255 * 0.5, rounded to 128.
    const auto alpha = juce::jmin (255, juce::roundToInt ((float) base.getAlpha() * factor));

    g.setColour (base.withAlpha ((juce::uint8) (dragging || mouseOver ? alpha : 0x99)));
    g.fillRect (thumb);

    if (dragging)
        g.setColour (accent.withAlpha ((juce::uint8) 0x80));
    else
        g.setColour (outlineColour.withAlpha ((juce::uint8) (enabled ? 0xCC : 0x33)));
    // Whole-pixel edges keep the outline crisp, since the thumb usually sits at a fractional
    // position.
    g.drawRect (thumb.toNearestIntEdges(), 1);
}

juce::String GainSlider::getTextFromValue (double value)
{
    const auto dB = valueToDb ((double) (float) value);
    // Catches the small rounding residue around zero, which would otherwise show with a sign and a
    // decimal.
    if (std::abs (dB) < 0.1)
        return "0 dB";

    // The unit is left out here so that the result can be compared with "-inf", which must stay
    // without " dB".
    const auto text = decibelsToText (dB, 1, false, "-inf", textMinusInfDb);
    return text == "-inf" ? text : text + " dB";
}

double GainSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    // With maxDb = 6, an attempted 0.745 is 0.11 dB, rounds to 0.1 and sticks to 0 dB (0.741). An
    // attempted 0.75 is 0.25 dB, rounds to 0.2 and becomes exp (-0.29), about 0.748.
    const auto d = tenthsOf (valueToDb (attemptedValue));
    if (d >= -stickyZeroDb && d <= stickyZeroDb)
        return getZeroDbValue();

    const auto e = tenthsOf (d);
    // Levels that round to minDb or lower collapse to value 0, the bottom of the travel.
    return e > minDb ? dbToValue (e) : 0.0;
}
} // namespace cmn

/*
 * Shows a watcher's channel levels as stripes in one bar, with an optional gain slider over them.
 * Width against height picks both the stripe direction and which of two sliders is shown, a square
 * counting as vertical. getBarArea() sizes the bar and paint() splits it among the channels. A
 * gain set by code goes silently to both sliders and, if asked for, is then posted once, while
 * slider callbacks are passed on at once. The base class polls the levels, and paint() ends by
 * letting it resume.
 */
#include "common/meters/MeterComp.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

#include <cmath>

namespace cmn
{
namespace
{
// Compares in whole tenths of a dB: a slider at 2.34 counts as showing 2.3, since both round to
// 23.
bool showsTenths (GainSlider& slider, float dB)
{
    return juce::roundToInt (10.0 * slider.valueToDb (slider.getValue())) == juce::roundToInt (10.0 * (double) dB);
}
} // namespace

std::unique_ptr<LevelWatcher::MeterComp> LevelWatcher::createMeterComp (juce::Colour background)
{
    // The constructor is private, which make_unique cannot reach; LevelWatcher can, as a friend.
    // The caller owns the meter.
    return std::unique_ptr<MeterComp> (new MeterComp (*this, background));
}

LevelWatcher::MeterComp::MeterComp (LevelWatcher& watcher, juce::Colour background)
    : MeterCompBase (background, watcher.getNumChannels()),
      horizontalSlider (std::make_unique<GainSlider> (true, juce::String(), (double) minGainDb, 0.0, (double) maxGainDb)),
      verticalSlider (std::make_unique<GainSlider> (false, juce::String(), (double) minGainDb, 0.0, (double) maxGainDb))
{
    horizontalSlider->setScrollWheelEnabled (false);
    verticalSlider->setScrollWheelEnabled (true);
    for (auto* slider : { horizontalSlider.get(), verticalSlider.get() })
    {
        slider->setWantsKeyboardFocus (false);
        addChildComponent (slider);
        slider->listeners.add (this);
    }
    setWantsKeyboardFocus (false);
    // Attaching comes last because it calls setMeterName(), which labels the sliders made above.
    setLevelWatcher (&watcher);
}

LevelWatcher::MeterComp::~MeterComp()
{
    for (auto* slider : { horizontalSlider.get(), verticalSlider.get() })
        slider->listeners.remove (this);
}

void LevelWatcher::MeterComp::setMeterName (const juce::String& name)
{
    // Called by the base while it attaches, before the sliders exist in a half-built meter.
    for (auto* slider : { horizontalSlider.get(), verticalSlider.get() })
        if (slider != nullptr)
            slider->label = name;
}

void LevelWatcher::MeterComp::setGainSliderVisible (bool visible)
{
    if (visible == gainSliderVisible)
        return;
    // Set before resized(), which returns early while the flag is off.
    gainSliderVisible = visible;
    if (visible)
    {
        resized();
    }
    else
    {
        horizontalSlider->setVisible (false);
        verticalSlider->setVisible (false);
    }
    repaint();
}

void LevelWatcher::MeterComp::resized()
{
    if (! gainSliderVisible)
        return;
    const bool horizontal = getWidth() > getHeight();
    horizontalSlider->setVisible (horizontal);
    verticalSlider->setVisible (! horizontal);
    getShownSlider()->setBounds (getLocalBounds());
}

// The orientation test has to match the one in resized(), or the bounds would go to the hidden
// slider.
GainSlider* LevelWatcher::MeterComp::getShownSlider() const noexcept
{
    if (! gainSliderVisible)
        return nullptr;
    return getWidth() > getHeight() ? horizontalSlider.get() : verticalSlider.get();
}

void LevelWatcher::MeterComp::setGainSliderValueDB (float dB, juce::NotificationType notification)
{
    if (showsTenths (*horizontalSlider, dB) && showsTenths (*verticalSlider, dB))
        return;

    // Both sliders take the value without a callback, so one change gives one posted report and
    // not one for each slider.
    for (auto* slider : { horizontalSlider.get(), verticalSlider.get() })
        slider->setValue (slider->dbToValue ((double) dB), juce::dontSendNotification);

    if (notification == juce::dontSendNotification)
        return;
    postGainChanged (dB);
}

float LevelWatcher::MeterComp::getGainSliderValueDB()
{
    return (float) horizontalSlider->valueToDb (horizontalSlider->getValue());
}

void LevelWatcher::MeterComp::setGainPopupDisplay (bool onDrag, bool onHover, juce::Component* parent,
                                                   int hoverTimeoutMs)
{
    for (auto* slider : { horizontalSlider.get(), verticalSlider.get() })
        slider->setPopupDisplayEnabled (onDrag, onHover, parent, hoverTimeoutMs);
}

juce::String LevelWatcher::MeterComp::getTooltip()
{
    if (! horizontalSlider->isVisible())
        return {};
    return horizontalSlider->getTextFromValue (horizontalSlider->getValue());
}

void LevelWatcher::MeterComp::gainSliderValueChanged (GainSlider*, float dB)
{
    sendGainChanged (dB);
}

void LevelWatcher::MeterComp::gainSliderDragStarted (GainSlider*, float startDb)
{
    sendGainDragStarted (startDb);
}

void LevelWatcher::MeterComp::gainSliderDragEnded (GainSlider*, float startDb, float endDb)
{
    sendGainDragEnded (startDb, endDb);
}

juce::Rectangle<int> LevelWatcher::MeterComp::getBarArea()
{
    const auto* lf = paletteOf (*this);
    const int u = lf != nullptr ? lf->unitHeight : getLookAndFeelUnitHeight();
    const int uw = lf != nullptr ? lf->unitWidth : getLookAndFeelUnitWidth();
    const int w = getWidth();
    const int h = getHeight();
    const bool horizontal = w > h;
    const int marginH = juce::roundToInt (0.3f * (float) u);
    const int marginW = juce::roundToInt (0.4f * (float) uw);

    auto bar = getLocalBounds();
    auto* slider = getShownSlider();
    if (slider == nullptr)
    {
        if (horizontal)
            return { 0, marginH, w, juce::jmax (0, h - 2 * marginH) };
        // Side margins are given up when 6 pixels or fewer would remain. With uw = 20 the margin
        // is 8: a width of 30 leaves a bar of 14, while a width of 22 is used whole.
        if (w > 2 * marginW + 6)
            return { marginW, 0, w - 2 * marginW, h };
        return bar;
    }

    // The size function may be empty, and calling an empty std::function throws, so the thumb then
    // counts as 0.
    const int thumb = juce::roundToInt (slider->thumbSizeFunction ? slider->thumbSizeFunction (*slider) : 0.0f);
    const int shortSide = horizontal ? h : w;
    // Leaves a thumb free on each side but allows at least one thumb of thickness per channel,
    // then cuts to what fits. For h = 30, a thumb of 10, two channels and u = 20: max(10, 20) =
    // 20, cut to 30 - 12 = 18.
    int thickness = juce::jmax (shortSide - 2 * thumb, thumb * juce::jmax (1, getNumChannels()));
    thickness = juce::jmin (thickness, horizontal ? h - 2 * marginH : w);
    thickness = juce::jmax (0, thickness);
    // Half a thumb stays free at each end. Writing 2 * (thumb / 2) keeps both ends equal when the
    // thumb size is odd.
    if (horizontal)
        return { thumb / 2, (h - thickness) / 2, juce::jmax (0, w - 2 * (thumb / 2)), thickness };
    return { (w - thickness) / 2, thumb / 2, thickness, juce::jmax (0, h - 2 * (thumb / 2)) };
}

void LevelWatcher::MeterComp::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (getBackgroundColour());

    const auto* lf = paletteOf (*this);
    const auto bar = getBarArea();
    const bool horizontal = getWidth() > getHeight();

    if (bar.getWidth() > 2 && bar.getHeight() > 2 && lf != nullptr)
    {
        g.setColour (lf->deepPanelColour);
        g.fillRect (bar);
        g.setColour (lf->frameColour);
        g.drawRect (bar, 1);

        const auto inner = bar.reduced (1);
        const auto& levels = getCachedLevels();
        const int n = (int) levels.size();
        const int shortSide = horizontal ? inner.getHeight() : inner.getWidth();
        if (n > 0)
        {
            // Works in whole pixels: 18 across for two channels gives a gap of 2 and a thickness
            // of 7, so the stripes lie at 1..8 and 10..17. With more channels than pixels the
            // thickness is 0 and no stripe is drawn.
            const int gap = juce::roundToInt (0.2f * (float) (shortSide / n));
            const int thickness = (shortSide - n * gap) / n;
            int pos = juce::jmin (shortSide, gap / 2);
            for (int i = 0; i < n && thickness > 0; ++i)
            {
                const int t = juce::jmin (thickness, shortSide - pos);
                if (t <= 0)
                    break;
                const auto& c = levels[(size_t) i];
                if (horizontal)
                    lf->drawLevelMeterBar (g, inner.getX(), inner.getY() + pos, inner.getWidth(), t, c.level,
                                           c.clipped, false);
                else
                    lf->drawLevelMeterBar (g, inner.getX() + pos, inner.getY(), t, inner.getHeight(), c.level,
                                           c.clipped, false);
                pos += thickness + gap;
            }
        }
    }

    // Runs whether or not a bar was drawn, and after the stripes, since restarting the timer
    // clears the levels they show.
    resumePollingAfterPaint();
}
} // namespace cmn

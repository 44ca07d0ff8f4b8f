/*
 * Draws and runs a vertical volume control: a dB scale, a gain slider over it and a level bar. The
 * slider holds 0..1, and one pair of functions turns that into dB and back, so marks, thumb and
 * reported gain agree. resized() creates the slider before measuring, since the thumb size is zero
 * without one, then places the columns, insets them by half a thumb and picks the marks that fit.
 * Drags are reported at once through the slider's callbacks, while setGainSliderValueDB() stores
 * silently and posts its report. The bar paints cached levels, then lets polling resume.
 */
#include "common/meters/GainLevelMeter.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/DecibelsToText.h"

#include <cmath>

namespace cmn
{
namespace
{
constexpr float topDb = LevelWatcher::MeterCompBase::maxGainDb;
constexpr double minusInfDb = LevelWatcher::MeterCompBase::minGainDb;
constexpr int popupHoverTimeoutMs = 2000;
// Compared with a gain already rounded to tenths, so it catches -0.1, 0.0 and 0.1 dB but not 0.2.
constexpr double stickyZeroDb = 0.15;

double tenthsOf (double dB)
{
    return (double) juce::roundToInt (dB * 10.0) / 10.0;
}

// The same clamp serves as both conversions and as the snap, so the slider's value is its
// proportion of the track: 0.74 sits 74% of the way up.
juce::NormalisableRange<double> clampedUnitRange()
{
    const auto clamp = [] (double, double, double v) { return juce::jlimit (0.0, 1.0, v); };
    return { 0.0, 1.0, clamp, clamp, clamp };
}
} // namespace

//==============================================================================
double GainLevelMeter::valueToDb (double value) noexcept
{
    // The logarithm is the natural one, matching exp() in dbToValue(): 0 dB is stored as
    // exp(-0.3), about 0.741, and 20 * ln(0.741) + 6 leads back to 0. Values under about 0.005
    // come out below the floor, which is why getTextFromValue() tests with <=.
    return value > 0.0 ? 20.0 * std::log (value) + (double) topDb : minusInfDb;
}

// The floor and anything below it map to exactly 0, while a gain just above it starts at about
// 0.005. Gains over the top exceed 1 and are clamped by the slider's range.
double GainLevelMeter::dbToValue (double dB) noexcept
{
    return dB > minusInfDb ? std::exp (0.05 * (dB - (double) topDb)) : 0.0;
}

//==============================================================================
GainLevelMeter::VolumeSlider::VolumeSlider (GainLevelMeter& owner)
    : LayoutSlider (juce::Slider::LinearVertical, juce::Slider::NoTextBox), meter (owner)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setPopupDisplayEnabled (true, true, nullptr, popupHoverTimeoutMs);
    setNormalisableRange (clampedUnitRange());
    setScrollWheelEnabled (true);
    // Insets the track by half a thumb at each end. getThumbBounds() has to use the same rounding,
    // or the drawn thumb would drift from the mouse position.
    layoutCallback = [this] (juce::Slider&) {
        juce::Slider::SliderLayout layout;
        const int inset = juce::roundToInt (meter.getThumbHeight() / 2.0f);
        layout.sliderBounds = getLocalBounds().withTrimmedTop (inset).withTrimmedBottom (inset);
        return layout;
    };
}

// Turns the value into the y of the thumb's centre. With a height of 200 and a thumb 20 high the
// inset is 10 and the travel 180, so value 1 gives 10, value 0 gives 190 and 0 dB (0.741) about
// 57.
juce::Rectangle<float> GainLevelMeter::VolumeSlider::getThumbBounds()
{
    const int inset = juce::roundToInt (meter.getThumbHeight() / 2.0f);
    const auto start = (float) inset;
    const auto size = (float) juce::jmax (0, getHeight() - 2 * inset);
    const auto position = start + size * (float) (1.0 - valueToProportionOfLength (getValue()));
    return meter.getThumbBounds (getLocalBounds().toFloat(), false, position);
}

void GainLevelMeter::VolumeSlider::valueChanged()
{
    const auto dB = (float) valueToDb (getValue());
    meter.sendGainChanged (dB);
}

void GainLevelMeter::VolumeSlider::startedDragging()
{
    dragStartDb = (float) valueToDb (getValue());
    meter.sendGainDragStarted (dragStartDb);
}

void GainLevelMeter::VolumeSlider::stoppedDragging()
{
    const auto dB = (float) valueToDb (getValue());
    meter.sendGainDragEnded (dragStartDb, dB);
}

void GainLevelMeter::VolumeSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    meter.setGainSliderValueDB (0.0f, juce::sendNotificationAsync);
}

// Near zero is caught first, so 0.04 dB and the rounding error of the logarithm both read as a
// plain 0 dB.
juce::String GainLevelMeter::VolumeSlider::getTextFromValue (double value)
{
    const auto dB = valueToDb (value);
    if (std::abs (dB) < 0.1)
        return "0 dB";
    if (dB <= minusInfDb)
        return "-inf";
    return decibelsToText (dB, 1, false, "-inf", minusInfDb) + " dB";
}

// Rounds in dB, not in slider units, so drags land on tenths wherever the thumb is. An attempted
// 0.7445 is 0.099 dB, rounds to 0.1, falls in the sticky zone and returns as 0.741. An attempted
// 0.001 is about -132 dB, below the floor, and returns as 0.
double GainLevelMeter::VolumeSlider::snapValue (double attemptedValue, juce::Slider::DragMode)
{
    const auto d = tenthsOf (valueToDb (attemptedValue));
    const auto e = (d >= -stickyZeroDb && d <= stickyZeroDb) ? 0.0 : d;
    return dbToValue (e);
}

void GainLevelMeter::VolumeSlider::paint (juce::Graphics& g)
{
    meter.drawThumb (g, isMouseOver(), getThumbBeingDragged() >= 0, hasKeyboardFocus (true), getThumbBounds());
}

//==============================================================================
void GainLevelMeter::LevelWatcherComp::paint (juce::Graphics& g)
{
    const auto* lf = paletteOf (*this);
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto levelColour = lf != nullptr ? lf->meterColour : juce::Colours::green;

    g.fillAll (meter.getBackgroundColour());
    const auto t = juce::jmin (w / 10.0f, 1.0f);
    g.setColour (lf != nullptr ? lf->frameColour : juce::Colours::grey);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), t);

    const auto inner = juce::Rectangle<float> (0.0f, 0.0f, w, h).reduced (t);
    const auto& levels = meter.getCachedLevels();
    const auto n = (int) levels.size();
    if (n > 0 && inner.getWidth() > 0.0f && inner.getHeight() > 0.0f)
    {
        const auto innerW = inner.getWidth();
        // Gaps take a fifth of the width, with half a gap before the first stripe. Two channels in
        // 20 pixels get gaps of 2 and stripes of 8, at 1..9 and 11..19.
        const auto gap = 0.2f * innerW / (float) n;
        const auto stripeW = (innerW - (float) n * gap) / (float) n;
        auto x = juce::jmin (innerW, gap / 2.0f);
        const auto& image = meter.levelBar.getImage();

        for (int i = 0; i < n; ++i)
        {
            const auto width = juce::jmin (stripeW, innerW - x);
            if (width <= 0.0f)
                break;
            const auto stripe = juce::Rectangle<float> (inner.getX() + x, inner.getY(), width, inner.getHeight());
            const auto& c = levels[(size_t) i];
            // The exponent below 1 lifts quiet levels: 0.5 fills about 56% of the stripe. Levels
            // under 0.005 draw nothing, and levels above 1 stop at full length.
            const auto f = c.level >= 0.005 ? juce::jmin (1.0f, (float) std::pow (c.level, 1.0 / 1.2)) : 0.0f;

            if (stripe.getWidth() <= stripe.getHeight())
            {
                if (f > 0.0f)
                {
                    const auto lit = stripe.withTrimmedTop (stripe.getHeight() * (1.0f - f));
                    // Takes the same share from the bottom of the picture as is lit on the stripe,
                    // so its colours stay at fixed heights while the level moves. At f = 0.5 a
                    // picture 100 rows high gives rows 50 to 99.
                    const int rows = juce::roundToInt (f * (float) image.getHeight());
                    if (image.isValid() && rows > 0)
                    {
                        g.setOpacity (1.0f);
                        g.drawImage (image, lit.getX(), lit.getY(), lit.getWidth(), lit.getHeight(), 0,
                                     image.getHeight() - rows, image.getWidth(), rows);
                    }
                    else
                    {
                        g.setColour (levelColour);
                        g.fillRect (lit);
                    }
                }
                if (c.clipped)
                {
                    g.setColour (juce::Colours::red);
                    g.fillRect (stripe.withHeight (3.0f));
                }
            }
            else
            {
                if (f > 0.0f)
                {
                    g.setColour (levelColour);
                    g.fillRect (stripe.withWidth (stripe.getWidth() * f));
                }
                if (c.clipped)
                {
                    g.setColour (juce::Colours::red);
                    g.fillRect (stripe.withTrimmedLeft (stripe.getWidth() - 3.0f));
                }
            }
            x += stripeW + gap;
        }
    }

    // Has to follow the stripes, because restarting the timer zeroes the levels they are drawn
    // from. It runs even when nothing was drawn.
    meter.resumePollingAfterPaint();
}

//==============================================================================
GainLevelMeter::GainLevelMeter (int numChannels, juce::Colour background)
    : MeterCompBase (background, numChannels), bar (std::make_unique<LevelWatcherComp> (*this))
{
    addAndMakeVisible (*bar);
    lookAndFeelChanged();
}

GainLevelMeter::~GainLevelMeter()
{
    // Both children hold a reference to this meter, so they go while its members are still alive.
    slider.reset();
    bar.reset();
}

void GainLevelMeter::lookAndFeelChanged()
{
    const auto* lf = paletteOf (*this);
    const auto base = lf != nullptr ? lf->baseFont : juce::Font (15.0f);
    labelFont = base.withHeight (base.getHeight() * 0.75f);
    labelWidth = (int) std::ceil (labelFont.getStringWidthFloat ("+000"));
    labelHeight = base.getHeight() + 0.5f;
}

void GainLevelMeter::repaintMeter()
{
    bar->repaint();
}

// Later calls return at once. The popup's parent is the component holding the meter at this
// moment, or null before it has one. The slider is added hidden, and resized() decides when it
// shows.
void GainLevelMeter::createSliderIfNeeded()
{
    if (slider != nullptr)
        return;
    slider = std::make_unique<VolumeSlider> (*this);
    slider->setPopupDisplayEnabled (true, true, getParentComponent(), popupHoverTimeoutMs);
    slider->setValue (1.0, juce::dontSendNotification);
    addChildComponent (*slider);
}

void GainLevelMeter::setGainSliderVisible (bool visible)
{
    if (visible == gainSliderVisible)
        return;
    gainSliderVisible = visible;
    if (! visible)
    {
        if (slider != nullptr)
            slider->setVisible (false);
        return;
    }
    resized();
}

void GainLevelMeter::setGainSliderValueDB (float dB, juce::NotificationType notification)
{
    createSliderIfNeeded();
    // Compares in whole tenths, the step snapValue() uses, so -6.02 against -6.0 counts as no
    // change and sends nothing. A listener that sets the same gain again therefore starts no loop.
    if (juce::roundToInt (10.0 * valueToDb (slider->getValue())) == juce::roundToInt (10.0 * (double) dB))
        return;
    // Stored silently, or valueChanged() would report the change a second time.
    slider->setValue (dbToValue ((double) dB), juce::dontSendNotification);

    if (notification == juce::dontSendNotification)
        return;
    postGainChanged (dB);
}

float GainLevelMeter::getGainSliderValueDB()
{
    if (slider == nullptr)
        return 0.0f;
    const auto v = slider->getValue();
    return v > 0.0 ? (float) valueToDb (v) : (float) minusInfDb;
}

void GainLevelMeter::setGainPopupDisplay (bool onDrag, bool onHover, juce::Component* parent, int hoverTimeoutMs)
{
    createSliderIfNeeded();
    slider->setPopupDisplayEnabled (onDrag, onHover, parent, hoverTimeoutMs);
}

// Zero until the slider exists, and so are the height and the insets taken from it. At a width of
// 100 the thumb is 30 wide and 60 high.
float GainLevelMeter::getThumbWidth()
{
    return slider != nullptr ? 0.3f * (float) getWidth() : 0.0f;
}

float GainLevelMeter::getThumbHeight()
{
    return 2.0f * getThumbWidth();
}

// position is the y of the thumb's centre, while the x comes from thumbOffset, which resized() has
// to set first. The orientation argument is ignored.
juce::Rectangle<float> GainLevelMeter::getThumbBounds (juce::Rectangle<float> sliderBounds, bool, float position)
{
    const auto thumbH = getThumbHeight();
    return { sliderBounds.getX() + thumbOffset, position - thumbH / 2.0f, getThumbWidth(), thumbH };
}

void GainLevelMeter::drawThumb (juce::Graphics& g, bool mouseOver, bool dragging, bool focused,
                                juce::Rectangle<float> thumb)
{
    const int which = thumb.getWidth() <= 20.0f ? 0 : (thumb.getWidth() <= 40.0f ? 1 : 2);
    const auto& image = thumbs[which].getImage();
    if (image.isValid())
    {
        g.setOpacity (1.0f);
        g.drawImage (image, thumb, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Plain drawing when the picture is not available.
    const auto* lf = paletteOf (*this);
    auto fill = lf != nullptr ? (dragging ? lf->buttonDownColour : (mouseOver ? lf->buttonOverColour : lf->buttonColour))
                              : juce::Colours::grey;
    if (! dragging && ! mouseOver)
        fill = fill.withAlpha ((juce::uint8) 153);
    g.setColour (fill);
    g.fillRect (thumb);
    const auto outline = lf != nullptr ? (focused ? lf->accentColour : lf->buttonOutlineColour) : juce::Colours::black;
    g.setColour (outline.withAlpha ((juce::uint8) (focused ? 0x80 : 0xCC)));
    g.drawRect (thumb, 1.0f);
    g.fillRect (thumb.getX(), thumb.getCentreY() - 0.5f, thumb.getWidth(), 1.0f);
}

juce::Colour GainLevelMeter::frameColour() const
{
    const auto* lf = paletteOf (*this);
    return lf != nullptr ? lf->frameColour : juce::Colours::grey;
}

void GainLevelMeter::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    if (w < 1 || h < 1)
        return;

    const auto* lf = paletteOf (*this);
    const int u = lf != nullptr ? lf->unitHeight : getLookAndFeelUnitHeight();
    const int uw = lf != nullptr ? lf->unitWidth : getLookAndFeelUnitWidth();
    // With a unit of 20 the limit is 34: below it both children hide, at exactly 34 the bar shows
    // without the slider, and above it both can show.
    const int minHeight = juce::roundToInt (1.7f * (float) u);
    if (h < minHeight)
    {
        if (slider != nullptr)
            slider->setVisible (false);
        bar->setVisible (false);
        return;
    }

    // Has to precede the thumb sizes, which would otherwise be zero and collapse the tick column
    // and the insets.
    createSliderIfNeeded();
    const auto thumbW = getThumbWidth();
    const auto thumbH = getThumbHeight();

    const int labelW = juce::jmin (w, labelWidth);
    // Each column takes from what the ones to its left leave, so a narrow meter loses its bar
    // first. With w = 100, labels of 30, a thumb of 30 and uw = 20, the labels get 0..30, the
    // ticks 30..54 and the bar 54..89.
    const int tickW = juce::jmin (w - labelW, juce::roundToInt (0.8f * thumbW));
    const int barW = juce::jmin (w - labelW - tickW, juce::roundToInt (1.75f * (float) uw));
    labelColumn = { 0, 0, labelW, h };
    barColumn = { labelW + tickW, 0, juce::jmax (0, barW), h };

    if (h > minHeight && gainSliderVisible)
    {
        // Centres an area of full width on the tick column, so its left edge may be negative. In
        // the same example xs is -8 and the slider covers 0..92.
        const int xs = labelW + (tickW - w) / 2;
        sliderArea = { xs, 0, w, h };
        slider->setBounds (0, 0, juce::jmax (xs + w, 0), h);
        slider->setVisible (true);
        // Puts the thumb's centre on the track that paint() draws: 30 + (24 - 30) / 2 - 15 = 12,
        // so the thumb spans 12..42 around x = 27.
        thumbOffset = (float) (labelW + (tickW - juce::roundToInt (thumbW)) / 2) - thumbW / 2.0f;
    }
    else
    {
        slider->setVisible (false);
        sliderArea = {};
    }

    // The same inset as the slider's track, so the thumb's centre meets the mark of its gain along
    // the whole scale.
    const int inset = juce::roundToInt (thumbH / 2.0f);
    const auto shorten = [inset] (juce::Rectangle<int> r) {
        return juce::Rectangle<int> (r.getX(), inset, r.getWidth(), juce::jmax (0, r.getHeight() - 2 * inset));
    };
    labelColumn = shorten (labelColumn);
    barColumn = shorten (barColumn);
    bar->setBounds (barColumn);
    bar->setVisible (true);

    rebuildMarks (labelColumn.getHeight());
    repaint();
}

// Lists the marks from the top down and drops those whose labels would collide. With a scale of
// 100 and labels 12 high, +3 just fails (11.99 above 0 dB), -6, -12 and -24 stand at 55, 41 and
// 22, and -48 at 7 would hit the bottom label. That leaves +6, 0, -6, -12, -24 and -inf.
void GainLevelMeter::rebuildMarks (int scaleHeight)
{
    const auto H = (double) scaleHeight;
    const auto P = (double) labelHeight;
    const auto Y = [H] (double dB) { return positionOfDb (dB) * H; };

    marks = { topDb, 0.0f };
    if (Y (3.0) - Y (0.0) > P && Y (6.0) - Y (3.0) > P)
        marks.insert (marks.begin() + 1, 3.0f);

    if (Y (0.0) > P)
    {
        std::vector<float> below;
        if (Y (-6.0) > P && Y (0.0) - Y (-6.0) >= P)
        {
            below.push_back (-6.0f);
            // The heights fall with each step, so the first mark too close to the bottom ends the
            // search.
            for (const float d : { -12.0f, -24.0f, -48.0f })
            {
                if (Y ((double) d) > P)
                    below.push_back (d);
                else
                    break;
            }
        }
        else if (Y (-12.0) > P && Y (0.0) - Y (-12.0) >= P)
        {
            below.push_back (-12.0f);
        }
        marks.insert (marks.end(), below.begin(), below.end());
        marks.push_back ((float) minusInfDb);
    }
}

void GainLevelMeter::paint (juce::Graphics& g)
{
    if (isOpaque())
        g.fillAll (getBackgroundColour());
    if (marks.empty() || (labelColumn.isEmpty() && sliderArea.isEmpty()))
        return;

    const auto* lf = paletteOf (*this);
    const auto scale = labelColumn.isEmpty() ? sliderArea : labelColumn;
    const auto bottom = (float) scale.getBottom();
    const auto height = (float) scale.getHeight();
    const auto thumbW = getThumbWidth();
    const int trackX = sliderArea.getX() + sliderArea.getWidth() / 2 - juce::roundToInt (thumbW / 2.0f);
    const int tickLength = juce::roundToInt (1.25f * thumbW);
    const auto frame = frameColour();
    const auto text = lf != nullptr ? lf->textColour : juce::Colours::black;

    g.setFont (labelFont);
    for (const float d : marks)
    {
        // Uses the same fraction as the thumb: a scale 200 high with its bottom at 230 puts 0 dB
        // at about 82.
        const auto y = bottom - (float) positionOfDb ((double) d) * height;
        g.setColour (text.withAlpha ((juce::uint8) 0x80));
        g.drawText (decibelsToText ((double) d, 0, false, "-inf", minusInfDb),
                    juce::Rectangle<float> ((float) labelColumn.getX(), y - labelHeight / 2.0f,
                                            (float) labelColumn.getWidth(), labelHeight),
                    juce::Justification::centredLeft, false);

        auto tick = frame;
        // The 0 dB tick is moved 3/7 of the way to white: a component of 85 becomes 157.
        if (d == 0.0f)
            tick = juce::Colour::fromRGB ((juce::uint8) (255.0f - 0.5714286f * (255.0f - (float) frame.getRed())),
                                          (juce::uint8) (255.0f - 0.5714286f * (255.0f - (float) frame.getGreen())),
                                          (juce::uint8) (255.0f - 0.5714286f * (255.0f - (float) frame.getBlue())));
        g.setColour (tick.withAlpha ((juce::uint8) 0x80));
        g.fillRect ((float) (trackX - tickLength / 2), std::floor (y), (float) tickLength, 1.0f);
    }

    g.setColour (frame.withAlpha ((juce::uint8) 0x80));
    g.fillRect (trackX, barColumn.getY(), 1, barColumn.getHeight());
    g.setColour (juce::Colours::black);
    g.fillRect (trackX - 1, barColumn.getY(), 1, barColumn.getHeight());
}
} // namespace cmn

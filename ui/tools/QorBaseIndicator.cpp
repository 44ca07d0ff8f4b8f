/*
 * Lays out and paints a row of segment digits from a mask text. getDigitsBounds() builds the
 * renderer once and fits it to an area, and paint() then walks the mask with the cell sizes that
 * layout left in the renderer. The owner must therefore call getDigitsBounds() for the area in use
 * and give the component the resulting size before digits can appear. The digit values may come
 * from another thread; one lock guards them and the renderer during layout and painting.
 */
#include "ui/tools/QorBaseIndicator.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>
#include <mutex>

namespace qor
{
QorBaseIndicator::QorBaseIndicator()
{
    // Named with its class because a virtual call in a constructor does not reach a subclass's
    // override; a subclass sets its own values in its own constructor.
    QorBaseIndicator::lookAndFeelChanged();
    setWantsKeyboardFocus (false);
    setOpaque (true);
}

QorBaseIndicator::~QorBaseIndicator()
{
    // An AsyncUpdater must not be destroyed with an update pending. A subclass with a worker
    // thread has to stop it in its own destructor, or it could trigger another one after this.
    cancelPendingUpdate();
}

void QorBaseIndicator::refreshIndicator()
{
    repaint();
}

void QorBaseIndicator::handleAsyncUpdate()
{
    repaint();
}

void QorBaseIndicator::lookAndFeelChanged()
{
    textColour = 0xff73c1dc;
    backgroundTopColour = 0xff040d0f;
    backgroundBottomColour = 0xff040d0f;
    gapRatio = 0.3f;
    slant = -5.0f;
    marginX = roundEven (0.5f * (float) cmn::getLookAndFeelUnitWidth());
    marginY = roundEven (0.33f * (float) cmn::getLookAndFeelUnitHeight());
}

juce::Rectangle<int> QorBaseIndicator::getDigitsBounds (juce::Rectangle<int> area)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (w <= 0 || h <= 0)
        return {};

    const std::scoped_lock scoped (lock);
    // The mask, gap and slant are copied only here, so a subclass must set them before the first
    // call.
    if (renderer == nullptr)
    {
        renderer = std::make_unique<cmn::IndicatorMaskedDigits>();
        renderer->mask = maskText;
        renderer->gapRatio = gapRatio;
        renderer->createDigits (slant);
    }

    const juce::Rectangle<int> inner (x + marginX, y + marginY, juce::jmax (0, w - 2 * marginX),
                                      juce::jmax (0, h - 2 * marginY));
    auto fitHeight = inner.getHeight();
    // A throwaway renderer measures how high the sizing text would be in the same space. That
    // height then limits the real mask, so a short mask such as "-" is not enlarged beyond the
    // digits of "--:--".
    if (sizingText != maskText)
    {
        cmn::IndicatorMaskedDigits sizing;
        sizing.mask = sizingText;
        sizing.gapRatio = gapRatio;
        sizing.createDigits (slant);
        fitHeight = sizing.layoutDigits (inner).y;
    }

    const auto laid = renderer->layoutDigits ({ 0, 0, juce::jmax (0, w - 2 * marginX), fitHeight });
    if (laid.x <= 0 || laid.y <= 0)
        return {};

    // Half of the spare space goes to each side: w = 200, laid.x = 140 and marginX = 5 give dx =
    // 25 and a width of 150. An odd spare pixel stays in the result, as w = 201 gives 151.
    const auto dx = (w - (laid.x + 2 * marginX)) / 2;
    const auto dy = (h - (laid.y + 2 * marginY)) / 2;
    return { x + dx, y + dy, juce::jmax (0, w - 2 * dx), juce::jmax (0, h - 2 * dy) };
}

void QorBaseIndicator::paint (juce::Graphics& g)
{
    const auto W = getWidth(), H = getHeight();
    if (W <= 0 || H <= 0)
        return;

    // Comes before every return that depends on the renderer, because an opaque component has to
    // cover its whole area.
    g.setGradientFill (juce::ColourGradient (juce::Colour (backgroundTopColour), 0.0f, 0.0f,
                                             juce::Colour (backgroundBottomColour), 0.0f, (float) H, false));
    g.fillAll();

    if (renderer == nullptr)
        return;

    const std::scoped_lock scoped (lock);
    const auto dw = renderer->digitSize.width;
    if (dw <= 0.0f)
        return;

    const auto aw = (float) juce::jmax (0, W - 2 * marginX);
    const auto ah = (float) juce::jmax (0, H - 2 * marginY);
    const auto nw = renderer->dotWidth;
    const auto gp = renderer->gapWidth;
    juce::Point<float> dot { 1.0f, 1.0f };
    // The style index is checked before use; without a valid style the dot stays one pixel, which
    // is also the smallest size allowed.
    if (juce::isPositiveAndBelow (renderer->currentStyle, (std::int32_t) renderer->digitStyles.size()))
    {
        const auto& size = renderer->digitStyles[(size_t) renderer->currentStyle].dotSize;
        dot = { juce::jmax (1.0f, size.width), juce::jmax (1.0f, size.height) };
    }

    const auto colour = juce::Colour (textColour);
    g.setColour (colour);
    auto x = (float) marginX + juce::jmin (aw, gp);
    const auto y = (float) marginY;
    auto rw = aw - juce::jmin (aw, gp);
    size_t j = 0;

    // Steps are cut to the width left, so x never passes the right margin.
    const auto advance = [&] (float by)
    {
        const auto step = juce::jmin (rw, by);
        x += step;
        rw -= step;
    };

    for (auto character : renderer->mask)
    {
        switch (character)
        {
            case '-':
            {
                // Fewer values than '-' cells end the drawing here, including later dots and
                // colons. A value outside 0 to 9 still uses up its cell, which keeps the following
                // digits in place.
                if (j >= digitValues.size())
                    return;
                const auto v = digitValues[j++];
                if (v >= 0 && v <= 9)
                    renderer->drawCharacter (g, colour, (juce::juce_wchar) ('0' + v), { x, y }, 1.0f);
                advance (dw);
                advance (gp);
                break;
            }
            case '.':
            {
                const auto c = juce::jmin (rw, nw);
                g.setColour (colour);
                g.fillRect (juce::Rectangle<float> (x + (c - dot.x) / 2.0f - dot.x / 2.0f, y + ah - dot.y, dot.x, dot.y));
                advance (c);
                advance (gp);
                break;
            }
            case ':':
            {
                const auto c = juce::jmin (rw, nw);
                const auto d = dot.x;
                const auto xd = x + c + (c - d) / 2.0f - d / 2.0f;
                g.setColour (colour);
                // The two dots are centred at one third and two thirds of the height: for ah = 60,
                // at 20 and 40 below the margin.
                g.fillRect (juce::Rectangle<float> (xd, y + ah / 3.0f - d / 2.0f, d, d));
                g.fillRect (juce::Rectangle<float> (xd, y + 2.0f * ah / 3.0f - d / 2.0f, d, d));
                advance (c);
                advance (gp);
                break;
            }
            // Takes the room of a digit but no entry of digitValues.
            case '_':
                advance (dw + gp);
                break;
            default:
                break;
        }
    }
}
} // namespace qor

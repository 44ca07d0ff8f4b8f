/*
 * Places film-strip controls on a panel and draws single frames of them. The constructors settle
 * the picture and frame size, from which getNumFrames and getFrameSource work out the frame grid,
 * while getFrameTransform maps a frame into the control's area. drawFrame joins the two and hands
 * the cut-out frame to the cache of scaled frames. Without a picture the frame size is -1, so the
 * count is 0, the source is empty and nothing is drawn.
 */
#include "ui/params/QorControlImageStrip.h"

#include "common/ui/lookandfeel/ResourceImage.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qor
{
namespace
{
// An edge of a placed control: rounded as asked, then held inside the int range.
juce::int64 clampedEdge (double value) noexcept
{
    // Must come before the limit: comparisons with NaN are false, so jlimit would let it through
    // to an undefined integer cast.
    if (std::isnan (value))
        return 0;
    constexpr auto lowest = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (juce::int64) juce::jlimit (lowest, highest, value);
}

int toIntRange (juce::int64 value) noexcept
{
    return (int) std::clamp<juce::int64> (value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
}

juce::Rectangle<double> relativeFrom (const double r[4]) noexcept
{
    return { r[0], r[1], r[2], r[3] };
}
} // namespace

juce::Rectangle<int> placeRelativeBounds (const juce::Rectangle<double>& relative, int panelWidth, int panelHeight) noexcept
{
    const auto w = (double) panelWidth, h = (double) panelHeight;
    const auto left = clampedEdge (std::floor (relative.getX() * w));
    const auto top = clampedEdge (std::floor (relative.getY() * h));
    // Rounding outwards keeps partly covered pixels: x 0.1 and width 0.25 on a panel 101 wide span
    // 10.1 to 35.35, giving left 10, right 36 and width 26.
    const auto right = clampedEdge (std::ceil (relative.getX() * w + relative.getWidth() * w));
    const auto bottom = clampedEdge (std::ceil (relative.getY() * h + relative.getHeight() * h));
    // The edges are 64-bit because their difference can exceed an int; it is cut to the int range,
    // and a negative size becomes 0.
    return { (int) left, (int) top, toIntRange (std::max<juce::int64> (0, right - left)),
             toIntRange (std::max<juce::int64> (0, bottom - top)) };
}

QorControlImageStrip::QorControlImageStrip (int resourceIndex, const double relativeBoundsToUse[4], const int box[4])
    : relativeBounds (relativeFrom (relativeBoundsToUse)),
      drawOffset (box[0], box[1]),
      drawSize (box[2], box[3]),
      image (std::make_unique<cmn::ResourceImage> (resourceIndex))
{
    if (! image->hasImage())
    {
        // Dropping the holder makes getResourceImage() return null, and the frame size keeps its
        // default of -1.
        image.reset();
        return;
    }
    picture = image->getImage();
    frameWidth = image->getFrameWidth();
    frameHeight = image->getFrameHeight();
}

QorControlImageStrip::QorControlImageStrip (const juce::Image& pictureToUse, int frameW, int frameH,
                                            const double relativeBoundsToUse[4], const int box[4])
    : relativeBounds (relativeFrom (relativeBoundsToUse)),
      drawOffset (box[0], box[1]),
      drawSize (box[2], box[3]),
      picture (pictureToUse),
      frameWidth (pictureToUse.isValid() ? frameW : -1),
      frameHeight (pictureToUse.isValid() ? frameH : -1)
{
}

QorControlImageStrip::~QorControlImageStrip() = default;

bool QorControlImageStrip::isVertical() const noexcept
{
    return picture.isValid() && picture.getWidth() == frameWidth;
}

int QorControlImageStrip::getNumFrames() const noexcept
{
    if (! picture.isValid() || frameWidth <= 0 || frameHeight <= 0)
        return 0;
    // Whole frames only: a 64 x 650 picture with 64 x 64 frames counts 10, and the last 10 rows
    // are ignored.
    return isVertical() ? picture.getHeight() / frameHeight : picture.getWidth() / frameWidth;
}

juce::Rectangle<int> QorControlImageStrip::getFrameSource (int frameIndex) const noexcept
{
    if (frameIndex < 0 || frameIndex >= getNumFrames())
        return {};
    // The index is below the count, so the frame lies inside the picture and nothing overflows.
    return isVertical() ? juce::Rectangle<int> (0, frameIndex * frameHeight, frameWidth, frameHeight)
                        : juce::Rectangle<int> (frameIndex * frameWidth, 0, frameWidth, frameHeight);
}

juce::AffineTransform QorControlImageStrip::getFrameTransform (const juce::Rectangle<float>& area) const noexcept
{
    if (frameWidth <= 0 || frameHeight <= 0)
        return {};

    const auto fw = (float) frameWidth, fh = (float) frameHeight;
    // Fit: the whole frame centred in the area with its aspect kept.
    const auto s = juce::jmin (area.getWidth() / fw, area.getHeight() / fh);
    const auto tx = area.getX() + (area.getWidth() - fw * s) / 2.0f;
    const auto ty = area.getY() + (area.getHeight() - fh * s) / 2.0f;
    // Stretch about the origin (the translation scales with it), then move by the offset.
    const auto kx = (float) drawSize.x / fw, ky = (float) drawSize.y / fh;
    // For a 100 x 100 frame in a 50 x 50 area at the origin, s is 0.5. With drawSize 80 x 80 and
    // drawOffset (10, 10) the frame shrinks to 40 x 40 and moves by 5, covering 5 to 45 on both
    // axes.
    return juce::AffineTransform::scale (s)
        .translated (tx, ty)
        .scaled (kx, ky)
        .translated ((float) drawOffset.x * s, (float) drawOffset.y * s);
}

void QorControlImageStrip::drawFrame (juce::Graphics& g, int frameIndex, const juce::Rectangle<float>& area, float opacity) const
{
    const auto source = getFrameSource (frameIndex);
    // Set before the early return, so the context's opacity changes even when no frame is drawn.
    g.setOpacity (opacity);
    if (source.isEmpty() || g.isClipEmpty())
        return;
    // The frame shares the strip's pixels.
    scaledFrames.draw (g, picture.getClippedImage (source), frameIndex, getFrameTransform (area), opacity);
}
} // namespace qor

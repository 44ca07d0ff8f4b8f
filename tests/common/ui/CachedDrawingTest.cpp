// The kept drawings of painting: a scaled picture copied from what an earlier paint scaled, and a
// drop shadow drawn from the alpha it blurred before. Each must give the pixels of drawing
// directly, on a background that is not plain (the blend shows), and keep what it made.
#include "common/ui/lookandfeel/CachedDropShadowEffect.h"
#include "common/ui/lookandfeel/TransformedImageCache.h"

#include <gtest/gtest.h>

namespace cmn
{
namespace
{
/** A picture with soft edges and every alpha: a round blob over a gradient, transparent corners. */
juce::Image softPicture (int width, int height, juce::Colour colour)
{
    juce::Image picture (juce::Image::ARGB, width, height, true);
    juce::Graphics g (picture);
    g.setGradientFill (juce::ColourGradient (colour, 0.0f, 0.0f, colour.contrasting().withAlpha (0.3f),
                                             (float) width, (float) height, false));
    g.fillEllipse (picture.getBounds().toFloat().reduced (1.5f));
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.drawLine (0.0f, 0.0f, (float) width, (float) height, 1.3f);
    return picture;
}

/** An opaque background with a pattern, so that a wrong blend shows; the pattern starts at
    (originX, originY). */
juce::Image background (int width, int height, int originX = 0, int originY = 0)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const int px = x - originX, py = y - originY;
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (px * 7), (juce::uint8) (py * 5), (juce::uint8) ((px + py) * 3)));
        }
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b)
{
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}

/** The largest difference of one channel between the two images, b read shifted by (dx, dy). */
int largestChannelDifference (const juce::Image& a, const juce::Image& b, int dx = 0, int dy = 0)
{
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x + dx, y + dy);
            largest = juce::jmax (largest, std::abs ((int) p.getRed() - (int) q.getRed()),
                                  std::abs ((int) p.getGreen() - (int) q.getGreen()),
                                  std::abs ((int) p.getBlue() - (int) q.getBlue()));
        }
    return largest;
}

struct ScaledCase
{
    int sourceW, sourceH;
    float scaleX, scaleY, x, y;
    float opacity;
};

// The scaled picture is sampled at the positions the direct draw samples, computed in floats from
// the drawing's place: drawn in a control at its own origin the kept picture gives the very
// pixels. Drawn far from the origin (or left of or above it) the positions differ in the last bits,
// as they do between direct draws whole pixels apart: a few pixels may be a step of 255 apart.
TEST (TransformedImageCacheTest, CopiesTheScaledPictureWithTheDirectDrawsPixels)
{
    const ScaledCase cases[] = {
        { 64, 64, 0.75f, 0.75f, 3.0f, 4.0f, 1.0f },     // a cap fitted to a whole-pixel place
        { 64, 64, 0.5f, 0.5f, 2.3f, 7.6f, 1.0f },       // a frame centred at a fraction
        { 50, 80, 1.37f, 0.81f, 0.5f, 1.25f, 0.9f },    // stretched, under the mouse
        { 40, 40, 2.1f, 2.1f, 3.7f, 5.2f, (float) 0x80 / 255.0f }, // enlarged, disabled
        { 33, 17, 1.0f, 1.0f, 10.0f, 10.0f, 0.9f },     // unscaled
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.sourceW) + "x" + juce::String (c.sourceH) + " scale " + juce::String (c.scaleX)
                      + " at " + juce::String (c.x) + "," + juce::String (c.y) + " opacity " + juce::String (c.opacity));
        const auto picture = softPicture (c.sourceW, c.sourceH, juce::Colours::orange);
        const auto transform = juce::AffineTransform::scale (c.scaleX, c.scaleY).translated (c.x, c.y);

        auto direct = background (140, 140);
        {
            juce::Graphics g (direct);
            g.setOpacity (c.opacity);
            g.drawImageTransformed (picture, transform, false);
        }
        TransformedImageCache cache;
        for (int paint = 0; paint < 2; ++paint)   // the first scales, the second copies
        {
            auto cached = background (140, 140);
            {
                juce::Graphics g (cached);
                cache.draw (g, picture, 7, transform, c.opacity);
            }
            EXPECT_EQ (differingPixels (direct, cached), 0) << "paint " << paint;
            EXPECT_EQ (cache.getNumHeld(), 1);
        }
    }
}

TEST (TransformedImageCacheTest, KeepsOneScaledPictureForEachKeySizeAndOpacityWithinItsBudget)
{
    const auto picture = softPicture (60, 60, juce::Colours::green);
    TransformedImageCache cache (3u * 42u * 42u * 4u);   // room for three 40 x 40 pictures and their spare edges
    auto target = background (100, 100);
    juce::Graphics g (target);
    const auto at40 = juce::AffineTransform::scale (40.0f / 60.0f);
    cache.draw (g, picture, 0, at40.translated (300.0f, 200.0f), 1.0f);
    cache.draw (g, picture, 0, at40.translated (310.0f, 230.0f), 1.0f);   // far off, moved by whole pixels: the same
    EXPECT_EQ (cache.getNumHeld(), 1);
    cache.draw (g, picture, 0, at40, 0.9f);
    cache.draw (g, picture, 1, at40, 1.0f);
    EXPECT_EQ (cache.getNumHeld(), 3);
    cache.draw (g, picture, 2, at40, 1.0f);   // the oldest goes
    EXPECT_EQ (cache.getNumHeld(), 3);
    EXPECT_LE (cache.getBytesHeld(), 3u * 42u * 42u * 4u);
    cache.clear();
    EXPECT_EQ (cache.getBytesHeld(), 0u);
}

TEST (TransformedImageCacheTest, DrawsRotationsAndScaledContextsDirectly)
{
    const auto picture = softPicture (30, 30, juce::Colours::blue);
    TransformedImageCache cache;
    auto target = background (80, 80);
    {
        juce::Graphics g (target);
        cache.draw (g, picture, 0, juce::AffineTransform::rotation (0.3f).translated (30.0f, 10.0f), 1.0f);
        g.addTransform (juce::AffineTransform::scale (1.5f));
        cache.draw (g, picture, 0, juce::AffineTransform::translation (2.0f, 2.0f), 1.0f);
    }
    EXPECT_EQ (cache.getNumHeld(), 0);
}

/** A bubble-like component image: an opaque rounded body with an arrow, antialiased edges, and a
    text that changes while the shape does not. */
juce::Image bubbleImage (int width, int height, const juce::String& text)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    juce::Path body;
    body.addBubble (juce::Rectangle<float> (10.5f, 10.5f, (float) width - 21.0f, (float) height - 30.0f),
                    image.getBounds().toFloat(), { (float) width / 2.0f, (float) height - 8.0f }, 5.0f, 10.0f);
    g.setColour (juce::Colour (0xff16181d));
    g.fillPath (body);
    g.setColour (juce::Colour (0xff484848));
    g.strokePath (body, juce::PathStrokeType (1.0f));
    g.setColour (juce::Colours::white);
    g.drawText (text, image.getBounds().reduced (12), juce::Justification::centred);
    return image;
}

TEST (CachedDropShadowEffectTest, DrawsTheToolkitsShadowPixelForPixel)
{
    const juce::DropShadow shadows[] = { { juce::Colour (0x59000000), 5, {} }, { juce::Colour (0x80102030), 8, { 0, 2 } } };
    const float scales[] = { 1.0f, 1.5f };
    const float alphas[] = { 1.0f, 0.7f };
    for (const auto& shadow : shadows)
        for (const auto scale : scales)
            for (const auto alpha : alphas)
            {
                SCOPED_TRACE (juce::String ("radius ") + juce::String (shadow.radius) + " scale " + juce::String (scale)
                              + " alpha " + juce::String (alpha));
                juce::DropShadowEffect toolkit;
                toolkit.setShadowProperties (shadow);
                CachedDropShadowEffect kept;
                kept.setShadowProperties (shadow);
                for (const auto* text : { "12.5 dB", "-3.0 dB", "12.5 dB" })
                {
                    auto image = bubbleImage (110, 60, text);
                    auto expected = background (130, 80);
                    auto actual = background (130, 80);
                    {
                        juce::Graphics g (expected);
                        toolkit.applyEffect (image, g, scale, alpha);
                    }
                    {
                        juce::Graphics g (actual);
                        kept.applyEffect (image, g, scale, alpha);
                    }
                    EXPECT_EQ (differingPixels (expected, actual), 0) << text;
                }
                EXPECT_EQ (kept.getNumBlurs(), 1);   // the text changed, the shape did not
            }
}

TEST (CachedDropShadowEffectTest, BlursAgainWhenTheShapeOrTheRadiusChanges)
{
    CachedDropShadowEffect kept;
    kept.setShadowProperties ({ juce::Colour (0x59000000), 5, {} });
    auto target = background (200, 100);
    juce::Graphics g (target);
    auto small = bubbleImage (110, 60, "1");
    auto wide = bubbleImage (150, 60, "1");
    kept.applyEffect (small, g, 1.0f, 1.0f);
    kept.applyEffect (small, g, 1.0f, 1.0f);
    EXPECT_EQ (kept.getNumBlurs(), 1);
    kept.applyEffect (wide, g, 1.0f, 1.0f);
    EXPECT_EQ (kept.getNumBlurs(), 2);
    kept.applyEffect (wide, g, 2.0f, 1.0f);   // a scaled window: a wider blur
    EXPECT_EQ (kept.getNumBlurs(), 3);
    kept.applyEffect (wide, g, 2.0f, 0.5f);   // only fainter
    EXPECT_EQ (kept.getNumBlurs(), 3);
}

TEST (TransformedImageCacheTest, FarFromTheOriginStaysWithinAStepOfTheDirectDraw)
{
    const auto picture = softPicture (64, 64, juce::Colours::orange);
    for (const auto& offset : { juce::Point<float> (-3.7f, 5.2f), juce::Point<float> (180.3f, 150.6f) })
    {
        SCOPED_TRACE (offset.toString());
        const auto transform = juce::AffineTransform::scale (0.71f, 0.64f).translated (offset);
        auto direct = background (260, 220);
        {
            juce::Graphics g (direct);
            g.setOpacity (0.9f);
            g.drawImageTransformed (picture, transform, false);
        }
        TransformedImageCache cache;
        auto cached = background (260, 220);
        {
            juce::Graphics g (cached);
            cache.draw (g, picture, 0, transform, 0.9f);
        }
        EXPECT_EQ (cache.getNumHeld(), 1);
        EXPECT_LE (largestChannelDifference (direct, cached), 2);
        EXPECT_LT (differingPixels (direct, cached), 64 * 64 / 20);
    }
}
} // namespace
} // namespace cmn

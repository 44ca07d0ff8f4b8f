/*
 * Draws a component's image over its drop shadow and keeps the blurred alpha between repaints.
 * applyEffect compares the image's alpha and the scaled radius with those of the last blur and
 * reuses the result when both match. Colour, opacity and offset are applied while drawing, so
 * changing them needs no new blur.
 */
#include "common/ui/lookandfeel/CachedDropShadowEffect.h"

#include <cstring>

namespace cmn
{
namespace
{
bool samePixels (const juce::Image& a, const juce::Image& b)
{
    // An image that is not valid counts as different, so an empty cache leads to a blur.
    if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds() || a.getFormat() != b.getFormat())
        return false;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData db (b, juce::Image::BitmapData::readOnly);
    // Compares only the bytes that hold pixels, as rows may end in padding with arbitrary
    // contents.
    const auto rowBytes = (size_t) (a.getWidth() * da.pixelStride);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp (da.getLinePointer (y), db.getLinePointer (y), rowBytes) != 0)
            return false;
    return true;
}
} // namespace

void CachedDropShadowEffect::setShadowProperties (const juce::DropShadow& newShadow)
{
    shadow = newShadow;
    shape = {};
    blurred = {};
    // No real radius is -1, so the next valid image is blurred.
    blurredRadius = -1;
}

void CachedDropShadowEffect::applyEffect (juce::Image& image, juce::Graphics& g, float scaleFactor, float alpha)
{
    // The shadow scaled and faded as the toolkit's effect does it.
    auto s = shadow;
    // The rounded radius is what the cache compares: 6 at a scale of 1.5 gives 9.
    s.radius = juce::roundToInt ((float) s.radius * scaleFactor);
    s.colour = s.colour.withMultipliedAlpha (alpha);
    s.offset.x = juce::roundToInt ((float) s.offset.x * scaleFactor);
    s.offset.y = juce::roundToInt ((float) s.offset.y * scaleFactor);

    if (image.isValid())
    {
        auto alphaOfImage = image.convertedToFormat (juce::Image::SingleChannel);
        // Without its own copy, the kept shape could change along with the caller's image and
        // still compare as equal.
        alphaOfImage.duplicateIfShared();   // an alpha image converts to itself
        if (s.radius != blurredRadius || ! samePixels (alphaOfImage, shape))
        {
            // The toolkit's blur, drawn in full white onto a clear alpha image: that keeps its
            // values as they are.
            juce::Image result (juce::Image::SingleChannel, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
            {
                juce::Graphics rg (result);
                juce::DropShadow (juce::Colours::white, s.radius, {}).drawForImage (rg, image);
            }
            shape = std::move (alphaOfImage);
            blurred = std::move (result);
            blurredRadius = s.radius;
            ++blurs;
        }
        g.setColour (s.colour);
        g.drawImageAt (blurred, s.offset.x, s.offset.y, true);
    }

    // The image goes on last, above its shadow.
    g.setOpacity (alpha);
    g.drawImageAt (image, 0, 0);
}
} // namespace cmn

#include "common/ui/lookandfeel/TransformedImageCache.h"

#include <algorithm>

namespace cmn
{
namespace
{
bool sameTransform (const juce::AffineTransform& a, const juce::AffineTransform& b) noexcept
{
    return a.mat00 == b.mat00 && a.mat01 == b.mat01 && a.mat02 == b.mat02
        && a.mat10 == b.mat10 && a.mat11 == b.mat11 && a.mat12 == b.mat12;
}

std::size_t bytesOf (juce::Rectangle<int> area) noexcept
{
    return (std::size_t) area.getWidth() * (std::size_t) area.getHeight() * 4u;
}

std::size_t bytesOf (const juce::Image& image) noexcept
{
    return bytesOf (image.getBounds());
}
} // namespace

void TransformedImageCache::draw (juce::Graphics& g, const juce::Image& source, int key,
                                  const juce::AffineTransform& transform, float opacity)
{
    g.setOpacity (opacity);
    if (! source.isValid() || g.isClipEmpty())
        return;

    const bool cacheable = transform.mat01 == 0.0f && transform.mat10 == 0.0f
                           && g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f;
    const auto place = source.getBounds().toFloat().transformedBy (transform).getSmallestIntegerContainer();
    // The kept image starts at the drawing's own origin when that costs little, so that the
    // picture is sampled at the very positions (in floats) a direct draw at that origin samples
    // and the pixels are the same; far from the origin it starts next to the drawing's place
    // (the positions then differ in the last bits of a float, a step of 255 in a few pixels at
    // most, as between direct draws whole pixels apart).
    auto origin = juce::Point<int> (juce::jmin (0, place.getX()), juce::jmin (0, place.getY()));
    const auto anchored = juce::Rectangle<int>::leftTopRightBottom (origin.x, origin.y, place.getRight(), place.getBottom());
    if ((std::size_t) anchored.getWidth() * (std::size_t) anchored.getHeight() > 4u * (std::size_t) place.getWidth() * (std::size_t) place.getHeight())
        origin = place.getPosition() - juce::Point<int> (1, 1);   // a pixel to spare there too
    // One pixel to spare on the right and below: the renderer loses a little coverage on a
    // drawing's edge that falls on the image's own edge, which a direct draw into a larger target
    // does not.
    const auto kept = juce::Rectangle<int>::leftTopRightBottom (origin.x, origin.y, place.getRight() + 1, place.getBottom() + 1);
    if (! cacheable || place.isEmpty() || bytesOf (kept) > budget)
    {
        g.drawImageTransformed (source, transform, false);
        return;
    }
    const auto local = origin.isOrigin() ? transform : transform.translated ((float) -origin.x, (float) -origin.y);
    auto found = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e) {
        return e.key == key && e.opacity == opacity && e.image.getBounds() == kept.withZeroOrigin()
               && sameTransform (e.local, local);
    });
    if (found == entries.end())
    {
        juce::Image scaled (juce::Image::ARGB, kept.getWidth(), kept.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics sg (scaled);
            sg.setOpacity (opacity);
            sg.drawImageTransformed (source, local, false);
        }
        bytesHeld += bytesOf (scaled);
        while (bytesHeld > budget && ! entries.empty())
        {
            bytesHeld -= bytesOf (entries.front().image);
            entries.erase (entries.begin());
        }
        entries.push_back ({ key, local, opacity, std::move (scaled) });
        found = entries.end() - 1;
    }
    // The held image already carries the opacity.
    g.setOpacity (1.0f);
    g.drawImageAt (found->image.getClippedImage (place - origin), place.getX(), place.getY());
    g.setOpacity (opacity);
}
} // namespace cmn

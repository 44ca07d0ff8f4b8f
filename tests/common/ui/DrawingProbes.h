#pragma once

#include "tests/common/ui/RenderProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Pixel probes and fixed values that several drawing tests share.
namespace qor::test
{
/** A label background of exactly this colour asks the look-and-feel to paint the label as a field. */
inline constexpr juce::uint32 fieldMarker = 0xff7fffd4;

/** Resource numbers of a packed SVG icon and a packed PNG image. */
inline constexpr int svgResource = 46;
inline constexpr int pngResource = 1;

/** Any ink at all in the pixel. */
inline bool inked (juce::Colour c)
{
    return c.getAlpha() > 0;
}

/** How many pixels of the image carry any ink. */
inline int inkedPixels (const juce::Image& image)
{
    return countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

/** The highest alpha of any pixel of the image. */
inline int maxAlpha (const juce::Image& image)
{
    int result = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            result = juce::jmax (result, (int) image.getPixelAt (x, y).getAlpha());
    return result;
}

/** The image's mean alpha, 0 (nothing drawn) to 1 (every pixel opaque): how much of it is covered. */
inline double meanAlpha (const juce::Image& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            sum += image.getPixelAt (x, y).getFloatAlpha();
    return sum / (image.getWidth() * image.getHeight());
}

/** The most opaque pixel of the render: where text covers a whole pixel it is the text colour. */
inline juce::Colour mostOpaquePixel (const juce::Image& image)
{
    juce::Colour best;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > best.getAlpha())
                best = image.getPixelAt (x, y);
    return best;
}
} // namespace qor::test

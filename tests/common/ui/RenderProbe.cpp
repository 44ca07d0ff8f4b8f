/*
 * Paints components or drawing callbacks into software images and answers questions about the
 * resulting pixels. Both renderers draw through a Graphics object confined to an inner scope, pass
 * the finished image to keepRender and return it whether or not a PNG was written. The probes read
 * it back with getPixelAt; those that take a tolerance compare through coloursMatch, so it means
 * the same in each. No state is kept between calls.
 */
#include "tests/common/ui/RenderProbe.h"

#include <cstdlib>

namespace qor::test
{
juce::Image renderComponent (juce::Component& component, const juce::String& name)
{
    // A component without a size would ask for a 0-wide image, which JUCE does not allow, so each
    // side is at least 1.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()),
                       true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // Passing false keeps the component's own alpha in effect, so a half-transparent component
        // renders half transparent.
        component.paintEntireComponent (g, false);
    }
    keepRender (image, name);
    return image;
}

juce::Image renderDrawing (int width, int height, const std::function<void (juce::Graphics&)>& draw,
                           const juce::String& name, juce::Colour background)
{
    // Unlike in renderComponent, the size is taken as given, so callers must pass positive values.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        if (! background.isTransparent())
            g.fillAll (background);
        draw (g);
    }
    keepRender (image, name);
    return image;
}

void keepRender (const juce::Image& image, const juce::String& name)
{
    const auto* folderName = std::getenv ("QOR_UI_RENDER_DIR");
    // Tested before the File is built, because File expects an absolute path. A render without a
    // name, the default, is not kept.
    if (folderName == nullptr || name.isEmpty() || ! juce::File::isAbsolutePath (folderName))
        return;

    const juce::File folder (folderName);
    // The folder is not created here; if it is missing, nothing is saved.
    if (! folder.isDirectory())
        return;

    const auto file = folder.getChildFile (juce::File::createLegalFileName (name) + ".png");
    // FileOutputStream appends to an existing file, so an old render must go first or its bytes
    // would stay in front of the new ones.
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

bool coloursMatch (juce::Colour a, juce::Colour b, int tolerance)
{
    auto close = [tolerance] (int x, int y) { return std::abs (x - y) <= tolerance; };
    return close (a.getAlpha(), b.getAlpha()) && close (a.getRed(), b.getRed()) && close (a.getGreen(), b.getGreen())
           && close (a.getBlue(), b.getBlue());
}

::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected, int tolerance)
{
    // getPixelAt gives transparent black outside the image, so without this check a wrong
    // coordinate would pass when transparent is expected.
    if (! image.getBounds().contains (x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") lies outside the image";

    const auto actual = image.getPixelAt (x, y);
    if (coloursMatch (actual, expected, tolerance))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is 0x" << actual.toDisplayString (true)
                                         << ", expected 0x" << expected.toDisplayString (true) << " within "
                                         << tolerance;
}

juce::Range<int> extentAlongRow (const juce::Image& image, int y, juce::Colour colour, int tolerance)
{
    // -1 means no match yet. Matches at x = 3, 4 and 7 give the range 3 to 8, end exclusive; the
    // gap is not noticed.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (coloursMatch (image.getPixelAt (x, y), colour, tolerance))
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

juce::Range<int> extentAlongColumn (const juce::Image& image, int x, juce::Colour colour, int tolerance)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        if (coloursMatch (image.getPixelAt (x, y), colour, tolerance))
        {
            if (first < 0)
                first = y;
            last = y;
        }
    return first < 0 ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}

::testing::AssertionResult everyNonBackgroundPixelInside (const juce::Image& image, juce::Rectangle<int> area,
                                                          juce::Colour background, int tolerance)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! area.contains (x, y) && ! coloursMatch (image.getPixelAt (x, y), background, tolerance))
                return ::testing::AssertionFailure()
                       << "pixel (" << x << ", " << y << ") = 0x" << image.getPixelAt (x, y).toDisplayString (true)
                       << " lies outside " << area.toString();
    return ::testing::AssertionSuccess();
}

bool sameImages (const juce::Image& a, const juce::Image& b)
{
    // Also keeps the loop's reads of b inside its bounds.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
                ++count;
    return count;
}
juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate)
{
    juce::Rectangle<int> box;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (predicate (image.getPixelAt (x, y)))
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // The first hit starts the box and later ones stretch it: hits at (2, 5) and (4,
                // 3) give x 2, y 3, width 3, height 3.
                box = any ? box.getUnion (pixel) : pixel;
                any = true;
            }
    return box;
}
} // namespace qor::test

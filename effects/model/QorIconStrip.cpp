/*
 * Decodes an icon and draws it beside a darkened copy of itself on one image of twice the width.
 * fromImageData checks and decodes the bytes, and makeShadow recolours a copy pixel by pixel, so
 * the decoded picture stays unchanged for the left half.
 */
#include "effects/model/QorIconStrip.h"

namespace qor
{
namespace
{
juce::Image makeShadow (const juce::Image& source)
{
    auto shadow = source.createCopy();
    const juce::Image::BitmapData pixels (shadow, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < pixels.height; ++y)
    {
        for (int x = 0; x < pixels.width; ++x)
        {
            auto* p = pixels.getPixelPointer (x, y);
            switch (shadow.getFormat())
            {
                case juce::Image::ARGB:
                {
                    auto* argb = reinterpret_cast<juce::PixelARGB*> (p);
                    // An alpha of 49 or more becomes half-opaque black; at 48 or less the pixel
                    // keeps its own colour and alpha.
                    if (argb->getAlpha() >= QorIconStrip::shadowThreshold)
                        argb->setARGB (0x80, 0, 0, 0); // black at half opacity (premultiplied alike)
                    break;
                }
                case juce::Image::SingleChannel:
                    if (*p >= QorIconStrip::shadowThreshold)
                        *p = 0x80;
                    break;
                case juce::Image::RGB:
                    // This format stores no alpha to test, so the whole picture turns black.
                    reinterpret_cast<juce::PixelRGB*> (p)->setARGB (0xff, 0, 0, 0);
                    break;
                case juce::Image::UnknownFormat:
                default:
                    break;
            }
        }
    }
    return shadow;
}
} // namespace

juce::Image QorIconStrip::fromImageData (const juce::MemoryBlock& bytes)
{
    if (bytes.getSize() < 5)
        return {};

    const auto image = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    if (! image.isValid())
        return {};

    const int w = image.getWidth(), h = image.getHeight();
    // RGB cannot hold transparency, so such a source gets an ARGB strip. A 32 by 32 icon gives 64
    // by 32, with the shadow starting at x = 32.
    const auto stripFormat = image.getFormat() == juce::Image::RGB ? juce::Image::ARGB : image.getFormat();
    juce::Image strip (stripFormat, 2 * w, h, true, juce::SoftwareImageType());
    {
        juce::Graphics g (strip);
        g.drawImageAt (image, 0, 0);
        g.drawImageAt (makeShadow (image), w, 0);
    }
    return strip;
}
} // namespace qor

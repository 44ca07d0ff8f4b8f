/*
 * Keeps the tile layout, which depends on sizes alone, apart from the drawing, which walks the
 * rectangles in order.
 */
#include "app/QorWelcomeViewImpl.h"

#include "common/ui/lookandfeel/ResourceImage.h"

namespace qor
{
QorWelcomeViewImpl::QorWelcomeViewImpl()
    : QorWelcomeViewImpl (cmn::loadResourceImage (pictureResource))
{
}

QorWelcomeViewImpl::QorWelcomeViewImpl (juce::Image p)
    : picture (std::move (p))
{
    // Holds only while paint fills the whole area with an opaque colour, picture or not: JUCE
    // skips what lies behind.
    setOpaque (true);
}

std::vector<juce::Rectangle<int>> QorWelcomeViewImpl::tiles (int width, int height, int pictureWidth, int pictureHeight)
{
    std::vector<juce::Rectangle<int>> result;
    const int tileWidth = pictureWidth * tileScale, tileHeight = pictureHeight * tileScale;
    // A tile size of zero would keep the loops below from ever advancing.
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0)
        return result;
    // A 100 × 50 picture in 700 × 400 gives 300 × 150 tiles: the last column starts at 600, 100
    // wide, the last row at 300, 100 high.
    for (int y = 0; y < height; y += tileHeight)
        for (int x = 0; x < width; x += tileWidth)
            result.emplace_back (x, y, juce::jmin (tileWidth, width - x), juce::jmin (tileHeight, height - y));
    return result;
}

void QorWelcomeViewImpl::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff000000));
    if (! picture.isValid())
        return;
    for (const auto& tile : tiles (getWidth(), getHeight(), picture.getWidth(), picture.getHeight()))
        g.drawImage (picture, tile.toFloat(), juce::RectanglePlacement::stretchToFit);
}
} // namespace qor

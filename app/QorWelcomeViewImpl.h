#pragma once

#include "app/QorWelcomeViewBase.h"

#include <vector>

namespace qor
{
/** The page shown while no audio device is open: black, with the welcome picture (resource 1542)
    tiled at three times its size from the top-left corner; the last tile of a row and the tiles
    of the last row take what is left, the whole picture squeezed into it. */
class QorWelcomeViewImpl : public QorWelcomeViewBase
{
public:
    static constexpr int pictureResource = 1542;
    static constexpr int tileScale = 3;

    QorWelcomeViewImpl();
    /** With another picture (tests). */
    explicit QorWelcomeViewImpl (juce::Image picture);

    void paint (juce::Graphics& g) override;

    /** The tiles of a width × height area for a picture of the given size, row by row. */
    static std::vector<juce::Rectangle<int>> tiles (int width, int height, int pictureWidth, int pictureHeight);

    const juce::Image& getPicture() const noexcept { return picture; }

private:
    juce::Image picture;
};
} // namespace qor

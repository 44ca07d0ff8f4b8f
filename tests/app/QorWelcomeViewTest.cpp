// The welcome page: black, with its picture tiled at three times its size.
#include "app/QorWelcomeViewImpl.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorWelcomeViewImpl;

TEST (QorWelcomeView, TilesCoverTheAreaAndTheLastOnesTakeWhatIsLeft)
{
    struct Case
    {
        int width, height, pictureWidth, pictureHeight;
        std::vector<juce::Rectangle<int>> expected;
    };
    const std::vector<Case> cases {
        { 100, 100, 44, 26, { { 0, 0, 100, 78 }, { 0, 78, 100, 22 } } },
        { 300, 78, 44, 26, { { 0, 0, 132, 78 }, { 132, 0, 132, 78 }, { 264, 0, 36, 78 } } },
        { 264, 156, 44, 26, { { 0, 0, 132, 78 }, { 132, 0, 132, 78 }, { 0, 78, 132, 78 }, { 132, 78, 132, 78 } } },
        { 0, 100, 44, 26, {} },
        { 100, 100, 0, 0, {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorWelcomeViewImpl::tiles (c.width, c.height, c.pictureWidth, c.pictureHeight), c.expected)
            << c.width << "x" << c.height;
}

/** A 44 x 26 picture: red left half, blue right half, with a green bottom half on the right. */
juce::Image quarteredPicture()
{
    juce::Image picture (juce::Image::ARGB, 44, 26, true);
    juce::Graphics g (picture);
    g.setColour (juce::Colours::red);
    g.fillRect (0, 0, 22, 26);
    g.setColour (juce::Colours::blue);
    g.fillRect (22, 0, 22, 13);
    g.setColour (juce::Colours::lime);
    g.fillRect (22, 13, 22, 13);
    return picture;
}

TEST (QorWelcomeView, PaintsBlackAndSqueezesThePictureIntoEachTile)
{
    QorWelcomeViewImpl view (quarteredPicture());
    view.setSize (100, 100);
    const auto shot = view.createComponentSnapshot (view.getLocalBounds(), true, 1.0f);

    // The first tile (100 x 78): red on the left half, blue above green on the right half.
    EXPECT_EQ (shot.getPixelAt (10, 10), juce::Colours::red);
    EXPECT_EQ (shot.getPixelAt (90, 10), juce::Colours::blue);
    EXPECT_EQ (shot.getPixelAt (90, 70), juce::Colours::lime);
    // Blue turns green half-way down the 78 pixels of the first tile ...
    EXPECT_EQ (shot.getPixelAt (90, 36), juce::Colours::blue);
    EXPECT_EQ (shot.getPixelAt (90, 42), juce::Colours::lime);
    // ... and half-way down the 22 pixels of the tile below it.
    EXPECT_EQ (shot.getPixelAt (90, 80), juce::Colours::blue);
    EXPECT_EQ (shot.getPixelAt (90, 97), juce::Colours::lime);
    EXPECT_EQ (shot.getPixelAt (10, 95), juce::Colours::red);

    // Without a picture the page is black.
    QorWelcomeViewImpl empty { juce::Image() };
    empty.setSize (50, 50);
    const auto blank = empty.createComponentSnapshot (empty.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (blank.getPixelAt (25, 25), juce::Colour (0xff000000));
}

TEST (QorWelcomeView, LoadsItsBuiltInPicture)
{
    QorWelcomeViewImpl view;
    EXPECT_EQ (view.getPicture().getWidth(), 44);
    EXPECT_EQ (view.getPicture().getHeight(), 26);
}
} // namespace

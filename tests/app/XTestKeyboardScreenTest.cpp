// The screen reading of the XTEST tool: a window of known colours on the virtual display read back
// pixel for pixel, a rectangle inside it, and rectangles that reach past the screen's edges.

#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
const juce::Colour grabLeftColour (0xffd01020), grabRightColour (0xff1030c0), grabDotColour (0xff20e040);
constexpr int grabDotX = 37, grabDotY = 41;

/** Red-ish on its left half, blue-ish on its right half, one green pixel. */
class TwoColourFace : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (grabRightColour);
        g.setColour (grabLeftColour);
        g.fillRect (0, 0, getWidth() / 2, getHeight());
        g.setColour (grabDotColour);
        g.fillRect (grabDotX, grabDotY, 1, 1);
    }
};

class ScreenGrabTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.addAndMakeVisible (face);
        face.setBounds (window.getLocalBounds());
    }

    TwoColourFace face;
};

TEST_F (ScreenGrabTest, ReadsTheScreensPixelsInARectangle)
{
    XTestKeyboard xtest;
    ASSERT_TRUE (xtest.isUsable());
    const auto area = window.getScreenBounds();
    ASSERT_EQ (area, juce::Rectangle<int> (100, 100, 300, 200)) << "a virtual display without scaling";

    // The window reaches the screen once the program has drawn it.
    juce::Image grabbed;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        grabbed = xtest.grabScreen (area);
        return grabbed.isValid() && grabbed.getPixelAt (grabDotX, grabDotY) == grabDotColour;
    })) << xtest.describeScreen();

    ASSERT_EQ (grabbed.getBounds(), juce::Rectangle<int> (0, 0, 300, 200));
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
        {
            const auto expected = x == grabDotX && y == grabDotY ? grabDotColour : x < 150 ? grabLeftColour : grabRightColour;
            wrong += grabbed.getPixelAt (x, y) != expected ? 1 : 0;
        }
    EXPECT_EQ (wrong, 0);

    // A rectangle inside the window: its own top left is the screen point asked for.
    const auto part = xtest.grabScreen ({ 100 + 140, 100 + grabDotY, 20, 3 });
    ASSERT_EQ (part.getBounds(), juce::Rectangle<int> (0, 0, 20, 3));
    EXPECT_EQ (part.getPixelAt (9, 0), grabLeftColour);
    EXPECT_EQ (part.getPixelAt (10, 0), grabRightColour);
    EXPECT_EQ (xtest.grabScreen ({ 100 + grabDotX, 100 + grabDotY, 1, 1 }).getPixelAt (0, 0), grabDotColour);
}

TEST_F (ScreenGrabTest, ARectanglePastTheScreensEdgeIsCutAndOneWhollyOffItGivesNothing)
{
    XTestKeyboard xtest;
    ASSERT_TRUE (xtest.isUsable());
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;

    EXPECT_EQ (xtest.grabScreen ({ -10, -20, 30, 40 }).getBounds(), juce::Rectangle<int> (0, 0, 20, 20));
    EXPECT_EQ (xtest.grabScreen ({ screen.getRight() - 5, screen.getBottom() - 6, 50, 50 }).getBounds(),
               juce::Rectangle<int> (0, 0, 5, 6));
    EXPECT_FALSE (xtest.grabScreen ({ screen.getRight(), 0, 10, 10 }).isValid());
    EXPECT_FALSE (xtest.grabScreen ({ -50, -50, 50, 50 }).isValid());
    EXPECT_FALSE (xtest.grabScreen ({ 10, 10, 0, 5 }).isValid());
}
} // namespace
} // namespace qor::test

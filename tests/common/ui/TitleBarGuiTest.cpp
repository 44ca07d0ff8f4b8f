// A window on screen with the look-and-feel's own title bar: its buttons, their places and the
// painted bar. Runs under a virtual display.
#include "common/ui/lookandfeel/DocumentWindowButton.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;

class WindowTitleBar : public qor::test::LookAndFeelTest,
                       public ::testing::WithParamInterface<bool>
{
};

TEST_P (WindowTitleBar, WindowGetsTheFlatButtonsInTheirPlaces)
{
    const bool onLeft = GetParam();
    auto& lf = get (LookAndFeelKind::Product);
    juce::DocumentWindow window ("Preset library", juce::Colour (0xff303030), juce::DocumentWindow::allButtons,
                                 false);
    window.setLookAndFeel (&lf);
    window.setUsingNativeTitleBar (false);
    window.setTitleBarButtonsRequired (juce::DocumentWindow::allButtons, onLeft);
    window.setTitleBarHeight (24);
    window.setBounds (100, 100, 500, 300);
    window.addToDesktop();
    window.setVisible (true);

    juce::Button* buttons[] = { window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton() };
    const char* names[] = { "Close window", "Minimise", "Maximise" };
    for (int i = 0; i < 3; ++i)
    {
        auto* own = dynamic_cast<cmn::BaseLookAndFeel::DocumentWindowButton*> (buttons[i]);
        ASSERT_NE (own, nullptr) << names[i];
        EXPECT_EQ (own->getTooltip(), names[i]);
        EXPECT_TRUE (own->isVisible());
    }

    // 21-px buttons: on the right close, maximise, minimise from the edge inwards; on the left
    // close, minimise, maximise from the start of the bar.
    const auto bar = window.getTitleBarArea();
    const auto closeX = buttons[0]->getX();
    if (onLeft)
    {
        EXPECT_EQ (closeX, bar.getX() + 4);
        EXPECT_EQ (buttons[1]->getX(), closeX + 21);
        EXPECT_EQ (buttons[2]->getX(), closeX + 42);
    }
    else
    {
        EXPECT_EQ (closeX, bar.getRight() - 21 - 5);
        EXPECT_EQ (buttons[2]->getX(), closeX - 26);
        EXPECT_EQ (buttons[1]->getX(), closeX - 26 - 21);
    }
    for (auto* button : buttons)
        EXPECT_EQ (button->getHeight(), 24);

    // The bar is painted from the window's own colour at its top.
    const auto image = qor::test::renderComponent (window, "window_title_bar");
    const auto inBar = bar.getCentre().withX (onLeft ? bar.getRight() - 3 : bar.getX() + 3);
    EXPECT_TRUE (qor::test::pixelIs (image, inBar.x, bar.getY(), window.getBackgroundColour(), 2));
    window.setLookAndFeel (nullptr);
}

INSTANTIATE_TEST_SUITE_P (Sides, WindowTitleBar, ::testing::Bool());
} // namespace

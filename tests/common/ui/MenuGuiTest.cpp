// A real popup menu opened on screen: its window takes the look-and-feel's flags, frame, colours
// and item sizes.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;

class MenuOnScreen : public qor::test::LookAndFeelTest, public ::testing::WithParamInterface<LookAndFeelKind>
{
protected:
    juce::Component window;
    // Holds the keyboard focus: an open menu closes itself about 50 ms after it opened while none
    // of the program's components has the focus and no focus event from the server has made the
    // program active, so a test held up that long would look at a deleted menu window.
    juce::Component focusHolder;

    void SetUp() override
    {
        window.setBounds (100, 100, 300, 200);
        window.addToDesktop (0);
        window.setVisible (true);
        focusHolder.setWantsKeyboardFocus (true);
        window.addAndMakeVisible (focusHolder);
        focusHolder.grabKeyboardFocus();
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([this] { return focusHolder.hasKeyboardFocus (false); }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        qor::test::pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        window.removeFromDesktop();
        LookAndFeelTest::TearDown();
    }

    // The desktop window that is neither the test's window nor anything that was there before.
    static juce::Component* findNewWindow (const juce::Array<juce::Component*>& before)
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); ! before.contains (c) && c->isVisible())
                return c;
        return nullptr;
    }
};

TEST_P (MenuOnScreen, OpenMenuIsDrawnInTheMenuColours)
{
    auto& lf = makeDefault (GetParam());

    juce::Array<juce::Component*> before;
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
        before.add (juce::Desktop::getInstance().getComponent (i));

    const juce::String longest ("Overdrive with a long name");
    juce::PopupMenu sub;
    sub.addItem (10, "Inner");
    juce::PopupMenu menu;
    menu.addSectionHeader ("Drives");
    menu.addItem (1, "Clean", true, true);
    menu.addSeparator();
    menu.addItem (2, longest);
    menu.addSubMenu ("More", sub);

    int result = -1;
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window), [&] (int chosen) { result = chosen; });

    juce::Component* menuWindow = nullptr;
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
        menuWindow = findNewWindow (before);
        return menuWindow != nullptr && menuWindow->getWidth() > 0;
    }));

    // The window's own flags include the drop shadow.
    ASSERT_NE (menuWindow->getPeer(), nullptr);
    EXPECT_NE (menuWindow->getPeer()->getStyleFlags() & juce::ComponentPeer::windowHasDropShadow, 0);

    // Wide enough for the longest item at its ideal size.
    int idealWidth = 0, idealHeight = 0;
    lf.getIdealPopupMenuItemSize (longest, false, 0, idealWidth, idealHeight);
    EXPECT_GE (menuWindow->getWidth(), idealWidth);

    const auto image = qor::test::renderComponent (*menuWindow, juce::String ("menu-") + nameOf (GetParam()));
    const auto w = image.getWidth(), h = image.getHeight();
    EXPECT_TRUE (qor::test::pixelIs (image, 0, 0, juce::Colour (lf.menuColours.outline)));
    EXPECT_TRUE (qor::test::pixelIs (image, w - 1, h - 1, juce::Colour (lf.menuColours.outline)));
    // Inside the frame the border strip is one flat colour from top to bottom.
    EXPECT_EQ (qor::test::extentAlongColumn (image, w - 2, juce::Colour (lf.menuColours.background)),
               juce::Range<int> (1, h - 1));

    // The items are drawn: text in the menu's text colour.
    const auto textPixels = qor::test::countPixels (
        image, [&] (juce::Colour c) { return qor::test::coloursMatch (c, juce::Colour (lf.menuColours.text), 8); });
    EXPECT_GT (textPixels, 20);

    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return result == 0; }));
}

INSTANTIATE_TEST_SUITE_P (Schemes, MenuOnScreen, ::testing::ValuesIn (qor::test::allLookAndFeelKinds),
                          [] (const auto& info) { return std::string (qor::test::nameOf (info.param)); });
} // namespace

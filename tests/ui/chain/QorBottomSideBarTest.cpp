// The bottom side bar: one page titled as asked holding the component the centre editor lends
// it, a fixed thickness of 15 unit heights, its state kept under "bottom.sidebar", the khaki empty
// page, and the keyboard focus passed on to the lent component (on a real window).
#include "ui/chain/QorBottomSideBar.h"

#include "common/ui/panels/TabbedPagesBar.h"
#include "tests/common/ui/DockingPanelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
using Panel = cmn::BaseDockingPanel;

class BottomSideBarTest : public DockingPanelTest
{
protected:
    void TearDown() override
    {
        bar.reset();
        flushMessages();
        DockingPanelTest::TearDown();
    }

    QorBottomSideBar& dockBar()
    {
        bar = std::make_unique<QorBottomSideBar> (&host, "Parameters");
        bar->dock (Panel::bottom);
        layOut();
        return *bar;
    }

    /** The host's layout: the bar takes its size at the bottom. */
    void layOut()
    {
        auto area = host.getLocalBounds();
        bar->layoutInArea (area, bar->getCurrentSize());
    }

    std::unique_ptr<QorBottomSideBar> bar;
};
} // namespace

TEST_F (BottomSideBarTest, OnePageUnderItsNameAndOneFixedThicknessOfFifteenUnits)
{
    settings().setValue ("bottom.sidebar.thickness", 100); // a thickness stored elsewhere changes nothing
    settings().setValue ("bottom.sidebar.state", (int) Panel::expanded);
    auto& b = dockBar();

    EXPECT_EQ (QorBottomSideBar::computeThickness(), 240);
    EXPECT_EQ (b.thickness, 240);
    EXPECT_EQ (b.getPanelState(), Panel::expanded);
    EXPECT_EQ (b.getHeight(), 240);
    EXPECT_EQ (b.getBottom(), host.getHeight());
    auto& tabs = b.getPages().getTabbedButtonBar();
    ASSERT_EQ (tabs.getNumTabs(), 1);
    EXPECT_EQ (tabs.getTabName (0), "Parameters");
    ASSERT_NE (b.getContentHolder(), nullptr);
    EXPECT_TRUE (b.getContentHolder()->getWantsKeyboardFocus());
    EXPECT_TRUE (b.getContentHolder()->isOpaque());
    EXPECT_EQ (b.getContentHolder()->getContent(), nullptr);

    // Collapsed and expanded again: back to the one thickness; state and tab stored under the key.
    b.setPanelState (Panel::collapsed, false, true);
    layOut();
    EXPECT_EQ (b.getHeight(), Panel::getStripThickness());
    EXPECT_EQ (settings().getIntValue ("bottom.sidebar.state"), (int) Panel::collapsed);
    b.setPanelState (Panel::expanded, false, true);
    layOut();
    EXPECT_EQ (b.getHeight(), 240);
    EXPECT_EQ (settings().getIntValue ("bottom.sidebar.state"), (int) Panel::expanded);
    EXPECT_EQ (settings().getIntValue ("bottom.sidebar.thickness"), 100) << "no thickness is written";
}

TEST_F (BottomSideBarTest, LentComponentsComeAndGoWithoutBeingDeleted)
{
    juce::Component first ("first"), second ("second");
    first.setVisible (false);

    // Before the page exists nothing happens.
    QorBottomSideBar undocked (&host, "Parameters");
    undocked.setContent (&first);
    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (undocked.getContentHolder(), nullptr);

    settings().setValue ("bottom.sidebar.state", (int) Panel::expanded);
    auto& b = dockBar();
    auto* holder = b.getContentHolder();
    ASSERT_NE (holder, nullptr);
    ASSERT_FALSE (holder->getLocalBounds().isEmpty());

    b.setContent (&first);
    EXPECT_EQ (first.getParentComponent(), holder);
    EXPECT_TRUE (first.isVisible());
    EXPECT_EQ (first.getBounds(), holder->getLocalBounds());
    EXPECT_EQ (holder->getContent(), &first);

    // Replaced: the first is out, untouched otherwise.
    b.setContent (&second);
    EXPECT_EQ (first.getParentComponent(), nullptr);
    EXPECT_EQ (second.getParentComponent(), holder);
    EXPECT_EQ (holder->getNumChildComponents(), 1);

    // The holder lays the content out again when it changes size.
    b.setPanelState (Panel::collapsed, false, false);
    layOut();
    b.setPanelState (Panel::expanded, false, false);
    layOut();
    EXPECT_EQ (second.getBounds(), holder->getLocalBounds());

    // Emptied: nothing hosted and the page painted khaki.
    b.setContent (nullptr);
    EXPECT_EQ (second.getParentComponent(), nullptr);
    EXPECT_EQ (holder->getContent(), nullptr);
    EXPECT_EQ (second.getName(), "second");
    const auto image = renderComponent (*holder, "bottom-bar-empty");
    EXPECT_TRUE (pixelIs (image, 0, 0, juce::Colour (0xfff0e68c)));
    EXPECT_TRUE (pixelIs (image, image.getWidth() - 1, image.getHeight() - 1, juce::Colour (0xfff0e68c)));

    // Hosting, the page shows the content only.
    b.setContent (&first);
    const auto hosted = renderComponent (*holder, "bottom-bar-hosting");
    EXPECT_FALSE (pixelIs (hosted, 0, 0, juce::Colour (0xfff0e68c)));
    b.setContent (nullptr);
}

TEST_F (BottomSideBarTest, FocusGivenToThePageMovesToTheVisibleContent)
{
    host.setBounds (100, 100, 800, 600);
    host.addToDesktop (0);
    host.setVisible (true);
    settings().setValue ("bottom.sidebar.state", (int) Panel::expanded);
    auto& b = dockBar();
    auto* holder = b.getContentHolder();
    ASSERT_NE (holder, nullptr);
    ASSERT_TRUE (holder->isShowing());
    host.toFront (true);
    // The window takes the display's focus first, through a field of its own.
    juce::Component outside ("outside");
    outside.setWantsKeyboardFocus (true);
    host.addAndMakeVisible (outside);
    outside.setBounds (0, 0, 20, 20);
    outside.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outside.hasKeyboardFocus (false); }));

    juce::Component panel ("panel");
    panel.setWantsKeyboardFocus (true);
    b.setContent (&panel);
    holder->grabKeyboardFocus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return panel.hasKeyboardFocus (false); }));

    // Without content, or with content that does not show, the page keeps the focus.
    b.setContent (nullptr);
    holder->grabKeyboardFocus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return holder->hasKeyboardFocus (false); }));
    b.setContent (&panel);
    panel.setVisible (false);
    holder->giveAwayKeyboardFocus();
    holder->grabKeyboardFocus();
    EXPECT_TRUE (pumpMessagesUntil ([&] { return holder->hasKeyboardFocus (false); }));
    EXPECT_FALSE (panel.hasKeyboardFocus (false));

    b.setContent (nullptr);
    bar.reset();
    host.removeChildComponent (&outside);
    host.removeFromDesktop();
}
} // namespace qor::test

// Toolbars and docking panels on screen: the real overflow popup, animated expand and collapse,
// and overlap mode's focus check.
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "tests/common/ui/DockingPanelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

using qor::test::pumpMessagesUntil;
using qor::test::TestDockingPanel;
using Panel = cmn::BaseDockingPanel;

namespace
{
const juce::StringArray twoPages { "Presets", "Effects" };

/** A component that takes the keyboard focus. */
struct Focusable : juce::Component
{
    Focusable() { setWantsKeyboardFocus (true); }
};

class PanelsOnScreen : public qor::test::DockingPanelTest
{
protected:
    juce::Component window;
    // Holds the keyboard focus from the start of every test. An open popup menu closes itself
    // about 50 ms after it opened unless one of the program's components has the focus or the
    // program counts as active, which on X only an asynchronous focus event from the server
    // makes so: a test that stalls that long between opening a menu and looking at it would
    // find the menu gone.
    Focusable focusHolder;

    void SetUp() override
    {
        DockingPanelTest::SetUp();
        window.setBounds (100, 100, 800, 600);
        window.addToDesktop (0);
        window.setVisible (true);
        window.addAndMakeVisible (focusHolder);
        window.addAndMakeVisible (host);
        focusHolder.grabKeyboardFocus();
        ASSERT_TRUE (pumpMessagesUntil ([this] { return focusHolder.hasKeyboardFocus (false); }));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        window.removeFromDesktop();
        DockingPanelTest::TearDown();
    }
};
} // namespace

TEST_F (PanelsOnScreen, OverflowPopupBorrowsTheItemsAndGivesThemBackWhenItCloses)
{
    cmn::AppToolbar toolbar;
    window.addAndMakeVisible (toolbar);
    toolbar.setBounds (10, 10, 150, 28);
    auto* fits = toolbar.addItem (new juce::TextButton ("fits"));
    fits->setSize (60, 20);
    auto* overflowed = toolbar.addItem (new juce::TextButton ("overflowed"));
    overflowed->setSize (120, 20);
    toolbar.resized();
    ASSERT_TRUE (toolbar.getOverflowButton().isVisible());
    ASSERT_FALSE (overflowed->isVisible());

    toolbar.getOverflowButton().triggerClick();
    cmn::AppToolbar::MissingItemsComponent* popup = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        popup = dynamic_cast<cmn::AppToolbar::MissingItemsComponent*> (overflowed->getParentComponent());
        return popup != nullptr && overflowed->isShowing();
    }));
    EXPECT_TRUE (overflowed->isVisible());
    EXPECT_EQ (fits->getParentComponent(), &toolbar);
    EXPECT_EQ (popup->getItemIndices(), std::vector<int> { 1 });

    // Still open after the menu's own watch has looked at the focus a few times, as when a
    // loaded machine holds the test up between opening the menu and looking at it.
    bool watched = false;
    juce::Timer::callAfterDelay (250, [&watched] { watched = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return watched; }));
    EXPECT_TRUE (overflowed->isShowing());
    EXPECT_EQ (overflowed->getParentComponent(), popup);

    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return overflowed->getParentComponent() == &toolbar; }));
    EXPECT_FALSE (overflowed->isVisible());
    EXPECT_EQ (toolbar.getIndexOfChildComponent (overflowed), 1);
}

TEST_F (PanelsOnScreen, ClosingTheToolbarWithItsPopupOpenDeletesTheBorrowedItems)
{
    auto toolbar = std::make_unique<cmn::AppToolbar>();
    window.addAndMakeVisible (*toolbar);
    toolbar->setBounds (10, 10, 60, 28);
    juce::Component::SafePointer<juce::Component> item (toolbar->addItem (new juce::TextButton ("wide")));
    item->setSize (120, 20);
    toolbar->resized();

    toolbar->getOverflowButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return item != nullptr && item->getParentComponent() != toolbar.get() && item->isShowing(); }));

    toolbar.reset();
    EXPECT_EQ (item.getComponent(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::PopupMenu::dismissAllActiveMenus() == false; }));
}

TEST_F (PanelsOnScreen, ExpandAndCollapseAnimateThroughTheSharedAnimator)
{
    for (const int side : { Panel::left, Panel::right, Panel::bottom })
    {
        SCOPED_TRACE (side);
        settings().clear();
        TestDockingPanel panel (&host, twoPages);
        panel.dock (side);
        auto area = host.getLocalBounds();
        panel.layoutInArea (area, panel.thickness);
        const auto expandedBounds = panel.getBounds();
        ASSERT_TRUE (panel.isShowing());
        qor::test::PanelEvents events;
        panel.addListener (&events);

        panel.setPanelState (Panel::collapsed, true, true);
        ASSERT_EQ (events.bounds.size(), 1u);
        const auto target = events.bounds[0].target;
        EXPECT_TRUE (panel.isAnimating());
        EXPECT_TRUE (panel.getPages().getTabbedButtonBar().extrasButtonSuppressed);
        EXPECT_TRUE (Panel::getSharedAnimator()->isAnimating (&panel));

        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! panel.isAnimating(); }));
        EXPECT_EQ (panel.getBounds(), target);
        EXPECT_FALSE (panel.getPages().getTabbedButtonBar().extrasButtonSuppressed);

        panel.setPanelState (Panel::expanded, true, true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return ! panel.isAnimating(); }));
        EXPECT_EQ (panel.getBounds(), expandedBounds);
        panel.removeListener (&events);
    }
}

TEST_F (PanelsOnScreen, OverlapModeCollapsesOnceTheFocusHasLeft)
{
    TestDockingPanel panel (&host, twoPages);
    panel.autoCollapseCheckMs = 20;
    panel.dock (Panel::left);
    auto area = host.getLocalBounds();
    panel.layoutInArea (area, panel.thickness);
    Focusable outside;
    host.addAndMakeVisible (outside);
    outside.setBounds (area.reduced (10));

    // The focus is inside before the checks start.
    panel.getPage (0)->setWantsKeyboardFocus (true);
    panel.getPage (0)->grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.getPage (0)->hasKeyboardFocus (false); }));
    panel.setOverlapMode (true);
    EXPECT_TRUE (panel.isTimerRunning());
    EXPECT_EQ (panel.getTimerInterval(), 20);

    // Focus inside: the check leaves it open.
    panel.runFocusCheck();
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);

    outside.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::collapsed; }));
    EXPECT_FALSE (panel.isTimerRunning());

    // Overlap mode off stops the checks.
    panel.setPanelState (Panel::expanded, false, true);
    EXPECT_TRUE (panel.isTimerRunning());
    panel.setOverlapMode (false);
    EXPECT_FALSE (panel.isTimerRunning());
    panel.runFocusCheck();
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);

    // A tab chosen on the strip of a floating panel opens it with the checks running (far
    // apart now, so that none collapses it again before it is looked at).
    panel.autoCollapseCheckMs = 60000;
    panel.setOverlapMode (true);
    panel.setPanelState (Panel::collapsed, false, true);
    panel.getPages().getTabbedButtonBar().getTabButton (1)->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::expanded; }));
    EXPECT_TRUE (panel.isTimerRunning());
}

TEST_F (PanelsOnScreen, AForeignModalComponentKeepsAFloatingPanelOpen)
{
    // The checks are made by hand here: the timer's own would come far later.
    TestDockingPanel panel (&host, twoPages);
    panel.autoCollapseCheckMs = 60000;
    panel.dock (Panel::right);
    auto area = host.getLocalBounds();
    panel.layoutInArea (area, panel.thickness);
    Focusable outside;
    host.addAndMakeVisible (outside);
    outside.setBounds (area.reduced (10));
    outside.grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return outside.hasKeyboardFocus (false); }));
    panel.setOverlapMode (true);

    {
        // A dialog elsewhere on the desktop.
        juce::Component dialog;
        dialog.setBounds (300, 300, 100, 80);
        dialog.addToDesktop (0);
        dialog.setVisible (true);
        dialog.enterModalState (false);
        ASSERT_TRUE (dialog.isCurrentlyModal (false));
        panel.runFocusCheck();
        EXPECT_EQ (panel.getPanelState(), Panel::expanded);
        dialog.exitModalState (0);
        dialog.removeFromDesktop();
    }
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));

    // The window holding the panel being modal does not count.
    window.enterModalState (false);
    panel.runFocusCheck();
    EXPECT_EQ (panel.getPanelState(), Panel::collapsed);
    window.exitModalState (0);
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST_F (PanelsOnScreen, DelayedRepaintReachesALiveItemAndSkipsADeletedOne)
{
    struct PaintCounter : juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    cmn::AppToolbar toolbar;
    window.addAndMakeVisible (toolbar);
    toolbar.setBounds (10, 10, 200, 28);
    auto* counter = static_cast<PaintCounter*> (toolbar.addItem (new PaintCounter()));
    counter->setSize (40, 20);
    toolbar.resized();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter->paints > 0; }));

    const auto before = counter->paints;
    toolbar.repaintToolbarItemAsync (counter, 10);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter->paints > before; }));

    // Deleted (with its toolbar) before the delay ends: the repaint is dropped.
    auto doomedToolbar = std::make_unique<cmn::AppToolbar>();
    auto* doomed = doomedToolbar->addItem (new juce::Component());
    doomedToolbar->repaintToolbarItemAsync (doomed, 10);
    doomedToolbar.reset();
    bool later = false;
    juce::Timer::callAfterDelay (30, [&later] { later = true; });
    EXPECT_TRUE (pumpMessagesUntil ([&] { return later; }));
}

// Tabbed pages on screen: the real overflow menu, keyboard focus on a page switch and the check
// that shows the current page once the pages first appear.
#include "common/ui/panels/TabbedPages.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pumpMessagesUntil;

// Puts a real window on the desktop, since popup menus and keyboard focus need one. Tests add
// their bar or pages to it and pump messages until the asynchronous effects arrive.
class TabbedPagesOnScreen : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    juce::Component window;
    // The pointers serve for comparison and are not dereferenced, so it does not matter if one of
    // these windows closes during a test.
    juce::Array<juce::Component*> windowsBefore;

    void SetUp() override
    {
        // Taken before the test opens anything, so that a menu can later be told from windows that
        // were already there.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            windowsBefore.add (juce::Desktop::getInstance().getComponent (i));
        window.setBounds (100, 100, 400, 300);
        window.addToDesktop (0);
        window.setVisible (true);
        window.toFront (true);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        // Dismissing a menu finishes through the message loop. Pumping until no modal component is
        // left keeps an open menu from reaching into the next test.
        pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; });
        window.removeFromDesktop();
        LookAndFeelTest::TearDown();
    }

    // A menu is recognised by elimination: the first visible desktop component that is neither the
    // test window nor one from before. Null means that no such window is showing.
    juce::Component* findMenuWindow() const
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent (i); c != &window && ! windowsBefore.contains (c) && c->isVisible())
                return c;
        return nullptr;
    }

    /** Opens the overflow menu with a press on its button and waits for the menu's window. */
    juce::Component* openOverflowMenu (cmn::TabbedPagesBar& bar)
    {
        if (bar.extraTabsButton == nullptr)
            return nullptr;
        qor::test::sendMouseDown (*bar.extraTabsButton, { 2, 2 });
        juce::Component* menu = nullptr;
        // The menu's window appears only after messages have run, and it counts as open once it
        // has a height. On a timeout the last value found is returned, which is null if no window
        // came up.
        pumpMessagesUntil ([&] {
            menu = findMenuWindow();
            return menu != nullptr && menu->getHeight() > 0;
        });
        return menu;
    }
};

struct FocusPage : juce::Component
{
    FocusPage() { setWantsKeyboardFocus (true); }
};

TEST_F (TabbedPagesOnScreen, OverflowMenuChoosesAHiddenTab)
{
    cmn::TabbedPagesBar bar;
    // A scale of 1.0 forbids squeezing, so the five tabs overflow the 180 pixels and some of them
    // must be hidden for the search below.
    bar.minimumScale = 1.0;
    for (const auto* name : { "Amplifier", "Cabinet", "Effects", "Looper", "Recorder" })
        bar.addTab (name);
    bar.setBounds (0, 0, 180, 30);
    window.addAndMakeVisible (bar);

    int firstHidden = 0;
    while (bar.getTabButton (firstHidden)->isVisible())
        ++firstHidden;
    ASSERT_LT (firstHidden, bar.getNumTabs());

    auto* menu = openOverflowMenu (bar);
    ASSERT_NE (menu, nullptr);
    // Below the overflow button it was opened from.
    EXPECT_GE (menu->getScreenY(), bar.extraTabsButton->getScreenBounds().getCentreY());

    // The first item is the first hidden tab.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    // Down highlights the first item and Return chooses it. The result comes back through the
    // message loop, hence the pumping before the tab index is checked.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return bar.currentTabIndex == firstHidden; }));
    EXPECT_TRUE (bar.getTabButton (firstHidden)->isFrontTab());
    window.removeChildComponent (&bar);
}

TEST_F (TabbedPagesOnScreen, MenuOutlivingItsBarDoesNothing)
{
    // Held by pointer so that the bar can be deleted while its menu is still open.
    auto bar = std::make_unique<cmn::TabbedPagesBar>();
    bar->minimumScale = 1.0;
    for (const auto* name : { "Amplifier", "Cabinet", "Effects", "Looper", "Recorder" })
        bar->addTab (name);
    bar->setBounds (0, 0, 180, 30);
    window.addAndMakeVisible (*bar);

    auto* menu = openOverflowMenu (*bar);
    ASSERT_NE (menu, nullptr);
    // An item is highlighted first, so that Return would really choose a tab if the bar were still
    // there.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    bar.reset();
    // The menu may already have closed along with its bar or may still be up; both are fine as
    // long as no menu and no modal state remain in the end.
    if (auto* stillOpen = findMenuWindow())
        stillOpen->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));

    EXPECT_TRUE (pumpMessagesUntil ([&] {
        return findMenuWindow() == nullptr && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    }));
    EXPECT_EQ (window.getNumChildComponents(), 0);
}

TEST_F (TabbedPagesOnScreen, SwitchedPageTakesTheKeyboardFocus)
{
    // Declared before the container and added without handing over ownership: locals are destroyed
    // in reverse order, so the pages outlive it.
    FocusPage amps, cabinets, effects;
    cmn::TabbedPages pages;
    pages.setBounds (0, 0, 400, 300);
    pages.addTab ("Amps", &amps, false);
    pages.addTab ("Cabinets", &cabinets, false);
    pages.addTab ("Effects", &effects, false);
    window.addAndMakeVisible (pages);

    // The first page starts out current, so going 2, 1, 0 makes each step a real switch.
    for (const int index : { 2, 1, 0 })
    {
        auto* page = pages.getTabContentComponent (index);
        pages.setCurrentTabIndex (index);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return page->hasKeyboardFocus (false); })) << index;
        EXPECT_TRUE (page->isShowing()) << index;
    }

    // A click on a tab on screen switches too.
    auto& tab = *pages.tabs->getTabButton (2);
    // The loop ended on page 0, so this click on tab 2 is a change and not a click on the tab
    // already in front.
    qor::test::sendMouseDown (tab, { 5, 5 });
    qor::test::sendMouseUp (tab, { 5, 5 }, { 5, 5 });
    EXPECT_EQ (pages.getCurrentContentComponent(), &effects);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return effects.hasKeyboardFocus (false); }));
    window.removeChildComponent (&pages);
}

TEST_F (TabbedPagesOnScreen, VisibilityCheckerShowsTheCurrentPageOnceOnScreen)
{
    FocusPage amps;
    cmn::TabbedPages pages;
    pages.setBounds (0, 0, 400, 300);
    pages.addTab ("Amps", &amps, false);
    pages.setVisible (true);
    // Showing the container made its page visible as well, so the page is hidden again to leave
    // work for the checker.
    amps.setVisible (false);
    ASSERT_TRUE (pages.visibilityChecker->isTimerRunning());
    // Its first look finds the pages off screen: it then waits without polling.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! pages.visibilityChecker->isTimerRunning(); }));
    ASSERT_FALSE (amps.isVisible());

    // Going on screen changes no visible flag: only the checker can show the page, woken by the
    // change.
    window.addChildComponent (pages);
    ASSERT_TRUE (pages.isShowing());
    ASSERT_FALSE (amps.isVisible());
    // Joining the window restarts the checker's timer; its next look finds the pages on screen,
    // shows the page and stops the timer again.
    EXPECT_TRUE (pages.visibilityChecker->isTimerRunning());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return amps.isVisible(); }));
    EXPECT_FALSE (pages.visibilityChecker->isTimerRunning());
    EXPECT_TRUE (amps.isShowing());
    window.removeChildComponent (&pages);
}
} // namespace

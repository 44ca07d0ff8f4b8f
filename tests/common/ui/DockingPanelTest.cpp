/*
 * Checks a docking panel from docking through collapsing, resizing and painting to destruction,
 * with real child components but no window on screen. Most tests dock a TestDockingPanel, drive it
 * by calls or simulated clicks, then compare its state, its bounds and the stored settings. State,
 * tab and overlap notices are posted, so a test has to pump messages before it reads them, while
 * notices of new bounds arrive during the call. The panels of one test share one settings file and
 * mostly one key, so loops over several cases clear the settings where a stored state would leak
 * into the next case.
 */
#include "common/ui/panels/AppToolbar.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "tests/common/ui/DockingPanelFixture.h"
#include "tests/common/ui/RenderProbe.h"

#include <gtest/gtest.h>

using qor::test::deliverPostedMessages;
using qor::test::DockingPanelTest;
using qor::test::PanelEvents;
using qor::test::TestDockingPanel;
using Panel = cmn::BaseDockingPanel;

namespace
{
const juce::StringArray threePages { "Presets", "Impulses", "Effects" };
// Depth in pixels of the tab strip at the fixture's unit height of 16, which is also the size
// across of a collapsed panel.
constexpr int strip = 28;

/** The size across the side: width of a left or right panel, height of a top or bottom one. */
int sizeAcross (const Panel& panel)
{
    return panel.getSide() == Panel::left || panel.getSide() == Panel::right ? panel.getWidth() : panel.getHeight();
}
} // namespace

TEST_F (DockingPanelTest, PagesFillTheStripDepthWithoutOutlineAndNeverSqueezeTabs)
{
    // Rounding happens twice: 1.7 * 16 = 27.2 gives 27, then 27 + 0.533 gives 28.
    EXPECT_EQ (Panel::getStripThickness(), juce::roundToInt (juce::roundToInt (1.7 * 16) + 0.03333 * 16));
    EXPECT_EQ (Panel::getStripThickness(), strip);

    TestDockingPanel panel (&host, threePages);
    EXPECT_TRUE (panel.isOpaque());
    auto& pages = panel.getPages();
    EXPECT_EQ (pages.tabDepth, strip);
    EXPECT_EQ (pages.outlineThickness, 0);
    // A minimum scale of 1 means that tabs are never shrunk to fit a short bar.
    EXPECT_EQ (pages.getTabbedButtonBar().minimumScale, 1.0);
    EXPECT_EQ (pages.getParentComponent(), &panel);
    EXPECT_TRUE (pages.isVisible());
    // A panel has no state until it is docked.
    EXPECT_EQ (panel.getPanelState(), Panel::noState);
}

TEST_F (DockingPanelTest, AllPanelsShareOneAnimatorThatGoesWithTheLast)
{
    // Holds only if no panel is alive yet, so a panel left over from elsewhere would fail the test
    // here.
    ASSERT_EQ (Panel::getSharedAnimator(), nullptr);
    // Held by pointer so that the last panel can be destroyed before the final check.
    auto first = std::make_unique<TestDockingPanel> (&host, threePages, "first");
    auto* animator = Panel::getSharedAnimator();
    ASSERT_NE (animator, nullptr);
    {
        TestDockingPanel second (&host, threePages, "second");
        EXPECT_EQ (Panel::getSharedAnimator(), animator);
    }
    // The second panel is gone, but the first still keeps the animator alive.
    EXPECT_EQ (Panel::getSharedAnimator(), animator);
    first.reset();
    EXPECT_EQ (Panel::getSharedAnimator(), nullptr);
}

TEST_F (DockingPanelTest, FirstPageAddedIsCurrentAndUnnamedPagesAreRefused)
{
    // With no page names and no docking the panel starts without tabs, so the first one added gets
    // index 0.
    TestDockingPanel panel (&host, {});
    auto* page = new juce::Component();
    EXPECT_EQ (panel.addTab ("Tools", page, true), 0);
    EXPECT_EQ (panel.getPages().getCurrentTabIndex(), 0);
    EXPECT_EQ (panel.getPages().getCurrentContentComponent(), page);
    juce::Component unnamed;
    // The empty name is refused with -1. The page lives on the stack, so false is passed to keep
    // its ownership here.
    EXPECT_EQ (panel.addTab ({}, &unnamed, false), -1);
    EXPECT_EQ (panel.getPages().getNumTabs(), 1);
}

TEST_F (DockingPanelTest, DockRestoresTheSavedStateAndAUsableTab)
{
    // A void state or tab stands for a key that is missing from the settings. The numbers are the
    // stored codes: 1 expanded, 2 hidden, 3 collapsed.
    struct Case { const char* name; juce::var state, tab; int expectedState, expectedTab; };
    // Unknown states fall back to expanded, and a tab outside 0 to 2 falls back to the first. Only
    // a collapsed panel has no tab, so a stored tab 1 with state 3 comes back as -1.
    const std::vector<Case> cases {
        { "nothing saved", {}, {}, Panel::expanded, 0 },
        { "expanded on tab 2", 1, 2, Panel::expanded, 2 },
        { "expanded, tab beyond the tabs", 1, 5, Panel::expanded, 0 },
        { "expanded, no tab", 1, -1, Panel::expanded, 0 },
        { "hidden, no tab", 2, -1, Panel::hidden, 0 },
        { "collapsed keeps no tab", 3, -1, Panel::collapsed, -1 },
        { "collapsed with a tab still has none", 3, 1, Panel::collapsed, -1 },
        { "unknown state 7", 7, 1, Panel::expanded, 1 },
        { "unknown state -3", -3, 1, Panel::expanded, 1 },
        { "damaged text", "abc", "xyz", Panel::expanded, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case stored its own result under the same key, which would otherwise be
        // restored here.
        settings().clear();
        // Writing a void value would not be the same as leaving the key out, so the key is
        // skipped.
        if (! c.state.isVoid())
            settings().setValue ("test.panel.state", c.state);
        if (! c.tab.isVoid())
            settings().setValue ("test.panel.tab", c.tab);

        TestDockingPanel panel (&host, threePages);
        panel.dock (Panel::left);
        EXPECT_EQ (panel.getParentComponent(), &host);
        EXPECT_TRUE (panel.isVisible());
        EXPECT_EQ (panel.getPanelState(), c.expectedState);
        EXPECT_EQ (panel.getPages().getCurrentTabIndex(), c.expectedTab);
        EXPECT_EQ (panel.thickness, TestDockingPanel::defaultThickness);
        // A hidden panel has no size to check, only its state, tab and remembered thickness.
        if (c.expectedState == Panel::collapsed)
        {
            EXPECT_EQ (sizeAcross (panel), strip);
        }
        else if (c.expectedState == Panel::expanded)
        {
            EXPECT_EQ (sizeAcross (panel), TestDockingPanel::defaultThickness);
        }

        // What is stored afterwards is usable as it stands.
        EXPECT_EQ (settings().getIntValue ("test.panel.state"), c.expectedState);
        // The corrected value is written back: a saved tab 5 is stored as 0 after docking.
        EXPECT_EQ (settings().getIntValue ("test.panel.tab"), c.expectedTab);
    }
}

TEST_F (DockingPanelTest, WithoutPersistenceSettingsAreNeitherReadNorWritten)
{
    // Were these values read, the panel would come up collapsed instead of expanded on tab 0.
    settings().setValue ("test.panel.state", 3);
    settings().setValue ("test.panel.tab", 2);
    TestDockingPanel panel (&host, threePages);
    panel.persistState = false;
    panel.dock (Panel::right);
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);
    EXPECT_EQ (panel.getPages().getCurrentTabIndex(), 0);
    // With persistence on, collapsing would store -1 as the tab, so the 2 found below shows that
    // nothing was written.
    panel.setPanelState (Panel::collapsed, false, true);
    EXPECT_EQ (settings().getIntValue ("test.panel.state"), 3);
    EXPECT_EQ (settings().getIntValue ("test.panel.tab"), 2);
}

TEST_F (DockingPanelTest, SettingTheCurrentStateDoesNothing)
{
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::left);
    PanelEvents events;
    panel.addListener (&events);
    // Flushes whatever docking has posted, so that the record starts empty.
    deliverPostedMessages();
    events.clear();

    for (int state : { Panel::expanded, Panel::collapsed, Panel::hidden })
    {
        SCOPED_TRACE (state);
        // The first call brings the panel into the state; its effects are delivered and discarded
        // before the second call is measured.
        panel.setPanelState (state, false, true);
        deliverPostedMessages();
        events.clear();
        // 99 is no state the panel would store, so any write by the repeated call would replace it
        // and show up.
        settings().setValue ("test.panel.state", 99);

        panel.setPanelState (state, false, true);
        deliverPostedMessages();
        EXPECT_TRUE (events.states.empty());
        EXPECT_TRUE (events.bounds.empty());
        EXPECT_EQ (settings().getIntValue ("test.panel.state"), 99);
    }
    panel.removeListener (&events);
}

TEST_F (DockingPanelTest, ChangesAreStoredAndNotifiedAfterwards)
{
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::bottom);
    PanelEvents events;
    panel.addListener (&events);
    deliverPostedMessages();
    events.clear();

    // The tab is stored during the call, while listeners hear of it only once messages are pumped.
    panel.getPages().setCurrentTabIndex (2);
    EXPECT_EQ (settings().getIntValue ("test.panel.tab"), 2);
    EXPECT_TRUE (events.tabs.empty()); // posted, not called at once

    panel.setPanelState (Panel::collapsed, false, true);
    EXPECT_EQ (settings().getIntValue ("test.panel.state"), Panel::collapsed);
    // A collapsed panel has no current tab, so collapsing also changes the tab from 2 to -1.
    EXPECT_EQ (settings().getIntValue ("test.panel.tab"), -1);
    EXPECT_TRUE (events.states.empty());

    deliverPostedMessages();
    // Both tab changes arrive, in the order they were made: the values travel with the messages
    // and are not read on delivery.
    EXPECT_EQ (events.tabs, (std::vector<int> { 2, -1 }));
    EXPECT_EQ (events.states, (std::vector<int> { Panel::collapsed }));

    // Without notify nothing is posted, but the state is still stored.
    events.clear();
    panel.setPanelState (Panel::hidden, false, false);
    deliverPostedMessages();
    EXPECT_TRUE (events.states.empty());
    EXPECT_EQ (settings().getIntValue ("test.panel.state"), Panel::hidden);
    panel.removeListener (&events);
}

TEST_F (DockingPanelTest, TabClicksCollapseAndExpand)
{
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::left);
    auto& bar = panel.getPages().getTabbedButtonBar();
    ASSERT_EQ (bar.currentTabIndex, 0);

    // The current tab collapses the panel.
    bar.getTabButton (0)->triggerClick();
    // triggerClick() only posts the click, so the test pumps messages until its effect shows.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::collapsed; }));
    EXPECT_EQ (bar.currentTabIndex, -1);

    // Any tab of the strip opens the panel on it.
    bar.getTabButton (2)->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::expanded; }));
    EXPECT_EQ (bar.currentTabIndex, 2);
    // The tab index alone would not prove that the page on view was switched too.
    EXPECT_EQ (panel.getPages().getCurrentContentComponent(), panel.getPage (2));
    EXPECT_EQ (panel.getWidth(), TestDockingPanel::defaultThickness);

    // Another tab of an expanded panel only switches the page.
    bar.getTabButton (1)->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return bar.currentTabIndex == 1; }));
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);
}

TEST_F (DockingPanelTest, ExpandButtonOfAPanelWithoutCurrentTabOpensTheFirstTab)
{
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::right);
    // Collapsing clears the current tab, so the expand button has none to return to and must
    // choose one.
    panel.setPanelState (Panel::collapsed, false, true);
    auto& bar = panel.getPages().getTabbedButtonBar();
    ASSERT_NE (bar.expandButton, nullptr);
    ASSERT_TRUE (bar.expandButton->isVisible());

    bar.expandButton->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::expanded; }));
    EXPECT_EQ (bar.currentTabIndex, 0);
    // The expand button belongs to the collapsed strip and disappears as soon as the panel is
    // open.
    EXPECT_FALSE (bar.expandButton->isVisible());

    // The collapse button closes it again.
    ASSERT_NE (bar.collapseButton, nullptr);
    bar.collapseButton->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return panel.getPanelState() == Panel::collapsed; }));
}

// Left and right panels turn their bar vertical when collapsed, both with the tabs at the right;
// top and bottom panels keep theirs horizontal. Expanding brings each of them back to tabs at the
// top.
TEST_F (DockingPanelTest, CollapsingTurnsSideBarsIntoAVerticalStripWithTheExpandButton)
{
    struct Case { int side; int collapsedOrientation; };
    const std::vector<Case> cases { { Panel::left, cmn::TabbedPagesBar::TabsAtRight },
                                    { Panel::right, cmn::TabbedPagesBar::TabsAtRight },
                                    { Panel::top, cmn::TabbedPagesBar::TabsAtTop },
                                    { Panel::bottom, cmn::TabbedPagesBar::TabsAtTop } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        settings().clear();
        TestDockingPanel panel (&host, threePages);
        // No layout runs here, so the panel is given a size by hand before docking sets the one
        // across its side.
        panel.setBounds (0, 0, 300, 300);
        panel.dock (c.side);
        auto& bar = panel.getPages().getTabbedButtonBar();

        panel.setPanelState (Panel::collapsed, false, true);
        EXPECT_EQ (bar.orientation, c.collapsedOrientation);
        EXPECT_EQ (sizeAcross (panel), strip);
        EXPECT_TRUE (bar.expandButton->isVisible());
        if (c.collapsedOrientation == cmn::TabbedPagesBar::TabsAtRight)
        {
            // The bar cannot be wider than the pages. If they leave one pixel of a 28 pixel panel
            // free, both are 27 wide.
            EXPECT_EQ (bar.getWidth(), std::min (strip, panel.getPages().getWidth()));
        }

        panel.setPanelState (Panel::expanded, false, true);
        EXPECT_EQ (bar.orientation, cmn::TabbedPagesBar::TabsAtTop);
        EXPECT_EQ (sizeAcross (panel), TestDockingPanel::defaultThickness);
        EXPECT_FALSE (bar.expandButton->isVisible());
    }
}

TEST_F (DockingPanelTest, BarButtonsCarryTheIconsOfTheirSide)
{
    struct Case { int side, collapseIcon, expandIcon; };
    // Left and right use the same pair of icons with the roles swapped.
    const std::vector<Case> cases { { Panel::left, 158, 159 }, { Panel::right, 159, 158 },
                                    { Panel::top, 62, 0 }, { Panel::bottom, 157, 160 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        TestDockingPanel panel (&host, threePages);
        panel.dock (c.side);
        auto& bar = panel.getPages().getTabbedButtonBar();
        // The casts reach the icon fields of the concrete button class. The assertions below stop
        // the test before a failed cast is dereferenced.
        auto* collapse = dynamic_cast<cmn::SvgDrawableButton*> (bar.collapseButton.get());
        auto* expand = dynamic_cast<cmn::SvgDrawableButton*> (bar.expandButton.get());
        ASSERT_NE (collapse, nullptr);
        ASSERT_NE (expand, nullptr);
        EXPECT_EQ (collapse->resourceIndex, c.collapseIcon);
        EXPECT_EQ (expand->resourceIndex, c.expandIcon);
        for (auto* b : { collapse, expand })
        {
            EXPECT_FLOAT_EQ (b->imageMargin, 0.26f);
            EXPECT_FLOAT_EQ (b->imageOpacity, 1.0f);
            // A click on a bar button must not take the keyboard focus away from where it is.
            EXPECT_FALSE (b->getWantsKeyboardFocus());
            EXPECT_EQ (b->getParentComponent(), &bar);
        }
        EXPECT_EQ (collapse->getTooltip(), "Collapse panel");
        EXPECT_EQ (expand->getTooltip(), "Expand panel");
    }

    // Switched off before docking, the flag leaves the bar without a collapse button.
    TestDockingPanel plain (&host, threePages);
    plain.hasCollapseButtons = false;
    plain.dock (Panel::left);
    EXPECT_EQ (plain.getPages().getTabbedButtonBar().collapseButton, nullptr);
}

// An expanded panel cuts its full size from the area: 200 at the left of 800 leaves 600. A
// collapsed or floating one cuts only the 28 pixel strip and leaves 772, yet its own bounds still
// get the full 200, so it reaches over the remaining area.
TEST_F (DockingPanelTest, LayoutInAreaTakesTheSizeOrOnlyTheStrip)
{
    struct Case { const char* name; int side; bool collapsed; bool overlap; juce::Rectangle<int> bounds, areaAfter; };
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const std::vector<Case> cases {
        { "left", Panel::left, false, false, { 0, 0, 200, 600 }, { 200, 0, 600, 600 } },
        { "right", Panel::right, false, false, { 600, 0, 200, 600 }, { 0, 0, 600, 600 } },
        { "top", Panel::top, false, false, { 0, 0, 800, 200 }, { 0, 200, 800, 400 } },
        { "bottom", Panel::bottom, false, false, { 0, 400, 800, 200 }, { 0, 0, 800, 400 } },
        { "left collapsed", Panel::left, true, false, { 0, 0, 200, 600 }, { strip, 0, 800 - strip, 600 } },
        { "left floating", Panel::left, false, true, { 0, 0, 200, 600 }, { strip, 0, 800 - strip, 600 } },
        { "right floating", Panel::right, false, true, { 600, 0, 200, 600 }, { 0, 0, 800 - strip, 600 } },
        { "bottom collapsed", Panel::bottom, true, false, { 0, 400, 800, 200 }, { 0, 0, 800, 600 - strip } },
        { "top floating", Panel::top, false, true, { 0, 0, 800, 200 }, { 0, strip, 800, 600 - strip } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        settings().clear();
        TestDockingPanel panel (&host, threePages);
        panel.dock (c.side);
        if (c.collapsed)
            panel.setPanelState (Panel::collapsed, false, false);
        panel.setOverlapMode (c.overlap);

        // layoutInArea() shrinks the rectangle it is given, so each case works on a copy.
        auto remaining = area;
        panel.layoutInArea (remaining, 200);
        EXPECT_EQ (panel.getBounds(), c.bounds);
        EXPECT_EQ (remaining, c.areaAfter);
    }

    // Never more than the area, and nothing at all for an invisible panel.
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::left);
    juce::Rectangle<int> narrow (10, 20, 150, 100);
    // Only 150 of the wanted 200 pixels are there. The panel takes them all, and what remains
    // starts at 10 + 150 = 160 with no width.
    panel.layoutInArea (narrow, 200);
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (10, 20, 150, 100));
    EXPECT_EQ (narrow, juce::Rectangle<int> (160, 20, 0, 100));

    panel.setVisible (false);
    // The panel is still docked and expanded; being invisible is enough for it to claim nothing.
    auto untouched = area;
    panel.layoutInArea (untouched, 200);
    EXPECT_EQ (untouched, area);
}

// The edge at the host's border stays put. A right panel from 600 to 800 collapses to x = 600 +
// 200 - 28 = 772, and a bottom one to y = 572, so these sides move as well as shrink.
TEST_F (DockingPanelTest, SizingKeepsTheOuterEdgeAndAnnouncesTheTargetFirst)
{
    struct Case { int side; juce::Rectangle<int> start, collapsed; };
    const std::vector<Case> cases {
        { Panel::left, { 0, 0, 200, 600 }, { 0, 0, strip, 600 } },
        { Panel::right, { 600, 0, 200, 600 }, { 600 + 200 - strip, 0, strip, 600 } },
        { Panel::top, { 0, 0, 800, 200 }, { 0, 0, 800, strip } },
        { Panel::bottom, { 0, 400, 800, 200 }, { 0, 400 + 200 - strip, 800, strip } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        settings().clear();
        TestDockingPanel panel (&host, threePages);
        panel.dock (c.side);
        // The listener is added after this line, so the record holds only the changes of state
        // below.
        panel.setBounds (c.start);
        PanelEvents events;
        panel.addListener (&events);

        panel.setPanelState (Panel::collapsed, true, true); // not showing: at once
        EXPECT_EQ (panel.getBounds(), c.collapsed);
        // No messages are pumped before this check: bounds are announced within the call.
        ASSERT_EQ (events.bounds.size(), 1u);
        EXPECT_EQ (events.bounds[0].target, c.collapsed);
        // The listener noted the panel's bounds while it was being called, and they were still the
        // old ones.
        EXPECT_EQ (events.bounds[0].boundsAtCall, c.start);
        // The notice passes on the request to animate, even though this panel jumps straight to
        // its target.
        EXPECT_TRUE (events.bounds[0].animated);
        EXPECT_FALSE (panel.isAnimating());

        panel.setPanelState (Panel::expanded, false, true);
        EXPECT_EQ (panel.getBounds(), c.start);
        ASSERT_EQ (events.bounds.size(), 2u);
        EXPECT_FALSE (events.bounds[1].animated);
        panel.removeListener (&events);
    }
}

TEST_F (DockingPanelTest, EscapeCollapsesOnlyInOverlapMode)
{
    TestDockingPanel panel (&host, threePages);
    panel.dock (Panel::left);

    // The return value tells whether the key was used; false lets it travel on to the parent
    // components.
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);

    panel.setOverlapMode (true);
    EXPECT_FALSE (panel.keyPressed (juce::KeyPress ('a')));
    EXPECT_EQ (panel.getPanelState(), Panel::expanded);
    // The same key is now consumed and collapses the panel, because it floats over its neighbours.
    EXPECT_TRUE (panel.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (panel.getPanelState(), Panel::collapsed);
}

TEST_F (DockingPanelTest, OverlapModeChangesArePostedAndDroppedWithThePanel)
{
    // Declared outside the block so that it outlives the panel and can still be read after the
    // panel is gone.
    PanelEvents events;
    {
        TestDockingPanel panel (&host, threePages);
        panel.dock (Panel::left);
        panel.addListener (&events);
        panel.setOverlapMode (true);
        panel.setOverlapMode (true); // unchanged: nothing
        EXPECT_TRUE (events.overlaps.empty());
        deliverPostedMessages();
        // Two calls with the same value lead to a single notice.
        EXPECT_EQ (events.overlaps, std::vector<bool> { true });

        panel.setOverlapMode (false);
        EXPECT_TRUE (panel.isOverlapMode() == false);
        // Drops the notice already checked. The one for switching the mode off is still waiting in
        // the queue.
        events.clear();
        panel.setOverlapMode (true);
        panel.setPanelState (Panel::collapsed, false, true);
        panel.getPages().setCurrentTabIndex (1);
    }
    // Four kinds of change were left pending when the panel was destroyed: overlap off, overlap
    // on, collapsed and the new tab. None of them may reach the listener now.
    deliverPostedMessages();
    EXPECT_TRUE (events.overlaps.empty());
    EXPECT_TRUE (events.states.empty());
    EXPECT_TRUE (events.tabs.empty());
}

// The line is two pixels wide on the edge facing the content, and the pages leave only the
// outermost one free. For a left panel 120 wide the line covers x = 118 and 119, while the pages
// end after 118.
TEST_F (DockingPanelTest, PaintsTheInnerEdgeLineAndKeepsItsOuterPixelFreeOfThePages)
{
    struct Case { int side; juce::Rectangle<int> pages, line; };
    const int w = 120, h = 90;
    const std::vector<Case> cases {
        { Panel::left, { 0, 0, w - 1, h }, { w - 2, 0, 2, h } },
        { Panel::right, { 1, 0, w - 1, h }, { 0, 0, 2, h } },
        { Panel::top, { 0, 0, w, h - 1 }, { 0, h - 2, w, 2 } },
        { Panel::bottom, { 0, 1, w, h - 1 }, { 0, 0, w, 2 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.side);
        TestDockingPanel panel (&host, threePages);
        // Keeps each case from restoring what an earlier side has stored.
        panel.persistState = false;
        panel.dock (c.side);
        // Has to follow dock(), which sets the size across the side to the default thickness.
        panel.setBounds (0, 0, w, h);
        EXPECT_EQ (panel.getPages().getBounds(), c.pages);

        // The panel alone: the pages would cover all but the outermost pixel.
        panel.getPages().setVisible (false);
        const auto image = qor::test::renderComponent (panel, "docking-panel-edge");
        const auto frame = [this] (juce::Colour col) { return qor::test::coloursMatch (col, lf->frameColour, 1); };
        // Bounds and count together prove a solid line: for the left panel, 2 * 90 = 180 matching
        // pixels inside a 2 x 90 box leave no gap and no stray pixel elsewhere.
        EXPECT_EQ (qor::test::boundsOfPixels (image, frame), c.line);
        EXPECT_EQ (qor::test::countPixels (image, frame), c.line.getWidth() * c.line.getHeight());
        // The middle lies well away from the line and shows the panel's own background.
        EXPECT_TRUE (qor::test::pixelIs (image, w / 2, h / 2, lf->altPanelColour, 1));
    }
}

TEST_F (DockingPanelTest, ToolbarInsideAnAnimatingPanelHoldsBackItsOverflowButton)
{
    TestDockingPanel panel (&host, {});
    auto* toolbar = new cmn::AppToolbar();
    panel.addTab ("Tools", toolbar, true);
    toolbar->setSize (60, 28);
    auto* item = new juce::Component();
    // At 100 pixels the item cannot fit a toolbar 60 wide, which brings up the overflow button.
    item->setSize (100, 20);
    toolbar->addItem (item);
    ASSERT_TRUE (toolbar->getOverflowButton().isVisible());

    // Set by hand in place of a running animation; the toolbar picks it up from the pages around
    // it.
    panel.getPages().animating = true;
    // Called directly, because the size has not changed and setSize() would not trigger a new
    // layout.
    toolbar->resized();
    EXPECT_FALSE (toolbar->getOverflowButton().isVisible());

    // The button is held back only while the flag is set, and the next layout shows it again.
    panel.getPages().animating = false;
    toolbar->resized();
    EXPECT_TRUE (toolbar->getOverflowButton().isVisible());
}

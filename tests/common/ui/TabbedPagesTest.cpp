// Tab buttons, the tab bar and the page container without a window: layouts and menu contents
// as computations, painting as software renders, clicks as synthetic mouse events.
#include "common/ui/panels/TabbedPages.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using qor::test::LookAndFeelKind;
using qor::test::pixelIs;
using Bar = cmn::TabbedPagesBar;

// Hears the bar on two channels. The listener calls arrive at once and carry index and name, while
// the change messages are asynchronous, are merged while pending, and count when the test
// dispatches them.
struct Recorder : Bar::Listener, juce::ChangeListener
{
    int collapses = 0, expands = 0, changeMessages = 0;
    std::vector<std::pair<int, juce::String>> changes;

    void collapseRequested() override { ++collapses; }
    void expandRequested() override { ++expands; }
    void currentTabChanged (int index, const juce::String& name) override { changes.emplace_back (index, name); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }
};

/** A bar that records what it tells itself. */
struct RecordingBar : Bar
{
    // Filled by the bar's own virtual hooks, so that they can be compared with what an outside
    // listener hears. Popup clicks are seen here and not by the recorder.
    std::vector<std::pair<int, juce::String>> ownChanges, popupClicks;
    void currentTabChanged (int index, const juce::String& name) override { ownChanges.emplace_back (index, name); }
    void popupMenuClickOnTab (int index, const juce::String& name) override { popupClicks.emplace_back (index, name); }
};

// A flat copy of the parts of a menu item that matter, so that whole menus compare as vectors,
// order included.
struct MenuItem
{
    int id;
    juce::String text;
    bool ticked;
    bool operator== (const MenuItem& other) const { return id == other.id && text == other.text && ticked == other.ticked; }
};

// Lists the items in menu order, with separators and submenu contents not expected: the iterator
// does not descend into submenus unless asked to.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isTicked });
    return items;
}

// Lets GoogleTest print readable items when two menus differ.
std::ostream& operator<< (std::ostream& os, const MenuItem& item)
{
    return os << "{" << item.id << ", " << item.text << ", " << item.ticked << "}";
}

// Holds one bar with a recorder attached to both of its channels. The bar has no look-and-feel of
// its own and uses the default that SetUp installs, so measurements through lf match what the bar
// does.
class TabbedPagesFixture : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel* lf = nullptr;
    RecordingBar bar;
    Recorder recorder;

    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Standard);
        bar.addListener (&recorder);
        bar.addChangeListener (&recorder);
    }

    void TearDown() override
    {
        // The recorder is declared after the bar and is therefore destroyed first; it has to be
        // unregistered here, or the bar would be left with pointers to a dead listener.
        bar.removeChangeListener (&recorder);
        bar.removeListener (&recorder);
        LookAndFeelTest::TearDown();
    }

    void fill (juce::StringArray names)
    {
        for (const auto& name : names)
            bar.addTab (name);
        // Adding the first tab selects it and queues a change message. Delivering it now keeps it
        // out of the counts a test starts afterwards.
        bar.dispatchPendingMessages();
    }

    // The text width the length rules are based on, measured apart from the button: trimmed and
    // rounded up to whole pixels.
    int textWidth (const juce::String& text) const
    {
        return (int) std::ceil (lf->baseFont.getStringWidthFloat (text.trim()));
    }

    std::vector<bool> visibleTabs() const
    {
        std::vector<bool> visible;
        for (int i = 0; i < bar.getNumTabs(); ++i)
            visible.push_back (bar.getTabButton (i)->isVisible());
        return visible;
    }

    // The tooltip matters: it becomes the text of the menu entry that replaces the button when the
    // bar has no room for it.
    static std::unique_ptr<juce::Button> makeCollapseButton()
    {
        auto button = std::make_unique<juce::TextButton> ("collapse");
        button->setTooltip ("Hide the panel");
        return button;
    }
};

//==============================================================================
TEST_F (TabbedPagesFixture, AddingSelectsTheFirstTabAndKeepsTheCurrentOne)
{
    // An index of -1 stands for "no current tab", both here and after an out-of-range selection.
    EXPECT_EQ (bar.currentTabIndex, -1);
    EXPECT_EQ (bar.addTab ("Amps"), 0);
    bar.dispatchPendingMessages();
    EXPECT_EQ (bar.currentTabIndex, 0);
    // Selecting the first tab sends one change message, and the listeners hear the index and name
    // directly.
    EXPECT_EQ (recorder.changeMessages, 1);
    ASSERT_EQ (recorder.changes.size(), 1u);
    EXPECT_EQ (recorder.changes[0], std::make_pair (0, juce::String ("Amps")));
    EXPECT_EQ (bar.ownChanges, recorder.changes);

    EXPECT_EQ (bar.addTab ("Cabinets"), 1);
    bar.setCurrentTabIndex (1, false);
    EXPECT_EQ (bar.addTab ("Effects"), 2);
    // Just the first tab selects itself; later ones are appended and leave the selection where it
    // was.
    EXPECT_EQ (bar.currentTabIndex, 1);
    EXPECT_TRUE (bar.getTabButton (1)->isFrontTab());

    // An empty name adds nothing.
    const auto changesBefore = recorder.changes.size();
    EXPECT_EQ (bar.addTab ({}), -1);
    EXPECT_EQ (bar.getNumTabs(), 3);
    EXPECT_EQ (bar.currentTabIndex, 1);
    EXPECT_EQ (recorder.changes.size(), changesBefore);
    for (int i = 0; i < bar.getNumTabs(); ++i)
    {
        // The rejected name left no gap: parent and index of the remaining buttons still match
        // their positions.
        EXPECT_EQ (bar.getTabButton (i)->getParentComponent(), &bar);
        EXPECT_EQ (bar.getTabButton (i)->getIndex(), i);
    }
}

TEST_F (TabbedPagesFixture, SelectingNotifiesEveryTimeAndOutOfRangeSelectsNone)
{
    bar.setSize (600, 30);
    bar.setCollapseButton (makeCollapseButton());
    fill ({ "One", "Two", "Three" });
    EXPECT_TRUE (bar.collapseButton->isVisible());
    // Adding the tabs has already reported a selection, so all records start from zero here.
    recorder.changes.clear();
    recorder.changeMessages = 0;
    bar.ownChanges.clear();

    struct Case
    {
        int index, expected;
        const char* name;
    };
    // The repeated 2 shows that selecting the current tab again still notifies. Both 5 and -3 are
    // out of range and end up as -1 with an empty name.
    for (const auto& c : { Case { 2, 2, "Three" }, Case { 2, 2, "Three" }, Case { 0, 0, "One" }, Case { 5, -1, "" },
                           Case { -3, -1, "" }, Case { 1, 1, "Two" } })
    {
        const auto before = recorder.changes.size();
        bar.setCurrentTabIndex (c.index, true);
        // Dispatched within each round, because pending change messages merge into one; the total
        // of 6 below, one per case, depends on it.
        bar.dispatchPendingMessages();
        EXPECT_EQ (bar.currentTabIndex, c.expected) << c.index;
        ASSERT_EQ (recorder.changes.size(), before + 1) << c.index;
        EXPECT_EQ (recorder.changes.back(), std::make_pair (c.expected, juce::String (c.name)));
        EXPECT_EQ (bar.ownChanges.back(), recorder.changes.back());
        // With an expected index of -1 the comparison is false for all three tabs, so none may be
        // in front.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (bar.getTabButton (i)->isFrontTab(), i == c.expected) << c.index << " tab " << i;
        // Without a current tab there is no page to collapse, so the button is hidden until a tab
        // is selected again.
        EXPECT_EQ (bar.collapseButton->isVisible(), c.expected >= 0) << c.index;
    }
    EXPECT_EQ (recorder.changeMessages, 6);
}

TEST_F (TabbedPagesFixture, ChangeMessageOnlyWhenAsked)
{
    fill ({ "One", "Two" });
    recorder.changeMessages = 0;
    // The second argument decides just about the change message; the tab itself is switched either
    // way.
    bar.setCurrentTabIndex (1, false);
    bar.dispatchPendingMessages();
    EXPECT_EQ (recorder.changeMessages, 0);
    bar.setCurrentTabIndex (0, true);
    bar.dispatchPendingMessages();
    EXPECT_EQ (recorder.changeMessages, 1);
}

TEST_F (TabbedPagesFixture, ClicksSelectCollapseOrAskForTheTabMenu)
{
    bar.setSize (600, 30);
    fill ({ "One", "Two", "Three" });

    struct Case
    {
        int tab;
        juce::ModifierKeys mods;
        int expectedCurrent, collapses, popups;
    };
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // Control with the left button is treated like the right button: it asks for the tab's menu
    // and does not select.
    const auto control = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // The current tab is 0 in each round. A left click on it asks to collapse, a left click on tab
    // 2 selects that tab, and the two menu clicks change nothing, even on a tab behind.
    for (const auto& c : { Case { 0, left, 0, 1, 0 }, Case { 2, left, 2, 0, 0 }, Case { 1, right, 0, 0, 1 },
                           Case { 2, control, 0, 0, 1 } })
    {
        bar.setCurrentTabIndex (0, false);
        bar.dispatchPendingMessages();
        // Assigning a fresh value clears the counts but keeps the object's address, so the
        // recorder stays registered with the bar.
        recorder = {};
        bar.popupClicks.clear();

        auto& button = *bar.getTabButton (c.tab);
        const juce::Point<float> centre (button.getWidth() / 2.0f, button.getHeight() / 2.0f);
        // The call goes through juce::Component, where the mouse handlers are public. Down and up
        // at the same spot make a click.
        static_cast<juce::Component&> (button).mouseDown (qor::test::makeMouseEvent (button, centre, c.mods, centre));
        static_cast<juce::Component&> (button).mouseUp (qor::test::makeMouseEvent (button, centre, c.mods, centre));
        bar.dispatchPendingMessages();

        EXPECT_EQ (bar.currentTabIndex, c.expectedCurrent) << c.tab;
        EXPECT_EQ (recorder.collapses, c.collapses) << c.tab;
        // A change message goes out just when the click selected another tab; the collapse request
        // and the popup clicks send none.
        EXPECT_EQ (recorder.changeMessages, c.expectedCurrent != 0 ? 1 : 0) << c.tab;
        ASSERT_EQ ((int) bar.popupClicks.size(), c.popups) << c.tab;
        if (c.popups > 0)
        {
            EXPECT_EQ (bar.popupClicks[0], std::make_pair (c.tab, button.getButtonText()));
        }
    }
}

TEST_F (TabbedPagesFixture, TabClickHandlerTakesTheClickInstead)
{
    bar.setSize (600, 30);
    fill ({ "One", "Two" });
    recorder = {};

    for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                             juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier) })
    {
        for (int tab : { 0, 1 })
        {
            auto& button = *bar.getTabButton (tab);
            cmn::TabbedPagesButton* clicked = nullptr;
            juce::ModifierKeys seen;
            // The handler writes to locals of this round, so it must not run once the round is
            // over. It is replaced before the same button is clicked again.
            button.onTabClicked = [&] (cmn::TabbedPagesButton& b, const juce::ModifierKeys& m) {
                clicked = &b;
                seen = m;
            };
            static_cast<juce::Component&> (button).mouseDown (qor::test::makeMouseEvent (button, { 5, 5 }, mods, { 5, 5 }));
            static_cast<juce::Component&> (button).mouseUp (qor::test::makeMouseEvent (button, { 5, 5 }, mods, { 5, 5 }));
            EXPECT_EQ (clicked, &button);
            EXPECT_EQ (seen.isRightButtonDown(), mods.isRightButtonDown());
        }
    }
    bar.dispatchPendingMessages();
    // With a handler set, neither the left click on tab 1 selects nor the left click on the
    // current tab 0 collapses, and the right clicks ask for no menu.
    EXPECT_EQ (bar.currentTabIndex, 0);
    EXPECT_EQ (recorder.collapses, 0);
    EXPECT_EQ (recorder.changeMessages, 0);
    EXPECT_TRUE (bar.popupClicks.empty());
}

//==============================================================================
TEST_F (TabbedPagesFixture, BestLengthMatchesTheTabBarOfTheLookAndFeel)
{
    struct Case
    {
        const char* text;
        int depth;
    };
    for (const auto& c : { Case { "  \t", 30 }, Case { "Amps", 30 }, Case { " Amps and cabinets ", 24 },
                           Case { "Recorder settings", 16 }, Case { "An extremely long tab name that never fits at all", 30 } })
    {
        bar.clearTabs();
        fill ({ juce::String ("x") });
        auto& button = *bar.getTabButton (0);
        // The text is set on the button after adding it under a plain name, so that blank text can
        // be measured as well; the bar turns an empty name away.
        button.setButtonText (c.text);
        // One and a half text widths, kept between two and eight depths. At depth 16 the limits
        // are 32 and 128; blank text has width 0 and gets the lower one.
        const auto expected = juce::jlimit (2 * c.depth, 8 * c.depth, 3 * textWidth (c.text) / 2);
        EXPECT_EQ (button.getBestTabLength (c.depth), expected) << c.text;
        EXPECT_GE (button.getBestTabLength (c.depth), 2 * c.depth);
        EXPECT_LE (button.getBestTabLength (c.depth), 8 * c.depth);

        // The stock tab bar asks the look-and-feel, which measures the same way.
        juce::TabbedButtonBar stock (juce::TabbedButtonBar::TabsAtTop);
        // The stock button carries the same raw text, white space included, so both sides have to
        // trim in the same way to agree.
        stock.addTab (c.text, juce::Colours::grey, -1);
        EXPECT_EQ (button.getBestTabLength (c.depth), lf->getTabButtonBestWidth (*stock.getTabButton (0), c.depth));
    }
}

TEST_F (TabbedPagesFixture, ExtraComponentLengthensTheTabAndTakesItsStrip)
{
    using Placement = cmn::TabbedPagesButton::ExtraComponentPlacement;
    using Areas = std::pair<juce::Rectangle<int>, juce::Rectangle<int>>; // extra, text
    // The expected rectangles are functions of the tab's size, because that size depends on the
    // font and is known only once the bar has laid the tab out.
    struct Case
    {
        int orientation;
        Placement placement;
        // For a tab of w x h and a 20 x 10 component.
        std::function<Areas (int, int)> areas;
    };
    // The strip spans the tab's full depth and is as long as the component along the bar. A left
    // bar's text reads upwards, so BeforeText is at the bottom there, at h - 10; on a right bar it
    // is at the top.
    for (const auto& c :
         { Case { Bar::TabsAtTop, Placement::BeforeText, [] (int w, int h) { return Areas ({ 0, 0, 20, h }, { 20, 0, w - 20, h }); } },
           Case { Bar::TabsAtTop, Placement::AfterText, [] (int w, int h) { return Areas ({ w - 20, 0, 20, h }, { 0, 0, w - 20, h }); } },
           Case { Bar::TabsAtBottom, Placement::AfterText, [] (int w, int h) { return Areas ({ w - 20, 0, 20, h }, { 0, 0, w - 20, h }); } },
           Case { Bar::TabsAtLeft, Placement::BeforeText, [] (int w, int h) { return Areas ({ 0, h - 10, w, 10 }, { 0, 0, w, h - 10 }); } },
           Case { Bar::TabsAtLeft, Placement::AfterText, [] (int w, int h) { return Areas ({ 0, 0, w, 10 }, { 0, 10, w, h - 10 }); } },
           Case { Bar::TabsAtRight, Placement::BeforeText, [] (int w, int h) { return Areas ({ 0, 0, w, 10 }, { 0, 10, w, h - 10 }); } },
           Case { Bar::TabsAtRight, Placement::AfterText, [] (int w, int h) { return Areas ({ 0, h - 10, w, 10 }, { 0, 0, w, h - 10 }); } } })
    {
        // Starting without tabs means that the new orientation and size are in place before the
        // next tab is added.
        bar.clearTabs();
        bar.orientation = c.orientation;
        const auto vertical = bar.isVertical();
        // The bar is 1000 long so that the one tab gets its best length without being squeezed.
        bar.setBounds (vertical ? juce::Rectangle<int> (0, 0, 40, 1000) : juce::Rectangle<int> (0, 0, 1000, 40));
        fill ({ "Looper and recorder" });
        auto& button = *bar.getTabButton (0);
        const auto plain = button.getBestTabLength (40);
        // If the best length came within 20 of the limit of eight depths, 320, the limit would cut
        // the component's share and the sums below would not hold.
        ASSERT_LT (plain + 20, 8 * 40);

        auto extra = std::make_unique<juce::Component>();
        extra->setSize (20, 10);
        // Ownership moves to the button in the next step; the plain pointer stays valid as long as
        // the button keeps the component.
        auto* extraComponent = extra.get();
        button.setExtraComponent (std::move (extra), c.placement);

        // The bar makes room for the component.
        EXPECT_EQ (button.getBestTabLength (40), plain + (vertical ? 10 : 20)) << c.orientation;
        // The tab's real size has grown too, so setting the component laid out the bar again
        // without any call from the test.
        EXPECT_EQ (vertical ? button.getHeight() : button.getWidth(), plain + (vertical ? 10 : 20)) << c.orientation;

        const auto expected = c.areas (button.getWidth(), button.getHeight());
        juce::Rectangle<int> extraArea, textArea;
        // Both rectangles are outputs: the strip for the component first, then what is left for
        // the text.
        button.calcAreas (extraArea, textArea);
        EXPECT_EQ (extraArea, expected.first) << c.orientation << " " << (int) c.placement;
        EXPECT_EQ (textArea, expected.second) << c.orientation << " " << (int) c.placement;
        EXPECT_EQ (button.getTextArea(), expected.second);
        // The component has already been placed in its strip and made a child of the button.
        EXPECT_EQ (extraComponent->getBounds(), expected.first);
        EXPECT_EQ (extraComponent->getParentComponent(), &button);
    }
}

//==============================================================================
TEST_F (TabbedPagesFixture, TabsFitAtTheirBestLengthOrSqueezeDownToTheMinimumScale)
{
    fill ({ "Amplifier", "Cabinet", "Effects", "Looper" });
    int total = 0;
    // In the loop below emplace_back returns the element it has just added, so the list and the
    // total grow in one step.
    std::vector<int> best;
    for (int i = 0; i < bar.getNumTabs(); ++i)
        total += best.emplace_back (bar.getTabButton (i)->getBestTabLength (30));

    // Room enough, just enough, and squeezed down to 0.85 and exactly 0.7 of the best lengths.
    for (const int length : { total + 100, total, juce::roundToInt (total * 0.85), (int) std::ceil (total * 0.7) })
    {
        bar.setSize (length, 30);
        // Tabs are not stretched to fill a longer bar: above the total the scale stays 1. With a
        // total of 400, a bar of 340 scales by 0.85.
        const auto scale = length >= total ? 1.0 : (double) length / total;
        EXPECT_EQ (bar.extraTabsButton, nullptr) << length;
        int pos = 0;
        for (int i = 0; i < bar.getNumTabs(); ++i)
        {
            const auto& button = *bar.getTabButton (i);
            EXPECT_TRUE (button.isVisible());
            // Each tab starts where the one before ended and has its own rounded length, for
            // example 100 * 0.85 = 85, so no gaps open up between them.
            EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (pos, 0, juce::roundToInt (best[(size_t) i] * scale), 30))
                << length << " tab " << i;
            EXPECT_GE (button.getWidth(), juce::roundToInt (0.7 * best[(size_t) i]));
            pos = button.getRight();
        }
        // Rounding each length to whole pixels shifts the end by less than one pixel per tab,
        // hence a tolerance of one per tab.
        EXPECT_LE (std::abs (pos - juce::jmin (length, total)), bar.getNumTabs()) << length;
    }
}

TEST_F (TabbedPagesFixture, TabsThatDoNotFitGoToTheOverflowMenu)
{
    fill ({ "Amplifier", "Cabinet", "Effects", "Looper", "Recorder", "Tuner" });
    std::vector<int> best;
    int total = 0;
    for (int i = 0; i < bar.getNumTabs(); ++i)
        total += best.emplace_back (bar.getTabButton (i)->getBestTabLength (30));

    struct Case
    {
        double minimumScale;
        int length;
    };
    // The cases run from one pixel too short with squeezing forbidden, through lengths below what
    // the minimum scale allows, down to a bar of 10 pixels that holds no tab at all.
    for (const auto& c : { Case { 1.0, total - 1 }, Case { 1.0, total / 2 }, Case { 0.7, juce::roundToInt (total * 0.6) },
                           Case { 0.7, total / 3 }, Case { 1.0, 10 }, Case { 0.5, total / 4 } })
    {
        bar.minimumScale = c.minimumScale;
        bar.setSize (c.length, 30);
        ASSERT_NE (bar.extraTabsButton, nullptr) << c.length;
        // The button is a square of 0.7 of the depth, or of the length if that is smaller: 21 on a
        // long bar 30 deep, 7 on the bar that is 10 long.
        const auto side = juce::jmin (juce::roundToInt (0.7 * 30), juce::roundToInt (0.7 * c.length));
        // Half the side and a margin of 4 back from the end: a bar of 200 gives 200 - 10 - 4 =
        // 186, the bar of 10 gives 10 - 3 - 4 = 3.
        const auto centreX = c.length - side / 2 - 4;
        EXPECT_EQ (bar.extraTabsButton->getBounds().getCentre(), juce::Point<int> (centreX, 15)) << c.length;
        EXPECT_EQ (bar.extraTabsButton->getWidth(), side);
        EXPECT_EQ (bar.extraTabsButton->getHeight(), side);
        EXPECT_EQ (bar.extraTabsButton->getTooltip(), "More...");
        EXPECT_TRUE (bar.extraTabsButton->isVisible());

        // The visible tabs are a prefix that starts with the first tab, each at least the
        // minimum scale of its best length; the next tab would not fit before the button.
        const auto visible = visibleTabs();
        // The first tab stays visible even where it does not fit, so the bar does not consist of
        // the overflow button alone.
        ASSERT_TRUE (visible[0]) << c.length;
        int count = 0, sum = 0;
        while (count < (int) visible.size() && visible[(size_t) count])
            sum += best[(size_t) count++];
        for (int i = count; i < (int) visible.size(); ++i)
            EXPECT_FALSE (visible[(size_t) i]) << c.length << " tab " << i;
        ASSERT_LT (count, bar.getNumTabs()) << c.length;
        // The limit is the centre of the overflow button. At the minimum scale the visible tabs
        // plus the next one would run past it, so no tab was hidden without need.
        EXPECT_GT ((sum + best[(size_t) count]) * c.minimumScale, centreX) << c.length;
        // A single visible tab is exempt, since it shows whether it fits or not.
        if (count > 1)
        {
            EXPECT_LE (sum * c.minimumScale, centreX) << c.length;
        }
        for (int i = 0; i < count; ++i)
            EXPECT_GE (bar.getTabButton (i)->getWidth(), juce::roundToInt (c.minimumScale * best[(size_t) i]));

        // The menu offers exactly the hidden tabs.
        std::vector<MenuItem> expected;
        for (int i = count; i < bar.getNumTabs(); ++i)
            expected.push_back ({ i + 1, bar.getTabName (i), i == bar.currentTabIndex });
        EXPECT_EQ (itemsOf (bar.createExtraItemsMenu()), expected) << c.length;
    }

    // Room again: the overflow button goes and every tab shows.
    bar.setSize (total + 50, 30);
    // Growing the bar deletes the overflow button, so any pointer to it from an earlier layout is
    // no longer valid.
    EXPECT_EQ (bar.extraTabsButton, nullptr);
    EXPECT_EQ (visibleTabs(), std::vector<bool> (6, true));
}

TEST_F (TabbedPagesFixture, OverflowButtonSitsAtTheEndOfVerticalBarsAndCanBeSuppressed)
{
    bar.orientation = Bar::TabsAtLeft;
    fill ({ "Amplifier", "Cabinet", "Effects", "Looper", "Recorder", "Tuner" });
    bar.minimumScale = 1.0;
    bar.setSize (24, 150);
    ASSERT_NE (bar.extraTabsButton, nullptr);
    // The smaller extent decides on a vertical bar as well: 0.7 * 24 rounds to 17, which puts the
    // centre at 150 - 8 - 4 = 138.
    const auto side = juce::jmin (juce::roundToInt (0.7 * 150), juce::roundToInt (0.7 * 24));
    EXPECT_EQ (bar.extraTabsButton->getBounds().getCentre(), juce::Point<int> (12, 150 - side / 2 - 4));
    EXPECT_EQ (bar.extraTabsButton->getWidth(), side);
    // The first tab may reach under the button, so the button has to stay above the tabs.
    EXPECT_TRUE (bar.extraTabsButton->isAlwaysOnTop());
    EXPECT_FALSE (bar.getTabButton (5)->isVisible());

    bar.extrasButtonSuppressed = true;
    // Setting the flag alone does not lay out the bar; the call applies it.
    bar.resized();
    EXPECT_EQ (bar.extraTabsButton, nullptr);
    // With the button suppressed there is no way to reach a hidden tab, so all of them stay
    // visible and follow one another without gaps.
    EXPECT_EQ (visibleTabs(), std::vector<bool> (6, true));
    for (int i = 1; i < bar.getNumTabs(); ++i)
        EXPECT_EQ (bar.getTabButton (i)->getY(), bar.getTabButton (i - 1)->getBottom());
}

TEST_F (TabbedPagesFixture, OverflowMenuTicksTheCurrentTabAndEndsWithTheCollapseEntry)
{
    bar.setCollapseButton (makeCollapseButton());
    fill ({ "Amplifier", "Cabinet", "Effects", "Looper", "Recorder", "Tuner" });
    bar.minimumScale = 1.0;
    bar.setSize (200, 30);
    ASSERT_NE (bar.extraTabsButton, nullptr);
    // The bar overflows, which leaves no room for the collapse button. It is hidden, and its
    // action moves into the menu.
    EXPECT_FALSE (bar.collapseButton->isVisible());

    int firstHidden = 0;
    while (bar.getTabButton (firstHidden)->isVisible())
        ++firstHidden;
    ASSERT_GT (firstHidden, 0);
    // Selecting a hidden tab leaves it hidden; the menu marks it with a tick instead.
    bar.setCurrentTabIndex (firstHidden, false);
    bar.setSize (200, 30);
    std::vector<MenuItem> expected;
    for (int i = 0; i < 6; ++i)
        if (! bar.getTabButton (i)->isVisible())
            expected.push_back ({ i + 1, bar.getTabName (i), i == firstHidden });
    // The collapse entry comes last and its ID follows those of the six tabs. Its text is the
    // collapse button's tooltip.
    expected.push_back ({ 7, "Hide the panel", false });
    EXPECT_EQ (itemsOf (bar.createExtraItemsMenu()), expected);
    // Makes sure that the selected tab is still among the hidden ones, so that the comparison
    // above really covered a ticked item.
    EXPECT_TRUE (std::any_of (expected.begin(), expected.end(), [] (const MenuItem& m) { return m.ticked; }));

    // No current tab: no collapse entry.
    bar.setCurrentTabIndex (-1, false);
    const auto items = itemsOf (bar.createExtraItemsMenu());
    EXPECT_TRUE (std::none_of (items.begin(), items.end(), [] (const MenuItem& m) { return m.id == 7; }));
}

TEST_F (TabbedPagesFixture, OverflowMenuResultSelectsOrCollapses)
{
    fill ({ "One", "Two", "Three" });
    struct Case
    {
        int result, expectedCurrent, collapses;
    };
    // Results 1 to 3 select tab result - 1. Zero and below change nothing, and anything above the
    // number of tabs, here 4 and 99, asks to collapse.
    for (const auto& c : { Case { 0, 0, 0 }, Case { -1, 0, 0 }, Case { 1, 0, 0 }, Case { 3, 2, 0 }, Case { 2, 1, 0 },
                           Case { 4, 0, 1 }, Case { 99, 0, 1 } })
    {
        bar.setCurrentTabIndex (0, false);
        bar.dispatchPendingMessages();
        recorder = {};
        bar.handleExtraItemsMenuResult (c.result);
        bar.dispatchPendingMessages();
        EXPECT_EQ (bar.currentTabIndex, c.expectedCurrent) << c.result;
        EXPECT_EQ (recorder.collapses, c.collapses) << c.result;
        // Choosing the current tab from the menu, result 1, still notifies, whereas a left click
        // on that tab asks to collapse.
        EXPECT_EQ (recorder.changeMessages, c.result >= 1 && c.result <= 3 ? 1 : 0) << c.result;
        EXPECT_EQ (recorder.changes.size(), c.result >= 1 && c.result <= 3 ? 1u : 0u) << c.result;
    }
}

/** A look-and-feel whose overflow button is a text button, to tell its buttons apart. */
struct TextExtrasLookAndFeel : juce::LookAndFeel_V4
{
    // The caller takes ownership of the returned button.
    juce::Button* createTabBarExtrasButton() override { return new juce::TextButton ("more"); }
};

TEST_F (TabbedPagesFixture, LookAndFeelChangeReplacesTheOverflowButton)
{
    fill ({ "Amplifier", "Cabinet", "Effects", "Looper" });
    bar.setSize (150, 30);
    ASSERT_NE (bar.extraTabsButton, nullptr);
    EXPECT_EQ (dynamic_cast<juce::TextButton*> (bar.extraTabsButton.get()), nullptr);

    // A local that is destroyed before the fixture's bar, so the bar has to be detached from it
    // before the test ends.
    TextExtrasLookAndFeel textExtras;
    bar.setLookAndFeel (&textExtras);
    ASSERT_NE (bar.extraTabsButton, nullptr);
    // The text button can come just from the new look-and-feel, so its type proves that the bar
    // has asked for a new button and dropped the old one.
    EXPECT_NE (dynamic_cast<juce::TextButton*> (bar.extraTabsButton.get()), nullptr);
    EXPECT_EQ (bar.extraTabsButton->getParentComponent(), &bar);
    // The tooltip is the same with both look-and-feels; it is the bar that sets it, as it does not
    // appear in the override above.
    EXPECT_EQ (bar.extraTabsButton->getTooltip(), "More...");
    bar.setLookAndFeel (nullptr);
    // Returning to the default look-and-feel replaces the button once more, so the one from the
    // local object is gone before that object is.
    EXPECT_EQ (dynamic_cast<juce::TextButton*> (bar.extraTabsButton.get()), nullptr);
}

//==============================================================================
TEST_F (TabbedPagesFixture, CollapseButtonTakesTheLastSquareAndExpandSitsAThirdBeforeTheEnd)
{
    struct Case
    {
        int orientation, width, height;
        juce::Rectangle<int> collapse, expand;
    };
    // The collapse square starts one depth before the end, the expand square a further third of
    // the depth back: on a 600 x 30 bar 570 and 570 - 10 = 560. The third rounds down, so a depth
    // of 28 gives 372 - 9 = 363.
    for (const auto& c : { Case { Bar::TabsAtTop, 600, 30, { 570, 0, 30, 30 }, { 560, 0, 30, 30 } },
                           Case { Bar::TabsAtBottom, 500, 24, { 476, 0, 24, 24 }, { 468, 0, 24, 24 } },
                           Case { Bar::TabsAtLeft, 30, 600, { 0, 570, 30, 30 }, { 0, 560, 30, 30 } },
                           Case { Bar::TabsAtRight, 28, 400, { 0, 372, 28, 28 }, { 0, 363, 28, 28 } } })
    {
        // Each case gets a bar of its own, so buttons and listeners from the previous case cannot
        // take part.
        RecordingBar b;
        Recorder r;
        b.addListener (&r);
        b.orientation = c.orientation;
        b.setCollapseButton (makeCollapseButton());
        auto expand = std::make_unique<juce::TextButton> ("expand");
        expand->setVisible (true);
        b.setExpandButton (std::move (expand));
        b.setSize (c.width, c.height);
        // The button stays hidden although its place is free, because there is no current tab yet;
        // adding the first tab shows it without a resize.
        EXPECT_FALSE (b.collapseButton->isVisible()) << "no tab yet";
        b.addTab ("Amps");
        b.addTab ("Cabinets");
        EXPECT_TRUE (b.collapseButton->isVisible()) << c.orientation;
        EXPECT_EQ (b.collapseButton->getBounds(), c.collapse) << c.orientation;
        EXPECT_EQ (b.expandButton->getBounds(), c.expand) << c.orientation;

        // The two squares overlap, so the clicks are addressed to each button directly.
        qor::test::sendMouseDown (*b.collapseButton, { 3, 3 });
        qor::test::sendMouseUp (*b.collapseButton, { 3, 3 }, { 3, 3 });
        qor::test::sendMouseDown (*b.expandButton, { 3, 3 });
        qor::test::sendMouseUp (*b.expandButton, { 3, 3 }, { 3, 3 });
        EXPECT_EQ (r.collapses, 1);
        EXPECT_EQ (r.expands, 1);
        // The recorder is declared after the bar and destroyed before it, so it has to be
        // unregistered first.
        b.removeListener (&r);
    }
}

TEST_F (TabbedPagesFixture, CollapseButtonNeedsRoomForItsSquare)
{
    bar.setCollapseButton (makeCollapseButton());
    fill ({ "Amplifier", "Cabinet" });
    const auto tabsLength = bar.getTabButton (0)->getBestTabLength (30) + bar.getTabButton (1)->getBestTabLength (30);

    // Exactly enough for both tabs at their best length and a collapse square as wide as the bar
    // is deep.
    bar.setSize (tabsLength + 30, 30);
    EXPECT_TRUE (bar.collapseButton->isVisible());
    EXPECT_EQ (bar.extraTabsButton, nullptr);
    EXPECT_LE (bar.getTabButton (1)->getRight(), bar.collapseButton->getX());

    // Squeezed, the tabs and the square still share the bar without an overflow.
    bar.setSize (tabsLength, 30);
    EXPECT_TRUE (bar.collapseButton->isVisible());
    EXPECT_EQ (bar.extraTabsButton, nullptr);
    // The square keeps its size, and the tabs are squeezed into the tabsLength - 30 that remains.
    EXPECT_EQ (bar.collapseButton->getBounds(), juce::Rectangle<int> (tabsLength - 30, 0, 30, 30));
    EXPECT_LT (bar.getTabButton (1)->getRight(), tabsLength);

    bar.minimumScale = 1.0;
    // With squeezing forbidden the same size no longer holds everything. The size has not changed,
    // so the layout has to be asked for.
    bar.resized();
    EXPECT_FALSE (bar.collapseButton->isVisible());
    EXPECT_NE (bar.extraTabsButton, nullptr);
    const auto items = itemsOf (bar.createExtraItemsMenu());
    ASSERT_FALSE (items.empty());
    // Two tabs take the IDs 1 and 2, which makes the collapse entry 3.
    EXPECT_EQ (items.back(), (MenuItem { 3, "Hide the panel", false }));
}

//==============================================================================
class TabPainting : public TabbedPagesFixture
{
protected:
    // Rebuilds the bar with three tabs and renders the one at index while front is the current
    // tab. References to buttons from before the call are dead afterwards; buttons fetched after
    // it can be used for further drawing.
    juce::Image renderTab (int orientation, int index, int front)
    {
        bar.clearTabs();
        bar.orientation = orientation;
        fill ({ "Amps", "Cabinets", "Effects" });
        if (bar.isVertical())
            bar.setSize (40, 600);
        else
            bar.setSize (600, 40);
        bar.setCurrentTabIndex (front, false);
        return qor::test::renderComponent (*bar.getTabButton (index),
                                           "tab-" + juce::String (orientation) + "-" + juce::String (index));
    }

    // The bounds of the pixels that match the accent exactly; antialiased or blended ones do not
    // count. The rectangle is empty when there are none.
    juce::Rectangle<int> accentBounds (const juce::Image& image) const
    {
        const auto accent = lf->accentColour;
        return qor::test::boundsOfPixels (image, [accent] (juce::Colour c) { return c == accent; });
    }
};

TEST_F (TabPainting, FrontTabHasItsAccentOnTheOuterEdge)
{
    struct Case
    {
        int orientation, index;
        // The accent relative to the tab's size w x h.
        std::function<juce::Rectangle<int> (int, int)> accent;
    };
    // On a top bar the accent fills rows 1 to 3 between the separators. The first tab has no
    // separator on its left, so its accent starts at 0 and is w - 1 wide. Vertical bars have a
    // strip 5 wide over the tab's full height, on the side next to the pages.
    for (const auto& c : { Case { Bar::TabsAtTop, 1, [] (int w, int) { return juce::Rectangle<int> (1, 1, w - 2, 3); } },
                           Case { Bar::TabsAtTop, 0, [] (int w, int) { return juce::Rectangle<int> (0, 1, w - 1, 3); } },
                           Case { Bar::TabsAtBottom, 1, [] (int w, int h) { return juce::Rectangle<int> (1, h - 4, w - 2, 3); } },
                           Case { Bar::TabsAtLeft, 1, [] (int w, int h) { return juce::Rectangle<int> (w - 5, 0, 5, h); } },
                           Case { Bar::TabsAtRight, 2, [] (int, int h) { return juce::Rectangle<int> (0, 0, 5, h); } } })
    {
        const auto image = renderTab (c.orientation, c.index, c.index);
        const auto w = image.getWidth(), h = image.getHeight();
        EXPECT_EQ (accentBounds (image), c.accent (w, h)) << c.orientation << " " << c.index;

        const auto horizontal = c.orientation == Bar::TabsAtTop || c.orientation == Bar::TabsAtBottom;
        // A row away from the accent: near the bottom of a top bar's tab, near the top of a bottom
        // bar's.
        const auto middleY = c.orientation == Bar::TabsAtTop ? h - 5 : 5;
        if (horizontal)
        {
            // Separators on both sides, none left of the first tab.
            EXPECT_TRUE (pixelIs (image, w - 1, middleY, lf->frameColour));
            EXPECT_TRUE (pixelIs (image, 0, middleY, c.index == 0 ? lf->panelColour : lf->frameColour));
            EXPECT_TRUE (pixelIs (image, 2, middleY, lf->panelColour));
        }
        else
        {
            // The column on the side opposite the accent, where the plain panel colour has to
            // reach into both corners.
            const auto innerX = c.orientation == Bar::TabsAtLeft ? 1 : w - 2;
            EXPECT_TRUE (pixelIs (image, innerX, 1, lf->panelColour));
            EXPECT_TRUE (pixelIs (image, innerX, h - 2, lf->panelColour));
        }

        // A tab behind has no accent.
        const auto back = renderTab (c.orientation, (c.index + 1) % 3, c.index);
        EXPECT_TRUE (accentBounds (back).isEmpty()) << c.orientation;
    }
}

TEST_F (TabPainting, BackTabsLightUpUnderTheMouseAndWhenPressed)
{
    struct Case
    {
        juce::Button::ButtonState state;
        juce::Colour cmn::BaseLookAndFeel::*colour;
    };
    for (const auto& c : { Case { juce::Button::buttonNormal, &cmn::BaseLookAndFeel::altPanelColour },
                           Case { juce::Button::buttonOver, &cmn::BaseLookAndFeel::buttonOverColour },
                           Case { juce::Button::buttonDown, &cmn::BaseLookAndFeel::buttonDownColour } })
    {
        // Called for the bar it sets up, with tab 0 in front; its image is not needed.
        renderTab (Bar::TabsAtTop, 0, 0);
        auto& button = *bar.getTabButton (1);
        // The state is forced on the button, so no mouse position is involved.
        button.setState (c.state);
        const auto image = qor::test::renderComponent (button);
        EXPECT_TRUE (pixelIs (image, 1, 1, (*lf).*(c.colour))) << (int) c.state;
        // Opposite corners show the same colour, so the fill reaches across the whole tab without
        // separators.
        EXPECT_TRUE (pixelIs (image, image.getWidth() - 1, image.getHeight() - 1, (*lf).*(c.colour))) << (int) c.state;
    }

    // The front tab keeps the panel colour whatever the mouse does.
    auto& front = *bar.getTabButton (0);
    // A pressed state would give a back tab the button-down colour; the front tab ignores it.
    front.setState (juce::Button::buttonDown);
    EXPECT_TRUE (pixelIs (qor::test::renderComponent (front), 5, 20, lf->panelColour));
}

TEST_F (TabPainting, TextAlphaFollowsFrontMouseAndEnablement)
{
    renderTab (Bar::TabsAtTop, 0, 0);
    // Draws the text alone, without the tab's background, and returns the strongest alpha found.
    // That is the text's opacity, since pixels at glyph edges are weaker.
    const auto textAlpha = [this] (int index, bool over, bool down) {
        auto& button = *bar.getTabButton (index);
        const auto image = qor::test::renderDrawing (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            button.drawTabButtonText (g, button.getTextArea().toFloat(), over, down);
        });
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        return alpha;
    };

    const auto full = textAlpha (0, false, false);
    // The front tab's text is drawn with the text colour as it is, so the colour's own alpha is
    // the reference for the ratios that follow.
    const auto textAlphaOfColour = (int) lf->textColour.getAlpha();
    ASSERT_GT (full, 0);
    EXPECT_NEAR (full, textAlphaOfColour, 2);
    EXPECT_EQ (textAlpha (1, true, false), full);
    EXPECT_EQ (textAlpha (1, false, true), full);
    EXPECT_NEAR (textAlpha (1, false, false), full * 0.6, 2.0);
    // Disabling the bar also disables its buttons, since a component counts as enabled only if its
    // parents are.
    bar.setEnabled (false);
    EXPECT_NEAR (textAlpha (0, false, false), full * 0.5, 2.0);
    // Once disabled, the factor is 0.5 for front and back tabs alike, and the mouse no longer
    // raises it.
    EXPECT_NEAR (textAlpha (1, true, true), full * 0.5, 2.0);
}

TEST_F (TabPainting, VerticalBarsTurnTheText)
{
    // The heavy letters start the text, so the ink leans towards where reading starts.
    struct Case
    {
        int orientation;
        int signX, signY;
    };
    // Y grows downwards, so a sign of 1 on the left bar means that the text starts at the bottom
    // and reads upwards, and -1 on the right bar that it starts at the top.
    for (const auto& c : { Case { Bar::TabsAtTop, -1, 0 }, Case { Bar::TabsAtLeft, 0, 1 }, Case { Bar::TabsAtRight, 0, -1 } })
    {
        bar.clearTabs();
        bar.orientation = c.orientation;
        fill ({ "WWWWW.........." });
        if (bar.isVertical())
            bar.setSize (40, 600);
        else
            bar.setSize (600, 40);
        auto& button = *bar.getTabButton (0);
        const auto image = qor::test::renderDrawing (button.getWidth(), button.getHeight(), [&] (juce::Graphics& g) {
            button.drawTabButtonText (g, button.getTextArea().toFloat(), false, false);
        });
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto a = (double) image.getPixelAt (x, y).getAlpha();
                sum += a;
                // Weighting by alpha at the pixel centres gives the centre of the ink in the same
                // coordinates as the image size halved below.
                sx += a * (x + 0.5);
                sy += a * (y + 0.5);
            }
        // Stops before a division by zero if nothing was drawn.
        ASSERT_GT (sum, 0.0);
        const auto dx = sx / sum - image.getWidth() / 2.0;
        const auto dy = sy / sum - image.getHeight() / 2.0;
        if (c.signX != 0)
        {
            // The sign makes a shift towards the expected start positive, and 2 pixels keep
            // rounding from passing as a shift.
            EXPECT_GT (dx * c.signX, 2.0) << c.orientation;
        }
        if (c.signY != 0)
        {
            EXPECT_GT (dy * c.signY, 2.0) << c.orientation;
        }
        // The text runs along the bar: its ink is longer along than across.
        const auto ink = qor::test::boundsOfPixels (image, [] (juce::Colour col) { return col.getAlpha() > 0; });
        // This catches text that was moved but not turned, whose ink would be wider than high on a
        // vertical bar.
        EXPECT_GT (bar.isVertical() ? ink.getHeight() : ink.getWidth(), 3 * (bar.isVertical() ? ink.getWidth() : ink.getHeight()));
    }
}

TEST_F (TabPainting, BarDrawsItsEdgeTowardsThePages)
{
    struct Case
    {
        int orientation, width, height;
        juce::Rectangle<int> line;
    };
    for (const auto& c : { Case { Bar::TabsAtTop, 200, 30, { 0, 29, 200, 1 } }, Case { Bar::TabsAtBottom, 200, 30, { 0, 0, 200, 1 } },
                           Case { Bar::TabsAtLeft, 30, 200, { 29, 0, 1, 200 } }, Case { Bar::TabsAtRight, 30, 200, { 0, 0, 1, 200 } } })
    {
        // Without tabs the line towards the pages is all that the bar paints.
        bar.clearTabs();
        bar.orientation = c.orientation;
        bar.setSize (c.width, c.height);
        const auto image = qor::test::renderComponent (bar);
        const auto frame = lf->frameColour;
        // The bounds cover all frame-coloured pixels, so one outside the expected line would widen
        // the rectangle and fail. For a top bar 30 deep the line is row 29.
        EXPECT_EQ (qor::test::boundsOfPixels (image, [frame] (juce::Colour col) { return col == frame; }), c.line)
            << c.orientation;
    }
}

TEST_F (TabbedPagesFixture, HitTestCoversTheTabAndItsShapeTheOverhang)
{
    fill ({ "Amps" });
    bar.setSize (400, 30);
    auto& button = *bar.getTabButton (0);
    const auto w = button.getWidth();
    struct Case
    {
        int x, y;
        bool hit;
    };
    // The tab's own rectangle ends at w - 1 and 29. Below it the overhang widens downwards: 2
    // pixels past the side is a hit at y = 33 but not at y = 31. There is no overhang at the sides
    // above y = 30, nor at the top.
    for (const auto& c : { Case { 0, 0, true }, Case { w - 1, 29, true }, Case { w / 2, 15, true }, Case { -1, 15, false },
                           Case { w, 15, false }, Case { w / 2, -1, false }, Case { w + 2, 33, true }, Case { w + 2, 31, false }, Case { w + 5, 30, false } })
        EXPECT_EQ (button.hitTest (c.x, c.y), c.hit) << c.x << "," << c.y;

    juce::Path shape;
    button.createTabButtonShape (shape, false, false);
    // Four pixels on the left, right and bottom: the width is w + 8 starting at -4, and the height
    // 30 + 4.
    EXPECT_EQ (shape.getBounds(), juce::Rectangle<float> (-4.0f, 0.0f, (float) w + 8.0f, 34.0f));
}

//==============================================================================
/** A page that counts the look-and-feel changes it hears. */
struct Page : juce::Component
{
    int lookAndFeelChanges = 0;
    void lookAndFeelChanged() override { ++lookAndFeelChanges; }
};

// Records the calls of the container's own hook, which it makes when the selection in its bar
// changes.
struct RecordingPages : cmn::TabbedPages
{
    std::vector<std::pair<int, juce::String>> changes;
    void currentTabChanged (int index, const juce::String& name) override { changes.emplace_back (index, name); }
};

// The pages are members, so they outlive the containers that the tests create as locals and add
// them to without ownership.
class Pages : public TabbedPagesFixture
{
protected:
    Page amps, cabinets, effects;
};

TEST_F (Pages, PageAndBarRectanglesInEveryOrientation)
{
    struct Case
    {
        int orientation, width, height, outline, indent;
        juce::Rectangle<int> bar, page;
    };
    // The side at the bar has no outline, just the indent; the others have both. Outline 2 and
    // indent 3 under a top bar 30 deep give x = 5, y = 33, width 300 - 10 and height 200 - 33 - 5
    // = 162. A container smaller than the bar's depth clips the bar and leaves a page of size 0,
    // not a negative one. An unknown orientation such as 7 has no bar.
    for (const auto& c : { Case { Bar::TabsAtTop, 300, 200, 1, 0, { 0, 0, 300, 30 }, { 1, 30, 298, 169 } },
                           Case { Bar::TabsAtBottom, 300, 200, 1, 0, { 0, 170, 300, 30 }, { 1, 1, 298, 169 } },
                           Case { Bar::TabsAtLeft, 300, 200, 1, 0, { 0, 0, 30, 200 }, { 30, 1, 269, 198 } },
                           Case { Bar::TabsAtRight, 300, 200, 1, 0, { 270, 0, 30, 200 }, { 1, 1, 269, 198 } },
                           Case { Bar::TabsAtTop, 300, 200, 2, 3, { 0, 0, 300, 30 }, { 5, 33, 290, 162 } },
                           Case { Bar::TabsAtLeft, 300, 200, 0, 4, { 0, 0, 30, 200 }, { 34, 4, 262, 192 } },
                           Case { Bar::TabsAtBottom, 300, 200, 2, 3, { 0, 170, 300, 30 }, { 5, 5, 290, 162 } },
                           Case { Bar::TabsAtRight, 300, 200, 1, 2, { 270, 0, 30, 200 }, { 3, 3, 265, 194 } },
                           Case { Bar::TabsAtRight, 20, 100, 1, 0, { 0, 0, 20, 100 }, { 1, 1, 0, 98 } },
                           Case { Bar::TabsAtBottom, 300, 25, 1, 0, { 0, 0, 300, 25 }, { 1, 1, 298, 0 } },
                           Case { 7, 300, 200, 1, 2, { 0, 0, 0, 0 }, { 3, 3, 294, 194 } } })
    {
        RecordingPages pages;
        // Orientation, outline and indent are plain fields that do not lay anything out; setting
        // the bounds afterwards applies them.
        pages.tabs->orientation = c.orientation;
        pages.outlineThickness = c.outline;
        pages.edgeIndent = c.indent;
        pages.addTab ("Amps", &amps, false);
        pages.addTab ("Cabinets", &cabinets, false);
        pages.setBounds (0, 0, c.width, c.height);

        EXPECT_EQ (pages.tabs->getBounds(), c.bar) << c.orientation << " " << c.width << "x" << c.height;
        EXPECT_EQ (amps.getBounds(), c.page) << c.orientation << " " << c.width << "x" << c.height;
        // The second page is not a child at this point but is sized too, so it already fits when
        // it is switched in.
        EXPECT_EQ (cabinets.getBounds(), c.page) << c.orientation;
        // A page without area is hidden, as in the two cases with a container that is too small.
        EXPECT_EQ (amps.isVisible(), ! c.page.isEmpty()) << c.orientation;
    }
}

TEST_F (Pages, OnlyTheCurrentPageIsAChild)
{
    RecordingPages pages;
    pages.setBounds (0, 0, 400, 300);
    EXPECT_EQ (pages.addTab ("Amps", &amps, false), 0);
    EXPECT_EQ (pages.addTab ("Cabinets", &cabinets, false), 1);
    EXPECT_EQ (pages.addTab ({}, &effects, false), -1);
    EXPECT_EQ (pages.addTab ("Effects", &effects, false), 2);
    // The rejected name stored no page either, so the list of pages and the tabs keep the same
    // indices.
    EXPECT_EQ (pages.contentComponents.size(), 3u);

    EXPECT_EQ (amps.getParentComponent(), &pages);
    EXPECT_TRUE (amps.isVisible());
    // Pages that are not current are held by pointer but have no parent.
    EXPECT_EQ (cabinets.getParentComponent(), nullptr);
    EXPECT_EQ (effects.getParentComponent(), nullptr);
    ASSERT_FALSE (pages.changes.empty());
    EXPECT_EQ (pages.changes.back(), std::make_pair (0, juce::String ("Amps")));

    struct Case
    {
        int index;
        Page* shown;
        const char* name;
    };
    // Index 9 is out of range and takes the shown page away without putting another in its place;
    // the case after it shows that a page can be brought back from there.
    for (const auto& c : { Case { 2, &effects, "Effects" }, Case { 1, &cabinets, "Cabinets" }, Case { 1, &cabinets, "Cabinets" },
                           Case { 9, nullptr, "" }, Case { 0, &amps, "Amps" } })
    {
        pages.setCurrentTabIndex (c.index);
        EXPECT_EQ (pages.getCurrentContentComponent(), c.shown) << c.index;
        EXPECT_EQ (pages.changes.back(), std::make_pair (c.shown == nullptr ? -1 : c.index, juce::String (c.name)));
        for (Page* page : { &amps, &cabinets, &effects })
        {
            // Checked for all three pages after each switch, so a page left behind by the previous
            // selection would be found.
            EXPECT_EQ (page->getParentComponent() == &pages, page == c.shown) << c.index;
            if (page != c.shown)
            {
                EXPECT_FALSE (page->isVisible()) << c.index;
            }
        }
        if (c.shown != nullptr)
        {
            EXPECT_TRUE (c.shown->isVisible());
            // The last child is the frontmost one, so the page lies above the bar.
            EXPECT_EQ (pages.getIndexOfChildComponent (c.shown), pages.getNumChildComponents() - 1);
        }
    }

    // Showing and hiding the pages sets every page's visible flag to theirs.
    pages.setVisible (true);
    // This includes the two pages that are not children at this point and could not inherit
    // anything from the container.
    for (Page* page : { &amps, &cabinets, &effects })
        EXPECT_TRUE (page->isVisible());
    pages.setVisible (false);
    for (Page* page : { &amps, &cabinets, &effects })
        EXPECT_FALSE (page->isVisible());
}

TEST_F (Pages, LookAndFeelChangeReachesPagesThatAreNotChildren)
{
    cmn::TabbedPages pages;
    pages.setBounds (0, 0, 400, 300);
    pages.addTab ("Amps", &amps, false);
    pages.addTab ("Cabinets", &cabinets, false);
    pages.addTab ("Effects", &effects, false);
    // Makes the middle page the child, which leaves one page before it and one after it without a
    // parent.
    pages.setCurrentTabIndex (1);
    for (Page* page : { &amps, &cabinets, &effects })
        page->lookAndFeelChanges = 0;

    auto& dark = get (LookAndFeelKind::Dark);
    pages.setLookAndFeel (&dark);
    // JUCE passes the change down to children only, so the container has to notify the other pages
    // itself. Exactly 1 means that no page is told twice.
    EXPECT_EQ (amps.lookAndFeelChanges, 1);
    EXPECT_EQ (effects.lookAndFeelChanges, 1);
    EXPECT_EQ (cabinets.lookAndFeelChanges, 1); // as a child
    EXPECT_EQ (&cabinets.getLookAndFeel(), &dark);
    // The container must not keep pointing at a look-and-feel that is not its own.
    pages.setLookAndFeel (nullptr);
}

TEST_F (Pages, PaintsThePanelShadeInsideAFrame)
{
    for (const int outline : { 0, 1, 3 })
    {
        cmn::TabbedPages pages;
        pages.outlineThickness = outline;
        pages.setBounds (0, 0, 200, 150);
        const auto image = qor::test::renderComponent (pages, "pages-outline-" + juce::String (outline));
        const auto frame = lf->frameColour;
        // The bar (no tabs) draws only its edge line; the rest is the pages' own painting.
        EXPECT_TRUE (pixelIs (image, 100, 150 - outline - 1, lf->altPanelColour)) << outline;
        // The first column inside the frame: with an outline of 3 the frame takes columns 0 to 2
        // and the panel shade starts at 3.
        EXPECT_TRUE (pixelIs (image, outline, 100, lf->altPanelColour)) << outline;
        if (outline > 0)
        {
            EXPECT_TRUE (pixelIs (image, 0, 100, frame)) << outline;
            // The innermost column of the frame; together with column 0 it shows that the frame
            // has its full thickness.
            EXPECT_TRUE (pixelIs (image, outline - 1, 100, frame)) << outline;
            EXPECT_TRUE (pixelIs (image, 199, 149, frame)) << outline;
            EXPECT_TRUE (pixelIs (image, 100, 150 - outline, frame)) << outline;
        }
        const auto framePixels = qor::test::countPixels (image, [frame] (juce::Colour col) { return col == frame; });
        // The frame all round (the bar draws no background over it), plus the bar's edge line
        // between the frame's sides.
        const auto expected = (200 * 150 - (200 - 2 * outline) * (150 - 2 * outline)) + (200 - 2 * outline);
        EXPECT_EQ (framePixels, expected) << outline;
    }
}

TEST_F (Pages, DestructionDeletesExactlyThePagesMarkedForIt)
{
    auto* owned1 = new Page();
    auto* owned2 = new Page();
    // Safe pointers turn null when their component is deleted, which makes the deletion visible
    // from outside.
    juce::Component::SafePointer<juce::Component> watch1 (owned1), watch2 (owned2);
    {
        cmn::TabbedPages pages;
        pages.setBounds (0, 0, 300, 200);
        pages.addTab ("Amps", owned1, true);
        pages.addTab ("Cabinets", &cabinets, false);
        pages.addTab ("Effects", owned2, true);
        // The last page is now the child and the first has no parent, so both ways of holding an
        // owned page are covered at destruction.
        pages.setCurrentTabIndex (2);
        // Ownership is noted as a property on the page itself, and a page that belongs to the
        // caller does not get the property at all.
        EXPECT_TRUE ((bool) owned1->getProperties()["deleteWhenNotNeeded"]);
        EXPECT_FALSE (cabinets.getProperties().contains ("deleteWhenNotNeeded"));
    }
    EXPECT_EQ (watch1, nullptr);
    EXPECT_EQ (watch2, nullptr);
    // This page lives in the fixture; deleting it here would destroy it twice.
    EXPECT_EQ (cabinets.getParentComponent(), nullptr);

    // A page shown at destruction but owned by the caller survives, parentless and hidden.
    {
        cmn::TabbedPages pages;
        pages.setBounds (0, 0, 300, 200);
        pages.addTab ("Amps", &amps, false);
        EXPECT_EQ (amps.getParentComponent(), &pages);
    }
    // The container detaches the page while it is being destroyed, so the page keeps no pointer to
    // a dead parent.
    EXPECT_EQ (amps.getParentComponent(), nullptr);
    EXPECT_FALSE (amps.isVisible());
}

TEST_F (Pages, VisibilityCheckerWaitsUntilThePagesShow)
{
    cmn::TabbedPages pages;
    pages.setBounds (0, 0, 300, 200);
    pages.addTab ("Amps", &amps, false);
    // Adding the page has made it visible; hiding it gives the checker something it could put
    // right.
    amps.setVisible (false);
    ASSERT_TRUE (pages.visibilityChecker->isTimerRunning());
    EXPECT_EQ (pages.visibilityChecker->getTimerInterval(), 20);

    // Not on screen: nothing happens, and the checker stops polling until a change of
    // visibility or parent can bring the pages on screen.
    pages.visibilityChecker->timerCallback();
    // The callback was called directly, so the result does not depend on the timer. The pages have
    // no window, so the page stays hidden.
    EXPECT_FALSE (amps.isVisible());
    EXPECT_FALSE (pages.visibilityChecker->isTimerRunning());

    // A parent off screen brings nothing to show: it stays at rest.
    juce::Component parent;
    parent.addAndMakeVisible (pages);
    // The parent is visible but not on the desktop, so the pages are still not showing and there
    // is no reason to start the timer.
    EXPECT_FALSE (pages.visibilityChecker->isTimerRunning());
    parent.removeChildComponent (&pages);
}
} // namespace

/*
 * Builds the left side bar against a recording command target and checks its width, its tabs, its
 * collapsing and the commands it sends. Tests put stored settings or a browser factory in place
 * first and then call make(), which constructs, docks and flushes, because the number of tabs and
 * the starting state are settled there. Clicks travel through the message queue: a tab of the
 * screen's current mode collapses or reopens the panel, while a tab of the other mode ends as an
 * entry in the screen's list of performed commands. The factory and the main client are set
 * outside the bar, so TearDown takes both back around the bar's destruction.
 */
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/panels/TabbedPagesBar.h"
#include "tests/common/ui/DockingPanelFixture.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorOnlineBrowserRegistry.h"
#include "ui/main/QorPresetListOwner.h"

#include <cmath>
#include <vector>

namespace qor::test
{
namespace
{
/** The editor screen's stand-in: says its mode and records the commands that reach it. */
class EditorScreen : public juce::Component,
                     public QorPresetListOwner,
                     public juce::ApplicationCommandTarget
{
public:
    QorEditorMode getEditorMode() const override { return mode; }
    int getShownCell() const override { return 0; }
    QorUndoManager* getUndoManager() override { return nullptr; }
    bool hasClipboardPreset() const override { return false; }
    void importPresetFileToCell (const juce::File&, int) override {}

    // Null ends the chain of targets here, so a command this screen does not list is not passed on
    // to another one.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        ids.add (toCommandID (QorCommandId::Editor));
        ids.add (toCommandID (QorCommandId::OnlinePresets));
    }
    // Leaving the info untouched leaves its disabled flag clear, so JUCE treats both listed
    // commands as active.
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo& info) override
    {
        // Commands are kept in order of arrival, so a test can compare the whole list and notice a
        // second, unwanted one.
        performed.push_back (toCommand (info.commandID));
        return true;
    }

    QorEditorMode mode = QorEditorMode::Editor;
    std::vector<QorCommandId> performed;
};

class QorLeftSideBarTest : public LookAndFeelTest
{
public:
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        // The pixel numbers expected below, such as the strip of 28, hold just for this unit
        // height, so a different one stops the test here.
        ASSERT_EQ (lf->unitHeight, 16);
        app->setMainClient (&screen);
        screen.setBounds (0, 0, 900, 600);
    }

    void TearDown() override
    {
        // The factory is set through a static function and may capture a test's local variables by
        // reference, so it must not outlast the test.
        QorOnlineBrowserRegistry::setFactory ({});
        // The bar goes while the screen, the page and the listener it was given still exist; the
        // flush after it lets queued messages run before the main client is withdrawn.
        bar.reset();
        flushMessages();
        app->setMainClient (nullptr);
        LookAndFeelTest::TearDown();
    }

    // Stored settings and the browser factory have to be in place before this call. A second call
    // builds the new bar before the old one is destroyed, and references taken from the old bar
    // are dead afterwards.
    QorLeftSideBar& make (bool online)
    {
        bar = std::make_unique<QorLeftSideBar> (&screen, page, nullptr, online);
        bar->addListener (&events);
        bar->dock (cmn::BaseDockingPanel::left);
        flushMessages();
        return *bar;
    }

    // triggerClick() only posts the click. The first flush delivers it and the second delivers
    // what the click handler posted in its turn.
    void click (juce::Button& button)
    {
        button.triggerClick();
        flushMessages();
        flushMessages();
    }

    juce::PropertiesFile& settings() { return *app->getSettings(); }

    std::unique_ptr<TestApp> app = TestApp::create();
    cmn::BaseLookAndFeel* lf = nullptr;
    EditorScreen screen;
    std::shared_ptr<juce::Component> page = std::make_shared<juce::Component> ("presets page");
    PanelEvents events;
    // Declared last so that it is destroyed first, before the screen and the listener it points
    // to.
    std::unique_ptr<QorLeftSideBar> bar;
};
} // namespace

TEST_F (QorLeftSideBarTest, ThicknessIsTheLargestOfTabRoomUnitWidthsAndStrips)
{
    const auto S = cmn::BaseDockingPanel::getStripThickness();
    // Worked through: 1.7 * 16 = 27.2 rounds to 27, then 27 + 0.53 = 27.53 rounds to 28. Rounding
    // takes place twice, so the order matters.
    EXPECT_EQ (S, 28); // round (round (1.7 * 16) + 0.03333 * 16)

    const auto w = cmn::getLookAndFeelUnitWidth();
    const auto& font = lf->baseFont;
    // Each label is rounded up on its own before adding; rounding the sum instead could come out a
    // pixel smaller.
    const auto A = (int) std::ceil (font.getStringWidthFloat ("Online"))
                   + (int) std::ceil (font.getStringWidthFloat ("Preset List")) + 2 * juce::roundToInt (3.0 * w) + 36;
    const auto expected = std::max ({ A, juce::roundToInt (25.0 * w), 252 });
    EXPECT_EQ (QorLeftSideBar::computeThickness(), expected);

    // The width is fixed: a stored thickness changes nothing.
    settings().setValue ("left.sidebar.thickness", 40);
    // State 1 is the expanded state, as the check below shows; a collapsed bar would be as wide as
    // a strip and would say nothing about the full width.
    settings().setValue ("left.sidebar.state", 1);
    auto& b = make (false);
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::expanded);
    EXPECT_EQ (b.getWidth(), expected);
    EXPECT_EQ (b.thickness, expected);
}

TEST_F (QorLeftSideBarTest, TheEditorsBarHasOnePresetListTabAndStartsOnIt)
{
    settings().setValue ("left.sidebar.state", 1);
    // Index 3 does not exist in a bar with one tab, so loadState() has to answer 0 in its place.
    settings().setValue ("left.sidebar.tab", 3);
    auto& b = make (false);

    int state = 0, tab = 0;
    b.loadState (&state, &tab);
    EXPECT_EQ (state, 1);
    EXPECT_EQ (tab, 0);

    auto& tabs = b.getPages().getTabbedButtonBar();
    ASSERT_EQ (tabs.getNumTabs(), 1);
    EXPECT_EQ (tabs.getTabName (0), "Preset List");
    EXPECT_EQ (tabs.currentTabIndex, 0);
    EXPECT_EQ (b.getPages().getCurrentContentComponent(), page.get());
    EXPECT_TRUE (b.hasCollapseButtons);
    EXPECT_EQ (b.getTabButton(), tabs.getTabButton (0));
    // One reference is the fixture's and the other is the bar's.
    EXPECT_EQ (page.use_count(), 2) << "the bar holds the page without owning it alone";
}

TEST_F (QorLeftSideBarTest, TabButtonsKnowTheirModeAndCommandByName)
{
    // This tab bar sits in no editor screen, so a button can tell its mode and command from its
    // name but finds no screen to compare the mode with.
    cmn::TabbedPagesBar tabs;
    struct Case
    {
        const char* name;
        std::optional<QorEditorMode> mode;
        std::optional<QorCommandId> command;
        const char* tooltip;
    };
    const Case cases[] = {
        { "Preset List", QorEditorMode::Editor, QorCommandId::Editor, "Preset List" },
        { "Online", QorEditorMode::OnlineBrowser, QorCommandId::OnlinePresets, "Online" },
        { "Effects", std::nullopt, std::nullopt, "" },
    };
    for (const auto& c : cases)
    {
        QorLeftSideBar::PageTabButton button (c.name, tabs);
        EXPECT_EQ (button.getScreenMode(), c.mode) << c.name;
        EXPECT_EQ (button.getCommand(), c.command) << c.name;
        EXPECT_EQ (button.getTooltip(), c.tooltip) << c.name;
        EXPECT_FALSE (button.getWantsKeyboardFocus()) << c.name;
        EXPECT_FALSE (button.isActiveTab()) << "no editor screen among the parents";
    }
}

TEST_F (QorLeftSideBarTest, ClickingTheCurrentTabCollapsesAndClickingAgainReopens)
{
    settings().setValue ("left.sidebar.state", 1);
    auto& b = make (false);
    auto* button = b.getTabButton();
    ASSERT_NE (button, nullptr);
    EXPECT_TRUE (button->isActiveTab());

    // The tab's mode equals the screen's, so the click acts on the panel. Collapsing leaves no tab
    // current, hence index -1, and stores the new state at once.
    click (*button);
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::collapsed);
    EXPECT_EQ (b.getPages().getTabbedButtonBar().currentTabIndex, -1);
    EXPECT_EQ (settings().getIntValue ("left.sidebar.state"), cmn::BaseDockingPanel::collapsed);

    // The same button pointer is used again, so the button has to survive the collapse.
    click (*button);
    EXPECT_EQ (b.getPages().getTabbedButtonBar().currentTabIndex, 0);
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::expanded);
    EXPECT_TRUE (screen.performed.empty());
}

TEST_F (QorLeftSideBarTest, TheBrowsersBarStaysAStripAndItsTabLeadsBackToTheEditor)
{
    settings().setValue ("online.sidebar.state", 1);
    screen.mode = QorEditorMode::OnlineBrowser;
    auto& b = make (true);

    EXPECT_FALSE (b.hasCollapseButtons);
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::collapsed);
    EXPECT_EQ (b.getWidth(), cmn::BaseDockingPanel::getStripThickness());
    auto& tabs = b.getPages().getTabbedButtonBar();
    EXPECT_EQ (tabs.collapseButton, nullptr);
    EXPECT_EQ (tabs.expandButton, nullptr);
    EXPECT_EQ (settings().getIntValue ("online.sidebar.state"), cmn::BaseDockingPanel::collapsed);
    // The -1 is the fallback for a missing key, which shows that nothing was written under the
    // other bar's name.
    EXPECT_EQ (settings().getIntValue ("left.sidebar.state", -1), -1) << "the editor's bar keeps its own entries";

    // Events from building and docking are dropped, so that what follows counts just the two
    // requests below.
    events.states.clear();
    for (const int asked : { (int) cmn::BaseDockingPanel::expanded, (int) cmn::BaseDockingPanel::hidden })
    {
        b.setPanelState (asked, true, true);
        EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::collapsed) << asked;
    }
    flushMessages();
    EXPECT_TRUE (events.states.empty()) << "already a strip: nothing to tell";

    auto* button = b.getTabButton();
    ASSERT_NE (button, nullptr);
    // The tab stands for the editor while the screen is in browser mode, so it is not active and
    // its click asks for the editor instead of opening the panel.
    EXPECT_FALSE (button->isActiveTab());
    click (*button);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! screen.performed.empty(); }));
    EXPECT_EQ (screen.performed, std::vector<QorCommandId> { QorCommandId::Editor });
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::collapsed);
}

TEST_F (QorLeftSideBarTest, WithAnOnlineBrowserTheEditorsBarOffersAnOnlineTabThatPostsItsCommand)
{
    int browsersMade = 0;
    // Installed before make(), because the bar offers the second tab when a factory is registered.
    // The counter shows whether the bar calls it.
    QorOnlineBrowserRegistry::setFactory ([&] (QorEditorManager&, int) {
        ++browsersMade;
        return std::make_shared<juce::Component>();
    });
    settings().setValue ("left.sidebar.state", 1);
    settings().setValue ("left.sidebar.tab", 1);
    auto& b = make (false);

    auto& tabs = b.getPages().getTabbedButtonBar();
    ASSERT_EQ (tabs.getNumTabs(), 2);
    EXPECT_EQ (tabs.getTabName (0), "Preset List");
    EXPECT_EQ (tabs.getTabName (1), "Online");
    EXPECT_EQ (tabs.currentTabIndex, 0) << "the bar always starts on the preset list";
    EXPECT_EQ (b.getTabButton(), tabs.getTabButton (0)) << "the noted button stays the preset list's";
    EXPECT_EQ (b.getPages().getCurrentContentComponent(), page.get());

    auto* online = dynamic_cast<QorLeftSideBar::PageTabButton*> (tabs.getTabButton (1));
    ASSERT_NE (online, nullptr);
    EXPECT_EQ (online->getScreenMode(), QorEditorMode::OnlineBrowser);
    EXPECT_EQ (online->getCommand(), QorCommandId::OnlinePresets);
    EXPECT_FALSE (online->isActiveTab()) << "the editor mode is not the browser's";

    // In the editor mode a click asks for the browser through the command; the bar stays as it was.
    click (*online);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! screen.performed.empty(); }));
    EXPECT_EQ (screen.performed, std::vector<QorCommandId> { QorCommandId::OnlinePresets });
    EXPECT_EQ (tabs.currentTabIndex, 0);
    EXPECT_EQ (b.getPanelState(), cmn::BaseDockingPanel::expanded);
    EXPECT_EQ (browsersMade, 0) << "the bar itself makes no browser";

    // The browser's own bar keeps its one tab, and without a browser the editor's bar has one too.
    auto browserBar = std::make_unique<QorLeftSideBar> (&screen, page, nullptr, true);
    browserBar->dock (cmn::BaseDockingPanel::left);
    EXPECT_EQ (browserBar->getPages().getTabbedButtonBar().getNumTabs(), 1);
    browserBar.reset();

    QorOnlineBrowserRegistry::setFactory ({});
    // This replaces the bar, so b, tabs and online must not be used from here on.
    auto& plain = make (false);
    EXPECT_EQ (plain.getPages().getTabbedButtonBar().getNumTabs(), 1);
}
} // namespace qor::test

// The lobby frame on a virtual display: its layout from the live units, the title band and the
// page-list rows as painted, page switching with detached pages, the quit row, the keys that
// leave it, sub-page selection and the order in which it takes itself apart.
#include "common/app/AppBase.h"
#include "common/app/LobbyPageBase.h"
#include "common/app/LobbySheetBase.h"
#include "common/app/LobbyViewBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/AppTextEditor.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
using qor::test::pumpMessagesUntil;
using qor::test::TestApp;

// Shared by the service object, the deletion listener and the animations pause, which all append
// to it. It is null except while the teardown test runs. Only the service object checks for null,
// so the other two may be used only while it points to a live vector.
std::vector<std::string>* destructionLog = nullptr;

/** The test's service object: it notes when the frame asks it to store the audio device state. */
class LoggingApp : public TestApp
{
public:
    static std::unique_ptr<LoggingApp> create()
    {
        // The cast relies on the factory here having made the instance, so no other application
        // object may exist at this point. The returned pointer owns the instance.
        auto* created = cmn::AppBase::getOrCreateInstance ([] { return new LoggingApp(); });
        return std::unique_ptr<LoggingApp> (static_cast<LoggingApp*> (created));
    }

    void saveAudioDeviceState() override
    {
        // Counts and logs before forwarding, so the order of teardown is noted and the state is
        // still stored for the test that reads the settings.
        ++saves;
        if (destructionLog != nullptr)
            destructionLog->push_back ("save");
        TestApp::saveAudioDeviceState();
    }

    int saves = 0;
};

/** A page that counts look-and-feel changes and keeps a text field (its state). */
class FieldPage : public cmn::LobbyPageBase
{
public:
    FieldPage (const juce::String& name, cmn::LobbyViewBase* view, int id) : cmn::LobbyPageBase (name, view, id)
    {
        // The text lives in this component alone, so a page that was rebuilt on a switch would
        // lose it.
        field.setBounds (10, 10, 150, 24);
        addAndMakeVisible (field);
    }
    void lookAndFeelChanged() override { ++lookAndFeelChanges; }

    cmn::AppTextEditor field;
    // Tests compare this count with an earlier reading, so notifications from the set-up do not
    // matter.
    int lookAndFeelChanges = 0;
};

class Sheet : public cmn::LobbySheetBase
{
public:
    Sheet (cmn::LobbyViewBase* view, int id) : cmn::LobbySheetBase ("Sheet", view, id)
    {
        // The ids 11, 12 and 13 land at the indexes 0, 1 and 2, which the sub-page test relies on.
        for (int sub : { 11, 12, 13 })
            subPages.add (new cmn::LobbyPageBase ("Sub " + juce::String (sub), view, sub));
        // A list box does not notice changes in its model, so it must be told after the rows are
        // added.
        subPageList.updateContent();
    }
};

class TestLobby : public cmn::LobbyViewBase
{
public:
    // Pages get ids from 0 in the order of their names, so id and row agree. The quit page is
    // added after them and is the last row: with the default names General is 0, Audio 1, Help 2
    // and Quit 3.
    explicit TestLobby (juce::StringArray pageNames = { "General", "Audio", "Help" })
    {
        int id = 0;
        for (const auto& name : pageNames)
            pages.add (new FieldPage (name, this, id++));
        addExitPage();
        getPageList().updateContent();
    }

    // The pages are made in the constructor, so there is nothing to create here.
    void createPages (int, cmn::ClientWndBase&) override {}
    // Counts the request to leave and does nothing else, so the lobby stays alive for the checks
    // that follow.
    void backButtonPressed() override { ++backPresses; }
    void currentPageChanged() override { ++pageChanges; }

    // Inserts before the last page so that Quit stays at the end; the exit page must therefore
    // already be there. With the default names the first page added gets row 3 and Quit moves to
    // row 4. The lobby takes over the page.
    void addPage (juce::Component* page)
    {
        pages.insert (pages.size() - 1, page);
        getPageList().updateContent();
    }

    // Gives null for a page of another type, such as a sheet or a plain component.
    FieldPage* fieldPage (int index) const { return dynamic_cast<FieldPage*> (getPage (index)); }

    int backPresses = 0;
    int pageChanges = 0;
};

// Holds the application and one bare window for the tests that need real focus, keys or mouse
// events. The other tests lay out or paint a lobby without a window.
class LobbyViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = LoggingApp::create();
        app->initialise();
    }

    // The window is a member and outlives this call, so its peer is removed explicitly before the
    // application goes.
    void TearDown() override
    {
        if (window.isOnDesktop())
            window.removeFromDesktop();
        app.reset();
    }

    /** The lobby in a window on the desktop, with a Back button. */
    void putOnScreen (TestLobby& lobby, int width = 900, int height = 600)
    {
        lobby.setBackButton (std::make_unique<juce::TextButton> ("Back"));
        window.setBounds (50, 50, width, height);
        // The lobby fills the window from its origin, so both share the same coordinates.
        lobby.setBounds (window.getLocalBounds());
        window.addAndMakeVisible (lobby);
        // Creates the peer through which the tests send keys and mouse events.
        window.addToDesktop (0);
        window.setVisible (true);
    }

    const cmn::BaseLookAndFeel& lf() const { return *cmn::getAppLookAndFeel(); }

    /** The widest page name in the rows' font plus two units, as the list measures it. */
    static float widestRow (const juce::StringArray& names)
    {
        const auto& lf = *cmn::getAppLookAndFeel();
        const auto font = lf.baseFont.withHeight (lf.baseFont.getHeight() * 1.25f);
        float widest = 0.0f;
        // The two units are added to each name, so even an empty name measures two units.
        for (const auto& name : names)
            widest = juce::jmax (widest, font.getStringWidthFloat (name) + 2.0f * (float) cmn::getLookAndFeelUnitHeight());
        return widest;
    }

    std::unique_ptr<LoggingApp> app;
    juce::Component window;
};

TEST_F (LobbyViewTest, RowsAreTwoPointEightUnitsHigh)
{
    // 2.8 * 16 = 44.8 rounds to 45. A unit of 0 would give a height of 0, which is raised to 1.
    EXPECT_EQ (cmn::LobbyViewBase::getRowHeightForUnit (16), 45);
    EXPECT_EQ (cmn::LobbyViewBase::getRowHeightForUnit (0), 1);
    TestLobby lobby;
    EXPECT_EQ (lobby.getPageList().getRowHeight(),
               juce::roundToInt (2.8 * cmn::getLookAndFeelUnitHeight()));
}

struct LayoutCase
{
    // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    juce::StringArray pages;
    int width, height;
};

// Adds the parameter to the common fixture, so each case runs with a fresh application.
class LobbyLayout : public LobbyViewTest, public ::testing::WithParamInterface<LayoutCase>
{
};

TEST_P (LobbyLayout, ListBackTitleAndPageFollowTheNamesAndTheSize)
{
    const auto& c = GetParam();
    TestLobby lobby (c.pages);
    lobby.setBackButton (std::make_unique<juce::TextButton> ("Back"));
    lobby.setBounds (0, 0, c.width, c.height);
    // A page has to be selected before there is a current page to measure.
    lobby.getPageList().selectRow (0);
    ASSERT_NE (lobby.getCurrentLobbyPage(), nullptr);

    // The list also measures its quit row, so that name belongs to the expected width.
    auto names = c.pages;
    names.add ("Quit");
    const int scrollbar = cmn::getAppLookAndFeel()->getDefaultScrollbarWidth();
    // Two scroll bar widths are added to the widest row before rounding, and the result is never
    // below 60.
    const int expectedList = juce::jmax (60, juce::roundToInt (widestRow (names) + 2.0f * (float) scrollbar));
    EXPECT_EQ (lobby.getListWidth(), expectedList);
    EXPECT_GE (lobby.getListWidth(), 60);

    // The button is centred in the title band of 90 pixels: 15 above, 60 high, 15 below. List and
    // page both start under the band.
    EXPECT_EQ (lobby.getBackButton()->getBounds(), juce::Rectangle<int> (30, 15, 60, 60));
    EXPECT_EQ (lobby.getPageList().getBounds(), juce::Rectangle<int> (0, 90, expectedList, c.height - 90));

    // The list's share is capped at the view's width, and the gap at what the list leaves. At
    // width 0 both become 0, so the page gets x = 0 and width 0 and no negative size.
    const int listSide = juce::jmin (c.width, expectedList);
    const int gap = juce::jmin (c.width - listSide, juce::roundToInt (0.75 * cmn::getLookAndFeelUnitWidth()));
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getBounds(),
               juce::Rectangle<int> (listSide + gap, 90, c.width - listSide - gap, c.height - 90));
}

INSTANTIATE_TEST_SUITE_P (
    Frames, LobbyLayout,
    ::testing::Values (LayoutCase { "ShortNames", { "A", "B" }, 900, 600 },
                       LayoutCase { "ProductNames", { "Preferences", "Audio", "MIDI", "Shortcut keys", "Help" }, 900, 600 },
                       LayoutCase { "LongName", { "A page whose name is rather long" }, 1200, 700 },
                       LayoutCase { "NarrowerThanTheList", { "Preferences", "Audio" }, 100, 400 },
                       LayoutCase { "GapLargerThanWhatIsLeft", { "Preferences" }, 0, 400 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LobbyViewTest, ShortNamesKeepTheListAtSixtyPixels)
{
    // With an empty name the widest row is two units, below the minimum once scrollbars add up.
    TestLobby lobby (juce::StringArray { "" });
    lobby.setSize (600, 400);
    const int scrollbar = cmn::getAppLookAndFeel()->getDefaultScrollbarWidth();
    // Quit is measured beside the empty name, so the expected width is whichever is larger, the
    // minimum or that row.
    const auto quitWidth = juce::roundToInt (widestRow ({ "", "Quit" }) + 2.0f * (float) scrollbar);
    EXPECT_EQ (lobby.getListWidth(), juce::jmax (60, quitWidth));
}

TEST_F (LobbyViewTest, PaintsTheListSideThePageSideAndTheTitleInItsBand)
{
    TestLobby lobby (juce::StringArray { "Preferences", "Audio" });
    lobby.setBounds (0, 0, 800, 500);
    lobby.getPageList().selectRow (0);

    // Calls the lobby's own paint and nothing else, so neither the list box nor the page covers
    // the areas sampled below.
    const auto image = qor::test::renderDrawing (800, 500, [&] (juce::Graphics& g) { lobby.paint (g); }, "lobby-frame");
    const int listSide = lobby.getListWidth();
    const auto pageSide = juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
    EXPECT_TRUE (qor::test::pixelIs (image, 2, 499, lf().altPanelColour));
    // The last column of the list side and the first column of the page side, so a border that is
    // off by one pixel fails.
    EXPECT_TRUE (qor::test::pixelIs (image, listSide - 1, 300, lf().altPanelColour));
    EXPECT_TRUE (qor::test::pixelIs (image, listSide, 300, pageSide));
    EXPECT_TRUE (qor::test::pixelIs (image, 799, 0, pageSide));

    // The page name in the band: inset by 15 from the list, within the band's 90 pixels.
    const auto title = qor::test::boundsOfPixels (image, [&] (juce::Colour c) { return c != pageSide && c != lf().altPanelColour; });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_GE (title.getX(), listSide + 15);
    EXPECT_LT (title.getX(), listSide + 15 + 4);
    EXPECT_LE (title.getBottom(), 90);
    EXPECT_GE (title.getHeight(), 20); // bold at 0.4 of the band: 36 pixels of font
    // The darkest title pixel is the text colour at alpha 0xbf over the page side.
    const auto expected = pageSide.overlaidWith (lf().textColour.withAlpha ((juce::uint8) 0xbf));
    // A tolerance of 3 per match and a minimum of 20 pixels: the solid strokes of the bold text
    // must have this colour, as a few antialiased edge pixels would not reach the count.
    const int matching = qor::test::countPixels (image, [&] (juce::Colour c) { return qor::test::coloursMatch (c, expected, 3); });
    EXPECT_GT (matching, 20);
}

TEST_F (LobbyViewTest, ANarrowViewDrawsNoTitleAndGivesThePageNoWidth)
{
    TestLobby lobby (juce::StringArray { "Preferences" });
    // The list is at least 60 wide, so a view of 50 is all list side: the page starts at 50 with
    // no width, and no title pixel may appear.
    lobby.setBounds (0, 0, 50, 300);
    lobby.getPageList().selectRow (0);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getWidth(), 0);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getX(), 50);
    const auto image = qor::test::renderDrawing (50, 300, [&] (juce::Graphics& g) { lobby.paint (g); });
    EXPECT_EQ (qor::test::countPixels (image, [&] (juce::Colour c) { return c != lf().altPanelColour; }), 0);
}

// The two flags are passed straight to the row painting, and the four cases cover each
// combination.
struct RowCase
{
    const char* name;
    bool selected, hovered;
};

class LobbyRowPaint : public LobbyViewTest, public ::testing::WithParamInterface<RowCase>
{
};

TEST_P (LobbyRowPaint, HoverFillSelectionBarAndName)
{
    const auto& c = GetParam();
    TestLobby lobby (juce::StringArray { "Preferences" });
    constexpr int w = 240, h = 45;
    // The selection bar is 0.6 units wide; a unit of 16 gives 9.6, rounded to 10.
    const int bar = juce::roundToInt (0.6 * cmn::getLookAndFeelUnitHeight());
    // Magenta shows through wherever the row paints nothing, which is how a row without hover is
    // recognised.
    const auto background = juce::Colours::magenta;
    const auto image = qor::test::renderDrawing (w, h, [&] (juce::Graphics& g) {
        lobby.paintListBoxItem (0, g, w, h, c.selected, c.hovered);
    }, juce::String ("lobby-row-") + c.name, background);

    // The hover fill comes first and the bar is blended over it, so with both flags set the bar
    // colour is mixed with the hover colour and not with the background.
    const auto fill = c.hovered ? lf().buttonOverColour : background;
    const auto barColour = c.selected ? fill.overlaidWith (lf().accentColour.withAlpha ((juce::uint8) 0xbf)) : fill;
    EXPECT_TRUE (qor::test::pixelIs (image, 0, 0, barColour, 1));
    // The last column of the bar, followed by the first column beside it, fixes the bar's exact
    // width.
    EXPECT_TRUE (qor::test::pixelIs (image, bar - 1, h - 1, barColour, 1));
    EXPECT_TRUE (qor::test::pixelIs (image, bar, h / 2, fill, 1));
    EXPECT_TRUE (qor::test::pixelIs (image, w - 1, 0, fill, 1));

    // The name, left-aligned from twice the bar's width, vertically centred.
    const auto text = qor::test::boundsOfPixels (image, [&] (juce::Colour p) {
        return ! qor::test::coloursMatch (p, fill, 1) && ! qor::test::coloursMatch (p, barColour, 1);
    });
    ASSERT_FALSE (text.isEmpty());
    EXPECT_GE (text.getX(), 2 * bar);
    // The four pixels leave room for the space a font puts before its first letter.
    EXPECT_LT (text.getX(), 2 * bar + 4);
    EXPECT_NEAR (text.getCentreY(), h / 2, 3);
}

INSTANTIATE_TEST_SUITE_P (States, LobbyRowPaint,
                          ::testing::Values (RowCase { "Neither", false, false }, RowCase { "Hovered", false, true },
                                             RowCase { "Selected", true, false }, RowCase { "Both", true, true }),
                          [] (const auto& info) { return std::string (info.param.name); });

TEST_F (LobbyViewTest, ARowBeyondThePagesDrawsNoName)
{
    TestLobby lobby (juce::StringArray { "Preferences" });
    // The lobby has two rows, Preferences and Quit, so row 7 is out of range. The painting must
    // cope with that and leave every pixel transparent.
    const auto image = qor::test::renderDrawing (200, 45, [&] (juce::Graphics& g) {
        lobby.paintListBoxItem (7, g, 200, 45, false, false);
    });
    EXPECT_EQ (qor::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() != 0; }), 0);
}

TEST_F (LobbyViewTest, RowsShowThePointingHand)
{
    TestLobby lobby;
    // A list box makes components only for rows in view, so without a size there would be no row
    // component to ask for below.
    lobby.setBounds (0, 0, 800, 500);
    EXPECT_EQ (lobby.getMouseCursorForRow (0), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    auto* row = lobby.getPageList().getComponentForRowNumber (1);
    ASSERT_NE (row, nullptr);
    EXPECT_EQ (row->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (LobbyViewTest, APageLeftAndChosenAgainIsTheSamePageWithItsState)
{
    TestLobby lobby;
    lobby.setBounds (0, 0, 800, 500);
    auto& list = lobby.getPageList();
    list.selectRow (0);
    auto* general = lobby.fieldPage (0);
    ASSERT_EQ (lobby.getCurrentLobbyPage(), general);
    general->field.setText ("typed before leaving");

    list.selectRow (1);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), lobby.getPage (1));
    // The page left is taken out of the lobby and hidden but not deleted, so the pointer stays
    // valid and its field keeps the text.
    EXPECT_EQ (general->getParentComponent(), nullptr);
    EXPECT_FALSE (general->isVisible());

    list.selectRow (0);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), general);
    EXPECT_EQ (general->getParentComponent(), &lobby);
    EXPECT_TRUE (general->isVisible());
    EXPECT_EQ (general->field.getText(), "typed before leaving");
    // One change for each of the three selections; building the lobby counts none.
    EXPECT_EQ (lobby.pageChanges, 3);
}

TEST_F (LobbyViewTest, QuitNeverShowsAndLeavesOnceWithoutAClient)
{
    TestLobby lobby;
    lobby.setBounds (0, 0, 800, 500);
    lobby.getPageList().selectRow (1);
    auto* shown = lobby.getCurrentLobbyPage();

    // The quit row is the last one. Selecting it triggers the action and leaves the shown page in
    // place.
    lobby.getPageList().selectRow (lobby.getNumPages() - 1);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), shown);
    EXPECT_EQ (lobby.backPresses, 0) << "the quit action is posted";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return lobby.backPresses > 0; }));
    // Waits a little longer after the first call, so a second posted one would be counted too.
    qor::test::pumpMessagesFor (20);
    EXPECT_EQ (lobby.backPresses, 1);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), shown);
}

TEST_F (LobbyViewTest, AQuitPostedForAViewThatWentDoesNothing)
{
    // Declared outside the block, so a call that arrived after the lobby's end would still have a
    // counter to show up in.
    int presses = 0;
    {
        struct CountingLobby : TestLobby
        {
            explicit CountingLobby (int& count) : counter (count) {}
            void backButtonPressed() override { ++counter; }
            int& counter;
        } lobby (presses);
        // The quit action is posted here and the lobby is destroyed at the end of the block,
        // before the messages are pumped. The posted action must therefore notice that its view
        // has gone.
        lobby.getPageList().selectRow (lobby.getNumPages() - 1);
    }
    qor::test::pumpMessagesFor (50);
    EXPECT_EQ (presses, 0);
}

TEST_F (LobbyViewTest, SelectingByIdFallsBackToTheFirstRowAndTakesForeignPages)
{
    TestLobby lobby;
    lobby.setBounds (0, 0, 800, 500);
    auto* foreign = new juce::Component ("Plain");
    // Lands in row 3, just before Quit.
    lobby.addPage (foreign);

    lobby.selectPage (2, 0);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getName(), "Help");
    // No page has the id 99, so the first row is selected instead.
    lobby.selectPage (99, 0);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getName(), "General");

    // A page that is no lobby page shows like any other, but no id finds it.
    lobby.getPageList().selectRow (3);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), foreign);
    EXPECT_EQ (foreign->getParentComponent(), &lobby);
    // Neither the plain component nor the quit row answers to -1. Had Quit matched, the plain
    // component would still be showing, since Quit never becomes the current page.
    lobby.selectPage (-1, 0);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getName(), "General");
}

TEST_F (LobbyViewTest, ASubPageIdSelectsInTheSheetAndAnUnknownOneLeavesItsSelection)
{
    TestLobby lobby;
    lobby.setBounds (0, 0, 800, 500);
    auto* sheet = new Sheet (&lobby, 40);
    lobby.addPage (sheet);

    // The id 12 is the second sub-page, hence row 1 in the sheet's own list.
    lobby.selectPage (40, 12);
    EXPECT_EQ (lobby.getCurrentLobbyPage(), sheet);
    EXPECT_EQ (sheet->subPageList.getSelectedRow(), 1);
    ASSERT_NE (sheet->getCurrentSubPage(), nullptr);
    EXPECT_EQ (sheet->getCurrentSubPage()->pageId, 12);

    // The sheet is found but holds no sub-page 77, so row 1 stays selected.
    lobby.selectPage (40, 77);
    EXPECT_EQ (sheet->subPageList.getSelectedRow(), 1);
    lobby.selectPage (40, 13);
    EXPECT_EQ (sheet->getCurrentSubPage()->pageId, 13);
    // The first sub-page's id selects nothing either: index 0 means "leave it".
    lobby.selectPage (40, 11);
    EXPECT_EQ (sheet->subPageList.getSelectedRow(), 2);
}

TEST_F (LobbyViewTest, LookAndFeelChangesReachDetachedPages)
{
    TestLobby lobby;
    lobby.setBounds (0, 0, 800, 500);
    lobby.getPageList().selectRow (0);
    // Only General is shown, so Help has no parent and a change sent down the component tree would
    // not reach it. The lobby has to pass it on itself, and exactly once.
    auto* detached = lobby.fieldPage (2);
    ASSERT_EQ (detached->getParentComponent(), nullptr);
    const int before = detached->lookAndFeelChanges;
    lobby.sendLookAndFeelChange();
    EXPECT_EQ (detached->lookAndFeelChanges, before + 1);
}

// One key press, with the focus in the list or in the page's text field, and whether it should
// leave the lobby.
struct KeyCase
{
    const char* name;
    int keyCode;
    bool typingInField;
    bool leaves;
};

class LobbyKeys : public LobbyViewTest, public ::testing::WithParamInterface<KeyCase>
{
};

// Keys go through the window's peer as the system delivers them: to the component with the focus,
// then up through its parents.
TEST_P (LobbyKeys, EscapeAndBackspaceLeaveUnlessAFieldHasTheFocus)
{
    const auto& c = GetParam();
    TestLobby lobby;
    putOnScreen (lobby);
    lobby.getPageList().selectRow (0);
    // Tells the lobby that it is in place, on which it gives the list the focus; keys sent earlier
    // would start elsewhere.
    lobby.viewSwitchFinished();
    ASSERT_TRUE (lobby.getPageList().hasKeyboardFocus (true)) << "the list takes the focus once the lobby is in place";
    if (c.typingInField)
    {
        // The field sits inside the lobby, so the key could still climb to it through the parents.
        // The lobby has to leave these keys to the field.
        lobby.fieldPage (0)->field.grabKeyboardFocus();
        ASSERT_TRUE (lobby.fieldPage (0)->field.hasKeyboardFocus (false));
    }

    window.getPeer()->handleKeyPress (juce::KeyPress (c.keyCode));
    // Read before the direct call below, which hands the lobby the same key a second time.
    EXPECT_EQ (lobby.backPresses, c.leaves ? 1 : 0);
    EXPECT_FALSE (lobby.keyPressed (juce::KeyPress (c.keyCode))) << "the key travels on";
}

INSTANTIATE_TEST_SUITE_P (
    Keys, LobbyKeys,
    ::testing::Values (KeyCase { "EscapeOnTheList", juce::KeyPress::escapeKey, false, true },
                       KeyCase { "BackspaceOnTheList", juce::KeyPress::backspaceKey, false, true },
                       KeyCase { "EscapeInAField", juce::KeyPress::escapeKey, true, false },
                       KeyCase { "BackspaceInAField", juce::KeyPress::backspaceKey, true, false },
                       KeyCase { "OtherKeyOnTheList", 'q', false, false }),
    [] (const auto& info) { return std::string (info.param.name); });

// After a message box over the lobby has closed, the keyboard focus lies with the window (or the
// client) that holds the lobby, where the keys never pass through the lobby: Escape and Backspace
// still leave from there, once. Keys typed inside the lobby, or in a dialog laid over it, are the
// lobby's or the dialog's own.
TEST_F (LobbyViewTest, EscapeStillLeavesWhenTheWindowHoldingTheLobbyHasTheFocus)
{
    struct Case
    {
        const char* where;
        int keyCode;
        int backPresses;
    };
    const Case cases[] = {
        { "window", juce::KeyPress::escapeKey, 1 },
        { "window", juce::KeyPress::backspaceKey, 1 },
        { "window", 'q', 0 },
        { "nowhere", juce::KeyPress::escapeKey, 1 },
        { "list", juce::KeyPress::escapeKey, 1 },
        { "dialog", juce::KeyPress::escapeKey, 0 },
        { "hidden lobby", juce::KeyPress::escapeKey, 0 },
    };
    // All cases share the fixture's window, so each round ends by undoing what it did to it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        TestLobby lobby;
        putOnScreen (lobby);
        // Without this the window would not accept the focus it is given below.
        window.setWantsKeyboardFocus (true); // as a main window does
        juce::TextButton dialog ("A dialog over the lobby");
        // The dialog is a sibling of the lobby in the window and not its child, so its keys do not
        // pass through the lobby.
        window.addAndMakeVisible (dialog);
        dialog.setBounds (300, 200, 200, 100);

        const juce::String where (c.where);
        if (where == "window" || where == "hidden lobby")
            window.grabKeyboardFocus();
        else if (where == "nowhere")
            juce::Component::unfocusAllComponents();
        else if (where == "list")
            lobby.viewSwitchFinished();
        else
            dialog.grabKeyboardFocus();
        // Hidden only after the window has the focus, so this case differs from the first one in
        // visibility alone.
        if (where == "hidden lobby")
            lobby.setVisible (false);

        window.getPeer()->handleKeyPress (juce::KeyPress (c.keyCode));
        EXPECT_EQ (lobby.backPresses, c.backPresses);

        // Both children are detached before they go out of scope, and removing the window from the
        // desktop drops its peer, so the next round starts with a new one.
        window.removeChildComponent (&dialog);
        window.removeChildComponent (&lobby);
        window.removeFromDesktop();
        window.setWantsKeyboardFocus (false);
    }
}

// A press and release of the mouse on a row, through the window's peer as the system delivers them.
TEST_F (LobbyViewTest, AClickOnARowShowsItsPage)
{
    TestLobby lobby;
    putOnScreen (lobby);
    lobby.getPageList().selectRow (0);
    auto& list = lobby.getPageList();
    // The row's position is relative to the list, and adding the list's own position gives lobby
    // coordinates. Row 2 is Help.
    const auto row = list.getRowPosition (2, true) + list.getPosition();
    // The trip to screen coordinates and back yields the same lobby point; adding the lobby's
    // position turns it into the window coordinates that the peer expects.
    const auto at = lobby.getLocalPoint (nullptr, lobby.localPointToGlobal (row.getCentre())).toFloat()
                  + lobby.getPosition().toFloat();
    auto* peer = window.getPeer();
    const auto now = juce::Time::currentTimeMillis();
    // A move without buttons puts the mouse over the row first, then come the press and the
    // release, each with a later time.
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys::leftButtonModifier,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now + 1);
    peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 2);
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getName(), "Help");
    EXPECT_TRUE (list.hasKeyboardFocus (true)) << "the click gives the list the keyboard focus";
}

TEST_F (LobbyViewTest, ArrowKeysOnTheListSwitchPages)
{
    TestLobby lobby;
    putOnScreen (lobby);
    lobby.getPageList().selectRow (0);
    lobby.viewSwitchFinished();
    // Down moves the list's selection from row 0 to row 1, and the page follows the selection.
    window.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::downKey));
    EXPECT_EQ (lobby.getCurrentLobbyPage()->getName(), "Audio");
}

/** Notes when each component it watches is deleted. */
class DeletionLog : public juce::ComponentListener
{
public:
    void watch (juce::Component& component, const std::string& name)
    {
        // The name is stored in advance under the component's address, because by the time of the
        // deletion call the derived part of the component is already gone.
        names[&component] = name;
        component.addComponentListener (this);
    }
    // Needs a live log and must itself outlive the components it watches, so the test declares it
    // before the lobby.
    void componentBeingDeleted (juce::Component& component) override
    {
        destructionLog->push_back (names[&component]);
        component.removeComponentListener (this);
    }
    std::map<juce::Component*, std::string> names;
};

class LoggedPause : public cmn::AppAnimationsPause
{
public:
    // The lobby owns the pause, so this entry marks the moment at which the lobby lets go of it.
    ~LoggedPause() override { destructionLog->push_back ("resume"); }
};

TEST_F (LobbyViewTest, TakesItselfApartInOrderStoringTheAudioDeviceStateFirst)
{
    // The state is stored only when there is a device manager, so the test would prove nothing
    // without one.
    ASSERT_NE (cmn::AppBase::getAudioDeviceManager(), nullptr);
    std::vector<std::string> log;
    destructionLog = &log;
    DeletionLog deletions;
    {
        TestLobby lobby;
        lobby.setBounds (0, 0, 800, 500);
        lobby.setBackButton (std::make_unique<juce::TextButton> ("Back"));
        lobby.setAnimationsPause (std::make_unique<LoggedPause>());
        lobby.getPageList().selectRow (1);
        deletions.watch (*lobby.getBackButton(), "back");
        // Includes the quit page, which makes four pages with the default names.
        for (int i = 0; i < lobby.getNumPages(); ++i)
            deletions.watch (*lobby.getPage (i), "page " + lobby.getPage (i)->getName().toStdString());
        deletions.watch (lobby.getPageList(), "list");
    }
    // Cleared while the vector still exists, because the application outlives this test body and
    // would otherwise write to a vector that has gone.
    destructionLog = nullptr;
    // The pages go together, the shown one among them, in whatever order the array deletes them.
    ASSERT_EQ (log.size(), 8u);
    // Entries 0 to 2 are save, resume and back, 3 to 6 the four pages and 7 the list. Only the
    // pages are sorted, so the order of the rest is still checked.
    std::sort (log.begin() + 3, log.begin() + 7);
    EXPECT_EQ (log, (std::vector<std::string> { "save", "resume", "back", "page Audio", "page General", "page Help",
                                                "page Quit", "list" }));
    // The default value comes back only if nothing was stored, so any other value shows that the
    // state reached the settings.
    EXPECT_NE (app->getSettings()->getValue ("audio.device.state", "absent"), "absent");
}

TEST_F (LobbyViewTest, WithoutAnAudioDeviceManagerNothingIsStored)
{
    // Removed before the lobby is made, so its destructor finds no manager and must skip the save.
    cmn::AppBase::deleteAudioDeviceManager();
    {
        TestLobby lobby;
    }
    EXPECT_EQ (app->saves, 0);
    // Taking the lobby apart must not bring a manager back either.
    EXPECT_FALSE (cmn::AppBase::hasAudioDeviceManager());
}
} // namespace

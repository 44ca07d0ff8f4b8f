// The real program driven as a player drives it, with real clicks and key presses on its X
// display: what it reports of its screen ("control <name> x y w h", the panels' states, the
// windows that open over it) tells the test where to aim and what the player sees.
#include "tests/app/EndToEndSandbox.h"
#include "tests/app/FramingWindowManager.h"
#include "tests/engine/SmallDisk.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::XTestKeyboard;

/** The rectangle of a reported line's four numbers after its first `skip` words; empty when the
    line has none ("control <name> none"). */
juce::Rectangle<int> rectangleIn (const juce::String& line, int skip)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    if (words.size() < skip + 4 || ! words[skip].containsOnly ("-0123456789"))
        return {};
    return { words[skip].getIntValue(), words[skip + 1].getIntValue(), words[skip + 2].getIntValue(),
             words[skip + 3].getIntValue() };
}

/** How long a click's button stays down at most when no control takes the press (one the
    program blocks while a menu or dialog is open). */
constexpr int pressTakenMs = 2000;

/** The program on its display, as the test sees and drives it. */
class Player
{
public:
    Player (ChildProgram& program, XTestKeyboard& input) : app (program), hands (input) {}

    /** The latest line starting with the text, empty when none came. */
    juce::String latest (const juce::String& start) const
    {
        const auto& lines = app.getLines();
        for (int i = lines.size(); --i >= 0;)
            if (lines[i].startsWith (start))
                return lines[i];
        return {};
    }

    /** Where the named control was reported last; empty when it does not show. */
    juce::Rectangle<int> control (const juce::String& name) const
    {
        return rectangleIn (latest ("control " + name + " "), 1 + juce::StringArray::fromTokens (name, " ", {}).size());
    }
    juce::Rectangle<int> window() const { return rectangleIn (latest ("window "), 1); }
    juce::Rectangle<int> display() const { return rectangleIn (latest ("display "), 1); }

    /** Waits for a line, from the mark on, starting with the text; false after the time-out. */
    bool waitFor (const juce::String& start)
    {
        const auto found = app.waitForLineMatching ([&start] (const juce::String& line) { return line.startsWith (start); },
                                                    lineTimeoutMs, mark);
        if (found >= 0)
            mark = found + 1;
        return found >= 0;
    }
    /** Waits until the latest line of the state (its first word) is the given one, whether it
        came before the mark or comes later; false after the time-out. */
    bool waitForState (const juce::String& line)
    {
        const auto key = line.upToFirstOccurrenceOf (" ", true, false);
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
        while (latest (key) != line && juce::Time::getMillisecondCounter() < deadline)
            app.readFor (50);
        return latest (key) == line;
    }
    /** Waits until a line starting with the text has come, whenever it came; false after the
        time-out. */
    bool waitForAny (const juce::String& start)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
        while (latest (start).isEmpty() && juce::Time::getMillisecondCounter() < deadline)
            app.readFor (50);
        return latest (start).isNotEmpty();
    }
    /** Later waits look only at lines that come from now on. */
    void markNow() { mark = app.getLines().size(); }

    /** Clicks the middle of the area as a hand does: the button stays down until the program
        took the press (or, for a press no control takes, a moment), then comes up. */
    bool click (juce::Rectangle<int> r, int button = 1)
    {
        markNow();
        if (r.isEmpty() || ! hands.press (r.getCentreX(), r.getCentreY(), button))
            return false;
        app.waitForLineMatching ([] (const juce::String& line) { return line.startsWith ("mouse down "); }, pressTakenMs, mark);
        return hands.release (button);
    }

    /** Clicks the item of the window that opened last whose text starts with the given one. */
    bool choose (const juce::String& itemText)
    {
        const auto found = app.waitForLineMatching (
            [&itemText] (const juce::String& line) {
                if (! line.startsWith ("popup-item "))
                    return false;
                auto words = juce::StringArray::fromTokens (line, " ", {});
                words.removeRange (0, 5);
                return words.joinIntoString (" ").startsWith (itemText);
            },
            lineTimeoutMs, mark);
        return found >= 0 && click (rectangleIn (app.getLines()[found], 1));
    }

    /** Opens the panel with a click on its fold button unless it is open; false when it does not open. */
    bool expand (const juce::String& panel)
    {
        if (latest ("panel " + panel + " ").startsWith ("panel " + panel + " expanded"))
            return true;
        return click (control (panel + "-fold")) && waitFor ("panel " + panel + " expanded");
    }

    int count (const juce::String& start) const
    {
        int n = 0;
        for (const auto& line : app.getLines())
            n += line.startsWith (start) ? 1 : 0;
        return n;
    }

    /** Gives the main window the X input focus back once a menu or dialog has gone, as a window
        manager does: without one the focus goes to the root window with the closed window. The
        program's own focus inside the window stays where the closed window left it. */
    bool focusMainWindow() { return hands.focusWindow (mainWindow); }

    bool type (const juce::String& key, const juce::StringArray& modifiers = {})
    {
        markNow();
        return hands.pressKey (key, modifiers);
    }

    ChildProgram& app;
    XTestKeyboard& hands;
    unsigned long mainWindow = 0;
    int mark = 0;
};

/** Starts the program in the sandbox, waits for its editor page and gives its window the
    keyboard. */
struct Session
{
    Session (Sandbox& sandbox, XTestKeyboard& input, const juce::StringPairArray& extraEnvironment = {})
        : app (QOR_APP_BINARY, {}, environmentOf (sandbox, extraEnvironment), sandbox.root), player (app, input)
    {
        if (! app.isStarted() || ! app.waitForLine ("page editor", lineTimeoutMs) || ! player.waitFor ("editing "))
            return;
        window = player.mainWindow = qor::test::waitForMainWindow (app, input);
        ready = window != 0 && input.focusWindow (window);
    }

    static juce::StringPairArray environmentOf (Sandbox& sandbox, const juce::StringPairArray& extra)
    {
        qor::test::writeInput (sandbox.input);
        auto env = sandbox.environment();
        env.addArray (extra);
        return env;
    }

    /** Interrupts the program and waits for its clean end; its exit code. */
    int quit()
    {
        player.markNow();
        app.sendSignal (SIGINT);
        return app.waitForExit (lineTimeoutMs);
    }

    juce::String lines() const
    {
        return app.getLines().joinIntoString ("\n") + "\n" + player.hands.describeScreen();
    }

    ChildProgram app;
    Player player;
    unsigned long window = 0;
    bool ready = false;
};

/** The X display of the test run with real input on it, and a sandbox for the program. */
class ApplicationEndToEndScreen : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (input.isUsable()) << "no X display with the XTEST extension"; }

    /** Starts the program in the test's sandbox; its window has the keyboard once ready. */
    Session& start()
    {
        session = std::make_unique<Session> (sandbox, input);
        return *session;
    }

    /** One connection for the whole run: a loaded virtual display sometimes refuses new
        connections for a while (the connect fails with EAGAIN), so the tests open it once. */
    static XTestKeyboard& sharedInput()
    {
        static XTestKeyboard keyboard;
        return keyboard;
    }

    XTestKeyboard& input = sharedInput();
    Sandbox sandbox;
    std::unique_ptr<Session> session;
};

//==============================================================================
// Rename and Edit description chosen with clicks from a menu: the editor opens on the row or the
// box whose menu it was, though a menu click gives nobody the keyboard focus, and keeps the keys
// once the menu has closed: the name typed there is taken at Return.
TEST_F (ApplicationEndToEndScreen, RenameAndDescriptionFromAMenuOpenTheEditorWhereTheMenuWas)
{

    struct Case
    {
        const char* how;
        const char* control; // clicked to open the menu
        int button;
        const char* item;
        const char* editing; // the editor that opens
        const char* taken;   // the line that shows the typed name taken; null: not typed into
    };
    for (const auto& c : { Case { "the row's menu button", "preset-row-menu", 1, "Rename the preset", "editing preset-row 0 ", "name qrs" },
                           Case { "a right-click on the row", "preset-row", 3, "Rename the preset", "editing preset-row 0 ", "name qrs" },
                           Case { "the box's menu button", "preset-box-menu", 1, "Rename the preset", "editing preset-name ", "name qrs" },
                           Case { "the box's menu button", "preset-box-menu", 1, "Edit the preset description",
                                  "editing preset-description ", nullptr } })
    {
        SCOPED_TRACE (juce::String (c.item) + " from " + c.how);
        // A start of its own: a field left open by the case before would hold the keyboard.
        Sandbox own;
        Session session (own, input);
        ASSERT_TRUE (session.ready) << session.lines();
        auto& player = session.player;
        // The preset list shows its rows only while the left bar is open.
        ASSERT_TRUE (player.expand ("left-bar")) << session.lines();
        ASSERT_TRUE (player.click (player.control (c.control), c.button)) << session.lines();
        ASSERT_TRUE (player.waitFor ("popup menu ")) << session.lines();
        ASSERT_TRUE (player.choose (c.item)) << session.lines();
        const int chosen = player.mark;
        ASSERT_TRUE (player.waitFor (c.editing)) << session.lines();
        // The menu closes before or after the field opens.
        ASSERT_GE (session.app.waitForLineMatching ([] (const juce::String& l) { return l == "popup closed"; }, lineTimeoutMs, chosen), 0)
            << session.lines();
        EXPECT_EQ (player.latest ("preset "), "preset unmodified");
        if (c.taken == nullptr)
        {
            EXPECT_EQ (session.quit(), 0) << session.lines();
            continue;
        }

        // Once the menu has gone the field holds the keys; it opened with its text selected, so
        // they replace it.
        ASSERT_TRUE (player.waitForState ("keyboard field")) << "the field has not the keyboard\n" << session.lines();
        for (const auto* key : { "q", "r", "s", "Return" })
            ASSERT_TRUE (player.type (key));
        EXPECT_TRUE (player.waitFor ("editing none")) << "the field did not close at Return\n" << session.lines();
        EXPECT_EQ (session.app.waitForLineMatching ([&c] (const juce::String& l) { return l == c.taken; }, lineTimeoutMs, chosen) >= 0, true)
            << "the typed text was not taken\n" << session.lines();
        // The edit's state comes on its own line, which may follow the taken text.
        EXPECT_TRUE (player.waitForState ("preset modified")) << session.lines();
        EXPECT_EQ (session.quit(), 0) << session.lines();
    }
}

// A closed impulse menu and its cancelled file chooser leave the focus in the impulse list: the
// window's preset steps still reach the window.
TEST_F (ApplicationEndToEndScreen, PresetStepKeysWorkAfterACancelledImpulseMenu)
{
    auto& session = start();
    ASSERT_TRUE (session.ready) << session.lines();
    auto& player = session.player;

    ASSERT_TRUE (player.click (player.control ("impulses-tab"))) << session.lines();
    ASSERT_TRUE (player.waitFor ("control impulse-row ")) << session.lines();
    ASSERT_FALSE (player.control ("impulse-row").isEmpty()) << session.lines();
    ASSERT_TRUE (player.click (player.control ("impulse-row"), 3));
    ASSERT_TRUE (player.waitFor ("popup menu ")) << session.lines();
    ASSERT_TRUE (player.choose ("Import an impulse from a file")) << session.lines();
    ASSERT_TRUE (player.waitFor ("popup window ")) << session.lines();
    ASSERT_TRUE (player.choose ("Cancel")) << session.lines();
    ASSERT_TRUE (player.waitFor ("popup closed")) << session.lines();
    ASSERT_TRUE (player.focusMainWindow());

    for (const auto* cell : { "cell 1 ", "cell 2 ", "cell 3 " })
    {
        ASSERT_TRUE (player.type ("Down", { "Shift_L" }));
        ASSERT_TRUE (player.waitFor (cell)) << "Shift+Down did not step the preset\n" << session.lines();
    }
    EXPECT_EQ (session.quit(), 0) << session.lines();
}

// The preset box's menu, opened where the box ends near the window's right edge (the right bar
// folded), lies inside the work area of the display.
TEST_F (ApplicationEndToEndScreen, PresetBoxMenuAtTheRightEdgeLiesInsideTheWorkArea)
{
    auto& session = start();
    ASSERT_TRUE (session.ready) << session.lines();
    auto& player = session.player;

    if (player.latest ("panel right-bar ") != "panel right-bar collapsed")
    {
        ASSERT_TRUE (player.click (player.control ("right-bar-fold")));
        ASSERT_TRUE (player.waitFor ("panel right-bar collapsed")) << session.lines();
    }
    const auto display = player.display();
    ASSERT_FALSE (display.isEmpty()) << session.lines();
    ASSERT_GT (player.control ("preset-box-menu").getRight(), display.getRight() - 200) << session.lines();

    ASSERT_TRUE (player.click (player.control ("preset-box-menu"))) << session.lines();
    ASSERT_TRUE (player.waitFor ("popup menu ")) << session.lines();
    const auto menu = rectangleIn (player.latest ("popup menu "), 2);
    EXPECT_TRUE (display.contains (menu)) << menu.toString() << " in " << display.toString();
    EXPECT_GE (menu.getWidth(), 200) << "the menu is squeezed";
    ASSERT_TRUE (player.type ("Escape"));
    ASSERT_TRUE (player.waitFor ("popup closed")) << session.lines();
    EXPECT_EQ (session.quit(), 0) << session.lines();
}

//==============================================================================
// A save that cannot write the file: the player renamed the preset with real keys and pressed
// Ctrl+S. One message names the file and why; the preset stays modified, so quitting asks.
struct FailedSaveWay
{
    const char* name;
    const char* reason;
    /** Makes the data folder unwritable; false when it cannot here. */
    std::function<bool (qor::test::SmallDisk&, const juce::File& presets)> breakIt;
};

TEST_F (ApplicationEndToEndScreen, AFailedSaveSaysWhyAndKeepsThePresetModified)
{
    const FailedSaveWay ways[] = {
        { "read-only file system", "the disk is read-only",
          [] (qor::test::SmallDisk& disk, const juce::File&) { return disk.makeReadOnly(); } },
        { "full file system", "the disk is full",
          [] (qor::test::SmallDisk& disk, const juce::File&) {
              disk.fill();
              return disk.isMounted();
          } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE (way.name);
        Sandbox own;
        // The data folder lies on a small file system of its own.
        qor::test::SmallDisk disk (65536);
        ASSERT_TRUE (own.config.getChildFile ("Morvik").createDirectory());
        ASSERT_TRUE (disk.folder.createSymbolicLink (own.config.getChildFile ("Morvik/Shared"), true));
        Session session (own, input);
        ASSERT_TRUE (session.ready) << session.lines();
        auto& player = session.player;
        const auto presets = own.config.getChildFile ("Morvik/Shared/presets_dravo_4.0");
        ASSERT_TRUE (presets.isDirectory());

        // Rename the preset: a click on its name, then the keys.
        ASSERT_TRUE (player.click (player.control ("preset-name"))) << session.lines();
        ASSERT_TRUE (player.waitFor ("editing preset-name ")) << session.lines();
        for (const auto* key : { "q", "r", "s", "Return" })
            ASSERT_TRUE (player.type (key));
        ASSERT_TRUE (player.waitFor ("preset modified")) << session.lines();

        // The closed field hands the keyboard back to the window, where its shortcut keys
        // listen: no click is needed before Ctrl+S.
        ASSERT_TRUE (player.waitForState ("keyboard window")) << session.lines();
        if (! way.breakIt (disk, presets))
        {
            session.quit();
            GTEST_SKIP() << way.name << " needs the superuser (a mounted file system)";
        }
        ASSERT_TRUE (player.type ("s", { "Control_L" }));
        ASSERT_TRUE (player.waitFor ("alert ")) << session.lines();
        const auto alert = player.latest ("alert ");
        EXPECT_TRUE (alert.startsWith ("alert Unable to save the preset file \"patch_000.vndvo\": ")) << alert;
        EXPECT_TRUE (alert.contains (way.reason)) << alert;
        EXPECT_TRUE (alert.endsWith (presets.getChildFile ("patch_000.vndvo").getFullPathName())) << alert;
        ASSERT_TRUE (player.waitFor ("popup window ")) << session.lines();
        ASSERT_TRUE (player.choose ("OK")) << session.lines();
        ASSERT_TRUE (player.waitFor ("popup closed")) << session.lines();
        ASSERT_TRUE (player.focusMainWindow());
        EXPECT_EQ (player.latest ("preset "), "preset modified") << session.lines();

        // Closing the window asks what to do with the edit; the player lets it go.
        player.markNow();
        ASSERT_TRUE (input.closeWindow (session.window));
        ASSERT_TRUE (player.waitFor ("popup window ")) << "quitting did not ask\n" << session.lines();
        ASSERT_TRUE (player.choose ("No")) << session.lines();
        EXPECT_EQ (session.app.waitForExit (lineTimeoutMs), 0) << session.lines();
        EXPECT_EQ (player.count ("alert "), 1) << session.lines();
    }
}

//==============================================================================
// The settings cannot be written at the quit (the disk filled up while the program ran): the
// player is told once, the program ends with exit code 0, and the settings file keeps what it
// held. Closing the window tells in a box, and the program ends once it is closed; an interrupt
// (a logout) ends the message loop at once, so it tells in the log.
struct QuitWay
{
    const char* name;
    bool closesTheWindow;
};

TEST_F (ApplicationEndToEndScreen, SettingsThatCannotBeSavedAtTheQuitAreToldOnceAndTheFileIsKept)
{
    for (const auto way : { QuitWay { "the window's close button", true }, QuitWay { "an interrupt", false } })
    {
        SCOPED_TRACE (way.name);
        Sandbox own;
        // The program's own data folder, with its settings, lies on a small file system of its own.
        qor::test::SmallDisk disk (65536);
        const auto settings = own.settingsFile();
        const auto dataFolder = settings.getParentDirectory();
        ASSERT_TRUE (settings.copyFileTo (disk.folder.getChildFile (settings.getFileName())));
        ASSERT_TRUE (dataFolder.deleteRecursively());
        ASSERT_TRUE (disk.folder.createSymbolicLink (dataFolder, true));

        Session session (own, input);
        ASSERT_TRUE (session.ready) << session.lines();
        auto& player = session.player;
        disk.fill();
        if (! disk.isMounted())
        {
            session.quit();
            GTEST_SKIP() << "a full disk needs the superuser (a mounted file system)";
        }
        juce::MemoryBlock before;
        ASSERT_TRUE (settings.loadFileAsData (before));
        ASSERT_FALSE (before.toString().contains ("wnd.pos")) << "the window's place is stored only at the quit";

        const auto message = "Unable to save the settings file " + settings.getFullPathName()
                           + ". It keeps the settings it held before.";
        player.markNow();
        if (way.closesTheWindow)
        {
            ASSERT_TRUE (input.closeWindow (session.window));
            ASSERT_TRUE (player.waitFor ("alert ")) << session.lines();
            EXPECT_EQ (player.latest ("alert "), "alert " + message);
            ASSERT_TRUE (player.waitFor ("popup window ")) << session.lines();
            ASSERT_TRUE (player.choose ("OK")) << session.lines();
        }
        else
        {
            ASSERT_TRUE (session.app.sendSignal (SIGINT));
        }
        EXPECT_EQ (session.app.waitForExit (lineTimeoutMs), 0) << session.lines();
        EXPECT_TRUE (session.app.getLines().contains ("shutdown")) << session.lines();
        const auto told = player.count ("alert Unable to save the settings file ") + player.count ("Unable to save the settings file ");
        EXPECT_EQ (told, 1) << session.lines();
        EXPECT_EQ (player.count ("alert "), way.closesTheWindow ? 1 : 0) << session.lines();
        if (! way.closesTheWindow)
        {
            EXPECT_TRUE (session.app.getLines().contains (message)) << session.lines();
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (settings.loadFileAsData (after));
        EXPECT_EQ (after, before) << "the settings file keeps what it held";
    }
}

//==============================================================================
// Ten starts and quits under a window manager that frames the window: the window comes back with
// the same bounds every time, instead of losing the frame's insets at each start, whether the
// window manager frames the window before or after the saved state is restored.
TEST_F (ApplicationEndToEndScreen, WindowKeepsItsBoundsOverTenStartsUnderAFramingWindowManager)
{
    qor::test::FramingWindowManager windowManager ({ 3, 5, 27, 4 });
    ASSERT_TRUE (windowManager.isRunning()) << "another window manager runs on the display";


    juce::Rectangle<int> first;
    juce::String firstStored;
    for (int start = 1; start <= 10; ++start)
    {
        SCOPED_TRACE ("start " + juce::String (start));
        const int framedBefore = windowManager.getFramedCount();
        Session session (sandbox, input);
        ASSERT_TRUE (session.ready) << session.lines();
        ASSERT_GT (windowManager.getFramedCount(), framedBefore) << "the window was not framed";
        // The program has taken where the window manager put it (and any fit that followed).
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
        while (session.player.latest ("window ") != "window " + windowManager.getLastPlacement()
               && juce::Time::getMillisecondCounter() < deadline)
            session.app.readFor (50);
        ASSERT_EQ (session.player.latest ("window "), "window " + windowManager.getLastPlacement()) << session.lines();
        ASSERT_EQ (session.quit(), 0) << session.lines();
        // The last bounds the program reported before it shut down.
        const auto& lines = session.app.getLines();
        const auto shutdown = lines.indexOf ("shutdown");
        ASSERT_GT (shutdown, 0) << session.lines();
        juce::String last;
        for (int i = 0; i < shutdown; ++i)
            if (lines[i].startsWith ("window "))
                last = lines[i];
        const auto bounds = rectangleIn (last, 1);
        const auto stored = qor::test::readStoredWindowState (sandbox.settingsFile());
        ASSERT_FALSE (bounds.isEmpty()) << session.lines();
        if (start == 1)
        {
            first = bounds;
            firstStored = stored;
            continue;
        }
        EXPECT_EQ (bounds, first) << bounds.toString() << " after the first start's " << first.toString();
        EXPECT_EQ (stored, firstStored);
    }
}

//==============================================================================
// A small screen at the first start: the window fits it, no panel covers the preset box, the BPM
// box or a chain row, and so it stays while the player folds and unfolds the panels with clicks.
void expectPanelsLeaveTheEditorFree (const Player& player, const juce::String& step)
{
    SCOPED_TRACE (step);
    const auto window = player.window();
    EXPECT_TRUE (player.display().contains (window)) << window.toString() << " on " << player.display().toString();
    std::vector<juce::Rectangle<int>> covering;
    for (const auto* panel : { "left-bar", "right-bar", "tools-panel" })
    {
        const auto bounds = player.control (panel);
        if (bounds.isEmpty())
            continue;
        EXPECT_TRUE (window.contains (bounds)) << panel << " " << bounds.toString() << " outside the window " << window.toString();
        // An open panel floats over the editor only while it has the keyboard (it folds once left).
        if (! player.latest ("panel " + juce::String (panel) + " ").endsWith (" floating"))
            covering.push_back (bounds);
    }
    juce::StringArray visible { "preset-box", "bpm-box", "centre-editor" };
    for (int row = 0; player.latest ("control chain-row " + juce::String (row) + " ").isNotEmpty(); ++row)
        visible.add ("chain-row " + juce::String (row));
    EXPECT_GT (visible.size(), 3) << "no chain rows";
    for (const auto& name : visible)
    {
        const auto bounds = player.control (name);
        EXPECT_FALSE (bounds.isEmpty()) << name << " does not show";
        EXPECT_TRUE (window.contains (bounds)) << name << " " << bounds.toString() << " outside " << window.toString();
        for (const auto& panel : covering)
            EXPECT_FALSE (panel.intersects (bounds)) << name << " " << bounds.toString() << " under a panel " << panel.toString();
    }
}

TEST_F (ApplicationEndToEndScreen, PanelsLeaveTheEditorFreeOnSmallScreens)
{
    for (const auto* screen : { "1280x800", "1366x800" })
    {
        SCOPED_TRACE (screen);
        // A display of that size of its own: it tells its number on the given descriptor.
        Sandbox own;
        ChildProgram server ("Xvfb", { "-displayfd", "2", "-screen", "0", juce::String (screen) + "x24", "-nolisten", "tcp" }, {},
                             own.root);
        const auto numberLine = server.waitForLineMatching ([] (const juce::String& line) { return line.isNotEmpty() && line.containsOnly ("0123456789"); },
                                                            lineTimeoutMs);
        ASSERT_GE (numberLine, 0) << server.getLines().joinIntoString ("\n");
        const auto displayName = ":" + server.getLines()[numberLine];
        XTestKeyboard screenInput (displayName);
        ASSERT_TRUE (screenInput.isUsable()) << displayName;
        juce::StringPairArray environment;
        environment.set ("DISPLAY", displayName);
        Session session (own, screenInput, environment);
        ASSERT_TRUE (session.ready) << session.lines();
        auto& player = session.player;
        // The chain's rows are reported once its preset is laid out, which may follow the page.
        ASSERT_TRUE (player.waitForAny ("control chain-row 0 ")) << session.lines();
        expectPanelsLeaveTheEditorFree (player, "first start");

        for (const auto* panel : { "left-bar", "right-bar", "tools-panel", "left-bar", "tools-panel", "right-bar" })
        {
            const auto before = player.latest ("panel " + juce::String (panel) + " ");
            ASSERT_TRUE (player.click (player.control (juce::String (panel) + "-fold"))) << session.lines();
            const juce::String folding = before.contains ("expanded") ? "collapsed" : "expanded";
            ASSERT_TRUE (player.waitFor ("panel " + juce::String (panel) + " " + folding)) << session.lines();
            expectPanelsLeaveTheEditorFree (player, juce::String (panel) + " " + folding);
        }
        EXPECT_EQ (session.quit(), 0) << session.lines();
    }
}
} // namespace

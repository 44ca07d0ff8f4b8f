// The product's lobby in the real program, as a player goes through it: the function keys open
// it on their pages, the backup page is listed when it is opened from the editor with the device
// open, a click on a row shows that page, Escape returns to the editor and the quit page ends
// the program.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForMainWindow;
using qor::test::waitForLineFrom;
using qor::test::writeInput;

/** A "bounds lobby-row <name> x y w h" line: the row's name and its rectangle. */
std::pair<juce::String, juce::Rectangle<int>> lobbyRow (const juce::String& line)
{
    const juce::String prefix ("bounds lobby-row ");
    auto parts = juce::StringArray::fromTokens (line.substring (prefix.length()), " ", {});
    if (parts.size() < 5)
        return {};
    const int n = parts.size();
    const juce::Rectangle<int> area { parts[n - 4].getIntValue(), parts[n - 3].getIntValue(), parts[n - 2].getIntValue(), parts[n - 1].getIntValue() };
    parts.removeRange (n - 4, 4);
    return { parts.joinIntoString (" "), area };
}

TEST (ApplicationEndToEnd, TheProductLobbyListsItsPagesByWhereItIsOpenedAndItsQuitPageEndsTheProgram)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    int at = waitForLineFrom (app, "page editor", 0);
    ASSERT_GE (at, 0) << lines();

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    // F3 opens it on the Audio page; opened from the editor with the device open it lists the
    // backup page between the shortcut keys and the help.
    ASSERT_TRUE (keyboard.pressKey ("F3"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Audio", at), 0) << lines();
    const int lastRow = waitForLineFrom (app, "bounds lobby-row Quit ", at, true);
    ASSERT_GE (lastRow, 0) << lines();
    juce::StringArray names;
    std::map<juce::String, juce::Rectangle<int>> rows;
    for (int i = at; i <= lastRow; ++i)
        if (const auto line = app.getLines()[i]; line.startsWith ("bounds lobby-row "))
        {
            const auto [name, area] = lobbyRow (line);
            names.add (name);
            rows[name] = area;
        }
    EXPECT_EQ (names, juce::StringArray ({ "Preferences", "Audio", "MIDI", "Shortcut keys", "Backup/Restore", "Help", "Quit" })) << lines();
    ASSERT_FALSE (rows["MIDI"].isEmpty()) << lines();
    ASSERT_FALSE (rows["Quit"].isEmpty()) << lines();

    // A click on the MIDI row shows the MIDI page.
    ASSERT_TRUE (keyboard.press (rows["MIDI"].getCentreX(), rows["MIDI"].getCentreY()));
    at = waitForLineFrom (app, "lobby page MIDI", lastRow);
    ASSERT_TRUE (keyboard.release());
    ASSERT_GE (at, 0) << lines() << "\n" << keyboard.describeScreen();

    // Escape returns to the editor; F1 opens the lobby on Help.
    ASSERT_TRUE (keyboard.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();
    ASSERT_TRUE (keyboard.pressKey ("F1"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Help", at), 0) << lines();
    const int quitRow = waitForLineFrom (app, "bounds lobby-row Quit ", at, true);
    ASSERT_GE (quitRow, 0) << lines();
    const auto quit = lobbyRow (app.getLines()[quitRow]).second;
    ASSERT_FALSE (quit.isEmpty()) << lines();

    // The quit page leaves the lobby and ends the program.
    ASSERT_TRUE (keyboard.click (quit.getCentreX(), quit.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "shutdown", quitRow), 0) << lines() << "\n" << keyboard.describeScreen();
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}
} // namespace

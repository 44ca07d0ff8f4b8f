// The preferences lobby in the real program, as a player reaches it: F2 opens it on its first
// page, a click on a row of its page list shows that page, Escape and Backspace leave it, and
// what leaving stores is in the settings file when the program has quit.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForMainWindow;
using qor::test::writeInput;
using qor::test::trailingRectangle;
using qor::test::waitForLineFrom;

TEST (ApplicationEndToEnd, TheLobbyOpensWithF2TakesARowClickAndLeavesWithEscapeAndBackspace)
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

    // F2 opens the lobby on its first page, with the rows reported where they lie.
    ASSERT_TRUE (keyboard.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "page lobby", at), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    const int helpRow = waitForLineFrom (app, "bounds lobby-row Help ", at, true);
    ASSERT_GE (helpRow, 0) << lines();
    const auto help = trailingRectangle (app.getLines()[helpRow]);
    ASSERT_FALSE (help.isEmpty()) << app.getLines()[helpRow];

    // A click on the Help row shows the Help page (the list selects on the press; the button
    // comes up once the program has taken it).
    ASSERT_TRUE (keyboard.press (help.getCentreX(), help.getCentreY()));
    at = waitForLineFrom (app, "lobby page Help", helpRow);
    ASSERT_TRUE (keyboard.release());
    ASSERT_GE (at, 0) << lines() << "\n" << keyboard.describeScreen();

    // Escape leaves it for the editor page.
    ASSERT_TRUE (keyboard.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();

    // Again with Backspace.
    ASSERT_TRUE (keyboard.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "page lobby", at), 0) << lines();
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    ASSERT_TRUE (keyboard.pressKey ("BackSpace"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    // The lobby stored the audio device state as it went.
    auto xml = juce::parseXML (sandbox.settingsFile());
    ASSERT_NE (xml, nullptr);
    bool stored = false;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        stored = stored || value->getStringAttribute ("name") == "audio.device.state";
    EXPECT_TRUE (stored) << sandbox.settingsFile().loadFileAsString();
}
} // namespace

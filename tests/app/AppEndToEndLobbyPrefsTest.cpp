// The lobby's Preferences and Help pages in the real program, as a new player tries them: F2
// opens the Preferences page, a click flips "Auto save changes", a click on the Help row shows
// the Help page, a click on its feedback link hands the mail address to the desktop's opener (a
// stand-in that notes its arguments), Escape leaves, and once the program has quit the settings
// file holds the switch on.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::clickNamedControl;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::trailingRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

TEST (ApplicationEndToEnd, ThePreferencesPageStoresAutoSaveAndTheHelpPageOpensTheFeedbackMail)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    auto environment = sandbox.environment();
    ASSERT_TRUE (sandbox.addFakeOpener (environment));
    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    int at = waitForLineFrom (app, "page editor", 0);
    ASSERT_GE (at, 0) << lines();

    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // F2 opens the lobby on the Preferences page, its switches reported where they lie.
    ASSERT_TRUE (hands.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    const int helpRow = waitForLineFrom (app, "bounds lobby-row Help ", at, true);
    ASSERT_GE (helpRow, 0) << lines();
    const auto help = trailingRectangle (app.getLines()[helpRow]);
    ASSERT_FALSE (help.isEmpty()) << app.getLines()[helpRow];

    // A click on the auto-save switch flips it (and stores it at once).
    ASSERT_TRUE (clickNamedControl (app, hands, "prefs-auto-save", at)) << lines() << "\n" << hands.describeScreen();

    // A click on the Help row shows the Help page; the shortcut keys are off in the lobby.
    ASSERT_TRUE (hands.press (help.getCentreX(), help.getCentreY()));
    at = waitForLineFrom (app, "lobby page Help", helpRow);
    ASSERT_TRUE (hands.release());
    ASSERT_GE (at, 0) << lines() << "\n" << hands.describeScreen();

    // A click on the feedback link hands the mail address to the desktop's opener.
    ASSERT_TRUE (clickNamedControl (app, hands, "help-feedback", at)) << lines() << "\n" << hands.describeScreen();
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    // The opener may still be writing its line: wait for the whole of it.
    while (! sandbox.opened.loadFileAsString().endsWith ("\n") && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    EXPECT_EQ (sandbox.opened.loadFileAsString(), "mailto:feedback@morvikaudio.com?subject=Vantrel%20Dravo%20feedback\n") << lines();

    // Escape leaves for the editor page; then the program quits.
    ASSERT_TRUE (hands.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    juce::PropertiesFile stored (sandbox.settingsFile(), juce::PropertiesFile::Options());
    EXPECT_TRUE (stored.getBoolValue ("qor.auto.save.changes", false)) << sandbox.settingsFile().loadFileAsString();
}
} // namespace

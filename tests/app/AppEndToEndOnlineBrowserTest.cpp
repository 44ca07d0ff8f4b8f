// The online preset browser in the real program, as a player reaches it: the player's own key for
// "Online presets" opens it over the editor page with the scratch cell current, the key for the
// editor closes it, the cell the player came from comes back, and the program quits cleanly with
// the stored current preset unchanged. The forum here is a closed loopback port: the browser
// opens and closes all the same.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

TEST (ApplicationEndToEndOnlineBrowser, TheOnlineKeyOpensTheBrowserOnTheScratchCellAndTheEditorKeyPutsTheCellBack)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 0);
        stored.setValue ("qor.dont.show.online-guide", true);
        // The player's own keys for the two commands, which have none by default.
        juce::XmlElement keys ("KEYMAPPINGS");
        keys.setAttribute ("basedOnDefaults", "1");
        const auto map = [&keys] (int command, const char* description, const char* key) {
            auto* mapping = keys.createNewChildElement ("MAPPING");
            mapping->setAttribute ("commandId", juce::String::toHexString (command));
            mapping->setAttribute ("description", description);
            mapping->setAttribute ("key", key);
        };
        map (10001, "Online presets", "ctrl + shift + F10");
        map (10000, "Editor", "ctrl + shift + F11");
        stored.setValue ("sortcuts", &keys);
        ASSERT_TRUE (stored.save());
    }
    writeInput (sandbox.input);

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    int at = waitForLineFrom (app, "page editor", 0);
    ASSERT_GE (at, 0) << lines();
    const int cellZero = waitForLineFrom (app, "cell 0 ", 0, true);
    ASSERT_GE (cellZero, 0) << lines();
    const auto cellZeroLine = app.getLines()[cellZero];
    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F10", { "Control_L", "Shift_L" }));
    ASSERT_GE (at = waitForLineFrom (app, "online browser opened", at), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "cell 128", at, true), 0) << lines();
    // The browser has slid in: the editor screen takes mode changes again.
    ASSERT_GE (waitForLineFrom (app, "editor mode online", at), 0) << lines();

    at = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("F11", { "Control_L", "Shift_L" }));
    ASSERT_GE (waitForLineFrom (app, "online browser closed", at), 0) << lines();
    ASSERT_GE (waitForLineFrom (app, "editor mode editor", at), 0) << lines();
    const int back = waitForLineFrom (app, "cell 0 ", at, true);
    ASSERT_GE (back, 0) << lines();
    EXPECT_EQ (app.getLines()[back], cellZeroLine);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    juce::PropertiesFile stored (sandbox.settingsFile(), {});
    EXPECT_EQ (stored.getIntValue ("qor.curr.preset", -1), 0) << sandbox.settingsFile().loadFileAsString();
}
} // namespace

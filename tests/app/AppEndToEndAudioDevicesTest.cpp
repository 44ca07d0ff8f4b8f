// The lobby's Audio page in the real program, as a player uses it: F3 opens it, a click on the
// buffer-size box opens its list, the arrow keys and Return choose another size, Escape leaves,
// and the settings file holds the chosen size once the program has quit.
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

TEST (ApplicationEndToEnd, TheAudioPageOpensWithF3AndItsBufferSizeIsStored)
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

    // F3 opens the lobby on its Audio page, with the buffer-size box reported where it lies.
    ASSERT_TRUE (keyboard.pressKey ("F3"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Audio", at), 0) << lines();
    const int sizeLine = waitForLineFrom (app, "bounds audio-buffer-size ", at, true);
    ASSERT_GE (sizeLine, 0) << lines();
    const auto sizes = trailingRectangle (app.getLines()[sizeLine]);
    ASSERT_FALSE (sizes.isEmpty()) << app.getLines()[sizeLine];

    // The page shows the null device at its default size.
    const int deviceLine = app.waitForLineMatching (
        [] (const juce::String& line) { return line.startsWith ("audio device Null Audio Device ") && line.endsWith (" buffer 512"); },
        lineTimeoutMs, 0);
    ASSERT_GE (deviceLine, 0) << lines();

    // A click on the box opens its list (32 to 2048 samples). The list opens with no item under
    // the keys, so Up starts from its last entry: Up, Up and Return take 1024.
    ASSERT_TRUE (keyboard.press (sizes.getCentreX(), sizes.getCentreY()));
    ASSERT_TRUE (keyboard.release());
    ASSERT_GE (at = waitForLineFrom (app, "audio popup audio-buffer-size", sizeLine), 0) << lines() << "\n" << keyboard.describeScreen();
    ASSERT_TRUE (keyboard.pressKey ("Up"));
    ASSERT_TRUE (keyboard.pressKey ("Up"));
    ASSERT_TRUE (keyboard.pressKey ("Return"));
    at = app.waitForLineMatching (
        [] (const juce::String& line) { return line.startsWith ("audio device Null Audio Device ") && line.endsWith (" buffer 1024"); },
        lineTimeoutMs, at);
    ASSERT_GE (at, 0) << lines() << "\n" << keyboard.describeScreen();

    // Escape leaves for the editor page.
    ASSERT_TRUE (keyboard.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    auto xml = juce::parseXML (sandbox.settingsFile());
    ASSERT_NE (xml, nullptr);
    // The state is stored as an element inside its value.
    const juce::XmlElement* state = nullptr;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "audio.device.state")
            state = value->getChildByName ("DEVICESETUP");
    ASSERT_NE (state, nullptr) << sandbox.settingsFile().loadFileAsString();
    EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), "Null Audio Device");
    EXPECT_EQ (state->getIntAttribute ("audioDeviceBufferSize"), 1024) << state->toString();
}
} // namespace

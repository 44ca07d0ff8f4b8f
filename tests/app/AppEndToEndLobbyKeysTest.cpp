// The lobby's assignment pages in the real program, as a player uses them. "Shortcut keys": F2
// opens the lobby, a click on the page's row shows it, a click on the add button of "Options"
// opens the key entry window, Ctrl+Shift+K pressed there shows in it and OK gives it to the
// command; the new key then opens the lobby, and still does after the program quit and started
// again. "MIDI": "Clear all assignments", confirmed with Return, leaves no controller stored.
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

constexpr int optionsCommand = 10008;
const juce::StringArray ctrlShift { "Control_L", "Shift_L" };

/** Starts the program on the sandbox and waits until its editor page shows and its window has
    the keyboard; the index of the "page editor" line, or -1. */
int startKeysProgramToEditor (ChildProgram& app, qor::test::XTestKeyboard& keyboard, unsigned long* mainWindow = nullptr)
{
    if (! app.isStarted())
        return -1;
    const int at = waitForLineFrom (app, "page editor", 0);
    if (at < 0)
        return -1;
    const auto window = waitForMainWindow (app, keyboard);
    if (window == 0 || ! keyboard.focusWindow (window))
        return -1;
    if (mainWindow != nullptr)
        *mainWindow = window;
    return at;
}

TEST (ApplicationEndToEnd, AKeyGivenOnTheShortcutKeysPageWorksAtOnceAndAfterARestart)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    {
        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
        int at = startKeysProgramToEditor (app, keyboard);
        ASSERT_GE (at, 0) << lines();

        // F2 opens the lobby; a click on the "Shortcut keys" row shows the page.
        ASSERT_TRUE (keyboard.pressKey ("F2"));
        ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
        const int rowLine = waitForLineFrom (app, "bounds lobby-row Shortcut keys ", at, true);
        ASSERT_GE (rowLine, 0) << lines();
        const auto row = trailingRectangle (app.getLines()[rowLine]);
        ASSERT_FALSE (row.isEmpty()) << app.getLines()[rowLine];
        ASSERT_TRUE (keyboard.click (row.getCentreX(), row.getCentreY()));
        ASSERT_GE (at = waitForLineFrom (app, "lobby page Shortcut keys", rowLine), 0) << lines() << "\n" << keyboard.describeScreen();

        // The add button of "Options" opens the key entry window.
        const auto add = "keys-add-" + juce::String (optionsCommand);
        ASSERT_TRUE (clickNamedControl (app, keyboard, add, at)) << lines();
        const int okLine = waitForLineFrom (app, "bounds keys-entry-ok ", at, true);
        ASSERT_GE (at = okLine, 0) << lines() << "\n" << keyboard.describeScreen();

        // Ctrl+Shift+K shows in it; OK gives it to the command, whose row then shows a second key.
        ASSERT_TRUE (keyboard.pressKey ("k", ctrlShift));
        ASSERT_GE (at = waitForLineFrom (app, "key entry ctrl + shift + K", at), 0) << lines();
        ASSERT_TRUE (clickNamedControl (app, keyboard, "keys-entry-ok", okLine)) << lines();
        const auto secondKey = "bounds keys-key-" + juce::String (optionsCommand) + "-1 ";
        ASSERT_GE (at = waitForLineFrom (app, secondKey, at, true), 0) << lines() << "\n" << keyboard.describeScreen();

        // Escape leaves the lobby; the new key opens it again.
        ASSERT_TRUE (keyboard.pressKey ("Escape"));
        ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines() << "\n" << keyboard.describeScreen();
        ASSERT_TRUE (keyboard.pressKey ("k", ctrlShift));
        ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
        ASSERT_TRUE (keyboard.pressKey ("Escape"));
        ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();

        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
    }

    // The main window stored the new key with the settings.
    {
        auto xml = juce::parseXML (sandbox.settingsFile());
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (sandbox.settingsFile().loadFileAsString().contains ("ctrl + shift + K"))
            << sandbox.settingsFile().loadFileAsString();
    }

    // Started again with the same settings: both keys open the lobby.
    {
        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
        int at = startKeysProgramToEditor (app, keyboard);
        ASSERT_GE (at, 0) << lines();
        ASSERT_TRUE (keyboard.pressKey ("k", ctrlShift));
        ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
        ASSERT_TRUE (keyboard.pressKey ("Escape"));
        ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();
        ASSERT_TRUE (keyboard.pressKey ("F2"));
        ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
        ASSERT_TRUE (keyboard.pressKey ("Escape"));
        ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines();

        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
    }
}

TEST (ApplicationEndToEnd, ClearAllAssignmentsOnTheMidiPageLeavesNoControllerStored)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    // A knob on channel 1, controller 7, assigned to "Control 1".
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        juce::XmlElement controllers ("MidiCtrlsMappings");
        controllers.setAttribute ("basedOnDefaults", "1");
        auto* mapping = controllers.createNewChildElement ("mapping");
        mapping->setAttribute ("cmdId", "1f");
        mapping->setAttribute ("ctrl", "1010700");
        stored.setValue ("midi_ctrls", &controllers);
        ASSERT_TRUE (stored.save());
    }

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto lines = [&] { return app.getLines().joinIntoString ("\n"); };
    unsigned long window = 0;
    int at = startKeysProgramToEditor (app, keyboard, &window);
    ASSERT_GE (at, 0) << lines();

    // F2 opens the lobby; a click on the "MIDI" row shows the page with its assignments.
    ASSERT_TRUE (keyboard.pressKey ("F2"));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page Preferences", at), 0) << lines();
    const int rowLine = waitForLineFrom (app, "bounds lobby-row MIDI ", at, true);
    ASSERT_GE (rowLine, 0) << lines();
    const auto row = trailingRectangle (app.getLines()[rowLine]);
    ASSERT_FALSE (row.isEmpty()) << app.getLines()[rowLine];
    ASSERT_TRUE (keyboard.click (row.getCentreX(), row.getCentreY()));
    ASSERT_GE (at = waitForLineFrom (app, "lobby page MIDI", rowLine), 0) << lines() << "\n" << keyboard.describeScreen();

    // "Clear all assignments" asks; Return answers "Clear".
    ASSERT_TRUE (clickNamedControl (app, keyboard, "midi-assign-clear", at)) << lines();
    ASSERT_GE (at = waitForLineFrom (app, "alert ", at, true), 0) << lines() << "\n" << keyboard.describeScreen();
    EXPECT_TRUE (app.getLines()[at].contains ("Are you sure you want to clear all the MIDI assignemets?")) << app.getLines()[at];
    ASSERT_TRUE (keyboard.pressKey ("Return"));
    ASSERT_GE (at = waitForLineFrom (app, "midi assignments cleared", at), 0) << lines() << "\n" << keyboard.describeScreen();

    // Back in the window (without a window manager the closed box leaves the keyboard nowhere): a
    // click on the page's row, then Escape leaves the lobby; the program quits.
    ASSERT_TRUE (keyboard.focusWindow (window));
    ASSERT_TRUE (keyboard.click (row.getCentreX(), row.getCentreY()));
    ASSERT_GE (at = waitForLineFrom (app, "mouse up ", at, true), 0) << lines();
    ASSERT_TRUE (keyboard.pressKey ("Escape"));
    ASSERT_GE (at = waitForLineFrom (app, "page editor", at), 0) << lines() << "\n" << keyboard.describeScreen();
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();

    auto xml = juce::parseXML (sandbox.settingsFile());
    ASSERT_NE (xml, nullptr);
    std::unique_ptr<juce::XmlElement> controllers;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "midi_ctrls" && value->getFirstChildElement() != nullptr)
            controllers = std::make_unique<juce::XmlElement> (*value->getFirstChildElement());
    ASSERT_NE (controllers, nullptr) << sandbox.settingsFile().loadFileAsString();
    EXPECT_EQ (controllers->getTagName(), "MidiCtrlsMappings");
    EXPECT_EQ (controllers->getStringAttribute ("basedOnDefaults"), "1");
    EXPECT_EQ (controllers->getNumChildElements(), 0) << controllers->toString();
}
} // namespace

// A player sets up the ideas recorder on its page, as a new user would: a click on the tools
// panel's "Ideas recorder" tab, on the settings sheet's "On finish recording" tab and on its
// "Open the recording file location" switch, then Ctrl+R, two seconds of playing and Ctrl+R.
// The finished recording's folder is shown by the desktop's opener (a stand-in that notes its
// arguments), and the choice is kept in the recorder's file.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::capturedSamples;
using qor::test::clickNamedControl;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForMainWindow;

/** The "post" value of the current settings in the recorder's file; -1 when there is none. */
int storedPostFlags (const Sandbox& sandbox)
{
    const auto stored = sandbox.config.findChildFiles (juce::File::findFiles, true, "recording.cfg");
    if (stored.size() != 1)
        return -1;
    juce::PropertiesFile recorderFile (stored[0], {});
    const auto settings = juce::parseXML (recorderFile.getValue ("rec_settings"));
    auto* current = settings != nullptr ? settings->getChildByName ("current") : nullptr;
    return current != nullptr ? current->getIntAttribute ("post", -1) : -1;
}
} // namespace

TEST (ApplicationEndToEnd, TheRecorderPageSwitchesOnOpeningTheRecordingsFolder)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::writeInput (sandbox.input);
    auto environment = sandbox.environment();
    ASSERT_TRUE (sandbox.addFakeOpener (environment));

    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 2")) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickNamedControl (app, hands, "recorder tab 3")) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickNamedControl (app, hands, "recorder switch open-location")) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (hands.focusWindow (window));
    ASSERT_TRUE (hands.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording started", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 2.0)));
    const auto stopMark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("r", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "recording stopped"; }, lineTimeoutMs, stopMark), 0)
        << app.getLines().joinIntoString ("\n");

    const auto folder = sandbox.root.getChildFile ("Music/QOR Recordings");
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! sandbox.opened.existsAsFile() && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    // The opener may still be writing its line: wait for the whole of it.
    while (! sandbox.opened.loadFileAsString().endsWith ("\n") && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    EXPECT_EQ (sandbox.opened.loadFileAsString(), folder.getFullPathName() + "\n") << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (storedPostFlags (sandbox), 5) << "showing the history (the default) and opening the location";
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1);
}

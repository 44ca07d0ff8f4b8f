// A player records an idea (Ctrl+R, two seconds of playing, Ctrl+R); the recording history opens
// by itself once the recording stops, and a click on its "Open file location" button shows the
// recordings folder through the desktop's opener (a stand-in that notes its arguments) and
// closes the window.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
/** The index of the first line equal to text at or after `from`; -1 when none came in time. */
int waitForExactLine (qor::test::ChildProgram& app, const juce::String& text, int from)
{
    return app.waitForLineMatching ([&text] (const juce::String& l) { return l == text; }, qor::test::lineTimeoutMs, from);
}
} // namespace

TEST (ApplicationEndToEnd, TheHistoryOpensAfterARecordingAndShowsItsFolder)
{
    using namespace qor::test;
    XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    auto environment = sandbox.environment();
    ASSERT_TRUE (sandbox.addFakeOpener (environment));

    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (hands.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording started", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 2.0)));
    const auto stopMark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("r", { "Control_L" }));
    const auto stopped = waitForExactLine (app, "recording stopped", stopMark);
    ASSERT_GE (stopped, 0) << app.getLines().joinIntoString ("\n");
    // The window opens on the recorder's own notice, which may come before the transport's.
    ASSERT_GE (waitForExactLine (app, "history window opened", stopMark), 0) << app.getLines().joinIntoString ("\n");

    const auto clickMark = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "history open location", stopMark)) << app.getLines().joinIntoString ("\n");
    EXPECT_GE (waitForExactLine (app, "history window closed", clickMark), 0) << app.getLines().joinIntoString ("\n");

    const auto folder = sandbox.root.getChildFile ("Music/QOR Recordings");
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (lineTimeoutMs);
    // The opener may still be writing its line: wait for the whole of it.
    while (! sandbox.opened.loadFileAsString().endsWith ("\n") && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    EXPECT_EQ (sandbox.opened.loadFileAsString(), folder.getFullPathName() + "\n") << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*").size(), 1) << "revealing deletes nothing";
}

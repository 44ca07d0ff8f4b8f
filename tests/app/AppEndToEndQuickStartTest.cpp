// The first start on a machine without a sound card, in the real program: the message "No audio
// device could be opened" shows with the Quick Start window over the editor page; the player's
// click on the message's OK closes the message and leaves the Quick Start window open, which its
// own cross then closes.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::Sandbox;
using qor::test::trailingRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;

/** The area of the latest "popup-item x y w h <text>" line from `from` on whose text is `text`,
    once one came; empty after the time-out. */
juce::Rectangle<int> waitForQuickStartPopupItem (ChildProgram& app, const juce::String& text, int from)
{
    const auto found = app.waitForLineMatching ([&text] (const juce::String& l) { return l.startsWith ("popup-item ") && l.endsWith (" " + text); },
                                                lineTimeoutMs, from);
    if (found < 0)
        return {};
    const auto words = juce::StringArray::fromTokens (app.getLines()[found], " ", {});
    return { words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue() };
}
} // namespace

TEST (ApplicationEndToEndQuickStart, OkOnTheNoDeviceMessageLeavesTheQuickStartWindowOpen)
{
    if (juce::File ("/dev/snd").getNumberOfChildFiles (juce::File::findFiles, "pcm*") > 0)
        GTEST_SKIP() << "this machine has a sound card";
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    // A first start (no settings yet, so the Quick Start shows) that looks for a sound card.
    Sandbox sandbox (true);
    qor::test::writeInput (sandbox.input);
    auto env = sandbox.environment();
    env.remove ("QOR_NULL_AUDIO");
    ChildProgram app (QOR_APP_BINARY, {}, env, sandbox.root);
    const auto lines = [&app] { return app.getLines().joinIntoString ("\n"); };
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("alert No audio device could be opened", lineTimeoutMs, true)) << lines();
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << lines();
    const int opened = waitForLineFrom (app, "quick start opened ", 0, true);
    ASSERT_GE (opened, 0) << lines();
    ASSERT_NE (waitForMainWindow (app, hands), 0u) << "the program's window never showed";

    // The message's OK, clicked with the real pointer: the message goes, the Quick Start stays.
    const auto ok = waitForQuickStartPopupItem (app, "OK", 0);
    ASSERT_FALSE (ok.isEmpty()) << lines();
    int mark = app.getLines().size();
    ASSERT_TRUE (hands.click (ok.getCentreX(), ok.getCentreY()));
    const int messageGone = waitForLineFrom (app, "popup closed", mark);
    for (int i = mark; i < app.getLines().size(); ++i)
        EXPECT_NE (app.getLines()[i], "quick start closed") << "the click on OK closed the Quick Start window\n" << lines();
    ASSERT_GE (messageGone, 0) << lines() << "\n" << hands.describeScreen();

    // The Quick Start window's own cross closes it: it was still open.
    const int crossLine = waitForLineFrom (app, "bounds quick-start dismiss ", opened, true);
    ASSERT_GE (crossLine, 0) << lines();
    const auto cross = trailingRectangle (app.getLines()[crossLine]);
    mark = app.getLines().size();
    ASSERT_TRUE (hands.click (cross.getCentreX(), cross.getCentreY()));
    const int closed = waitForLineFrom (app, "quick start closed", messageGone);
    ASSERT_GE (closed, 0) << lines();
    EXPECT_GE (closed, mark) << "the Quick Start window closed before its cross was clicked\n" << lines();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << lines();
}

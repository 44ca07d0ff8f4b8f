// The edit loop in the real program: on the first cell a player double-clicks the amp in the
// chain with the real pointer (the amp goes off and the sound changes), then presses Ctrl+Z: the
// amp comes back on, the chain is not rebuilt on the way, and the first sound comes back.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::latestRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** The level of a span of the capture's left channel, in decibels. */
double statesLevelDb (const juce::AudioBuffer<float>& captured, juce::int64 start, int length)
{
    const float* samples = captured.getReadPointer (0);
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[start + i] * samples[start + i];
    return 10.0 * std::log10 (sum / length + 1.0e-20);
}

/** The index of the first line at or after from that starts with the prefix, -1 for none. */
int findStatesLineFrom (const ChildProgram& app, const juce::String& prefix, int from)
{
    const auto& lines = app.getLines();
    for (int i = juce::jmax (0, from); i < lines.size(); ++i)
        if (lines[i].startsWith (prefix))
            return i;
    return -1;
}
} // namespace

TEST (ApplicationEndToEndCentreStates, AnUndoneSwitchOfTheAmpComesBackWithoutARebuildAndSoundsAsBefore)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("rebuild 0", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));
    ASSERT_GE (waitForLineFrom (app, "chain item 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto amp = latestRectangle (app, "chain item 1 ");
    ASSERT_FALSE (amp.isEmpty());

    // The amp clicked first: its selection is an undo step of its own, before the switch's.
    int mark = app.getLines().size();
    ASSERT_TRUE (hands.click (amp.getCentreX(), amp.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "shown 1 1", mark), 0) << app.getLines().joinIntoString ("\n");

    // Two loops with the amp on, to know how much the sound differs from itself.
    // Whole loops of the input, each from the same place in it.
    const auto settle = (juce::int64) rate;
    const auto loop = (juce::int64) (rate * qor::test::inputSeconds);
    const int span = (int) loop;
    const auto onStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, onStart + 2 * span));

    // The amp double-clicked: off.
    mark = app.getLines().size();
    const int shownFrom = mark;
    ASSERT_TRUE (hands.doubleClick (amp.getCentreX(), amp.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "effect 1 0", mark), 0) << app.getLines().joinIntoString ("\n");
    const auto offStart = loopAlignedStart (onStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, offStart + span));

    // Ctrl+Z: on again, without a rebuild of the chain.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "effect 1 1", mark), 0) << app.getLines().joinIntoString ("\n");
    const auto backStart = loopAlignedStart (onStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));
    EXPECT_EQ (findStatesLineFrom (app, "rebuild ", shownFrom), -1) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = qor::test::readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const double on1 = statesLevelDb (captured, onStart, span);
    const double on2 = statesLevelDb (captured, onStart + span, span);
    const double off = statesLevelDb (captured, offStart, span);
    const double back = statesLevelDb (captured, backStart, span);
    const double own = std::abs (on1 - on2);
    EXPECT_GT (std::abs (off - on1), 1.0) << on1 << " " << off;
    EXPECT_GT (std::abs (off - on1), 4.0 * own) << on1 << " " << on2 << " " << off;
    EXPECT_LT (std::abs (back - on1), std::abs (off - on1) / 4.0) << on1 << " " << off << " " << back;
}

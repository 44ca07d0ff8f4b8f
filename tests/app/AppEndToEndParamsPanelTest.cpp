// The parameters panel in the real program: a player on the first cell clicks the amp in the
// chain, drags its first knob (Gain) upwards with the real pointer, hears the louder sound in the
// capture, and takes it back with Ctrl+Z.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::latestRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

double levelDb (const float* samples, juce::int64 start, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[start + i] * samples[start + i];
    return 10.0 * std::log10 (sum / length + 1.0e-20);
}

} // namespace

TEST (ApplicationEndToEndParamsPanel, TheAmpsGainKnobDraggedWithTheRealPointerIsHeardAndUndone)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 0);
        stored.save();
    }
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // The amp, item 1, clicked in the chain: its editors are laid out.
    ASSERT_GE (waitForLineFrom (app, "chain item 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto amp = latestRectangle (app, "chain item 1 ");
    ASSERT_FALSE (amp.isEmpty());
    int mark = app.getLines().size();
    ASSERT_TRUE (hands.press (amp.getCentreX(), amp.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.release());
    ASSERT_GE (waitForLineFrom (app, "shown 1 1", mark), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "param bounds 0 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto gain = latestRectangle (app, "param bounds 0 ");
    ASSERT_FALSE (gain.isEmpty());

    // Two passes of the looped input as it sounds now; every later stretch starts a whole number
    // of passes after the first, so that all of them hear the same part of the input.
    const auto settle = (juce::int64) rate;
    const auto loop = (juce::int64) (rate * inputSeconds);
    const int span = (int) loop;
    const auto firstStart = loopAlignedStart (0, capturedSamples (sandbox.capture) + settle, loop);
    const auto secondStart = firstStart + loop;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, secondStart + span));

    // The knob dragged upwards: one edit gesture with a higher value.
    mark = app.getLines().size();
    const int x = gain.getCentreX(), y = gain.getCentreY();
    ASSERT_TRUE (hands.press (x, y));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    for (int step = 1; step <= 10; ++step)
        ASSERT_TRUE (hands.move (x, y - 15 * step));
    ASSERT_TRUE (hands.release());
    const int changedLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (changedLine, 0) << app.getLines().joinIntoString ("\n");
    const int raised = app.getLines()[changedLine].fromLastOccurrenceOf (" ", false, false).getIntValue();
    EXPECT_GT (raised, 0);

    const auto changedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, changedStart + span));

    // Ctrl+Z: the value and the sound come back.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    // The undone value is taken over in place by the knob, which shows its earlier value.
    const int undoneLine = waitForLineFrom (app, "param 1 0 ", mark, true);
    ASSERT_GE (undoneLine, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_LT (app.getLines()[undoneLine].fromLastOccurrenceOf (" ", false, false).getIntValue(), raised);
    const auto backStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = qor::test::readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const float* left = captured.getReadPointer (0);
    const double first = levelDb (left, firstStart, span);
    const double second = levelDb (left, secondStart, span);
    const double changed = levelDb (left, changedStart, span);
    const double back = levelDb (left, backStart, span);
    const double ownDifference = std::abs (first - second);
    EXPECT_GT (std::abs (changed - first), 1.0) << first << " " << second << " " << changed;
    EXPECT_GT (std::abs (changed - first), 4.0 * ownDifference) << first << " " << second << " " << changed;
    EXPECT_LT (std::abs (back - first), juce::jmax (0.5, 4.0 * ownDifference)) << first << " " << back;
}

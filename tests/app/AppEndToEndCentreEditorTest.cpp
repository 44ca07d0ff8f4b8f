// The centre editor in the real program: a player on the first cell clicks the amp in the chain
// with the real pointer, switches it off with the big switch and back with Ctrl+Z, then pulls the
// output meter's slider to its bottom (silence) and double-clicks it back to 0 dB (sound again).
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::latestRectangle;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

double rmsOf (const float* samples, juce::int64 start, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[start + i] * samples[start + i];
    return std::sqrt (sum / length);
}

} // namespace

TEST (ApplicationEndToEndCentreEditor, TheAmpsSwitchAndTheOutputSliderWorkWithTheRealPointer)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    qor::test::storeCurrentCell (sandbox, 0);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    // The amp, item 1, clicked in the chain: it becomes the shown effect, on.
    int mark = app.getLines().size();
    ASSERT_TRUE (qor::test::clickChainItem (app, hands, 1)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "shown 1 1", mark), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (qor::test::waitForSelectionOfItem (app, 1, mark)) << app.getLines().joinIntoString ("\n");
    // The rebuilt panel may have reported its footswitch before the selection came back: its
    // place is the latest one reported since the click.
    const int selectedFrom = mark;

    // The big switch: off; Ctrl+Z: on again.
    mark = app.getLines().size();
    ASSERT_TRUE (qor::test::clickNamedControl (app, hands, "footswitch", selectedFrom)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "shown 1 0", mark), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "shown 1 1", mark), 0) << app.getLines().joinIntoString ("\n");

    // Sound plays at 0 dB.
    const auto settle = (juce::int64) rate;
    const int span = (int) rate;
    const auto loudStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, loudStart + span));

    // The output slider pressed at its bottom edge: silence.
    ASSERT_GE (waitForLineFrom (app, "bounds output-meter ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto meter = latestRectangle (app, "bounds output-meter ");
    ASSERT_FALSE (meter.isEmpty());
    mark = app.getLines().size();
    ASSERT_TRUE (hands.press (meter.getCentreX(), meter.getBottom() - 1));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.release());
    const auto quietStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, quietStart + span));

    // A double click: 0 dB, the sound again.
    ASSERT_TRUE (hands.click (meter.getCentreX(), meter.getCentreY()));
    ASSERT_TRUE (hands.click (meter.getCentreX(), meter.getCentreY()));
    const auto backStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = qor::test::readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const float* left = captured.getReadPointer (0);
    EXPECT_GT (rmsOf (left, loudStart, span), 1.0e-3) << "the capture is silent at 0 dB";
    EXPECT_LT (rmsOf (left, quietStart, span), 1.0e-4) << "the output slider at its bottom leaves sound";
    EXPECT_GT (rmsOf (left, backStart, span), 1.0e-3) << "the double click did not bring the sound back";
}

// The cabinet's screen in the real program: a player on the first cell clicks the HD cabinet in
// the chain, reads its model on the panel's screen, steps to the previous model with the real
// pointer, hears the other cabinet and sees its name, and takes it back with Ctrl+Z.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>

namespace
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::clickNamedControl;
using qor::test::inputSeconds;
using qor::test::latestRectangle;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** The largest difference in dB between two band-level lists. */
double largestBandDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (size_t i = 0; i < juce::jmin (a.size(), b.size()); ++i)
        largest = juce::jmax (largest, std::abs (a[i] - b[i]));
    return largest;
}

const juce::String firstModel = "selector display Roland JC120 (4x12\")";
const juce::String previousModel = "selector display ENGL Pro (4x12\")";
} // namespace

TEST (ApplicationEndToEndSelectorPanels, TheCabinetsPreviousButtonChangesTheModelOnScreenAndInTheSoundAndIsUndone)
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

    // "Glass Bright": the HD cabinet is item 2; clicked, its panel shows the first model.
    ASSERT_GE (waitForLineFrom (app, "chain item 2 0x00120100 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    const auto cabinet = latestRectangle (app, "chain item 2 ");
    ASSERT_FALSE (cabinet.isEmpty());
    int mark = app.getLines().size();
    ASSERT_TRUE (hands.press (cabinet.getCentreX(), cabinet.getCentreY()));
    ASSERT_GE (waitForLineFrom (app, "mouse down ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.release());
    ASSERT_GE (waitForLineFrom (app, "panel 0x00120100 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, firstModel, 0), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bounds prev ", mark, true), 0) << app.getLines().joinIntoString ("\n");

    // Two passes of the looped input as it sounds now; every later stretch starts a whole number
    // of passes after the first, so that all of them hear the same part of the input.
    const auto settle = (juce::int64) rate;
    const auto loop = (juce::int64) (rate * inputSeconds);
    const int span = (int) loop;
    const auto firstStart = loopAlignedStart (0, capturedSamples (sandbox.capture) + settle, loop);
    const auto secondStart = firstStart + loop;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, secondStart + span));

    // The last model is shown, so next is greyed out; previous steps to the one before it.
    mark = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "prev", 0));
    ASSERT_GE (waitForLineFrom (app, previousModel, mark), 0) << app.getLines().joinIntoString ("\n");
    const auto changedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, changedStart + span));

    // Ctrl+Z: the first model comes back on the screen and in the sound.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, firstModel, mark), 0) << app.getLines().joinIntoString ("\n");
    const auto backStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = qor::test::readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const float* left = captured.getReadPointer (0);
    const auto first = bandLevels (left, (int) firstStart, span);
    const auto second = bandLevels (left, (int) secondStart, span);
    const auto changed = bandLevels (left, (int) changedStart, span);
    const auto back = bandLevels (left, (int) backStart, span);
    const double own = largestBandDifference (first, second);
    const double moved = largestBandDifference (first, changed);
    EXPECT_GT (moved, 1.0) << "own " << own;
    EXPECT_LT (own, moved / 4.0) << "moved " << moved;
    EXPECT_LT (largestBandDifference (first, back), juce::jmax (0.25, moved / 4.0)) << "own " << own << " moved " << moved;
}

// A player bypasses a row of a Splitter in the real program with the real X pointer: the row's
// switch silences it, a double click on one of its veiled effects brings it back, and Ctrl+Z takes
// back a second bypass. The sound is compared loop against loop of the looped guitar recording,
// each stretch starting at the same place of it.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <iostream>

namespace
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::loopAlignedStart;
using qor::test::rate;
using qor::test::readCapture;
using qor::test::Sandbox;
using qor::test::spectrumDistance;
using qor::test::trailingRectangle;
using qor::test::waitForCapture;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

/** The rectangle of the latest line starting with the prefix; empty when none. */
juce::Rectangle<int> latestBounds (const ChildProgram& app, const juce::String& prefix)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith (prefix))
            return trailingRectangle (lines[i]);
    return {};
}

/** Presses the button at the point, holds it until the program took the press, releases it. */
bool clickAndHoldUntilTaken (ChildProgram& app, qor::test::XTestKeyboard& hands, juce::Point<int> at)
{
    const int mark = app.getLines().size();
    if (! hands.press (at.x, at.y))
        return false;
    const bool taken = waitForLineFrom (app, "mouse down ", mark, true) >= 0;
    return hands.release() && taken;
}
} // namespace

// "Parallel Bright" (Compressor, Splitter (JcClean, cabinet | Comet, cabinet), Room Rvb) with the
// splitter bypass switches on: the Splitter is effect 1, the Comet effect 4 in its row B.
TEST (ApplicationEndToEndSplitter, ARowsSwitchSilencesItADoubleClickBringsItBackAndCtrlZUndoesABypass)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 108);
        stored.setValue ("qor.show.splitter.bypass.switch", true);
        stored.save();
    }
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 108 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bypass 1 0 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "chain item 4 ", 0, true), 0) << app.getLines().joinIntoString ("\n");

    // Two whole loops of the unchanged chain.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) rate; // longer than the reverb's tail
    const auto firstStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, firstStart + 2 * loop));

    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // Row B's switch: the row is bypassed.
    int mark = app.getLines().size();
    const auto switchB = latestBounds (app, "bypass 1 1 ");
    ASSERT_FALSE (switchB.isEmpty());
    ASSERT_TRUE (clickAndHoldUntilTaken (app, hands, switchB.getCentre()));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 0 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto bypassedStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, bypassedStart + loop));

    // A double click on the Comet, veiled in the bypassed row: the row processes again. The two
    // clicks go to the display one right after the other, as a hand's do; the display stamps them
    // with its own times, which the program compares.
    mark = app.getLines().size();
    const auto comet = latestBounds (app, "chain item 4 ");
    ASSERT_FALSE (comet.isEmpty());
    const auto centre = comet.getCentre();
    ASSERT_TRUE (hands.click (centre.x, centre.y));
    ASSERT_TRUE (hands.click (centre.x, centre.y));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto restoredStart = loopAlignedStart (firstStart, capturedSamples (sandbox.capture) + settle, loop);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, restoredStart + loop));

    // The switch again, then Ctrl+Z: bypassed, then processing again.
    mark = app.getLines().size();
    ASSERT_TRUE (clickAndHoldUntilTaken (app, hands, latestBounds (app, "bypass 1 1 ").getCentre()));
    const auto bypassedAgain = waitForLineFrom (app, "bypass 1 1 0 ", mark, true);
    ASSERT_GE (bypassedAgain, 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.focusWindow (window));
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "bypass 1 1 1 ", bypassedAgain + 1, true), 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), restoredStart + loop);
    const float* left = captured.getReadPointer (0);
    const int length = (int) loop;
    const auto before1 = bandLevels (left, (int) firstStart, length);
    const auto before2 = bandLevels (left, (int) (firstStart + loop), length);
    const auto bypassed = bandLevels (left, (int) bypassedStart, length);
    const auto restored = bandLevels (left, (int) restoredStart, length);
    const double own = spectrumDistance (before1, before2);
    const double withoutRowB = std::min (spectrumDistance (before1, bypassed), spectrumDistance (before2, bypassed));
    const double back = spectrumDistance (before2, restored);
    std::cerr << "spectrum distance, own " << own << " dB, row B bypassed " << withoutRowB << " dB, restored " << back << " dB\n";
    EXPECT_GT (withoutRowB, 1.0) << "the bypassed row is still heard";
    EXPECT_GT (withoutRowB, 4.0 * own) << "the change is within the chain's own variation";
    // Back within the chain's own loop-to-loop variation; two loops of the unchanged chain can
    // agree to a ten-thousandth of a decibel, so the variation counts as at least a hundredth.
    EXPECT_LE (back, std::max (own, 0.01)) << "the restored row does not sound as before";
}

// The shown effect's on/off switch in the real program: a player whose preset has its amp
// selected clicks the footswitch on the amp's panel with the real pointer, hears the amp go, and
// brings it back with Ctrl+Z. The sound is compared at the same
// places of the looped guitar recording, so what changes is only what the switch changed.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForMainWindow;
using qor::test::writeInput;
using qor::test::readCapture;
using qor::test::waitForLineFrom;

/** How far a stretch of the output lies from what the reference loop played at the same places of
    the input loop: the energy of the difference against the reference's, 0 for the same sound. */
double distanceFromReference (const float* output, juce::int64 start, int length, juce::int64 referenceStart, juce::int64 loop)
{
    double difference = 0.0, reference = 0.0;
    for (int i = 0; i < length; ++i)
    {
        const auto n = start + i;
        const auto r = referenceStart + ((n - referenceStart) % loop);
        const double d = (double) output[n] - output[r];
        difference += d * d;
        reference += (double) output[r] * output[r];
    }
    return reference > 0.0 ? std::sqrt (difference / reference) : 1.0e9;
}

double centreLevelOf (const float* samples, juce::int64 start, int length)
{
    double sum = 0.0;
    for (int i = 0; i < length; ++i)
        sum += (double) samples[start + i] * samples[start + i];
    return std::sqrt (sum / length);
}
} // namespace

// A returning player on "Spring Bright", whose chain starts with the JcClean amp, selected.
TEST (ApplicationEndToEndCentre, TheFootswitchTurnsTheShownAmpOffAndCtrlZBringsItBack)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 4);
        stored.save();
    }
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 4 Spring Bright", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (hands.focusWindow (window));

    // The amp is the chain's first effect and the selected one: the switch shows it on.
    const auto selected = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain ") && l.contains (" selected "); },
                                                   lineTimeoutMs, app.getLines().indexOf ("cell 4 Spring Bright"));
    ASSERT_GE (selected, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.getLines()[selected].endsWith (" selected 0")) << app.getLines()[selected];
    ASSERT_GE (waitForLineFrom (app, "chain item 0 0x000d0100 ", 0, true), 0) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "effect switch on", app.getLines().indexOf ("cell 4 Spring Bright"), true), 0)
        << app.getLines().joinIntoString ("\n");

    // One whole loop of the input with the amp on: the reference.
    const auto loop = (juce::int64) (rate * inputSeconds);
    // Longer than the spring reverb's tail, which falls about 25 dB a second: after 2.5 s what it
    // still holds of an earlier sound (the start, the stretch with the amp off) lies some 60 dB
    // down. After 1 s it lay only about 25 dB down, no further than the 0.05 allowed below.
    const auto settle = (juce::int64) (rate * 2.5);
    const auto referenceStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, referenceStart + loop));

    // The amp's footswitch on its picture panel, clicked with the real pointer: the device switches
    // the amp off and the centre shows it.
    int mark = app.getLines().size();
    ASSERT_TRUE (qor::test::clickNamedControl (app, hands, "footswitch")) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (waitForLineFrom (app, "effect switch off", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const int span = (int) rate;
    const auto offStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, offStart + span));

    // Ctrl+Z: the amp is on again.
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("z", { "Control_L" }));
    ASSERT_GE (waitForLineFrom (app, "effect switch on", mark, true), 0) << app.getLines().joinIntoString ("\n");
    const auto backStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto captured = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    const float* left = captured.getReadPointer (0);
    const auto off = distanceFromReference (left, offStart, span, referenceStart, loop);
    const auto back = distanceFromReference (left, backStart, span, referenceStart, loop);
    EXPECT_GT (centreLevelOf (left, referenceStart, (int) loop), 1.0e-3) << "the capture is silent";
    EXPECT_GT (centreLevelOf (left, offStart, span), 1.0e-3) << "the rest of the chain plays on without the amp";
    EXPECT_GT (off, 0.3) << "the sound did not change with the amp off: " << off;
    EXPECT_LT (back, 0.05) << "the amp's sound did not come back: " << back;
}

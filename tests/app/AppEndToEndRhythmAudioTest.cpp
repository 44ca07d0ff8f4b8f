// The rhythm heard in the real program, as a new user would hear it: the null device plays
// silence in and writes what the program sends out. Ctrl+D plays the metronome and a second
// Ctrl+D stops it; then the player's own key for "Toggle drums" plays the default groove. The
// capture holds the clicks and the groove; the test finds them by their onsets and spectra.
//
// The null device's blocks and the sequencer follow the clock, but a loaded machine can delay
// either now and then: the clicks are checked on their median interval and on most intervals,
// the groove's beats within a margin of their grid.
#include "tests/app/CaptureOnsets.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <vector>

namespace
{
using qor::test::capturedSamples;
using qor::test::envelopeStep;
using qor::test::findOnsets;
using qor::test::peakEnvelope;
using qor::test::readMonoCapture;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::readCapture;
using qor::test::waitForMainWindow;
using qor::test::writeSilentInput;

constexpr double clickPeriod = 0.5;   // pattern 101: 120 bpm
constexpr double grooveBeat = 0.75;   // groove 1201: 80 bpm, 4/4

/** The RMS of each 10 ms step after a fourth-order low-pass (below 150 Hz) or high-pass (above
    5 kHz). */
std::vector<float> bandEnvelope (const std::vector<float>& x, bool low)
{
    std::vector<float> y (x);
    for (int pass = 0; pass < 2; ++pass)
    {
        juce::IIRFilter filter;
        filter.setCoefficients (low ? juce::IIRCoefficients::makeLowPass (rate, 150.0)
                                    : juce::IIRCoefficients::makeHighPass (rate, 5000.0));
        filter.processSamples (y.data(), (int) y.size());
    }
    constexpr int step = 10 * envelopeStep;
    std::vector<float> env (y.size() / step, 0.0f);
    for (size_t s = 0; s < env.size(); ++s)
    {
        double sum = 0.0;
        for (int i = 0; i < step; ++i)
            sum += (double) y[s * step + (size_t) i] * y[s * step + (size_t) i];
        env[s] = (float) std::sqrt (sum / step);
    }
    return env;
}

float peakAfter (const std::vector<float>& env, int onset, int steps)
{
    return *std::max_element (env.begin() + onset, env.begin() + std::min ((int) env.size(), onset + steps));
}

/** The largest value of a 10 ms band envelope within `margin` seconds of `seconds`. */
float bandPeakNear (const std::vector<float>& band, double seconds, double margin)
{
    const int from = std::max (0, (int) std::floor ((seconds - margin) * 100.0));
    const int to = std::min ((int) band.size(), (int) std::ceil ((seconds + margin) * 100.0) + 1);
    return from < to ? *std::max_element (band.begin() + from, band.begin() + to) : 0.0f;
}

// Ctrl+D plays the default metronome: clicks 500 ms apart, each bar's first louder (the accent
// sample), none once it is stopped. The key stored for "Toggle drums" then plays groove 1201:
// kick energy below 150 Hz and hat energy above 5 kHz at its beats, 750 ms apart.
TEST (ApplicationEndToEndRhythmAudio, ClicksAndTheGrooveReachTheOutputOnTheirBeats)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeSilentInput (sandbox.input);
    // The player's own key for the command, which has none by default.
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        juce::XmlElement keys ("KEYMAPPINGS");
        keys.setAttribute ("basedOnDefaults", "1");
        auto* mapping = keys.createNewChildElement ("MAPPING");
        mapping->setAttribute ("commandId", juce::String::toHexString (10155));
        mapping->setAttribute ("description", "Toggle drums");
        mapping->setAttribute ("key", "ctrl + F8");
        stored.setValue ("sortcuts", &keys);
        ASSERT_TRUE (stored.save());
    }

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");
    const auto quietFrom = capturedSamples (sandbox.capture);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, quietFrom + (juce::int64) (rate * 0.5)));

    // The metronome, for about three seconds.
    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    const int startedAt = app.waitForLineMatching ([] (const juce::String& l) { return l == "rhythm started 101 120"; }, lineTimeoutMs);
    ASSERT_GE (startedAt, 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 3.0)));
    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    const int stoppedAt = app.waitForLineMatching ([] (const juce::String& l) { return l == "rhythm stopped"; }, lineTimeoutMs,
                                                   startedAt + 1);
    ASSERT_GE (stoppedAt, 0) << app.getLines().joinIntoString ("\n");
    const auto stoppedSample = capturedSamples (sandbox.capture);
    // The tails ring out.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, stoppedSample + (juce::int64) (rate * 1.5)));

    // The groove, for two bars and a little more.
    ASSERT_TRUE (keyboard.pressKey ("F8", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "rhythm started 1201 80"; }, lineTimeoutMs,
                                        stoppedAt + 1),
               0)
        << "the key of \"Toggle drums\" did not start the groove\n" << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 7.0)));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto capture = readMonoCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) capture.size(), stoppedSample + (juce::int64) (rate * 8.0));
    const auto env = peakEnvelope (capture);
    const auto ms = [] (juce::int64 sample) { return (int) (sample / envelopeStep); };

    // Before the first Ctrl+D: silence.
    EXPECT_LT (*std::max_element (env.begin() + ms (quietFrom), env.begin() + ms (quietFrom) + 400), 1.0e-3f);

    // The clicks: every onset before the groove's key was pressed, 500 ms apart. (The capture's
    // file lags behind the device a little: its length when a line arrives only bounds where the
    // audio was from below.)
    const int grooveSearchFrom = ms (stoppedSample + (juce::int64) (rate * 1.5));
    const auto clicks = findOnsets (env, ms (quietFrom), grooveSearchFrom);
    ASSERT_GE (clicks.size(), 5u) << "the metronome was not heard";
    std::vector<int> intervals;
    for (size_t i = 1; i < clicks.size(); ++i)
        intervals.push_back (clicks[i] - clicks[i - 1]);
    auto sorted = intervals;
    std::sort (sorted.begin(), sorted.end());
    EXPECT_NEAR (sorted[sorted.size() / 2], 1000.0 * clickPeriod, 15.0) << "median interval between clicks (ms)";
    const auto onTime = std::count_if (intervals.begin(), intervals.end(), [] (int i) { return std::abs (i - 1000.0 * clickPeriod) <= 25.0; });
    EXPECT_GT (2 * onTime, (long) intervals.size()) << "most clicks are 500 ms apart";
    EXPECT_GE (sorted.front(), 400) << "a click too early: doubled";

    // The bar's first click (the first heard) is the accent: louder than the bar's other three.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_GT (peakAfter (env, clicks[0], 30), 1.15f * peakAfter (env, clicks[i], 30)) << "the accent against click " << i;

    // After the stop: no new click for the second and more before the groove, and the last one
    // has rung out by then.
    ASSERT_LT (clicks.back() + 1000, grooveSearchFrom) << "the clicks went on after the stop";
    EXPECT_LT (*std::max_element (env.begin() + clicks.back() + 1000, env.begin() + grooveSearchFrom), 1.0e-3f)
        << "the output did not decay to silence";

    // The groove: its first hit starts the beat grid; two bars of four beats 750 ms apart.
    const auto grooveHits = findOnsets (env, grooveSearchFrom, (int) env.size());
    ASSERT_FALSE (grooveHits.empty()) << "the groove was not heard";
    const double first = grooveHits.front() / 1000.0;
    const auto low = bandEnvelope (capture, true), high = bandEnvelope (capture, false);
    const double quiet = (stoppedSample + rate * 1.0) / rate;
    const float lowFloor = bandPeakNear (low, quiet + 0.25, 0.2), highFloor = bandPeakNear (high, quiet + 0.25, 0.2);
    constexpr double margin = 0.06;  // the null device's blocks, and one of them late
    for (int beat = 0; beat < 8; ++beat)
    {
        const double at = first + beat * grooveBeat;
        EXPECT_GT (bandPeakNear (high, at, margin), std::max (1.0e-3f, 10.0f * highFloor)) << "no hat above 5 kHz at beat " << beat;
        EXPECT_GT (bandPeakNear (low, at, margin), std::max (1.0e-3f, 10.0f * lowFloor)) << "no kick energy below 150 Hz at beat " << beat;
    }
    // The groove opens with the kick: its low band rises at the first hit.
    EXPECT_GT (bandPeakNear (low, first + 0.02, 0.03), 4.0f * std::max (1.0e-4f, bandPeakNear (low, first - 0.15, 0.02)))
        << "no kick opens the groove";
}
} // namespace

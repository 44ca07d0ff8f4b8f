// The input route menu in the real program: the guitar plays into the left input only; choosing
// the right input alone with real key presses in the menu silences the output, choosing both
// brings the sound back, and the last choice is kept in the settings.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <iostream>

namespace
{
using qor::test::ChildProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::readCapture;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;

/** The guitar on the left input, the right input silent. */
void writeLeftOnlyInput (const juce::File& file)
{
    // The right channel has as many zeros as the left has samples, because one sample count is
    // passed for both channels when they are written.
    auto left = qor::test::PluckedString::generate (rate, (int) (rate * inputSeconds), 0.5f);
    std::vector<float> right (left.size(), 0.0f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 32, {}, 0));
    if (writer != nullptr)
    {
        // A writer that was created owns the stream and deletes it, so the unique_ptr must let go
        // here or the stream would be deleted twice. With no writer, the unique_ptr still frees
        // it.
        stream.release();
        const float* channels[] = { left.data(), right.data() };
        writer->writeFromFloatArrays (channels, 2, (int) left.size());
    }
}

/** The rectangle of the latest "bounds <name> x y w h" line; empty when none. */
juce::Rectangle<int> reportedBounds (const ChildProgram& app, const juce::String& name)
{
    const auto& lines = app.getLines();
    // Searched from the end, so that a control reported more than once yields its newest place.
    // The space after the name keeps a longer name with the same beginning from matching.
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith ("bounds " + name + " "))
        {
            const auto words = juce::StringArray::fromTokens (lines[i].fromFirstOccurrenceOf ("bounds " + name + " ", false, false), " ", {});
            if (words.size() != 4)
                return {};
            return { words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue() };
        }
    return {};
}

// Root mean square over all channels together: a steady 0.5 in one of two channels gives sqrt
// (0.25 / 2), about 0.354. The caller must keep start + length within the buffer.
double routeLevelOf (const juce::AudioBuffer<float>& captured, juce::int64 start, int length)
{
    double sum = 0.0;
    for (int ch = 0; ch < captured.getNumChannels(); ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double s = captured.getSample (ch, (int) (start + i));
            sum += s * s;
        }
    return std::sqrt (sum / juce::jmax (1, length * captured.getNumChannels()));
}
} // namespace

TEST (ApplicationEndToEndAudioInterface, TheRightInputAloneIsSilentAndBothInputsBringTheSoundBack)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeLeftOnlyInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, hands);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    // chooseRoute reads the button's bounds without waiting for them, so they must have been
    // reported before its first call.
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("bounds input route "); }, lineTimeoutMs), 0)
        << app.getLines().joinIntoString ("\n");

    const int span = (int) rate;
    const auto settle = (juce::int64) rate; // longer than the reverb's tail
    // Chooses the route with the keys in the button's menu; answers where the capture stood when
    // the program took the choice (-1 when it did not).
    juce::int64 changedAt = -1;
    // A failed ASSERT inside the lambda leaves only the lambda. changedAt is therefore reset to -1
    // first and checked after each call, which is what ends the test.
    const auto chooseRoute = [&] (int downs, int mode) {
        changedAt = -1;
        ASSERT_FALSE (reportedBounds (app, "input route").isEmpty());
        ASSERT_TRUE (hands.focusWindow (window));
        // Only lines from here on count, so the menu lines of an earlier call cannot satisfy the
        // waits below.
        int mark = app.getLines().size();
        ASSERT_TRUE (qor::test::clickNamedControl (app, hands, "input route")) << app.getLines().joinIntoString ("\n");
        ASSERT_GE (waitForLineFrom (app, "popup menu ", mark, true), 0) << app.getLines().joinIntoString ("\n") << "\n" << hands.describeScreen();
        ASSERT_GE (waitForLineFrom (app, "popup-item ", mark, true), 0) << app.getLines().joinIntoString ("\n");
        // Marked again before the keys, so that the mode line found is the answer to this choice.
        mark = app.getLines().size();
        for (int i = 0; i < downs; ++i)
            ASSERT_TRUE (hands.pressKey ("Down"));
        ASSERT_TRUE (hands.pressKey ("Return"));
        const auto changed = waitForLineFrom (app, "input mode " + juce::String (mode), mark, true);
        ASSERT_GE (changed, 0) << app.getLines().joinIntoString ("\n");
        changedAt = qor::test::reportedCapturePosition (app, changed);
        ASSERT_GE (changedAt, 0) << app.getLines().joinIntoString ("\n");
        std::cerr << "route " << mode << " taken at capture sample " << changedAt << "; the capture file then held "
                  << qor::test::capturedSamples (sandbox.capture) << "\n";
    };

    chooseRoute (3, 2);
    ASSERT_GE (changedAt, 0);
    // With the choice taken at 3 * rate, the measured second runs from 4 * rate to 5 * rate.
    const auto silentStart = changedAt + settle;
    // The whole silent window must be captured before the next choice, or the returning sound
    // would fall into it.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, silentStart + span));

    chooseRoute (1, 0);
    ASSERT_GE (changedAt, 0);
    const auto backStart = changedAt + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, backStart + span));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    // Read once the program has exited; the positions noted during the run pick out the two
    // windows. The length check keeps the later window inside the buffer.
    const auto captured = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), backStart + span);
    // The two limits lie a factor of ten (20 dB) apart, so a level between them fails whichever
    // window it occurs in.
    EXPECT_LT (routeLevelOf (captured, silentStart, span), 1.0e-4) << "the silent right input still sounds";
    EXPECT_GT (routeLevelOf (captured, backStart, span), 1.0e-3) << "the left input did not come back";
    // The fallback of -1 tells a missing entry from a stored 0, the mode chosen last.
    juce::PropertiesFile stored (sandbox.settingsFile(), {});
    EXPECT_EQ (stored.getIntValue ("qor.audio.input.mode", -1), 0);
}

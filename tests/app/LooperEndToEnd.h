#pragma once

// What the looper's end-to-end tests share: the null device's input of a strummed chord followed
// by silence, the program started on the editor page with its window focused, a loop recorded
// with Ctrl+O, Ctrl+O, and the "looper state" lines in order.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>

namespace qor::test
{
inline constexpr int chordSamples = (int) rate;            // 1 s of the strummed chord
inline constexpr int inputLoopSamples = 16 * (int) rate;   // then 15 s of silence
inline constexpr double silentFromSeconds = 2.0;           // the chord and its tail are over

/** The chord alone (no late note), then silence; the null device loops the file. */
inline void writeChordAndSilence (const juce::File& file)
{
    auto notes = PluckedString::defaultNotes();
    notes.pop_back();
    auto samples = PluckedString::generate (rate, chordSamples, 0.5f, notes);
    samples.resize ((size_t) inputLoopSamples, 0.0f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

/** The first capture sample at or after `from` whose input phase is `phase`. */
inline juce::int64 nextAtPhase (juce::int64 from, juce::int64 phase)
{
    const auto loops = (from - phase + inputLoopSamples - 1) / inputLoopSamples;
    return phase + std::max<juce::int64> (0, loops) * inputLoopSamples;
}

/** The program on the editor page with its window focused; the first capture sample of a whole
    input loop played before anything else happens (the reference). */
inline juce::int64 startOnTheEditor (ChildProgram& app, const Sandbox& sandbox, XTestKeyboard& keyboard)
{
    EXPECT_TRUE (app.isStarted());
    EXPECT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, keyboard);
    EXPECT_NE (window, 0u) << "the program's window never showed";
    EXPECT_TRUE (keyboard.focusWindow (window));
    const auto reference = nextAtPhase (capturedSamples (sandbox.capture) + (juce::int64) rate, 0);
    EXPECT_TRUE (waitForCapture (app, sandbox.capture, reference)); // each wait within its time-out
    EXPECT_TRUE (waitForCapture (app, sandbox.capture, reference + inputLoopSamples));
    return reference;
}

/** Ctrl+O 3 s before the chord comes round, Ctrl+O again 1.5 s after the chord began: the loop
    holds the chord. Waits for the "looper state 2 layers 1" line; returns the capture's length
    at the second press (the loop plays from shortly after). */
inline juce::int64 recordTheChord (ChildProgram& app, const Sandbox& sandbox, XTestKeyboard& keyboard)
{
    const auto press = nextAtPhase (capturedSamples (sandbox.capture), inputLoopSamples - (juce::int64) (3.0 * rate));
    EXPECT_TRUE (waitForCapture (app, sandbox.capture, press));
    EXPECT_TRUE (keyboard.pressKey ("o", { "Control_L" }));
    EXPECT_TRUE (app.waitForLine ("looper state 3 layers 0", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (waitForCapture (app, sandbox.capture, press + (juce::int64) (4.5 * rate)));
    const auto second = capturedSamples (sandbox.capture);
    EXPECT_TRUE (keyboard.pressKey ("o", { "Control_L" }));
    EXPECT_TRUE (app.waitForLine ("looper state 2 layers 1", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    return second;
}

/** The looper lines in order, repeats of the same line left out. */
inline juce::String looperStates (const juce::StringArray& lines, int from = 0)
{
    juce::StringArray states;
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith ("looper state ") && (states.isEmpty() || states[states.size() - 1] != lines[i]))
            states.add (lines[i]);
    return states.joinIntoString (", ");
}
} // namespace qor::test

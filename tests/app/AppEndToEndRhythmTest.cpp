// A returning player whose rhythm page was left on the drums starts the rhythm in the real
// program with Ctrl+D: the groove the page stored plays at its own tempo, its hits fall on the
// beat, a second Ctrl+D stops it, and the page writes back what it read.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <csignal>
#include <cmath>
#include <iostream>
#include <vector>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::readCapture;
using qor::test::waitForMainWindow;
using qor::test::writeSilentInput;

constexpr int grooveId = 1104;   // Rock, 90 bpm, 4/4
constexpr double beatSeconds = 60.0 / 90.0;
constexpr int hopSamples = 441;  // 10 ms onset frames

/** The fourteen values the page stores, as a player's earlier session left them. */
juce::StringPairArray storedRhythm()
{
    juce::StringPairArray v;
    v.set ("type.id", "2");
    v.set ("metro.id", "101");
    v.set ("metro.bpm", "120");
    v.set ("metro.ts.num", "4");
    v.set ("metro.ts.den", "4");
    v.set ("metro.accent", "1");
    v.set ("metro.gain.db", "0");
    v.set ("metro.pan", "0");
    v.set ("drums.id", juce::String (grooveId));
    v.set ("drums.gain.db", "-6");
    v.set ("drums.pan", "0");
    v.set ("drums.reverb", "0");
    v.set ("drums.bass.db", "0");
    v.set ("drums.treb.db", "0");
    return v;
}

juce::StringPairArray readRhythmProperties (const juce::File& file)
{
    juce::StringPairArray values;
    if (auto xml = juce::parseXML (file))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
    return values;
}

/** The rise of the energy from one 10 ms frame to the next, over [from, to). */
std::vector<double> onsetStrength (const juce::AudioBuffer<float>& capture, juce::int64 from, juce::int64 to)
{
    std::vector<double> onsets;
    double previous = 0.0;
    for (auto start = from; start + hopSamples <= to; start += hopSamples)
    {
        double energy = 0.0;
        for (int c = 0; c < capture.getNumChannels(); ++c)
            for (int i = 0; i < hopSamples; ++i)
            {
                const auto s = (double) capture.getSample (c, (int) start + i);
                energy += s * s;
            }
        onsets.push_back (juce::jmax (0.0, energy - previous));
        previous = energy;
    }
    return onsets;
}

/** The onsets' correlation with themselves a lag (in seconds) later, the best of the frames
    round it. */
double correlationAt (const std::vector<double>& onsets, double lagSeconds)
{
    const auto centre = lagSeconds * rate / hopSamples;
    double best = 0.0;
    for (int lag = (int) std::floor (centre) - 1; lag <= (int) std::ceil (centre) + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i + (size_t) lag < onsets.size(); ++i)
            sum += onsets[i] * onsets[i + (size_t) lag];
        best = juce::jmax (best, sum / (double) (onsets.size() - (size_t) lag));
    }
    return best;
}
} // namespace

TEST (ApplicationEndToEnd, PlaysTheStoredGrooveWithCtrlDAndKeepsTheRhythmSettings)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeSilentInput (sandbox.input);
    const auto rhythmFile = sandbox.settingsFile().getSiblingFile ("rhythm.cfg");
    {
        juce::PropertySet set;
        const auto values = storedRhythm();
        for (const auto& key : values.getAllKeys())
            set.setValue (key, values[key]);
        ASSERT_TRUE (rhythmFile.replaceWithText (set.createXml ("PROPERTIES")->toString()));
    }

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    // The tools panel's page handed its stored groove to the player when it was built.
    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("rhythm started " + juce::String (grooveId) + " 90", lineTimeoutMs))
        << app.getLines().joinIntoString ("\n");
    const auto from = capturedSamples (sandbox.capture) + (juce::int64) rate; // a second in
    const auto to = from + (juce::int64) (8 * rate);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, to));
    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("rhythm stopped", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    // Hits on the beat: the onsets repeat a beat (667 ms) later far more than an odd number of
    // sixteenths later (a quarter and three quarters of a beat), where the groove plays nothing.
    // A hit's attack rises over several frames, so the lags an eighth of a beat off the grid
    // still see the hits' own width: they are not used.
    const auto capture = readCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) capture.getNumSamples(), to);
    const auto onsets = onsetStrength (capture, from, to);
    const auto onBeat = correlationAt (onsets, beatSeconds);
    const auto offGrid = juce::jmax (correlationAt (onsets, 0.25 * beatSeconds), correlationAt (onsets, 0.75 * beatSeconds));
    std::cerr << "onset correlation on the beat " << onBeat << ", off the grid " << offGrid << "\n";
    EXPECT_GT (onBeat, 1.0e-9) << "the capture holds no hits";
    EXPECT_GT (onBeat, 4.0 * offGrid) << "on the beat " << onBeat << ", off the grid " << offGrid;

    // The page wrote back the values it read.
    const auto expected = storedRhythm();
    const auto stored = readRhythmProperties (rhythmFile);
    EXPECT_EQ (stored.size(), expected.size()) << rhythmFile.loadFileAsString();
    for (const auto& key : expected.getAllKeys())
        EXPECT_DOUBLE_EQ (stored[key].getDoubleValue(), expected[key].getDoubleValue()) << key;
}

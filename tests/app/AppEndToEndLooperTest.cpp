// A player records a loop in the real program, as a new user would: the null device plays a
// strummed chord followed by silence, round and round; Ctrl+O starts the recording before the
// chord comes, Ctrl+O a few seconds later plays the loop, Ctrl+Shift+O stops it. On the tools
// panel's "Loop station" page a click on the layer's mute button silences the loop.
//
// A key press may take a moment to reach a loaded program, so the recording's length is not
// known to the sample. The input's period (16 s) is far longer than the recordings the presses
// make, so the loop's chord sounds while the input is silent: the first pass plays it at the
// input phase the recording lasted.
#include "tests/app/LooperEndToEnd.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <utility>
#include <csignal>
#include <cmath>

namespace
{
using qor::test::capturedSamples;
using qor::test::clickNamedControl;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::inputLoopSamples;
using qor::test::looperStates;
using qor::test::nextAtPhase;
using qor::test::recordTheChord;
using qor::test::silentFromSeconds;
using qor::test::startOnTheEditor;
using qor::test::writeChordAndSilence;

double captureRms (const juce::AudioBuffer<float>& capture, juce::int64 start, int length)
{
    double energy = 0.0;
    for (int c = 0; c < capture.getNumChannels(); ++c)
        for (juce::int64 i = start; i < start + length; ++i)
            energy += (double) capture.getSample (c, (int) i) * capture.getSample (c, (int) i);
    return std::sqrt (energy / (length * capture.getNumChannels()));
}

juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> audio;
    if (std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true)); reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

/** Where the input is silent (from 2 s into its period on), the capture is at least 10 dB louder
    over [from, to) while the loop plays than at the same phases of the reference period. */
void expectTheLoopLouder (const juce::File& captureFile, juce::int64 reference, juce::int64 from, juce::int64 to)
{
    const auto capture = readWav (captureFile);
    ASSERT_LE (to, (juce::int64) capture.getNumSamples());
    const auto silentFrom = (juce::int64) (silentFromSeconds * rate);
    const double before = captureRms (capture, reference + silentFrom, (int) (inputLoopSamples - silentFrom));
    // Whole seconds of the input's period, from the first after `from`.
    const auto second = (juce::int64) rate;
    double energy = 0.0;
    int count = 0;
    for (auto t = reference + (from - reference + second - 1) / second * second; t + second <= to; t += second)
        if (t % inputLoopSamples >= silentFrom)
        {
            const auto rms = captureRms (capture, t, (int) second);
            energy += rms * rms;
            ++count;
        }
    ASSERT_GT (count, 0);
    const double withLoop = std::sqrt (energy / count);
    EXPECT_GT (withLoop, 1.0e-3) << "the loop is silent";
    EXPECT_GT (withLoop, before * std::pow (10.0, 10.0 / 20.0)) << "before " << before << ", with the loop " << withLoop;
}

/** The one loop file in "LooperFiles": 16-bit stereo WAV data under its ".aiff" name, at least as
    long as the presses were apart (the first layer holds the loop and a little silence after it). */
juce::File expectOneLoopFile (const Sandbox& sandbox)
{
    const auto folders = sandbox.root.findChildFiles (juce::File::findDirectories, true, "LooperFiles");
    EXPECT_EQ (folders.size(), 1);
    if (folders.size() != 1)
        return {};
    const auto files = folders[0].findChildFiles (juce::File::findFiles, false, "*");
    EXPECT_EQ (files.size(), 1);
    if (files.size() != 1)
        return {};
    EXPECT_TRUE (files[0].getFileName().matchesWildcard ("loop_*.aiff", false)) << files[0].getFileName();
    EXPECT_TRUE (files[0].getFileNameWithoutExtension().substring (5).containsOnly ("0123456789abcdef"));
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (files[0].createInputStream().release(), true));
    EXPECT_NE (reader, nullptr) << "not WAV data";
    if (reader == nullptr)
        return {};
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_GE (reader->lengthInSamples, (juce::int64) rate);
    return files[0];
}

/** The RMS of the whole seconds of [from, to) in which the input is silent, and how many there
    were. */
std::pair<double, int> silentInputRms (const juce::AudioBuffer<float>& capture, juce::int64 reference, juce::int64 from, juce::int64 to)
{
    const auto silentFrom = (juce::int64) (silentFromSeconds * rate);
    const auto second = (juce::int64) rate;
    double energy = 0.0;
    int count = 0;
    for (auto t = reference + (from - reference + second - 1) / second * second; t + second <= to; t += second)
        if ((t - reference) % inputLoopSamples >= silentFrom)
        {
            const auto rms = captureRms (capture, t, (int) second);
            energy += rms * rms;
            ++count;
        }
    return { count > 0 ? std::sqrt (energy / count) : 0.0, count };
}

} // namespace

TEST (ApplicationEndToEnd, RecordsALoopWithCtrlOAndPlaysItUntilCtrlShiftO)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeChordAndSilence (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto reference = startOnTheEditor (app, sandbox, keyboard);
    ASSERT_FALSE (::testing::Test::HasFailure());
    const auto playing = recordTheChord (app, sandbox, keyboard);
    ASSERT_FALSE (::testing::Test::HasFailure());

    // Twelve seconds of the loop playing, then stop.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, playing + 12 * (juce::int64) rate));
    ASSERT_TRUE (keyboard.pressKey ("o", { "Control_L", "Shift_L" }));
    ASSERT_TRUE (app.waitForLine ("looper state 0 layers 1", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    EXPECT_EQ (looperStates (app.getLines()), "looper state 3 layers 0, looper state 2 layers 1, looper state 0 layers 1");
    juce::StringArray alerts;
    for (const auto& line : app.getLines())
        if (line.startsWith ("alert "))
            alerts.add (line);
    EXPECT_TRUE (alerts.isEmpty()) << alerts.joinIntoString ("\n");
    expectOneLoopFile (sandbox);
    expectTheLoopLouder (sandbox.capture, reference, playing, playing + 12 * (juce::int64) rate);
}

// The loop survives a restart: the first run quits at once after recording it, before its file
// would have been written in the background; the second run plays it with the first Ctrl+O.
TEST (ApplicationEndToEnd, ARecordedLoopComesBackAfterARestart)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeChordAndSilence (sandbox.input);
    const auto storedLayerFiles = [&sandbox]
    {
        juce::StringArray files;
        for (const auto& cfg : sandbox.root.findChildFiles (juce::File::findFiles, true, "looper.cfg"))
            if (auto xml = juce::parseXML (cfg))
                if (auto* value = xml->getChildByAttribute ("name", "looper.layers"))
                    if (auto* list = value->getFirstChildElement())
                        for (auto* layer : list->getChildWithTagNameIterator ("layer"))
                            files.add (layer->getStringAttribute ("file"));
        return files;
    };
    {
        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        startOnTheEditor (app, sandbox, keyboard);
        ASSERT_FALSE (::testing::Test::HasFailure());
        recordTheChord (app, sandbox, keyboard);
        ASSERT_FALSE (::testing::Test::HasFailure());
        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    }
    const auto file = expectOneLoopFile (sandbox);
    EXPECT_EQ (storedLayerFiles(), juce::StringArray (file.getFullPathName()));

    sandbox.capture.deleteFile();
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto reference = startOnTheEditor (app, sandbox, keyboard);
    ASSERT_FALSE (::testing::Test::HasFailure());
    // Pressed 1 s into the input's period: the loop's chord (1 to 3 s into the loop) comes while
    // the input is silent.
    const auto press = nextAtPhase (capturedSamples (sandbox.capture), (juce::int64) rate);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, press));
    const int linesBefore = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("o", { "Control_L" }));
    const int first = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("looper state "); }, lineTimeoutMs, linesBefore);
    ASSERT_GE (first, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (app.getLines()[first], "looper state 2 layers 1") << "the restored loop plays; nothing records";
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, press + 12 * (juce::int64) rate));
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    EXPECT_EQ (storedLayerFiles(), juce::StringArray (file.getFullPathName()));
    EXPECT_TRUE (file.existsAsFile());
    expectTheLoopLouder (sandbox.capture, reference, press, press + 12 * (juce::int64) rate);
}

// The loop plays; on the "Loop station" page a click on the layer strip's mute button silences
// it, and the loop goes on running.
TEST (ApplicationEndToEnd, AClickOnALayersMuteButtonSilencesTheLoop)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeChordAndSilence (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    const auto reference = startOnTheEditor (app, sandbox, hands);
    ASSERT_FALSE (::testing::Test::HasFailure());
    const auto playing = recordTheChord (app, sandbox, hands);
    ASSERT_FALSE (::testing::Test::HasFailure());
    const auto unmutedUntil = playing + 8 * (juce::int64) rate;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, unmutedUntil));

    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 3")) << app.getLines().joinIntoString ("\n");
    const auto mark = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "looper layer 1 mute")) << app.getLines().joinIntoString ("\n");
    // The button acts on its release.
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("mouse up "); }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    // A second for the blocks already on their way out and the gain's ramp.
    const auto muted = capturedSamples (sandbox.capture) + (juce::int64) rate;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, muted + 12 * (juce::int64) rate));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (looperStates (app.getLines()), "looper state 3 layers 0, looper state 2 layers 1") << "the loop went on playing";

    expectTheLoopLouder (sandbox.capture, reference, playing, unmutedUntil);
    const auto capture = readWav (sandbox.capture);
    const auto [before, beforeSeconds] = silentInputRms (capture, reference, reference, reference + inputLoopSamples);
    const auto [after, afterSeconds] = silentInputRms (capture, reference, muted, muted + 12 * (juce::int64) rate);
    ASSERT_GT (beforeSeconds, 0);
    ASSERT_GT (afterSeconds, 0);
    // Within 3 dB of the level before the recording (digital silence on both sides counts as equal).
    const auto limit = std::pow (10.0, 3.0 / 20.0);
    EXPECT_LE (after, before * limit + 1.0e-6) << "before " << before << ", muted " << after;
    EXPECT_GE (after, before / limit - 1.0e-6) << "before " << before << ", muted " << after;
}

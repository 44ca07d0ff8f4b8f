// The real program, started as a new user would start it on a machine without a sound card: the
// null audio device plays a plucked-string recording into the factory preset of the first cell
// and writes what the application sends out. The test follows the program's lifecycle lines.
#include "tests/app/EndToEndSandbox.h"
#include "tests/app/FakeForumProgram.h"
#include "tests/support/MessagePump.h"
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <csignal>
#include <sys/stat.h>
#include <cmath>
#include <iostream>

namespace
{
using qor::test::bandLevels;
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::FakeForumProgram;
using qor::test::inputSeconds;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::spectrumDistance;
using qor::test::waitForCapture;
using qor::test::waitForMainWindow;
using qor::test::writeInput;

constexpr double playSeconds = 3.0;

juce::AudioBuffer<float> readCapture (const juce::File& capture, double& fileRate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (capture.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    fileRate = reader->sampleRate;
    juce::AudioBuffer<float> result ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&result, 0, result.getNumSamples(), 0, true, true);
    return result;
}

/** The largest normalised correlation between the window of the output and the looped input
    delayed by 0 to maxLag samples (the device starts both at the loop's first sample). */
double bestDryCorrelation (const float* output, int start, int length, const std::vector<float>& input, int maxLag)
{
    double best = 0.0;
    const int loop = (int) input.size();
    double outEnergy = 0.0;
    for (int i = 0; i < length; ++i)
        outEnergy += (double) output[start + i] * output[start + i];
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double cross = 0.0, inEnergy = 0.0;
        for (int i = 0; i < length; ++i)
        {
            const double x = input[(size_t) (((start + i - lag) % loop + loop) % loop)];
            cross += x * output[start + i];
            inEnergy += x * x;
        }
        if (outEnergy > 0.0 && inEnergy > 0.0)
            best = std::max (best, std::abs (cross) / std::sqrt (outEnergy * inEnergy));
    }
    return best;
}

TEST (ApplicationEndToEnd, PlaysTheFirstCellThroughTheNullDeviceAndQuitsCleanlyOnInterrupt)
{
    Sandbox sandbox;
    const auto dry = writeInput (sandbox.input);
    ASSERT_TRUE (sandbox.input.existsAsFile());

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page welcome", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("device opened", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    // A file opened while the program runs goes to the running instance, made absolute; the
    // second launch ends at once.
    {
        ChildProgram second (QOR_APP_BINARY, { "a.vndvo" }, sandbox.environment(), sandbox.root);
        EXPECT_EQ (second.waitForExit (lineTimeoutMs), 0);
    }
    const auto expectedLine = "command line " + sandbox.root.getChildFile ("a.vndvo").getFullPathName().quoted();
    EXPECT_TRUE (app.waitForLine (expectedLine, lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    // Let a few seconds of audio reach the capture: the editor page is showing, so the output plays.
    const auto wanted = capturedSamples (sandbox.capture) + (juce::int64) (rate * playSeconds);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (capturedSamples (sandbox.capture) < wanted && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    ASSERT_GE (capturedSamples (sandbox.capture), wanted);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.getLines().contains ("shutdown")) << app.getLines().joinIntoString ("\n");

    // The capture: sound, and not the dry input.
    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_EQ (captureRate, rate);
    ASSERT_GE (captured.getNumSamples(), (int) (rate * playSeconds));
    // The last second before the output went quiet: at shut-down the window detaches the engine
    // while the device still runs for a moment and writes silence.
    const float* left = captured.getReadPointer (0);
    int end = captured.getNumSamples();
    while (end > 0 && std::abs (left[end - 1]) < 1.0e-5f)
        --end;
    const int window = (int) rate;
    const int start = end - window;
    ASSERT_GT (start, 0) << "the capture is silent";
    double energy = 0.0;
    for (int i = start; i < end; ++i)
        energy += (double) left[i] * left[i];
    const double rms = std::sqrt (energy / window);
    EXPECT_GT (rms, 1.0e-3) << "the capture is silent";
    EXPECT_LT (bestDryCorrelation (left, start, window, dry, 4096), 0.95) << "the capture is the dry input";

    // The settings: the window position, the stored choices and the defaults.
    const auto settingsFile = sandbox.config.getChildFile ("Morvik").getChildFile ("Vantrel Dravo").getChildFile ("_app.cfg");
    ASSERT_TRUE (settingsFile.existsAsFile());
    auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    juce::StringPairArray values;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
    EXPECT_TRUE (values.containsKey ("wnd.pos"));
    EXPECT_EQ (values["wnd.pos"].trim().isEmpty(), false);
    struct Default
    {
        const char* key;
        const char* value;
    };
    // The stored choices survive; the other keys get their defaults.
    for (const auto& d : { Default { "qor.check.updates.on.startup", "0" }, Default { "qor.dont.show.quick-start", "1" },
                           Default { "qor.audio.device.selected", "1" },
                           Default { "qor.backup.name.template", "Presets %d-%b-%Y %I-%M %p" },
                           Default { "qor.auto.save.changes", "0" }, Default { "qor.flat.effect.controls", "0" } })
    {
        EXPECT_TRUE (values.containsKey (d.key)) << d.key;
        EXPECT_EQ (values[d.key], d.value) << d.key;
    }
}
/** The stored settings of the sandbox's settings file, by name. */
juce::StringPairArray readStoredSettings (const juce::File& settingsFile)
{
    juce::StringPairArray values;
    if (auto xml = juce::parseXML (settingsFile))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            values.set (value->getStringAttribute ("name"), value->getStringAttribute ("val"));
    return values;
}


double rmsOf (const float* samples, int start, int length)
{
    double energy = 0.0;
    for (int i = start; i < start + length; ++i)
        energy += (double) samples[i] * samples[i];
    return std::sqrt (energy / length);
}

// A player copies the first preset with Ctrl+C, pressed as a real key: the text the program puts
// on the clipboard shows every value as its parameter editor shows it (a cabinet's model by name,
// a level in decibels, a reverb time in seconds), not as the stored step.
TEST (ApplicationEndToEnd, CtrlCPutsThePresetTextWithTheEditorsValueTextsOnTheClipboard)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 Glass Bright", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));
    ASSERT_TRUE (keyboard.pressKey ("c", { "Control_L" }));

    // The program owns the clipboard selection: the text is read from it while it runs.
    const juce::StringArray expected { "\"Model\" = Roland JC120 (4x12\")", "\"Mic Model\" = Dynamic SM57",
                                       "\"Level (dB)\" = 6\r\n", "\"Time\" = 4.5\r\n" };
    juce::String text;
    const auto copied = [&] {
        text = juce::SystemClipboard::getTextFromClipboard();
        for (const auto& line : expected)
            if (! text.contains (line))
                return false;
        return true;
    };
    EXPECT_TRUE (qor::test::pumpMessagesUntil (copied, lineTimeoutMs)) << text << "\n" << keyboard.describeScreen();

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// A player copies the chorus and the phaser presets, reached with Ctrl+Down (the next bank) as
// real key presses: their modulation speeds read the rates the models play, not the linear
// steps the catalogue would show.
TEST (ApplicationEndToEnd, CopiedModulationSpeedsReadTheRatesTheModelsPlay)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    struct Copy
    {
        const char* firstCell;
        const char* cell;
        juce::StringArray lines;
    };
    const Copy copies[] = {
        { "cell 4 ", "cell 8 Chorus Bright", { "\"Speed A\" = 0.42\r\n", "\"Speed B\" = 0.58\r\n" } },
        { "cell 12 ", "cell 16 Funk Bright", { "\"Speed\" = 0.96\r\n" } },
    };
    for (const auto& copy : copies)
    {
        for (const auto* line : { copy.firstCell, copy.cell })
        {
            ASSERT_TRUE (keyboard.pressKey ("Down", { "Control_L" }));
            ASSERT_TRUE (app.waitForLine (line, lineTimeoutMs, true))
                << "Ctrl+Down did not reach the program\n" << app.getLines().joinIntoString ("\n");
        }
        ASSERT_TRUE (keyboard.pressKey ("c", { "Control_L" }));

        juce::String text;
        const auto copied = [&] {
            text = juce::SystemClipboard::getTextFromClipboard();
            for (const auto& line : copy.lines)
                if (! text.contains (line))
                    return false;
            return true;
        };
        EXPECT_TRUE (qor::test::pumpMessagesUntil (copied, lineTimeoutMs)) << copy.cell << "\n" << text;
    }

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// A player switches presets with the keyboard: Shift+Down twice (the next preset, twice) and
// Ctrl+Down (the next bank), pressed as real keys on the X display the program runs on.
/** The number of effects (splitters counted) in a cell's factory preset; -1 when it cannot be
    read. */
int factoryPresetEffectCount (int cell)
{
    juce::MemoryBlock block;
    if (! cmn::loadResource (qor::QorPresetManager::firstFactoryResource + cell, block))
        return -1;
    juce::MemoryInputStream in (block, false);
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    if (qor::QorPresetContainer::read (in, records, header, nullptr).failed() || records.empty())
        return -1;
    qor::QorPresetData preset (std::make_shared<qor::QorEffectFactory> (nullptr), records.front()->rawData);
    return qor::QorEffectInfoSet::collectEffects (preset.chain, true).size();
}

TEST (ApplicationEndToEnd, SwitchesPresetsWithRealKeyPressesAndTheSoundFollows)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    // Two whole loops of the input on the first cell (half a second after the page showed, once
    // the output plays): each stretch hears every part of the loop once, so two stretches of one
    // preset have nearly the same spectrum, whatever the loop's phase.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto settle = (juce::int64) (rate * 0.5);
    const auto firstStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, firstStart + 2 * loop));

    // The program's main window takes the keyboard: the pointer is moved into it and the X
    // input focus set to it (no window manager does that here).
    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    struct Press
    {
        const char* modifier;
        const char* expectedLine;
        int cell;
    };
    for (const auto& press : { Press { "Shift_L", "cell 1 ", 1 }, Press { "Shift_L", "cell 2 ", 2 }, Press { "Control_L", "cell 4 ", 4 } })
    {
        const int mark = app.getLines().size();
        ASSERT_TRUE (keyboard.pressKey ("Down", { press.modifier }));
        ASSERT_TRUE (app.waitForLine (press.expectedLine, lineTimeoutMs, true))
            << press.modifier << "+Down did not reach the program\n" << app.getLines().joinIntoString ("\n");
        // The centre shows the new cell's chain: as many items as its factory preset has effects.
        const int expected = factoryPresetEffectCount (press.cell);
        ASSERT_GT (expected, 0);
        const int chainLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain ") && l.contains (" selected "); },
                                                       lineTimeoutMs, mark);
        ASSERT_GE (chainLine, 0) << app.getLines().joinIntoString ("\n");
        EXPECT_EQ (app.getLines()[chainLine].fromFirstOccurrenceOf ("chain ", false, false).getIntValue(), expected)
            << "cell " << press.cell << ": " << app.getLines()[chainLine];
    }

    const auto secondStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, secondStart + loop));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_EQ (captureRate, rate);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), secondStart + loop);
    const float* left = captured.getReadPointer (0);
    const int loopLength = (int) loop;
    for (const auto start : { firstStart, firstStart + loop, secondStart })
        EXPECT_GT (rmsOf (left, (int) start, loopLength), 1.0e-3) << "the capture is silent from sample " << start;

    const auto before1 = bandLevels (left, (int) firstStart, loopLength);
    const auto before2 = bandLevels (left, (int) (firstStart + loop), loopLength);
    const auto after = bandLevels (left, (int) secondStart, loopLength);
    const double samePreset = spectrumDistance (before1, before2);
    const double switched = spectrumDistance (before2, after);
    std::cerr << "spectrum distance, one preset " << samePreset << " dB, across the switches " << switched << " dB\n";
    EXPECT_GT (switched, 1.0) << "the sound did not change with the preset";
    EXPECT_GT (switched, 4.0 * samePreset) << "the change is within the first preset's own variation";

    // The settings: the cell the player ended on and the window's place.
    const auto values = readStoredSettings (sandbox.settingsFile());
    EXPECT_EQ (values["qor.curr.preset"], "4");
    EXPECT_TRUE (values["wnd.pos"].trim().isNotEmpty());
}

// A player starts the rhythm with Ctrl+D on the editor page and stops it with a second Ctrl+D;
// started again, it is still playing when the program quits, and the quit is clean: the
// player's threads end on their own, none is killed.
TEST (ApplicationEndToEnd, StartsAndStopsTheRhythmWithCtrlDAndQuitsWhileItPlays)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto dry = writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("rhythm started 101 120", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 2.0)));
    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    const int stoppedAt = app.waitForLineMatching ([] (const juce::String& l) { return l == "rhythm stopped"; }, lineTimeoutMs);
    ASSERT_GE (stoppedAt, 0) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (keyboard.pressKey ("d", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "rhythm started 101 120"; }, lineTimeoutMs,
                                        stoppedAt + 1),
               0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_FALSE (app.getLines().joinIntoString ("\n").containsIgnoreCase ("killing thread by force"))
        << app.getLines().joinIntoString ("\n");
}

// A player records an idea: Ctrl+R starts the ideas recorder on the editor page, a second
// Ctrl+R ends it; the recording lands in the Music folder under the default name and is listed
// in the recording history.
TEST (ApplicationEndToEnd, RecordsAnIdeaWithTwoKeyPresses)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto dry = writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5)));

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    ASSERT_TRUE (keyboard.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording started", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * playSeconds)));
    ASSERT_TRUE (keyboard.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording stopped", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto folder = sandbox.root.getChildFile ("Music/QOR Recordings");
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*");
    ASSERT_EQ (files.size(), 1) << folder.getFullPathName();
    const auto recording = files[0];
    EXPECT_TRUE (recording.getFileName().matchesWildcard ("Recording *-*-* at *-* ?M.wav", false))
        << recording.getFileName();

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (recording.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, rate);
    ASSERT_GT (reader->lengthInSamples, (juce::int64) rate);
    juce::AudioBuffer<float> recorded (2, (int) reader->lengthInSamples);
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);
    const int span = (int) rate;
    const int start = (recorded.getNumSamples() - span) / 2;
    EXPECT_GT (rmsOf (recorded.getReadPointer (0), start, span), 1.0e-3) << "the recording is silent";
    EXPECT_LT (bestDryCorrelation (recorded.getReadPointer (0), start, span, dry, 4096), 0.95)
        << "the recording is the dry input";

    // The recorder's own file lists it and holds its settings.
    const auto stored = sandbox.config.findChildFiles (juce::File::findFiles, true, "recording.cfg");
    ASSERT_EQ (stored.size(), 1);
    juce::PropertiesFile recorderFile (stored[0], {});
    const auto history = juce::parseXML (recorderFile.getValue ("rec_history"));
    ASSERT_NE (history, nullptr) << stored[0].loadFileAsString();
    ASSERT_NE (history->getChildByName ("file"), nullptr);
    EXPECT_EQ (history->getChildByName ("file")->getStringAttribute ("path"), recording.getFullPathName());
    const auto settings = juce::parseXML (recorderFile.getValue ("rec_settings"));
    ASSERT_NE (settings, nullptr);
    ASSERT_NE (settings->getChildByName ("current"), nullptr);
    EXPECT_EQ (settings->getChildByName ("current")->getStringAttribute ("rec"), "524291");
}

// The backing-track player lives in the real program from start to quit: without a track the
// command that toggles it (Ctrl+A) starts nothing, and the program still quits cleanly with the
// player's data thread and callback in place. Key presses are handled in order, so the recording
// started by the Ctrl+R after it shows that the Ctrl+A has been handled.
TEST (ApplicationEndToEnd, CtrlAWithoutABackingTrackStartsNothing)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5)));

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));

    ASSERT_TRUE (keyboard.pressKey ("a", { "Control_L" }));
    ASSERT_TRUE (keyboard.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording started", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (keyboard.pressKey ("r", { "Control_L" }));
    ASSERT_TRUE (app.waitForLine ("recording stopped", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    for (const auto& line : app.getLines())
        EXPECT_FALSE (line.contains ("backing track started")) << line;

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// A returning player whose last preset holds one of the drive pedals (the factory cells
// "Blues Bright" with the T-Scream and "Rat Bright" with the WickedRat): the program starts on
// it and plays the DI through it, finite and audible, and quits cleanly.
TEST (ApplicationEndToEnd, PlaysTheDrivePedalPresetsItStartsOn)
{
    for (const int cell : { 24, 48 })
    {
        Sandbox sandbox;
        {
            juce::PropertiesFile stored (sandbox.settingsFile(), {});
            stored.setValue ("qor.curr.preset", cell);
            ASSERT_TRUE (stored.save());
        }
        writeInput (sandbox.input);
        ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
        ASSERT_TRUE (app.isStarted());
        ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
        ASSERT_TRUE (app.waitForLine ("cell " + juce::String (cell) + " ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

        const auto loop = (juce::int64) (rate * inputSeconds);
        const auto start = capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5);
        ASSERT_TRUE (waitForCapture (app, sandbox.capture, start + loop)) << "cell " << cell;
        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

        double captureRate = 0.0;
        const auto captured = readCapture (sandbox.capture, captureRate);
        ASSERT_EQ (captureRate, rate);
        ASSERT_GE ((juce::int64) captured.getNumSamples(), start + loop);
        const float* left = captured.getReadPointer (0);
        for (juce::int64 i = start; i < start + loop; ++i)
            ASSERT_TRUE (std::isfinite (left[i])) << "cell " << cell << " sample " << i;
        EXPECT_GT (rmsOf (left, (int) start, (int) loop), 1.0e-3) << "cell " << cell << " is silent";
    }
}

// A preset whose two amps run side by side in a splitter (factory bank 28, cell 108), reached
// with real key presses, plays through its branches: sound, finite, not the dry input.
TEST (ApplicationEndToEnd, PlaysAParallelSplitterPresetReachedWithRealKeyPresses)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto dry = writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));
    for (int bank = 1; bank <= 27; ++bank)
    {
        ASSERT_TRUE (keyboard.pressKey ("Down", { "Control_L" }));
        const auto expected = "cell " + juce::String (4 * bank) + " ";
        ASSERT_TRUE (app.waitForLine (expected, lineTimeoutMs, true))
            << "Control+Down did not reach bank " << bank << "\n" << app.getLines().joinIntoString ("\n");
    }

    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto start = capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, start + loop));
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), start + loop);
    const float* left = captured.getReadPointer (0);
    for (int i = (int) start; i < (int) (start + loop); ++i)
        ASSERT_TRUE (std::isfinite (left[i])) << i;
    EXPECT_GT (rmsOf (left, (int) start, (int) loop), 1.0e-3) << "the splitter preset is silent";
    EXPECT_LT (bestDryCorrelation (left, (int) start, (int) rate, dry, 4096), 0.95) << "the capture is the dry input";
    EXPECT_EQ (readStoredSettings (sandbox.settingsFile())["qor.curr.preset"], "108");
}

/** The rectangle "x y w h" that follows the prefix of a line. */
juce::Rectangle<int> rectangleAfter (const juce::String& line, const juce::String& prefix)
{
    juce::StringArray parts;
    parts.addTokens (line.fromFirstOccurrenceOf (prefix, false, false), " ", "");
    return parts.size() == 4 ? juce::Rectangle<int> (parts[0].getIntValue(), parts[1].getIntValue(), parts[2].getIntValue(),
                                                     parts[3].getIntValue())
                             : juce::Rectangle<int>();
}

/** The window's paints reported from line `from` on that touch the area. */
int paintsTouching (const ChildProgram& app, int from, juce::Rectangle<int> area)
{
    int count = 0;
    for (int i = from; i < app.getLines().size(); ++i)
        if (app.getLines()[i].startsWith ("paint ") && rectangleAfter (app.getLines()[i], "paint ").intersects (area))
            ++count;
    return count;
}

/** One reported chain item or palette entry: its index, type id and screen bounds. */
struct ReportedItem
{
    int index = -1;
    juce::int32 type = 0;
    juce::Rectangle<int> bounds;
};

/** The batch of layout lines with the prefix that ends with the line at `end` (exclusive), read
    back to the first line of another kind. */
std::vector<ReportedItem> batchBefore (const ChildProgram& app, int end, const juce::String& prefix)
{
    std::vector<ReportedItem> items;
    for (int i = end - 1; i >= 0 && app.getLines()[i].startsWith (prefix); --i)
    {
        juce::StringArray parts;
        parts.addTokens (app.getLines()[i].fromFirstOccurrenceOf (prefix, false, false), " ", "");
        if (parts.size() < 6)
            continue;
        items.insert (items.begin(), { parts[0].getIntValue(), (juce::int32) parts[1].getHexValue32(),
                                       { parts[2].getIntValue(), parts[3].getIntValue(), parts[4].getIntValue(), parts[5].getIntValue() } });
    }
    return items;
}

/** Waits for a "chain <count> selected" line from `from` on, then for the layout that follows it;
    checks that every item lies in the chain's view. Answers the count (-1 on a time-out). */
int expectChainLaidOutInItsView (ChildProgram& app, int from, std::vector<ReportedItem>& items)
{
    const auto chainLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain ") && l.contains (" selected "); },
                                                    lineTimeoutMs, from);
    if (chainLine < 0)
        return -1;
    const int count = app.getLines()[chainLine].fromFirstOccurrenceOf ("chain ", false, false).getIntValue();
    const auto viewLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("chain view "); }, lineTimeoutMs, chainLine);
    if (viewLine < 0)
        return -1;
    const auto view = rectangleAfter (app.getLines()[viewLine], "chain view ");
    items = batchBefore (app, viewLine, "chain item ");
    EXPECT_FALSE (view.isEmpty());
    EXPECT_EQ ((int) items.size(), count) << app.getLines().joinIntoString ("\n");
    for (size_t k = 0; k < items.size(); ++k)
    {
        EXPECT_EQ (items[k].index, (int) k);
        EXPECT_TRUE (view.contains (items[k].bounds)) << "item " << k << " " << items[k].bounds.toString() << " outside the view " << view.toString();
        EXPECT_FALSE (items[k].bounds.isEmpty());
    }
    return count;
}

// The centre shows the current cell's chain: a returning player starts on "Parallel Bright"
// (Compressor, Splitter (JcClean, cabinet | Comet, cabinet), Room Rvb), whose seven effects lie
// in the chain's view; the effects page lists the first category's effects in the catalogue's
// order; Shift+Down, a real key press, shows the next cell's chain, and the sound goes on.
TEST (ApplicationEndToEnd, TheCentreShowsTheCurrentCellsChainAndFollowsAKeyPress)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("qor.curr.preset", 108);
        stored.save();
    }
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("cell 108 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    std::vector<ReportedItem> items;
    ASSERT_EQ (expectChainLaidOutInItsView (app, 0, items), 7) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (items[1].type, 0x00500600) << "the Splitter follows the Compressor";
    EXPECT_NE (items[0].type, items[6].type);

    // The effects page, opened with a click on the right side bar's fold button: each visible
    // entry is the catalogue's effect of its place in the first category, with its star inside it.
    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));
    const auto foldLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("control right-bar-fold ") && ! l.endsWith (" none"); },
                                                   lineTimeoutMs);
    ASSERT_GE (foldLine, 0) << app.getLines().joinIntoString ("\n");
    const int opened = app.getLines().size();
    if (! app.getLines().contains ("panel right-bar expanded") && ! app.getLines().contains ("panel right-bar expanded floating"))
    {
        int fold = foldLine;
        for (int i = app.getLines().size(); --i > foldLine;)
            if (app.getLines()[i].startsWith ("control right-bar-fold "))
            {
                fold = i;
                break;
            }
        const auto button = rectangleAfter (app.getLines()[fold], "control right-bar-fold ");
        ASSERT_TRUE (keyboard.click (button.getCentreX(), button.getCentreY()));
        ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("panel right-bar expanded"); }, lineTimeoutMs, opened), 0)
            << app.getLines().joinIntoString ("\n");
    }
    const auto paletteLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("palette "); }, lineTimeoutMs);
    ASSERT_GE (paletteLine, 0) << app.getLines().joinIntoString ("\n");
    int last = paletteLine;
    while (last + 1 < app.getLines().size() && app.getLines()[last + 1].startsWith ("palette "))
        ++last;
    const auto entries = batchBefore (app, last + 1, "palette ");
    qor::QorEffectFactory catalogue (nullptr);
    juce::Array<std::int32_t> expected;
    catalogue.getCategoryEffectIds (1, expected);
    ASSERT_FALSE (entries.empty());
    for (const auto& entry : entries)
    {
        ASSERT_TRUE (juce::isPositiveAndBelow (entry.index, expected.size())) << entry.index;
        EXPECT_EQ (entry.type, expected[entry.index]) << "entry " << entry.index;
    }
    for (int i = paletteLine; i <= last; ++i)
    {
        juce::StringArray parts;
        parts.addTokens (app.getLines()[i], " ", "");
        ASSERT_EQ (parts.size(), 12) << app.getLines()[i];
        EXPECT_EQ (parts[7], "star");
        const juce::Rectangle<int> entry (parts[3].getIntValue(), parts[4].getIntValue(), parts[5].getIntValue(), parts[6].getIntValue());
        const juce::Rectangle<int> star (parts[8].getIntValue(), parts[9].getIntValue(), parts[10].getIntValue(), parts[11].getIntValue());
        EXPECT_FALSE (star.isEmpty()) << app.getLines()[i];
        EXPECT_TRUE (entry.contains (star)) << app.getLines()[i];
    }

    // Shift+Down: the next cell and its chain.
    ASSERT_TRUE (keyboard.focusWindow (window));
    const int before = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("Down", { "Shift_L" }));
    const auto cellLine = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("cell 109 "); }, lineTimeoutMs, before);
    ASSERT_GE (cellLine, 0) << app.getLines().joinIntoString ("\n");
    EXPECT_GT (expectChainLaidOutInItsView (app, before, items), 0) << app.getLines().joinIntoString ("\n");

    // The sound goes on through the new chain.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const auto start = capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, start + loop));
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), start + loop);
    EXPECT_GT (rmsOf (captured.getReadPointer (0), (int) start, (int) loop), 1.0e-3) << "the capture is silent";
    EXPECT_EQ (readStoredSettings (sandbox.settingsFile())["qor.curr.preset"], "109");
}

// The toolbar's level meter follows the playing DI (the window repaints the meter), and once the
// window is minimised nothing repaints any more while the sound goes on.
TEST (ApplicationEndToEnd, TheMasterMeterMovesWhileTheDiPlaysAndNothingRepaintsWhileMinimised)
{
    // Made before the program starts: see minimiseWindow.
    qor::test::XTestKeyboard display;
    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("control master-meter ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    juce::Rectangle<int> meter;
    for (const auto& line : app.getLines())
        if (line.startsWith ("control master-meter "))
            meter = rectangleAfter (line, "control master-meter ");
    ASSERT_FALSE (meter.isEmpty());

    // One whole loop of the DI: its plucks move the meter, which repaints.
    const auto loop = (juce::int64) (rate * inputSeconds);
    const int playing = app.getLines().size();
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + loop));
    EXPECT_GE (paintsTouching (app, playing, meter), 3) << "the meter did not move while the DI played";

    const auto window = waitForMainWindow (app, display);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (display.minimiseWindow (window));
    // Half a second for the meter's next poll to see the window gone, then another whole loop.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.5)));
    const int minimised = app.getLines().size();
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + loop));
    EXPECT_EQ (paintsTouching (app, minimised, { 0, 0, 1 << 20, 1 << 20 }), 0) << "the minimised window repainted";

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// A terminate request (a logout, a service manager) ends the program the same clean way.
TEST (ApplicationEndToEnd, QuitsCleanlyOnTerminate)
{
    Sandbox sandbox;
    writeInput (sandbox.input);

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGTERM));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_TRUE (app.getLines().contains ("shutdown")) << app.getLines().joinIntoString ("\n");
    const auto settingsFile = sandbox.config.getChildFile ("Morvik").getChildFile ("Vantrel Dravo").getChildFile ("_app.cfg");
    auto xml = juce::parseXML (settingsFile);
    ASSERT_NE (xml, nullptr);
    bool hasWindowState = false;
    for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
        hasWindowState = hasWindowState || value->getStringAttribute ("name") == "wnd.pos";
    EXPECT_TRUE (hasWindowState);
}

/** The lines read so far that start with the text. */
int countLinesStartingWith (const ChildProgram& app, const juce::String& text)
{
    int n = 0;
    for (const auto& line : app.getLines())
        n += line.startsWith (text) ? 1 : 0;
    return n;
}

/** Lets `seconds` more of audio reach the capture, then interrupts the program and waits for its
    clean end. */
void playOnAndQuit (ChildProgram& app, const juce::File& capture, double seconds)
{
    ASSERT_TRUE (waitForCapture (app, capture, capturedSamples (capture) + (juce::int64) (rate * seconds)));
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
}

// A first start shows the quick start over the editor page with the output muted: not one block
// of the guitar may reach the output before or while it shows.
TEST (ApplicationEndToEnd, FirstStartSendsNothingToTheOutputWhileTheQuickStartShows)
{
    Sandbox sandbox (true);
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    playOnAndQuit (app, sandbox.capture, 2.0);

    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_GE (captured.getNumSamples(), (int) (rate * 2.0));
    for (int c = 0; c < captured.getNumChannels(); ++c)
    {
        const auto range = captured.findMinMax (c, 0, captured.getNumSamples());
        EXPECT_EQ (range.getStart(), 0.0f) << "sound reached output " << c;
        EXPECT_EQ (range.getEnd(), 0.0f) << "sound reached output " << c;
    }
}

// The toolbar's master level, dragged by the player to its bottom ("-inf"), silences what the
// program sends to the device, not only the meter.
TEST (ApplicationEndToEnd, MasterLevelSliderScalesTheOutput)
{
    qor::test::XTestKeyboard pointer;
    ASSERT_TRUE (pointer.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (app.waitForLine ("control master-level ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    int left = 0, centreX = 0, centreY = 0;
    for (const auto& line : app.getLines())
        if (line.startsWith ("control master-level "))
        {
            const auto parts = juce::StringArray::fromTokens (line.fromLastOccurrenceOf ("level ", false, false), " ", {});
            ASSERT_EQ (parts.size(), 4) << line;
            left = parts[0].getIntValue();
            centreX = left + parts[2].getIntValue() / 2;
            centreY = parts[1].getIntValue() + parts[3].getIntValue() / 2;
        }
    ASSERT_GT (centreX, left);

    ASSERT_NE (waitForMainWindow (app, pointer), 0u) << "the program's window never showed";

    // Half a second at 0 dB, then the slider dragged to its left end and held there.
    const auto settle = (juce::int64) (rate * 0.5);
    const auto loudStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, loudStart + (juce::int64) rate));
    ASSERT_TRUE (pointer.drag (centreX, centreY, left - 40, centreY));
    ASSERT_TRUE (app.waitForLine ("master level -100", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto quietStart = capturedSamples (sandbox.capture) + settle;
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, quietStart + (juce::int64) rate));
    playOnAndQuit (app, sandbox.capture, 0.1);

    double captureRate = 0.0;
    const auto captured = readCapture (sandbox.capture, captureRate);
    ASSERT_GE ((juce::int64) captured.getNumSamples(), quietStart + (juce::int64) rate);
    const float* output = captured.getReadPointer (0);
    const double loud = rmsOf (output, (int) loudStart, (int) rate);
    const double quiet = rmsOf (output, (int) quietStart, (int) rate);
    EXPECT_GT (loud, 1.0e-3) << "the capture is silent at 0 dB";
    EXPECT_EQ (quiet, 0.0) << "the output still sounds at -inf: " << quiet << " against " << loud;
}

// Without a sound card the program plays the null device: it says so once, naming what it
// tried, and does not ask every start to select a device; with the null device chosen on
// purpose the question reads cleanly.
TEST (ApplicationEndToEnd, SaysOnceWhyNothingIsHeardWithoutASoundCard)
{
    if (juce::File ("/dev/snd").getNumberOfChildFiles (juce::File::findFiles, "pcm*") > 0)
        GTEST_SKIP() << "this machine has a sound card";

    struct Case
    {
        bool nullOnly;
        const char* expectedAlert;
        const char* unexpectedAlert;
    };
    for (const auto& c : { Case { false, "alert No audio device could be opened", "alert You have not yet selected" },
                           Case { true, "alert You have not yet selected", "alert No audio device could be opened" } })
    {
        SCOPED_TRACE (c.nullOnly ? "null device chosen" : "no sound card");
        Sandbox sandbox (false, false);
        writeInput (sandbox.input);
        auto env = sandbox.environment();
        if (! c.nullOnly)
            env.remove ("QOR_NULL_AUDIO");
        ChildProgram app (QOR_APP_BINARY, {}, env, sandbox.root);
        ASSERT_TRUE (app.isStarted());
        ASSERT_TRUE (app.waitForLine (c.expectedAlert, lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
        ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
        // A second of the device's clock: whatever the first showing posts has run by then.
        playOnAndQuit (app, sandbox.capture, 1.0);

        EXPECT_EQ (countLinesStartingWith (app, c.expectedAlert), 1) << app.getLines().joinIntoString ("\n");
        EXPECT_EQ (countLinesStartingWith (app, c.unexpectedAlert), 0) << app.getLines().joinIntoString ("\n");
        EXPECT_EQ (countLinesStartingWith (app, "alert "), 1) << app.getLines().joinIntoString ("\n");
        for (const auto& line : app.getLines())
            if (line.startsWith ("alert "))
            {
                EXPECT_FALSE (line.contains ("  ")) << "a double space: " << line;
                if (c.nullOnly)
                    EXPECT_TRUE (line.contains ("(ALSA or JACK recommended)")) << line;
                else
                    EXPECT_TRUE (line.contains ("ALSA") && line.contains ("JACK")) << "what was tried: " << line;
            }
    }
}

// With no MIDI sequencer on the machine, the MIDI input poll (every half second) says so once
// instead of printing the sound library's error at every tick.
TEST (ApplicationEndToEnd, MidiInputPollWithoutASequencerSaysItOnce)
{
    if (juce::File ("/dev/snd/seq").exists())
        GTEST_SKIP() << "this machine has a MIDI sequencer";

    Sandbox sandbox;
    writeInput (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    // Three seconds of the device's clock: six ticks of the poll.
    playOnAndQuit (app, sandbox.capture, 3.0);

    EXPECT_EQ (countLinesStartingWith (app, "ALSA lib seq"), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (countLinesStartingWith (app, "No MIDI inputs: "), 1) << app.getLines().joinIntoString ("\n");
}
} // namespace

namespace
{
// A settings file as the program writes it, with the two stored choices that keep the first
// start free of prompts and the given extra entries (already escaped).
std::string settingsText (const std::string& extraEntries)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
           "  <VALUE name=\"qor.dont.show.quick-start\" val=\"1\"/>\n"
           "  <VALUE name=\"qor.audio.device.selected\" val=\"1\"/>\n"
         + extraEntries + "</PROPERTIES>\n";
}

std::string settingsEntry (const std::string& name, const std::string& escapedValue)
{
    return "  <VALUE name=\"" + name + "\" val=\"" + escapedValue + "\"/>\n";
}

std::string repeatedText (const std::string& piece, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

/** A loopback port that takes connections and never answers them: every probe to it waits for
    its whole time-out. */
class SilentPort
{
public:
    SilentPort() { listener.createListener (0, "127.0.0.1"); }
    juce::String getAddress() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    /** Takes and drops the connections of earlier probes. */
    void forgetEarlierProbes()
    {
        while (listener.waitUntilReady (true, 0) == 1)
            std::unique_ptr<juce::StreamingSocket> (listener.waitForNextConnection());
    }
    /** True once a connection waits to be taken (a probe is running); false after the time-out. */
    bool waitForAProbe (int timeoutMs) { return listener.waitUntilReady (true, timeoutMs) == 1; }

private:
    juce::StreamingSocket listener;
};

struct HostileSettingsCase
{
    const char* name;
    std::string bytes;
    bool setAside;               // kept as "_app.cfg.bad", one message naming it
    juce::String vendorSites;    // the environment's probe list; empty leaves the stored one
    bool probesSilentSites = false; // quit only once the vendor probe waits on the silent port
};

std::vector<HostileSettingsCase> hostileSettingsCases (SilentPort& silent)
{
    const auto loopback = juce::String ("http://127.0.0.1:1");
    // As many silent addresses as one stored value (64 KB) and one environment variable (128 KB)
    // can hold: probed one after another, each would wait its whole time-out.
    std::string storedAddresses;
    for (int i = 0; i < 2000; ++i)
        storedAddresses += silent.getAddress().toStdString() + " ";
    juce::StringArray environmentAddresses;
    for (int i = 0; i < 4000; ++i)
        environmentAddresses.add (silent.getAddress());
    std::string manyEntries;
    for (int i = 0; i < 100000; ++i)
        manyEntries += settingsEntry ("qor.k" + std::to_string (i), "1");

    return {
        { "EscapedXmlNestedDeepInAValue", settingsText (settingsEntry ("qor.x", repeatedText ("&lt;a&gt;", 30000))), true, loopback },
        { "EscapedXmlNestedTooDeepInAValue",
          settingsText (settingsEntry ("qor.x", repeatedText ("&lt;a>", 300) + repeatedText ("&lt;/a>", 300))), true, loopback },
        { "LargestNumbersAsWindowState", settingsText (settingsEntry ("wnd.pos", "2147483647 2147483647 2147483647 2147483647")), false, loopback },
        { "HugeWindowSize", settingsText (settingsEntry ("wnd.pos", "0 0 2000000000 2000000000")), false, loopback },
        { "HundredThousandEntitiesInOneValue", settingsText (settingsEntry ("qor.x", repeatedText ("&lt;", 100000))), true, loopback },
        { "HundredThousandEntries", settingsText (manyEntries), true, loopback },
        { "ThousandsOfSilentVendorSitesStored", settingsText (settingsEntry ("net.vendor.sites", storedAddresses)), false, {}, true },
        { "ThousandsOfSilentVendorSitesInTheEnvironment", settingsText ({}), false, environmentAddresses.joinIntoString (","), true },
        { "TenThousandVendorSitesInOneValue", settingsText (settingsEntry ("net.vendor.sites", repeatedText ("http://127.0.0.1:1 ", 10000))), true, loopback },
    };
}

// Hostile settings files started in the real program: it starts, a refused file is kept aside
// byte for byte with one message naming it (never overwritten), and an interrupt ends the
// program cleanly with exit code 0.
TEST (ApplicationEndToEnd, HostileSettingsFilesStartTheProgramAndAreSetAsideWhenRefused)
{
    SilentPort silent;
    for (const auto& c : hostileSettingsCases (silent))
    {
        SCOPED_TRACE (c.name);
        Sandbox sandbox;
        writeInput (sandbox.input);
        const auto file = sandbox.settingsFile();
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        silent.forgetEarlierProbes();
        auto environment = sandbox.environment();
        environment.set ("QOR_VENDOR_SITES", c.vendorSites);

        ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
        ASSERT_TRUE (app.isStarted());
        ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
        if (c.probesSilentSites)
        {
            ASSERT_TRUE (silent.waitForAProbe (lineTimeoutMs));
        }
        if (c.setAside)
        {
            // The box waits for the editor page, so that it is drawn whole at once.
            ASSERT_TRUE (app.waitForLine ("alert ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
        }
        ASSERT_TRUE (app.sendSignal (SIGINT));
        EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
        EXPECT_TRUE (app.getLines().contains ("shutdown")) << app.getLines().joinIntoString ("\n");

        const auto bad = file.getSiblingFile (file.getFileName() + ".bad");
        juce::StringArray messages;
        for (const auto& line : app.getLines())
            if (line.startsWith ("alert ") && line.contains (file.getFullPathName()))
                messages.add (line);
        if (c.setAside)
        {
            juce::MemoryBlock kept;
            ASSERT_TRUE (bad.loadFileAsData (kept));
            EXPECT_TRUE (kept.matches (c.bytes.data(), c.bytes.size())) << "the refused file is kept byte for byte";
            ASSERT_EQ (messages.size(), 1) << app.getLines().joinIntoString ("\n");
            EXPECT_TRUE (messages[0].contains (bad.getFileName())) << messages[0];
            // A start slower than the hold on error boxes (a loaded machine, a sanitizer build)
            // shows the box when the hold expires, before the editor page.
            const auto& lines = app.getLines();
            const int expired = lines.indexOf ("start-up hold expired");
            if (expired < 0 || expired > lines.indexOf ("page editor"))
            {
                EXPECT_GT (lines.indexOf (messages[0]), lines.indexOf ("page editor")) << lines.joinIntoString ("\n");
            }
        }
        else
        {
            EXPECT_FALSE (bad.exists());
            EXPECT_TRUE (messages.isEmpty()) << messages.joinIntoString ("\n");
        }

        // The settings written at the quit are readable, and a window state is one a display holds.
        const auto values = readStoredSettings (file);
        const auto windowState = values["wnd.pos"];
        juce::StringArray numbers;
        numbers.addTokens (windowState, " ", {});
        ASSERT_EQ (numbers.size(), 4) << windowState;
        EXPECT_LE (numbers[2].getLargeIntValue(), 10000) << windowState;
        EXPECT_LE (numbers[3].getLargeIntValue(), 10000) << windowState;
    }
}

// Presets exported for dragging go to a private folder below the runtime folder: one a crashed
// run left behind is removed when the program starts, and the program's own at quit.
TEST (ApplicationEndToEnd, RemovesTheTemporaryExportFolderAtStartAndAtQuit)
{
    Sandbox sandbox;
    writeInput (sandbox.input);
    const auto drag = sandbox.runtime.getChildFile ("Vantrel Dravo").getChildFile ("drag");
    const auto leaveExport = [&drag] {
        ASSERT_TRUE (drag.createDirectory().wasOk());
        ASSERT_TRUE (drag.getChildFile ("Clean Lead.vndvo").replaceWithText ("an exported preset"));
    };
    leaveExport();

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    EXPECT_FALSE (drag.exists()) << "the folder an earlier run left behind is still there";

    leaveExport(); // as a drag out of the running program leaves it
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_FALSE (drag.exists()) << "the folder of this run is still there after quitting";
}

// Files given to the program, on its command line or handed to the running instance, that it
// cannot use: each gives one message naming the file and why, and the current cell keeps its
// preset.
TEST (ApplicationEndToEnd, FilesItCannotUseAreNamedWithTheReason)
{
    Sandbox sandbox;
    writeInput (sandbox.input);
    const auto missing = sandbox.root.getChildFile ("gone.vndvo");
    const auto noise = sandbox.root.getChildFile ("noise.vndvo");
    juce::MemoryBlock bytes;
    juce::Random random (7);
    for (int i = 0; i < 600; ++i)
    {
        const auto byte = (char) random.nextInt (256);
        bytes.append (&byte, 1);
    }
    ASSERT_TRUE (noise.replaceWithData (bytes.getData(), bytes.getSize()));

    ChildProgram app (QOR_APP_BINARY, { missing.getFullPathName() }, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("cell 0 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");
    const auto alertFor = [] (const juce::String& reason, const juce::File& file) {
        return "alert " + reason + " | " + file.getFullPathName();
    };
    EXPECT_TRUE (app.waitForLine (alertFor ("The file does not exist.", missing), lineTimeoutMs))
        << app.getLines().joinIntoString ("\n");

    {
        ChildProgram second (QOR_APP_BINARY, { noise.getFileName() }, sandbox.environment(), sandbox.root);
        EXPECT_EQ (second.waitForExit (lineTimeoutMs), 0);
    }
    EXPECT_TRUE (app.waitForLine (alertFor ("The preset data is corrupt.", noise), lineTimeoutMs))
        << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (countLinesStartingWith (app, "alert "), 2) << app.getLines().joinIntoString ("\n");
    EXPECT_FALSE (app.getLines().contains ("cell 0 Empty Preset")) << "the current cell lost its preset";
}

// The forum link, tried as a new user would: a key stored for "Vantrel Community Forum" opens the
// forum root of the vendor site in the desktop's browser (a stand-in xdg-open that notes its
// arguments), and the forum itself hears nothing but the start-up probe of the vendor site.
TEST (ApplicationEndToEnd, TheForumCommandOpensTheForumRootOfTheVendorSite)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    FakeForumProgram forum (sandbox);
    ASSERT_TRUE (forum.base.isNotEmpty()) << forum.program.getLines().joinIntoString ("\n");
    const auto base = forum.base;

    // The stand-in browser, first on the program's search path.
    const auto& opened = sandbox.opened;

    // The player's own key for the command, which has none by default.
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        juce::XmlElement keys ("KEYMAPPINGS");
        keys.setAttribute ("basedOnDefaults", "1");
        auto* mapping = keys.createNewChildElement ("MAPPING");
        mapping->setAttribute ("commandId", juce::String::toHexString (10040));
        mapping->setAttribute ("description", "Vantrel Community Forum");
        mapping->setAttribute ("key", "ctrl + F9");
        stored.setValue ("sortcuts", &keys);
        ASSERT_TRUE (stored.save());
    }

    auto environment = sandbox.environment();
    environment.set ("QOR_VENDOR_SITES", base);
    ASSERT_TRUE (sandbox.addFakeOpener (environment));
    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_TRUE (app.waitForLine ("page editor", lineTimeoutMs)) << app.getLines().joinIntoString ("\n");
    const auto window = waitForMainWindow (app, keyboard);
    ASSERT_NE (window, 0u) << "the program's window never showed";
    ASSERT_TRUE (keyboard.focusWindow (window));
    ASSERT_TRUE (keyboard.pressKey ("F9", { "Control_L" }));

    const auto expected = base + "/forums/";
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! opened.loadFileAsString().contains (expected) && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    EXPECT_EQ (opened.loadFileAsString(), expected + "\n") << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    forum.expectOnlyTheSiteProbe();
    EXPECT_EQ (forum.stop(), 0);
}

// Every device manager now owns a forum manager: building it, and the device changes it hears,
// cost no request to the forum.
TEST (ApplicationEndToEnd, OwningTheForumManagerCostsNoForumRequest)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeInput (sandbox.input);
    FakeForumProgram forum (sandbox);
    ASSERT_TRUE (forum.base.isNotEmpty()) << forum.program.getLines().joinIntoString ("\n");
    auto environment = sandbox.environment();
    environment.set ("QOR_VENDOR_SITES", forum.base);

    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (keyboard.pressKey ("Down", { "Shift_L" }));
    ASSERT_TRUE (app.waitForLine ("cell 1 ", lineTimeoutMs, true)) << app.getLines().joinIntoString ("\n");

    // The start-up probe of the vendor site has run once its line is in the log.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (forum.getRequests().isEmpty() && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    forum.expectOnlyTheSiteProbe();
    EXPECT_EQ (forum.stop(), 0);
}
} // namespace

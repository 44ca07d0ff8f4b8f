#pragma once

// The real program in a sandbox of its own for the end-to-end tests: settings, runtime folder,
// the guitar recording its null device plays and the file it captures to.
#include "tests/app/ChildProgram.h"
#include "tests/app/XTestKeyboard.h"
#include "tests/support/PluckedString.h"
#include "tests/support/Timeouts.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace qor::test
{
inline constexpr double rate = 44100.0;
inline constexpr int lineTimeoutMs = 30000;
inline constexpr double inputSeconds = 3.0;

struct Sandbox
{
    /** A returning player by default; a first start has no settings file yet. */
    explicit Sandbox (bool firstStart = false, bool deviceSelected = true)
    {
        root.createDirectory();
        config.createDirectory();
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        if (firstStart)
            return;
        // A player who switched the quick start off and chose the device earlier: the first
        // showing of the editor page unmutes at once and asks nothing.
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile stored (settingsFile(), {});
        stored.setValue ("qor.dont.show.quick-start", true);
        stored.setValue ("qor.audio.device.selected", deviceSelected);
        stored.save();
    }

    juce::File settingsFile() const { return config.getChildFile ("Morvik").getChildFile ("Vantrel Dravo").getChildFile ("_app.cfg"); }
    ~Sandbox() { root.deleteRecursively(); }

    juce::StringPairArray environment() const
    {
        juce::StringPairArray env;
        env.set ("QOR_NULL_AUDIO", "1");
        env.set ("QOR_SOFTWARE_RENDERING", "1");
        env.set ("QOR_TEST_EVENTS", "1");
        env.set ("QOR_VENDOR_SITES", "http://127.0.0.1:1");
        env.set ("QOR_PUBLIC_SITES", "http://127.0.0.1:1");
        env.set ("QOR_LOOPBACK_ONLY", "1"); // every request off 127.0.0.1 refused and reported
        env.set ("XDG_CONFIG_HOME", config.getFullPathName());
        env.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
        env.set ("HOME", root.getFullPathName()); // recordings go to its Music folder
        env.set ("QOR_NULL_AUDIO_INPUT", input.getFullPathName());
        env.set ("QOR_NULL_AUDIO_CAPTURE", capture.getFullPathName());
        return env;
    }

    /** Puts a stand-in desktop opener ("xdg-open") first on the environment's PATH: it appends
        each argument it gets as one line to `opened`. False when it cannot be made. */
    bool addFakeOpener (juce::StringPairArray& env) const
    {
        const auto bin = root.getChildFile ("bin");
        const auto opener = bin.getChildFile ("xdg-open");
        if (! bin.createDirectory()
            || ! opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$QOR_FAKE_OPEN_LOG\"\n", false, false, "\n")
            || ::chmod (opener.getFullPathName().toRawUTF8(), 0700) != 0)
            return false;
        env.set ("QOR_FAKE_OPEN_LOG", opened.getFullPathName());
        env.set ("PATH", bin.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin"));
        return true;
    }

    juce::File root = juce::File::createTempFile ("qor-app");
    juce::File config = root.getChildFile ("config");
    juce::File runtime = root.getChildFile ("runtime");
    juce::File input = root.getChildFile ("di.wav");
    juce::File capture = root.getChildFile ("capture.wav");
    juce::File opened = root.getChildFile ("opened.txt"); ///< what the fake opener was given
};

inline std::vector<float> writeInput (const juce::File& file)
{
    auto samples = PluckedString::generate (rate, (int) (rate * inputSeconds), 0.5f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
    return samples;
}

/** Silence for the guitar input, so that the capture holds what the program adds on its own. */
inline void writeSilentInput (const juce::File& file)
{
    std::vector<float> samples ((size_t) (inputSeconds * rate), 0.0f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    if (writer != nullptr)
    {
        stream.release();
        const float* channels[] = { samples.data() };
        writer->writeFromFloatArrays (channels, 1, (int) samples.size());
    }
}

/** The whole capture as written so far; empty when it cannot be read. */
inline juce::AudioBuffer<float> readCapture (const juce::File& capture)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> audio;
    if (std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (capture.createInputStream().release(), true));
        reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }
    return audio;
}

/** The level in dB of each third-octave band from 63 Hz to 12.5 kHz, averaged over the stretch
    with Hann-windowed transforms of 4096 samples at half overlap. */
inline std::vector<double> bandLevels (const float* samples, int start, int length)
{
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window ((size_t) size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<double> power (size / 2, 0.0);
    std::vector<float> frame (2 * size);
    int frames = 0;
    for (int at = start; at + size <= start + length; at += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy (samples + at, samples + at + size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), (size_t) size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (int bin = 0; bin < size / 2; ++bin)
            power[(size_t) bin] += (double) frame[(size_t) bin] * frame[(size_t) bin];
    }
    std::vector<double> levels;
    for (double centre = 63.0; centre <= 12600.0; centre *= std::pow (2.0, 1.0 / 3.0))
    {
        const int low = juce::jmax (1, (int) (centre / std::pow (2.0, 1.0 / 6.0) * size / rate));
        const int high = juce::jmin (size / 2 - 1, (int) (centre * std::pow (2.0, 1.0 / 6.0) * size / rate));
        double sum = 0.0;
        for (int bin = low; bin <= high; ++bin)
            sum += power[(size_t) bin];
        levels.push_back (10.0 * std::log10 (sum / juce::jmax (1, frames) + 1.0e-12));
    }
    return levels;
}

/** The mean absolute difference in dB of two band-level lists. */
inline double spectrumDistance (const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += std::abs (a[i] - b[i]);
    return sum / (double) a.size();
}

/** The index of the first line from `from` on that equals the text (or, with `prefix`, starts
    with it); -1 after the time-out. */
inline int waitForLineFrom (ChildProgram& app, const juce::String& text, int from, bool prefix = false)
{
    return app.waitForLineMatching ([&] (const juce::String& line) { return prefix ? line.startsWith (text) : line == text; },
                                    lineTimeoutMs, from);
}

/** Waits, up to the time-out, until every popup window and menu the program reported open has
    closed (a drag's image fades out in one: a window still open when the display closes takes the
    program down with it); returns how many are still open. */
inline int waitForPopupsToClose (ChildProgram& app)
{
    const auto popupsOpen = [&app] {
        int open = 0;
        for (const auto& line : app.getLines())
            open += line.startsWith ("popup window ") || line.startsWith ("popup menu ") ? 1 : line == "popup closed" ? -1 : 0;
        return open;
    };
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (lineTimeoutMs);
    while (popupsOpen() > 0 && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (20);
    return popupsOpen();
}

/** The rectangle of a "bounds <name> x y w h" line: its last four numbers; empty when the line is
    too short to hold a name and four numbers. */
inline juce::Rectangle<int> trailingRectangle (const juce::String& line)
{
    const auto parts = juce::StringArray::fromTokens (line, " ", {});
    const int n = parts.size();
    if (n < 6)
        return {};
    return { parts[n - 4].getIntValue(), parts[n - 3].getIntValue(), parts[n - 2].getIntValue(), parts[n - 1].getIntValue() };
}

/** The rectangle of the latest line from `from` on that starts with the prefix; empty when none. */
inline juce::Rectangle<int> latestRectangle (const ChildProgram& app, const juce::String& prefix, int from = 0)
{
    const auto& lines = app.getLines();
    for (int i = lines.size(); --i >= juce::jmax (0, from);)
        if (lines[i].startsWith (prefix))
            return trailingRectangle (lines[i]);
    return {};
}

/** Samples of the capture written so far, read from its size (32-bit float stereo). */
inline juce::int64 capturedSamples (const juce::File& capture)
{
    return juce::jmax ((juce::int64) 0, capture.getSize() - 44) / 8;
}

/** The capture position the program reported ("capture at <samples>") in the first such line
    from `from` on: where its capture stood right after a change it reported just before, which
    is heard from there on at the latest one block later. -1 after the time-out. The capture
    file's length is no such mark: its writer runs behind the audio, by more under load. */
inline juce::int64 reportedCapturePosition (ChildProgram& app, int from)
{
    const auto found = waitForLineFrom (app, "capture at ", from, true);
    return found < 0 ? -1 : app.getLines()[found].fromFirstOccurrenceOf ("capture at ", false, false).getLargeIntValue();
}

/** The first start of a stretch at or after `earliest` that lies a whole number of input loops
    after `start`: stretches that start so hear the looped input from the same place in it. */
inline juce::int64 loopAlignedStart (juce::int64 start, juce::int64 earliest, juce::int64 loop)
{
    const auto loops = loop > 0 ? (earliest - start + loop - 1) / loop : 0;
    return start + std::max<juce::int64> (loops, 0) * loop;
}

/** Waits until the capture holds at least `samples` samples; false after the time-out. */
inline bool waitForCapture (ChildProgram& app, const juce::File& capture, juce::int64 samples)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (lineTimeoutMs);
    while (capturedSamples (capture) < samples && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return capturedSamples (capture) >= samples;
}

/** Waits until the program says its start-up has settled ("start-up settled"): its own steps
    after the editor page first shows have run (the page took the keyboard, the output was muted
    and unmuted around the quick start, or the quick start shows), the page shows the device's
    preset and its last layout is reported. Before that a click may land on a control that moves
    away or on a field that the start then closes (a slow machine takes seconds for it). False
    after the time-out. */
inline bool waitForStartUpSettled (ChildProgram& app)
{
    return app.waitForLine ("start-up settled", lineTimeoutMs);
}

/** The program's main window once it shows on the X display and the program's start-up has
    settled (waitForStartUpSettled), so that what it reported by then is where the player finds
    it; 0 after the time-out. */
inline unsigned long waitForMainWindow (ChildProgram& app, const XTestKeyboard& display)
{
    unsigned long window = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) scaledTimeoutMs (lineTimeoutMs);
    while ((window = display.findMainWindow (app.getProcessId())) == 0 && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return window != 0 && waitForStartUpSettled (app) ? window : 0;
}

/** Waits for the editor page on cell 0 and the program's window, and gives the window the
    keyboard; the window, or 0 when one of them never came. */
inline unsigned long waitForEditorOnCellZero (ChildProgram& app, XTestKeyboard& hands)
{
    if (! app.isStarted() || ! app.waitForLine ("page editor", lineTimeoutMs) || ! app.waitForLine ("cell 0 ", lineTimeoutMs, true))
        return 0;
    const auto window = waitForMainWindow (app, hands);
    return window != 0 && hands.focusWindow (window) ? window : 0;
}

/** Stores the cell the program opens on. */
inline void storeCurrentCell (const Sandbox& sandbox, int cell)
{
    juce::PropertiesFile stored (sandbox.settingsFile(), {});
    stored.setValue ("qor.curr.preset", cell);
    stored.save();
}

/** The window state ("wnd.pos") the program stored in the settings file; empty when none. */
inline juce::String readStoredWindowState (const juce::File& settingsFile)
{
    if (auto xml = juce::parseXML (settingsFile))
        for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == "wnd.pos")
                return value->getStringAttribute ("val");
    return {};
}

/** Waits, from `from` on, until the centre shows the chain's item for good: it shows the clicked
    effect at once, and again once the device hands the selection back with a copy of the preset,
    whose new records get new editors ("chain <count> selected <item>" each time). A knob or switch
    taken before that goes with the first editors. */
inline bool waitForSelectionOfItem (ChildProgram& app, int item, int from)
{
    const auto suffix = " selected " + juce::String (item);
    const auto selected = [&suffix] (const juce::String& l) { return l.startsWith ("chain ") && l.endsWith (suffix); };
    const int shown = app.waitForLineMatching (selected, lineTimeoutMs, from);
    return shown >= 0 && app.waitForLineMatching (selected, lineTimeoutMs, shown + 1) >= 0;
}

/** Clicks, as a hand does, the middle of the control last reported as "bounds <name> x y w h"
    from the line `from` on: the button stays down until the program took the press. False when
    the control never showed or the click could not be made. */
inline bool clickNamedControl (ChildProgram& app, XTestKeyboard& hands, const juce::String& name, int from = 0)
{
    constexpr int pressTakenMs = 2000;
    const auto prefix = "bounds " + name + " ";
    const auto found = app.waitForLineMatching ([&prefix] (const juce::String& line) { return line.startsWith (prefix); },
                                                lineTimeoutMs, from);
    if (found < 0)
        return false;
    // The latest report of it, should it have moved since.
    auto line = app.getLines()[found];
    for (const auto& later : app.getLines())
        if (later.startsWith (prefix))
            line = later;
    const auto words = juce::StringArray::fromTokens (line.substring (prefix.length()), " ", {});
    if (words.size() != 4)
        return false;
    const juce::Rectangle<int> area (words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue());
    if (area.isEmpty())
        return false;
    const auto mark = app.getLines().size();
    if (! hands.press (area.getCentreX(), area.getCentreY()))
        return false;
    app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("mouse down "); }, pressTakenMs, mark);
    return hands.release();
}

/** Clicks, as a hand does, the middle of the chain's item as last reported ("chain item <n> …"),
    holding the button until the program took the press. False when the item never showed. */
inline bool clickChainItem (ChildProgram& app, XTestKeyboard& hands, int item)
{
    const auto prefix = "chain item " + juce::String (item) + " ";
    if (waitForLineFrom (app, prefix, 0, true) < 0)
        return false;
    const auto area = latestRectangle (app, prefix);
    if (area.isEmpty())
        return false;
    const auto mark = app.getLines().size();
    if (! hands.press (area.getCentreX(), area.getCentreY()))
        return false;
    const auto taken = waitForLineFrom (app, "mouse down ", mark, true);
    return hands.release() && taken >= 0;
}
} // namespace qor::test

// A player opens a backing track from the recent list of the "Backing track" page, as a
// returning user would: a click on the tools panel's "Backing track" tab, on the page's Recent
// button and on the list's first row, then Ctrl+A, two seconds of playing and Ctrl+A. The track
// is a tone gliding upwards, so the capture tells where in the track the output came from.
// Choosing the track again reads back its stored state: playback goes on where it stopped. Then
// "200%" from the rate box: the glide runs twice as fast at the track's own pitch. A second run
// sets a loop at the playhead with the keys, plays it, resets it and goes back to the start;
// stopped, a click on the timeline at three quarters of its width moves the playhead there, and
// playback goes on from that time. (The first run's steps leave too little of the 8-second track
// after such a click.) A third run offers the page files whose headers claim more audio than
// they hold, and one that holds more than the player takes: each gives one message, and the
// track loaded before stays.
#include "tests/app/EndToEndSandbox.h"

#include "common/core/FileURL.h"
#include "tests/support/DamagedAudioFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <vector>

#include <unistd.h>

namespace
{
using qor::test::capturedSamples;
using qor::test::clickNamedControl;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForMainWindow;

constexpr double trackRate = 48000.0;
constexpr double trackSeconds = 8.0;
constexpr double startHz = 300.0;
constexpr double glideHzPerSecond = 50.0;

/** An 8-second tone gliding from 300 to 700 Hz, at 48 kHz. */
bool writeGlide (const juce::File& file)
{
    const auto frames = (int) (trackSeconds * trackRate);
    juce::AudioBuffer<float> audio (2, frames);
    for (int i = 0; i < frames; ++i)
    {
        const auto t = i / trackRate;
        const auto phase = juce::MathConstants<double>::twoPi * (startHz * t + 0.5 * glideHzPerSecond * t * t);
        audio.setSample (0, i, (float) (0.5 * std::sin (phase)));
        audio.setSample (1, i, audio.getSample (0, i));
    }
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), trackRate, 2, 16, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

/** A stretch of the capture that sounds: [start, end) in samples. */
struct Run
{
    int start = 0, end = 0;
};

/** The sounding stretches of the first channel, split at silences of at least 50 ms. */
std::vector<Run> soundingRuns (const juce::AudioBuffer<float>& capture)
{
    std::vector<Run> runs;
    const auto gap = (int) (0.05 * rate);
    const auto* x = capture.getReadPointer (0);
    int lastLoud = -gap - 1;
    for (int i = 0; i < capture.getNumSamples(); ++i)
    {
        if (std::abs (x[i]) < 1.0e-3f)
            continue;
        if (i - lastLoud > gap)
            runs.push_back ({ i, i + 1 });
        runs.back().end = i + 1;
        lastLoud = i;
    }
    return runs;
}

/** The tone's frequency over [start, start + length) from its rising zero crossings, placed
    between samples by interpolation; 0 without two crossings. */
double frequencyAt (const juce::AudioBuffer<float>& capture, int start, int length)
{
    const auto* x = capture.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int i = juce::jmax (1, start); i < juce::jmin (capture.getNumSamples(), start + length); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const auto at = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = at;
            else
                ++count;
            last = at;
        }
    return count > 0 ? count * rate / (last - first) : 0.0;
}

/** True where the window holds a stretch of 2 ms or more at silence: the player plays silence
    while it takes a jump, and a zero-crossing count over such a stretch reads noise. */
bool holdsSilence (const juce::AudioBuffer<float>& capture, juce::int64 from, int length)
{
    const auto* x = capture.getReadPointer (0);
    const int quietRun = (int) (0.002 * rate);
    int quiet = 0;
    for (auto i = from; i < from + length; ++i)
        if (std::abs (x[i]) < 1.0e-3f ? ++quiet >= quietRun : (quiet = 0) != 0)
            return true;
    return false;
}

/** The frequencies of 0.1-second windows along a run, skipping its first and last 0.1 s where
    the gain ramps; NaN for a window that holds a silent stretch (a read-ahead the player had not
    yet at a busy moment). */
std::vector<double> glideOf (const juce::AudioBuffer<float>& capture, Run run)
{
    std::vector<double> f;
    const auto window = (int) (0.1 * rate);
    for (int s = run.start + window; s + 2 * window <= run.end; s += window)
        f.push_back (holdsSilence (capture, s, window) ? std::numeric_limits<double>::quiet_NaN() : frequencyAt (capture, s, window));
    return f;
}

/** The first and the last frequency of windows that sound throughout; NaN when none does. */
double firstSounding (const std::vector<double>& f)
{
    for (auto v : f)
        if (std::isfinite (v))
            return v;
    return std::numeric_limits<double>::quiet_NaN();
}

double lastSounding (const std::vector<double>& f)
{
    for (auto it = f.rbegin(); it != f.rend(); ++it)
        if (std::isfinite (*it))
            return *it;
    return std::numeric_limits<double>::quiet_NaN();
}

/** The per-window change of the frequencies that sound throughout, by least squares. */
double slopeOf (const std::vector<double>& f)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < f.size(); ++i)
    {
        if (! std::isfinite (f[i]))
            continue;
        n += 1;
        sx += (double) i;
        sy += f[i];
        sxx += (double) i * (double) i;
        sxy += (double) i * f[i];
    }
    return (n * sxy - sx * sy) / (n * sxx - sx * sx);
}

/** The "pos" value of the one state file (32 hexadecimal digits and "cfg") under the folder; -1
    when there is not exactly one. */
double storedPosition (const juce::File& folder)
{
    juce::Array<juce::File> found;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.cfg"))
        if (f.getFileNameWithoutExtension().length() == 32
            && f.getFileNameWithoutExtension().containsOnly ("0123456789abcdef"))
            found.add (f);
    if (found.size() != 1)
        return -1.0;
    juce::PropertiesFile state (found[0], {});
    return state.containsKey ("pos") ? state.getDoubleValue ("pos") : -1.0;
}

/** Clicks the Recent button and the list's row. */
void clickRecentRow (ChildProgram& app, qor::test::XTestKeyboard& hands, int row)
{
    const auto mark = app.getLines().size();
    // The button's latest bounds: the page reports its controls when they move.
    ASSERT_TRUE (clickNamedControl (app, hands, "backing recent")) << app.getLines().joinIntoString ("\n");
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "recent picker opened"; }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickNamedControl (app, hands, "recent row " + juce::String (row), mark)) << app.getLines().joinIntoString ("\n");
}

/** Clicks the Recent button and the list's first row, and waits for the track's loading. */
void chooseFromRecent (ChildProgram& app, qor::test::XTestKeyboard& hands)
{
    const auto mark = app.getLines().size();
    clickRecentRow (app, hands, 0);
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track loaded glide"; }, lineTimeoutMs, mark),
               0)
        << app.getLines().joinIntoString ("\n");
}

/** Ctrl+A, the given seconds of capture, Ctrl+A; waits for each report. */
void playFor (ChildProgram& app, qor::test::XTestKeyboard& hands, const Sandbox& sandbox, unsigned long window, double seconds)
{
    ASSERT_TRUE (hands.focusWindow (window));
    auto mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("a", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track started"; }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * seconds)));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("a", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track stopped"; }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    // A short stretch of silence after the stop, so that the runs part.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * 0.3)));
}
/** Opens the rate box's menu and clicks its item of that text, as the menu reports it. */
void chooseRate (ChildProgram& app, qor::test::XTestKeyboard& hands, const juce::String& text)
{
    const auto mark = app.getLines().size();
    ASSERT_TRUE (clickNamedControl (app, hands, "backing rate")) << app.getLines().joinIntoString ("\n");
    const auto found = app.waitForLineMatching ([&text] (const juce::String& l)
                                                { return l.startsWith ("popup-item ") && l.endsWith (" " + text); },
                                                lineTimeoutMs, mark);
    ASSERT_GE (found, 0) << app.getLines().joinIntoString ("\n");
    const auto words = juce::StringArray::fromTokens (app.getLines()[found], " ", {});
    ASSERT_GE (words.size(), 6);
    const juce::Rectangle<int> item (words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue(), words[4].getIntValue());
    const auto closed = app.getLines().size();
    ASSERT_TRUE (hands.press (item.getCentreX(), item.getCentreY()));
    ASSERT_TRUE (hands.release());
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "popup closed"; }, lineTimeoutMs, closed), 0)
        << app.getLines().joinIntoString ("\n");
}

/** The frequencies of consecutive 50 ms windows over [from, to) of the capture. */
/** The frequencies of 0.05-second windows from `from` to `to`; NaN for a window that holds a
    silent stretch. */
std::vector<double> windowsOf (const juce::AudioBuffer<float>& capture, juce::int64 from, juce::int64 to)
{
    std::vector<double> f;
    const auto window = (int) (0.05 * rate);
    for (auto s = from; s + window <= juce::jmin (to, (juce::int64) capture.getNumSamples()); s += window)
        f.push_back (holdsSilence (capture, s, window) ? std::numeric_limits<double>::quiet_NaN() : frequencyAt (capture, (int) s, window));
    return f;
}

/** The highest frequency among the windows that sound throughout. */
double highestOf (const std::vector<double>& f)
{
    double highest = 0.0;
    for (auto v : f)
        if (std::isfinite (v))
            highest = std::max (highest, v);
    return highest;
}

/** Where the frequency falls back (by more than 20 Hz from the last window that sounded
    throughout), a fall within four windows of the previous one counted with it (a window that
    holds the jump reads between the two). */
std::vector<size_t> fallsOf (const std::vector<double>& f)
{
    std::vector<size_t> falls;
    double previous = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < f.size(); ++i)
    {
        if (! std::isfinite (f[i]))
            continue;
        if (std::isfinite (previous) && f[i] < previous - 20.0 && (falls.empty() || i - falls.back() > 4))
            falls.push_back (i);
        previous = f[i];
    }
    return falls;
}

/** The frequency 100 to 200 ms after window i, clear of the window that holds a jump. */
double settledAfter (const juce::AudioBuffer<float>& capture, juce::int64 from, size_t i)
{
    const auto window = (int) (0.05 * rate);
    return frequencyAt (capture, (int) (from + (juce::int64) (i + 2) * window), 2 * window);
}

/** The two times of a "timeline loop on|off <start> <end>" line. */
juce::Range<double> loopOfLine (const juce::String& line)
{
    const auto words = juce::StringArray::fromTokens (line, " ", {});
    return words.size() == 5 ? juce::Range<double> (words[3].getDoubleValue(), words[4].getDoubleValue()) : juce::Range<double>();
}

/** Presses the key and waits for the timeline's line starting with `expected`; returns it. */
juce::String pressForTimelineLine (ChildProgram& app, qor::test::XTestKeyboard& hands, const juce::String& key,
                               const juce::StringArray& modifiers, const juce::String& expected)
{
    const auto mark = app.getLines().size();
    if (! hands.pressKey (key, modifiers))
        return {};
    const auto found = app.waitForLineMatching ([&expected] (const juce::String& l) { return l.startsWith (expected); }, lineTimeoutMs,
                                                mark);
    return found >= 0 ? app.getLines()[found] : juce::String();
}

/** The last line starting with the prefix, from the line `from` on; empty when there is none. */
juce::String latestLine (ChildProgram& app, const juce::String& prefix, int from = 0)
{
    juce::String found;
    const auto lines = app.getLines();
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith (prefix))
            found = lines[i];
    return found;
}

/** Clicks the timeline, as a hand does, at the fraction of its width and half its height, and
    returns the track time there, from the view the timeline last reported; -1 when it failed. */
double clickTimelineAt (ChildProgram& app, qor::test::XTestKeyboard& hands, double fraction)
{
    const auto bounds = juce::StringArray::fromTokens (latestLine (app, "bounds backing timeline ").fromFirstOccurrenceOf ("timeline ", false, false), " ", {});
    const auto view = juce::StringArray::fromTokens (latestLine (app, "timeline view "), " ", {});
    if (bounds.size() != 4 || view.size() != 4)
        return -1.0;
    const juce::Rectangle<int> area (bounds[0].getIntValue(), bounds[1].getIntValue(), bounds[2].getIntValue(), bounds[3].getIntValue());
    const auto x = area.getX() + juce::roundToInt (fraction * area.getWidth());
    const auto mark = app.getLines().size();
    if (! hands.press (x, area.getCentreY()))
        return -1.0;
    if (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("mouse down "); }, lineTimeoutMs, mark) < 0)
        return -1.0;
    const auto released = app.getLines().size();
    if (! hands.release()
        || app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("mouse up "); }, lineTimeoutMs, released) < 0)
        return -1.0;
    const auto start = view[2].getDoubleValue(), end = view[3].getDoubleValue();
    return start + (double) (x - area.getX()) / area.getWidth() * (end - start);
}

/** The colour the timeline draws the track's level overview in. */
const juce::Colour waveformColour (0xff40a0a0);

/** The share of the picture's pixels whose red, green and blue each lie within 8 of the colour's
    (the overview's column edges are blended); 0 for a null picture. */
double shareOfColour (const juce::Image& picture, juce::Colour colour)
{
    if (! picture.isValid())
        return 0.0;
    const auto near = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) <= 8; };
    int count = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
        {
            const auto p = picture.getPixelAt (x, y);
            if (near (p.getRed(), colour.getRed()) && near (p.getGreen(), colour.getGreen()) && near (p.getBlue(), colour.getBlue()))
                ++count;
        }
    return (double) count / (double) (picture.getWidth() * picture.getHeight());
}

/** The timeline's area on the screen, from its latest bounds line; empty when there is none. */
juce::Rectangle<int> timelineOnScreen (ChildProgram& app)
{
    const auto words = juce::StringArray::fromTokens (latestLine (app, "bounds backing timeline ").fromFirstOccurrenceOf ("timeline ", false, false), " ", {});
    return words.size() == 4 ? juce::Rectangle<int> (words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue())
                             : juce::Rectangle<int>();
}

/** Waits until at least the share of the timeline's pixels on the screen show the overview's
    colour (the overview is made in the background after the load); returns the last share seen. */
double waitForOverview (ChildProgram& app, const qor::test::XTestKeyboard& hands, double share)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    auto seen = 0.0;
    while ((seen = shareOfColour (hands.grabScreen (timelineOnScreen (app)), waveformColour)) < share
           && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return seen;
}
/** Waits until the condition holds, reading the program's lines meanwhile; false after the
    time-out. */
bool waitWhileReading (ChildProgram& app, const std::function<bool()>& done)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (lineTimeoutMs);
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        app.readFor (50);
    return done();
}

/** The windows over the main window: a message box, and the loader's progress window while it
    shows. */
std::vector<unsigned long> windowsOverMain (ChildProgram& app, const qor::test::XTestKeyboard& hands, unsigned long mainWindow)
{
    return hands.findWindowsOver (app.getProcessId(), mainWindow);
}

/** The lines from `from` on that start with the prefix. */
juce::StringArray linesStartingWith (ChildProgram& app, const juce::String& prefix, int from)
{
    juce::StringArray found;
    const auto lines = app.getLines();
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith (prefix))
            found.add (lines[i]);
    return found;
}
} // namespace

TEST (ApplicationEndToEnd, TheBackingTrackPageOpensARecentTrackAndResumesItWhereItStopped)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto track = sandbox.root.getChildFile ("glide.wav");
    ASSERT_TRUE (writeGlide (track));
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("recent_qor.audio_files", track.getFullPathName());
        ASSERT_TRUE (stored.save());
    }
    auto environment = sandbox.environment();

    ChildProgram app (QOR_APP_BINARY, {}, environment, sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 1")) << app.getLines().joinIntoString ("\n");
    // The page without a track, kept to look later at where the timeline comes.
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith ("bounds backing recent "); }, lineTimeoutMs), 0)
        << app.getLines().joinIntoString ("\n");
    const auto screenWithoutTrack = hands.grabScreen ({ 0, 0, 1 << 14, 1 << 14 });
    ASSERT_TRUE (screenWithoutTrack.isValid());
    chooseFromRecent (app, hands);

    // The track's level overview fills a fair part of the timeline in its colour, which the
    // same place did not show before the track was loaded.
    EXPECT_GE (waitForOverview (app, hands, 0.15), 0.15) << timelineOnScreen (app).toString();
    EXPECT_LT (shareOfColour (screenWithoutTrack.getClippedImage (timelineOnScreen (app)), waveformColour), 0.001);
    playFor (app, hands, sandbox, window, 2.0);

    // The same track again: its state file is written as its timeline goes and read back.
    chooseFromRecent (app, hands);
    playFor (app, hands, sandbox, window, 1.0);

    // Twice the speed at the same pitch.
    // The box applies its choice some messages after its menu closes: wait until it has.
    const auto beforeRate = app.getLines().size();
    chooseRate (app, hands, "200%");
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing rate 200"; }, lineTimeoutMs, beforeRate), 0)
        << app.getLines().joinIntoString ("\n");
    playFor (app, hands, sandbox, window, 2.0);

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto capture = qor::test::readCapture (sandbox.capture);
    const auto runs = soundingRuns (capture);
    juce::String runsText;
    for (const auto& r : runs)
        runsText << juce::String (r.start / rate, 2) << "-" << juce::String (r.end / rate, 2) << " s ";
    ASSERT_EQ (runs.size(), 3u) << runsText;
    const auto first = glideOf (capture, runs[0]);
    const auto second = glideOf (capture, runs[1]);
    const auto third = glideOf (capture, runs[2]);
    ASSERT_GE (first.size(), 10u);
    ASSERT_GE (second.size(), 5u);

    // Natural speed and pitch: from 300 Hz upwards at 50 Hz per second of capture.
    EXPECT_NEAR (slopeOf (first) * 10.0, glideHzPerSecond, 5.0);
    EXPECT_NEAR (firstSounding (first), startHz + 0.1 * glideHzPerSecond, 15.0);
    // Resumed where it stopped: the second run starts at the first one's last frequency.
    const auto stoppedHz = lastSounding (first) + 0.2 * glideHzPerSecond;
    EXPECT_NEAR (firstSounding (second), stoppedHz + 0.1 * glideHzPerSecond, 20.0);
    EXPECT_NEAR (slopeOf (second) * 10.0, glideHzPerSecond, 8.0);

    // At 200 %: the glide doubles per second of capture, and each moment sounds at the track's
    // own frequency there, going on from where the second run stopped.
    ASSERT_GE (third.size(), 10u);
    EXPECT_NEAR (slopeOf (third) * 10.0, 2.0 * glideHzPerSecond, 10.0);
    const auto secondStoppedHz = lastSounding (second) + 0.2 * glideHzPerSecond;
    EXPECT_NEAR (firstSounding (third), secondStoppedHz + 0.1 * 2.0 * glideHzPerSecond, 25.0);

    // The stored position is where the third run stopped: about 3 s + 2 s at twice the speed.
    const auto pos = storedPosition (sandbox.root);
    EXPECT_NEAR (pos, (lastSounding (third) + 0.2 * 2.0 * glideHzPerSecond - startHz) / glideHzPerSecond, 0.5);
}

TEST (ApplicationEndToEnd, TheBackingTrackLoopIsSetAtThePlayheadWithKeysAndResetAgain)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto track = sandbox.root.getChildFile ("glide.wav");
    ASSERT_TRUE (writeGlide (track));
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("recent_qor.audio_files", track.getFullPathName());
        ASSERT_TRUE (stored.save());
    }
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 1")) << app.getLines().joinIntoString ("\n");
    chooseFromRecent (app, hands);

    ASSERT_TRUE (hands.focusWindow (window));
    const auto started = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("a", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track started"; }, lineTimeoutMs, started), 0)
        << app.getLines().joinIntoString ("\n");
    const auto playOn = [&] (double seconds)
    { return waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (rate * seconds)); };

    // About a second in, the loop starts at the playhead, and looping comes on.
    ASSERT_TRUE (playOn (1.0));
    const auto startLine = pressForTimelineLine (app, hands, "bracketleft", { "Control_L" }, "timeline loop on ");
    ASSERT_TRUE (startLine.isNotEmpty()) << app.getLines().joinIntoString ("\n");
    const auto loopStart = loopOfLine (startLine).getStart();

    // About a second later it ends there.
    ASSERT_TRUE (playOn (1.0));
    const auto endMark = app.getLines().size();
    const auto endLine = pressForTimelineLine (app, hands, "bracketright", { "Control_L" }, "timeline loop on ");
    ASSERT_TRUE (endLine.isNotEmpty()) << app.getLines().joinIntoString ("\n");
    const auto loop = loopOfLine (endLine);
    EXPECT_DOUBLE_EQ (loop.getStart(), loopStart);
    // About a second: as long as the program took between the two keys.
    ASSERT_GT (loop.getLength(), 0.5);
    ASSERT_LT (loop.getLength(), 2.0);
    // Looping is heard from where the capture stood at the key, half a second on, once the
    // player has taken the loop: the capture file's length may run well behind the audio under
    // load, and the audio between holds the track going on past the loop's end.
    const auto endAt = qor::test::reportedCapturePosition (app, endMark);
    ASSERT_GE (endAt, 0) << app.getLines().joinIntoString ("\n");
    const auto loopingFrom = endAt + (juce::int64) (0.5 * rate);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, loopingFrom));

    // About three seconds of looping, then the loop reset plays on through.
    ASSERT_TRUE (playOn (3.0));
    const auto loopingTo = capturedSamples (sandbox.capture);
    const auto resetMark = app.getLines().size();
    const auto resetLine = pressForTimelineLine (app, hands, "l", { "Control_L", "Shift_L" }, "timeline loop off ");
    ASSERT_TRUE (resetLine.isNotEmpty()) << app.getLines().joinIntoString ("\n");
    EXPECT_EQ (loopOfLine (resetLine).getStart(), 0.0);
    EXPECT_NEAR (loopOfLine (resetLine).getEnd(), trackSeconds, 0.01);
    // Measured from where the capture stood at the reset (the capture file's length runs behind
    // the audio under load), and half a second on: a jump back the loop asked for just before
    // the reset is heard once the player has taken it.
    const auto resetAt = qor::test::reportedCapturePosition (app, resetMark);
    ASSERT_GE (resetAt, 0) << app.getLines().joinIntoString ("\n");
    const auto freeFrom = resetAt + (juce::int64) (0.5 * rate);
    // Long enough to pass the loop's end from anywhere in the loop.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, freeFrom + (juce::int64) (rate * (loop.getLength() + 0.6))));

    // Back to the start, heard within a second of where the capture stood at the key (the
    // capture file's length runs behind the audio under load).
    const auto freeTo = capturedSamples (sandbox.capture);
    const auto homeMark = app.getLines().size();
    const auto home = pressForTimelineLine (app, hands, "Home", { "Control_L" }, "timeline view 0.00 ");
    ASSERT_TRUE (home.isNotEmpty()) << app.getLines().joinIntoString ("\n");
    const auto homeAt = qor::test::reportedCapturePosition (app, homeMark);
    ASSERT_GE (homeAt, 0) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, std::max (homeAt, freeTo) + (juce::int64) rate));
    const auto homeTo = capturedSamples (sandbox.capture);

    // Stopped, a click on the timeline at three quarters of its width, and a second of playing.
    auto mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("a", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track stopped"; }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (playOn (0.3));
    const auto clickedTime = clickTimelineAt (app, hands, 0.75);
    ASSERT_GT (clickedTime, 3.0) << app.getLines().joinIntoString ("\n");
    ASSERT_LT (clickedTime, trackSeconds - 1.5) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (hands.focusWindow (window));
    mark = app.getLines().size();
    ASSERT_TRUE (hands.pressKey ("a", { "Control_L" }));
    ASSERT_GE (app.waitForLineMatching ([] (const juce::String& l) { return l == "backing track started"; }, lineTimeoutMs, mark), 0)
        << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (playOn (1.0));

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    const auto capture = qor::test::readCapture (sandbox.capture);
    const auto startHzOfLoop = startHz + glideHzPerSecond * loop.getStart();
    const auto endHzOfLoop = startHz + glideHzPerSecond * loop.getEnd();

    // While looping: back to the loop's start about once a second, never beyond its end.
    const auto looping = windowsOf (capture, loopingFrom, loopingTo);
    const auto loopFalls = fallsOf (looping);
    ASSERT_GE (loopFalls.size(), 2u);
    EXPECT_NEAR ((double) loopFalls.size(), (double) (loopingTo - loopingFrom) / rate / loop.getLength(), 1.5);
    for (size_t k = 0; k < loopFalls.size(); ++k)
    {
        // 100 to 200 ms after the jump.
        EXPECT_NEAR (settledAfter (capture, loopingFrom, loopFalls[k]), startHzOfLoop + 0.15 * glideHzPerSecond, 15.0) << k;
        if (k > 0)
        {
            EXPECT_NEAR ((double) (loopFalls[k] - loopFalls[k - 1]) * 0.05, loop.getLength(), 0.2) << k;
        }
    }
    EXPECT_LE (highestOf (looping), endHzOfLoop + 15.0);

    // After the reset: no jump, and on past the loop's end.
    const auto free = windowsOf (capture, freeFrom, freeTo);
    EXPECT_TRUE (fallsOf (free).empty());
    ASSERT_FALSE (free.empty());
    EXPECT_GT (highestOf (free), endHzOfLoop + 10.0);

    // After Ctrl+Home: from the track's start again. The windows start a little before the key:
    // a jump heard at once would otherwise fall in the first window, which has none before it.
    const auto restartedFrom = freeTo - (juce::int64) (0.2 * rate);
    const auto restarted = windowsOf (capture, restartedFrom, homeTo);
    const auto homeFalls = fallsOf (restarted);
    juce::String restartedText;
    for (auto f : restarted)
        restartedText << juce::roundToInt (f) << " ";
    ASSERT_EQ (homeFalls.size(), 1u) << restartedText;
    EXPECT_NEAR (settledAfter (capture, restartedFrom, homeFalls[0]), startHz + 0.15 * glideHzPerSecond, 15.0);

    // After the click: from the clicked time on, at natural speed.
    const auto runs = soundingRuns (capture);
    ASSERT_FALSE (runs.empty());
    ASSERT_GE (runs.back().start, homeTo);
    const auto clicked = glideOf (capture, runs.back());
    ASSERT_GE (clicked.size(), 5u);
    EXPECT_NEAR (firstSounding (clicked), startHz + (clickedTime + 0.1) * glideHzPerSecond, 15.0);
    EXPECT_NEAR (slopeOf (clicked) * 10.0, glideHzPerSecond, 8.0);
}

// Files whose headers claim more audio than they hold, offered from the recent list: each gives
// one message naming the file, as a damaged impulse does, and the track loaded before stays
// and plays. A file that holds all it claims but more than the player takes (8 GiB of audio,
// a sparse file) is refused with its own message. A good track loads after them all.
TEST (ApplicationEndToEnd, TracksClaimingMoreAudioThanTheyHoldAreRefusedAndTheLoadedTrackStays)
{
    qor::test::XTestKeyboard hands;
    ASSERT_TRUE (hands.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    const auto glide = sandbox.root.getChildFile ("glide.wav");
    ASSERT_TRUE (writeGlide (glide));

    juce::MemoryBlock kilobyte (1000);
    for (size_t i = 0; i < kilobyte.getSize(); ++i)
        kilobyte[(int) i] = (char) (i * 37);
    const auto tone = qor::test::flacTone (1.0);
    ASSERT_GT (tone.getSize(), 1000u);
    // The largest sample total FLAC's 36 bits hold (the reader keeps its low 32 bits).
    const auto flacClaiming = qor::test::withFlacSampleTotal (qor::test::flacTone (0.25), (juce::uint64 (1) << 36) - 1);

    const juce::String damaged ("Audio file import failed: the file is damaged, its header claims more audio than it holds!");
    const juce::String tooLong ("Audio file import failed: the track is too long! Backing tracks may last up to 2 hours.");
    constexpr juce::uint64 eightGiB = juce::uint64 (8) << 30;
    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String message;
        juce::uint64 sparseSize = 0; // the file is extended to this size with a hole
    };
    const std::vector<Case> cases {
        // A bare header declaring 8 seconds.
        { "header only.wav", qor::test::wavClaiming (8 * 44100 * 4, false, {}), damaged },
        { "ffffffff.wav", qor::test::wavClaiming (0xffffffffu, false, kilobyte), damaged },
        { "rf64 2^62.wav", qor::test::wavClaiming (juce::uint64 (1) << 62, true, kilobyte), damaged },
        { "flac 2^36.flac", flacClaiming, damaged },
        { "cut.flac", juce::MemoryBlock (tone.getData(), 100), damaged },
        // 8 GiB of zeros that are all there: 13.5 hours.
        { "eight gib.wav", qor::test::wavClaiming (eightGiB, true, {}), tooLong, 80 + eightGiB },
    };
    // As the page keeps them, so that the glide's load does not add it a second time.
    juce::StringArray recent { cmn::FileURL (glide).toDecodedString() };
    for (const auto& c : cases)
    {
        const auto file = sandbox.root.getChildFile (c.name);
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize())) << c.name;
        if (c.sparseSize > 0)
        {
            ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) c.sparseSize), 0) << c.name;
        }
        recent.add (cmn::FileURL (file).toDecodedString());
    }
    {
        juce::PropertiesFile stored (sandbox.settingsFile(), {});
        stored.setValue ("recent_qor.audio_files", recent.joinIntoString ("\n"));
        ASSERT_TRUE (stored.save());
    }

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, hands);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickNamedControl (app, hands, "tools tab 1")) << app.getLines().joinIntoString ("\n");
    chooseFromRecent (app, hands);
    ASSERT_FALSE (HasFatalFailure());

    for (size_t row = 0; row < cases.size(); ++row)
    {
        const auto& c = cases[row];
        SCOPED_TRACE (c.name);
        const auto file = sandbox.root.getChildFile (c.name);
        const auto mark = app.getLines().size();
        clickRecentRow (app, hands, (int) row + 1);
        ASSERT_FALSE (HasFatalFailure());

        // The message, or (when it is taken) the track loaded in place of the glide.
        const auto loaded = "backing track loaded " + file.getFileNameWithoutExtension();
        const auto outcome = app.waitForLineMatching ([&loaded] (const juce::String& l) { return l.startsWith ("alert ") || l == loaded; },
                                                      lineTimeoutMs, mark);
        ASSERT_GE (outcome, 0) << app.getLines().joinIntoString ("\n");
        ASSERT_EQ (app.getLines()[outcome], "alert " + c.message + " | " + file.getFullPathName());

        // The box (once the progress window has gone) closes with Return, as a player closes it.
        std::vector<unsigned long> boxes;
        ASSERT_TRUE (waitWhileReading (app, [&] { return (boxes = windowsOverMain (app, hands, window)).size() == 1; }))
            << hands.describeScreen();
        ASSERT_TRUE (hands.focusWindow (boxes.front()));
        ASSERT_TRUE (hands.pressKey ("Return"));
        ASSERT_TRUE (waitWhileReading (app, [&] { return windowsOverMain (app, hands, window).empty(); })) << hands.describeScreen();
        app.readFor (200);
        EXPECT_EQ (linesStartingWith (app, "alert ", mark).size(), 1) << app.getLines().joinIntoString ("\n");
        EXPECT_FALSE (app.getLines().contains (loaded)) << app.getLines().joinIntoString ("\n");
    }

    // The glide is still the track (heard in the capture below).
    playFor (app, hands, sandbox, window, 2.0);
    ASSERT_FALSE (HasFatalFailure());

    // A good track still loads.
    const auto mark = app.getLines().size();
    chooseFromRecent (app, hands);
    ASSERT_FALSE (HasFatalFailure());
    EXPECT_TRUE (linesStartingWith (app, "alert ", mark).isEmpty()) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    // The one sound of the capture is the glide from its start, at its own speed.
    const auto capture = qor::test::readCapture (sandbox.capture);
    const auto runs = soundingRuns (capture);
    ASSERT_EQ (runs.size(), 1u);
    const auto played = glideOf (capture, runs[0]);
    ASSERT_GE (played.size(), 10u);
    EXPECT_NEAR (firstSounding (played), startHz + 0.1 * glideHzPerSecond, 15.0);
    EXPECT_NEAR (slopeOf (played) * 10.0, glideHzPerSecond, 5.0);
}

// Tap tempo in the real program, as a new user would use it: keys of their own for "Toggle
// metronome" and "Tap tempo" (neither has one by default), the metronome started with its key,
// the tempo tapped 400 ms apart, the metronome stopped with its key again. The clicks the null
// device captured lie 500 ms apart before the taps and 400 ms apart after them, and the page
// keeps the tapped tempo in "rhythm.cfg".
//
// The taps are real key presses at their times, and the program measures a tap when its message
// loop reads the key. On the shared, loaded machine a key reaches it 0 to 50 ms after the press,
// now and then 150 ms or more, and one late tap moves the counter's mean of per-interval tempos
// by a few bpm however many taps there are. So the program reports when it read each tap
// ("rhythm tap <ms>"): the keys must arrive at the pace they were pressed (their median interval),
// and the tempo set must be the counter's mean over the intervals as they arrived. The player taps
// on until the counter holds its last 20 intervals without the first one (the first key after a
// pause is the one most often read late): 23 taps. The fifth tap already sets a tempo, the last
// one sets the one checked. The clicks are checked on their median interval against the tempo the
// program reported.
#include "tests/app/CaptureOnsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <vector>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::envelopeStep;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForLineFrom;
using qor::test::waitForMainWindow;
using qor::test::writeSilentInput;

constexpr int tapCount = 23;
constexpr int tapIntervalMs = 400;
constexpr auto patternLine = "rhythm pattern 101 ";

/** The tempo of the last "rhythm pattern 101 <bpm>" line in [from, to); 0 when there is none. */
int lastReportedTempo (const juce::StringArray& lines, int from, int to)
{
    int bpm = 0;
    for (int i = from; i < to && i < lines.size(); ++i)
        if (lines[i].startsWith (patternLine))
            bpm = lines[i].substring (juce::String (patternLine).length()).getIntValue();
    return bpm;
}

/** The times of the "rhythm tap <ms>" lines in [from, to). */
std::vector<double> reportedTaps (const juce::StringArray& lines, int from, int to)
{
    std::vector<double> taps;
    const juce::String prefix ("rhythm tap ");
    for (int i = from; i < to && i < lines.size(); ++i)
        if (lines[i].startsWith (prefix))
            taps.push_back (lines[i].substring (prefix.length()).getDoubleValue());
    return taps;
}

/** The tap counter's tempo after the last of these taps, worked out here on its own, the first
    tap starting the count: it keeps the intervals longer than 50 ms (two keys read together are
    one tap) and shorter than its restart gap, the last 21 of them while it works out a tempo, and
    takes the mean of 60000 / interval over those between 187.5 ms and 2 s. */
double tempoOfTaps (const std::vector<double>& taps)
{
    std::vector<double> kept;
    for (size_t i = 1; i < taps.size(); ++i)
        if (const auto interval = taps[i] - taps[i - 1]; interval > 50.0 && interval < 60000.0 / 29.0)
            kept.push_back (interval);
    const auto first = kept.size() > 21 ? kept.end() - 21 : kept.begin();
    double sum = 0.0;
    int used = 0;
    for (auto i = first; i != kept.end(); ++i)
        if (*i >= 187.5 && *i <= 2000.0)
        {
            sum += 60000.0 / *i;
            ++used;
        }
    return used == 0 ? 0.0 : sum / used;
}

/** The median interval between the taps. */
double medianTapInterval (const std::vector<double>& taps)
{
    std::vector<double> intervals;
    for (size_t i = 1; i < taps.size(); ++i)
        intervals.push_back (taps[i] - taps[i - 1]);
    if (intervals.empty())
        return 0.0;
    std::nth_element (intervals.begin(), intervals.begin() + (long) intervals.size() / 2, intervals.end());
    return intervals[intervals.size() / 2];
}

/** Stores key mappings for two commands that have no default keys. */
void storeKeys (const juce::File& settingsFile)
{
    juce::PropertiesFile stored (settingsFile, {});
    juce::XmlElement keys ("KEYMAPPINGS");
    keys.setAttribute ("basedOnDefaults", "1");
    const struct { int command; const char* description; const char* key; } mappings[] = {
        { 10154, "Toggle metronome", "ctrl + F9" },
        { 10156, "Tap tempo", "ctrl + F10" },
    };
    for (const auto& m : mappings)
    {
        auto* mapping = keys.createNewChildElement ("MAPPING");
        mapping->setAttribute ("commandId", juce::String::toHexString (m.command));
        mapping->setAttribute ("description", m.description);
        mapping->setAttribute ("key", m.key);
    }
    stored.setValue ("sortcuts", &keys);
    stored.save();
}
} // namespace

TEST (ApplicationEndToEndRhythmTap, TheTappedTempoPlaysAndIsKept)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writeSilentInput (sandbox.input);
    storeKeys (sandbox.settingsFile());
    const auto rhythmFile = sandbox.settingsFile().getSiblingFile ("rhythm.cfg");

    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");
    const auto quietFrom = capturedSamples (sandbox.capture);

    // The metronome's key starts the default metronome.
    ASSERT_TRUE (keyboard.pressKey ("F9", { "Control_L" }));
    const int startedAt = waitForLineFrom (app, "rhythm started 101 120", 0);
    ASSERT_GE (startedAt, 0) << app.getLines().joinIntoString ("\n");

    // Three seconds at 120 bpm. The page was made longer ago than the tap counter's restart gap,
    // so the first tap starts a new count.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, capturedSamples (sandbox.capture) + (juce::int64) (3.0 * rate)));
    const auto tapsFrom = capturedSamples (sandbox.capture);
    const int tapsAt = app.getLines().size();
    // Ctrl stays down through the taps, as a hand tapping a shortcut holds it.
    ASSERT_TRUE (keyboard.holdKey ("Control_L", true));
    const auto firstTap = juce::Time::getMillisecondCounter() + (juce::uint32) tapIntervalMs;
    for (int tap = 0; tap < tapCount; ++tap)
    {
        juce::Time::waitForMillisecondCounter (firstTap + (juce::uint32) (tap * tapIntervalMs));
        ASSERT_TRUE (keyboard.pressKey ("F10")) << "tap " << tap + 1;
    }
    ASSERT_TRUE (keyboard.holdKey ("Control_L", false));
    const auto lastTapFrom = capturedSamples (sandbox.capture);

    // From the fifth tap on the measured tempo is set; the player reports it.
    const int patternAt = app.waitForLineMatching ([] (const juce::String& l) { return l.startsWith (patternLine); },
                                                   lineTimeoutMs, tapsAt);
    ASSERT_GE (patternAt, 0) << "the taps set no tempo\n" << app.getLines().joinIntoString ("\n");

    // Three and a half seconds at the tapped tempo, then the metronome's key stops it.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, lastTapFrom + (juce::int64) (3.5 * rate)));
    ASSERT_TRUE (keyboard.pressKey ("F9", { "Control_L" }));
    const int stoppedAt = waitForLineFrom (app, "rhythm stopped", patternAt + 1);
    ASSERT_GE (stoppedAt, 0) << app.getLines().joinIntoString ("\n");
    const auto stoppedSample = capturedSamples (sandbox.capture);

    // Every change is reported before the stop (both are posted, in order); the last one is what
    // plays.
    const auto lines = app.getLines();
    const int bpm = lastReportedTempo (lines, tapsAt, stoppedAt);
    ::testing::Test::RecordProperty ("tapped_bpm", bpm);
    const auto taps = reportedTaps (lines, tapsAt, stoppedAt);
    ASSERT_EQ ((int) taps.size(), tapCount) << lines.joinIntoString ("\n");
    EXPECT_NEAR (medianTapInterval (taps), tapIntervalMs, 25) << "the keys did not arrive at the pace they were pressed";
    EXPECT_NEAR (bpm, tempoOfTaps (taps), 1.0) << lines.joinIntoString ("\n");
    for (int i = startedAt + 1; i < stoppedAt; ++i)
        EXPECT_FALSE (lines[i].startsWith ("rhythm started") || lines[i].startsWith ("rhythm stopped"))
            << "the taps neither stop nor restart the metronome: " << lines[i];

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    // The page kept the tempo the player plays.
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile stored (rhythmFile, options);
        ASSERT_TRUE (stored.containsKey ("metro.bpm")) << rhythmFile.loadFileAsString();
        EXPECT_EQ (stored.getIntValue ("metro.bpm"), bpm);
        EXPECT_EQ (stored.getIntValue ("metro.id"), 101);
    }

    // The clicks: 500 ms apart before the first tap (the capture's length when a tap is pressed
    // only bounds from below where the audio was), and at the reported tempo from a second after
    // the last tap on. At 400 ms a click follows the louder accent's tail closely: onsets are
    // found against the quietest peak before them.
    const auto capture = qor::test::readMonoCapture (sandbox.capture);
    ASSERT_GE ((juce::int64) capture.size(), stoppedSample);
    const auto env = qor::test::peakEnvelope (capture);
    const auto ms = [] (juce::int64 sample) { return (int) (sample / envelopeStep); };

    const auto before = qor::test::findOnsets (env, ms (quietFrom), ms (tapsFrom), qor::test::OnsetReference::quietestBefore);
    ASSERT_GE (before.size(), 4u) << "the metronome was not heard before the taps";
    EXPECT_NEAR (qor::test::medianInterval (qor::test::onsetIntervals (before)), 500, 15) << "ms between clicks before the taps";

    const auto after = qor::test::findOnsets (env, ms (lastTapFrom) + 1000, ms (stoppedSample), qor::test::OnsetReference::quietestBefore);
    ASSERT_GE (after.size(), 4u) << "the metronome was not heard after the taps";
    const auto afterMedian = qor::test::medianInterval (qor::test::onsetIntervals (after));
    ::testing::Test::RecordProperty ("click_interval_ms", afterMedian);
    EXPECT_NEAR (afterMedian, 60000.0 / juce::jmax (1, bpm), 15.0) << "ms between clicks at the tapped tempo";
}

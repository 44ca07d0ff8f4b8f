// A player tries the audition in the real program: Ctrl+U opens the "Audition" call-out, a click
// on Record records the input (the null device plays a pluck followed by silence, round and
// round), a click on Play about five seconds later loops the phrase through the chain, the
// call-out's dismiss button closes it while the phrase goes on playing, and Ctrl+U stops it.
//
// The input's period (16 s) is far longer than the recording, so the loop's pluck sounds while
// the input is silent: there the capture is compared with the same input phases before the
// recording.
#include "tests/app/EndToEndSandbox.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <csignal>

namespace
{
using qor::test::capturedSamples;
using qor::test::ChildProgram;
using qor::test::lineTimeoutMs;
using qor::test::rate;
using qor::test::Sandbox;
using qor::test::waitForCapture;
using qor::test::waitForMainWindow;

constexpr int auditionPluckSamples = (int) rate;             // 1 s of a plucked chord
constexpr int auditionInputSamples = 16 * (int) rate;        // then 15 s of silence
constexpr juce::int64 auditionSilentFrom = 2 * (juce::int64) rate; // the pluck and its tail are over

void writePluckAndSilence (const juce::File& file)
{
    auto samples = qor::test::PluckedString::generate (rate, auditionPluckSamples, 0.5f);
    samples.resize ((size_t) auditionInputSamples, 0.0f);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 32, {}, 0));
    ASSERT_NE (writer, nullptr);
    stream.release();
    const float* channels[] = { samples.data() };
    writer->writeFromFloatArrays (channels, 1, (int) samples.size());
}

juce::AudioBuffer<float> readAuditionWav (const juce::File& file, unsigned int* bits = nullptr)
{
    juce::WavAudioFormat wav;
    juce::AudioBuffer<float> audio;
    if (std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true)); reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        if (bits != nullptr)
            *bits = reader->bitsPerSample;
    }
    return audio;
}

double auditionRms (const juce::AudioBuffer<float>& capture, juce::int64 start, int length)
{
    double energy = 0.0;
    for (int c = 0; c < capture.getNumChannels(); ++c)
        for (auto i = start; i < start + length; ++i)
            energy += (double) capture.getSample (c, (int) i) * capture.getSample (c, (int) i);
    return std::sqrt (energy / (length * capture.getNumChannels()));
}

/** The first capture sample at or after `from` whose input phase is `phase`. */
juce::int64 nextAuditionPhase (juce::int64 from, juce::int64 phase)
{
    const auto loops = (from - phase + auditionInputSamples - 1) / auditionInputSamples;
    return phase + std::max<juce::int64> (0, loops) * auditionInputSamples;
}

/** The bounds of the latest line "bounds audition <name> x y w h"; empty when none came. */
juce::Rectangle<int> auditionBounds (ChildProgram& app, const juce::String& name, int from)
{
    const auto prefix = "bounds audition " + name + " ";
    const auto found = app.waitForLineMatching ([&prefix] (const juce::String& l) { return l.startsWith (prefix); }, lineTimeoutMs, from);
    if (found < 0)
        return {};
    const auto words = juce::StringArray::fromTokens (app.getLines()[found].substring (prefix.length()), " ", {});
    return { words[0].getIntValue(), words[1].getIntValue(), words[2].getIntValue(), words[3].getIntValue() };
}

/** Waits for the line from index `from` on. */
bool waitForAuditionLine (ChildProgram& app, const juce::String& text, int from)
{
    return app.waitForLineMatching ([&text] (const juce::String& l) { return l == text; }, lineTimeoutMs, from) >= 0;
}

bool clickCentre (qor::test::XTestKeyboard& hands, juce::Rectangle<int> r)
{
    return ! r.isEmpty() && hands.click (r.getCentreX(), r.getCentreY());
}

/** The audition lines in order, repeats of the same line left out. */
juce::String auditionLines (const juce::StringArray& lines, int from)
{
    juce::StringArray seen;
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].startsWith ("audition state ") || lines[i].startsWith ("audition popup "))
            if (seen.isEmpty() || seen[seen.size() - 1] != lines[i])
                seen.add (lines[i]);
    return seen.joinIntoString (", ");
}

/** The file "audition.cfg" names (its only path to a file below "AuditionFiles"). */
juce::File auditionLoopFile (const Sandbox& sandbox)
{
    for (const auto& cfg : sandbox.root.findChildFiles (juce::File::findFiles, true, "audition.cfg"))
    {
        const auto text = cfg.loadFileAsString();
        for (const auto& file : cfg.getParentDirectory().findChildFiles (juce::File::findFiles, true, "*"))
            if (file.getFullPathName().contains ("AuditionFiles") && text.contains (file.getFullPathName()))
                return file;
    }
    return {};
}
} // namespace

TEST (ApplicationEndToEnd, TheAuditionRecordsAPhraseAndPlaysItOnAfterItsCallOutCloses)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writePluckAndSilence (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    const auto window = qor::test::waitForEditorOnCellZero (app, keyboard);
    ASSERT_NE (window, 0u) << "the editor page on cell 0 never showed in a window\n" << app.getLines().joinIntoString ("\n");

    // A whole input period before anything happens: the reference.
    const auto reference = nextAuditionPhase (capturedSamples (sandbox.capture) + (juce::int64) rate, 0);
    // Two waits: each is at most one input period, the whole can be longer than one time-out.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, reference));
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, reference + auditionInputSamples));

    const int start = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("u", { "Control_L" }));
    ASSERT_TRUE (waitForAuditionLine (app, "audition popup opened", start)) << app.getLines().joinIntoString ("\n");
    const auto record = auditionBounds (app, "record", start);
    const auto play = auditionBounds (app, "play", start);
    const auto dismiss = auditionBounds (app, "dismiss", start);
    ASSERT_FALSE (record.isEmpty() || play.isEmpty() || dismiss.isEmpty()) << app.getLines().joinIntoString ("\n");

    // Record from a second before the pluck comes round, for about five seconds.
    const auto recordAt = nextAuditionPhase (capturedSamples (sandbox.capture), auditionInputSamples - (juce::int64) rate);
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, recordAt));
    ASSERT_TRUE (clickCentre (keyboard, record));
    ASSERT_TRUE (waitForAuditionLine (app, "audition state recording", start)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, recordAt + 5 * (juce::int64) rate));
    ASSERT_TRUE (clickCentre (keyboard, play));
    ASSERT_TRUE (waitForAuditionLine (app, "audition state playing", start)) << app.getLines().joinIntoString ("\n");
    const auto playing = capturedSamples (sandbox.capture);

    // Six seconds on, the call-out goes; the phrase plays on.
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, playing + 6 * (juce::int64) rate));
    ASSERT_TRUE (clickCentre (keyboard, dismiss));
    ASSERT_TRUE (waitForAuditionLine (app, "audition popup closed", start)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (waitForCapture (app, sandbox.capture, playing + 10 * (juce::int64) rate));

    ASSERT_TRUE (keyboard.focusWindow (window));
    const auto stopAt = capturedSamples (sandbox.capture);
    ASSERT_TRUE (keyboard.pressKey ("u", { "Control_L" }));
    ASSERT_TRUE (waitForAuditionLine (app, "audition state idle", start)) << app.getLines().joinIntoString ("\n");

    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");

    EXPECT_EQ (auditionLines (app.getLines(), start),
               "audition popup opened, audition state recording, audition state playing, audition popup closed, audition state idle");

    // Where the input is silent, the phrase makes the capture louder than at the same phases
    // of the reference period.
    const auto capture = readAuditionWav (sandbox.capture);
    ASSERT_LE (stopAt, (juce::int64) capture.getNumSamples());
    const double before = auditionRms (capture, reference + auditionSilentFrom, (int) (auditionInputSamples - auditionSilentFrom));
    const auto second = (juce::int64) rate;
    double energy = 0.0;
    int seconds = 0;
    for (auto t = reference + (playing - reference + second - 1) / second * second; t + second <= stopAt; t += second)
        if ((t - reference) % auditionInputSamples >= auditionSilentFrom)
        {
            const auto rms = auditionRms (capture, t, (int) second);
            energy += rms * rms;
            ++seconds;
        }
    ASSERT_GT (seconds, 0);
    const double withPhrase = std::sqrt (energy / seconds);
    EXPECT_GT (withPhrase, 1.0e-3) << "the phrase is silent";
    EXPECT_GT (withPhrase, before * std::pow (10.0, 10.0 / 20.0)) << "before " << before << ", with the phrase " << withPhrase;

    // The loop's file: 16-bit stereo WAV data of about five seconds.
    const auto file = auditionLoopFile (sandbox);
    ASSERT_TRUE (file.existsAsFile()) << "audition.cfg names no file in AuditionFiles";
    unsigned int bits = 0;
    const auto loop = readAuditionWav (file, &bits);
    EXPECT_EQ (loop.getNumChannels(), 2);
    EXPECT_EQ (bits, 16u);
    EXPECT_GT (loop.getNumSamples(), (int) (4.0 * rate));
    EXPECT_LT (loop.getNumSamples(), (int) (7.0 * rate));
}

// A quit while the call-out is open and recording: the call-out goes (ending the recording) while
// the device manager it uses still exists, not at the process's exit after it.
TEST (ApplicationEndToEnd, AQuitWithTheAuditionRecordingClosesItsCallOutBeforeTheServicesGo)
{
    qor::test::XTestKeyboard keyboard;
    ASSERT_TRUE (keyboard.isUsable()) << "no X display with the XTEST extension";

    Sandbox sandbox;
    writePluckAndSilence (sandbox.input);
    ChildProgram app (QOR_APP_BINARY, {}, sandbox.environment(), sandbox.root);
    ASSERT_TRUE (app.isStarted());
    ASSERT_NE (qor::test::waitForEditorOnCellZero (app, keyboard), 0u) << app.getLines().joinIntoString ("\n");

    const int start = app.getLines().size();
    ASSERT_TRUE (keyboard.pressKey ("u", { "Control_L" }));
    ASSERT_TRUE (waitForAuditionLine (app, "audition popup opened", start)) << app.getLines().joinIntoString ("\n");
    ASSERT_TRUE (clickCentre (keyboard, auditionBounds (app, "record", start)));
    ASSERT_TRUE (waitForAuditionLine (app, "audition state recording", start)) << app.getLines().joinIntoString ("\n");

    const int quit = app.getLines().size();
    ASSERT_TRUE (app.sendSignal (SIGINT));
    EXPECT_EQ (app.waitForExit (lineTimeoutMs), 0) << app.getLines().joinIntoString ("\n");
    const auto lines = app.getLines();
    const auto indexFrom = [&lines, quit] (const juce::String& text) {
        for (int i = quit; i < lines.size(); ++i)
            if (lines[i] == text)
                return i;
        return -1;
    };
    const auto closed = indexFrom ("audition popup closed");
    const auto released = indexFrom ("services released");
    ASSERT_GE (released, 0) << lines.joinIntoString ("\n");
    EXPECT_GE (closed, 0) << lines.joinIntoString ("\n");
    EXPECT_LT (closed, released) << lines.joinIntoString ("\n");
}

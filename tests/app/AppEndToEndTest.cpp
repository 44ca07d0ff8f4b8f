// The real program, started as a new user would start it on a machine without a sound card: the
// null audio device plays a plucked-string recording into the factory preset of the first cell
// and writes what the application sends out. The test follows the program's lifecycle lines.
#include "tests/app/ChildProgram.h"
#include "tests/support/PluckedString.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include <csignal>
#include <sys/stat.h>
#include <cmath>

namespace
{
using qor::test::ChildProgram;

constexpr double rate = 44100.0;
constexpr int lineTimeoutMs = 30000;
constexpr double inputSeconds = 3.0;
constexpr double playSeconds = 3.0;

struct Sandbox
{
    Sandbox()
    {
        root.createDirectory();
        config.createDirectory();
        runtime.createDirectory();
        ::chmod (runtime.getFullPathName().toRawUTF8(), 0700);
        // A player who switched the quick start off and chose the device earlier: the first
        // showing of the editor page unmutes at once and asks nothing.
        settingsFile().getParentDirectory().createDirectory();
        juce::PropertiesFile stored (settingsFile(), {});
        stored.setValue ("qor.dont.show.quick-start", true);
        stored.setValue ("qor.audio.device.selected", true);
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
        env.set ("XDG_CONFIG_HOME", config.getFullPathName());
        env.set ("XDG_RUNTIME_DIR", runtime.getFullPathName());
        env.set ("QOR_NULL_AUDIO_INPUT", input.getFullPathName());
        env.set ("QOR_NULL_AUDIO_CAPTURE", capture.getFullPathName());
        return env;
    }

    juce::File root = juce::File::createTempFile ("qor-app");
    juce::File config = root.getChildFile ("config");
    juce::File runtime = root.getChildFile ("runtime");
    juce::File input = root.getChildFile ("di.wav");
    juce::File capture = root.getChildFile ("capture.wav");
};

std::vector<float> writeInput (const juce::File& file)
{
    auto samples = qor::test::PluckedString::generate (rate, (int) (rate * inputSeconds), 0.5f);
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

/** Samples of the capture written so far, read from its size (32-bit float stereo). */
juce::int64 capturedSamples (const juce::File& capture)
{
    return juce::jmax ((juce::int64) 0, capture.getSize() - 44) / 8;
}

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
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) lineTimeoutMs;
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
} // namespace

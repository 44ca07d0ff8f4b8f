// The offline render tool, run as a program on a preset file and an audio file the test writes.
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetInfo.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;

// Each test works in a directory of its own. The order of calls matters: writePreset() and
// writeInput() leave the files that run() names on the command line, and readOutput() opens what
// the program wrote.
struct OfflineRender : public testing::Test
{
    // The name is only chosen here; SetUp() creates the directory.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_render", "");

    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** A preset container with one preset, as a cell file or an export holds it. */
    juce::File writePreset (const std::shared_ptr<qor::QorRawPresetData>& bytes)
    {
        auto record = std::make_shared<qor::QorPresetInfo>();
        record->deviceCodeA = 1;
        record->deviceCodeB = 255;
        record->deviceVersion = "4.0";
        record->name = "Render test";
        record->rawData = bytes;
        const auto file = folder.getChildFile ("preset.vndvo");
        qor::QorFileManager files (nullptr);
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and so
        // compile only in functions returning void. A failed write marks the test as failed, but
        // the file is still returned.
        EXPECT_TRUE (files.writePresetsFile (file, { record }, false).wasOk());
        return file;
    }

    /** Two channels of a 440 Hz sine at half scale, written as 32-bit float WAV; a bad sample
        (when given) replaces the one at badAt on both channels. */
    juce::AudioBuffer<float> writeInput (double rate, int samples, int badAt = -1, float bad = 0.0f)
    {
        juce::AudioBuffer<float> signal (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            // The second channel is the first one negated, so a test can tell which input channel
            // was played. At a peak the two are 0.5 and -0.5, a difference of 1.0.
            const auto x = (float) (0.5 * std::sin (2.0 * pi * 440.0 * i / rate));
            signal.setSample (0, i, i == badAt ? bad : x);
            signal.setSample (1, i, i == badAt ? bad : -x);
        }
        juce::WavAudioFormat wav;
        // The writer owns the stream. It is destroyed when this function returns, which completes
        // the WAV header and closes the file before run() starts the program that reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (new juce::FileOutputStream (folder.getChildFile ("in.wav")), rate, 2, 32, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, samples));
        }
        // The samples are handed back as they were in memory, so a test can compare the output
        // without reading the input file again.
        return signal;
    }

    /** Runs the tool; returns its exit code and fills output with what it printed. */
    int run (const juce::String& preset, double rate, int block, juce::String& output)
    {
        juce::ChildProcess process;
        const juce::StringArray args { QOR_OFFLINE_RENDER_PATH, "--preset", preset,
                                       "--in", folder.getChildFile ("in.wav").getFullPathName(),
                                       "--out", folder.getChildFile ("out.wav").getFullPathName(),
                                       "--rate", juce::String (rate, 0), "--block", juce::String (block) };
        // The negative values belong to this helper: -1 when the program could not be started
        // (output is then left as it was), -2 when it did not finish in time.
        if (! process.start (args))
            return -1;
        // Reading comes before waiting: it drains the pipe until the program closes it. A program
        // that prints more than the pipe holds would otherwise block on its output and never exit.
        output = process.readAllProcessOutput();
        if (! process.waitForProcessToFinish (120000))
            return -2;
        return (int) process.getExitCode();
    }

    juce::AudioBuffer<float> readOutput()
    {
        juce::WavAudioFormat wav;
        // The last argument makes JUCE delete the stream when the file is not a readable WAV.
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::FileInputStream (folder.getChildFile ("out.wav")), true));
        juce::AudioBuffer<float> result;
        // A missing or unreadable file gives a buffer of no channels and no samples, so the
        // callers' check of the length fails before they look at samples.
        if (reader == nullptr)
            return result;
        result.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&result, 0, (int) reader->lengthInSamples, 0, true, true);
        return result;
    }
};
} // namespace

TEST_F (OfflineRender, APresetWithoutEffectsRendersTheInputUnchanged)
{
    // At the internal rate nothing is converted and an empty chain passes the input through; the
    // default input routing plays the first input channel on both sides.
    for (const int block : { 1, 64, 1024, 4096 })
    {
        // 22050 frames are no multiple of the three larger blocks: 64 leaves 34 over, 1024 leaves
        // 546 and 4096 leaves 1570. The length check below therefore also covers a last block that
        // is only partly filled.
        SCOPED_TRACE (block);
        const auto preset = writePreset (qor::QorEffectFactory::createDefaultRawPreset());
        const auto input = writeInput (44100.0, 22050);
        juce::String printed;
        ASSERT_EQ (run (preset.getFullPathName(), 44100.0, block, printed), 0) << printed;
        // Shows that the preset was really read as an empty chain, which equal samples alone would
        // not prove.
        EXPECT_TRUE (printed.contains ("(0 effects)")) << printed;

        const auto output = readOutput();
        ASSERT_EQ (output.getNumChannels(), 2);
        ASSERT_EQ (output.getNumSamples(), input.getNumSamples());
        // Both output channels are compared with input channel 0. One step of 24-bit audio is
        // about 1.2e-7, so the limit of 1.0e-6 allows some eight steps of rounding, while the
        // negated second channel would miss it by far.
        float worst = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (output.getSample (c, i) - input.getSample (0, i)));
        EXPECT_LT (worst, 1.0e-6f) << "24-bit output of the unchanged input";
    }
}

TEST_F (OfflineRender, AFactoryPresetRendersAtAConvertedRate)
{
    writeInput (48000.0, 24000);
    juce::String printed;
    // The preset argument is a number here and not a file path. At 48000 Hz the half second of
    // input must still come out as exactly 24000 frames after the conversions.
    ASSERT_EQ (run ("1", 48000.0, 256, printed), 0) << printed;
    const auto output = readOutput();
    ASSERT_EQ (output.getNumSamples(), 24000);
    double energy = 0.0;
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (c, i)));
            energy += (double) output.getSample (c, i) * output.getSample (c, i);
        }
    // Only tells sound from silence. The input itself, a sine of amplitude 0.5, has an energy of
    // 24000 * 0.125 = 3000 in each channel, so a preset may change the level a great deal and
    // still pass.
    EXPECT_GT (energy, 1.0);
}

TEST_F (OfflineRender, ADamagedPresetIsRefusedWithItsReason)
{
    // A factory preset cut inside its effect records: the container around it is sound.
    juce::MemoryBlock block;
    ASSERT_TRUE (cmn::loadResource (1287, block));
    // With false the stream reads straight from block without copying it, so block has to outlive
    // the stream.
    juce::MemoryInputStream in (block, false);
    qor::QorPresetInfoList records;
    ASSERT_TRUE (qor::QorFileManager (nullptr).readPresetsStream (&in, records, "factory.vndvo").wasOk());
    ASSERT_FALSE (records.empty());
    // A copy of the bytes, so that shortening them leaves the record that was read untouched.
    auto cut = std::make_shared<qor::QorRawPresetData> (*records[0]->rawData);
    // Keeps the first two thirds: 300 bytes would become 200. writePreset() then wraps them in a
    // newly written container.
    cut->resize (cut->size() * 2 / 3);
    const auto preset = writePreset (cut);
    writeInput (48000.0, 4800);

    juce::String printed;
    // The helper's own -1 and -2 would satisfy this line too; the printed reason and path below
    // are what show that the program ran and refused the preset.
    EXPECT_NE (run (preset.getFullPathName(), 48000.0, 256, printed), 0) << printed;
    EXPECT_TRUE (printed.contains ("The preset data is corrupt.")) << printed;
    EXPECT_TRUE (printed.contains (preset.getFullPathName())) << printed;
    // The directory is new for this test, so an output file could only come from this run.
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (OfflineRender, ASampleThatIsNotANumberIsPlayedAsSilence)
{
    // Factory presets with delays, reverbs and drives: one NaN would stay in their state for good.
    for (const auto* preset : { "1", "2", "3" })
    {
        SCOPED_TRACE (preset);
        constexpr double rate = 48000.0;
        // Two seconds, 96000 frames, with the bad value at frame 12000, a quarter of a second in.
        writeInput (rate, (int) rate * 2, (int) rate / 4, std::numeric_limits<float>::quiet_NaN());
        juce::String printed;
        ASSERT_EQ (run (preset, rate, 256, printed), 0) << printed;
        // One bad frame counts as two samples, because writeInput() puts the value on both
        // channels.
        EXPECT_TRUE (printed.contains ("2 input samples that are not finite numbers are played as silence")) << printed;

        const auto output = readOutput();
        ASSERT_EQ (output.getNumSamples(), (int) rate * 2);
        // Sums from frame 72000 on, 1.25 seconds after the bad one. Finite samples alone would not
        // be enough: an effect that went silent for good would also give them, and its sum would
        // be zero.
        double lastHalfSecond = 0.0;
        for (int c = 0; c < output.getNumChannels(); ++c)
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "channel " << c << ", sample " << i;
                if (i >= (int) (rate * 1.5))
                    lastHalfSecond += (double) output.getSample (c, i) * output.getSample (c, i);
            }
        EXPECT_GT (lastHalfSecond, 1.0e-2) << "silent after the bad sample";
    }
}

/*
 * Checks how a sound file is read into a two-channel float buffer together with its sample rate.
 * Most tests write a short 16-bit file of sines through a JUCE format, some then change its header
 * or cut it short, and RenderInput::read() gets the result. What comes back is compared with the
 * same sine() function that filled the file, so no reference audio is stored. The last test gives
 * it text in place of sound and expects a failure that names the file.
 */
#include "bench/engine/RenderInput.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using qor::bench::RenderInput;

constexpr int realFrames = 2400;
constexpr double rate = 48000.0;

// Depends on channel and frame alone, so writing and checking get equal values. The channels
// differ in frequency, which makes a swapped or doubled channel show up.
float sine (int channel, int i)
{
    return 0.5f * std::sin ((float) i * (channel == 0 ? 0.05f : 0.11f));
}

class RenderInputTest : public ::testing::Test
{
protected:
    // An AudioFormatManager starts without formats and can open no file until some are registered.
    void SetUp() override { formats.registerBasicFormats(); }
    void TearDown() override { folder.deleteRecursively(); }

    // A 16-bit file of the given format holding realFrames frames of two sines.
    juce::File write (juce::AudioFormat& format, const juce::String& name, int channels)
    {
        // SetUp() does not make the directory, so each writer of a file does; creating one that
        // already exists succeeds.
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        juce::AudioBuffer<float> audio (channels, realFrames);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < realFrames; ++i)
                audio.setSample (c, i, sine (c, i));
        // The writer is destroyed on return, which completes the header and closes the file. Only
        // then may patch() or the reader open it.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned) channels, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
        {
            EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, realFrames));
        }
        return file;
    }

    // Overwrites four bytes just after the first occurrence of a chunk id at the given offset.
    static void patch (const juce::File& file, const char* chunkId, int offsetAfterId, juce::uint32 value, bool bigEndian)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto* data = static_cast<const char*> (bytes.getData());
        // The length is passed because the file contains zero bytes, at which a plain C string
        // would end.
        const auto text = std::string (data, bytes.getSize());
        const auto at = text.find (chunkId);
        ASSERT_NE (at, std::string::npos);
        // The 4 steps over the chunk id itself, so an offset of 0 is the chunk's size field.
        auto* p = static_cast<juce::uint8*> (bytes.getData()) + at + 4 + (size_t) offsetAfterId;
        // 0xfffffff0 becomes f0 ff ff ff in little-endian order (WAV) and ff ff ff f0 in
        // big-endian order (AIFF).
        for (int k = 0; k < 4; ++k)
            p[k] = (juce::uint8) (bigEndian ? value >> (24 - 8 * k) : value >> (8 * k));
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    }

    void expectTheWrittenAudio (const juce::AudioBuffer<float>& audio, int channelsWritten) const
    {
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), realFrames);
        // Looks at every 97th frame, 25 per channel. For a mono file min() maps both channels to
        // sine 0. The tolerance is about three steps of 16-bit audio (1/32768 each).
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < realFrames; i += 97)
                ASSERT_NEAR (audio.getSample (c, i), sine (std::min (c, channelsWritten - 1), i), 1.0e-4f) << c << ", " << i;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_render", "");
    juce::AudioFormatManager formats;
};

TEST_F (RenderInputTest, SoundFilesAreReadWholeAndMonoPlaysOnBothChannels)
{
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    for (auto* format : std::initializer_list<juce::AudioFormat*> { &wav, &aiff, &flac })
    {
        for (const int channels : { 1, 2 })
        {
            const auto file = write (*format, "in" + juce::String (channels) + format->getFileExtensions()[0], channels);
            juce::AudioBuffer<float> audio;
            double fileRate = 0.0;
            ASSERT_TRUE (RenderInput::read (formats, file, audio, fileRate).wasOk()) << format->getFormatName();
            EXPECT_EQ (fileRate, rate);
            expectTheWrittenAudio (audio, channels);
        }
    }
}

// A header that declares more than the file holds: the frames really there are read, the rest is
// neither allocated nor rendered.
TEST_F (RenderInputTest, WavDeclaringFourGigabytesReadsWhatIsThere)
{
    juce::WavAudioFormat wav;
    const auto file = write (wav, "huge.wav", 2);
    // The size field now claims 4294967280 bytes where 2400 frames of 4 bytes, 9600 in all,
    // follow.
    patch (file, "data", 0, 0xfffffff0u, false);

    juce::AudioBuffer<float> audio;
    double fileRate = 0.0;
    ASSERT_TRUE (RenderInput::read (formats, file, audio, fileRate).wasOk());
    expectTheWrittenAudio (audio, 2);
}

TEST_F (RenderInputTest, AiffWithAHugeFrameCountReadsWhatIsThere)
{
    juce::AiffAudioFormat aiff;
    const auto file = write (aiff, "huge.aif", 2);
    // The same bits would be -16 if the count were taken as a signed 32-bit number.
    patch (file, "COMM", 4 + 2, 0xfffffff0u, true); // after the chunk size and the channel count

    juce::AudioBuffer<float> audio;
    double fileRate = 0.0;
    ASSERT_TRUE (RenderInput::read (formats, file, audio, fileRate).wasOk());
    expectTheWrittenAudio (audio, 2);
}

TEST_F (RenderInputTest, TruncatedWavGivesTheFramesItStillHolds)
{
    juce::WavAudioFormat wav;
    const auto file = write (wav, "cut.wav", 2);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // Skips the four bytes of the id and the four of the size, to the first sample.
    const auto dataStart = text.find ("data") + 8;
    constexpr int kept = realFrames / 2 + 1; // and half a frame more, which does not count
    // A frame is two 16-bit samples, 4 bytes. 1201 * 4 - 2 = 4802 bytes remain: 1200 whole frames
    // and the left sample of the next, while the header still declares all 2400.
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), dataStart + (size_t) kept * 4 - 2));

    juce::AudioBuffer<float> audio;
    double fileRate = 0.0;
    ASSERT_TRUE (RenderInput::read (formats, file, audio, fileRate).wasOk());
    ASSERT_EQ (audio.getNumSamples(), kept - 1);
    // The second channel is the one checked, as it is the one missing from the half frame.
    for (int i = 0; i < kept - 1; i += 31)
        ASSERT_NEAR (audio.getSample (1, i), sine (1, i), 1.0e-4f) << i;
}

TEST_F (RenderInputTest, UnreadableFileFailsWithItsName)
{
    folder.createDirectory();
    const auto file = folder.getChildFile ("noise.wav");
    // The name ends in .wav but the content has no WAV header.
    ASSERT_TRUE (file.replaceWithText ("not audio"));
    juce::AudioBuffer<float> audio;
    double fileRate = 0.0;
    const auto result = RenderInput::read (formats, file, audio, fileRate);
    ASSERT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName()));
}
} // namespace

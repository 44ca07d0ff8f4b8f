/*
 * Converts generated audio files and checks the blocks that come out. The fixture writes WAV bytes
 * into a temporary folder and builds a convertor on the path; convert() fills the convertor's
 * data, which readBack() then takes apart with its own parsing, so an error shared by the
 * project's writer and reader would still show. Convertors and readBack() use the fixture's one
 * format manager, which must outlive them. The tests cover rate, depth, length, timing, gain, the
 * WAV fallback and failures.
 */
#include "engine/QorImpulseConvertor.h"

#include "common/audio/AudioFormats.h"
#include "effects/amps/QorImpulseBlock.h"

#include "tests/engine/AudioTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using qor::QorImpulseConvertor;
using qor::QorImpulseBlock;

/** The parts of an impulse block, read back independently of the convertor. */
struct ImpulseReadBack
{
    // Set last, so it stays false on every early return. Version, gain and magic may already be
    // filled in when the payload itself could not be opened.
    bool ok = false;
    int version = 0;
    float gain = 0.0f;
    juce::String payloadMagic;
    double rate = 0.0;
    int channels = 0;
    int bits = 0;
    juce::AudioBuffer<float> audio;
};

class ImpulseConvertorTest : public ::testing::Test
{
protected:
    ImpulseConvertorTest() { cmn::registerAudioFormats (formats); }
    void TearDown() override { folder.deleteRecursively(); }

    // A second write under the same name replaces the first. The loops below reuse one name for
    // all their cases, so each case must convert its file before the next one is written.
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    // The convertor gets a plain pointer to the fixture's formats and the path as text, so the
    // file is looked up by path and need not exist when the convertor is made.
    std::unique_ptr<QorImpulseConvertor> convertorFor (const juce::File& file)
    {
        return std::make_unique<QorImpulseConvertor> (3, file.getFullPathName(), &formats);
    }

    // Takes a block apart by this layout: bytes 0 to 3 are the magic, byte 4 is the version, bytes
    // 5 to 8 hold the gain as a little-endian float, and the encoded audio starts at byte 9.
    ImpulseReadBack readBack (const juce::MemoryBlock& block)
    {
        ImpulseReadBack r;
        if (block.getSize() < 10)
            return r;
        const auto* bytes = static_cast<const char*> (block.getData());
        if (std::memcmp (bytes, "VNIR", 4) != 0)
            return r;
        r.version = (std::uint8_t) bytes[4];
        // Each byte goes through uint8_t first, because a plain char of 0x80 or more may be
        // negative and would smear ones over the higher bits. Shifting makes the result
        // independent of the machine's byte order: a gain of 0.5 is stored as 00 00 00 3F and
        // gives 0x3F000000.
        std::uint32_t word = (std::uint8_t) bytes[5] | ((std::uint8_t) bytes[6] << 8) | ((std::uint8_t) bytes[7] << 16)
                             | ((std::uint32_t) (std::uint8_t) bytes[8] << 24);
        std::memcpy (&r.gain, &word, sizeof (float));
        r.payloadMagic = juce::String (bytes + 9, 4);

        // The format is found from the payload's content, so FLAC and WAV blocks share this path.
        // The false means the stream does not copy the bytes, so the block must stay alive while
        // the reader is used.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
            std::make_unique<juce::MemoryInputStream> (bytes + 9, block.getSize() - 9, false)));
        if (reader == nullptr)
            return r;
        r.rate = reader->sampleRate;
        r.channels = (int) reader->numChannels;
        r.bits = (int) reader->bitsPerSample;
        r.audio.setSize (r.channels, (int) reader->lengthInSamples);
        reader->read (&r.audio, 0, (int) reader->lengthInSamples, 0, true, true);
        r.ok = true;
        return r;
    }

    // Finds the sample with the largest absolute value. Among equal peaks the earliest wins, since
    // only a strictly larger value replaces it.
    static int peakIndex (const juce::AudioBuffer<float>& audio, int channel)
    {
        int best = 0;
        for (int i = 1; i < audio.getNumSamples(); ++i)
            if (std::abs (audio.getSample (channel, i)) > std::abs (audio.getSample (channel, best)))
                best = i;
        return best;
    }

    /** The largest absolute value of a channel away from both ends (the filter's edges). */
    static float middlePeak (const juce::AudioBuffer<float>& audio, int channel)
    {
        const int n = audio.getNumSamples();
        // The second argument is a start and the third a length: for 4410 samples this covers 1102
        // up to 3306, the middle half.
        return audio.getMagnitude (channel, n / 4, n / 2);
    }

    juce::AudioFormatManager formats;
    // createTempFile only picks an unused name. The folder itself appears with the first write()
    // and goes in TearDown().
    juce::File folder = juce::File::createTempFile ("impulseconvert");
};

// One source format and the sample depth expected after encoding. In the table below 8 bits rise
// to 16, while 32 bits, integer or float, come down to 24.
struct FormatCase
{
    int rate;
    int channels;
    int bits;
    bool isFloat;
    int expectedBits;
};

TEST_F (ImpulseConvertorTest, ConvertsEveryRateChannelCountAndDepthTo44100)
{
    const FormatCase cases[] = {
        { 44100, 1, 16, false, 16 },
        { 48000, 1, 16, false, 16 },
        { 48000, 2, 24, false, 24 },
        { 96000, 2, 24, false, 24 },
        { 88200, 2, 16, false, 16 },
        { 22050, 1, 8, false, 16 },
        { 48000, 1, 32, false, 24 },
        { 48000, 2, 32, true, 24 },
        { 44101, 1, 16, false, 16 },   // no table for this pair: the general resampler
        { 44101, 2, 24, false, 24 },
        { 8000, 1, 16, false, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, " + juce::String (c.channels) + " ch, " + juce::String (c.bits)
                      + (c.isFloat ? " float" : " int"));
        const int frames = c.rate / 10; // 100 ms
        const auto source = qor::test::sineOf (c.channels, frames, c.rate, 1000.0, 0.5f);
        auto convertor = convertorFor (write ("sine.wav", qor::test::wavOf (source, c.rate, c.bits, c.isFloat)));

        ASSERT_TRUE (convertor->convert());
        // These fields describe the source as it was read, not the result, so they are compared
        // with the input rather than with 44100.
        EXPECT_EQ (convertor->sourceSampleRate, (double) c.rate);
        EXPECT_EQ (convertor->numChannels, c.channels);
        EXPECT_EQ (convertor->numFrames, frames);
        EXPECT_EQ (convertor->usesFloatingPointData, c.isFloat);

        const auto r = readBack (convertor->data);
        ASSERT_TRUE (r.ok);
        EXPECT_EQ (r.version, 4);
        EXPECT_EQ (r.payloadMagic, "fLaC");
        // Compared exactly, because the gain travels as its four raw bytes and is not rounded on
        // the way.
        EXPECT_EQ (r.gain, convertor->gain);
        EXPECT_EQ (r.rate, 44100.0);
        EXPECT_EQ (r.channels, c.channels);
        EXPECT_EQ (r.bits, c.expectedBits);
        // Each row comes to 4410 samples. For example 4800 frames at 48000 Hz give 4410 exactly,
        // and 4410 frames at 44101 Hz give 4409.9, which rounds up.
        EXPECT_EQ (r.audio.getNumSamples(), std::llround (frames * 44100.0 / c.rate));

        // A 1 kHz sine keeps its level through the rate change and the encoding.
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_NEAR (middlePeak (r.audio, ch), 0.5f, c.bits == 8 ? 0.02f : 0.01f) << "channel " << ch;

        // The cabinet effects' reader accepts the block with its gain.
        const auto decoded = QorImpulseBlock::decode (convertor->data.getData(), convertor->data.getSize());
        ASSERT_TRUE (decoded.readable);
        EXPECT_TRUE (decoded.head.hasGain);
        EXPECT_EQ (decoded.head.gain, convertor->gain);
        EXPECT_EQ (decoded.numChannels, c.channels);
        EXPECT_EQ (decoded.samples.getNumSamples(), r.audio.getNumSamples());
    }
}

TEST_F (ImpulseConvertorTest, AUnitImpulseStaysWhereItWasInTime)
{
    // The expected index is frame * 44100 / rate: frame 480 at 48000 Hz lies at 10 ms, which is
    // sample 441, and frame 100 at 22050 Hz becomes 200.
    struct Case { int rate; int frame; int expected; };
    const Case cases[] = { { 48000, 480, 441 }, { 48000, 0, 0 }, { 96000, 960, 441 }, { 22050, 100, 200 },
                           { 44100, 441, 441 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz, frame " + juce::String (c.frame));
        const auto source = qor::test::unitImpulseOf (1, c.rate / 20, c.frame, 0.9f);
        auto convertor = convertorFor (write ("pulse.wav", qor::test::wavOf (source, c.rate, 24)));
        ASSERT_TRUE (convertor->convert());

        const auto r = readBack (convertor->data);
        ASSERT_TRUE (r.ok);
        const int peak = peakIndex (r.audio, 0);
        // The peak may land one sample late but not early, so a delay left in by the resampler's
        // filter would fail here.
        EXPECT_GE (peak, c.expected);
        EXPECT_LE (peak, c.expected + 1);
    }
}

TEST_F (ImpulseConvertorTest, GainFollowsTheEnergyOfTheFirstChannel)
{
    juce::AudioBuffer<float> single (1, 441);
    single.clear();
    single.setSample (0, 100, 1.0f);

    // The energy E is the sum of squares: 16 * 0.5 * 0.5 = 4.
    juce::AudioBuffer<float> sixteen (1, 441);
    sixteen.clear();
    for (int i = 0; i < 16; ++i)
        sixteen.setSample (0, 10 + i, 0.5f);

    // The first channel has no energy at all, so this covers E = 0 and also shows that the loud
    // second channel does not count.
    juce::AudioBuffer<float> silentFirst (2, 441);
    silentFirst.clear();
    silentFirst.setSample (1, 20, 1.0f);

    // E is 0.0625 here. A quiet impulse must not be raised: without a floor of 1 for E the gain
    // would be 2 instead of 0.5.
    juce::AudioBuffer<float> quiet (1, 441);
    quiet.clear();
    quiet.setSample (0, 7, 0.25f);

    // The expected gains fit 0.5 / sqrt (max (E, 1)): E = 4 gives 0.5 / 2 = 0.25, and the other
    // three cases give 0.5.
    struct Case { const char* name; const juce::AudioBuffer<float>* audio; float gain; };
    const Case cases[] = { { "one sample of 1", &single, 0.5f },
                           { "sixteen samples of 0.5", &sixteen, 0.25f },
                           { "silent first channel", &silentFirst, 0.5f },
                           { "quiet, E below 1", &quiet, 0.5f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Float samples keep 1.0 exactly, which integer PCM cannot, and 44100 Hz needs no rate
        // change, so the energies worked out above hold.
        auto convertor = convertorFor (write ("gain.wav", qor::test::wavOf (*c.audio, 44100, 32, true)));
        ASSERT_TRUE (convertor->convert());
        EXPECT_FLOAT_EQ (convertor->gain, c.gain);
        EXPECT_FLOAT_EQ (readBack (convertor->data).gain, c.gain);
    }
}

TEST_F (ImpulseConvertorTest, WithoutFlacTheBlockCarriesAWavOfTheSameShape)
{
    struct Case { int rate; int channels; int bits; int expectedBits; };
    const Case cases[] = { { 48000, 1, 16, 16 }, { 44100, 2, 24, 24 }, { 96000, 2, 32, 24 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " Hz " + juce::String (c.channels) + " ch");
        const int frames = c.rate / 20;
        const auto source = qor::test::sineOf (c.channels, frames, c.rate, 500.0, 0.25f);
        auto convertor = convertorFor (write ("sine.wav", qor::test::wavOf (source, c.rate, c.bits)));
        // Must be set before convert(), which picks the encoder. The header stays the same and
        // only the payload changes, so readBack() needs no special case.
        convertor->flacEncodingDisabled = true;
        ASSERT_TRUE (convertor->convert());
        EXPECT_TRUE (convertor->encodedAsWav);

        const auto r = readBack (convertor->data);
        ASSERT_TRUE (r.ok);
        EXPECT_EQ (r.payloadMagic, "RIFF");
        EXPECT_EQ (r.rate, 44100.0);
        EXPECT_EQ (r.channels, c.channels);
        EXPECT_EQ (r.bits, c.expectedBits);
        EXPECT_EQ (r.audio.getNumSamples(), std::llround (frames * 44100.0 / c.rate));
        EXPECT_NEAR (middlePeak (r.audio, 0), 0.25f, 0.01f);
    }
}

TEST_F (ImpulseConvertorTest, TakesAtMostTheFirst960000Frames)
{
    // 10 s at 192 kHz: the first 5 s are converted.
    const auto source = qor::test::sineOf (1, 1920000, 192000.0, 1000.0, 0.5f);
    auto convertor = convertorFor (write ("long.wav", qor::test::wavOf (source, 192000, 16)));
    ASSERT_TRUE (convertor->convert());
    EXPECT_EQ (convertor->numFrames, 960000);

    const auto r = readBack (convertor->data);
    ASSERT_TRUE (r.ok);
    // 960000 frames at 192000 Hz last 5 s, and 5 * 44100 = 220500.
    EXPECT_EQ (r.audio.getNumSamples(), 220500);
}

TEST_F (ImpulseConvertorTest, AFileWithAnOddRateNeverGivesMoreThanTenSeconds)
{
    // A file that changed after the check: 20 s at 100 Hz. Only its first 10 s are taken, which
    // come out as 10 s at 44.1 kHz.
    const auto source = qor::test::sineOf (1, 2000, 100.0, 5.0, 0.5f);
    auto convertor = convertorFor (write ("odd.wav", qor::test::wavOf (source, 100, 16)));
    ASSERT_TRUE (convertor->convert());
    // Here the time limit decides: 10 s at 100 Hz are 1000 frames, far below the 960000 frame
    // limit. The two limits meet at 96000 Hz; above that rate the frame limit is the tighter one.
    EXPECT_EQ (convertor->numFrames, 1000);

    const auto r = readBack (convertor->data);
    ASSERT_TRUE (r.ok);
    EXPECT_EQ (r.audio.getNumSamples(), 441000);
}

TEST_F (ImpulseConvertorTest, FailuresAndCancelsLeaveNoData)
{
    const auto sine = qor::test::sineOf (1, 4800, 48000.0, 1000.0, 0.5f);
    const auto good = write ("good.wav", qor::test::wavOf (sine, 48000, 16));

    juce::MemoryOutputStream text;
    text << "not audio at all, only words";
    // One channel without samples gives a WAV with a proper header and nothing to convert.
    juce::AudioBuffer<float> none (1, 0);

    struct Case { const char* name; juce::File file; bool cancel; };
    // The folder case relies on the write of good.wav above, which created the folder, so that
    // path exists but is not a file. The cancelled case uses a valid file, so only the exit
    // request can make it fail.
    const Case cases[] = {
        { "missing file", folder.getChildFile ("missing.wav"), false },
        { "not audio", write ("words.wav", text.getMemoryBlock()), false },
        { "no frames", write ("empty.wav", qor::test::wavOf (none, 48000, 16)), false },
        { "a folder", folder, false },
        { "cancelled", good, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto convertor = convertorFor (c.file);
        if (c.cancel)
            convertor->requestExit();
        EXPECT_FALSE (convertor->convert());
        EXPECT_TRUE (convertor->data.isEmpty());
    }

    // The same file converts when nobody stops it.
    auto convertor = convertorFor (good);
    EXPECT_TRUE (convertor->convert());
    EXPECT_FALSE (convertor->data.isEmpty());
}

TEST_F (ImpulseConvertorTest, TheReaderIsChosenByContent)
{
    const auto sine = qor::test::sineOf (2, 4410, 44100.0, 1000.0, 0.5f);
    // The name claims FLAC while the bytes are WAV, so choosing a reader by extension would fail
    // to open it.
    auto convertor = convertorFor (write ("named wrongly.flac", qor::test::wavOf (sine, 44100, 16)));
    ASSERT_TRUE (convertor->convert());
    EXPECT_EQ (readBack (convertor->data).channels, 2);
}

TEST (ImpulseConvertorLength, IsTheRoundedRatio)
{
    EXPECT_EQ (QorImpulseConvertor::convertedLength (4800, 48000.0), 4410);
    EXPECT_EQ (QorImpulseConvertor::convertedLength (1, 48000.0), 1);        // 0.91875 rounds up
    // 44101 * 44100 / 44101 is exactly 44100, so a rate one off the target still shortens a second
    // of audio by one frame.
    EXPECT_EQ (QorImpulseConvertor::convertedLength (44101, 44101.0), 44100);
    EXPECT_EQ (QorImpulseConvertor::convertedLength (0, 48000.0), 0);
    // A rate of zero gives length 0 instead of a division by zero.
    EXPECT_EQ (QorImpulseConvertor::convertedLength (100, 0.0), 0);
}
} // namespace

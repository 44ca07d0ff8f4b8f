/*
 * Plays loops from WAV data through a source that a reader fills ahead into a ring, and compares
 * the frames that come out with the ones written. The files lie in a temporary folder, and a
 * source is prepared before its first read. What read returns is the index of the first frame in
 * the block that came from the ring: 0 means the whole block, the block's length means none of it,
 * and the frames before that index stay as the caller left them. The tests wait for the reader
 * between reads, so that a slow thread is not taken for a wrong frame.
 */
#include "transport/loop/QorLoopingFileSource.h"

#include "common/audio/AudioFormats.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
/** Frame i holds a distinct 16-bit value on each channel, so misplaced frames show exactly. */
float sourceTestValue (int channel, std::int64_t frame)
{
    // Channel 0 starts at -15000 and channel 1 at -11999, both rising by 7 a frame. The pattern
    // repeats only after 30000 frames, and a division by 32768 is exact in a float, so the tests
    // can compare with equality.
    const auto v = (int) ((frame * 7 + channel * 3001) % 30000) - 15000;
    return (float) v / 32768.0f;
}

struct SourceFolder
{
    SourceFolder() { folder.createDirectory(); registerFormats(); }
    // A test declares its folder before its source, so the source is destroyed first and no longer
    // reads a file when the folder is deleted.
    ~SourceFolder() { folder.deleteRecursively(); }

    void registerFormats() { cmn::registerAudioFormats (formats); }

    /** WAV data of n frames at rate, under the given name. */
    juce::File writeWav (const juce::String& name, std::int64_t n, double rate, int channels = 2)
    {
        const auto file = folder.getChildFile (name);
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It completes the header and closes the file
        // when it is destroyed, which happens on return, so callers get a finished file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate,
                                                                              (unsigned) channels, 16, {}, 0));
        juce::AudioBuffer<float> buffer (channels, (int) n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < (int) n; ++i)
                buffer.setSample (c, i, sourceTestValue (c, i));
        writer->writeFromAudioSampleBuffer (buffer, 0, (int) n);
        return file;
    }

    /** A source over one second of WAV data at 48 kHz, prepared at 48 kHz with a small ring. */
    std::unique_ptr<qor::QorLoopingFileSource> preparedSecond (const juce::String& name)
    {
        auto source = std::make_unique<qor::QorLoopingFileSource> (formats, writeWav (name, 48000, 48000.0), "loop reader", 16384);
        // A loop length of 0 stands for the whole file, here 48000 frames.
        source->prepare (48000.0, 0);
        return source;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_loop_source", "");
    juce::AudioFormatManager formats;
};

/** Reads blocks until the source gives the block at position whole. */
void waitUntilReady (qor::QorLoopingFileSource& source, std::int64_t position, int n)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (5000);
    // Running out of time is not reported here: the function just returns, and the caller's next
    // check of read fails instead.
    while (! source.isReadyAt (position, n) && juce::Time::getMillisecondCounter() < deadline)
        source.waitForReaderPass (100);
}
} // namespace

TEST (QorLoopingFileSource, OpensWavDataUnderAnotherExtensionByItsContent)
{
    SourceFolder f;
    const auto file = f.writeWav ("loop_1.aiff", 1000, 44100.0);
    qor::QorLoopingFileSource source (f.formats, file);
    ASSERT_TRUE (source.isValid());
    EXPECT_EQ (source.getFileLengthInSamples(), 1000);
    EXPECT_EQ (source.getFileSampleRate(), 44100.0);
}

TEST (QorLoopingFileSource, FilesThatCannotPlayGiveNoSource)
{
    SourceFolder f;
    const auto good = f.writeWav ("good.aiff", 5000, 44100.0);

    juce::MemoryBlock bytes;
    good.loadFileAsData (bytes);
    const auto truncated = f.folder.getChildFile ("truncated.aiff");
    // The header survives and still announces 5000 frames of 4 bytes, 20000 in all, while only
    // about half of them follow.
    truncated.replaceWithData (bytes.getData(), bytes.getSize() / 2);
    const auto text = f.folder.getChildFile ("text.aiff");
    // The text opens with the same four letters as a WAV file, so looking at those alone would not
    // be enough to refuse it.
    text.replaceWithText ("RIFF, but only in words: this is not audio data at all.");
    const auto empty = f.writeWav ("empty.aiff", 0, 44100.0);
    // A header that says 0 Hz: the rate field of the format chunk (8 bytes after its name) zeroed.
    auto noRateBytes = bytes;
    const auto* header = static_cast<const char*> (bytes.getData());
    // Other chunks may stand before the format chunk, so its place is searched for instead of
    // assumed.
    size_t fmt = 0;
    while (fmt < 512 && std::memcmp (header + fmt, "fmt ", 4) != 0)
        ++fmt;
    ASSERT_LT (fmt, (size_t) 512);
    // The rate follows 4 bytes of name, 4 of chunk size, 2 of format tag and 2 of channel count.
    // With the name at byte 12, the rate fills bytes 24 to 27.
    for (size_t i = fmt + 12; i < fmt + 16; ++i)
        static_cast<char*> (noRateBytes.getData())[i] = 0;
    const auto noRate = f.folder.getChildFile ("norate.aiff");
    noRate.replaceWithData (noRateBytes.getData(), noRateBytes.getSize());

    for (const auto& file : { juce::File(), f.folder.getChildFile ("missing.aiff"), truncated, text, empty, noRate })
    {
        qor::QorLoopingFileSource source (f.formats, file);
        EXPECT_FALSE (source.isValid()) << file.getFullPathName();
        source.prepare (48000.0, 0);
        EXPECT_FALSE (source.isPrepared());
        float a[16] {}, b[16] {};
        float* dest[] { a, b };
        // Even without a usable file, prepare and read may be called: 16 of 16 frames are left to
        // the caller.
        EXPECT_EQ (source.read (dest, 2, 16, 0), 16);
    }
    // The undamaged file still opens, so the refusals above come from the damage and not from the
    // folder or the registered formats.
    EXPECT_TRUE (qor::QorLoopingFileSource (f.formats, good).isValid());
}

class LoopingSourceBlocks : public ::testing::TestWithParam<int>
{
};

TEST_P (LoopingSourceBlocks, LoopsOverTheLoopLengthWithNoSilentSampleAtTheWrap)
{
    // The file is longer than the loop, as a first layer's is: only the loop's frames play.
    SourceFolder f;
    // The frames from 21001 to 29999 are in the file but must not be heard. All 30000 values of a
    // channel differ, so running on past the loop end cannot pass for a return to frame 0.
    constexpr int fileFrames = 30000, loopFrames = 21001;
    const auto file = f.writeWav ("loop.aiff", fileFrames, 48000.0);
    qor::QorLoopingFileSource source (f.formats, file, "loop reader", 16384);
    source.prepare (48000.0, loopFrames);
    ASSERT_TRUE (source.isPrepared());
    ASSERT_EQ (source.getLoopLength(), loopFrames);

    const int block = GetParam();
    std::vector<float> left ((size_t) block), right ((size_t) block);
    float* dest[] { left.data(), right.data() };
    std::int64_t position = 0;
    for (std::int64_t played = 0; played < 3 * loopFrames;)
    {
        // As the looper calls it: a block that crosses the loop end in two parts.
        const int n = (int) std::min<std::int64_t> (block, loopFrames - position);
        waitUntilReady (source, position, n);
        ASSERT_EQ (source.read (dest, 2, n, position), 0) << "at " << position;
        for (int i = 0; i < n; ++i)
        {
            ASSERT_EQ (left[(size_t) i], sourceTestValue (0, position + i)) << position + i;
            ASSERT_EQ (right[(size_t) i], sourceTestValue (1, position + i)) << position + i;
        }
        position = (position + n) % loopFrames;
        played += n;
    }
}

// The loop length is no multiple of 128 or 4096, so the last block before each wrap is cut short:
// 164 blocks of 128 leave 9 frames, and 5 blocks of 4096 leave 521. A block of 1 puts the wrap
// between two single-frame reads.
INSTANTIATE_TEST_SUITE_P (BlockSizes, LoopingSourceBlocks, ::testing::Values (1, 128, 4096));

TEST (QorLoopingFileSource, AReadAwayFromTheRingRepositionsAheadAndSwitchesWithinABlock)
{
    SourceFolder f;
    const auto prepared = f.preparedSecond ("seek.aiff");
    auto& source = *prepared;
    ASSERT_TRUE (source.isPrepared());

    constexpr int n = 100;
    std::vector<float> left ((size_t) n), right ((size_t) n);
    float* dest[] { left.data(), right.data() };
    // The source was prepared at the loop's start, and 20000 is further on than the ring size of
    // 16384, so the ring has to be repositioned.
    std::int64_t position = 20000;
    int offset = n;
    // The caller plays something else until the block that reaches the ring's position.
    while (offset == n && position < 47000)
    {
        // The test values stay within 0.46 of zero, so a 7 can only be a frame that read did not
        // touch.
        std::fill (left.begin(), left.end(), 7.0f);
        offset = source.read (dest, 2, n, position);
        for (int i = 0; i < offset; ++i)
            ASSERT_EQ (left[(size_t) i], 7.0f) << "the part before the switch is the caller's";
        // The position moves on only after a block without ring frames, as playback would go on
        // meanwhile. When the switch comes, it still names the block just read: with an offset of
        // 40, frames 40 to 99 are checked against position + 40 onwards.
        if (offset == n)
        {
            source.waitForReaderPass (qor::test::scaledTimeoutMs (1000));
            position += n;
        }
    }
    ASSERT_LT (offset, n) << "the ring never reached the positions played";
    for (int i = offset; i < n; ++i)
        ASSERT_EQ (left[(size_t) i], sourceTestValue (0, position + i)) << position + i;

    // From there on every block comes whole from the ring.
    for (int k = 1; k < 20; ++k)
    {
        position += n;
        waitUntilReady (source, position, n);
        ASSERT_EQ (source.read (dest, 2, n, position), 0);
        ASSERT_EQ (right[0], sourceTestValue (1, position));
    }
}

TEST (QorLoopingFileSource, ConvertsTheFileRateToTheDeviceRate)
{
    SourceFolder f;
    // A 441 Hz sine at 44.1 kHz, mono: both channels play it at 48 kHz, still at 441 Hz.
    const auto file = f.folder.getChildFile ("sine.aiff");
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), 44100.0, 1, 16, {}, 0));
        juce::AudioBuffer<float> sine (1, 44100);
        for (int i = 0; i < 44100; ++i)
            sine.setSample (0, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / 44100.0));
        writer->writeFromAudioSampleBuffer (sine, 0, 44100);
    }
    qor::QorLoopingFileSource source (f.formats, file);
    source.prepare (48000.0, 0);
    // The loop length counts device frames: 44100 file frames last one second, which is 48000
    // frames at the device rate.
    ASSERT_EQ (source.getLoopLength(), 48000);

    std::vector<float> left (4800), right (4800);
    float* dest[] { left.data(), right.data() };
    waitUntilReady (source, 0, 4800);
    ASSERT_EQ (source.read (dest, 2, 4800, 0), 0);
    double worst = 0.0;
    for (int i = 100; i < 4800; ++i)
    {
        // Without conversion the tone would come out at 480 Hz and soon drift away from this one.
        // The limit of 0.02 is also narrow enough to notice a slip of one frame, which alone
        // changes the value by up to 0.5 * 2 * pi * 441 / 48000, about 0.029.
        const auto expected = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * (i - 2) / 48000.0);
        worst = std::max (worst, std::abs (left[(size_t) i] - expected));
        ASSERT_EQ (left[(size_t) i], right[(size_t) i]);
    }
    // The interpolator's delay of two input frames is allowed for; what remains is its error.
    EXPECT_LT (worst, 0.02);
}

TEST (QorLoopingFileSource, ReadingAllocatesAndLocksNothing)
{
    SourceFolder f;
    const auto prepared = f.preparedSecond ("rt.aiff");
    auto& source = *prepared;
    ASSERT_TRUE (source.isPrepared());
    std::vector<float> left (256), right (256);
    float* dest[] { left.data(), right.data() };
    long long allocations = 0, locks = 0;
    std::int64_t position = 0;
    int fromRing = 0;
    for (int k = 0; k < 400; ++k)
    {
        // Sequential blocks across the wrap, and one jump away that repositions the ring.
        const int n = (int) std::min<std::int64_t> (256, 48000 - position);
        // The block length was worked out for the old position, 3072, and is a full 256. It still
        // fits after the jump, as 1234 + 256 lies well inside the loop.
        if (k == 200)
            position = 1234;
        int offset = 0;
        {
            // The counters live only around read, so the waiting further down, which may lock, is
            // not counted.
            qor::test::AllocationCounter counter;
            qor::test::LockCounter lockCounter;
            offset = source.read (dest, 2, n, position);
            allocations += counter.count();
            locks += lockCounter.count();
        }
        fromRing += n - offset;
        position = (position + n) % 48000;
        source.waitForReaderPass (20);
    }
    // Reads that find nothing in the ring would pass the counts too easily, so some frames must
    // really have come from it.
    EXPECT_GT (fromRing, 0);
    EXPECT_EQ (allocations, 0);
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
}

/*
 * Tests an audio looper that records its input, adds the loop to the input on playback and keeps
 * the last phrase on disk across restarts. The fixture builds an audition over a temporary folder,
 * calls processBlock directly with chosen block sizes, and pumps the message loop so that the
 * delayed write can run and its results arrive. The usual order is make, record, read the loop
 * from memory, wait for the file, then compare playback, files or host errors. Two tests near the
 * end count allocations and locks inside processBlock, the last of them against a second thread.
 */
#include "transport/loop/QorAudition.h"

#include "common/audio/AudioFormats.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using qor::QorAudition;

namespace
{
// One step of 16-bit audio on a scale of 1, about 3.05e-5. It is the tolerance where playback may
// come from the file; playback from the float memory is compared exactly.
constexpr float sixteenBitStep = 1.0f / 32768.0f;
/** A ramp adds its step in single precision: 2205 additions stray by some 1e-5; one step off is
    4.5e-4. */
constexpr float rampTolerance = 5.0e-5f;

/** A host over a temporary data folder: the errors it is told, a pool of its own, a free space
    and a random source the test may set. */
class TestHost : public qor::QorAuditionHost
{
public:
    explicit TestHost (const juce::File& folder) : config (folder.getChildFile ("audition.cfg"))
    {
        // Done in the constructor because a restored phrase may need a reader before any test code
        // touches the host.
        cmn::registerAudioFormats (formats);
    }

    juce::File getConfigFile() override { return config; }
    juce::AudioFormatManager& getAudioFormats() override { return formats; }
    juce::ThreadPool* getJobPool() override { return &pool; }
    // Shares its lock with getErrors, which returns a copy, so a message may arrive from another
    // thread while a test reads the list.
    void showErrorMessage (const juce::String& text) override
    {
        const juce::ScopedLock sl (lock);
        errors.add (text);
    }
    juce::int64 getBytesFreeOnVolume (const juce::File& file) override
    {
        // A negative value asks the real volume. Zero is not a default here but is handed on as a
        // reported zero, which the disk space test relies on.
        return freeBytes >= 0 ? freeBytes.load() : file.getBytesFreeOnVolume();
    }
    int nextRandomInt() override { return random.nextInt(); }

    juce::StringArray getErrors()
    {
        const juce::ScopedLock sl (lock);
        return errors;
    }

    juce::File config;
    juce::AudioFormatManager formats;
    // With a single worker, the jobs given to this pool run one after another.
    juce::ThreadPool pool { 1 };
    std::atomic<juce::int64> freeBytes { -1 };
    // The fixed seed gives each new host the same sequence, which keeps runs repeatable.
    juce::Random random { 7 };

private:
    juce::CriticalSection lock;
    juce::StringArray errors;
};

/** A temporary data folder, and auditions made over it (each with its own host). */
struct AuditionFixture : public testing::Test
{
    ~AuditionFixture() override
    {
        // The audition goes first because its destructor still writes a pending phrase and the
        // configuration into the folder. Deleting the folder before that would let files reappear.
        audition.reset();
        folder.setReadOnly (false, true);
        folder.deleteRecursively();
    }

    /** A new audition over the folder, prepared at rate with blocks of blockSize. */
    QorAudition& make (double rate = 44100.0, int blockSize = 512)
    {
        // The old audition must be gone before the new one is built over the same folder: its
        // destructor saves the phrase and the configuration that the new one reads. Building the
        // new one first would let it miss them.
        audition.reset();
        auto newHost = std::make_unique<TestHost> (folder);
        // The audition owns the host; this pointer only borrows it. It is valid until the audition
        // is reset, so errors have to be fetched before that.
        host = newHost.get();
        audition = std::make_unique<QorAudition> (std::move (newHost));
        // A rate of 0 leaves the audition unprepared, for tests of what it reports before the
        // device starts.
        if (rate > 0.0)
            audition->prepareToPlay (rate, blockSize);
        return *audition;
    }

    /** Runs the input through processBlock in blocks of the given sizes (cycled); returns the
        output. */
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, std::vector<int> blocks, int mode = 0)
    {
        // Blocks are processed in place on this copy, so the caller's input stays as it was for
        // later comparison.
        auto out = input;
        const auto total = (int) input[0].size();
        for (int at = 0, b = 0; at < total; ++b)
        {
            // The last block is cut to what is left: 66150 samples in blocks of 512 make 129 full
            // blocks and one of 102. With several sizes the list starts over when it is used up.
            const int n = std::min (blocks[(size_t) b % blocks.size()], total - at);
            float* channels[2] { out[0].data() + at, out[1].data() + at };
            juce::AudioBuffer<float> block (channels, 2, n);
            audition->processBlock (block, mode);
            at += n;
        }
        return out;
    }

    /** Records the input (routed by mode) and stops. */
    void record (const std::vector<std::vector<float>>& input, std::vector<int> blocks = { 512 }, int mode = 0)
    {
        audition->startRecording();
        // A failing ASSERT returns from this helper alone; the calling test carries on.
        ASSERT_EQ (audition->getState(), QorAudition::recording);
        run (input, std::move (blocks), mode);
        audition->stop();
    }

    /** The current loop's recording as it is in memory. */
    std::vector<std::vector<float>> recorded() const
    {
        // Reads the float samples, before any conversion to 16 bits. Call it soon after recording:
        // the memory is given back once the file plays, and the result would then be empty.
        const auto& storage = audition->getLoop()->getRecording();
        const auto n = (int) storage.getNumFrames();
        std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) n));
        float* channels[2] { s[0].data(), s[1].data() };
        storage.read (channels, 2, 0, n);
        return s;
    }

    /** Pumps the message loop until the loop's file has been written and read back. */
    bool waitForLoopFile()
    {
        // The loop is fetched once, so the wait concerns this loop even if another becomes
        // current. A write that fails leaves the name empty and makes this time out;
        // waitForWriteToEnd covers that case.
        auto loop = audition->getLoop();
        return qor::test::pumpMessagesUntil ([&] { return loop->getLoopFile().isNotEmpty(); });
    }

    /** Pumps until the write task has run (written or failed), then delivers its messages. */
    bool waitForWriteToEnd()
    {
        auto loop = audition->getLoop();
        // The task may not exist yet when the wait begins, hence the null test. hasRun turns true
        // for a failed write too, so the result says that the write ended, not that it succeeded.
        const bool ran = qor::test::pumpMessagesUntil ([&] { return loop->getWriteTask() != nullptr && loop->getWriteTask()->hasRun(); });
        qor::test::pumpMessagesFor (20);
        return ran;
    }

    juce::Array<juce::File> auditionFiles() const
    {
        // Takes any name, not just audition files, so that partial or stray files are counted as
        // well. A folder that does not exist gives an empty list.
        return folder.getChildFile ("AuditionFiles").findChildFiles (juce::File::findFiles, false, "*");
    }

    juce::String configuredFile() const
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        const juce::PropertiesFile properties (folder.getChildFile ("audition.cfg"), options);
        return properties.getValue ("file", "<none>");
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qor_audition", "");
    TestHost* host = nullptr;
    std::unique_ptr<QorAudition> audition;

    // getNonexistentChildFile only picks an unused name, so the folder itself has to be created
    // here, after the member has been initialised.
    AuditionFixture() { folder.createDirectory(); }
};

// At the default of 1 a recording equals the fade envelope itself. At 0, as input during playback,
// the output is the loop alone.
std::vector<std::vector<float>> constant (int n, float value = 1.0f)
{
    return std::vector<std::vector<float>> (2, std::vector<float> ((size_t) n, value));
}

// Both channels draw from one sequence and so differ, which exposes swapped channels. Hardly any
// neighbouring samples are alike, so a shift by a single sample shows. Values lie from -0.5 up to
// 0.5, which keeps input plus loop within a magnitude of 1.
std::vector<std::vector<float>> noise (int n, int seed)
{
    juce::Random random (seed);
    std::vector<std::vector<float>> s (2, std::vector<float> ((size_t) n));
    for (auto& ch : s)
        for (auto& x : ch)
            x = random.nextFloat() - 0.5f;
    return s;
}
} // namespace

TEST_F (AuditionFixture, FadeInTakesTheFirst50msWhateverTheBlockSize)
{
    // 50 ms at 44100 Hz are 2205 samples. Blocks of 441 end exactly on the ramp's end after five
    // blocks, 64 ends inside a block, 4096 holds the whole ramp at once, and 1 carries the ramp
    // over at every sample.
    for (const int blockSize : { 1, 64, 441, 4096 })
    {
        make (44100.0, blockSize);
        record (constant (10000), { blockSize });
        const auto rec = recorded();
        ASSERT_EQ (rec[0].size(), 10000u);
        // The step is added before it is applied: sample 0 already has gain 1/2205, and sample
        // 2204 reaches 1.
        for (int k = 0; k < 2205; ++k)
            ASSERT_NEAR (rec[1][(size_t) k], (k + 1) / 2205.0f, rampTolerance) << blockSize << " " << k;
        EXPECT_EQ (rec[0][2204], 1.0f) << "the ramp's last step lands on 1";
        // The last 2205 samples are left out because the fade-out covers them.
        for (int k = 2205; k < 10000 - 2205; ++k)
            ASSERT_EQ (rec[0][(size_t) k], 1.0f) << blockSize << " " << k;
    }
}

TEST_F (AuditionFixture, FadeOutEndsTheRecordingAtZeroAndShortRecordingsKeepTheirEnd)
{
    make (44100.0, 441);
    record (constant (66150), { 441 });
    auto rec = recorded();
    ASSERT_EQ (rec[0].size(), 66150u);
    EXPECT_EQ (audition->getLoopLength(), 66150);
    EXPECT_EQ (audition->getRecordedLength(), 66150);
    // The fade-out starts at sample 63945 with gain 2204/2205 and reaches 0 on the last sample,
    // 66149. Sample 63944, checked below, is therefore the last one at full level.
    for (int j = 0; j < 2205; ++j)
        ASSERT_NEAR (rec[0][(size_t) (66150 - 2205 + j)], 1.0f - (j + 1) / 2205.0f, rampTolerance) << j;
    EXPECT_EQ (rec[1].back(), 0.0f);
    EXPECT_EQ (rec[1][66150 - 2206], 1.0f);

    // The longest recording that gets no fade-out: 2205 samples are entirely taken up by the
    // fade-in, so the last sample is the top of that ramp.
    record (constant (2205), { 441 });
    rec = recorded();
    ASSERT_EQ (rec[0].size(), 2205u);
    EXPECT_EQ (rec[0].back(), 1.0f) << "no fade-out on a recording of at most 2205 samples";
}

TEST_F (AuditionFixture, PlaybackWrapsAtTheLoopEndAndLeavesTheRestOfTheBufferAlone)
{
    struct Case
    {
        int loopLength, lead, block;
        std::int64_t positionAfter;
    };
    // A 512-sample block from position 900 of a 1000-sample loop; a 300-sample loop repeating
    // inside a 1024-sample block.
    const Case cases[] = { { 1000, 900, 512, 412 }, { 300, 0, 1024, 1024 % 300 } };
    // The first case wraps once, (900 + 512) % 1000 = 412. The second passes the loop end three
    // times within one block and stops at 1024 - 900 = 124.
    for (const auto& c : cases)
    {
        make (44100.0, 1024);
        record (noise (c.loopLength, 3), { 1024 });
        const auto loop = recorded();
        ASSERT_EQ (audition->getLoopLength(), c.loopLength);
        audition->startPlayback();
        ASSERT_EQ (audition->getState(), QorAudition::playing);
        // Silence moves the play position to the lead without altering the loop. It goes through
        // as one block, within the prepared size of 1024.
        if (c.lead > 0)
            run (constant (c.lead, 0.0f), { c.lead });
        ASSERT_EQ (audition->getPlayPosition(), c.lead);

        // The block lies inside a larger buffer whose guard samples must keep their values.
        constexpr int guard = 16;
        const auto input = noise (c.block + 2 * guard, 4);
        auto io = input;
        float* channels[2] { io[0].data() + guard, io[1].data() + guard };
        // The buffer refers to the vectors' own memory, so a write before or after the block lands
        // in the guard samples and is found below.
        juce::AudioBuffer<float> block (channels, 2, c.block);
        audition->processBlock (block, 0);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int g = 0; g < guard; ++g)
            {
                ASSERT_EQ (io[(size_t) ch][(size_t) g], input[(size_t) ch][(size_t) g]);
                ASSERT_EQ (io[(size_t) ch][(size_t) (guard + c.block + g)], input[(size_t) ch][(size_t) (guard + c.block + g)]);
            }
            // The sums must match exactly, since memory playback adds the same floats. In the
            // first case i = 99 takes loop sample 999 and i = 100 takes sample 0.
            for (int i = 0; i < c.block; ++i)
                ASSERT_EQ (io[(size_t) ch][(size_t) (guard + i)],
                           input[(size_t) ch][(size_t) (guard + i)] + loop[(size_t) ch][(size_t) ((c.lead + i) % c.loopLength)])
                    << c.loopLength << " " << ch << " " << i;
        }
        EXPECT_EQ (audition->getPlayPosition(), c.positionAfter);
        EXPECT_DOUBLE_EQ (audition->getPlayPositionSeconds(), (double) c.positionAfter / 44100.0);

        audition->startPlayback();
        EXPECT_EQ (audition->getPlayPosition(), 0) << "starting playback again restarts the loop";
    }
}

TEST_F (AuditionFixture, OnlyTheFirstTwoDeviceChannelsGetTheLoop)
{
    make (48000.0, 256);
    record (noise (1000, 18), { 256 });
    const auto loop = recorded();
    audition->startPlayback();
    // Four channels, cleared first, so the loop channels must equal the recording and the others
    // must still read zero.
    juce::AudioBuffer<float> block (4, 256);
    block.clear();
    audition->processBlock (block, 0);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (block.getSample (0, i), loop[0][(size_t) i]);
        ASSERT_EQ (block.getSample (1, i), loop[1][(size_t) i]);
        ASSERT_EQ (block.getSample (2, i), 0.0f);
        ASSERT_EQ (block.getSample (3, i), 0.0f);
    }
}

TEST_F (AuditionFixture, InputModeChoosesTheRecordedChannels)
{
    struct Case
    {
        int mode, left, right;
    };
    // Mode 0 keeps both inputs, 1 puts the first input on both channels and 2 the second.
    const Case cases[] = { { 0, 0, 1 }, { 1, 0, 0 }, { 2, 1, 1 } };
    for (const auto& c : cases)
    {
        make (44100.0, 256);
        const auto input = noise (8000, 10 + c.mode);
        record (input, { 256 }, c.mode);
        const auto rec = recorded();
        // Between the fades the gain is exactly 1, so the routed samples must equal the input bit
        // for bit.
        for (int i = 2205; i < 8000 - 2205; ++i)
        {
            ASSERT_EQ (rec[0][(size_t) i], input[(size_t) c.left][(size_t) i]) << c.mode << " " << i;
            ASSERT_EQ (rec[1][(size_t) i], input[(size_t) c.right][(size_t) i]) << c.mode << " " << i;
        }
    }
}

TEST_F (AuditionFixture, TheFinishedPhraseIsWrittenHalfASecondLaterAsSixteenBitWav)
{
    make (44100.0, 512);
    record (noise (66150, 5));
    // No messages have been pumped since the recording stopped, so this looks at the folder before
    // the delayed write had its turn.
    EXPECT_TRUE (auditionFiles().isEmpty()) << "nothing is written before the half second";
    ASSERT_TRUE (waitForLoopFile());

    const auto files = auditionFiles();
    ASSERT_EQ (files.size(), 1);
    const auto file = files[0];
    EXPECT_EQ (file.getFullPathName(), audition->getLoop()->getLoopFile());
    EXPECT_EQ (file.getParentDirectory().getParentDirectory(), folder) << "AuditionFiles lies beside audition.cfg";
    const auto name = file.getFileName();
    EXPECT_TRUE (name.startsWith ("audition_") && name.endsWith (".aiff")) << name;
    // What stands between prefix and extension must be lower-case hexadecimal; an upper-case digit
    // would fail.
    EXPECT_TRUE (name.fromFirstOccurrenceOf ("audition_", false, false).upToLastOccurrenceOf (".aiff", false, false)
                     .containsOnly ("0123456789abcdef"))
        << name;

    // The WAV format is used directly because the extension says otherwise: a choice by file name
    // would pick an AIFF reader. The stream is released to the reader, and the true flag has it
    // deleted if no reader can be made.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr) << "WAV data under the .aiff name";
    EXPECT_EQ (reader->lengthInSamples, 66150);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_TRUE (host->getErrors().isEmpty()) << host->getErrors().joinIntoString ("\n");
}

TEST_F (AuditionFixture, ARecordingStartedWithinTheHalfSecondLeavesNoFileOfTheFirst)
{
    make (44100.0, 512);
    record (noise (20000, 6));
    // The path is fixed before the file exists. It has to be read now, since the next recording
    // replaces the current loop.
    const auto firstPath = audition->getLoop()->getWritePath();
    record (noise (30000, 7));
    ASSERT_TRUE (waitForLoopFile());
    // Long enough for the first write to have run, had it not been dropped.
    qor::test::pumpMessagesFor (700);
    const auto files = auditionFiles();
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files[0].getFullPathName(), audition->getLoop()->getLoopFile());
    EXPECT_FALSE (juce::File (firstPath).exists());
}

TEST_F (AuditionFixture, PlaybackFromMemoryContinuesFromTheFileWithoutAGap)
{
    for (const int blockSize : { 64, 512 })
    {
        make (44100.0, blockSize);
        record (noise (30000, 8), { blockSize });
        const auto loop = recorded();
        audition->startPlayback();

        // Two and a half loops at least, the message loop pumped between blocks so that the
        // file is written and handed over while playing; on until the file has taken over
        // (a slow machine writes it later) and one whole loop more has played from it.
        const int total = 75000;
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) qor::test::scaledTimeoutMs (10000);
        bool switched = false;
        int switchedAt = 0;
        std::int64_t position = 0;
        for (int at = 0;; at += blockSize)
        {
            // Once the file plays, the run goes on to 75000 samples or one loop past the switch,
            // whichever is later: a switch at 60000 ends it at 90000. Without a switch it gives up
            // only when both the 75000 samples and the deadline have passed.
            const bool done = switched ? at >= std::max (total, switchedAt + 30000)
                                       : at >= total && juce::Time::getMillisecondCounter() > deadline;
            if (done)
                break;
            auto io = constant (blockSize, 0.0f);
            float* channels[2] { io[0].data(), io[1].data() };
            juce::AudioBuffer<float> block (channels, 2, blockSize);
            audition->processBlock (block, 0);
            // The expected position is counted here, independently of the audition, and runs on
            // across blocks and the hand-over. A dropped or repeated sample would put every later
            // one out of step with the noise.
            for (int i = 0; i < blockSize; ++i, position = (position + 1) % 30000)
                for (int ch = 0; ch < 2; ++ch)
                    ASSERT_NEAR (io[(size_t) ch][(size_t) i], loop[(size_t) ch][(size_t) position], sixteenBitStep)
                        << blockSize << " " << at + i << " " << ch << (switched ? " (file)" : " (memory)");
            // Looked at after the block, so the switch is noted at the end of the first block
            // after which it is seen.
            if (! switched && audition->getLoop()->isPlayingFromFile())
            {
                switched = true;
                switchedAt = at + blockSize;
            }
            // Pumping is needed while memory plays, because the write and the hand-over are driven
            // by messages.
            if (! switched)
                qor::test::pumpMessagesFor (2);
        }
        ASSERT_TRUE (switched) << "the file took over";
        // The release of the memory follows the switch at some later time, so it is waited for
        // rather than tested at once.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return audition->getLoop()->getRecording().getNumFrames() == 0; }))
            << "the memory is given back once the file plays";
    }
}

TEST_F (AuditionFixture, ThePhraseComesBackAtTheNextStartAtItsNaturalSpeed)
{
    make (44100.0, 512);
    record (noise (66150, 9));
    const auto original = recorded();
    ASSERT_TRUE (waitForLoopFile());
    const auto path = audition->getLoop()->getLoopFile();
    // Destroying the audition is what saves the configuration that the next one starts from.
    audition.reset();
    EXPECT_EQ (configuredFile(), path);

    // Before any prepare the length is counted at 44100 Hz.
    auto& restored = make (0.0);
    ASSERT_TRUE (restored.hasLoop());
    EXPECT_EQ (restored.getLoopLength(), 66150);

    restored.prepareToPlay (44100.0, 512);
    restored.startPlayback();
    // 1000 samples more than the loop, so that the wrap is also tested when reading from the file.
    // The expected index takes i % 66150.
    const auto out = run (constant (66150 + 1000, 0.0f), { 512 });
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 66150 + 1000; ++i)
            ASSERT_NEAR (out[(size_t) ch][(size_t) i], original[(size_t) ch][(size_t) (i % 66150)], sixteenBitStep) << ch << " " << i;

    restored.stop();
    restored.releaseResources();
    restored.prepareToPlay (48000.0, 512);
    // The length is given in device samples: 66150 * 48000 / 44100 = 72000.
    EXPECT_EQ (restored.getLoopLength(), 72000) << "1.5 s at 48 kHz";

    audition.reset();
    juce::File (path).deleteFile();
    EXPECT_FALSE (make().hasLoop()) << "a deleted file gives no loop";
}

TEST_F (AuditionFixture, APhraseInMemoryAtAnotherDeviceRateWaitsForItsFile)
{
    make (44100.0, 512);
    record (noise (44100, 20));
    // The device restarts at 48 kHz before the write has run.
    audition->releaseResources();
    audition->prepareToPlay (48000.0, 512);
    EXPECT_EQ (audition->getLoopLength(), 48000) << "one second at the new rate";
    audition->startPlayback();
    // The state is playing and a loop is present, yet the output stays silent: samples recorded at
    // 44100 Hz would run too fast at 48000 Hz.
    const auto silent = run (constant (512, 0.0f), { 512 });
    for (int ch = 0; ch < 2; ++ch)
        for (float x : silent[(size_t) ch])
            ASSERT_EQ (x, 0.0f) << "memory recorded at another rate adds nothing";

    ASSERT_TRUE (waitForLoopFile());
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (juce::File (audition->getLoop()->getLoopFile()).createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0) << "the file keeps the recording's rate";
    EXPECT_EQ (reader->lengthInSamples, 44100);

    double energy = 0.0;
    // The reader thread moves its read-ahead to the position asked for between blocks.
    for (int b = 0; b < 2000 && ! audition->getLoop()->isPlayingFromFile(); ++b)
    {
        run (constant (512, 0.0f), { 512 });
        qor::test::pumpMessagesFor (2);
    }
    ASSERT_TRUE (audition->getLoop()->isPlayingFromFile());
    const auto played = run (constant (4096, 0.0f), { 512 });
    // Resampled audio cannot be compared sample by sample, so the mean energy is tested. Uniform
    // noise of this range has a mean square of 1/12, about 0.083, far above the limit of 0.01,
    // while silence gives 0.
    for (float x : played[0])
        energy += (double) x * x;
    EXPECT_GT (energy / 4096.0, 0.01) << "the file plays at the device rate";
}

TEST_F (AuditionFixture, APhraseEndedJustBeforeShutDownIsKept)
{
    make (44100.0, 512);
    record (noise (20000, 10));
    // Taken before the reset, which destroys the loop's owner. Nothing is pumped in between, so
    // the delayed write has not been started by a message and the destructor has to finish the
    // phrase.
    const auto written = audition->getLoop()->getWritePath();
    audition.reset();
    EXPECT_EQ (configuredFile(), written);
    EXPECT_TRUE (juce::File (written).existsAsFile());
    EXPECT_TRUE (make().hasLoop());

    // A recording still running at shut-down is ended and kept as well.
    audition->startRecording();
    run (noise (9000, 11), { 512 });
    const auto running = audition->getLoop()->getWritePath();
    audition.reset();
    EXPECT_EQ (configuredFile(), running);
    // The whole 9000 samples come back although stop was not called.
    EXPECT_EQ (make().getLoopLength(), 9000);
}

TEST_F (AuditionFixture, LowDiskSpaceAfterTheWriteIsReported)
{
    struct Case
    {
        juce::int64 freeBytes;
        bool warned;
    };
    // The limit is 62914560 bytes, 60 * 1048576: one byte less warns, the exact figure does not.
    // Zero gives no warning, as JUCE also returns 0 when it cannot find out the free space; 1 byte
    // does warn.
    const Case cases[] = { { 62914559, true }, { 62914560, false }, { 0, false }, { 1, true } };
    for (const auto& c : cases)
    {
        make (44100.0, 512);
        // Set after make, because each audition comes with a new host, and before the write that
        // looks at it.
        host->freeBytes = c.freeBytes;
        record (noise (5000, 12));
        ASSERT_TRUE (waitForWriteToEnd());
        const auto errors = host->getErrors();
        EXPECT_EQ (errors.contains ("Audition: disk space is getting dangerously low!"), c.warned) << c.freeBytes;
        EXPECT_EQ (errors.size(), c.warned ? 1 : 0) << errors.joinIntoString ("\n");
        EXPECT_TRUE (audition->getLoop()->hasReader()) << "the file is used all the same";
    }
}

namespace
{
/** The default format of a failing host: WAV names, with a writer that is refused or that
    refuses to write. */
class FailingFormat : public juce::WavAudioFormat
{
public:
    explicit FailingFormat (bool noWriter) : refuseWriter (noWriter) {}

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream* out, double rate, unsigned int channels, int bits,
                                              const juce::StringPairArray& metadata, int quality) override
    {
        if (refuseWriter)
        {
            delete out;
            return nullptr;
        }
        auto* real = juce::WavAudioFormat::createWriterFor (out, rate, channels, bits, metadata, quality);
        return real != nullptr ? new Refusing (real) : nullptr;
    }

private:
    // Wraps a real writer, which owns the output stream and closes it. The base class therefore
    // gets a null stream, or the stream would be deleted twice. Every write is refused, so the
    // failure comes after the file was opened.
    struct Refusing : juce::AudioFormatWriter
    {
        explicit Refusing (juce::AudioFormatWriter* real)
            : juce::AudioFormatWriter (nullptr, "WAV file", real->getSampleRate(), real->getNumChannels(), 16), inner (real) {}
        bool write (const int**, int) override { return false; }
        std::unique_ptr<juce::AudioFormatWriter> inner;
    };
    const bool refuseWriter;
};
} // namespace

TEST_F (AuditionFixture, AFailedWriteLeavesNoFileAndTheLoopPlaysFromMemory)
{
    enum class Fault
    {
        FolderTaken,
        NoEncoder,
        WriteFails
    };
    struct Case
    {
        Fault fault;
        juce::String message; // _PATH_ stands for the loop file
    };
    const Case cases[] = {
        { Fault::FolderTaken, "Unable to create the audition file '_PATH_'." },
        { Fault::NoEncoder, "Unable to create audition 'WAV file' encoder: Sample rate - '44100', Channels - '2', Bits - '16'" },
        { Fault::WriteFails, "Unable to save the audition loop data" },
    };
    for (const auto& c : cases)
    {
        make (44100.0, 512);
        // FolderTaken keeps the usual formats, as its fault lies in the file system. For the
        // others the only registered format is the failing one, so there is nothing to fall back
        // on; the manager takes ownership of it.
        if (c.fault != Fault::FolderTaken)
        {
            host->formats.clearFormats();
            host->formats.registerFormat (new FailingFormat (c.fault == Fault::NoEncoder), true);
        }
        audition->startRecording();
        const auto input = noise (6000, 13);
        run (input, { 512 });
        // The folder is swapped during the recording because startRecording makes it: a plain file
        // put there earlier would only lead to another folder name. The fault then first shows
        // when the phrase is written.
        if (c.fault == Fault::FolderTaken)
        {
            // The folder replaced by a plain file: nothing can be created in it, not even by
            // the superuser.
            ASSERT_TRUE (folder.getChildFile ("AuditionFiles").deleteRecursively());
            ASSERT_TRUE (folder.getChildFile ("AuditionFiles").replaceWithText ("taken"));
        }
        audition->stop();
        const auto loop = recorded();
        const auto path = audition->getLoop()->getWritePath();
        ASSERT_TRUE (waitForWriteToEnd());

        // Compares the whole list, so an additional message fails as well. Only the first text
        // contains _PATH_; the others pass through replace unchanged.
        EXPECT_EQ (host->getErrors(), juce::StringArray (c.message.replace ("_PATH_", path)));
        EXPECT_FALSE (juce::File (path).exists()) << "no partial file";
        EXPECT_TRUE (auditionFiles().isEmpty());
        EXPECT_FALSE (audition->getLoop()->hasReader());
        EXPECT_EQ (audition->getLoop()->getLoopFile(), "");

        audition->startPlayback();
        const auto out = run (constant (6000, 0.0f), { 512 });
        // The match is exact, without the 16-bit tolerance, which shows that the samples did not
        // go through a file.
        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ (out[1][(size_t) i], loop[1][(size_t) i]) << "the loop plays from memory " << i;

        audition.reset();
        EXPECT_EQ (configuredFile(), "") << "an empty file is recorded";
        // Clears the way for the next case; after FolderTaken a plain file of this name is still
        // there and would lead to a numbered folder.
        folder.getChildFile ("AuditionFiles").deleteRecursively();
    }
}

// A configuration that names no playable loop of the audition's own gives no loop and is left as
// it is; one that does not read (through the guarded reader) is kept as a ".bad" sibling with one
// message. What it names is opened only when it is a regular file inside the data folder.
TEST_F (AuditionFixture, ABadConfigurationGivesNoLoopAndIsLeftAsItIsOrSetAside)
{
    juce::WavAudioFormat wav;
    const auto wavBytes = [&] (int frames, double rate)
    {
        juce::MemoryBlock data;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (data, false), 44100.0, 2, 16, {}, 0));
        // At least one sample long even for 0 frames; the frame count passed to the writer below
        // is what makes the zero-length file.
        juce::AudioBuffer<float> buffer (2, juce::jmax (1, frames));
        buffer.clear();
        writer->writeFromAudioSampleBuffer (buffer, 0, frames);
        // Destroying the writer completes the header and the memory block. Patching or returning
        // the data earlier would use an unfinished file.
        writer.reset();
        if (rate == 0.0) // the sample rate field, 4 bytes into the format chunk's data
        {
            const auto* bytes = static_cast<const char*> (data.getData());
            // From the start of "fmt ", 4 bytes of name, 4 of size and 4 for format and channel
            // count come first, which puts the rate at offset 12. The bound of 16 keeps the four
            // cleared bytes inside the data.
            for (size_t i = 0; i + 16 < data.getSize(); ++i)
                if (std::memcmp (bytes + i, "fmt ", 4) == 0)
                {
                    std::memset (static_cast<char*> (data.getData()) + i + 12, 0, 4);
                    break;
                }
        }
        return data;
    };
    const auto phrase = folder.getChildFile ("phrase.aiff");
    const auto properties = [&] (const juce::String& value)
    {
        // The value is inserted without escaping, so a case that wants markup inside it has to
        // pass &lt; and &gt; itself.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"file\" val=\"" + value + "\"/>\n</PROPERTIES>\n";
    };

    struct Case
    {
        juce::String name;
        std::function<void()> setUp;
        bool setAside = false;
    };
    const auto config = folder.getChildFile ("audition.cfg");
    // Points the configuration at a file inside the data folder with a full path, so that only the
    // audio data can be the reason for a refusal.
    const auto phraseBytes = [&] (const juce::MemoryBlock& data)
    {
        phrase.replaceWithData (data.getData(), data.getSize());
        config.replaceWithText (properties (phrase.getFullPathName()));
    };
    // The set-ups are stored, not run, here. Each runs in the loop below, after the leftovers of
    // the previous case have been deleted.
    const std::vector<Case> cases = {
        { "missing", [] {} },
        { "a folder", [&] { config.createDirectory(); } },
        { "not XML", [&] { config.replaceWithText ("file=/tmp/x.aiff"); }, true },
        { "not PROPERTIES", [&] { config.replaceWithText ("<OTHER><VALUE name=\"file\" val=\"/x\"/></OTHER>"); }, true },
        { "nested 100000 deep", [&] { config.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000)); }, true },
        { "markup nested 30000 deep in the value",
          [&] { config.replaceWithText (properties (juce::String::repeatedString ("&lt;a&gt;", 30000))); }, true },
        { "a pipe as file", [&] {
              // Opening a pipe for reading blocks until something opens it for writing, so a check
              // made after opening would hang the test.
              ASSERT_EQ (::mkfifo (phrase.getFullPathName().toRawUTF8(), 0600), 0);
              config.replaceWithText (properties (phrase.getFullPathName()));
          } },
        { "a device as file", [&] { config.replaceWithText (properties ("/dev/zero")); } },
        { "a good phrase outside the data folder", [&] {
              // The phrase is valid and would play; its place next to the data folder is the only
              // thing wrong with it.
              phraseBytes (wavBytes (20000, 44100.0));
              const auto outside = folder.getSiblingFile (folder.getFileName() + "_outside.aiff");
              phrase.moveFileTo (outside);
              config.replaceWithText (properties (outside.getFullPathName()));
          } },
        { "a relative path", [&] { phraseBytes (wavBytes (20000, 44100.0)); config.replaceWithText (properties (phrase.getFileName())); } },
        { "empty file", [&] { config.replaceWithText (properties ("")); } },
        { "missing file", [&] { config.replaceWithText (properties (folder.getChildFile ("gone.aiff").getFullPathName())); } },
        { "a folder as file", [&] { phrase.createDirectory(); config.replaceWithText (properties (phrase.getFullPathName())); } },
        { "a text file", [&] { phrase.replaceWithText ("not audio"); config.replaceWithText (properties (phrase.getFullPathName())); } },
        { "zero-length WAV", [&] { phraseBytes (wavBytes (0, 44100.0)); } },
        { "truncated WAV", [&] { auto d = wavBytes (20000, 44100.0); d.setSize (d.getSize() / 2); phraseBytes (d); } },
        { "rate 0", [&] { phraseBytes (wavBytes (20000, 0.0)); } },
    };
    const auto bad = folder.getChildFile ("audition.cfg.bad");
    const auto outside = folder.getSiblingFile (folder.getFileName() + "_outside.aiff");
    for (const auto& c : cases)
    {
        // The old audition goes before the files are cleared, as its destructor may still write
        // the configuration. deleteRecursively is used because a case can leave a folder under
        // either name.
        audition.reset();
        config.deleteRecursively();
        phrase.deleteRecursively();
        bad.deleteFile();
        c.setUp();
        const auto before = config.existsAsFile() ? config.loadFileAsString() : juce::String ("<none>");
        auto& a = make();
        EXPECT_FALSE (a.hasLoop()) << c.name;
        EXPECT_EQ (a.getLoopLength(), 0) << c.name;
        // Copied before the reset below, which destroys the host. The files are compared only
        // after that reset, so a change made at shut-down is caught too.
        const auto errors = host->getErrors();
        audition.reset();
        if (c.setAside)
        {
            // The original text must have moved unchanged: the sibling holds it and the old name
            // is free again.
            EXPECT_EQ (bad.existsAsFile() ? bad.loadFileAsString() : juce::String ("<none>"), before) << c.name;
            EXPECT_FALSE (config.exists()) << c.name;
            ASSERT_EQ (errors.size(), 1) << c.name;
            EXPECT_TRUE (errors[0].contains (bad.getFileName())) << errors[0];
        }
        else
        {
            EXPECT_EQ (config.existsAsFile() ? config.loadFileAsString() : juce::String ("<none>"), before) << c.name;
            EXPECT_FALSE (bad.exists()) << c.name;
            EXPECT_TRUE (errors.isEmpty()) << c.name << ": " << errors.joinIntoString ("\n");
        }
        // Starting and ending without a recording must not create the audio folder.
        EXPECT_FALSE (folder.getChildFile ("AuditionFiles").exists()) << c.name;
    }
    // This file lies beside the fixture's folder, so the fixture's clean-up does not reach it.
    outside.deleteFile();
}

TEST_F (AuditionFixture, AFolderNameTakenByAFileIsNumberedAndAnUncreatableFolderIsReported)
{
    struct Case
    {
        juce::StringArray plainFiles;
        juce::String expected;
    };
    // Each try appends a digit to the name that was taken and does not replace the earlier one:
    // with AuditionFiles and AuditionFiles0 both taken, the next name is AuditionFiles01.
    const Case cases[] = { { { "AuditionFiles" }, "AuditionFiles0" }, { { "AuditionFiles", "AuditionFiles0" }, "AuditionFiles01" } };
    for (const auto& c : cases)
    {
        for (const auto& name : c.plainFiles)
            folder.getChildFile (name).replaceWithText ("taken");
        make();
        audition->startRecording();
        EXPECT_EQ (audition->getFolder(), folder.getChildFile (c.expected).getFullPathName());
        EXPECT_TRUE (folder.getChildFile (c.expected).isDirectory());
        audition->stop();
        audition.reset();
        // Empties the folder, configuration included, so the second case does not meet the first
        // one's files.
        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
            f.deleteRecursively();
    }

    // A data folder that cannot hold the audition folder: a plain file stands where a parent
    // folder should be (the superuser cannot get past that either).
    auto& a = make();
    record (noise (3000, 14));
    const auto kept = a.getLoop();
    ASSERT_NE (kept, nullptr);
    folder.getChildFile ("AuditionFiles").deleteRecursively();
    const auto plain = folder.getChildFile ("plain");
    ASSERT_TRUE (plain.replaceWithText ("a file"));
    // Changing the host's answer on a live audition works because the folder is worked out anew
    // when a recording starts. A path below a plain file cannot be created.
    host->config = plain.getChildFile ("data").getChildFile ("audition.cfg");
    a.startRecording();
    EXPECT_EQ (a.getState(), QorAudition::idle);
    // The folder has to be secured before the old loop is let go; a failed start would otherwise
    // cost the user the phrase.
    EXPECT_EQ (a.getLoop(), kept) << "the loop is untouched";
    const auto errors = host->getErrors();
    ASSERT_EQ (errors.size(), 1);
    EXPECT_TRUE (errors[0].startsWith ("Unable to create audition folder " + plain.getChildFile ("data").getChildFile ("AuditionFiles").getFullPathName() + "\n"))
        << errors[0];
    EXPECT_GT (errors[0].fromFirstOccurrenceOf ("\n", false, false).length(), 0) << "the system's reason follows";
}

TEST_F (AuditionFixture, ControlCallsFollowTheStateTable)
{
    make (44100.0, 512);
    struct Listener : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
        int changes = 0;
    } listener;
    audition->addChangeListener (&listener);
    // Change messages are coalesced until delivered: each step is delivered before the next.
    const auto changed = [&] (const std::function<void()>& step)
    {
        // The count is taken before the step and compared with greater-than, so it does not matter
        // how many calls the step's messages merge into.
        const auto before = listener.changes;
        step();
        return qor::test::pumpMessagesUntil ([&] { return listener.changes > before; });
    };

    // Both calls come while idle and without a loop. They must have no effect and send no message,
    // which the short pump would deliver.
    audition->stop();
    audition->startPlayback(); // no loop: nothing to play
    qor::test::pumpMessagesFor (20);
    EXPECT_EQ (audition->getState(), QorAudition::idle);
    EXPECT_EQ (listener.changes, 0) << "nothing changed";

    // A recording that ends before its first block leaves no loop.
    EXPECT_TRUE (changed ([&] { audition->startRecording(); }));
    EXPECT_TRUE (changed ([&] { audition->stop(); }));
    EXPECT_FALSE (audition->hasLoop());

    record (noise (4000, 15));
    EXPECT_TRUE (changed ([&] { audition->startPlayback(); }));
    run (constant (1000, 0.0f), { 512 });
    // Silent blocks of 512 and 488 samples bring the position to 1000, so that the reset to 0 by
    // the new recording can be seen.
    EXPECT_EQ (audition->getPlayPosition(), 1000);
    const auto played = audition->getLoop();
    EXPECT_TRUE (changed ([&] { audition->startRecording(); })); // from playing: a new loop starts
    EXPECT_EQ (audition->getState(), QorAudition::recording);
    EXPECT_NE (audition->getLoop(), played);
    EXPECT_EQ (audition->getPlayPosition(), 0);
    run (noise (3000, 16), { 512 });
    EXPECT_TRUE (changed ([&] { audition->startPlayback(); })); // from recording: the recording is the loop
    EXPECT_EQ (audition->getState(), QorAudition::playing);
    // The length of the new recording, not the 4000 of the loop that was playing before.
    EXPECT_EQ (audition->getLoopLength(), 3000);
    EXPECT_TRUE (changed ([&] { audition->releaseResources(); }));
    EXPECT_EQ (audition->getState(), QorAudition::idle);
    EXPECT_EQ (audition->getBlockSize(), 0);
    // The listener is local to this test while the audition lives on until the fixture is torn
    // down, so it has to be removed here.
    audition->removeChangeListener (&listener);
}

TEST_F (AuditionFixture, TheAudioThreadAllocatesNothingAndTakesNoLock)
{
    make (48000.0, 128);
    auto io = constant (128, 0.25f);
    float* channels[2] { io[0].data(), io[1].data() };
    juce::AudioBuffer<float> block (channels, 2, 128);
    long long allocations = 0, locks = 0;
    // The counters live only around processBlock, so work by the test itself, such as topping up
    // the pool or pumping messages, is not counted.
    const auto process = [&]
    {
        qor::test::AllocationCounter counter;
        qor::test::LockCounter lockCounter;
        audition->processBlock (block, 0);
        allocations += counter.count();
        locks += lockCounter.count();
    };

    // Ten minutes at 48 kHz in 128-sample blocks; the chunk reserve is topped up as the message
    // thread would, once per second of audio.
    audition->startRecording();
    auto pool = audition->getChunkPool();
    ASSERT_NE (pool, nullptr);
    // 48000 / 128 = 375 blocks without remainder, so 600 seconds give exactly 28800000 samples and
    // the length can be tested for equality.
    const int blocksPerSecond = 48000 / 128;
    for (int second = 0; second < 600; ++second)
    {
        for (int b = 0; b < blocksPerSecond; ++b)
            process();
        // Done between blocks because getting memory is the message side's task. The reserve has
        // to last for a second of recording; a shortfall would show below as missing frames.
        pool->topUp();
    }
    EXPECT_EQ (audition->getRecordedLength(), 600LL * 48000);
    audition->stop();
    EXPECT_EQ (audition->getLoopLength(), 600LL * 48000);
    EXPECT_EQ (audition->getLoop()->getRecording().getMissingFrames(), 0);

    // Playing from memory, then on across the hand-over to the file and around the loop point.
    record (noise (48000, 17), { 128 });
    audition->startPlayback();
    // 1500 blocks are 192000 samples, four rounds of the 48000-sample loop, so the loop point is
    // crossed repeatedly and there is time for the file to take over.
    for (int b = 0; b < 1500; ++b)
    {
        process();
        if (! audition->getLoop()->isPlayingFromFile())
            qor::test::pumpMessagesFor (1);
    }
    EXPECT_TRUE (audition->getLoop()->isPlayingFromFile());
    EXPECT_EQ (allocations, 0);
    // Where locks cannot be counted, a zero would prove nothing, so the check is left out.
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks, 0);
    }
}

TEST_F (AuditionFixture, ControlCallsWhileTheAudioThreadRunsNeverStallOrAllocateIt)
{
    make (48000.0, 128);
    std::atomic<bool> running { true };
    std::atomic<long long> allocations { 0 }, locks { 0 }, blocks { 0 };
    std::thread audioThread ([&]
                             {
                                 const juce::ScopedNoDenormals noDenormals;
                                 juce::AudioBuffer<float> block (2, 128);
                                 juce::Random random (19);
                                 while (running.load())
                                 {
                                     // The noise is made before the counters start, so that only
                                     // processBlock is measured.
                                     for (int c = 0; c < 2; ++c)
                                         for (int i = 0; i < 128; ++i)
                                             block.setSample (c, i, random.nextFloat() - 0.5f);
                                     qor::test::AllocationCounter counter;
                                     qor::test::LockCounter lockCounter;
                                     // Every third block is routed by mode 1, so the mode also
                                     // changes in the middle of recordings.
                                     audition->processBlock (block, blocks.load() % 3 == 0 ? 1 : 0);
                                     allocations += counter.count();
                                     locks += lockCounter.count();
                                     ++blocks;
                                     // Paced like a device (2.7 ms per block at 48 kHz), a little faster.
                                     std::this_thread::sleep_for (std::chrono::milliseconds (1));
                                 }
                             });

    // Recordings, playback across the hand-over to the file, new recordings over a playing loop,
    // stops, and restarts, in every order the popup allows.
    for (int round = 0; round < 4; ++round)
    {
        // Waits for blocks processed, not for time, so that each control call is followed by real
        // audio work however slow the machine is. The wait pumps messages, which the delayed write
        // needs.
        const auto waitBlocks = [&] (long long count)
        {
            const auto target = blocks.load() + count;
            return qor::test::pumpMessagesUntil ([&] { return blocks.load() >= target; });
        };
        audition->startRecording();
        ASSERT_TRUE (waitBlocks (60));
        audition->startPlayback();
        const auto loop = audition->getLoop();
        ASSERT_NE (loop, nullptr);
        // Watches the loop fetched above, since a round goes on to replace the current one.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return loop->isPlayingFromFile(); })) << round;
        ASSERT_TRUE (waitBlocks (20));
        // Rounds 0 and 2 record over the playing loop; rounds 1 and 3 go straight from playing to
        // stopped, so both ways are taken twice.
        if (round % 2 == 0)
        {
            audition->startRecording(); // over the playing loop
            ASSERT_TRUE (waitBlocks (10));
            audition->startRecording(); // and again at once: the first is dropped
            ASSERT_TRUE (waitBlocks (10));
        }
        audition->stop();
        audition->startPlayback();
        audition->startPlayback();
        ASSERT_TRUE (waitBlocks (10));
        audition->stop();
    }
    // The thread must have ended before the totals are read and before the fixture destroys the
    // audition it calls.
    running = false;
    audioThread.join();

    EXPECT_EQ (allocations.load(), 0);
    if (qor::test::lockCountingAvailable())
    {
        EXPECT_EQ (locks.load(), 0);
    }
    EXPECT_TRUE (host->getErrors().isEmpty()) << host->getErrors().joinIntoString ("\n");
}

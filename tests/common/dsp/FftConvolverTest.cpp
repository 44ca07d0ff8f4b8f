/*
 * Checks a partitioned FFT convolver by its output and by the sizes it reports. Noise goes through
 * it in chosen call sizes, and the result is compared with a direct time-domain convolution, with
 * a second convolver fed differently, or with silence. Impulses enter by one of two routes: init
 * takes raw samples and builds the partitions at once, while setImpulse takes a buffer with its
 * sample rate and a later prepare resamples and builds. Refusals show in the return value, after
 * which process must write zeros.
 */
#include "common/dsp/FftConvolver.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using qor::test::noise;
using qor::test::peakOf;

std::vector<float> decayingImpulse (size_t n, unsigned seed)
{
    return qor::test::decayingNoise (n, seed);
}

std::vector<double> directConvolution (const std::vector<float>& x, const std::vector<float>& h)
{
    return qor::test::directConvolution (x, h.data(), h.size());
}

// Feeds x through the convolver in the given block sizes, repeated until the input is used up.
std::vector<float> runInBlocks (cmn::FftConvolver& conv, const std::vector<float>& x, const std::vector<int>& sizes)
{
    std::vector<float> y (x.size(), 0.0f);
    size_t pos = 0;

    // The counter i picks the call size and wraps round the list, so { 100, 37 } over 300 samples
    // gives calls of 100, 37, 100, 37 and a last one cut to 26. The list must not be empty,
    // because of the modulo, and a list of zeros would never advance pos.
    for (size_t i = 0; pos < x.size(); ++i)
    {
        const auto n = std::min (static_cast<size_t> (sizes[i % sizes.size()]), x.size() - pos);
        conv.process (x.data() + pos, y.data() + pos, static_cast<int> (n));
        pos += n;
    }

    return y;
}

juce::AudioBuffer<float> bufferOf (const std::vector<float>& h, int channels = 1)
{
    juce::AudioBuffer<float> buffer (channels, static_cast<int> (h.size()));

    for (int ch = 0; ch < channels; ++ch)
        buffer.copyFrom (ch, 0, h.data(), static_cast<int> (h.size()));

    return buffer;
}

// A one-tap impulse turns the convolution into a plain gain, so y[i] must be half of x[i] at the
// same index. Block size 1 is the telling case: the partition is then 16 samples long, and an
// engine that waited for a full partition would deliver its output late.
TEST (FftConvolver, SingleTapScalesWithoutDelay)
{
    for (int block : { 1, 16, 100, 256 })
    {
        cmn::FftConvolver conv;
        const std::vector<float> h { 0.5f };
        ASSERT_TRUE (conv.init (block, h.data(), h.size()));

        const auto x = noise (1000, 1);
        const auto y = runInBlocks (conv, x, { block });

        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR (y[i], 0.5f * x[i], 1.0e-6f) << "block " << block << " sample " << i;
    }
}

// One host block size with the sizes it must lead to. The segment is twice the partition, which
// leaves room for the linear convolution of one partition of input with one of impulse, and a real
// transform of that length has segment / 2 + 1 bins: 100 gives 128, 256 and 129.
struct PartitionCase
{
    int hostBlock;
    size_t partition, segment, bins;
};

class FftConvolverPartitions : public ::testing::TestWithParam<PartitionCase> {};

TEST_P (FftConvolverPartitions, PartitionLengthIsTheNextPowerOfTwoAndAtLeastSixteen)
{
    const auto c = GetParam();
    cmn::FftConvolver conv;
    const auto h = decayingImpulse (300, 2);
    ASSERT_TRUE (conv.init (c.hostBlock, h.data(), h.size()));

    EXPECT_EQ (conv.getPartitionLength(), c.partition);
    EXPECT_EQ (conv.getSegmentLength(), c.segment);
    EXPECT_EQ (conv.getFftSize(), c.segment);
    EXPECT_EQ (conv.getNumBins(), c.bins);
    // Rounds up, since a partly filled last partition still needs its own segment: 300 taps make 3
    // segments of 128, 5 of 64 or 19 of 16.
    EXPECT_EQ (conv.getNumSegments(), (h.size() + c.partition - 1) / c.partition);
}

INSTANTIATE_TEST_SUITE_P (Blocks, FftConvolverPartitions,
                          ::testing::Values (PartitionCase { 100, 128, 256, 129 },
                                             PartitionCase { 128, 128, 256, 129 },
                                             PartitionCase { 16, 16, 32, 17 },
                                             PartitionCase { 1, 16, 32, 17 },
                                             PartitionCase { 15, 16, 32, 17 },
                                             PartitionCase { 48, 64, 128, 65 }));

TEST (FftConvolver, QuietTailIsTrimmedBeforePartitioning)
{
    auto h = decayingImpulse (1000, 3);

    for (size_t i = 800; i < 1000; ++i)
        h[i] = (i % 2 == 0 ? 1.0f : -1.0f) * 0.9e-6f;

    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.init (256, h.data(), h.size()));
    EXPECT_EQ (conv.getNumSegments(), 4u); // 800 samples in partitions of 256

    // With partitions of 256 the count is 4 for both 800 and 1000 samples, so only the shorter
    // partition shows that the tail is gone.
    ASSERT_TRUE (conv.init (128, h.data(), h.size()));
    EXPECT_EQ (conv.getNumSegments(), 7u); // ceil (800 / 128), where 1000 samples would need 8

    // A sample of 1e-6 no longer counts as quiet. Only the quiet run at the very end is trimmed,
    // so samples 800 to 998 now stay inside the impulse and the count returns to ceil (1000 / 128)
    // = 8.
    h[999] = 1.0e-6f;
    ASSERT_TRUE (conv.init (128, h.data(), h.size()));
    EXPECT_EQ (conv.getNumSegments(), 8u);
}

struct ConvolverSplitCase
{
    const char* name;
    int hostBlock;
    std::vector<int> calls;
    size_t impulseLength;
};

class FftConvolverSplits : public ::testing::TestWithParam<ConvolverSplitCase> {};

TEST_P (FftConvolverSplits, MatchesDirectConvolution)
{
    const auto& c = GetParam();
    const auto h = decayingImpulse (c.impulseLength, 4);
    const auto x = noise (3000, 5);
    const auto expected = directConvolution (x, h);
    const auto tolerance = 1.0e-5 * peakOf (expected);

    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.init (c.hostBlock, h.data(), h.size()));
    const auto y = runInBlocks (conv, x, c.calls);

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], expected[i], tolerance) << "sample " << i;
}

// The cases put call boundaries in different places relative to the partitions. Calls of 700
// exceed the announced block of 64, so one call runs through several partitions. A host block of 4
// is raised to partitions of 16, where 257 taps fill 16 segments and leave a single tap for a
// 17th. The 37 taps of the last case do not fill even one partition.
INSTANTIATE_TEST_SUITE_P (Blocks, FftConvolverSplits,
    ::testing::Values (ConvolverSplitCase { "OneSample", 256, { 1 }, 1000 },
                       ConvolverSplitCase { "WholePartitions", 256, { 256 }, 1000 },
                       ConvolverSplitCase { "RandomSizes", 256, { 7, 256, 1, 100, 255, 31, 64 }, 1000 },
                       ConvolverSplitCase { "LongerThanPartition", 64, { 700, 3, 129 }, 1000 },
                       ConvolverSplitCase { "SmallHostBlock", 4, { 4, 1, 3 }, 257 },
                       ConvolverSplitCase { "ShortImpulse", 128, { 128 }, 37 }),
    [] (const auto& info) { return std::string (info.param.name); });

// Calls of 48 samples do not line up with partitions of 64: only every fourth call, at multiples
// of 192, ends on a partition boundary. The output must still agree with one call that covers all
// 1920 samples.
TEST (FftConvolver, BlocksOf48EqualOneLongCall)
{
    const auto h = decayingImpulse (500, 6);
    const auto x = noise (48 * 40, 7);

    cmn::FftConvolver inBlocks, whole;
    ASSERT_TRUE (inBlocks.init (48, h.data(), h.size()));
    ASSERT_TRUE (whole.init (48, h.data(), h.size()));
    EXPECT_EQ (inBlocks.getPartitionLength(), 64u);

    const auto a = runInBlocks (inBlocks, x, { 48 });
    const auto b = runInBlocks (whole, x, { static_cast<int> (x.size()) });

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (a[i], b[i], 1.0e-5f) << i;
}

TEST (FftConvolver, InPlaceEqualsSeparateBuffers)
{
    const auto h = decayingImpulse (700, 8);
    auto x = noise (2000, 9);

    cmn::FftConvolver separate, inPlace;
    ASSERT_TRUE (separate.init (100, h.data(), h.size()));
    ASSERT_TRUE (inPlace.init (100, h.data(), h.size()));

    // Has to run before the loop below, which overwrites x with its own output. The loop repeats
    // the same 100, 37 pattern, so the results can be compared exactly.
    const auto expected = runInBlocks (separate, x, { 100, 37 });

    for (size_t pos = 0, i = 0; pos < x.size(); ++i)
    {
        const auto n = std::min<size_t> (i % 2 == 0 ? 100 : 37, x.size() - pos);
        inPlace.process (x.data() + pos, x.data() + pos, static_cast<int> (n));
        pos += n;
    }

    EXPECT_EQ (x, expected);
}

// Three ways of having nothing to convolve: samples all under the quiet threshold, a host block of
// 0 and a length of 0. init returns false for each, and process then writes zeros and does not
// pass the input through.
TEST (FftConvolver, SilentOrEmptyImpulseAndZeroBlockGiveSilence)
{
    const std::vector<float> quiet (500, 0.9e-6f);
    const auto h = decayingImpulse (100, 10);
    const auto x = noise (300, 11);

    cmn::FftConvolver conv;
    EXPECT_FALSE (conv.init (64, quiet.data(), quiet.size()));
    EXPECT_EQ (conv.getNumSegments(), 0u);
    EXPECT_EQ (runInBlocks (conv, x, { 64 }), std::vector<float> (x.size(), 0.0f));

    EXPECT_FALSE (conv.init (0, h.data(), h.size()));
    EXPECT_FALSE (conv.isActive());
    EXPECT_FALSE (conv.init (64, h.data(), 0));
    EXPECT_EQ (runInBlocks (conv, x, { 64 }), std::vector<float> (x.size(), 0.0f));
}

TEST (FftConvolver, ResetEmptiesTheEngine)
{
    const auto h = decayingImpulse (400, 12);
    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.init (64, h.data(), h.size()));
    conv.reset();

    EXPECT_EQ (conv.getNumSegments(), 0u);
    EXPECT_EQ (conv.getPartitionLength(), 0u);
    EXPECT_EQ (conv.getFftSize(), 0u);

    const auto x = noise (100, 13);
    std::vector<float> y (100, 1.0f);
    conv.process (x.data(), y.data(), 100);
    EXPECT_EQ (y, std::vector<float> (100, 0.0f));
}

TEST (FftConvolver, EmptyCallChangesNothing)
{
    const auto h = decayingImpulse (300, 14);
    const auto x = noise (1000, 15);

    cmn::FftConvolver a, b;
    ASSERT_TRUE (a.init (64, h.data(), h.size()));
    ASSERT_TRUE (b.init (64, h.data(), h.size()));

    // The first 30 samples leave both engines part-way through a 64-sample partition, so the empty
    // call on b lands where a disturbed fill position or history would show up in the remaining
    // 970 samples.
    std::vector<float> ya (1000), yb (1000);
    a.process (x.data(), ya.data(), 30);
    b.process (x.data(), yb.data(), 30);
    float untouched = 7.0f;
    b.process (x.data(), &untouched, 0);
    a.process (x.data() + 30, ya.data() + 30, 970);
    b.process (x.data() + 30, yb.data() + 30, 970);

    EXPECT_EQ (untouched, 7.0f);
    EXPECT_EQ (ya, yb);
}

TEST (FftConvolver, ProcessingAllocatesNothingAndStaysFinite)
{
    const auto h = decayingImpulse (2000, 16);
    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.init (256, h.data(), h.size()));

    const std::vector<float> silence (256, 0.0f);
    std::vector<float> fullScale (256);

    for (size_t i = 0; i < fullScale.size(); ++i)
        fullScale[i] = i % 3 == 0 ? 1.0f : -1.0f;

    std::vector<float> y (256);
    qor::test::AllocationCounter counter;

    for (int i = 0; i < 20; ++i)
    {
        conv.process (silence.data(), y.data(), 256);

        for (auto v : y)
            ASSERT_EQ (v, 0.0f);
    }

    for (int i = 0; i < 20; ++i)
    {
        // The 13-sample calls shift later calls off the partition boundaries. They refresh only
        // the first 13 entries of y; the rest still hold the previous call's output.
        conv.process (fullScale.data(), y.data(), i % 2 == 0 ? 256 : 13);

        for (auto v : y)
            ASSERT_TRUE (std::isfinite (v));
    }

    EXPECT_EQ (counter.count(), 0);
}

TEST (FftConvolver, GainScalesEveryConvolvedSample)
{
    const auto h = decayingImpulse (200, 17);
    const auto x = noise (500, 18);

    cmn::FftConvolver plain, scaled;
    ASSERT_TRUE (plain.init (64, h.data(), h.size()));
    ASSERT_TRUE (scaled.init (64, h.data(), h.size()));
    scaled.setGain (0.25f);

    const auto a = runInBlocks (plain, x, { 64 });
    const auto b = runInBlocks (scaled, x, { 64 });

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ (b[i], a[i] * 0.25f) << i;
}

TEST (FftConvolver, PrepareAtTheImpulseRateConvolvesChannelZero)
{
    const auto h = decayingImpulse (600, 19);
    juce::AudioBuffer<float> stereo (2, 600);
    stereo.copyFrom (0, 0, h.data(), 600);
    stereo.clear (1, 0, 600);
    // Channel one holds a lone unit tap. Convolving with it by mistake would return x unchanged,
    // which is far from the noise reference.
    stereo.setSample (1, 0, 1.0f);

    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.setImpulse (stereo, 2, 44100.0));
    ASSERT_TRUE (conv.prepare (128, 44100.0));
    EXPECT_EQ (conv.getPreparedImpulse().getNumSamples(), 600);

    const auto x = noise (1000, 20);
    const auto expected = directConvolution (x, h);
    const auto y = runInBlocks (conv, x, { 128 });

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], expected[i], 1.0e-5 * peakOf (expected)) << i;
}

TEST (FftConvolver, MonoImpulseIsDuplicatedIntoChannelOne)
{
    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.setImpulse (bufferOf (decayingImpulse (100, 21)), 1, 44100.0));
    ASSERT_TRUE (conv.prepare (64, 44100.0));

    const auto& prepared = conv.getPreparedImpulse();
    ASSERT_EQ (prepared.getNumChannels(), 2);

    for (int i = 0; i < prepared.getNumSamples(); ++i)
        ASSERT_EQ (prepared.getSample (1, i), prepared.getSample (0, i));
}

TEST (FftConvolver, ImpulseAtAnotherRateIsResampledToTheProcessingRate)
{
    // A slow sine sampled at 48 kHz must come out as the same sine sampled at 44.1 kHz.
    std::vector<float> h (48000);

    for (size_t i = 0; i < h.size(); ++i)
        h[i] = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 50.0f * static_cast<float> (i) / 48000.0f);

    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.setImpulse (bufferOf (h), 1, 48000.0));
    ASSERT_TRUE (conv.prepare (256, 44100.0));

    const auto& prepared = conv.getPreparedImpulse();
    ASSERT_EQ (prepared.getNumSamples(), 44100);

    // The ends are left out because a resampler lacks neighbouring samples there. One period is
    // 882 samples and the step of 97 shares no factor with it, so the checks fall on different
    // phases of the sine.
    for (int i = 1000; i < 43000; i += 97)
    {
        const auto expected = 0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 50.0 * i / 44100.0);
        ASSERT_NEAR (prepared.getSample (0, i), expected, 0.01) << i;
    }
}

TEST (FftConvolver, PreparingTheSamePairAgainKeepsTheStream)
{
    const auto h = decayingImpulse (900, 22);
    const auto x = noise (2000, 23);

    cmn::FftConvolver reference, interrupted;

    for (auto* conv : { &reference, &interrupted })
    {
        ASSERT_TRUE (conv->setImpulse (bufferOf (h), 1, 44100.0));
        ASSERT_TRUE (conv->prepare (100, 44100.0));
    }

    std::vector<float> a (2000), b (2000);
    // 777 is 6 * 128 + 9, so the repeated prepare comes 9 samples into a partition. Rebuilding
    // there would drop the stored input and the ringing of earlier samples. The reference is split
    // at the same point, which allows an exact comparison.
    reference.process (x.data(), a.data(), 777);
    reference.process (x.data() + 777, a.data() + 777, 2000 - 777);
    interrupted.process (x.data(), b.data(), 777);
    EXPECT_TRUE (interrupted.prepare (100, 44100.0));
    interrupted.process (x.data() + 777, b.data() + 777, 2000 - 777);

    EXPECT_EQ (a, b);
}

// declaredChannels is the count passed to setImpulse and may disagree with the buffer's own
// channels. poisoned puts a NaN into the middle of channel 0.
struct RejectedImpulse
{
    const char* name;
    int channels;
    int declaredChannels;
    int frames;
    double rate;
    bool poisoned;
};

class FftConvolverRejects : public ::testing::TestWithParam<RejectedImpulse> {};

TEST_P (FftConvolverRejects, RefusedImpulseLeavesTheConvolverSilent)
{
    const auto& c = GetParam();
    juce::AudioBuffer<float> source (c.channels, c.frames);
    source.clear();
    // Without this tap the impulse would be silent, and prepare could fail for that reason alone.
    source.setSample (0, 0, 1.0f);

    if (c.poisoned)
        source.setSample (0, c.frames / 2, std::numeric_limits<float>::quiet_NaN());

    cmn::FftConvolver conv;
    EXPECT_FALSE (conv.setImpulse (source, c.declaredChannels, c.rate));
    EXPECT_EQ (conv.getImpulse().getNumSamples(), 0);
    EXPECT_FALSE (conv.prepare (64, 44100.0));
    EXPECT_FALSE (conv.isActive());

    const auto x = noise (200, 24);
    std::vector<float> y (200, 1.0f);
    conv.process (x.data(), y.data(), 200);
    EXPECT_EQ (y, std::vector<float> (200, 0.0f));
}

// The not-a-number rate needs its own case, because NaN compares false against both limits and
// slips through a check that only looks for values outside them.
INSTANTIATE_TEST_SUITE_P (Limits, FftConvolverRejects,
    ::testing::Values (RejectedImpulse { "RateTooLow", 1, 1, 100, 999.0, false },
                       RejectedImpulse { "RateTooHigh", 1, 1, 100, 768001.0, false },
                       RejectedImpulse { "RateNotANumber", 1, 1, 100, std::numeric_limits<double>::quiet_NaN(), false },
                       RejectedImpulse { "TooLong", 1, 1, 960001, 44100.0, false },
                       RejectedImpulse { "ThreeChannels", 3, 3, 100, 44100.0, false },
                       RejectedImpulse { "NoChannels", 1, 0, 100, 44100.0, false },
                       RejectedImpulse { "MoreChannelsThanGiven", 1, 2, 100, 44100.0, false },
                       RejectedImpulse { "NotFinite", 1, 1, 100, 44100.0, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (FftConvolver, ImpulseThatWouldResampleBeyondTheLimitIsRefused)
{
    juce::AudioBuffer<float> source (1, 500000);
    source.clear();
    source.setSample (0, 0, 1.0f);

    cmn::FftConvolver conv;
    // 500000 frames are accepted as they stand. The target rate is known only in prepare, where
    // doubling the rate doubles the length, so the refusal comes from there.
    ASSERT_TRUE (conv.setImpulse (source, 1, 22050.0)); // one million frames at 44.1 kHz
    EXPECT_FALSE (conv.prepare (64, 44100.0));
    EXPECT_FALSE (conv.isActive());
}

TEST (FftConvolver, LongestAcceptedImpulseIsPrepared)
{
    juce::AudioBuffer<float> source (1, cmn::FftConvolver::maxImpulseFrames);
    source.clear();
    // The only tap sits in the last frame, so trimming the quiet tail removes nothing and the
    // segment count reflects the full length.
    source.setSample (0, cmn::FftConvolver::maxImpulseFrames - 1, 0.5f);

    cmn::FftConvolver conv;
    ASSERT_TRUE (conv.setImpulse (source, 1, 44100.0));
    ASSERT_TRUE (conv.prepare (1024, 44100.0));
    EXPECT_EQ (conv.getNumSegments(), (size_t (cmn::FftConvolver::maxImpulseFrames) + 1023) / 1024);
}
} // namespace

/*
 * Checks the resampler by comparing its output with a slow, plainly written model and by probing
 * its filter state and ring size directly. Seeded noise goes through a memory source into the
 * resampler, and a helper pulls the result out in fixed or random blocks. The model takes its
 * coefficients from the resampler's own design function, so a separate test measures those
 * coefficients against the wanted cutoff. Further tests cover a ratio of exactly 1, negative
 * ratios, tiny signals, and blocks larger than the prepared size on either kind of consumer
 * thread.
 */
#include "transport/player/AudioDataResampler.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>

namespace
{
using cmn::AudioDataConsumer;
using cmn::AudioDataResampler;

/** Seeded noise, different in each channel. */
juce::AudioBuffer<float> makeNoise (int channels, int n, unsigned seed)
{
    juce::AudioBuffer<float> b (channels, n);
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> d (-0.9f, 0.9f);
    // One generator fills channel 0 completely before channel 1, so a different length also
    // changes every sample of channel 1, not just its tail.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < n; ++i)
            b.setSample (ch, i, d (random));
    return b;
}

/** Plays a whole input through a resampler in blocks whose sizes next() chooses. */
juce::AudioBuffer<float> render (AudioDataResampler& resampler, int channels, int outputLength,
                                 const std::function<int()>& next)
{
    juce::AudioBuffer<float> out (channels, outputLength);
    out.clear();
    for (int done = 0; done < outputLength;)
    {
        // The last block is cut to what remains, so next() may overshoot. It must return at least
        // 1, because a zero would leave done where it is and the loop would never end.
        const int n = juce::jmin (next(), outputLength - done);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, done, n));
        done += n;
    }
    return out;
}

/** One channel's low-pass, straight from its coefficients, stored as float as the ring is. */
void referenceFilter (std::vector<float>& x, const AudioDataResampler::Coefficients& c)
{
    // The history stays in double and only the stored sample is rounded to float. Feeding the
    // rounded values back would drift away from the resampler.
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (auto& v : x)
    {
        const double in = v;
        double y = c.b0 * in + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
        // The flush comes before y enters the history, so a decaying tail ends in exact zeros
        // instead of feeding ever smaller values back through a1 and a2.
        if (std::abs (y) <= 1.0e-8)
            y = 0.0;
        // The older value has to move first; setting x1 before x2 would put the current input in
        // both.
        x2 = x1;
        x1 = in;
        y2 = y1;
        y1 = y;
        v = (float) y;
    }
}

/** The resampler's output for one channel without rings or blocks: filter the input when the
    rate goes down, interpolate linearly, filter the output when it goes up. */
std::vector<float> referenceResample (const float* input, int inputLength, double ratio, int outputLength)
{
    std::vector<float> x (input, input + inputLength);
    const auto c = AudioDataResampler::designLowPass (ratio);
    // Ratios from 0.9999 to 1.0001 meet neither this condition nor the one after the
    // interpolation, so they are interpolated without any filtering.
    if (ratio > 1.0001)
        referenceFilter (x, c);
    std::vector<float> y ((size_t) outputLength);
    int pos = 0;
    double offset = 0;
    for (auto& v : y)
    {
        const auto alpha = (float) offset;
        // Reads one sample beyond pos, so the input must be longer than the last position reached.
        v = x[(size_t) pos] + alpha * (x[(size_t) pos + 1] - x[(size_t) pos]);
        offset += ratio;
        // A loop rather than a single test, since ratios of 2 and above skip whole samples. At 2.0
        // each output moves pos by 2 and offset returns to 0; at 0.5 pos moves on every second
        // output, and the ones between are midpoints.
        while (offset >= 1.0)
        {
            ++pos;
            offset -= 1.0;
        }
    }
    if (ratio < 0.9999)
        referenceFilter (y, c);
    return y;
}

// Evaluates the transfer function on the unit circle. The frequency is in cycles per sample, so
// 0.5 is the highest meaningful value, and z here stands for the one-sample delay.
double magnitudeAt (const AudioDataResampler::Coefficients& c, double normalisedFrequency)
{
    const auto z = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * normalisedFrequency);
    return std::abs ((c.b0 + c.b1 * z + c.b2 * z * z) / (1.0 + c.a1 * z + c.a2 * z * z));
}

struct RatioCase
{
    double trackRate;
    double deviceRate;
};

class AudioDataResamplerRatios : public ::testing::TestWithParam<RatioCase>
{
};

// The low-pass passes DC and is 3 dB down at half the lower rate, measured on the rate it runs
// at: the track's when the rate goes down, the device's when it goes up.
TEST_P (AudioDataResamplerRatios, LowPassCutsAtHalfTheLowerRate)
{
    const auto c = GetParam();
    const double ratio = c.trackRate / c.deviceRate;
    const auto coefficients = AudioDataResampler::designLowPass (ratio);
    const double filterRate = ratio > 1 ? c.trackRate : c.deviceRate;
    const double cutoff = 0.5 * juce::jmin (c.trackRate, c.deviceRate);

    EXPECT_NEAR (magnitudeAt (coefficients, 0.0), 1.0, 1e-12);
    EXPECT_NEAR (magnitudeAt (coefficients, cutoff / filterRate), std::sqrt (0.5), 1e-9);
    // The probe is capped at 0.5 because the response mirrors above it. For 48000 to 44100 the
    // cutoff is 22050 / 48000 = 0.459, and 1.5 times that would be 0.689; for 88200 to 44100 it is
    // 0.25 and the probe sits at 0.375.
    EXPECT_LT (magnitudeAt (coefficients, juce::jmin (0.5, 1.5 * cutoff / filterRate)), std::sqrt (0.5));
}

// Filtered before or after the interpolation as the rate goes down or up: the output matches a
// plain reference sample for sample, in one block size and in random ones (1 to 4096).
TEST_P (AudioDataResamplerRatios, OutputMatchesTheReferenceInAnyBlockSizes)
{
    const auto c = GetParam();
    const double ratio = c.trackRate / c.deviceRate;
    const int outputLength = 20000;
    // The spare 8192 samples keep the model's look-ahead inside the input and leave the resampler
    // real samples to read ahead.
    const int inputLength = (int) (outputLength * ratio) + 8192;
    const auto input = makeNoise (2, inputLength, 17);

    std::vector<std::vector<float>> expected;
    for (int ch = 0; ch < 2; ++ch)
        expected.push_back (referenceResample (input.getReadPointer (ch), inputLength, ratio, outputLength));

    for (const bool randomBlocks : { false, true })
    {
        juce::AudioBuffer<float> copy (input);
        // With false the source refers to the buffer's memory instead of copying it, so the buffer
        // has to outlive the source.
        juce::MemoryAudioSource source (copy, false);
        AudioDataResampler resampler (&source, 2);
        resampler.setConsumer (AudioDataConsumer::DataThread);
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (512, c.deviceRate);

        // Reseeded for each pass, so a failure with random blocks repeats with the same sizes.
        std::mt19937 random (23);
        const auto out = render (resampler, 2, outputLength, [&]
        { return randomBlocks ? std::uniform_int_distribution<int> (1, 4096) (random) : 512; });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < outputLength; ++i)
                ASSERT_NEAR (out.getSample (ch, i), expected[(size_t) ch][(size_t) i], 1e-6f)
                    << "channel " << ch << " sample " << i << (randomBlocks ? " (random blocks)" : "");
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, AudioDataResamplerRatios,
                          ::testing::Values (RatioCase { 48000.0, 44100.0 }, RatioCase { 44100.0, 48000.0 },
                                             RatioCase { 22050.0, 44100.0 }, RatioCase { 88200.0, 44100.0 }));

TEST (AudioDataResampler, UnityRatioPassesTheInputAndKeepsTheFilterPrimed)
{
    const auto input = makeNoise (2, 30000, 5);
    juce::AudioBuffer<float> copy (input);
    juce::MemoryAudioSource source (copy, false);
    AudioDataResampler resampler (&source, 2);
    resampler.prepareToPlay (512, 44100.0);

    int total = 0;
    // The single-sample blocks matter most: there the older history value must come from the
    // previous block, not from the current one.
    for (const int n : { 1, 1, 512, 1, 2, 300, 512, 77, 1 })
    {
        juce::AudioBuffer<float> out (2, n);
        resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, total + i));
            // At unity the output equals the input, so both halves of the history must hold the
            // latest input samples. A filter switched on by a later ratio change then continues
            // from the signal instead of from zeros.
            const auto& s = resampler.getFilterState (ch);
            EXPECT_EQ (s.x1, input.getSample (ch, total + n - 1));
            EXPECT_EQ (s.y1, s.x1);
            // After the first one-sample block no second-to-last input exists yet.
            if (total + n >= 2)
            {
                EXPECT_EQ (s.x2, input.getSample (ch, total + n - 2)) << "after a block of " << n;
                EXPECT_EQ (s.y2, s.x2);
            }
        }
        total += n;
    }
}

TEST (AudioDataResampler, NegativeRatioIsZeroAndTinyOutputsAreZero)
{
    juce::AudioBuffer<float> quiet (1, 8192);
    // 5.0e-9 lies below the 1.0e-8 flush threshold, so the filtered output must be exactly zero,
    // while the unfiltered path has to pass it unchanged.
    juce::FloatVectorOperations::fill (quiet.getWritePointer (0), 5.0e-9f, 8192);
    juce::MemoryAudioSource source (quiet, false);
    AudioDataResampler resampler (&source, 1);

    resampler.setResamplingRatio (-2.0);
    EXPECT_EQ (resampler.getResamplingRatio(), 0.0);

    resampler.setResamplingRatio (0.5);
    resampler.prepareToPlay (256, 44100.0);
    juce::AudioBuffer<float> out (1, 256);
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (out.getSample (0, i), 0.0f) << i;

    resampler.setResamplingRatio (1.0);
    resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (out));
    EXPECT_EQ (out.getSample (0, 100), 5.0e-9f) << "unfiltered at 1.0";
}

class AudioDataResamplerGrowth : public ::testing::TestWithParam<double>
{
};

// A block larger than prepared for grows the ring once for the data thread; the audio thread
// works it in pieces without allocating, and hears the same.
TEST_P (AudioDataResamplerGrowth, LargeBlockGrowsOnlyForTheDataThread)
{
    const double ratio = GetParam();
    const auto input = makeNoise (2, 40000, 31);
    juce::AudioBuffer<float> outputs[2];

    for (const auto consumer : { AudioDataConsumer::DataThread, AudioDataConsumer::AudioThread })
    {
        juce::AudioBuffer<float> copy (input);
        juce::MemoryAudioSource source (copy, false);
        AudioDataResampler resampler (&source, 2);
        resampler.setConsumer (consumer);
        resampler.setResamplingRatio (ratio);
        resampler.prepareToPlay (512, 44100.0);
        const int preparedSize = resampler.getBufferSize();
        // For example, 512 samples at ratio 2.0 give 1024 + 32 = 1056.
        EXPECT_EQ (preparedSize, juce::roundToInt (512 * ratio) + 32);

        auto& out = outputs[consumer == AudioDataConsumer::AudioThread ? 1 : 0];
        // Sized before the counter exists, so the test's own allocation isn't counted.
        out.setSize (2, 3 * 4096);
        for (int b = 0; b < 3; ++b)
        {
            const qor::test::AllocationCounter allocations;
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (&out, b * 4096, 4096));
            if (consumer == AudioDataConsumer::AudioThread)
            {
                EXPECT_EQ (allocations.count(), 0);
            }
            // Checked after each of the blocks: the data thread's ring must reach its final size
            // on the first one and then stay, at ratio 2.0 8192 + 35 = 8227, while the audio
            // thread's keeps 1056.
            const int expectedSize =
                consumer == AudioDataConsumer::AudioThread ? preparedSize : juce::roundToInt (4096 * ratio) + 35;
            EXPECT_EQ (resampler.getBufferSize(), expectedSize) << "after block " << b;
        }
    }

    // Exact equality, since splitting a block into pieces must not change the arithmetic.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < outputs[0].getNumSamples(); ++i)
            ASSERT_EQ (outputs[1].getSample (ch, i), outputs[0].getSample (ch, i)) << "channel " << ch << " sample " << i;
}

INSTANTIATE_TEST_SUITE_P (Ratios, AudioDataResamplerGrowth, ::testing::Values (48000.0 / 44100.0, 0.5, 1.0, 2.0));
} // namespace

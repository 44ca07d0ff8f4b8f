/*
 * Tests sample rate conversion at three levels: AccuracyResampler, driven with a ratio on each
 * call; FastResampler, whose caller sets buffer pointers and counts that process then uses up; and
 * ChannelResampler, which takes device blocks to an internal rate and back. The shared concern is
 * continuity. Input that a call cannot use must be carried over and not dropped, so ramps and
 * sines are pushed through in blocks and searched for steps. Preparing or reserving comes first,
 * since processing may not allocate.
 */
#include "common/dsp/AccuracyResampler.h"
#include "common/dsp/ChannelResampler.h"
#include "common/dsp/FastResampler.h"
#include "tests/common/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
// libsamplerate's own error numbers.
constexpr int badConverter = 10;
constexpr int badRatio = 6;

TEST (AccuracyResampler, NullPointersChangeNothingIncludingTheError)
{
    cmn::AccuracyResampler r (cmn::AccuracyResampler::linear);
    std::vector<float> in (64, 0.5f), out (64, 7.0f);

    // Puts a known error in place, which the null calls below must leave standing.
    r.process (in.data(), out.data(), 64, 64, 1000.0); // outside 1/256..256
    ASSERT_EQ (r.getError(), badRatio);

    // The ratio of 1 is valid, so a call that got past the null check would replace the stored
    // error.
    r.process (nullptr, out.data(), 64, 64, 1.0);
    r.process (in.data(), nullptr, 64, 64, 1.0);
    EXPECT_EQ (r.getError(), badRatio);
    EXPECT_EQ (out, std::vector<float> (64, 7.0f));
}

TEST (AccuracyResampler, UnknownConverterTypeKeepsItsError)
{
    cmn::AccuracyResampler r (77);
    EXPECT_EQ (r.getError(), badConverter);
    std::vector<float> in (8, 0.5f), out (8, 0.0f);
    // With no converter behind it, processing must neither crash nor clear the error.
    r.process (in.data(), out.data(), 8, 8, 1.0);
    EXPECT_NE (r.getError(), 0);
}

TEST (AccuracyResampler, InputTheConverterLeavesIsCarriedIntoTheNextCall)
{
    // A primed 8x downsampler, fed a ramp in uneven chunks, must consume every input sample: the
    // output then follows the ramp with no step anywhere.
    cmn::AccuracyResampler down (cmn::AccuracyResampler::sincFastest);
    std::vector<float> silence (8, 0.0f), sink (8);
    // The converter holds back output until its filter has enough input. Silence goes in at eight
    // samples per requested frame until one frame comes out; the limit of 100 passes ends the loop
    // if none ever does.
    for (int pass = 0; pass < 100 && down.getFramesGenerated() != 1; ++pass)
        down.process (silence.data(), sink.data(), 8, 1, 0.125);

    const int total = 60000;
    std::vector<float> ramp ((size_t) total * 8);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / (float) ramp.size();

    std::vector<float> out ((size_t) total);
    const auto sizes = qor::test::randomSplit (total, 4096, 9);
    // Reserves for the largest chunk, 4096 output frames at eight input samples each, before
    // counting starts.
    down.reserve (4096 * 8);
    int done = 0;
    qor::test::AllocationCounter counter;
    for (int n : sizes)
    {
        down.process (ramp.data() + done * 8, out.data() + done, n * 8, n, 0.125);
        ASSERT_EQ (down.getFramesGenerated(), n);
        // The carry has to stay small. A backlog growing from call to call would mean added delay
        // and, in time, an allocation.
        ASSERT_LE (down.getCarriedFrames(), 64);
        done += n;
    }
    EXPECT_EQ (counter.count(), 0);
    // One output frame covers eight input samples, so the output rises by 8 / 480000 per frame. A
    // lost or repeated input sample would change that slope by an eighth, far beyond the 1 %
    // allowed.
    const float step = 8.0f / (float) ramp.size();
    // The first 200 frames are skipped because the filter still mixes the priming silence with the
    // ramp there.
    for (int i = 200; i < total; ++i)
        ASSERT_NEAR (out[(size_t) i] - out[(size_t) i - 1], step, step * 0.01f) << i;
}

TEST (AccuracyResampler, LeftoverInputIsNeverDropped)
{
    // Far more input than the requested output needs: the converter cannot take it all, and what
    // it leaves must lead the later calls, so the output keeps following the ramp without a step.
    cmn::AccuracyResampler down (cmn::AccuracyResampler::sincFastest);
    // The first call offers 100000 samples but asks for 100 frames, which need only about 800.
    // Each later call brings 4096 samples and asks for 512 frames, which use 4096, so the backlog
    // stays about level for all 20 calls.
    const int first = 100000, chunk = 4096, calls = 20;
    std::vector<float> ramp ((size_t) (first + chunk * calls));
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float) i / (float) ramp.size();
    // The space must hold the backlog and a new chunk together, 104096 samples at most.
    down.reserve (first + chunk);

    std::vector<float> out ((size_t) (100 + chunk / 8 * calls));
    down.process (ramp.data(), out.data(), first, 100, 0.125);
    ASSERT_GT (down.getCarriedFrames(), 0);
    // Output continues from the frames really generated, since an unprimed converter may deliver
    // fewer than the 100 asked for.
    int written = (int) down.getFramesGenerated();

    qor::test::AllocationCounter counter;
    for (int c = 0; c < calls; ++c)
    {
        down.process (ramp.data() + first + c * chunk, out.data() + written, chunk, chunk / 8, 0.125);
        ASSERT_EQ (down.getFramesGenerated(), chunk / 8);
        written += chunk / 8;
    }
    EXPECT_EQ (counter.count(), 0);

    const float step = 8.0f / (float) ramp.size();
    for (int i = 100; i < written; ++i)
        ASSERT_NEAR (out[(size_t) i] - out[(size_t) i - 1], step, step * 0.01f) << i;
}

TEST (FastResampler, HalfLengthOutsideEightToNinetySixLeavesNoFilter)
{
    // Each value lies one step outside the accepted range of 8 to 96.
    for (unsigned taps : { 7u, 97u })
    {
        cmn::FastResampler r (44100.0);
        EXPECT_FALSE (r.prepare (true, taps, 256, 48000.0));
        std::vector<float> in (256, 0.5f), out (512, 3.0f);
        r.inp_data = in.data();
        r.inp_count = 256;
        r.out_data = out.data();
        r.out_count = 512;
        // Without a filter process reports 1 and uses up nothing: the output count stays at 512
        // and the buffer keeps its 3.
        EXPECT_EQ (r.process(), 1);
        EXPECT_EQ (r.out_count, 512u);
        EXPECT_EQ (out, std::vector<float> (512, 3.0f));
    }
}

TEST (FastResampler, RefusesMoreThanSixteenTimesDown)
{
    cmn::FastResampler r (8000.0);
    // 192000 to 8000 Hz is a factor of 24, above the limit of 16.
    EXPECT_FALSE (r.prepare (true, 32, 256, 192000.0));
    EXPECT_FALSE (r.isReady());
}

// A pair of rates with the block length expected at the internal rate. For 48000 to 44100 and 256
// samples: 256 * 44100 / 48000 = 235.2, plus 0.5 is 235.7, rounded to 236.
struct RatePair
{
    double device, internal;
    int block;
    int count; // block length at the internal rate: block * internal / device + 0.5, rounded
};

TEST (FastResampler, PrimedResamplerYieldsAFullBlockFromTheFirstCall)
{
    for (const auto p : { RatePair { 48000, 44100, 256, 236 }, RatePair { 44100, 96000, 512, 1115 },
                          RatePair { 96000, 44100, 64, 30 } })
    {
        for (bool towardsInternal : { true, false })
        {
            cmn::FastResampler r (p.internal);
            ASSERT_TRUE (r.prepare (towardsInternal, 32, p.block, p.device));
            const int count = p.count;
            const int inLength = towardsInternal ? p.block : count;
            const int outLength = towardsInternal ? count : p.block;
            std::vector<float> in ((size_t) inLength, 0.25f), out ((size_t) outLength + 8);
            r.inp_data = in.data();
            r.inp_count = (unsigned) inLength;
            r.out_data = out.data();
            r.out_count = (unsigned) outLength;
            // This is the first call after prepare. An unprimed filter would spend part of this
            // input on filling itself and come up short.
            EXPECT_EQ (r.process(), 0);
            // The internal block length is rounded up: towards the internal rate the whole device
            // block is taken (one internal sample less than asked may come out); towards the device
            // the whole device block is written (one internal sample may be left over).
            if (towardsInternal)
            {
                EXPECT_EQ (r.inp_count, 0u) << p.device << " -> " << p.internal;
                EXPECT_LE (r.out_count, 1u) << p.device << " -> " << p.internal;
            }
            else
            {
                EXPECT_EQ (r.out_count, 0u) << p.device << " -> " << p.internal;
                EXPECT_LE (r.inp_count, 1u) << p.device << " -> " << p.internal;
            }
        }
    }
}

// Rates and block length with the expected outcome. The active flag tells whether the rates differ
// enough to need conversion: 44100 against 44100.3 counts as equal, and the block keeps its
// length.
struct ChannelCase
{
    double internal, device;
    int block;
    bool active;
    int internalBlock;
};

TEST (ChannelResampler, InternalBlockSizesFollowTheRates)
{
    for (const auto c : { ChannelCase { 96000, 44100, 512, true, 1115 }, ChannelCase { 44100, 48000, 256, true, 236 },
                          ChannelCase { 44100, 44100.3, 512, false, 512 }, ChannelCase { 44100, 96000, 480, true, 221 },
                          ChannelCase { 88200, 44100, 256, true, 512 } }) // 512.5 ties to even
    {
        cmn::ChannelResampler r (c.internal, 32);
        EXPECT_TRUE (r.prepare (c.block, c.device));
        EXPECT_EQ (r.isActive(), c.active) << c.device;
        EXPECT_EQ (r.getInternalBlockSize(), c.internalBlock) << c.device;
        if (c.active)
        {
            // The buffer has room for two internal blocks, which leaves space for samples carried
            // over between calls.
            EXPECT_EQ (r.getInternalBufferSize(), 2 * c.internalBlock) << c.device;
        }
    }
}

TEST (ChannelResampler, ImpossibleRatesAreReportedAsFailure)
{
    cmn::ChannelResampler r (8000.0, 32);
    EXPECT_FALSE (r.prepare (256, 192000.0));
    std::vector<float> block (256, 0.5f);
    // After a failed prepare, zero frames tell the caller that there is nothing to process.
    EXPECT_EQ (r.processToInternal (block.data(), 256), 0);
}

// 48 kHz -> 44.1 kHz -> 48 kHz: every device block comes back whole, and a sine stays a clean sine
// (its second difference never exceeds what the sine itself allows, so no sample is lost or repeated).
TEST (ChannelResampler, SineRoundTripHasNoDiscontinuity)
{
    constexpr double deviceRate = 48000.0;
    constexpr int block = 256;
    constexpr float amplitude = 0.5f;
    constexpr double hz = 1000.0;
    cmn::ChannelResampler r (44100.0, 32);
    ASSERT_TRUE (r.prepare (block, deviceRate));

    const int numBlocks = 200;
    const auto sine = qor::test::makeSine (block * numBlocks, hz, deviceRate, amplitude);
    std::vector<float> out (sine.size(), 99.0f);
    std::vector<float> deviceBlock (block);

    qor::test::AllocationCounter counter;
    for (int b = 0; b < numBlocks; ++b)
    {
        std::copy (sine.begin() + b * block, sine.begin() + (b + 1) * block, deviceBlock.begin());
        const int m = r.processToInternal (deviceBlock.data(), block);
        // 256 device samples are 235.2 internal ones, so the blocks alternate between 235 and 236
        // to keep the average right.
        ASSERT_GE (m, 235);
        ASSERT_LE (m, 236);
        // Overwrites the input with 99, so a sample that processToDevice fails to write stands out
        // as a huge jump.
        std::fill (deviceBlock.begin(), deviceBlock.end(), 99.0f);
        // Passes on the count that really came out, not the nominal 236; otherwise stale samples
        // would enter the signal.
        r.processToDevice (deviceBlock.data(), block, m);
        ASSERT_EQ (r.getToDevice().out_count, 0u) << "block " << b;
        std::copy (deviceBlock.begin(), deviceBlock.end(), out.begin() + b * block);
    }
    EXPECT_EQ (counter.count(), 0);

    const double w = 2.0 * M_PI * hz / deviceRate;
    // The second difference of a sine is at most amplitude * w * w, here about 0.0086, and with
    // the margins the limit is about 0.010. A repeated sample near a zero crossing would cause a
    // jump of about 0.065.
    const float curvatureLimit = (float) (amplitude * w * w) * 1.05f + 1e-3f;
    // Leaves out the first four blocks, where the filters are still filling.
    const size_t settled = 4 * block;
    float worst = 0.0f;
    for (size_t i = settled; i + 1 < out.size(); ++i)
        worst = std::max (worst, std::abs (out[i + 1] - 2.0f * out[i] + out[i - 1]));
    EXPECT_LT (worst, curvatureLimit);

    // Smoothness alone would also accept silence, so the level of the sine is checked too.
    const double level = qor::test::amplitudeAt (out.data() + settled, (int) (out.size() - settled), hz, deviceRate);
    EXPECT_NEAR (level, amplitude, 0.01);
}
} // namespace

// After reset a resampler behaves exactly as one freshly prepared: what it was fed before (here
// loud noise) leaves no trace in either direction or in the carry, and reset allocates nothing.
TEST (ChannelResampler, ResetForgetsEverythingFedBefore)
{
    // Covers conversion in both senses: 48000 and 96000 Hz lie above the internal rate, 32000 Hz
    // below it.
    for (const double device : { 48000.0, 96000.0, 32000.0 })
    {
        const int block = 256;
        cmn::ChannelResampler used (44100.0, 32), fresh (44100.0, 32);
        ASSERT_TRUE (used.prepare (block, device));
        ASSERT_TRUE (fresh.prepare (block, device));

        juce::Random random (3);
        std::vector<float> io ((size_t) block);
        // Runs one block in place to the internal rate and back, handing the actual internal count
        // on to the return trip as the caller of both methods has to.
        auto roundTrip = [&] (cmn::ChannelResampler& r, std::vector<float>& samples)
        {
            const int m = r.processToInternal (samples.data(), block);
            auto* internal = r.getInternalBlock();
            for (int i = 0; i < m; ++i)
                internal[i] *= 0.5f; // something happens at the internal rate
            r.processToDevice (samples.data(), block, m);
        };
        for (int k = 0; k < 7; ++k)
        {
            for (auto& x : io)
                x = random.nextFloat() * 2.0f - 1.0f;
            roundTrip (used, io);
        }

        {
            // The inner scope limits the counting to reset itself.
            const qor::test::AllocationCounter counter;
            used.reset();
            EXPECT_EQ (counter.count(), 0);
        }

        // Runs on across the blocks, so both resamplers get one continuous sine.
        int t = 0;
        for (int k = 0; k < 10; ++k)
        {
            std::vector<float> a ((size_t) block), b ((size_t) block);
            for (int i = 0; i < block; ++i, ++t)
                a[(size_t) i] = b[(size_t) i] = (float) std::sin (0.05 * t);
            roundTrip (used, a);
            roundTrip (fresh, b);
            // Exact equality over ten blocks: leftover filter history would show in the first
            // block, a different carry or phase in a later one.
            ASSERT_EQ (a, b) << device << " block " << k;
        }
    }
}

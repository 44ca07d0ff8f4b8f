/*
 * Checks a stereo overdrive core through its integer parameters, its programs and the sound it
 * puts out. The tests build their own cores, set a program or single parameters, and then pass
 * noise, a sine or silence through process. Results are compared between cores that differ in one
 * setting or in how the audio reaches them, or are measured for level and spectrum. Parameters
 * persist between process calls, and loading a program overwrites them, so single values are set
 * after the program.
 */
#include "common/dsp/FilterOverdrive.h"
#include "tests/common/dsp/DspTestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace
{
using cmn::FilterOverdrive;
using qor::test::sr;

TEST (FilterOverdrive, NewCorePlaysProgramTwo)
{
    FilterOverdrive core (512, sr);
    EXPECT_EQ (core.getProgram(), 2);
    EXPECT_EQ (core.getParameter (FilterOverdrive::lowPassParam), 3134);
    EXPECT_EQ (core.getParameter (FilterOverdrive::highPassParam), 157);
    EXPECT_EQ (core.getParameter (FilterOverdrive::curveParam), 6);
    EXPECT_EQ (core.getParameter (FilterOverdrive::driveParam), 87);
    EXPECT_EQ (core.getParameter (FilterOverdrive::levelParam), 14);
    EXPECT_EQ (core.getParameter (FilterOverdrive::filtersFirstParam), 1);
    EXPECT_EQ (core.getParameter (FilterOverdrive::stereoParam), 0);
    // The two cutoff parameters are plain hertz, so 3134 and 157 appear unchanged as filter
    // frequencies.
    EXPECT_FLOAT_EQ (core.getLowPass().getFrequency(), 3134.0f);
    EXPECT_FLOAT_EQ (core.getHighPass().getFrequency(), 157.0f);
    EXPECT_FLOAT_EQ (core.getOctaveLowPass().getFrequency(), 75.0f);
    EXPECT_FLOAT_EQ (core.getDcBlock().getFrequency(), 30.0f);
}

TEST (FilterOverdrive, ProgramIsAppliedOnceAndOutOfRangeIgnored)
{
    FilterOverdrive core (512, sr);
    core.setProgram (3);
    EXPECT_EQ (core.getParameter (FilterOverdrive::crossParam), 127);
    // The edited level shows whether the program is loaded again: 99 survives because selecting
    // the current program does nothing.
    core.setParameter (FilterOverdrive::levelParam, 99);
    core.setProgram (3);
    EXPECT_EQ (core.getParameter (FilterOverdrive::levelParam), 99);
    core.setProgram (6);
    core.setProgram (-1);
    EXPECT_EQ (core.getProgram(), 3);
    EXPECT_EQ (core.getParameter (FilterOverdrive::levelParam), 99);
    EXPECT_EQ (core.getParameter (11), 0);
    EXPECT_EQ (core.getParameter (13), 0);
}

TEST (FilterOverdrive, LowPassAboveTheLimitPassesTheSignal)
{
    FilterOverdrive core (512, sr);
    core.setParameter (FilterOverdrive::lowPassParam, 25040);
    EXPECT_TRUE (core.getLowPass().isAboveLimit());
    // A leading one and four zeros make the filter return its input unchanged.
    const cmn::CascadeFilter::Coefficients passThrough { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    EXPECT_EQ (core.getLowPass().getCoefficients(), passThrough);
}

// The balance is (64 + 0.5) / 127 = 0.50787. Left is scaled by twice that, 1.0157, and right by
// twice the remainder, 0.9843, so the middle value is not quite even.
TEST (FilterOverdrive, BalanceSixtyFourLeansSlightlyLeft)
{
    FilterOverdrive core (512, sr);
    core.setParameter (FilterOverdrive::balanceParam, 64);
    EXPECT_NEAR (2.0f * core.getBalance(), 1.0157f, 1e-4f);
    EXPECT_NEAR (2.0f * (1.0f - core.getBalance()), 0.9843f, 1e-4f);

    // Mono processing copies the left signal to the right before the balance: the two outputs
    // differ only by the balance factors (the output filters are linear and identical; their
    // rounding differs a little, far below the 3 % the balance makes).
    auto in = qor::test::makeNoise (512, 21, 0.3f);
    std::vector<float> left (512), right (512);
    core.process (in.data(), nullptr, left.data(), right.data(), 512);
    const double balance = 64.5 / 127.0;
    // Multiplying each side by the other's factor cancels the balance without a division, which
    // would be unusable for samples near zero. The added 1e-6 keeps the tolerance from shrinking
    // to nothing there.
    for (size_t i = 0; i < 512; ++i)
        EXPECT_NEAR (left[i] * (1.0 - balance), right[i] * balance, 1e-3 * std::abs (left[i]) + 1e-6) << i;
}

// A null right output selects mono output. With one channel there is nothing to cross over, so 0
// and 127 have to give identical samples; a new core for each value keeps filter state from
// carrying over.
TEST (FilterOverdrive, CrossHasNoEffectOnAMonoOutput)
{
    const auto in = qor::test::makeNoise (2048, 22, 0.5f);
    std::vector<std::vector<float>> outs;
    for (int cross : { 0, 127 })
    {
        FilterOverdrive core (2048, sr);
        core.setParameter (FilterOverdrive::crossParam, cross);
        std::vector<float> out (2048);
        core.process (in.data(), nullptr, out.data(), nullptr, 2048);
        outs.push_back (out);
    }
    EXPECT_EQ (outs[0], outs[1]);
}

TEST (FilterOverdrive, ResetGateZeroClearsAndOtherValuesOnlyStore)
{
    const auto noise = qor::test::makeNoise (1024, 23, 0.5f);
    FilterOverdrive cleared (1024, sr), stored (1024, sr);
    std::vector<float> out (1024);
    for (auto* core : { &cleared, &stored })
        core->process (noise.data(), nullptr, out.data(), nullptr, 1024);

    cleared.setParameter (FilterOverdrive::resetGateParam, 0);
    stored.setParameter (FilterOverdrive::resetGateParam, 5);
    EXPECT_EQ (stored.getParameter (FilterOverdrive::resetGateParam), 5);

    std::vector<float> a (1024), b (1024);
    const std::vector<float> silence (1024, 0.0f);
    cleared.process (silence.data(), nullptr, a.data(), nullptr, 1024);
    stored.process (silence.data(), nullptr, b.data(), nullptr, 1024);
    // The cleared core's filters start from rest, so its ring-out is weaker.
    EXPECT_LT (qor::test::maxAbs (a.data() + 100, 924), qor::test::maxAbs (b.data() + 100, 924));
}

TEST (FilterOverdrive, SubOctaveOfTwoHundredHertzIsAtOneHundred)
{
    FilterOverdrive core (4096, sr);
    core.setParameter (FilterOverdrive::octaveParam, 127); // output is the sub-octave voice only
    core.setParameter (FilterOverdrive::driveParam, 0);
    core.setParameter (FilterOverdrive::curveParam, 30); // no shaping
    core.setParameter (FilterOverdrive::lowPassParam, 20000);
    core.setParameter (FilterOverdrive::highPassParam, 20);

    const int n = 44100;
    const auto sine = qor::test::makeSine (n, 200.0, sr, 0.3f);
    std::vector<float> out ((size_t) n);
    // The core is built for 4096 frames, so the sine is fed in pieces, the last of which holds
    // 44100 - 10 * 4096 = 3140.
    for (int start = 0; start < n; start += 4096)
    {
        const int len = std::min (4096, n - start);
        core.process (sine.data() + start, nullptr, out.data() + start, nullptr, len);
    }
    // Leaves the start-up of the filters out of the measurement. In the rest, the halved frequency
    // has to stand more than a factor of 20, about 26 dB, above the original.
    const int settled = 8820;
    const double at100 = qor::test::amplitudeAt (out.data() + settled, n - settled, 100.0, sr);
    const double at200 = qor::test::amplitudeAt (out.data() + settled, n - settled, 200.0, sr);
    EXPECT_GT (at100, 1e-3);
    EXPECT_GT (at100, 20.0 * at200);
}

TEST (FilterOverdrive, NormalisedParametersRoundHalfToEven)
{
    FilterOverdrive core (512, sr);
    // Both values sit on a tie after scaling by 127. 63.5 goes up to 64 and 0.5 goes down to 0,
    // each to the even neighbour; rounding halves upward would give 1 for the second.
    core.setParameterNormalised (FilterOverdrive::levelParam, 63.5f / 127.0f);
    EXPECT_EQ (core.getParameter (FilterOverdrive::levelParam), 64);
    core.setParameterNormalised (FilterOverdrive::levelParam, 0.5f / 127.0f);
    EXPECT_EQ (core.getParameter (FilterOverdrive::levelParam), 0);
    // The parameter holds 3134, far above 127, and the normalised reading stops at 1.
    EXPECT_FLOAT_EQ (core.getParameterNormalised (FilterOverdrive::lowPassParam), 1.0f);
}

TEST (FilterOverdrive, MonoSourceModeFeedsTheLeftChannelToBothSides)
{
    const auto left = qor::test::makeNoise (256, 24, 0.5f);
    const auto right = qor::test::makeNoise (256, 25, 0.5f);

    FilterOverdrive viaBuffer (256, sr), viaPointers (256, sr);
    for (auto* core : { &viaBuffer, &viaPointers })
        core->setParameter (FilterOverdrive::stereoParam, 1);

    juce::AudioBuffer<float> buffer (2, 256);
    buffer.copyFrom (0, 0, left.data(), 256);
    buffer.copyFrom (1, 0, right.data(), 256);
    // The buffer is processed in place with 1 as the source mode. Its right channel holds
    // different noise, so reading it would break the match with the core that gets the left
    // samples on both inputs.
    viaBuffer.process (buffer, 1);

    std::vector<float> outL (256), outR (256);
    viaPointers.process (left.data(), left.data(), outL.data(), outR.data(), 256);
    for (int i = 0; i < 256; ++i)
    {
        EXPECT_EQ (buffer.getSample (0, i), outL[(size_t) i]) << i;
        EXPECT_EQ (buffer.getSample (1, i), outR[(size_t) i]) << i;
    }
}

struct Setting
{
    int program;
    int stereo;
    int octave;
};

// Covers programs 0 to 5 with stereo alternating off and on, and octave amounts from 0 up to 127.
constexpr Setting settings[] = { { 0, 0, 0 }, { 1, 1, 0 }, { 2, 0, 64 }, { 3, 1, 127 }, { 4, 0, 0 }, { 5, 1, 30 } };

// Loads the program first, because that writes parameters and could undo stereo and octave values
// set earlier. The returned pointer refers to the caller's core and hands over no ownership.
FilterOverdrive* configure (FilterOverdrive& core, const Setting& s)
{
    core.setProgram (s.program);
    core.setParameter (FilterOverdrive::stereoParam, s.stereo);
    core.setParameter (FilterOverdrive::octaveParam, s.octave);
    return &core;
}

TEST (FilterOverdrive, SplitBlocksEqualOneBlock)
{
    const int total = 20000;
    const auto inL = qor::test::makeNoise (total, 26, 0.7f);
    const auto inR = qor::test::makeNoise (total, 27, 0.7f);
    for (const auto& s : settings)
    {
        const float error = qor::test::stereoSplitError (inL, inR, 4096, 28, [&]
        {
            auto core = std::make_unique<FilterOverdrive> (4096, sr);
            configure (*core, s);
            core->reset(); // a frequency jump crossfades over exactly one block: start without one
            return core;
        });
        EXPECT_LT (error, 1e-4f) << "program " << s.program;
    }
}

TEST (FilterOverdrive, SilenceStaysSilentAndFullScaleStaysFinite)
{
    const int n = 4096;
    const auto loud = qor::test::makeNoise (n, 29, 1.0f);
    const std::vector<float> silence ((size_t) n, 0.0f);
    for (const auto& s : settings)
    {
        FilterOverdrive quiet (n, sr), noisy (n, sr);
        configure (quiet, s);
        configure (noisy, s);
        std::vector<float> l ((size_t) n), r ((size_t) n);
        quiet.process (silence.data(), silence.data(), l.data(), r.data(), n);
        EXPECT_LT (qor::test::maxAbs (l.data(), n), 1e-6f) << "program " << s.program;
        EXPECT_LT (qor::test::maxAbs (r.data(), n), 1e-6f) << "program " << s.program;

        // Drive and level go up after configure, since loading a program would replace them.
        noisy.setParameter (FilterOverdrive::driveParam, 127);
        noisy.setParameter (FilterOverdrive::levelParam, 127);
        noisy.process (loud.data(), loud.data(), l.data(), r.data(), n);
        EXPECT_TRUE (qor::test::allFinite (l.data(), n) && qor::test::allFinite (r.data(), n)) << "program " << s.program;
    }
}

TEST (FilterOverdrive, ProcessingUpToThePreparedSizeDoesNotAllocate)
{
    FilterOverdrive core (1024, sr);
    core.setParameter (FilterOverdrive::stereoParam, 1);
    core.setParameter (FilterOverdrive::octaveParam, 100);
    auto in = qor::test::makeNoise (1024, 30);
    std::vector<float> l (1024), r (1024);

    qor::test::AllocationCounter counter;
    for (int n : { 1024, 1, 77, 1024 })
    {
        // The cutoffs come to 20480, 20, 1540 and 20480, which makes for large moves. They are set
        // inside the counted region, so starting a crossfade must not allocate either.
        core.setParameter (FilterOverdrive::lowPassParam, n * 20); // crossfades large moves
        core.process (in.data(), in.data(), l.data(), r.data(), n);
    }
    EXPECT_EQ (counter.count(), 0);
}
} // namespace

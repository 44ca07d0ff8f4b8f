/*
 * Checks a real-input FFT through its wrapper FftImpl and its calculator PfFFT. A forward call
 * takes n samples and writes n / 2 + 1 bins into separate real and imaginary arrays, and inverse
 * turns those bins back into n samples. The parameterised tests run each property for 32, 64, 256
 * and 4096 points; the others follow what setSize does to the plan and the work vectors. setSize
 * has to come before a transform, since without a plan the output is zeros.
 */
#include "common/dsp/FftImpl.h"
#include "common/dsp/PfFFT.h"

#include "tests/common/dsp/TestSignals.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using qor::test::noise;

class FftSizes : public ::testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        n = GetParam();
        fft.setSize (n);
        // The bins start at 99 so that one which forward fails to write stands out.
        re.assign (n / 2 + 1, 99.0f);
        im.assign (n / 2 + 1, 99.0f);
    }

    size_t n = 0;
    cmn::FftImpl fft;
    std::vector<float> re, im;
};

TEST_P (FftSizes, ConstantInputHasOnlyADcBin)
{
    const float c = 0.75f;
    std::vector<float> x (n, c);
    fft.getCalc().forward (x.data(), re.data(), im.data());

    EXPECT_NEAR (re[0], static_cast<float> (n) * c, 1.0e-5f * n);

    for (size_t k = 0; k <= n / 2; ++k)
    {
        if (k > 0)
        {
            EXPECT_NEAR (re[k], 0.0f, 1.0e-5f * n) << k;
        }

        EXPECT_NEAR (im[k], 0.0f, 1.0e-5f * n) << k;
    }
}

TEST_P (FftSizes, AlternatingInputHasOnlyANyquistBin)
{
    std::vector<float> x (n);

    // This is a cosine at half the sample rate. It lines up with bin n / 2 on every sample, so
    // that bin sums to n and the others cancel.
    for (size_t i = 0; i < n; ++i)
        x[i] = i % 2 == 0 ? 1.0f : -1.0f;

    fft.getCalc().forward (x.data(), re.data(), im.data());

    EXPECT_NEAR (re[n / 2], static_cast<float> (n), 1.0e-5f * n);
    EXPECT_EQ (im[n / 2], 0.0f);

    for (size_t k = 0; k < n / 2; ++k)
    {
        EXPECT_NEAR (re[k], 0.0f, 1.0e-5f * n) << k;
        EXPECT_NEAR (im[k], 0.0f, 1.0e-5f * n) << k;
    }
}

TEST_P (FftSizes, ForwardMatchesADirectDftAndLeavesDcAndNyquistReal)
{
    const auto x = noise (n, 7);
    fft.getCalc().forward (x.data(), re.data(), im.data());

    EXPECT_EQ (im[0], 0.0f);
    EXPECT_EQ (im[n / 2], 0.0f);

    // A few bins against the definition, summed in double.
    for (size_t k : { size_t (0), size_t (1), n / 4, n / 2 - 1, n / 2 })
    {
        std::complex<double> sum;

        for (size_t t = 0; t < n; ++t)
            sum += static_cast<double> (x[t]) * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * double (k * t) / double (n));

        // The bins of a noise signal grow with the square root of n, and the allowed error grows
        // with them: about 5.7e-4 for 32 points and 6.4e-3 for 4096.
        const double tolerance = 1.0e-5 * std::sqrt (double (n)) * 10.0;
        EXPECT_NEAR (re[k], sum.real(), tolerance) << k;

        if (k != 0 && k != n / 2)
        {
            EXPECT_NEAR (im[k], sum.imag(), tolerance) << k;
        }
    }
}

TEST_P (FftSizes, RoundTripIsTimesNWithoutNormaliseAndIdentityWithIt)
{
    const auto x = noise (n, 11);
    fft.getCalc().forward (x.data(), re.data(), im.data());

    std::vector<float> raw (n), normalised (n);
    // The first inverse must leave re and im as they were, because the second reads the same bins.
    // Without normalising, the result is n times x; with it, that factor is divided out.
    fft.getCalc().inverse (re.data(), im.data(), raw.data(), false);
    fft.getCalc().inverse (re.data(), im.data(), normalised.data(), true);

    for (size_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR (raw[i], x[i] * static_cast<float> (n), 1.0e-5f * n) << i;
        EXPECT_NEAR (normalised[i], x[i], 1.0e-5f) << i;
    }
}

// The spectrum of a real signal has no imaginary part at bins 0 and n / 2. Values left there must
// not leak into the samples, hence the exact comparison.
TEST_P (FftSizes, InverseIgnoresTheImaginaryPartsOfDcAndNyquist)
{
    const auto x = noise (n, 13);
    fft.getCalc().forward (x.data(), re.data(), im.data());

    std::vector<float> plain (n), disturbed (n);
    fft.getCalc().inverse (re.data(), im.data(), plain.data(), true);
    im[0] = 123.0f;
    im[n / 2] = -55.0f;
    fft.getCalc().inverse (re.data(), im.data(), disturbed.data(), true);

    EXPECT_EQ (plain, disturbed);
}

INSTANTIATE_TEST_SUITE_P (PowersOfTwo, FftSizes, ::testing::Values (32, 64, 256, 4096));

TEST (FftImpl, StartsEmpty)
{
    cmn::FftImpl fft;
    EXPECT_EQ (fft.getSize(), 0u);
    EXPECT_EQ (fft.getNumBins(), 0u);
    EXPECT_TRUE (fft.getReal().empty());
    EXPECT_TRUE (fft.getImag().empty());
}

TEST (FftImpl, SettingTheSameSizeAgainKeepsPlanAndBuffers)
{
    cmn::FftImpl fft;
    fft.setSize (256);
    const auto* calc = dynamic_cast<cmn::PfFFT*> (&fft.getCalc());
    ASSERT_NE (calc, nullptr);
    ASSERT_TRUE (calc->hasPlan());
    const float* buffer = calc->getInputBuffer();

    qor::test::AllocationCounter counter;
    fft.setSize (256);
    EXPECT_EQ (counter.count(), 0);
    EXPECT_EQ (calc->getInputBuffer(), buffer);
    EXPECT_EQ (fft.getNumBins(), 129u);
    EXPECT_EQ (fft.getReal().size(), 256u);
}

TEST (FftImpl, SizeZeroReleasesEverything)
{
    cmn::FftImpl fft;
    fft.setSize (512);
    fft.setSize (0);

    const auto& calc = dynamic_cast<cmn::PfFFT&> (fft.getCalc());
    EXPECT_EQ (fft.getSize(), 0u);
    // The count follows n / 2 + 1 once a size has been set, so 0 gives 1 bin here, while a new
    // object reports 0.
    EXPECT_EQ (fft.getNumBins(), 1u);
    EXPECT_TRUE (fft.getReal().empty());
    EXPECT_TRUE (fft.getImag().empty());
    EXPECT_FALSE (calc.hasPlan());
    EXPECT_EQ (calc.getInputBuffer(), nullptr);
}

// Growing keeps the old values and fills the added part with zeros. Code that reuses these vectors
// after a size change has to clear them itself if it needs silence.
TEST (FftImpl, ResizingKeepsWorkVectorContents)
{
    cmn::FftImpl fft;
    fft.setSize (64);
    fft.getReal()[3] = 5.0f;
    fft.getImag()[63] = 2.0f;
    fft.setSize (128);

    EXPECT_EQ (fft.getReal()[3], 5.0f);
    EXPECT_EQ (fft.getImag()[63], 2.0f);
    EXPECT_EQ (fft.getReal()[100], 0.0f);
    EXPECT_EQ (fft.getNumBins(), 65u);
}

TEST (PfFFT, TransformsAllocateNothing)
{
    cmn::PfFFT fft;
    fft.setSize (1024);
    const auto x = noise (1024, 3);
    std::vector<float> re (513), im (513), y (1024);

    qor::test::AllocationCounter counter;
    fft.forward (x.data(), re.data(), im.data());
    fft.inverse (re.data(), im.data(), y.data(), true);
    EXPECT_EQ (counter.count(), 0);
}

// A size of 33 gets no plan. Both directions must then write zeros over the preset fives, in 33 /
// 2 + 1 = 17 bins and 33 samples.
TEST (PfFFT, WithoutAPlanOutputsZeros)
{
    cmn::PfFFT fft;
    fft.setSize (33);
    EXPECT_FALSE (fft.hasPlan());

    std::vector<float> x (33, 1.0f), re (17, 5.0f), im (17, 5.0f), y (33, 5.0f);
    fft.forward (x.data(), re.data(), im.data());
    fft.inverse (re.data(), im.data(), y.data(), true);

    EXPECT_EQ (re, std::vector<float> (17, 0.0f));
    EXPECT_EQ (im, std::vector<float> (17, 0.0f));
    EXPECT_EQ (y, std::vector<float> (33, 0.0f));
}
} // namespace

/*
 * Checks a buffer that keeps a complex spectrum as two separate float arrays, real and imaginary,
 * indexed by bin. fillRandom first gives the buffers content, so that zeroing, copying and
 * accumulating have old values to deal with. The multiply is compared with std::complex arithmetic
 * done in double.
 */
#include "common/dsp/SpectrumBuffer.h"

#include <gtest/gtest.h>

#include <complex>
#include <random>
#include <vector>

namespace
{
void fillRandom (cmn::SpectrumBuffer& s, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-1.0f, 1.0f);
    for (size_t k = 0; k < s.getSize(); ++k)
    {
        s.real()[k] = dist (rng);
        s.imag()[k] = dist (rng);
    }
}
} // namespace

TEST (SpectrumBuffer, ResizeZeroesBothHalvesAndClearEmptiesThem)
{
    cmn::SpectrumBuffer s;
    EXPECT_EQ (s.getSize(), 0u);
    ASSERT_TRUE (s.resize (33));
    fillRandom (s, 1);
    // Growing from 33 filled bins to 65 must also zero the 33 that held noise, not just the added
    // ones.
    ASSERT_TRUE (s.resize (65));
    EXPECT_EQ (s.getSize(), 65u);
    for (size_t k = 0; k < 65; ++k)
    {
        EXPECT_EQ (s.real()[k], 0.0f) << k;
        EXPECT_EQ (s.imag()[k], 0.0f) << k;
    }
    s.clear();
    EXPECT_EQ (s.getSize(), 0u);
}

TEST (SpectrumBuffer, CopyFromTakesTheOthersSizeAndBins)
{
    cmn::SpectrumBuffer source, copy;
    ASSERT_TRUE (source.resize (17));
    fillRandom (source, 2);
    // The copy starts smaller than the source, so copyFrom has to grow it from 4 bins to 17.
    ASSERT_TRUE (copy.resize (4));
    ASSERT_TRUE (copy.copyFrom (source));
    ASSERT_EQ (copy.getSize(), 17u);
    for (size_t k = 0; k < 17; ++k)
    {
        EXPECT_EQ (copy.real()[k], source.real()[k]) << k;
        EXPECT_EQ (copy.imag()[k], source.imag()[k]) << k;
    }
}

TEST (SpectrumBuffer, MultiplyAccumulateAddsTheComplexProductOfTheFirstBins)
{
    constexpr size_t size = 9, bins = 6;
    cmn::SpectrumBuffer acc, a, b;
    for (auto* s : { &acc, &a, &b })
        ASSERT_TRUE (s->resize (size));
    fillRandom (acc, 3);
    fillRandom (a, 4);
    fillRandom (b, 5);
    // Worked out before the call below, which overwrites acc. Bins 6 to 8 lie past the count and
    // must keep their old value.
    std::vector<std::complex<double>> expected;
    for (size_t k = 0; k < size; ++k)
    {
        std::complex<double> value (acc.real()[k], acc.imag()[k]);
        if (k < bins)
            value += std::complex<double> (a.real()[k], a.imag()[k]) * std::complex<double> (b.real()[k], b.imag()[k]);
        expected.push_back (value);
    }
    cmn::multiplyAccumulate (acc, a, b, bins);
    for (size_t k = 0; k < size; ++k)
    {
        EXPECT_NEAR (acc.real()[k], expected[k].real(), 1.0e-6) << k;
        EXPECT_NEAR (acc.imag()[k], expected[k].imag(), 1.0e-6) << k;
    }
}

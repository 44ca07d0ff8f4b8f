/*
 * Holds a spectrum as separate real and imaginary arrays that succeed or empty together, and
 * accumulates complex products of such spectra.
 */
#include "common/dsp/SpectrumBuffer.h"

namespace cmn
{
bool SpectrumBuffer::resize (size_t n) noexcept
{
    if (! re.resize (n) || ! im.resize (n))
    {
        // The real half may already have changed, so both are dropped.
        clear();
        return false;
    }

    size = n;
    return true;
}

void SpectrumBuffer::clear() noexcept
{
    re.clear();
    im.clear();
    size = 0;
}

void SpectrumBuffer::zero() noexcept
{
    re.zero();
    im.zero();
}

bool SpectrumBuffer::copyFrom (const SpectrumBuffer& other) noexcept
{
    if (! re.copyFrom (other.re) || ! im.copyFrom (other.im))
    {
        clear();
        return false;
    }

    size = other.size;
    return true;
}

void multiplyAccumulate (SpectrumBuffer& acc, const SpectrumBuffer& a, const SpectrumBuffer& b, size_t bins) noexcept
{
    // The __restrict pointers require that acc shares no memory with a or b.
    float* __restrict accRe = acc.real();
    float* __restrict accIm = acc.imag();
    const float* __restrict aRe = a.real();
    const float* __restrict aIm = a.imag();
    const float* __restrict bRe = b.real();
    const float* __restrict bIm = b.imag();

    // bins is unchecked: it must not exceed any buffer's size.
    for (size_t k = 0; k < bins; ++k)
    {
        // For example, (1 + 2i)(3 + 4i) adds 3 - 8 = -5 here and 4 + 6 = 10 below.
        accRe[k] += aRe[k] * bRe[k] - aIm[k] * bIm[k];
        accIm[k] += aRe[k] * bIm[k] + aIm[k] * bRe[k];
    }
}
} // namespace cmn

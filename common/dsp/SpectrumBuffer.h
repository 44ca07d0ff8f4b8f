#pragma once

#include "common/dsp/ConvolverBuffer.h"

namespace cmn
{
/** One split spectrum: real and imaginary parts of a number of bins, each an aligned array. */
class SpectrumBuffer
{
public:
    SpectrumBuffer() = default;

    /** Sizes both halves to n zeroed bins; false (and empty) when memory cannot be obtained. */
    bool resize (size_t n) noexcept;

    /** Releases both halves; size 0. */
    void clear() noexcept;

    /** Zeroes every bin without reallocating. */
    void zero() noexcept;

    /** Becomes a copy of other; false when memory cannot be obtained. */
    bool copyFrom (const SpectrumBuffer& other) noexcept;

    size_t getSize() const noexcept { return size; }

    float* real() noexcept { return re.getData(); }
    float* imag() noexcept { return im.getData(); }
    const float* real() const noexcept { return re.getData(); }
    const float* imag() const noexcept { return im.getData(); }

private:
    size_t size = 0;
    ConvolverBuffer<float> re;
    ConvolverBuffer<float> im;
};

/** acc += a * b over the first bins, complex, bin by bin (the partitioned convolvers' products). */
void multiplyAccumulate (SpectrumBuffer& acc, const SpectrumBuffer& a, const SpectrumBuffer& b, size_t bins) noexcept;
} // namespace cmn

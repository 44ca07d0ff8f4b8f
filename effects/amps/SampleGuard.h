#pragma once

#include <cmath>

namespace qor::SampleGuard
{
/** True when every one of the numSamples values is finite (no NaN, no infinity).  // [audio] */
inline bool allFinite (const float* data, int numSamples) noexcept
{
    // The sum of x - x is 0 for finite values and NaN as soon as one value is NaN or infinite;
    // one test per block instead of one branch per sample.
    float acc = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        acc += data[i] - data[i];
    return acc == 0.0f;
}

/** Zeroes numSamples values.  // [audio] */
inline void silence (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = 0.0f;
}
} // namespace qor::SampleGuard

/*
 * Wraps a pair of FFTW plans, one for each direction, that share a time buffer and an interleaved
 * spectrum buffer. setSize builds the buffers and plans, and forward and inverse then copy the
 * caller's data in, execute and copy the result out. Because both directions use the same buffers,
 * calls on one object must not overlap each other or a setSize.
 */
#include "common/dsp/PfFFT.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace cmn
{
namespace
{
// FFTW's planner is not thread-safe: plans are made and destroyed under one lock.
std::mutex& plannerMutex()
{
    // A function-local static is initialised once even if several threads arrive together, and all
    // instances share it.
    static std::mutex mutex;
    return mutex;
}

float* allocateZeroed (size_t numFloats)
{
    auto* data = static_cast<float*> (fftwf_malloc (numFloats * sizeof (float)));

    if (data != nullptr)
        std::fill (data, data + numFloats, 0.0f);

    return data;
}
} // namespace

PfFFT::~PfFFT()
{
    release();
}

void PfFFT::release() noexcept
{
    {
        const std::lock_guard<std::mutex> lock (plannerMutex());

        if (forwardPlan != nullptr)
            fftwf_destroy_plan (forwardPlan);

        if (inversePlan != nullptr)
            fftwf_destroy_plan (inversePlan);
    }

    // Clearing the pointers makes hasPlan false and lets release run again without freeing
    // anything twice.
    forwardPlan = nullptr;
    inversePlan = nullptr;
    fftwf_free (timeBuffer);
    fftwf_free (spectrumBuffer);
    timeBuffer = nullptr;
    spectrumBuffer = nullptr;
}

void PfFFT::setSize (size_t n)
{
    if (n == size)
        return;

    // The plans are bound to the old buffers, so both go before new ones are made.
    release();
    size = n;

    if (n == 0)
        return;

    timeBuffer = allocateZeroed (n);
    // A real transform of n samples has n/2 + 1 complex bins of two floats each: n = 8 needs 5
    // bins, or 10 floats.
    spectrumBuffer = allocateZeroed (2 * (n / 2 + 1));

    if (timeBuffer == nullptr || spectrumBuffer == nullptr || n % 2 != 0)
        return;

    auto* spectrum = reinterpret_cast<fftwf_complex*> (spectrumBuffer);
    const auto length = static_cast<int> (n);

    const std::lock_guard<std::mutex> lock (plannerMutex());
    forwardPlan = fftwf_plan_dft_r2c_1d (length, timeBuffer, spectrum, FFTW_ESTIMATE);
    inversePlan = fftwf_plan_dft_c2r_1d (length, spectrum, timeBuffer, FFTW_ESTIMATE);
}

void PfFFT::forward (const float* input, float* re, float* im) noexcept
{
    const auto half = size / 2;

    if (! hasPlan())
    {
        // The arrays must hold half + 1 values even here; at size 0 that is still one element
        // each.
        std::fill (re, re + half + 1, 0.0f);
        std::fill (im, im + half + 1, 0.0f);
        return;
    }

    std::memcpy (timeBuffer, input, size * sizeof (float));
    fftwf_execute (forwardPlan);

    for (size_t k = 0; k <= half; ++k)
    {
        re[k] = spectrumBuffer[2 * k];
        im[k] = spectrumBuffer[2 * k + 1];
    }

    // For real input of even length these two bins have no imaginary part, so they are set to
    // exact zeros.
    im[0] = 0.0f;
    im[half] = 0.0f;
}

void PfFFT::inverse (const float* re, const float* im, float* output, bool normalise) noexcept
{
    if (! hasPlan())
    {
        std::fill (output, output + size, 0.0f);
        return;
    }

    const auto half = size / 2;

    for (size_t k = 0; k < half; ++k)
    {
        spectrumBuffer[2 * k] = re[k];
        spectrumBuffer[2 * k + 1] = im[k];
    }

    // DC and Nyquist are real: their imaginary parts are never read.
    spectrumBuffer[1] = 0.0f;
    spectrumBuffer[2 * half] = re[half];
    spectrumBuffer[2 * half + 1] = 0.0f;

    // The complex-to-real plan overwrites its input; the spectrum buffer is refilled every call.
    fftwf_execute (inversePlan);

    if (normalise)
    {
        // FFTW leaves its transforms unscaled, so forward followed by inverse multiplies by size;
        // at size 8 each sample is scaled by 0.125 to undo it.
        const auto scale = 1.0f / static_cast<float> (size);

        for (size_t i = 0; i < size; ++i)
            output[i] = timeBuffer[i] * scale;
    }
    else
    {
        std::memcpy (output, timeBuffer, size * sizeof (float));
    }
}
} // namespace cmn

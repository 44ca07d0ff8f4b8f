#pragma once

#include "common/dsp/FftImpl.h"

struct fftwf_plan_s;

namespace cmn
{
/** The FFT back end: single-precision real transforms on FFTW plans.

    Plans are made with estimated (not measured) planning, so they are deterministic, on the
    back end's own aligned buffers; callers' arrays need no alignment because the data is copied
    in and out. Every even size from 2 upwards gets a plan; the sizes the system uses are powers
    of two. Without a plan (size 0 or odd) forward and inverse write zeros. */
class PfFFT final : public FftImpl::FFTCalc
{
public:
    PfFFT() = default;
    ~PfFFT() override;

    PfFFT (const PfFFT&) = delete;
    PfFFT& operator= (const PfFFT&) = delete;

    void setSize (size_t n) override;
    void forward (const float* input, float* re, float* im) noexcept override;
    void inverse (const float* re, const float* im, float* output, bool normalise) noexcept override;

    size_t getSize() const noexcept { return size; }
    bool hasPlan() const noexcept { return forwardPlan != nullptr && inversePlan != nullptr; }

    /** The aligned buffer that receives the caller's samples; stays the same while the size does. */
    const float* getInputBuffer() const noexcept { return timeBuffer; }

private:
    void release() noexcept;

    size_t size = 0;
    fftwf_plan_s* forwardPlan = nullptr;
    fftwf_plan_s* inversePlan = nullptr;
    float* timeBuffer = nullptr;     // n real samples, in for forward, out for inverse
    float* spectrumBuffer = nullptr; // n/2 + 1 interleaved complex bins
};
} // namespace cmn

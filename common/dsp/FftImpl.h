#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace cmn
{
/** Real-input FFT front end. A block of N real samples becomes a split spectrum of N/2 + 1 bins
    (re[k], im[k] of X[k] = sum x[n] e^(-2 pi i k n / N), unscaled) and back.

    The transform itself sits behind FFTCalc; callers use the back end directly, with their own
    arrays or with the front end's two work vectors (N floats each, of which a spectrum uses the
    first N/2 + 1). One instance serves one thread at a time: the back end's buffers are shared
    by all its calls. */
class FftImpl
{
public:
    /** The transform back end. */
    class FFTCalc
    {
    public:
        virtual ~FFTCalc() = default;

        /** Prepares for transforms of n real samples; the same n keeps plan and buffers. Allocates. */
        virtual void setSize (size_t n) = 0;

        /** n real samples to n/2 + 1 bins; im[0] and im[n/2] come out as exactly 0. No scaling. */
        virtual void forward (const float* input, float* re, float* im) noexcept = 0;

        /** n/2 + 1 bins to n real samples; im[0] and im[n/2] are ignored. Scaled by 1/n only when
            normalise is true, so forward then inverse gives n times the input without it. */
        virtual void inverse (const float* re, const float* im, float* output, bool normalise) noexcept = 0;
    };

    FftImpl();
    virtual ~FftImpl();

    FftImpl (const FftImpl&) = delete;
    FftImpl& operator= (const FftImpl&) = delete;

    /** Sets the transform length: sizes the back end, the bin count (n/2 + 1) and both work
        vectors (n floats; existing values kept). setSize (0) releases the back end's plan and
        buffers and empties the vectors. Allocates. */
    void setSize (size_t n);

    size_t getSize() const noexcept { return size; }
    size_t getNumBins() const noexcept { return numBins; }

    FFTCalc& getCalc() noexcept { return *calc; }

    std::vector<float>& getReal() noexcept { return real; }
    std::vector<float>& getImag() noexcept { return imag; }

private:
    std::unique_ptr<FFTCalc> calc;
    size_t size = 0;
    size_t numBins = 0;
    std::vector<float> real;
    std::vector<float> imag;
};
} // namespace cmn

#pragma once

#include <vector>

namespace cmn
{
/**
    Brings a high device rate down to the tuner's analysis rate: a linear-phase low-pass (a
    Blackman-windowed sinc) followed by keeping every d-th sample, d = 2 above 50 kHz and 4 above
    100 kHz, so the analysis always runs near 44.1 or 48 kHz and a frame's lags reach the lowest
    bass notes. The filter keeps its history from one call to the next, so consecutive frames form
    one continuous signal. Used by one thread at a time.
*/
class TunerDecimator
{
public:
    /** The decimation factor for a device rate: 1, 2 or 4. */
    static int factorForRate (double deviceRate) noexcept;

    /** Sets the factor for a device rate, designs the filter and sizes the buffers for calls of
        up to maxInput samples. Clears the history. Allocates. */
    void prepare (double deviceRate, int maxInput);

    /** Clears the filter history. */
    void reset() noexcept;

    int getFactor() const noexcept { return factor; }

    /** Filters numInput samples (a multiple of the factor, at most the prepared maximum) and writes
        numInput / factor samples to output. With factor 1 it copies. */
    void process (const float* input, int numInput, float* output) noexcept;

private:
    int factor = 1;
    std::vector<float> taps;
    std::vector<float> line; // the last taps - 1 inputs, then the current call's input
};
} // namespace cmn

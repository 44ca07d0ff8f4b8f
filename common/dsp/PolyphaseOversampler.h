#pragma once

#include <vector>

namespace cmn
{
/** Integer-factor oversampling through one fixed linear-phase FIR: a Kaiser-windowed sinc cut off
    at the base rate's Nyquist frequency, run as a polyphase interpolator on the way up and as a
    decimator on the way down.

    Every base-rate sample becomes exactly `factor` oversampled samples and every `factor`
    oversampled samples become exactly one base-rate sample, with histories that carry over
    between calls, so the output does not depend on how a stream is cut into blocks. The round
    trip delays by getLatency() base-rate samples. Histories start as silence.

    Not thread safe: one owner, one thread.
*/
class PolyphaseOversampler
{
public:
    /** Designs the filter (factor·(tapsPerPhase - 1) + 1 taps). Allocates: not [audio]. */
    PolyphaseOversampler (int factor, int tapsPerPhase);

    /** Turns n base-rate samples into factor·n oversampled ones. [audio] */
    void up (const float* in, float* out, int numSamples) noexcept;

    /** Turns factor·n oversampled samples into n base-rate ones. [audio] */
    void down (const float* in, float* out, int numSamples) noexcept;

    /** Clears both histories. [audio] */
    void reset() noexcept;

    int getFactor() const noexcept { return factor; }
    /** The round trip's delay in base-rate samples: tapsPerPhase - 1. */
    int getLatency() const noexcept { return latency; }

private:
    int factor;
    int taps;     // per phase
    int length;   // factor·taps slots, the prototype's last factor - 1 being zero
    int latency;
    std::vector<float> phases;       // phase p holds prototype taps p, p + factor, ... (scaled by factor)
    std::vector<float> prototype;    // taps for the decimator, gain 1
    std::vector<float> upHistory;    // 2·taps, newest first from upPos
    std::vector<float> downHistory;  // 2·length, newest first from downPos
    int upPos = 0, downPos = 0;
};
} // namespace cmn

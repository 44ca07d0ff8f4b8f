#pragma once

#include <vector>

namespace cmn
{
/**
    A fixed whole-sample delay per channel, used to keep a dry path in step with a processed path
    that has latency. The delay is set (and the memory allocated) in prepare; process never
    allocates and may work in place. A delay of 0 passes the samples through.
*/
class LatencyDelay
{
public:
    /** Sets the channel count and the delay, and clears the history. Allocates: not [audio]. */
    void prepare (int numChannels, int delaySamples);

    int getDelay() const noexcept { return delay; }

    /** Delays n samples of one channel; out may be in. A channel that was not prepared passes
        through. [audio] */
    void process (int channel, const float* in, float* out, int n) noexcept;

    /** Clears the history. [audio] */
    void reset() noexcept;

private:
    int delay = 0;
    std::vector<std::vector<float>> lines;
    std::vector<int> positions;
};
} // namespace cmn

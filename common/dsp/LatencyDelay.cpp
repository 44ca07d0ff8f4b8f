/*
 * Delays each channel through a ring buffer of exactly delay samples, whose saved position lets
 * blocks of differing lengths follow one another seamlessly; prepare must come first, or samples
 * pass straight through.
 */
#include "common/dsp/LatencyDelay.h"

#include <algorithm>
#include <cstring>

namespace cmn
{
void LatencyDelay::prepare (int numChannels, int delaySamples)
{
    delay = std::max (0, delaySamples);
    lines.assign ((size_t) std::max (0, numChannels), std::vector<float> ((size_t) delay, 0.0f));
    positions.assign (lines.size(), 0);
}

void LatencyDelay::process (int channel, const float* in, float* out, int n) noexcept
{
    if (n <= 0)
        return;
    if (delay == 0 || channel < 0 || channel >= (int) lines.size())
    {
        if (in != out)
            std::memmove (out, in, sizeof (float) * (size_t) n);
        return;
    }

    auto& line = lines[(size_t) channel];
    int pos = positions[(size_t) channel];
    for (int i = 0; i < n; ++i)
    {
        const float x = in[i];
        // Reading before writing yields the sample from delay steps ago, and x was saved first
        // because out may be in. With a delay of 3, input 1 2 3 4 gives 0 0 0 1.
        out[i] = line[(size_t) pos];
        line[(size_t) pos] = x;
        if (++pos == delay)
            pos = 0;
    }
    positions[(size_t) channel] = pos;
}

void LatencyDelay::reset() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    std::fill (positions.begin(), positions.end(), 0);
}
} // namespace cmn

/*
 * Clips each sample against a threshold that is carried from block to block.
 */
#include "effects/stomps/drive/StompClipState.h"

#include <algorithm>
#include <cmath>

namespace qor
{
void StompClipState::processBlock (float* data, int numSamples, float floor) noexcept
{
    adaptRate = adaptRateInUse;
    float t = threshold;
    const float r = adaptRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const float x = data[i];
        const float d = std::fabs (x);
        if (d > t)
        {
            // With threshold and floor 0.5, an input of 1.0 gives 0.75 and the threshold becomes
            // 0.5125.
            const float e = (d - t) * t / d + t;
            t = (e - t) * r + floor;
            data[i] = x > 0.0f ? e : -e;
        }
        const float m = std::min (d, t);
        // The second test lifts a threshold below the floor even when the sample equals it.
        if (d < t || m < floor)
            t = std::max (floor, m);
    }
    threshold = t;
}
} // namespace qor

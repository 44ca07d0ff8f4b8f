#pragma once

namespace qor
{
/** A gain ramp of the chain hand-over, one step per sample: the first faded sample of a fade-out
    over n samples has gain 1 - 1/n and the last one 0; after the ramp the gain is the target. */
struct QorChainFade
{
    float current = 0.0f;
    float target = 0.0f;
    int remaining = 0;
    float step = 0.0f;

    void start (float from, float to, int length) noexcept
    {
        if (length <= 0)
        {
            current = target = to;
            remaining = 0;
            step = 0.0f;
            return;
        }
        current = from;
        target = to;
        remaining = length;
        step = (to - from) / static_cast<float> (length);
    }

    void finish() noexcept
    {
        current = target;
        remaining = 0;
    }

    float next() noexcept
    {
        if (remaining <= 0)
            return target;
        --remaining;
        current = remaining == 0 ? target : current + step;
        return current;
    }
};
} // namespace qor

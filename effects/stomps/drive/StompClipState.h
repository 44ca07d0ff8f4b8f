#pragma once

namespace qor
{
/**
    The adaptive clipper of the stomp-box circuit (the op-amp limiter and the diode clipper). A
    sample above the threshold T is bent by a soft knee rising from T towards 2T; T itself rests
    at the clipper's floor, rises a little above it while the input is over it and follows the
    input back down. After a reset T is 0.25, so the first loud sample is clipped hard before
    the threshold settles at its floor.
*/
struct StompClipState
{
    static constexpr float restValue = 0.25f;
    static constexpr float adaptRateInUse = 0.05f;

    float threshold = restValue;
    float adaptRate = restValue;

    void reset() noexcept
    {
        threshold = restValue;
        adaptRate = restValue;
    }

    /** Clips a block in place against the given floor (adaptRate is set to 0.05 first). [audio] */
    void processBlock (float* data, int numSamples, float floor) noexcept;
};
} // namespace qor

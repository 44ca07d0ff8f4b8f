#pragma once

#include <cstdint>

namespace qor
{
/**
    The tiny pseudo-random dither the stereo wideners add to keep their curves and delay lines
    out of the denormal range: a counter modulo 1700021, squared down through the moduli 170003,
    17011, 1709, 173 and 17, scaled by 1e-08 twice (0 to 1.6e-15). Each instance owns its
    generators, so two instances never share or race on a seed.
*/
class WidenerDither
{
public:
    explicit WidenerDither (std::int32_t seed = 0) noexcept : state (seed) {}

    /** Advances the generator and returns its next value. [audio] */
    double next() noexcept;

    std::int32_t getSeed() const noexcept { return state; }

private:
    std::int32_t state;
};
} // namespace qor

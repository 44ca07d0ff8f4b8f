/*
 * Steps a per-instance counter and scrambles it by repeated modular squaring; for example, seed 0
 * first returns 1e-16.
 */
#include "effects/stomps/sim/WidenerDither.h"

#include <array>

namespace qor
{
double WidenerDither::next() noexcept
{
    state = (state % 1700021) + 1;
    auto v = static_cast<std::uint32_t> (state);
    // The first squares can exceed 32 bits; unsigned arithmetic wraps them in a defined way, so
    // the sequence stays repeatable.
    for (const std::uint32_t m : std::array<std::uint32_t, 5> { 170003u, 17011u, 1709u, 173u, 17u })
        v = (v * v) % m;
    return static_cast<double> (v) * 1.0e-08 * 1.0e-08;
}
} // namespace qor

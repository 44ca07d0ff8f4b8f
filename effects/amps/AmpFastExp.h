#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace qor
{
/** e^u in double precision for the power stage's per-sample curves, inlined and without the
    library call: u = (64 m + j) ln2 / 64 + r with |r| <= ln2 / 128, e^u = 2^m 2^(j/64) e^r, the
    middle factor from a table and e^r from its degree-5 Taylor polynomial (truncation below
    4e-17 relative). Relative error against std::exp stays below 1e-15 over the domain (tested).
    Domain: u up to 709 (larger u is taken as 709); below -708 the result is 0 (std::exp would give a denormal there). */
class AmpFastExp
{
public:
    static double evaluate (double u) noexcept
    {
        if (! (u >= -708.0)) // NaN too: the clipper then sees a defined value
            return 0.0;

        if (u > 709.0)
            u = 709.0;

        // u * 64 / ln2 rounded to the nearest integer by the 1.5 * 2^52 shift.
        constexpr double shift = 6755399441055744.0;
        constexpr double invStep = 92.33248261689366;       // 64 / ln2
        constexpr double stepHigh = 0.01083042469326756;    // ln2 / 64 in 32 bits: n * stepHigh is exact
        constexpr double stepLow = 2.9815858269852933e-12;  // ln2 / 64, the rest

        const double n = (u * invStep + shift) - shift;
        const double r = (u - n * stepHigh) - n * stepLow;

        const auto ni = static_cast<std::int64_t> (n);
        const auto index = static_cast<std::size_t> (ni & 63);
        const auto m = (ni - static_cast<std::int64_t> (index)) / 64;

        const double r2 = r * r;
        const double p = (1.0 + r) + r2 * ((0.5 + r * (1.0 / 6.0)) + r2 * ((1.0 / 24.0) + r * (1.0 / 120.0)));
        // m stays within -1022 .. 1022 here: 2^m (a normal number) times the table entry in [1, 2)
        // is exact and normal, and so is the result over the domain (e^-708 is above the smallest
        // normal double), so scaling the entry before the polynomial's factor rounds exactly as
        // scaling the product after it; the scaled entry is ready while the polynomial is still
        // being formed, which takes one multiplication off the power stage's serial chain.
        const double scale = std::bit_cast<double> (static_cast<std::uint64_t> (m + 1023) << 52);
        return (powers[index] * scale) * p;
    }

private:
    /** 2^(j / 64) for j = 0 .. 63. */
    static const std::array<double, 64> powers;
};
} // namespace qor

#pragma once

#include <cmath>

namespace cmn
{
/** Rounds to the nearest integer, ties to even. */
inline double roundHalfEven (double x) noexcept { return std::nearbyint (x); }
} // namespace cmn

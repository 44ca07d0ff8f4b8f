#include "effects/amps/AmpFastExp.h"

#include <cmath>

namespace qor
{
// Each entry the library's exp2, correctly rounded.
const std::array<double, 64> AmpFastExp::powers = [] {
    std::array<double, 64> t {};
    for (std::size_t j = 0; j < t.size(); ++j)
        t[j] = std::exp2 (static_cast<double> (j) / 64.0);
    return t;
}();
} // namespace qor

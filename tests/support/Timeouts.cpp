/*
 * Multiplies a test's time-out by the build's scale in a wider integer, and caps the product at
 * INT_MAX instead of letting it overflow.
 */
#include "tests/support/Timeouts.h"

#include <climits>

#ifndef QOR_TEST_TIMEOUT_SCALE
 #define QOR_TEST_TIMEOUT_SCALE 1
#endif

namespace qor::test
{
int timeoutScale() noexcept
{
    static_assert (QOR_TEST_TIMEOUT_SCALE >= 1, "a time-out scale shortens no time-out");
    return QOR_TEST_TIMEOUT_SCALE;
}

int scaledTimeoutMs (int milliseconds) noexcept
{
    const long long scaled = (long long) milliseconds * timeoutScale();
    return scaled > INT_MAX ? INT_MAX : (int) scaled;
}
} // namespace qor::test

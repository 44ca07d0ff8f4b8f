#pragma once

namespace qor::test
{
/** The factor every test time-out is scaled by: 1, or what a sanitizer build sets
    (QOR_TEST_TIMEOUT_SCALE, set in cmake/QorTargets.cmake), whose instrumented code runs several
    times slower. Only time-outs scale, the longest a test waits for an event before it fails;
    a wait that checks that nothing happens keeps its time. */
int timeoutScale() noexcept;

/** A time-out in milliseconds, scaled by timeoutScale(). */
int scaledTimeoutMs (int milliseconds) noexcept;
} // namespace qor::test

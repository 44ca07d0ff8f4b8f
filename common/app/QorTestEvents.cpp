#include "common/app/QorTestEvents.h"

#include <cstdio>

namespace qor
{
bool QorTestEvents::isEnabled()
{
    static const bool enabled = juce::SystemStats::getEnvironmentVariable ("QOR_TEST_EVENTS", {}).isNotEmpty();
    return enabled;
}

void QorTestEvents::report (const juce::String& line)
{
    if (! isEnabled())
        return;
    std::fprintf (stderr, "%s\n", line.toRawUTF8());
    std::fflush (stderr);
}
} // namespace qor

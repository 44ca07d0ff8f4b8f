/*
 * Writes one-line test events to standard error once an environment variable turns them on; the
 * other reporters format their text and pass it to report, which does the writing.
 */
#include "common/app/QorTestEvents.h"

#include "common/app/NullAudioIODeviceType.h"
#include "common/app/TestControlNames.h"

#include <cstdio>

namespace qor
{
bool QorTestEvents::isEnabled()
{
    // Read once, at the first call, so a later change of the variable has no effect; an empty
    // value counts as unset.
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

void QorTestEvents::reportCapturePosition()
{
    // Zero is a valid position, the capture's start; only the -1 of no capture is left out.
    if (const auto position = cmn::NullAudioIODeviceType::getCapturePosition(); isEnabled() && position >= 0)
        report ("capture at " + juce::String (position));
}

void QorTestEvents::reportNamedControls (juce::Component& root)
{
    if (! isEnabled())
        return;
    cmn::TestControlNames::forEachShowing (root, [] (const juce::String& name, juce::Component& control) {
        const auto r = control.getScreenBounds();
        report ("bounds " + name + " " + juce::String (r.getX()) + " " + juce::String (r.getY()) + " "
                + juce::String (r.getWidth()) + " " + juce::String (r.getHeight()));
    });
}
} // namespace qor

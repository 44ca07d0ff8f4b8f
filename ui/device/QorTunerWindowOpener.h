#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor
{
class QorDevice;
class QorTunerPopup;

/** Builds the device's tuner window and opens it in a call-out. The application installs it;
    without it the device shows no tuner. [message] */
class QorTunerWindowOpener
{
public:
    /** The tuner's ink colour, in which its images are drawn. */
    static constexpr juce::uint32 tunerColour = 0xff343b3d; // the same as the window's ink
    /** Makes the device use open() (install) or nothing (uninstall). */
    static void install();
    static void uninstall();

    /** Builds the window for the device, opens its call-out and returns it (owned by the
        call-out). */
    static QorTunerPopup* open (QorDevice& device);

    /** The window's size for the look's unit width and height, limited by the main window's
        content area when there is one (an empty area means none). */
    static juce::Point<int> windowSize (int unitWidth, int unitHeight, juce::Rectangle<int> mainContentArea);
};
} // namespace qor

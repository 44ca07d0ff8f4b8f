#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test
{
/** Gives a desktop window the frame insets a window manager would announce (the window's
    "_NET_FRAME_EXTENTS" property), so that JUCE's peer reports a native frame on a virtual display
    without a window manager. False when no X display can be opened. */
bool announceFrameInsets (juce::ComponentPeer& peer, juce::BorderSize<int> insets);

/** What a reparenting window manager does to a window that asked for a place before it was
    framed: the frame goes to that place, so the content moves right and down by the frame's left
    and top insets; then the insets are announced. False when no X display can be opened. */
bool frameAtRequestedPlace (juce::ComponentPeer& peer, juce::BorderSize<int> insets);
} // namespace qor::test

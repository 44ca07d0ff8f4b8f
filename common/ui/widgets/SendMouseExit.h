#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Sends the component a mouse-exit from the main mouse source so that it drops its hover look
    before it opens a menu or popup; nothing for null. [message] */
void sendMouseExit (juce::Component* component);
} // namespace cmn

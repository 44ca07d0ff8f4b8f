#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Closes the dialog a component sits in, looking up from its parent: the nearest
    juce::DialogWindow leaves its modal state with the result; else the nearest call-out is sent
    its dismiss command; else the nearest full-client dialog is sent its own. Nothing happens for
    a null component or one in no dialog. [message] */
void closeEnclosingDialog (juce::Component* component, int result);
} // namespace cmn

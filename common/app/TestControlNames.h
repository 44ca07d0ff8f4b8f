#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace cmn
{
/** Names under which a page registers the controls that end-to-end tests aim at. The name is
    kept on the component itself, so it goes with it; the application's test reporting walks a
    page for the named controls that show and reports where they are on the screen. Message
    thread only. */
class TestControlNames
{
public:
    /** Registers the control under the name (an empty name unregisters it). Names are single
        words, such as "midi-learn". */
    static void set (juce::Component& control, const juce::String& name);

    /** The control's registered name; empty when it has none. */
    static juce::String get (const juce::Component& control);

    /** Calls the visitor for every showing named control among the root's descendants (the
        root included), depth first in child order. */
    static void forEachShowing (juce::Component& root,
                                const std::function<void (const juce::String& name, juce::Component& control)>& visitor);
};
} // namespace cmn

#pragma once

// What the tests of the real progress window share.
#include <juce_gui_basics/juce_gui_basics.h>

namespace qor::test
{
/** The progress window on top of the modal stack, or null. */
inline juce::AlertWindow* topProgressWindow()
{
    auto* modal = juce::ModalComponentManager::getInstance();
    return modal->getNumModalComponents() > 0 ? dynamic_cast<juce::AlertWindow*> (modal->getModalComponent (0)) : nullptr;
}

/** The window's cancel button: its last button. */
inline juce::Button* cancelButtonOf (juce::Component& window)
{
    juce::Button* cancel = nullptr;
    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child))
            cancel = button;
    return cancel;
}
} // namespace qor::test

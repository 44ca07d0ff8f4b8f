#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Finding the alert box on screen and its buttons, for the alert and window tests.
namespace qor::test
{
/** The alert box that is modal now, or nullptr. */
inline juce::AlertWindow* currentAlert()
{
    return dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
}

/** The button among parent's children that shows this text, or nullptr. */
inline juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
    return nullptr;
}
} // namespace qor::test

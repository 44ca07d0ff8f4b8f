#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A group box drawn by the look-and-feel's group outline. */
class AppGroupComp : public juce::GroupComponent
{
public:
    AppGroupComp (const juce::String& componentName, const juce::String& labelText);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppGroupComp)
};
} // namespace cmn

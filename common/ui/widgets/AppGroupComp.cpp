/*
 * A group box that only passes its name and label text to the JUCE base class.
 */
#include "common/ui/widgets/AppGroupComp.h"

namespace cmn
{
AppGroupComp::AppGroupComp (const juce::String& componentName, const juce::String& labelText)
    : juce::GroupComponent (componentName, labelText)
{
}
} // namespace cmn

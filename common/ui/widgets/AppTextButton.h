#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A text button drawn by the look-and-feel's flat button drawing. */
class AppTextButton : public juce::TextButton
{
public:
    AppTextButton (const juce::String& buttonText, const juce::String& toolTip);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTextButton)
};
} // namespace cmn

/*
 * Passes its text and tooltip straight to the JUCE button.
 */
#include "common/ui/widgets/AppTextButton.h"

namespace cmn
{
AppTextButton::AppTextButton (const juce::String& buttonText, const juce::String& toolTip)
    : juce::TextButton (buttonText, toolTip)
{
}
} // namespace cmn

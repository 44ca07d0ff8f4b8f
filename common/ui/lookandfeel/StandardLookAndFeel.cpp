/*
 * Sets the hover and pressed button fills before calling fillColourTable; colour scheme updates go
 * straight to the base.
 */
#include "common/ui/lookandfeel/StandardLookAndFeel.h"

namespace cmn
{
StandardLookAndFeel::StandardLookAndFeel()
{
    buttonOverColour = juce::Colour (0xffd7e2f3);
    buttonDownColour = juce::Colour (0xffaabfdf);
    fillColourTable();
}

void StandardLookAndFeel::updateColourScheme()
{
    BaseLookAndFeel::updateColourScheme();
}
} // namespace cmn

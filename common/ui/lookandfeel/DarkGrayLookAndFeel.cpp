/*
 * Replaces the base look's palette with dark colours in the constructor and reports itself as a
 * dark scheme.
 */
#include "common/ui/lookandfeel/DarkGrayLookAndFeel.h"

namespace cmn
{
DarkGrayLookAndFeel::DarkGrayLookAndFeel()
{
    textColour = juce::Colour (0xfff4fefe);
    frameColour = juce::Colour (0xff484848);
    fieldColour = juce::Colour (0xff181818);
    altPanelColour = juce::Colour (0xff202020);
    panelColour = juce::Colour (0xff171717);
    deepPanelColour = juce::Colour (0xff302d2b);
    shadowColour = juce::Colour (0xff000000);
    buttonColour = juce::Colour (0xff2e2e31);
    buttonOutlineColour = juce::Colour (0xffbebebe);
    buttonOverColour = juce::Colour (0xff464646);
    buttonDownColour = juce::Colour (0xff606060);
    // Called last, when all the palette colours above have their dark values.
    fillColourTable();
}

void DarkGrayLookAndFeel::updateColourScheme()
{
    // Only passes on to the base; the palette is not assigned again here.
    BaseLookAndFeel::updateColourScheme();
}

bool DarkGrayLookAndFeel::isDarkScheme() const
{
    return true;
}
} // namespace cmn

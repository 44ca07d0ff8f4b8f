#include "common/ui/lookandfeel/QorDravoLookAndFeel.h"

namespace qor
{
QorDravoLookAndFeel::QorDravoLookAndFeel()
{
    // Only the entries that differ from the dark scheme; the deep panel shade stays the dark one.
    accentColour = juce::Colour (0xffe68635);
    textColour = juce::Colour (0xffd2d5d9);
    fieldColour = juce::Colour (0xff16181d);
    altPanelColour = juce::Colour (0xff1e2127);
    panelColour = juce::Colour (0xff16181d);
    buttonColour = juce::Colour (0xff292e36);
    buttonOutlineColour = juce::Colour (0xffbfc5ce);
    buttonOverColour = juce::Colour (0xff3f4552);
    buttonDownColour = juce::Colour (0xff474f5c);
    fillColourTable();
}

void QorDravoLookAndFeel::updateColourScheme()
{
    QorLookAndFeel::updateColourScheme();
}
} // namespace qor

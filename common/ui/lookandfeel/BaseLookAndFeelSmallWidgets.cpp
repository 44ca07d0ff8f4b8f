// Key-mapping buttons, level meters, lassos and side panels. Drawn in JUCE's classic style for now,
// so that every widget stays usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawLasso (juce::Graphics& g, juce::Component& component)
{
    fallback->drawLasso (g, component);
}

void BaseLookAndFeel::drawLevelMeter (juce::Graphics& g, int width, int height, float level)
{
    fallback->drawLevelMeter (g, width, height, level);
}

void BaseLookAndFeel::drawKeymapChangeButton (juce::Graphics& g, int width, int height, juce::Button& button,
                                              const juce::String& keyDescription)
{
    fallback->drawKeymapChangeButton (g, width, height, button, keyDescription);
}

juce::Font BaseLookAndFeel::getSidePanelTitleFont (juce::SidePanel& sidePanel)
{
    return fallback->getSidePanelTitleFont (sidePanel);
}

juce::Justification BaseLookAndFeel::getSidePanelTitleJustification (juce::SidePanel& sidePanel)
{
    return fallback->getSidePanelTitleJustification (sidePanel);
}

juce::Path BaseLookAndFeel::getSidePanelDismissButtonShape (juce::SidePanel& sidePanel)
{
    return fallback->getSidePanelDismissButtonShape (sidePanel);
}
} // namespace cmn

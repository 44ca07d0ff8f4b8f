/*
 * Reads the accent and text colours from the application's look-and-feel when there is one, and
 * otherwise from the default look-and-feel's colour table.
 */
#include "common/ui/lookandfeel/ThemeColours.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
namespace
{
juce::Colour findFirstSpecified (std::initializer_list<int> colourIds)
{
    const auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    // Asked first because findColour asserts in debug builds on an id the table lacks.
    for (auto id : colourIds)
        if (lf.isColourSpecified (id))
            return lf.findColour (id);
    return juce::Colours::black;
}
} // namespace

juce::Colour getThemeAccentColour()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->accentColour;
    return findFirstSpecified ({ themeAccentColourId });
}

juce::Colour getThemeTextColour()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->textColour;
    return findFirstSpecified ({ themeTextColourId });
}
} // namespace cmn

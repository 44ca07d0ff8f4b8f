#include "common/ui/lookandfeel/ThemeColours.h"

namespace cmn
{
namespace
{
juce::Colour findFirstSpecified (std::initializer_list<int> colourIds)
{
    const auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    for (auto id : colourIds)
        if (lf.isColourSpecified (id))
            return lf.findColour (id);
    return juce::Colours::black;
}
} // namespace

juce::Colour getThemeAccentColour()
{
    return findFirstSpecified ({ themeAccentColourId, juce::Slider::thumbColourId });
}

juce::Colour getThemeTextColour()
{
    return findFirstSpecified ({ themeTextColourId, juce::Label::textColourId });
}
} // namespace cmn

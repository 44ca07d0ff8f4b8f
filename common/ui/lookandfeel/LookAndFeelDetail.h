#pragma once

#include <juce_graphics/juce_graphics.h>

// Small pieces that several look-and-feel families share; not part of the look-and-feel's interface.
namespace cmn::lookAndFeelDetail
{
// A label whose own background is exactly this colour is drawn as an input field.
inline constexpr juce::uint32 fieldMarkerColour = 0xff7fffd4;

// The colour with its red, green and blue scaled by factor (alpha kept), each clamped to 0..255.
inline juce::Colour scaledRgb (juce::Colour c, float factor)
{
    auto scale = [factor] (juce::uint8 v)
    { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) v * factor)); };
    return juce::Colour (scale (c.getRed()), scale (c.getGreen()), scale (c.getBlue()), c.getAlpha());
}
} // namespace cmn::lookAndFeelDetail

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Colour ids under which a look-and-feel may publish its accent and text colours in its colour
    table, so that the kit's icon helpers can read them from JUCE's default look-and-feel without
    knowing its class. */
enum ThemeColourIds
{
    themeAccentColourId = 0x7a5c0001, ///< toggled buttons, switches that are on, selections
    themeTextColourId = 0x7a5c0002    ///< texts and the normal image of icon buttons
};

/** The accent colour of JUCE's default look-and-feel: its themeAccentColourId entry, else the
    default-fill role of its colour scheme (Slider::thumbColourId), else black. [message] */
juce::Colour getThemeAccentColour();

/** The text colour of JUCE's default look-and-feel: its themeTextColourId entry, else the
    default-text role of its colour scheme (Label::textColourId), else black. [message] */
juce::Colour getThemeTextColour();
} // namespace cmn

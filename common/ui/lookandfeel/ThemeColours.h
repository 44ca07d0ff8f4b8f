#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** Colour ids under which a look-and-feel that is not one of the kit's may publish its accent and
    text colours in its colour table, so that the kit's icon helpers can still read them. */
enum ThemeColourIds
{
    themeAccentColourId = 0x7a5c0001, ///< toggled buttons, switches that are on, selections
    themeTextColourId = 0x7a5c0002    ///< texts and the normal image of icon buttons
};

/** The accent colour of JUCE's default look-and-feel: `accentColour` when it is one of the kit's
    look-and-feels, else its themeAccentColourId entry, else black. [message] */
juce::Colour getThemeAccentColour();

/** The text colour of JUCE's default look-and-feel: `textColour` when it is one of the kit's
    look-and-feels, else its themeTextColourId entry, else black. [message] */
juce::Colour getThemeTextColour();
} // namespace cmn

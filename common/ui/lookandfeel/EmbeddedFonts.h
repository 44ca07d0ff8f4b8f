#pragma once

#include <juce_graphics/juce_graphics.h>

namespace cmn
{
/** The user-interface typeface built into the program (regular and bold), so that text measures
    the same on every machine whatever the system's font configuration offers. [message] */
class EmbeddedFonts
{
public:
    /** The faces, loaded from the embedded data on first use and kept for the process's life. */
    static juce::Typeface::Ptr getRegular();
    static juce::Typeface::Ptr getBold();

    /** The family name the embedded faces report. */
    static juce::String getFamilyName();

    /** The embedded face for a font of the embedded family in a plain or bold style; null for
        any other font. */
    static juce::Typeface::Ptr findFaceFor (const juce::Font& font);

    /** A font of the embedded face at a height. */
    static juce::Font makeFont (float height, bool bold);
};
} // namespace cmn

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** The program's look-and-feel: JUCE's own drawing with the program's palette, base font and
    size units. The widget set refines the drawing; the service object and its dialogs rely only
    on what is declared here. */
class BaseLookAndFeel : public juce::LookAndFeel_V4
{
public:
    struct Palette
    {
        juce::Colour accent, windowBackgroundAlt, windowBackground, text, panel, buttonOver,
            editorBackground, mouseOver, pressed;
    };

    static Palette lightPalette();
    static Palette darkPalette();

    BaseLookAndFeel (const Palette& palette, bool isDark);

    /** Recomputes the framework colours from the palette; call after changing palette entries. */
    virtual void updateColourScheme();

    bool isDark() const noexcept { return dark; }

    Palette palette;
    juce::Font baseFont { 15.0f };
    juce::Font boldFont { 15.0f, juce::Font::bold };
    int unitHeight = 16;
    int unitWidth = 0;

private:
    bool dark;
};

/** The light palette, with the standard look's own hover and pressed entries. */
class StandardLookAndFeel : public BaseLookAndFeel
{
public:
    StandardLookAndFeel();
};

/** The dark palette. */
class DarkGrayLookAndFeel : public BaseLookAndFeel
{
public:
    DarkGrayLookAndFeel();
};

/** The desktop's default look-and-feel as the program's look-and-feel; a plain JUCE default
    (before the service object has installed its own) yields nullptr. */
BaseLookAndFeel* getAppLookAndFeel();

/** The size unit of the user interface (16 for the 15-pixel base font). */
int getLookAndFeelUnitHeight();
int getLookAndFeelUnitWidth();
juce::Colour getListBoxBackgroundColour();
} // namespace cmn

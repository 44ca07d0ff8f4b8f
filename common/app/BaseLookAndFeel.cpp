/*
 * Supplies the light and dark palettes, carries one of them into JUCE's colour scheme and answers
 * size and colour queries for the rest of the interface. The constructor stores the palette and
 * measures the base font; the framework colours follow only when updateColourScheme() runs. The
 * free functions look at the desktop's default look-and-feel at each call, so their answers change
 * with it.
 */
#include "common/app/BaseLookAndFeel.h"

namespace cmn
{
BaseLookAndFeel::Palette BaseLookAndFeel::lightPalette()
{
    // The values are matched to the fields of Palette by position, so reordering its declaration
    // silently changes which colour each entry gets.
    return { juce::Colour (0xff1d7afa), juce::Colour (0xffe6e6e6), juce::Colour (0xfff2f2f2),
             juce::Colour (0xff101010), juce::Colour (0xfff2f2f2), juce::Colour (0xffdadada),
             juce::Colour (0xffffffff), juce::Colour (0xffdadada), juce::Colour (0xffc8c8c8) };
}

BaseLookAndFeel::Palette BaseLookAndFeel::darkPalette()
{
    return { juce::Colour (0xff1d7afa), juce::Colour (0xff202020), juce::Colour (0xff171717),
             juce::Colour (0xfff4fefe), juce::Colour (0xff171717), juce::Colour (0xff464646),
             juce::Colour (0xff181818), juce::Colour (0xff464646), juce::Colour (0xff5a5a5a) };
}

BaseLookAndFeel::BaseLookAndFeel (const Palette& p, bool isDark)
    : palette (p), dark (isDark)
{
    // For the 15-pixel font this is 15.5, which rounds to 16, the same value
    // getLookAndFeelUnitHeight() falls back to.
    unitHeight = juce::roundToInt (baseFont.getHeight() + 0.5f);
    unitWidth = juce::roundToInt (baseFont.getStringWidthFloat ("W") + 0.5f);
}

void BaseLookAndFeel::updateColourScheme()
{
    auto scheme = dark ? getDarkColourScheme() : getLightColourScheme();
    using UI = juce::LookAndFeel_V4::ColourScheme;
    scheme.setUIColour (UI::windowBackground, palette.windowBackground);
    scheme.setUIColour (UI::widgetBackground, palette.panel);
    scheme.setUIColour (UI::menuBackground, palette.panel);
    scheme.setUIColour (UI::outline, palette.buttonOver);
    scheme.setUIColour (UI::defaultText, palette.text);
    scheme.setUIColour (UI::defaultFill, palette.accent);
    scheme.setUIColour (UI::highlightedText, palette.text);
    scheme.setUIColour (UI::highlightedFill, palette.mouseOver);
    scheme.setUIColour (UI::menuText, palette.text);
    setColourScheme (scheme);

    // These come after setColourScheme(), which resets the component colours from the scheme and
    // would overwrite them if it ran later.
    setColour (juce::ResizableWindow::backgroundColourId, palette.windowBackground);
    setColour (juce::ListBox::backgroundColourId, palette.panel);
    setColour (juce::TextEditor::backgroundColourId, palette.editorBackground);
    setColour (juce::AlertWindow::backgroundColourId, palette.windowBackgroundAlt);
    setColour (juce::AlertWindow::textColourId, palette.text);
}

StandardLookAndFeel::StandardLookAndFeel()
    : BaseLookAndFeel ([] {
          // The palette is completed before the base constructor copies it, so the two replaced
          // entries are in place from the start.
          auto p = lightPalette();
          p.mouseOver = juce::Colour (0xffd7e2f3);
          p.pressed = juce::Colour (0xffaabfdf);
          return p;
      }(),
                       false)
{
}

DarkGrayLookAndFeel::DarkGrayLookAndFeel()
    : BaseLookAndFeel (darkPalette(), true)
{
}

BaseLookAndFeel* getAppLookAndFeel()
{
    return dynamic_cast<BaseLookAndFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel());
}

int getLookAndFeelUnitHeight()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->unitHeight;
    return 16;
}

int getLookAndFeelUnitWidth()
{
    if (auto* lf = getAppLookAndFeel())
        return lf->unitWidth;
    // With a plain JUCE look-and-feel there is no stored unit, so the letter is measured at the
    // base font's size on each call.
    return juce::roundToInt (juce::Font (15.0f).getStringWidthFloat ("W"));
}

juce::Colour getListBoxBackgroundColour()
{
    return juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ListBox::backgroundColourId);
}
} // namespace cmn

// Buttons and image buttons. Drawn in JUCE's classic style for now, so that every widget stays
// usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                            const juce::Colour& backgroundColour, bool shouldDrawButtonAsHighlighted,
                                            bool shouldDrawButtonAsDown)
{
    fallback->drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

juce::Font BaseLookAndFeel::getTextButtonFont (juce::TextButton& textButton, int buttonHeight)
{
    return fallback->getTextButtonFont (textButton, buttonHeight);
}

void BaseLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& textButton,
                                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    fallback->drawButtonText (g, textButton, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

int BaseLookAndFeel::getTextButtonWidthToFitText (juce::TextButton& textButton, int buttonHeight)
{
    return fallback->getTextButtonWidthToFitText (textButton, buttonHeight);
}

void BaseLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& toggleButton,
                                        bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    fallback->drawToggleButton (g, toggleButton, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BaseLookAndFeel::changeToggleButtonWidthToFitText (juce::ToggleButton& toggleButton)
{
    fallback->changeToggleButtonWidthToFitText (toggleButton);
}

void BaseLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                   bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                   bool shouldDrawButtonAsDown)
{
    fallback->drawTickBox (g, component, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                           shouldDrawButtonAsDown);
}

void BaseLookAndFeel::drawDrawableButton (juce::Graphics& g, juce::DrawableButton& drawableButton,
                                          bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    fallback->drawDrawableButton (g, drawableButton, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BaseLookAndFeel::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW,
                                       int imageH, const juce::Colour& overlayColour, float imageOpacity,
                                       juce::ImageButton& imageButton)
{
    fallback->drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, imageButton);
}
} // namespace cmn

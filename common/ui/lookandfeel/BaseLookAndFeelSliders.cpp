// Sliders. Drawn in JUCE's classic style for now, so that every widget stays usable until the
// family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                        float minSliderPos, float maxSliderPos,
                                        const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    fallback->drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle, slider);
}

void BaseLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                                  float sliderPos, float minSliderPos, float maxSliderPos,
                                                  const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    fallback->drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle,
                                          slider);
}

void BaseLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                             float minSliderPos, float maxSliderPos,
                                             const juce::Slider::SliderStyle sliderStyle, juce::Slider& slider)
{
    fallback->drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, sliderStyle,
                                     slider);
}

void BaseLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                        float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                        juce::Slider& slider)
{
    fallback->drawRotarySlider (g, x, y, width, height, sliderPosProportional, rotaryStartAngle, rotaryEndAngle,
                                slider);
}

int BaseLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    return fallback->getSliderThumbRadius (slider);
}

juce::Button* BaseLookAndFeel::createSliderButton (juce::Slider& slider, bool isIncrement)
{
    return fallback->createSliderButton (slider, isIncrement);
}

juce::Label* BaseLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    return fallback->createSliderTextBox (slider);
}

juce::ImageEffectFilter* BaseLookAndFeel::getSliderEffect (juce::Slider& slider)
{
    return fallback->getSliderEffect (slider);
}

juce::Font BaseLookAndFeel::getSliderPopupFont (juce::Slider& slider)
{
    return fallback->getSliderPopupFont (slider);
}

int BaseLookAndFeel::getSliderPopupPlacement (juce::Slider& slider)
{
    return fallback->getSliderPopupPlacement (slider);
}

juce::Slider::SliderLayout BaseLookAndFeel::getSliderLayout (juce::Slider& slider)
{
    return fallback->getSliderLayout (slider);
}
} // namespace cmn

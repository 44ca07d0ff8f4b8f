// Tooltips, call-out boxes and progress bars. Drawn in JUCE's classic style for now, so that every
// widget stays usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawProgressBar (juce::Graphics& g, juce::ProgressBar& progressBar, int width, int height,
                                       double progress, const juce::String& textToShow)
{
    fallback->drawProgressBar (g, progressBar, width, height, progress, textToShow);
}

bool BaseLookAndFeel::isProgressBarOpaque (juce::ProgressBar& progressBar)
{
    return fallback->isProgressBarOpaque (progressBar);
}

juce::Rectangle<int> BaseLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                        juce::Rectangle<int> parentArea)
{
    return fallback->getTooltipBounds (tipText, screenPos, parentArea);
}

void BaseLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    fallback->drawTooltip (g, text, width, height);
}

void BaseLookAndFeel::drawCallOutBoxBackground (juce::CallOutBox& callOutBox, juce::Graphics& g, const juce::Path& path,
                                                juce::Image& cachedImage)
{
    fallback->drawCallOutBoxBackground (callOutBox, g, path, cachedImage);
}

int BaseLookAndFeel::getCallOutBoxBorderSize (const juce::CallOutBox& callOutBox)
{
    return fallback->getCallOutBoxBorderSize (callOutBox);
}

float BaseLookAndFeel::getCallOutBoxCornerSize (const juce::CallOutBox& callOutBox)
{
    return fallback->getCallOutBoxCornerSize (callOutBox);
}

BaseLookAndFeel::ProgressBarStyle BaseLookAndFeel::getDefaultProgressBarStyle (const juce::ProgressBar& bar) const
{
    return bar.getWidth() == bar.getHeight() ? ProgressBarStyle::Circular : ProgressBarStyle::Linear;
}
} // namespace cmn

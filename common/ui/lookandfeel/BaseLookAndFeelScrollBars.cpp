// Scroll bars. Drawn in JUCE's classic style for now, so that every widget stays usable until the
// family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
bool BaseLookAndFeel::areScrollbarButtonsVisible()
{
    return fallback->areScrollbarButtonsVisible();
}

void BaseLookAndFeel::drawScrollbarButton (juce::Graphics& g, juce::ScrollBar& scrollBar, int width, int height,
                                           int buttonDirection, bool isScrollbarVertical,
                                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    fallback->drawScrollbarButton (g, scrollBar, width, height, buttonDirection, isScrollbarVertical,
                                   shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void BaseLookAndFeel::drawScrollbar (juce::Graphics& g, juce::ScrollBar& scrollBar, int x, int y, int width, int height,
                                     bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool isMouseOver,
                                     bool isMouseDown)
{
    fallback->drawScrollbar (g, scrollBar, x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize,
                             isMouseOver, isMouseDown);
}

juce::ImageEffectFilter* BaseLookAndFeel::getScrollbarEffect()
{
    return fallback->getScrollbarEffect();
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    return fallback->getMinimumScrollbarThumbSize (scrollBar);
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return fallback->getDefaultScrollbarWidth();
}

int BaseLookAndFeel::getScrollbarButtonSize (juce::ScrollBar& scrollBar)
{
    return fallback->getScrollbarButtonSize (scrollBar);
}
} // namespace cmn

// Document window title bars. Drawn in JUCE's classic style for now, so that every widget stays
// usable until the family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
void BaseLookAndFeel::drawDocumentWindowTitleBar (juce::DocumentWindow& documentWindow, juce::Graphics& g, int w, int h,
                                                  int titleSpaceX, int titleSpaceW, const juce::Image* icon,
                                                  bool drawTitleTextOnLeft)
{
    fallback->drawDocumentWindowTitleBar (documentWindow, g, w, h, titleSpaceX, titleSpaceW, icon, drawTitleTextOnLeft);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton (int buttonType)
{
    return fallback->createDocumentWindowButton (buttonType);
}

void BaseLookAndFeel::positionDocumentWindowButtons (juce::DocumentWindow& documentWindow, int titleBarX, int titleBarY,
                                                     int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                     juce::Button* maximiseButton, juce::Button* closeButton,
                                                     bool positionTitleBarButtonsOnLeft)
{
    fallback->positionDocumentWindowButtons (documentWindow, titleBarX, titleBarY, titleBarW, titleBarH, minimiseButton,
                                             maximiseButton, closeButton, positionTitleBarButtonsOnLeft);
}
} // namespace cmn

// Tab bars. Drawn in JUCE's classic style for now, so that every widget stays usable until the
// family gets the program's own drawing.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
int BaseLookAndFeel::getTabButtonSpaceAroundImage()
{
    return fallback->getTabButtonSpaceAroundImage();
}

int BaseLookAndFeel::getTabButtonOverlap (int tabDepth)
{
    return fallback->getTabButtonOverlap (tabDepth);
}

int BaseLookAndFeel::getTabButtonBestWidth (juce::TabBarButton& tabBarButton, int tabDepth)
{
    return fallback->getTabButtonBestWidth (tabBarButton, tabDepth);
}

juce::Rectangle<int> BaseLookAndFeel::getTabButtonExtraComponentBounds (const juce::TabBarButton& tabBarButton,
                                                                        juce::Rectangle<int>& textArea,
                                                                        juce::Component& extraComp)
{
    return fallback->getTabButtonExtraComponentBounds (tabBarButton, textArea, extraComp);
}

void BaseLookAndFeel::drawTabButton (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                                     bool isMouseDown)
{
    fallback->drawTabButton (tabBarButton, g, isMouseOver, isMouseDown);
}

juce::Font BaseLookAndFeel::getTabButtonFont (juce::TabBarButton& tabBarButton, float height)
{
    return fallback->getTabButtonFont (tabBarButton, height);
}

void BaseLookAndFeel::drawTabButtonText (juce::TabBarButton& tabBarButton, juce::Graphics& g, bool isMouseOver,
                                         bool isMouseDown)
{
    fallback->drawTabButtonText (tabBarButton, g, isMouseOver, isMouseDown);
}

void BaseLookAndFeel::drawTabbedButtonBarBackground (juce::TabbedButtonBar& tabbedButtonBar, juce::Graphics& g)
{
    fallback->drawTabbedButtonBarBackground (tabbedButtonBar, g);
}

void BaseLookAndFeel::drawTabAreaBehindFrontButton (juce::TabbedButtonBar& tabbedButtonBar, juce::Graphics& g, int w,
                                                    int h)
{
    fallback->drawTabAreaBehindFrontButton (tabbedButtonBar, g, w, h);
}

void BaseLookAndFeel::createTabButtonShape (juce::TabBarButton& tabBarButton, juce::Path& path, bool isMouseOver,
                                            bool isMouseDown)
{
    fallback->createTabButtonShape (tabBarButton, path, isMouseOver, isMouseDown);
}

void BaseLookAndFeel::fillTabButtonShape (juce::TabBarButton& tabBarButton, juce::Graphics& g, const juce::Path& path,
                                          bool isMouseOver, bool isMouseDown)
{
    fallback->fillTabButtonShape (tabBarButton, g, path, isMouseOver, isMouseDown);
}

juce::Button* BaseLookAndFeel::createTabBarExtrasButton()
{
    return fallback->createTabBarExtrasButton();
}
} // namespace cmn

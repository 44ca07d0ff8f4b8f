/*
 * Hands the content to a viewport that owns it and places that viewport inside the page. The
 * page's own content pointer owns nothing, so it is cleared once the viewport has deleted the
 * component.
 */
#include "common/app/LobbyPageScrolled.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
LobbyPageScrolled::LobbyPageScrolled (const juce::String& name, LobbyViewBase* owningView, int id, juce::Component* viewed)
    : LobbyPageBase (name, owningView, id), viewport (std::make_unique<juce::BouncingViewport>()), content (viewed)
{
    setOpaque (false);
    viewport->setViewedComponent (content, true);
    setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    viewport->setScrollBarsShown (true, true, true, false);
    addAndMakeVisible (*viewport);
}

LobbyPageScrolled::~LobbyPageScrolled()
{
    // The viewport deletes the content with it, before the page's own parts go.
    viewport.reset();
    content = nullptr;
}

void LobbyPageScrolled::resized()
{
    // For content 400 wide, a scrollbar 8 thick and a 600 by 300 page, the viewport becomes 408 by
    // 276, the height losing 12 at either end.
    const int w = getWidth(), h = getHeight();
    const int contentW = content != nullptr ? content->getWidth() : 0;
    viewport->setBounds (juce::roundToInt (1.7 * getLookAndFeelUnitHeight()), verticalMargin,
                         juce::jmax (0, juce::jmin (w, contentW + viewport->getScrollBarThickness())),
                         juce::jmax (0, h - 2 * verticalMargin));
}
} // namespace cmn

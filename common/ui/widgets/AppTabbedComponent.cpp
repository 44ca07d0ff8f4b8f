/*
 * Adds a coloured strip to the selected tab by supplying its own tab buttons. The constructor
 * derives the strip's thickness from the intended bar depth, and createTabButton copies it into
 * each accented button it makes. Painting then picks the strip's place from the bar's current
 * orientation.
 */
#include "common/ui/widgets/AppTabbedComponent.h"

#include "common/ui/lookandfeel/BaseLookAndFeel.h"

namespace cmn
{
// A depth of 40 gives a strip of 5 pixels, while a depth of 3 gives 0.375, which rounds to 0 and
// so to plain buttons.
AppTabbedComponent::AppTabbedComponent (int intendedTabBarDepth)
    : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop),
      accentThickness (juce::roundToInt ((float) intendedTabBarDepth * 0.125f))
{
    setOpaque (true);
}

juce::TabBarButton* AppTabbedComponent::createTabButton (const juce::String& tabName, int tabIndex)
{
    // The thickness is read when a tab is created, so changing it later leaves existing buttons as
    // they are.
    if (accentThickness <= 0)
        return juce::TabbedComponent::createTabButton (tabName, tabIndex);

    // The front tab's accent lies along the tab's outer edge, clipped to the tab.
    class AccentedSelectionTabBarButton : public juce::TabBarButton
    {
    public:
        AccentedSelectionTabBarButton (const juce::String& name, juce::TabbedButtonBar& bar, int thickness)
            : juce::TabBarButton (name, bar), accentThickness (thickness)
        {
        }

        void paintButton (juce::Graphics& g, bool isMouseOver, bool isMouseDown) override
        {
            // The normal tab is drawn first so that the strip lies on top of it.
            juce::TabBarButton::paintButton (g, isMouseOver, isMouseDown);

            if (! getToggleState())
                return;

            const auto w = getWidth();
            const auto h = getHeight();
            // A tab 3 pixels high limits a 5 pixel strip to 3.
            const auto across = juce::jmin (h, accentThickness);
            const auto along = juce::jmin (w, accentThickness);

            juce::Rectangle<int> strip;
            switch (getTabbedButtonBar().getOrientation())
            {
                case juce::TabbedButtonBar::TabsAtTop: strip = { 0, 0, w, across }; break;
                case juce::TabbedButtonBar::TabsAtBottom: strip = { 0, h - across, w, across }; break;
                case juce::TabbedButtonBar::TabsAtLeft: strip = { w - along, 0, along, h }; break;
                case juce::TabbedButtonBar::TabsAtRight: strip = { 0, 0, along, h }; break;
            }

            auto* lf = getAppLookAndFeel();
            if (lf != nullptr && strip.getWidth() > 0 && strip.getHeight() > 0)
            {
                g.setColour (lf->accentColour);
                g.fillRect (strip);
            }
        }

    private:
        int accentThickness;
    };

    return new AccentedSelectionTabBarButton (tabName, getTabbedButtonBar(), accentThickness);
}
} // namespace cmn

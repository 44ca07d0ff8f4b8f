#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace cmn
{
/** A tabbed component whose front tab carries a strip in the accent colour along its outer
    edge. The strip is an eighth of the tab-bar depth the owner means to use; the owner sets
    that depth itself. */
class AppTabbedComponent : public juce::TabbedComponent
{
public:
    explicit AppTabbedComponent (int intendedTabBarDepth);

    /** Pixels; 0 or less gives plain tab buttons. */
    int accentThickness = 0;

protected:
    juce::TabBarButton* createTabButton (const juce::String& tabName, int tabIndex) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AppTabbedComponent)
};
} // namespace cmn

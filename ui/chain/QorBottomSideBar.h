#pragma once

#include "common/ui/panels/BaseDockingPanel.h"

namespace qor
{
/** The collapsible bar docked at the bottom of the centre editor: one tab whose page holds a
    component the centre editor lends it (the parameters panel, in a low window) and takes back
    later. The bar has one fixed thickness, 15 unit heights, and keeps its state and tab under
    "bottom.sidebar". [message] */
class QorBottomSideBar : public cmn::BaseDockingPanel
{
public:
    /** The single page: shows the lent component over its whole area, khaki while it has none,
        and passes the keyboard focus on to it. Never owns it. */
    class ContentHolder : public juce::Component
    {
    public:
        static constexpr juce::uint32 emptyColour = 0xfff0e68c; // khaki

        ContentHolder();

        juce::Component* getContent() const noexcept { return content; }

        void paint (juce::Graphics& g) override;
        void resized() override;
        void focusGained (FocusChangeType cause) override;

    private:
        friend class QorBottomSideBar;
        juce::Component* content = nullptr;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ContentHolder)
    };

    static const juce::String settingsKey; // "bottom.sidebar"
    static constexpr int thicknessUnits = 15;

    /** The page name is the title of the one tab. */
    QorBottomSideBar (juce::Component* parent, const juce::String& pageName);
    ~QorBottomSideBar() override;

    /** Shows the component in the page, or none for null; the component shown before is taken
        out, not deleted. Nothing happens before the page exists (the bar not docked yet). */
    void setContent (juce::Component* component);

    /** The page, null before the bar was docked. */
    ContentHolder* getContentHolder() const;
    const juce::String& getPageName() const noexcept { return pageName; }
    /** The tab's caption now (the page name until setCaption). */
    juce::String getCaption() const;
    /** Gives the tab another caption; true when it changed (the bar then lays its tab out
        again). Nothing before the bar was docked. */
    bool setCaption (const juce::String& caption);

    /** The fixed thickness: 15 unit heights of the look-and-feel. */
    static int computeThickness();

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override { return settingsKey; }
    int getDefaultThickness() const override { return computeThickness(); }
    int getMinimumThickness() const override { return computeThickness(); }
    int getMaximumThickness() const override { return computeThickness(); }

private:
    const juce::String pageName;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorBottomSideBar)
};
} // namespace qor

#pragma once

#include "common/ui/panels/BaseDockingPanel.h"
#include "common/ui/panels/TabbedPagesButton.h"
#include "engine/QorCommandId.h"
#include "ui/main/QorPresetListOwner.h"

#include <memory>
#include <optional>

namespace qor
{
/** The docking bar on the left of the editor screen with the tab "Preset List", showing the
    device presets page, and, while an online browser is registered, a second tab "Online" that
    leads into the browser. A second instance serves the online browser: there the bar stays a
    collapsed strip without collapse or expand buttons, and its only tab leads back to the editor.
    The thickness is fixed and the bar always starts on its first tab. [message] */
class QorLeftSideBar : public cmn::BaseDockingPanel
{
public:
    /** The tab button: inactive outside its screen mode, where a click posts its command. */
    class PageTabButton : public cmn::TabbedPagesButton
    {
    public:
        PageTabButton (const juce::String& name, cmn::TabbedPagesBar& bar);

        /** The screen mode and the command of the tab; none for a tab of another name. */
        std::optional<QorEditorMode> getScreenMode() const noexcept { return screenMode; }
        std::optional<QorCommandId> getCommand() const noexcept { return command; }

        /** Whether the editor screen among the parents shows this tab's mode. */
        bool isActiveTab() const;

    protected:
        void clicked (const juce::ModifierKeys& modifiers) override;

    private:
        std::optional<QorEditorMode> screenMode;
        std::optional<QorCommandId> command;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PageTabButton)
    };

    QorLeftSideBar (juce::Component* parent, std::shared_ptr<juce::Component> firstPage,
                    std::shared_ptr<juce::Component> secondPage, bool online);
    ~QorLeftSideBar() override;

    void setPanelState (int state, bool animate, bool notify) override;
    void loadState (int* state, int* tab) override;

    /** The fixed thickness: the largest of the two tab names' room, 25 unit widths and nine
        strip thicknesses. */
    static int computeThickness();

    bool isOnline() const noexcept { return online; }
    /** The "Preset List" tab's button. */
    PageTabButton* getTabButton() const noexcept { return tabButton; }
    const std::shared_ptr<juce::Component>& getFirstPage() const noexcept { return firstPage; }
    const std::shared_ptr<juce::Component>& getSecondPage() const noexcept { return secondPage; }

    /** The tab's title and the name that only counts in the thickness. */
    static const char* const presetListTabName; // "Preset List"
    static const char* const onlineTabName;     // "Online"

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override { return settingsKey; }
    int getDefaultThickness() const override { return computeThickness(); }
    int getMinimumThickness() const override { return computeThickness(); }
    int getMaximumThickness() const override { return computeThickness(); }
    std::unique_ptr<cmn::TabbedPagesButton> createTabButton (cmn::TabbedPagesBar& bar, const juce::String& name) override;

private:
    const bool online;
    const juce::String settingsKey;
    std::shared_ptr<juce::Component> firstPage, secondPage;
    PageTabButton* tabButton = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLeftSideBar)
};
} // namespace qor

#pragma once

#include "common/ui/panels/BaseDockingPanel.h"
#include "ui/main/QorBaseEditor.h"

#include <memory>

namespace qor
{
class QorEffectsListEditor;

/** The docking bar on the right of the editor screen with two tabs: the effects page, then the
    impulses page. Its thickness is fixed at 18.67 unit widths, whatever the settings hold. The
    editor screen makes the bar, hands it both pages and docks it; docking creates each page's
    components and then adds its tab. [message] */
class QorRightSideBar : public cmn::BaseDockingPanel
{
public:
    /** The impulses page used when the editor screen is given none: empty, titled "Impulses". */
    class EmptyImpulsesPage : public QorBaseEditor
    {
    public:
        explicit EmptyImpulsesPage (QorDeviceManager& manager) : QorBaseEditor (manager) {}
        juce::String getEditorTitle() const override { return TRANS ("Impulses"); }

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmptyImpulsesPage)
    };

    static constexpr int effectsTab = 0;
    static constexpr int impulsesTab = 1;

    explicit QorRightSideBar (juce::Component* parent);
    ~QorRightSideBar() override;

    /** The two pages, before the bar is docked. */
    void setPages (std::shared_ptr<QorEffectsListEditor> effects, std::shared_ptr<QorBaseEditor> impulses);

    /** Makes the impulses page the current tab (with notification) unless it already is. */
    void showImpulsesPage();

    /** round (18.67 w), w the look-and-feel's unit width. */
    static int computeThickness();

    const std::shared_ptr<QorEffectsListEditor>& getEffectsPage() const noexcept { return effectsPage; }
    const std::shared_ptr<QorBaseEditor>& getImpulsesPage() const noexcept { return impulsesPage; }

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override { return settingsKey; }
    int getDefaultThickness() const override { return computeThickness(); }
    int getMinimumThickness() const override { return computeThickness(); }
    int getMaximumThickness() const override { return computeThickness(); }

private:
    const juce::String settingsKey { "right.sidebar" };
    std::shared_ptr<QorEffectsListEditor> effectsPage;
    std::shared_ptr<QorBaseEditor> impulsesPage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorRightSideBar)
};
} // namespace qor

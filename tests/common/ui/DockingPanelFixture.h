#pragma once

#include "common/ui/UiServices.h"
#include "common/ui/panels/BaseDockingPanel.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace qor::test
{
/** Services with a settings file in a temporary folder, published for the test's lifetime. */
class TemporarySettingsServices final : public cmn::UiServices
{
public:
    TemporarySettingsServices();
    ~TemporarySettingsServices() override;

    juce::PropertiesFile* getSettings() override { return settings.get(); }
    void showAskUser (const juce::String&, juce::ModalComponentManager::Callback*, const juce::String&) const override {}
    void beginBusy() override {}
    void endBusy() override {}
    juce::Component* getMainClient() const override { return nullptr; }
    juce::Component* getMainWindow() const override { return nullptr; }
    void welcomeViewShown() override {}

private:
    juce::TemporaryFile file;
    std::unique_ptr<juce::PropertiesFile> settings;
};

/** A panel with named pages (each a plain component the pages delete), thickness 200. */
class TestDockingPanel : public cmn::BaseDockingPanel
{
public:
    static constexpr int defaultThickness = 200;

    TestDockingPanel (juce::Component* host, juce::StringArray pageNames, juce::String key = "test.panel");

    juce::Component* getPage (int index) const { return pageComponents[(size_t) index]; }
    /** One focus check of overlap mode, as the timer makes it. */
    void runFocusCheck() { timerCallback(); }

protected:
    void createPages() override;
    const juce::String& getSettingsKey() const override { return key; }
    int getDefaultThickness() const override { return defaultThickness; }
    int getMinimumThickness() const override { return 50; }
    int getMaximumThickness() const override { return 400; }

private:
    juce::StringArray names;
    juce::String key;
    std::vector<juce::Component*> pageComponents;
};

/** Records what a panel's listeners hear. */
struct PanelEvents final : cmn::BaseDockingPanel::Listener
{
    struct Bounds { juce::Rectangle<int> target, boundsAtCall; bool animated; };
    std::vector<Bounds> bounds;
    std::vector<int> tabs, states;
    std::vector<bool> overlaps;

    void panelBoundsChanging (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& target, bool animated) override
    {
        bounds.push_back ({ target, panel->getBounds(), animated });
    }
    void panelTabChanged (cmn::BaseDockingPanel*, int tab) override { tabs.push_back (tab); }
    void panelStateChanged (cmn::BaseDockingPanel*, int state) override { states.push_back (state); }
    void panelOverlapModeChanged (cmn::BaseDockingPanel*, bool overlap) override { overlaps.push_back (overlap); }
    void clear() { bounds.clear(); tabs.clear(); states.clear(); overlaps.clear(); }
};

/** Delivers every message posted so far: posts a marker and pumps until it arrives. */
void deliverPostedMessages();

/** Settings, the base look-and-feel as default and a host of 800 x 600. */
class DockingPanelTest : public LookAndFeelTest
{
protected:
    void SetUp() override;

    juce::PropertiesFile& settings() { return *services.getSettings(); }

    TemporarySettingsServices services;
    cmn::BaseLookAndFeel* lf = nullptr;
    juce::Component host;
};
} // namespace qor::test

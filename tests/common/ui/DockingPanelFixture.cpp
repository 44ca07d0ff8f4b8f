/*
 * Sets up what docking panel tests run on: services with a settings file, a panel with plain named
 * pages, and a way to flush the message queue. The services publish themselves when built and
 * withdraw when destroyed.
 */
#include "tests/common/ui/DockingPanelFixture.h"

namespace qor::test
{
TemporarySettingsServices::TemporarySettingsServices() : file (".settings")
{
    settings = std::make_unique<juce::PropertiesFile> (file.getFile(), juce::PropertiesFile::Options());
    // Comes last, so whoever fetches the services finds the settings already open.
    cmn::UiServices::publish (this);
}

TemporarySettingsServices::~TemporarySettingsServices()
{
    cmn::UiServices::unpublish (this);
}

TestDockingPanel::TestDockingPanel (juce::Component* host, juce::StringArray pageNames, juce::String settingsKey)
    : cmn::BaseDockingPanel (host), names (std::move (pageNames)), key (std::move (settingsKey))
{
}

void TestDockingPanel::createPages()
{
    for (const auto& name : names)
    {
        auto* page = new juce::Component (name);
        pageComponents.push_back (page);
        addTab (name, page, true);
    }
}

void deliverPostedMessages()
{
    // Shared, because the marker may still arrive after a failed wait has returned.
    auto arrived = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([arrived] { *arrived = true; });
    ASSERT_TRUE (pumpMessagesUntil ([arrived] { return *arrived; }));
}

void DockingPanelTest::SetUp()
{
    lf = &makeDefault (LookAndFeelKind::Base);
    // The tests' strip depth of 28 is worked out from this unit.
    ASSERT_EQ (lf->unitHeight, 16);
    host.setBounds (0, 0, 800, 600);
}
} // namespace qor::test

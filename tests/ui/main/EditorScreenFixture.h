#pragma once

// The editor screen's pieces on a real device manager whose device is open on a temporary data
// folder, with the test service object alive, the base look-and-feel as the default (unit width
// 13, unit height 16) and a transport on its own callback chain whose master meter is watched, so
// that the master level reads back what was set.

#include "common/app/MasterLevelWatcher.h"
#include "common/ui/chain/ChainItemComp.h"
#include "common/audio/DeviceCallbackChain.h"
#include "engine/QorCommandId.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/main/PanelTestFixture.h"
#include "transport/QorTransport.h"
#include "ui/main/QorPresetEffectsEditor.h"

#include <memory>
#include <vector>

namespace qor::test
{
/** The names of the items the centre editor's chain shows, depth first. */
inline juce::StringArray chainItemNames (const QorPresetEffectsEditor& centre)
{
    juce::StringArray names;
    for (auto* item : centre.getChainItems())
        names.add (item->getButtonText());
    return names;
}

/** Records the commands that reach the command manager, and describes the toolbar's commands
    (a description and, for some, a key) as the application's command table does. */
class RecordingCommandTarget : public juce::ApplicationCommandTarget
{
public:
    struct Entry
    {
        QorCommandId id;
        const char* description;
    };

    static const std::vector<Entry>& entries()
    {
        static const std::vector<Entry> table { { QorCommandId::Options, "Options" },
                                                { QorCommandId::UndoLastChange, "Undo a last change" },
                                                { QorCommandId::RedoLastChange, "Redo a last change" },
                                                { QorCommandId::DiscardAllChanges, "Discard all changes" },
                                                { QorCommandId::SaveChanges, "Save changes" },
                                                { QorCommandId::SaveChainAsPreset, "Save current effects chain as a preset" },
                                                { QorCommandId::ShowTuner, "Show tuner" },
                                                { QorCommandId::GlobalOutputOnOff, "Global output On/Off" },
                                                { QorCommandId::Help, "Help" } };
        return table;
    }

    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override
    {
        for (const auto& e : entries())
            ids.add (toCommandID (e.id));
    }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        for (const auto& e : entries())
            if (toCommandID (e.id) == id)
                info.setInfo (juce::String ("Short ") + juce::String (id), e.description, "Test", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (toCommand (info.commandID));
        return true;
    }

    std::vector<QorCommandId> performed;
};

class EditorScreenFixture : public PanelFixture
{
public:
    void SetUp() override
    {
        PanelFixture::SetUp();
        ASSERT_EQ (lookAndFeel->unitHeight, 16);
        ASSERT_EQ (lookAndFeel->unitWidth, 13);
        auto& commands = app->getCommandManager();
        commands.registerAllCommandsForTarget (&commandTarget);
        commands.setFirstCommandTarget (&commandTarget);
    }

    void TearDown() override
    {
        app->getCommandManager().setFirstCommandTarget (nullptr);
        flushMessages();
        PanelFixture::TearDown();
        midi.setDevice (nullptr);
        transport.reset();
        masterWatcher.reset();
        app.reset();
        cmn::AppBase::deleteAudioDeviceManager();
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    std::unique_ptr<cmn::BaseLookAndFeel> lookAndFeel = makeLookAndFeel (LookAndFeelKind::Base);
    ScopedDefaultLookAndFeel defaultLookAndFeel { *lookAndFeel };
    RecordingCommandTarget commandTarget;
    juce::CriticalSection callbackLock;
    cmn::DeviceCallbackChain chain { callbackLock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    std::unique_ptr<cmn::MasterLevelWatcher> masterWatcher =
        std::make_unique<cmn::MasterLevelWatcher> (nullptr, chain.getOutputMeter());
};
} // namespace qor::test

// Preset navigation from a MIDI controller through the main window's gate: it never asks, and
// with auto-save on it writes the cell it leaves before switching.
#include "app/QorClientWnd.h"
#include "app/QorMain.h"
#include "app/QorAppAdapter.h"
#include "app/QorMidiNavigationGate.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/app/AppFixture.h"
#include "tests/support/MessagePump.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorUndoManager.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorClientWnd;
using qor::QorEditorManager;
using qor::QorMain;

// Sends MIDI navigation commands to a fully started application and checks which cell becomes
// current, what is stored and whether anything was asked. A test settles on a cell, renames its
// preset to create a pending edit, runs a command and then compares the stored names. The save
// prompt is replaced by a counter that answers Cancel, so a question would both show up in the
// count and block the switch. The switch itself is checked right after the command, while stored
// names are read after the message loop has run.
class MidiNavigationGateTest : public qor::test::QorMainFixture
{
protected:
    void SetUp() override
    {
        auto& app = *QorMain::getInstance();
        app.initialise();
        app.start ({});
        // The later lines and the tests use the screen unchecked, so set-up stops here if the
        // editor does not appear within 20 seconds.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return screen() != nullptr; }, 20000));
        screen()->setSavePromptFunction ([this] (QorEditorManager::SavePrompt&) {
            ++prompts;
            return 3; // Cancel: a question would keep the cell
        });
    }

    // Returns null while there is no main client, which lets SetUp() poll it.
    static QorEditorManager* screen()
    {
        auto* client = dynamic_cast<QorClientWnd*> (QorMain::getInstance()->getMainClient());
        return client != nullptr ? client->getEditorScreen() : nullptr;
    }

    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }
    static qor::QorMidiCtrlManager& midi() { return *QorMain::getAdapter()->getMidiCtrlManager(); }

    /** Makes cell current and waits until the screen shows it unchanged, with a snapshot. */
    static void settleOn (int cell)
    {
        manager()->getDevice()->setCurrentCell (cell, nullptr);
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
            return screen()->getShownCell() == cell && screen()->getSnapshot() != nullptr && ! screen()->isModified();
        }));
    }

    // Asks the preset manager and not the screen, so a pending rename does not show here. A cell
    // that cannot be loaded gives an empty name.
    static juce::String storedName (int cell)
    {
        auto stored = manager()->getDevice()->getPresetManager()->loadCell (cell, false);
        return stored != nullptr ? stored->name : juce::String();
    }

    static void setAutoSave (bool on) { QorMain::getInstance()->getSettings()->setValue (QorEditorManager::autoSaveKey, on); }

    int prompts = 0;
};

// MIDI command ids: 1 Next bank, 2 Prev bank, 3..6 Bank preset A..D, 7 Next preset, 8 Prev preset.
struct MidiMove
{
    int command;
    int from;
    int to;
};

TEST_F (MidiNavigationGateTest, WithoutAutoSaveTheSwitchHappensAtOnceAndAsksNothing)
{
    setAutoSave (false);
    // Cells count from 0 in banks of four. A bank move lands on the first cell of the new bank:
    // from 5, in bank 4 to 7, Next bank goes to 8. Bank preset C from 12 stays in bank 12 to 15
    // and takes its third cell, 14.
    const std::vector<MidiMove> moves { { 1, 5, 8 }, { 2, 9, 4 }, { 5, 12, 14 }, { 7, 20, 21 }, { 8, 30, 29 } };
    for (const auto& move : moves)
    {
        settleOn (move.from);
        const auto before = storedName (move.from);
        screen()->presetNameChanged ("Unsaved on " + juce::String (move.from));
        ASSERT_TRUE (screen()->getUndoManager()->hasChanges());

        // Catches a dialog that would come up by another way than the replaced save prompt.
        const int modalsBefore = juce::ModalComponentManager::getInstance()->getNumModalComponents();
        midi().runCommand (move.command, 127);
        // No messages are pumped in between, so the switch has to happen inside runCommand().
        EXPECT_EQ (manager()->getCurrentCell(), move.to) << move.command;
        EXPECT_EQ (prompts, 0) << move.command;
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), modalsBefore);
        // A write that must not happen cannot be waited for, so a posted one gets 50 ms to show
        // itself before the stored name is compared.
        qor::test::pumpMessagesFor (50);
        EXPECT_EQ (storedName (move.from), before) << "nothing written for " << move.command;
    }
}

TEST_F (MidiNavigationGateTest, WithAutoSaveTheLeftCellIsWrittenAndThenTheSwitchHappens)
{
    setAutoSave (true);
    const std::vector<MidiMove> moves { { 1, 5, 8 }, { 2, 9, 4 }, { 3, 14, 12 }, { 6, 17, 19 }, { 7, 20, 21 }, { 8, 30, 29 } };
    for (const auto& move : moves)
    {
        settleOn (move.from);
        const auto name = "Saved on " + juce::String (move.from);
        screen()->presetNameChanged (name);
        ASSERT_TRUE (screen()->getUndoManager()->hasChanges());

        midi().runCommand (move.command, 127);
        EXPECT_EQ (manager()->getCurrentCell(), move.to) << move.command;
        EXPECT_EQ (prompts, 0) << move.command;
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return storedName (move.from) == name; })) << move.command;
        // Guards the order of save and switch: saving after the switch could put the name into the
        // target cell.
        EXPECT_EQ (storedName (move.to) == name, false);
    }

    // A release, or a move that would not leave the cell, writes nothing and stays.
    settleOn (13);
    const auto before = storedName (13);
    screen()->presetNameChanged ("Still editing");
    // Value 0 is the release; taken as a press, Next bank would go from 13 to 16. Command 4 is
    // Bank preset B, which in bank 12 to 15 is cell 13 itself.
    for (const auto& [command, value] : std::vector<std::pair<int, int>> { { 1, 0 }, { 4, 127 } })
    {
        midi().runCommand (command, value);
        EXPECT_EQ (manager()->getCurrentCell(), 13) << command;
    }
    EXPECT_TRUE (screen()->getUndoManager()->hasChanges()) << "the edit is still pending";
    qor::test::pumpMessagesFor (50);
    EXPECT_EQ (storedName (13), before);
    EXPECT_EQ (prompts, 0);
}

TEST_F (MidiNavigationGateTest, TheGateNeverRefusesAndSavesOnlyWithAutoSave)
{
    // Without an editor screen or settings there is nothing to save: the switch goes on.
    juce::PropertiesFile::Options options;
    juce::PropertiesFile settings (juce::File::createTempFile ("gate.cfg"), options);
    EXPECT_TRUE (qor::QorMidiNavigationGate::leaveCell (nullptr, nullptr));
    EXPECT_TRUE (qor::QorMidiNavigationGate::leaveCell (nullptr, &settings));
    EXPECT_TRUE (qor::QorMidiNavigationGate::leaveCell (screen(), nullptr));
    // Both getters are empty functions here, and the gate must cope with that and still return
    // true.
    EXPECT_TRUE (qor::QorMidiCtrlManager::NavigationGate (qor::QorMidiNavigationGate::create ({}, {})) (1, 2));

    // With auto-save in the given settings the editor's changes are saved and the flag cleared.
    settleOn (40);
    screen()->presetNameChanged ("Saved by the gate");
    // Set in the local settings object, not in the application's, which shows that the gate goes
    // by the settings it is handed.
    settings.setValue (QorEditorManager::autoSaveKey, true);
    auto gate = qor::QorMidiNavigationGate::create ([] { return screen(); }, [&settings] { return &settings; });
    EXPECT_TRUE (gate (40, 41));
    // The flag must be clear as soon as the gate returns, while the stored name is awaited through
    // the message loop.
    EXPECT_FALSE (screen()->isModified());
    EXPECT_EQ (manager()->getCurrentCell(), 40) << "the gate itself does not switch";
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([] { return storedName (40) == "Saved by the gate"; }));
    EXPECT_EQ (prompts, 0);
}
} // namespace

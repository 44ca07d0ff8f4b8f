/*
 * Drives the client window of a running application and checks what its commands, command lines,
 * level hooks, page changes and settings do. Tests that need the running app call startToEditor
 * first, which starts it and pumps messages until the editor screen exists; they then act on the
 * window and read the result back from the device manager, the settings or a listener. Where a
 * save prompt has to be answered, a side client with a scripted editor screen takes the main
 * window's place and shares its device manager, so both see the same current cell. Results that
 * arrive through the message queue are awaited by pumping, and things that must not happen are
 * given some time to show up before they are ruled out.
 */
#include "app/QorClientWnd.h"
#include "app/QorLobbyView.h"
#include "ui/lobby/AudioDevicesSetupPageScrolled.h"
#include "common/app/LobbyPageBase.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "app/QorMain.h"
#include "common/core/FileURL.h"
#include "common/app/Localization.h"
#include "engine/QorFileManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/app/AppFixture.h"
#include "tests/app/CommandIsolation.h"
#include "tests/support/MessagePump.h"
#include "app/QorWelcomeViewBase.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorEditorManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>

namespace
{
using qor::QorClientWnd;
using qor::QorCommandId;
using qor::QorMain;
using qor::toCommandID;

/** The script of the save prompt and the count of its questions: kept by the client, so that
    they outlive the editor screens that ask. */
struct PromptScript
{
    // true lets the cell change go on, false keeps the current cell. It starts as true, so tests
    // that only look at the movement need not set it.
    bool answer = true;
    int questions = 0;
};

/** An editor screen whose save prompt answers from a script and counts its questions. */
class ScriptedPromptEditor : public qor::QorEditorManager
{
public:
    // The script is kept by reference and not copied, so that counts and answers are shared with
    // the client that owns it and survive this screen.
    ScriptedPromptEditor (std::shared_ptr<qor::QorDeviceManager> manager, PromptScript& scriptToUse)
        : qor::QorEditorManager (std::move (manager)), script (scriptToUse)
    {
    }

    // Replies at once without opening a box, so a command that asks has finished by the time
    // perform returns and the test can check the cell directly. The argument plays no part in the
    // reply.
    bool askToSaveChanges (bool) override
    {
        ++script.questions;
        return script.answer;
    }

private:
    PromptScript& script;
};

/** A side client (not the main window) whose editor screen is the scripted one. */
class ScriptedClient : public QorClientWnd
{
public:
    using QorClientWnd::QorClientWnd;

    std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase>) override
    {
        // The screen works on the client's own device manager and on the client's prompt, so a
        // test changes the reply through the client and never has to touch the screen.
        auto page = std::make_shared<ScriptedPromptEditor> (getDeviceManager(), prompt);
        // A plain pointer that owns nothing: the screen lives as long as the returned shared
        // pointer, or a copy of it, is held.
        editor = page.get();
        return page;
    }

    PromptScript prompt;
    ScriptedPromptEditor* editor = nullptr; // the last editor screen made; gone once the device closes
};

class QorClientWndTest : public qor::test::QorMainFixture
{
protected:
    // The command line is handed to start as it is; with the default the app starts as if without
    // arguments. The steps depend on each other: initialise, start, then the wait.
    QorMain& startToEditor (const juce::String& commandLine = {})
    {
        auto& app = *QorMain::getInstance();
        app.initialise();
        app.start (commandLine);
        // The condition uses the main client without a null check, so start must have made the
        // main window by the time it returns. The editor screen itself may come later, through
        // messages.
        EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return mainClient (app)->getEditorScreen() != nullptr; }, 20000));
        return app;
    }

    static QorClientWnd* mainClient (QorMain& app) { return dynamic_cast<QorClientWnd*> (app.getMainClient()); }

    static std::shared_ptr<qor::QorDeviceManager> manager() { return QorMain::getAdapter()->getDeviceManager(); }

    // Success means that the window knows the command, not that something moved: NextPreset on the
    // last cell returns true as well and leaves the cell alone.
    static void invoke (QorClientWnd& client, QorCommandId command)
    {
        EXPECT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (command)))) << toCommandID (command);
    }

    static void selectCell (int cell)
    {
        // Goes to the device directly and not through a command, so the starting cell can be set
        // even where a command would be held back.
        manager()->getDevice()->setCurrentCell (cell, nullptr);
        // In a helper an ASSERT leaves only the helper; the calling test goes on, with the failure
        // recorded.
        ASSERT_EQ (manager()->getCurrentCell(), cell);
    }
};

//==============================================================================
TEST_F (QorClientWndTest, CommandTableInOrderWithNamesCategoriesKeysAndFlags)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);
    // Every command runs below: its boxes, dialogs, browser and update check are recorded.
    qor::test::CommandIsolation isolation (app, client);

    // JUCE maps commandModifier to Ctrl except on Apple systems, where it is the Command key. The
    // lookups near the end of this test expect Ctrl.
    constexpr int cmd = juce::ModifierKeys::commandModifier;
    constexpr int shift = juce::ModifierKeys::shiftModifier;
    // One expected command. A key of 0 stands for no default key, and modifiers is then not looked
    // at.
    struct Row
    {
        QorCommandId id;
        juce::String name;
        juce::String category;
        int key;
        int modifiers;
        bool hidden;
    };
    const juce::String general ("General"), preset ("Preset"), rhythm ("Tools : Rhythm player"),
        backing ("Tools : Backing track"), recorder ("Tools : Ideas recorder"), looper ("Tools : Loop station");
    // The order counts: row i is compared with the i-th id the window reports, so a new command
    // needs its row at the same position. Some keys differ by Shift alone: Ctrl+R toggles the
    // ideas recording, while Ctrl+Shift+R restores a backup.
    const std::vector<Row> table {
        { QorCommandId::Editor, "Editor", general, 0, 0, true },
        { QorCommandId::OnlinePresets, "Online presets", general, 0, 0, false },
        { QorCommandId::InitOnStartup, "InitOnStartup", preset, 0, 0, true },
        { QorCommandId::ResetToFactoryDefaults, "Reset to Factory Defaults", general, 0, 0, false },
        { QorCommandId::CreatePresetsBackup, "Create a presets backup", general, 'b', cmd | shift, false },
        { QorCommandId::RestorePresetsBackup, "Restore a presets backup", general, 'r', cmd | shift, false },
        { QorCommandId::ShowTuner, "Show tuner", general, 't', cmd, false },
        { QorCommandId::Options, "Options", general, juce::KeyPress::F2Key, 0, false },
        { QorCommandId::AudioDevices, "Audio devices", general, juce::KeyPress::F3Key, 0, false },
        { QorCommandId::MidiOptions, "MIDI options", preset, 0, 0, true },
        { QorCommandId::Help, "Help", general, juce::KeyPress::F1Key, 0, false },
        { QorCommandId::ImportPresetData, "Import the preset data from a file", preset, 'i', cmd, false },
        { QorCommandId::ExportPresetData, "Export the preset data to a file", preset, 'e', cmd, false },
        { QorCommandId::ControllerAssign, "Controller assign", preset, 0, 0, true },
        { QorCommandId::CopyPresetSettings, "Copy the preset settings to the Clipboard", preset, 0, 0, true },
        { QorCommandId::CutPresetData, "Cut the preset data and put it on the Clipboard", preset, 'x', cmd, false },
        { QorCommandId::CopyPresetData, "Copy the preset data and put it on the Clipboard", preset, 'c', cmd, false },
        { QorCommandId::PasteClipboard, "Paste the contents of the Clipboard", preset, 'v', cmd, false },
        { QorCommandId::ClearCurrentPreset, "Clear current preset", preset, juce::KeyPress::deleteKey, cmd, false },
        { QorCommandId::RemoveEffect, "Remove the effect", preset, 0, 0, true },
        { QorCommandId::SelectedEffectOptions, "Selected effect options", preset, 0, 0, true },
        { QorCommandId::SaveChanges, "Save changes", preset, 's', cmd, false },
        { QorCommandId::UndoLastChange, "Undo a last change", preset, 'z', cmd, false },
        { QorCommandId::RedoLastChange, "Redo a last change", preset, 'y', cmd, false },
        { QorCommandId::DiscardAllChanges, "Discard all changes", preset, 'z', cmd | shift, false },
        { QorCommandId::RenamePreset, "Rename the preset", preset, 0, 0, true },
        { QorCommandId::EditPresetDescription, "Edit the preset description", preset, 0, 0, true },
        { QorCommandId::NextPreset, "Next preset", preset, juce::KeyPress::downKey, shift, false },
        { QorCommandId::PrevPreset, "Prev preset", preset, juce::KeyPress::upKey, shift, false },
        { QorCommandId::NextBank, "Next bank", preset, juce::KeyPress::downKey, cmd, false },
        { QorCommandId::PrevBank, "Prev bank", preset, juce::KeyPress::upKey, cmd, false },
        { QorCommandId::BankPresetA, "Bank preset A", preset, '1', cmd, false },
        { QorCommandId::BankPresetB, "Bank preset B", preset, '2', cmd, false },
        { QorCommandId::BankPresetC, "Bank preset C", preset, '3', cmd, false },
        { QorCommandId::BankPresetD, "Bank preset D", preset, '4', cmd, false },
        { QorCommandId::CheckForUpdates, "Check for Updates", general, 0, 0, true },
        { QorCommandId::CommunityForum, "Vantrel Community Forum", general, 0, 0, true },
        { QorCommandId::ShowQuickStartWizard, "Show quick start wizard", general, 0, 0, true },
        { QorCommandId::ShowOnlineGuideWizard, "Show online guide wizard", general, 0, 0, true },
        { QorCommandId::ShowDevicesScanLog, "Show devices scan log", general, 0, 0, true },
        { QorCommandId::ShowImpulsesManager, "Show impulses manager", general, 0, 0, true },
        { QorCommandId::SaveChainAsPreset, "Save current effects chain as a preset", general, 's', cmd | shift, false },
        { QorCommandId::EffectDragStarted, "Effect drag started", general, 0, 0, true },
        { QorCommandId::EffectDragEnded, "Effect drag ended", general, 0, 0, true },
        { QorCommandId::GlobalOutputOnOff, "Global output On/Off", general, 'm', cmd, false },
        { QorCommandId::ToggleRhythmPlayback, "Toggle rhythm playback", rhythm, 'd', cmd, false },
        { QorCommandId::ToggleMetronome, "Toggle metronome", rhythm, 0, 0, false },
        { QorCommandId::ToggleDrums, "Toggle drums", rhythm, 0, 0, false },
        { QorCommandId::TapTempo, "Tap tempo", rhythm, 0, 0, false },
        { QorCommandId::ToggleLooperRecPlay, "Toggle looper rec/play", looper, 'o', cmd, false },
        { QorCommandId::StopLooper, "Stop looper", looper, 'o', cmd | shift, false },
        { QorCommandId::ToggleBackingTrackPlayback, "Toggle backing track playback", backing, 'a', cmd, false },
        { QorCommandId::RestartFromBeginning, "Restart from beginning", backing, 'a', cmd | shift, false },
        { QorCommandId::GotoStart, "Goto start", backing, juce::KeyPress::homeKey, cmd, false },
        { QorCommandId::GotoEnd, "Goto end", backing, juce::KeyPress::endKey, cmd, false },
        { QorCommandId::ToggleAudioLoop, "Toggle audio loop", backing, 'l', cmd, false },
        { QorCommandId::ResetLoop, "Reset loop", backing, 'l', cmd | shift, false },
        { QorCommandId::AssignLoopStart, "Assign loop start", backing, '[', cmd, false },
        { QorCommandId::AssignLoopEnd, "Assign loop end", backing, ']', cmd, false },
        { QorCommandId::ToggleIdeasRecording, "Toggle ideas recording", recorder, 'r', cmd, false },
        { QorCommandId::StopAnyPlaybackAndRecording, "Stop any playback & recording", general, 0, 0, false },
        { QorCommandId::ShowAudition, "Show Audition", general, 'u', cmd, false },
    };
    ASSERT_EQ ((int) table.size(), QorClientWnd::numCommands);

    juce::Array<juce::CommandID> ids;
    client.getAllCommands (ids);
    // An ASSERT, because the loop below indexes ids by the rows of the table and would run past
    // the end of a shorter list.
    ASSERT_EQ (ids.size(), (int) table.size());
    for (size_t i = 0; i < table.size(); ++i)
    {
        const auto& row = table[i];
        const int id = toCommandID (row.id);
        EXPECT_EQ (ids[(int) i], id) << "position " << i;
        juce::ApplicationCommandInfo info (id);
        client.getCommandInfo (id, info);
        EXPECT_EQ (info.shortName, row.name) << id;
        // Editor is the one command with a description; the others must leave the text empty.
        EXPECT_EQ (info.description, row.id == QorCommandId::Editor ? juce::String ("Preset editor mode") : juce::String()) << id;
        EXPECT_EQ (info.categoryName, row.category) << id;
        if (row.key == 0)
            EXPECT_TRUE (info.defaultKeypresses.isEmpty()) << id;
        else
        {
            ASSERT_EQ (info.defaultKeypresses.size(), 1) << id;
            // The text character is 0, which KeyPress treats as a match for whatever character the
            // other key carries, so the key code and the modifiers decide.
            EXPECT_EQ (info.defaultKeypresses[0], juce::KeyPress (row.key, juce::ModifierKeys (row.modifiers), 0)) << id;
        }
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) != 0, row.hidden) << id;
        // No command may show a tick in this state, straight after the start.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isTicked) != 0, false) << id;
        // This has to be checked before the loop that performs the commands, because an empty
        // clipboard is the sole reason for the disabled flag.
        EXPECT_EQ ((info.flags & juce::ApplicationCommandInfo::isDisabled) != 0, row.id == QorCommandId::PasteClipboard)
            << id << ": nothing to paste yet; the online browser is registered at start";
    }
    // Every command of the table is performed (Cut fills the clipboard, hence after the flags).
    for (const auto& row : table)
        EXPECT_TRUE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (toCommandID (row.id)))) << toCommandID (row.id);

    // The command modifier is Ctrl here, and the keys reach the commands through the mappings.
    auto* keys = app.getCommandManager().getKeyMappings();
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0)), toCommandID (QorCommandId::NextBank));
    // With Shift the same letter has to find DiscardAllChanges; Ctrl+Z alone belongs to
    // UndoLastChange.
    EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0)), toCommandID (QorCommandId::DiscardAllChanges));

    // Paste is possible once the clipboard holds a preset.
    client.getEditorScreen()->setClipboard (manager()->getDevice()->getCell (0));
    // The flags are worked out when getCommandInfo is called, so a new info has to be filled after
    // the clipboard has changed.
    juce::ApplicationCommandInfo paste (toCommandID (QorCommandId::PasteClipboard));
    client.getCommandInfo (toCommandID (QorCommandId::PasteClipboard), paste);
    EXPECT_EQ (paste.flags & juce::ApplicationCommandInfo::isDisabled, 0);
    // An id outside the table has to be refused. In JUCE a false from perform tells the caller
    // that this target did not handle the command.
    EXPECT_FALSE (client.perform (juce::ApplicationCommandTarget::InvocationInfo (9999)));

    // The cell selector that "Save current effects chain as a preset" opened goes without a choice.
    EXPECT_NE (client.getOpenCellSelector(), nullptr);
    cmn::CallOutDialog::dismissAllModalCallOuts();
    // The selector may be taken down by a later message and not within the call above, so its
    // pointer is awaited.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.getOpenCellSelector() == nullptr; }));
}

TEST_F (QorClientWndTest, EveryCommandOfTheEnumHasOneTableEntryWithItsOwnNameAndKey)
{
    // Where the test above compares the window with a written-out table, this one compares it with
    // the enum's own list, so a command added to the enum and forgotten in the window is caught
    // here.
    auto& app = startToEditor();
    auto& client = *mainClient (app);

    juce::Array<juce::CommandID> ids;
    client.getAllCommands (ids);
    ASSERT_EQ (ids.size(), (int) qor::allCommandIds.size()) << "the table lists exactly the enum's commands";
    EXPECT_EQ ((int) qor::allCommandIds.size(), QorClientWnd::numCommands);

    // Both maps lead from a text to the id that used it first. emplace reports false for a second
    // use and keeps the first entry, so the failure message can name both commands.
    std::map<juce::String, int> names;
    std::map<juce::String, int> keys;
    for (size_t i = 0; i < qor::allCommandIds.size(); ++i)
    {
        const int id = toCommandID (qor::allCommandIds[i]);
        if (i > 0)
        {
            // Strictly less proves two things at once: the list is sorted, and no value is in it
            // twice.
            EXPECT_LT (toCommandID (qor::allCommandIds[i - 1]), id) << "the list is in the order of the values, each once";
        }
        // Together with the equal sizes checked above, one hit for each enum value means that the
        // window has no additional ids.
        EXPECT_EQ (std::count (ids.begin(), ids.end(), id), 1) << id;

        juce::ApplicationCommandInfo info (id);
        client.getCommandInfo (id, info);
        EXPECT_TRUE (info.shortName.isNotEmpty()) << id;
        EXPECT_TRUE (names.emplace (info.shortName, id).second) << id << " shares its name with " << names[info.shortName];
        EXPECT_LE (info.defaultKeypresses.size(), 1) << id;
        // The text description includes the modifiers, so Ctrl+A and Ctrl+Shift+A count as
        // different keys.
        for (const auto& key : info.defaultKeypresses)
            EXPECT_TRUE (keys.emplace (key.getTextDescription(), id).second)
                << id << " shares its key " << key.getTextDescription() << " with " << keys[key.getTextDescription()];
    }
    // Every number the command manager knows from this window is a command of the enum.
    for (auto id : ids)
        EXPECT_NE (std::find (qor::allCommandIds.begin(), qor::allCommandIds.end(), qor::toCommand (id)), qor::allCommandIds.end()) << id;
}

//==============================================================================
TEST_F (QorClientWndTest, NavigationMovesWithinTheCellsAndBanks)
{
    startToEditor();
    // The device was opened before this client existed, so deviceOpened is called by hand below to
    // make the client build its editor screen. initialise has to come before it.
    ScriptedClient client (manager(), false);
    ASSERT_TRUE (client.initialise());
    client.deviceOpened();
    ASSERT_NE (client.editor, nullptr);
    // Makes sure that the screen the window works with is the scripted one; otherwise the prompts
    // would not be answered by the script.
    ASSERT_EQ (client.getEditorScreen(), client.editor);

    struct Case
    {
        QorCommandId command;
        int from;
        int to;
    };
    // Cells 0 to 127 lie in banks of four, and a bank step lands on the first cell of the new
    // bank: cell 6 is in the bank starting at 4, so NextBank goes to 8 and PrevBank to 0. In the
    // first and last banks the step outwards leaves the cell alone, so 3 stays 3 and 127 stays
    // 127. A letter adds its place to the start of the bank: C from 13 is 12 + 2 = 14. From 128,
    // beyond the banks, only the steps back move, to 127 and 124.
    const std::vector<Case> cases {
        { QorCommandId::NextPreset, 127, 127 }, { QorCommandId::NextPreset, 5, 6 },   { QorCommandId::PrevPreset, 0, 0 },     { QorCommandId::PrevPreset, 5, 4 },
        { QorCommandId::NextBank, 124, 124 }, { QorCommandId::NextBank, 127, 127 }, { QorCommandId::NextBank, 123, 124 }, { QorCommandId::PrevBank, 0, 0 },
        { QorCommandId::PrevBank, 3, 3 },     { QorCommandId::PrevBank, 6, 0 },   { QorCommandId::NextBank, 6, 8 },     { QorCommandId::PrevBank, 4, 0 },
        { QorCommandId::NextPreset, 128, 128 }, { QorCommandId::NextBank, 128, 128 }, { QorCommandId::PrevPreset, 128, 127 }, { QorCommandId::PrevBank, 128, 124 },
        { QorCommandId::BankPresetC, 13, 14 },   { QorCommandId::BankPresetC, 14, 14 }, { QorCommandId::BankPresetA, 7, 4 },     { QorCommandId::BankPresetD, 4, 7 },
        { QorCommandId::BankPresetA, 128, 128 },
    };
    for (const auto& c : cases)
    {
        // Sets the start afresh for each case, so no case depends on where the one before it
        // ended.
        selectCell (c.from);
        invoke (client, c.command);
        EXPECT_EQ (manager()->getCurrentCell(), c.to) << toCommandID (c.command) << " from " << c.from;
    }

    // A suspended screen (the online browser holds the device) keeps the one-step moves still.
    client.editor->setSuspended (true);
    // The device still takes a cell set directly while the screen is suspended, so the check below
    // shows that it is the command that is held back.
    selectCell (5);
    invoke (client, QorCommandId::NextPreset);
    EXPECT_EQ (manager()->getCurrentCell(), 5);
    client.editor->setSuspended (false);
}

TEST_F (QorClientWndTest, EveryCellChangeAsksAboutUnsavedEditsAndARefusalKeepsTheCell)
{
    startToEditor();
    ScriptedClient client (manager(), false);
    ASSERT_TRUE (client.initialise());
    client.deviceOpened();
    ASSERT_NE (client.editor, nullptr);

    struct Case
    {
        QorCommandId command;
        int from;
        int to;
    };
    // Each of these moves leaves cell 5, so each has a reason to ask. Its bank starts at 4, which
    // gives 4 for A, 7 for D, 8 for the next bank and 0 for the previous one.
    const std::vector<Case> moves { { QorCommandId::NextPreset, 5, 6 }, { QorCommandId::PrevPreset, 5, 4 }, { QorCommandId::NextBank, 5, 8 }, { QorCommandId::PrevBank, 5, 0 }, { QorCommandId::BankPresetA, 5, 4 }, { QorCommandId::BankPresetD, 5, 7 } };
    // The refusals and the agreements run through the same moves, so a difference in the outcome
    // can come from the answer alone.
    for (const bool agree : { false, true })
        for (const auto& move : moves)
        {
            selectCell (move.from);
            client.prompt.answer = agree;
            // Reset after selectCell, so that only questions raised by the command itself are
            // counted.
            client.prompt.questions = 0;
            invoke (client, move.command);
            // Exactly one: none would lose edits silently, and two would mean that one step asks
            // twice.
            EXPECT_EQ (client.prompt.questions, 1) << toCommandID (move.command);
            EXPECT_EQ (manager()->getCurrentCell(), agree ? move.to : move.from) << toCommandID (move.command) << " agree " << agree;
        }

    // A bank command that would not leave the cell asks nothing.
    selectCell (5);
    client.prompt.questions = 0;
    // B is the second cell of the bank: 4 + 1 = 5, the cell that is already current.
    invoke (client, QorCommandId::BankPresetB);
    EXPECT_EQ (client.prompt.questions, 0);

    // Without the editor page nothing moves and nothing is asked.
    client.deviceClosed();
    // The editor screen went with deviceClosed, so client.editor must not be used from here on.
    // The device manager is still open through the main window, which is why the current cell can
    // be read below.
    client.prompt.questions = 0;
    invoke (client, QorCommandId::NextBank);
    EXPECT_EQ (client.prompt.questions, 0);
    EXPECT_EQ (manager()->getCurrentCell(), 5);
}

//==============================================================================
TEST_F (QorClientWndTest, CommandLinesSplitIntoPathsOrNothing)
{
    struct Case
    {
        const char* line;
        juce::StringArray paths;
    };
    // Blanks, tabs and line ends separate paths, quotes keep the spaces of a path together, and a
    // path given twice is kept once. A quote inside a path turns into a space. An option such as
    // -psn_0_1 or --all empties the result wherever it stands, even behind a valid path. The
    // document revisions switch is the exception: it is dropped together with the word after it,
    // in upper or lower case. A dash followed by a digit, or standing alone, is not an option and
    // stays a path.
    const std::vector<Case> cases {
        { "", {} },
        { "  /a/b.vndvo  ", { "/a/b.vndvo" } },
        { "/a/b.vndvo /c/d.vndvo /a/b.vndvo", { "/a/b.vndvo", "/c/d.vndvo" } },
        { "\"/my presets/one.vndvo\" /x", { "/my presets/one.vndvo", "/x" } },
        { "/a/b\"c.vndvo", { "/a/b c.vndvo" } },
        { "/a.vndvo\t/b.vndvo\n/c.vndvo\r", { "/a.vndvo", "/b.vndvo", "/c.vndvo" } },
        { "-psn_0_1 /a.vndvo", {} },
        { "/a.vndvo -psn_0_1", {} },
        { "/a.vndvo --all", {} },
        { "-NSDocumentRevisionsDebugMode YES /a.vndvo", { "/a.vndvo" } },
        { "/a.vndvo -nsdocumentrevisionsdebugmode yes /b.vndvo", { "/a.vndvo", "/b.vndvo" } },
        { "-5db.vndvo", { "-5db.vndvo" } },
        { "- /a", { "-", "/a" } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (QorClientWnd::parseCommandLinePaths (c.line), c.paths) << c.line;
}

TEST_F (QorClientWndTest, CommandLineImportsAOnePresetFileIntoTheCurrentCellOnce)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);
    auto files = manager()->getFileManager();
    ASSERT_NE (files, nullptr);

    // What reaches the cells: the file manager hands each imported preset to its listeners.
    struct ImportRecorder : qor::QorFileManager::Listener
    {
        void presetImported (const std::shared_ptr<qor::QorPresetData>& preset, int cell) override
        {
            // A null preset is noted with an empty name, so it shows up as a wrong entry in the
            // comparison and does not crash the test.
            imports.push_back ({ preset != nullptr ? preset->name : juce::String(), cell });
        }
        std::vector<std::pair<juce::String, int>> imports;
    } recorder;
    files->addListener (&recorder);

    // A one-record file made from cell 0, renamed so that its arrival is recognisable.
    selectCell (0);
    // Kept so that cell 0 gets its old name back once the file is written; the new name is then
    // found in the file and no longer in the cell.
    const auto original = manager()->getCellName (0);
    manager()->setCellName (0, "Imported by name");
    // The random number keeps runs from sharing a folder. The spaces in the folder and file names
    // make the quotes on the command lines necessary.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("qor client wnd " + juce::String::toHexString (juce::Random().nextInt64()));
    ASSERT_TRUE (folder.createDirectory());
    const auto presetFile = folder.getChildFile ("one preset.vndvo");
    // Exports the current cell, which is why cell 0 was selected before it was renamed.
    files->exportCurrentPresetToFile (cmn::FileURL (presetFile), false);
    ASSERT_TRUE (presetFile.existsAsFile());
    manager()->setCellName (0, original);
    const auto junk = folder.getChildFile ("junk.vndvo");
    // It has the right extension but no valid content, so skipping it takes a look inside the file
    // and not just at its name.
    ASSERT_TRUE (junk.replaceWithText ("not a preset container"));
    const auto quoted = [] (const juce::File& f) { return "\"" + f.getFullPathName() + "\""; };

    // Options cancel a line; folders, missing files and unreadable files are skipped.
    selectCell (9);
    // The file is valid and would be imported, so an empty record below shows that the option
    // cancelled the line.
    client.openCommandLine ("-psn_0_1 " + quoted (presetFile));
    client.openCommandLine (quoted (folder) + " /no/such/file.vndvo " + quoted (junk));
    qor::test::pumpMessagesFor (100);
    EXPECT_TRUE (recorder.imports.empty());

    // A second launch while the editor page is current opens its file at once, once, for the
    // current cell; a relative path is taken from the working directory.
    client.openCommandLine (quoted (presetFile) + " " + quoted (presetFile));
    // The wait ends with the first import. A second one from the repeated path would show up later
    // as an additional entry in the final comparison.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! recorder.imports.empty(); }));
    // The working directory belongs to the whole process, so it is put back once the import has
    // arrived, and before the folder it points to is deleted.
    const auto previousDirectory = juce::File::getCurrentWorkingDirectory();
    folder.setAsCurrentWorkingDirectory();
    client.openCommandLine ("\"one preset.vndvo\"");
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return recorder.imports.size() >= 2; }));
    previousDirectory.setAsCurrentWorkingDirectory();
    // Gives a surplus import time to arrive before the exact comparison.
    qor::test::pumpMessagesFor (100);
    // One entry for the line with the repeated path and one for the relative path, both for cell
    // 9, which was selected above.
    const std::vector<std::pair<juce::String, int>> expected { { "Imported by name", 9 }, { "Imported by name", 9 } };
    EXPECT_EQ (recorder.imports, expected);

    // On the welcome page a second launch's line is dropped.
    client.deviceClosed();
    // The page change is awaited first, because a line opened while the editor page is still
    // current would be imported.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorWelcomeViewBase*> (client.getCurrentPage().get()) != nullptr; }));
    client.openCommandLine (quoted (presetFile));
    qor::test::pumpMessagesFor (100);
    // Still the two imports from before, so the file that worked on the editor page has no effect
    // here.
    EXPECT_EQ (recorder.imports.size(), 2u);
    files->removeListener (&recorder);
    folder.deleteRecursively();
}

//==============================================================================
TEST_F (QorClientWndTest, LanguageDropsNeedTheExactExtension)
{
    // The suffix is a static value without its dot; the window adds the dot, as the last check of
    // this test shows.
    cmn::Localization::languageFileSuffix = "dvo_lang";
    // The app is not started and the client has no device manager: deciding about dragged files
    // needs neither.
    QorClientWnd client (nullptr, false);
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    // One matching file is enough to accept the drag. The match is case-sensitive and has to be at
    // the very end with its dot, so a file named just dvo_lang is refused, as is one with .txt
    // behind the extension.
    const std::vector<Case> cases {
        { {}, false },
        { { "/a/b.dvo_lang" }, true },
        { { "/a/b.txt", "/a/c.dvo_lang" }, true },
        { { "/a/b.DVO_LANG" }, false },
        { { "/a/b.dvo_lang.txt", "/a/dvo_lang" }, false },
        { { "/a/b.vndvo" }, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (client.isInterestedInFileDrag (c.files), c.interested) << c.files.joinIntoString (",");
    EXPECT_EQ (QorClientWnd::getLanguageFileExtension(), ".dvo_lang");
}

TEST_F (QorClientWndTest, LevelHooksConvertDecibelsAndClampTheInputMode)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);
    auto dm = manager();

    struct Case
    {
        float decibels;
        float gain;
    };
    // The gain is 10 to the power of decibels / 20, so -6 gives about 0.501 and 6 about 1.995.
    // From -100 downwards it is exactly 0, while -99 still gives a tiny gain of about 0.0000112.
    const std::vector<Case> cases { { -150.0f, 0.0f }, { -100.0f, 0.0f }, { -99.0f, 1.1220185e-5f }, { -6.0f, 0.5011872f }, { 0.0f, 1.0f }, { 6.0f, 1.9952623f } };
    for (const auto& c : cases)
    {
        // The tolerance is relative to the expected gain. For an expected 0 it is 0 too, so
        // silence has to be exact.
        EXPECT_NEAR (QorClientWnd::gainForDecibels (c.decibels), c.gain, c.gain * 1.0e-5f) << c.decibels;
        client.onInputGainChanged (c.decibels);
        EXPECT_NEAR (dm->getInputGain(), c.gain, c.gain * 1.0e-5f) << c.decibels;
        // The hook gets two values and uses the second. 123 is far from the expected levels, so
        // using the first by mistake would fail the check.
        client.onOutputGainChangedPair (123.0f, c.decibels);
        EXPECT_NEAR (dm->getOutputGain(), c.gain, c.gain * 1.0e-5f) << c.decibels;
    }
    // Checks the remaining two hooks with -20 dB, which is a gain of 0.1. The loop left both gains
    // at about 1.995, so a hook that does nothing is noticed.
    client.onInputGainChangedPair (0.0f, -20.0f);
    EXPECT_NEAR (dm->getInputGain(), 0.1f, 1.0e-6f);
    client.onOutputGainChanged (-20.0f);
    EXPECT_NEAR (dm->getOutputGain(), 0.1f, 1.0e-6f);

    // Modes are held within 0 to 2: -3 becomes 0 and 7 becomes 2, while 0, 1 and 2 pass unchanged.
    for (const auto& [mode, expected] : std::vector<std::pair<int, int>> { { -3, 0 }, { 0, 0 }, { 1, 1 }, { 2, 2 }, { 7, 2 } })
    {
        client.onInputModeChanged (mode);
        EXPECT_EQ (dm->getInputMode(), expected) << mode;
    }
}

//==============================================================================
TEST_F (QorClientWndTest, ShortcutsSurviveARestartAndControllersAreWritten)
{
    // Ctrl+Shift+K is not a default key of the table above, so finding it after a restart proves
    // that it was stored.
    const juce::KeyPress tunerKey ('k', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 0);
    {
        // Each block is one life of the application. Its references end with the block, because
        // deleteInstance destroys the app they point to.
        auto& app = startToEditor();
        auto* keys = app.getCommandManager().getKeyMappings();
        keys->addKeyPress (toCommandID (QorCommandId::ShowTuner), tunerKey);
        // The shortcuts and controllers are read from the settings after this call, so closing the
        // windows has to be enough to write them, before shutdown.
        app.closeAllWindows();
        auto* settings = app.getSettings();
        EXPECT_TRUE (settings->containsKey ("sortcuts"));
        auto controllers = settings->getXmlValue ("midi_ctrls");
        ASSERT_NE (controllers, nullptr);
        EXPECT_TRUE (controllers->hasTagName ("MidiCtrlsMappings"));
        // With no controller assigned, the element is still written: it says that it builds on the
        // defaults and has no children.
        EXPECT_EQ (controllers->getStringAttribute ("basedOnDefaults"), "1");
        EXPECT_EQ (controllers->getNumChildElements(), 0);
        EXPECT_FALSE (manager()->isDeviceOpen()) << "the main window closes the device";
        app.shutdown();
        // Without this the next getInstance would return the same app, and nothing would have to
        // be read back from the settings.
        cmn::AppBase::deleteInstance();
    }
    {
        auto& app = startToEditor();
        auto* keys = app.getCommandManager().getKeyMappings();
        EXPECT_TRUE (keys->containsMapping (toCommandID (QorCommandId::ShowTuner), tunerKey));
        // The added key stands beside the default and does not replace it, so Ctrl+T must still
        // reach the tuner.
        EXPECT_TRUE (keys->containsMapping (toCommandID (QorCommandId::ShowTuner), juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0))) << "defaults stay";

        // Back at the defaults, no differences are written at all.
        keys->removeKeyPress (tunerKey);
        app.closeAllWindows();
        // Just the differences from the defaults are stored, so with none left the entry itself
        // has to go. An old entry left behind would bring the removed key back at the next start.
        EXPECT_FALSE (app.getSettings()->containsKey ("sortcuts"));
        app.shutdown();
        cmn::AppBase::deleteInstance();
    }
    {
        // An unreadable value leaves the default keys.
        auto& app = *QorMain::getInstance();
        // Written before startToEditor, so the bad text is already there when the window loads its
        // keys.
        app.getSettings()->setValue ("sortcuts", "<not xml");
        startToEditor();
        auto* keys = app.getCommandManager().getKeyMappings();
        EXPECT_EQ (keys->findCommandForKeyPress (juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0)), toCommandID (QorCommandId::ShowTuner));
    }
}

TEST_F (QorClientWndTest, PageChangesSendChangeMessages)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);

    // Counts deliveries. A JUCE change message is delivered later from the message queue, and
    // several sent close together may arrive as one, so the count is read after pumping.
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    client.addChangeListener (&counter);
    // Without a document the window goes to its welcome page.
    client.showDocument (nullptr);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return counter.count == 1 && dynamic_cast<qor::QorWelcomeViewBase*> (client.getCurrentPage().get()) != nullptr; }));
    client.showDocument (manager()->getDevice());
    // The page change sends one message; the new editor screen's first device notification marks
    // the preset unchanged, which the main window also hears.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return counter.count >= 2 && client.getEditorScreen() != nullptr; }));
    // Lets late messages arrive first, so that afterEditor is a settled value to compare with.
    qor::test::pumpMessagesFor (400);
    const int afterEditor = counter.count;

    // The same device again, or no document, changes nothing.
    client.showDocument (manager()->getDevice());
    // Unlike showDocument with null, which led to the welcome page above, this must leave the page
    // alone and send nothing.
    client.setDocument (nullptr);
    qor::test::pumpMessagesFor (400);
    EXPECT_EQ (counter.count, afterEditor);
    // The counter is a local object and has to be removed while it still exists.
    client.removeChangeListener (&counter);
}
} // namespace

namespace
{
TEST_F (QorClientWndTest, PresetListPassesTheWindowsArrowStepsOnToTheShortcutKeys)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);
    auto* list = client.getEditorScreen()->getPresetListEditor();
    ASSERT_NE (list, nullptr);
    auto& box = list->getListBox();
    // Starts from a known cell and lets the list catch up through messages before keys are sent to
    // it.
    selectCell (0);
    qor::test::pumpMessagesFor (50);

    struct Case
    {
        int keyCode;
        int modifiers;
        bool listTakesIt;
    };
    // false means that the list leaves the key to others, as it must for the four arrow steps that
    // are window shortcuts. Ctrl+Home is the counter-example: the list handles it, so it is not
    // simply refusing everything.
    const std::vector<Case> cases {
        { juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, false },
        { juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier, false },
        { juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, false },
        { juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, false },
        { juce::KeyPress::homeKey, juce::ModifierKeys::ctrlModifier, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (box.keyPressed (juce::KeyPress (c.keyCode, juce::ModifierKeys (c.modifiers), 0)), c.listTakesIt) << c.keyCode << " " << c.modifiers;

    // Passed on, Ctrl+Down reaches the window's key mappings and steps a whole bank.
    const juce::KeyPress bankDown (juce::KeyPress::downKey, juce::ModifierKeys::ctrlModifier, 0);
    // From cell 1 a single step would end at 2 and a bank step at 4, so the result tells the two
    // commands apart.
    selectCell (1);
    EXPECT_TRUE (app.getCommandManager().getKeyMappings()->keyPressed (bankDown, &client));
    EXPECT_EQ (manager()->getCurrentCell(), 4);
}
} // namespace

namespace
{
TEST_F (QorClientWndTest, LobbyOpensOnItsPagesAndGoingBackStoresTheAudioDevice)
{
    auto& app = startToEditor();
    auto& client = *mainClient (app);
    // Removes a state stored earlier, so that the one read at the end must have been written by
    // this test.
    app.getSettings()->removeValue ("audio.device.state");

    // Audio devices (F3) opens the lobby on its Audio page with the audio devices page.
    invoke (client, QorCommandId::AudioDevices);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return dynamic_cast<qor::QorLobbyView*> (client.getCurrentPage().get()) != nullptr; }));
    // A plain pointer to a page that the window owns. It is good while the lobby is open and is
    // not used after the Back click below.
    auto* lobby = dynamic_cast<qor::QorLobbyView*> (client.getCurrentPage().get());
    // The seventh page, which quits, is counted here but is not in the list of names below.
    ASSERT_EQ (lobby->getNumPages(), 7) << "six pages and the quit page";
    const juce::StringArray names { "Preferences", "Audio", "MIDI", "Shortcut keys", "Backup/Restore", "Help" };
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (lobby->getPage (i)->getName(), names[i]);
    auto* audioPage = dynamic_cast<cmn::LobbyPageBase*> (lobby->getCurrentLobbyPage());
    ASSERT_NE (audioPage, nullptr);
    EXPECT_EQ (audioPage->pageId, qor::QorLobbyView::audioPage);
    auto* devicesPage = lobby->getAudioDevicesPage();
    ASSERT_NE (devicesPage, nullptr);
    // Both pointers lead to the same component, reached once as the current page and once through
    // the lobby's own accessor. The cast brings them to a common type for the comparison.
    EXPECT_EQ (static_cast<juce::Component*> (devicesPage), audioPage);
    EXPECT_TRUE (audioPage->isParentOf (&devicesPage->getDevicesPage()));
    auto* panel = devicesPage->getDevicesPage().getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    auto* sizes = panel->getBufferSizeBox();
    ASSERT_NE (sizes, nullptr);

    // Help (F1) selects its page in the open lobby.
    invoke (client, QorCommandId::Help);
    // The condition asks the lobby found earlier, so the page has to change inside it; a new lobby
    // would not satisfy the wait.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] {
        auto* page = dynamic_cast<cmn::LobbyPageBase*> (lobby->getCurrentLobbyPage());
        return page != nullptr && page->pageId == qor::QorLobbyView::helpPage;
    }));

    // Another buffer size chosen on the Audio page, then Back: the device state is stored with
    // it and the editor page returns.
    auto* devices = cmn::AppBase::getAudioDeviceManager();
    // Picks a size that differs from the current one, 512 if it is 256 and 256 otherwise, so the
    // choice is a real change and the stored value can't be the old one.
    const int chosen = devices->getAudioDeviceSetup().bufferSize == 256 ? 512 : 256;
    // The item ids of the box are the buffer sizes themselves. The synchronous notification
    // applies the choice before the call returns, so the device can be checked on the next line,
    // even though the Help page is showing.
    sizes->setSelectedId (chosen, juce::sendNotificationSync);
    EXPECT_EQ (devices->getAudioDeviceSetup().bufferSize, chosen);
    ASSERT_NE (lobby->getBackButton(), nullptr);
    // triggerClick only posts the click, so the lobby is left while messages are pumped below.
    lobby->getBackButton()->triggerClick();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return client.getEditorScreen() != nullptr; }));
    const auto stored = app.getSettings()->getValue ("audio.device.state");
    auto state = juce::parseXML (stored);
    // The stored text is added to the failure message, so a value that can't be parsed is shown as
    // it is.
    ASSERT_NE (state, nullptr) << stored;
    EXPECT_EQ (state->getStringAttribute ("audioOutputDeviceName"), devices->getCurrentAudioDevice()->getName());
    // Compared with the chosen size, which shows that the state was saved after the change and not
    // when the lobby opened.
    EXPECT_EQ (state->getIntAttribute ("audioDeviceBufferSize"), chosen);
}
} // namespace

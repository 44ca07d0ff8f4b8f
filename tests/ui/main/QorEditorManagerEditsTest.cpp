/*
 * Exercises the editor screen against a live device: how change notifications are gathered and
 * applied, which edits count as unsaved, and how save, discard, cancel and auto-save end an edit.
 * A recording subclass notes each refresh the screen applies, and replaceable prompt and question
 * functions answer at once from fixture fields. The screen and the device talk through posted
 * messages, so tests first settle on a cell, then act, and pump the message loop where a result
 * arrives later. The screen ignores changes it made itself, which the tests use to alter the
 * device unnoticed. Later tests cover knob gestures, file import, saving into other cells and the
 * prompt window.
 */
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorParamInfo.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorPresetData.h"
#include "common/app/ClientWndBase.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorUndoManager.h"

#include "common/core/FileURL.h"

namespace qor::test
{
namespace
{
/** The screen, recording every refresh it applies. */
class RecordingScreen : public QorEditorManager
{
public:
    using QorEditorManager::QorEditorManager;
    void applyDeviceChanges (QorDeviceManager* m, QorChangeFlags flags) override
    {
        // The flags are noted before the real refresh runs, so the record shows what was asked
        // for, whatever the refresh does afterwards.
        applied.push_back (flags.get());
        QorEditorManager::applyDeviceChanges (m, flags);
    }
    std::vector<std::uint16_t> applied;
};

class EditorEditsTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        // Auto-save starts switched off; with it on, the screen would save without asking and the
        // prompt tests would have nothing to look at.
        app->getSettings()->setValue (QorEditorManager::autoSaveKey, false);
        screen = std::make_unique<RecordingScreen> (manager);
        screen->setSize (1200, 800);
        screen->setSavePromptFunction ([this] (QorEditorManager::SavePrompt& prompt) {
            // The prompt is copied before its toggle is changed, so the record holds it as the
            // screen made it.
            prompts.push_back (prompt);
            if (setToggle)
                prompt.toggleState = *setToggle;
            return answer;
        });
        // The reply is called before this function returns, so tests see the outcome of a question
        // without pumping messages. Text and button label are stored as one string, joined by a
        // bar.
        screen->setQuestionFunction ([this] (const juce::String& text, const juce::String& ok, std::function<void (int)> reply) {
            questions.push_back (text + "|" + ok);
            reply (questionAnswer);
        });
        settleOn (manager->getCurrentCell());
    }

    void TearDown() override
    {
        // The screen goes first, then the messages still queued are run while the base fixture's
        // objects exist, and only then is that fixture taken down.
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    /** Makes cell the current one and waits until the screen shows it unchanged. */
    void settleOn (int cell)
    {
        // The null originator means that the screen is told of the change like of any foreign one,
        // which is what the wait below relies on.
        if (cell != manager->getCurrentCell())
            device->setCurrentCell (cell, nullptr);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == cell && screen->getSnapshot() != nullptr; }));
        flushMessages();
        // Cleared last, so that refreshes caused by the settling do not show up in a test's
        // record.
        screen->applied.clear();
    }

    /** The first parameter of the current preset's flattened chain that steps 0..max with max >= 9. */
    std::pair<int, int> findKnob() const
    {
        // The indices count through the flattened chain, the same numbering that
        // setEffectParamValue and getCellEffectParam take. A maximum of at least 9 leaves room for
        // the gesture tests, which move from 3 up to 9. Without such a knob the result is -1, -1,
        // and callers check for that.
        const auto effects = QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true);
        for (int e = 0; e < effects.size(); ++e)
            for (int p = 0; p < (int) effects[e]->parameters.size(); ++p)
                if (const auto& info = effects[e]->parameters[(size_t) p];
                    info != nullptr && info->type == QorParamInfo::typeNumber && info->maximum >= 9)
                    return { e, p };
        return { -1, -1 };
    }

    int paramValue (int e, int p) const
    {
        // Gives -1 for a missing parameter, so a wrong index cannot pass for a value of 0.
        const auto info = manager->getCellEffectParam (manager->getCurrentCell(), e, p);
        return info != nullptr ? info->getRoundedValue() : -1;
    }

    juce::String storedName (int cell) const
    {
        // Reads the preset from the preset manager's store, whereas getCellName gives the name the
        // device holds in memory. Comparing the two shows whether an edit was really saved. A cell
        // with no stored preset gives an empty string.
        auto stored = device->getPresetManager()->loadCell (cell, false);
        return stored != nullptr ? stored->name : juce::String();
    }

    /** Puts a preset with the current preset's effects (or none) under a name into a cell. */
    void putNamed (int cell, const juce::String& name, bool withEffects)
    {
        // Works on a clone, so the new name does not reach the current preset.
        auto preset = withEffects ? device->getEditedPreset()->clone() : device->createPresetData ({});
        preset->name = name;
        device->setCellData (cell, preset, nullptr, cell == manager->getCurrentCell());
    }

    std::unique_ptr<RecordingScreen> screen;
    std::vector<QorEditorManager::SavePrompt> prompts;
    // When left empty, the prompt's toggle keeps the state it came with.
    std::optional<bool> setToggle;
    // The result code the prompt returns: 1 saves, 2 discards, 3 cancels, and 0 stands for a
    // window that was closed. By default edits are therefore kept.
    int answer = 3;
    std::vector<juce::String> questions;
    // 1 accepts an overwrite question and 0 refuses it.
    int questionAnswer = 1;
};

//==============================================================================
TEST_F (EditorEditsTest, NotificationsBeforeTheUpdateAreAppliedOnceWithTheirFlagsOred)
{
    screen->deviceChanged (manager.get(), QorChangeFlags (0x40));
    screen->deviceChanged (manager.get(), QorChangeFlags (0x80));
    screen->deviceChanged (manager.get(), QorChangeFlags (0x4));
    EXPECT_TRUE (screen->applied.empty()) << "applied on the next turn of the message loop";
    flushMessages();
    // 0x40, 0x80 and 0x4 combine to 0xc4 in one refresh, so three notifications do not repaint the
    // panels three times.
    EXPECT_EQ (screen->applied, std::vector<std::uint16_t> { 0xc4 });

    // Ignored while suspended, and from no manager.
    screen->setSuspended (true);
    // The screen is resumed before any message runs and still applies nothing, so a notification
    // sent during suspension is dropped, not held back.
    screen->deviceChanged (manager.get(), QorChangeFlags (0x40));
    screen->setSuspended (false);
    screen->deviceChanged (nullptr, QorChangeFlags (0x80));
    flushMessages();
    EXPECT_EQ (screen->applied, std::vector<std::uint16_t> { 0xc4 });
}

TEST_F (EditorEditsTest, ACellOrChainNotificationMarksThePresetUnchangedWithANewSnapshot)
{
    struct Case
    {
        std::uint16_t flags;
        bool marksUnchanged;
    };
    const int cell = manager->getCurrentCell();
    // Bit 0x1 or 0x2 is enough to mark the preset unchanged, also when mixed with others. 0x414
    // sets neither, so the edit survives.
    for (const auto& c : { Case { 0x1, true }, Case { 0x2, true }, Case { 0x1 | 0x40, true }, Case { 0x40, false },
                           Case { 0x414, false } })
    {
        // The name contains the flags, so it is new for every case. Repeating the current name
        // would record no edit.
        const juce::String name = "Edited " + juce::String (c.flags);
        screen->presetNameChanged (name);
        ASSERT_TRUE (screen->getUndoManager()->canUndo());
        // The modified flag follows the edit through the message loop, while the undo step is
        // there at once.
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->isModified(); }));
        ASSERT_NE (screen->getSnapshot()->name, name);

        screen->deviceChanged (manager.get(), QorChangeFlags (c.flags));
        // Checked before any message is run: the marking and the new snapshot happen inside
        // deviceChanged, and only the refresh of the panels waits.
        EXPECT_EQ (! screen->isModified(), c.marksUnchanged) << c.flags;
        EXPECT_EQ (! screen->getUndoManager()->canUndo(), c.marksUnchanged) << c.flags;
        EXPECT_EQ (screen->getSnapshot()->name == name, c.marksUnchanged) << c.flags;
        EXPECT_EQ (screen->getSnapshot()->cellIndex, cell);
        EXPECT_NE (screen->getSnapshot(), device->getEditedPreset()) << "a copy";
        flushMessages();
        // Some cases keep their edit. Resetting the flag here also empties the undo history for
        // the next one.
        screen->setChangedFlag (false);
    }
}

//==============================================================================
// The device changes behind the screen's back (the screen as originator, so it is not told);
// applying the flags refreshes exactly the panels they name.
TEST_F (EditorEditsTest, EachFlagRefreshesItsPanels)
{
    // Each bool says whether that panel must show the new data after the refresh or must still
    // show the old.
    struct Case
    {
        const char* what;
        std::uint16_t flags;
        bool name, description, tempo, cell, rows;
    };
    auto* info = screen->getPresetInfoEditor();
    auto* bpm = screen->getBpmEditor();
    const auto full = device->getEditedPreset()->clone();
    // The rows are judged by swapping a chain with effects for an empty one, so the starting
    // preset needs at least one effect.
    ASSERT_FALSE (full->chain.items.isEmpty());
    int target = 17;
    for (const auto& c : { Case { "name", 0x40, true, false, false, false, false },
                           Case { "description", 0x80, false, true, false, false, false },
                           Case { "tempo", 0x100, false, false, true, false, false },
                           Case { "chain", 0x2, false, false, false, false, true },
                           // A selection alone rebinds the items shown: the chain is not rebuilt.
                           Case { "selection", 0x20, false, false, false, false, false },
                           // State flags are taken over by the items in place: the chain stays.
                           Case { "states", 0x4, false, false, false, false, false },
                           Case { "assignments", 0x400, false, false, false, false, false },
                           Case { "tuner", 0x200, false, false, false, false, false },
                           Case { "cell", 0x1, true, true, true, true, true } })
    {
        SCOPED_TRACE (c.what);
        // Brings all panels in line with the device first. Otherwise a panel left stale by the
        // case before could look refreshed or unrefreshed for the wrong reason.
        screen->applyDeviceChanges (manager.get(), QorChangeFlags (0xffff));
        screen->applied.clear();
        const int before = manager->getCurrentCell();
        // Switches between cells 17 and 18, so the target is never the current cell.
        target = before == 17 ? 18 : 17;
        const auto oldName = info->getNameLabel().getText();
        const auto oldRows = chainItemNames (*screen->getCentreEditor());
        const int oldTempo = bpm->getBpmValue();

        // Every change swaps a chain with effects for an empty one, or back.
        auto preset = oldRows.isEmpty() ? full->clone() : device->createPresetData ({});
        preset->name = "Behind " + juce::String (target);
        preset->description = "Quiet " + juce::String (target);
        device->setCellData (target, preset, screen.get(), false);
        device->setCurrentCell (target, screen.get());
        // 150 or 151, whichever the strip does not show now, so a tempo refresh is always visible.
        device->setTempoModeAndBpm (1, oldTempo == 150 ? 151 : 150);
        // The tempo is read back from the device, so the comparison uses the value in effect and
        // not merely the one requested.
        const int newTempo = device->getEffectiveBpm();
        flushMessages();
        ASSERT_EQ (manager->getCellName (target), preset->name);
        // Shows that the screen has heard nothing of these changes. Any difference found below
        // must come from the flags applied next.
        ASSERT_TRUE (screen->applied.empty());

        screen->applyDeviceChanges (manager.get(), QorChangeFlags (c.flags));
        screen->applied.clear();
        EXPECT_EQ (info->getNameLabel().getText() == preset->name, c.name);
        // Together with the line above, this demands either the new name or exactly the old one,
        // and nothing between.
        EXPECT_EQ (info->getNameLabel().getText() == oldName, ! c.name);
        EXPECT_EQ (info->getDescriptionLabel().getText() == preset->description, c.description);
        EXPECT_EQ (info->getDescriptionLabel().getTooltip() == preset->description, c.description);
        EXPECT_EQ (bpm->getBpmValue() == newTempo && bpm->getSyncMode() == 1, c.tempo);
        // The device has already moved to the target, yet the screen and its list may follow only
        // when the cell flag is set.
        EXPECT_EQ (screen->getShownCell(), c.cell ? target : before);
        EXPECT_EQ (screen->getPresetListEditor()->getCurrentCell(), c.cell ? target : before);
        if (c.cell)
        {
            EXPECT_EQ (info->getNumberText(), QorPresetManager::formatPresetNumber (target, 1));
        }
        EXPECT_EQ (chainItemNames (*screen->getCentreEditor()) != oldRows, c.rows);
    }
}

TEST_F (EditorEditsTest, TheScratchCellClearsTheListSelectionAndTheNumberText)
{
    // An index of -1 loads into the scratch cell, as the wait on the next line shows.
    device->loadPresetIntoCell (-1, nullptr);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == QorDevice::scratchCell; }));
    // The scratch cell has no row in the list, so the list reports -1 and selects nothing.
    EXPECT_EQ (screen->getPresetListEditor()->getCurrentCell(), -1);
    EXPECT_TRUE (screen->getPresetListEditor()->getListBox().getSelectedRows().isEmpty());
    EXPECT_EQ (screen->getPresetInfoEditor()->getNumberText(), "");
}

//==============================================================================
TEST_F (EditorEditsTest, OnlyChainSelectionStepsOrNoneLeaveThePresetWithoutAQuestion)
{
    EXPECT_TRUE (screen->askToSaveChanges (false));
    const int selection = manager->getCellChainSelection (manager->getCurrentCell());
    ASSERT_GT (chainItemNames (*screen->getCentreEditor()).size(), 1);
    // Picks whichever of the first two items is not selected, which makes it a real change. It
    // becomes an undo step, but such a step is not worth a question.
    screen->chainSelectionChanged (selection == 0 ? 1 : 0);
    ASSERT_TRUE (screen->getUndoManager()->canUndo());
    EXPECT_TRUE (screen->askToSaveChanges (false));
    EXPECT_TRUE (screen->askToSaveChanges (true));
    EXPECT_TRUE (prompts.empty());

    // An unchanged value records nothing either.
    screen->presetNameChanged (manager->getCellName (manager->getCurrentCell()));
    EXPECT_TRUE (screen->askToSaveChanges (false));
    EXPECT_TRUE (prompts.empty());
}

// One situation with the question it must raise. A key code of 0 stands for a button without a
// shortcut.
struct PromptCase
{
    bool quitting, scratch;
    const char* message;
    std::vector<std::tuple<const char*, int, int>> buttons; // text, result, key code
    bool toggle;
};

class PromptTextTest : public EditorEditsTest, public ::testing::WithParamInterface<PromptCase>
{
};

TEST_P (PromptTextTest, TheQuestionAndItsButtonsFollowTheSituation)
{
    const auto& c = GetParam();
    if (c.scratch)
    {
        device->loadPresetIntoCell (-1, nullptr);
        settleOn (QorDevice::scratchCell);
    }
    else
    {
        // Cell 17 appears as 05B in the messages: 17 / 4 = 4 makes it the fifth bank, and the
        // remainder 1 gives the second letter.
        settleOn (17);
    }
    // An edit has to exist, since an unchanged preset raises no question at all.
    screen->presetNameChanged ("Night");
    // Answers like a closed window, so nothing is saved and the edit stays while the prompt's text
    // is examined.
    answer = 0;
    EXPECT_FALSE (screen->askToSaveChanges (c.quitting));
    ASSERT_EQ (prompts.size(), 1u);
    const auto& prompt = prompts[0];
    EXPECT_EQ (prompt.title, " ");
    EXPECT_EQ (prompt.message, c.message);
    ASSERT_EQ (prompt.buttons.size(), c.buttons.size());
    for (size_t i = 0; i < c.buttons.size(); ++i)
    {
        EXPECT_EQ (prompt.buttons[i].text, std::get<0> (c.buttons[i]));
        EXPECT_EQ (prompt.buttons[i].result, std::get<1> (c.buttons[i]));
        EXPECT_EQ (prompt.buttons[i].key.getKeyCode(), std::get<2> (c.buttons[i]));
    }
    EXPECT_EQ (prompt.toggleText.isNotEmpty(), c.toggle);
    if (c.toggle)
    {
        EXPECT_EQ (prompt.toggleText, "Don't show this message again (Auto-save)");
    }
}

// Quitting swaps the button texts for Yes and No and offers no Cancel. The scratch cell changes
// the question, and the auto-save toggle appears only for an ordinary cell when not quitting.
INSTANTIATE_TEST_SUITE_P (
    Situations, PromptTextTest,
    ::testing::Values (
        PromptCase { false, false, "Do you want to save changes to preset [05B] \"Night\"?",
                     { { "Save", 1, juce::KeyPress::returnKey }, { "Discard changes", 2, 0 }, { "Cancel", 3, juce::KeyPress::escapeKey } },
                     true },
        PromptCase { true, false, "Do you want to save changes to preset [05B] \"Night\"?",
                     { { "Yes", 1, juce::KeyPress::returnKey }, { "No", 2, 0 } }, false },
        PromptCase { false, true, "Do you want to save FX set \"Night\" as local preset?",
                     { { "Save", 1, juce::KeyPress::returnKey }, { "No", 2, 0 }, { "Cancel", 3, juce::KeyPress::escapeKey } },
                     false },
        PromptCase { true, true, "Do you want to save FX set \"Night\" as local preset?",
                     { { "Yes", 1, juce::KeyPress::returnKey }, { "No", 2, 0 } }, false }));

// What one answer must lead to: whether the caller may go on, whether the cell keeps the new name,
// and whether that name reaches the store.
struct ResultCase
{
    int answer;
    bool goesOn;
    bool keepsEdit;
    bool stored;
};

class PromptResultTest : public EditorEditsTest, public ::testing::WithParamInterface<ResultCase>
{
};

// Save writes the cell's file, Discard puts the snapshot back, Cancel and a closed window keep the
// edit and stop the caller; the toggle's state is stored whatever the answer.
TEST_P (PromptResultTest, TheAnswerSavesDiscardsOrStops)
{
    const auto& c = GetParam();
    settleOn (21);
    const auto original = manager->getCellName (21);
    screen->presetNameChanged ("Answered");
    answer = c.answer;
    setToggle = c.answer != 1; // also checked on the saving answer, but auto-save then stays off
    EXPECT_EQ (screen->askToSaveChanges (false), c.goesOn);
    EXPECT_EQ (prompts.size(), 1u);
    EXPECT_EQ (app->getSettings()->getBoolValue (QorEditorManager::autoSaveKey, false), *setToggle);
    EXPECT_EQ (manager->getCellName (21), c.keepsEdit ? "Answered" : original);
    // The edit stays pending exactly when the caller is stopped; saving and discarding both settle
    // it.
    EXPECT_EQ (screen->getUndoManager()->hasChanges(), ! c.goesOn);
    // A save reaches the store later, so it is waited for. For the other answers the queue is run
    // once, to give an unwanted write its chance before the check that there is none.
    if (c.stored)
        EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (21) == "Answered"; }));
    else
        flushMessages();
    EXPECT_EQ (storedName (21) == "Answered", c.stored);
}

INSTANTIATE_TEST_SUITE_P (Answers, PromptResultTest,
                          ::testing::Values (ResultCase { 1, true, true, true }, ResultCase { 2, true, false, false },
                                             ResultCase { 3, false, true, false }, ResultCase { 0, false, true, false }));

TEST_F (EditorEditsTest, WithAutoSaveSwitchingPresetsWritesTheFileWithoutAQuestion)
{
    settleOn (22);
    app->getSettings()->setValue (QorEditorManager::autoSaveKey, true);
    screen->presetNameChanged ("Kept");
    // Leaving the cell is what triggers the save. The new cell is current as soon as the call
    // returns, while the stored name of cell 22 is waited for.
    screen->cellSelected (23);
    EXPECT_TRUE (prompts.empty());
    EXPECT_EQ (manager->getCurrentCell(), 23);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (22) == "Kept"; }));
}

TEST_F (EditorEditsTest, WithAutoSaveTheScratchCellIsOnlyMarkedUnchanged)
{
    device->loadPresetIntoCell (-1, nullptr);
    settleOn (QorDevice::scratchCell);
    app->getSettings()->setValue (QorEditorManager::autoSaveKey, true);
    screen->presetNameChanged ("Browsed");
    EXPECT_TRUE (screen->getUndoManager()->hasChanges());
    EXPECT_TRUE (screen->askToSaveChanges (false));
    EXPECT_TRUE (prompts.empty());
    // The edit is accepted as the new unchanged state: no undo step is left and the snapshot takes
    // the edited name. No command is performed either, so the user is not asked to pick a cell.
    EXPECT_FALSE (screen->getUndoManager()->canUndo());
    EXPECT_EQ (manager->getCellName (QorDevice::scratchCell), "Browsed") << "kept in memory";
    EXPECT_EQ (screen->getSnapshot()->name, "Browsed");
    flushMessages();
    EXPECT_TRUE (commandTarget.performed.empty());
}

TEST_F (EditorEditsTest, QuittingWithEditsOnTheScratchCellAndYesChoosesACellAndCancelsTheQuit)
{
    device->loadPresetIntoCell (-1, nullptr);
    settleOn (QorDevice::scratchCell);
    screen->presetNameChanged ("Browsed");
    answer = 1;
    // Yes still returns false here. The scratch cell has to be given a real cell first, so the
    // quit stops and the command for choosing one is sent through the message loop.
    EXPECT_FALSE (screen->askToSaveChanges (true));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! commandTarget.performed.empty(); }));
    EXPECT_EQ (commandTarget.performed, std::vector<QorCommandId> { QorCommandId::SaveChainAsPreset });
    EXPECT_TRUE (screen->getUndoManager()->hasChanges()) << "nothing saved yet";
}

TEST_F (EditorEditsTest, CancelAfterChoosingAnotherRowPutsTheListBackToTheShownCell)
{
    settleOn (6);
    screen->presetNameChanged ("Unsaved");
    answer = 3;
    // Moves the list's own selection first, as a click on a row would, so that there is something
    // to put back when the prompt is cancelled.
    screen->getPresetListEditor()->setCurrentCell (9, false);
    screen->cellSelected (9);
    EXPECT_EQ (manager->getCurrentCell(), 6);
    EXPECT_EQ (screen->getPresetListEditor()->getCurrentCell(), 6);

    // Discarding goes on to the chosen cell; choosing the current cell again does nothing.
    answer = 2;
    screen->cellSelected (9);
    EXPECT_EQ (manager->getCurrentCell(), 9);
    EXPECT_NE (manager->getCellName (6), "Unsaved");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 9; }));
    screen->cellSelected (9);
    // Two prompts come from the cancelled and the discarded attempt. The last call names the
    // current cell and must not add a third.
    EXPECT_EQ (prompts.size(), 2u);
}

TEST_F (EditorEditsTest, DiscardingPutsTheSnapshotBackAndMovesToAPendingCell)
{
    settleOn (10);
    const auto original = manager->getCellName (10);
    struct Case
    {
        // The cell waiting to be opened, the cell that is current after discarding, and what is
        // left as pending.
        int pending, endsOn, pendingAfter;
    };
    // No pending cell, the current cell and one outside the device all stay on 10. The index 500
    // is left pending, while 10 is used up. The case for 12 comes last because it leaves cell 10,
    // which the cases before it edit.
    for (const auto& c : { Case { -1, 10, -1 }, Case { 10, 10, -1 }, Case { 500, 10, 500 }, Case { 12, 12, -1 } })
    {
        screen->presetNameChanged ("Thrown away");
        flushMessages();
        screen->setPendingCell (c.pending);
        screen->discardChanges (true);
        EXPECT_EQ (manager->getCellName (10), original) << c.pending;
        EXPECT_EQ (manager->getCurrentCell(), c.endsOn) << c.pending;
        EXPECT_EQ (screen->getPendingCell(), c.pendingAfter) << c.pending;
        // No message is run between the discard and these checks, so the screen has to refresh
        // inside the call.
        EXPECT_EQ (screen->getShownCell(), c.endsOn) << "refreshed at once";
        EXPECT_EQ (screen->getSnapshot()->cellIndex, c.endsOn);
        EXPECT_FALSE (screen->getUndoManager()->canUndo());
        EXPECT_FALSE (screen->isModified());
    }
    EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (10) == original; }));
}

//==============================================================================
TEST_F (EditorEditsTest, AKnobGestureIsOneStepWhileEveryValueReachesTheDevice)
{
    const auto [e, p] = findKnob();
    ASSERT_GE (e, 0) << "the default preset has a knob with ten steps";
    // Sets the starting value with the screen as originator, so the screen is not notified.
    // Resetting the changed flag below then empties the history, so the steps can be counted from
    // zero.
    manager->setCellEffectParamValue (manager->getCurrentCell(), e, p, 3, screen.get());
    screen->setChangedFlag (false);
    flushMessages();
    screen->applied.clear();

    // Opens the gesture with the value to return to. Until it is ended, each value goes to the
    // device but none is recorded.
    screen->paramChangeStarted (e, p, 3);
    for (int v = 4; v <= 9; ++v)
    {
        screen->setEffectParamValue (e, p, v);
        EXPECT_EQ (paramValue (e, p), v);
    }
    flushMessages();
    EXPECT_FALSE (screen->getUndoManager()->canUndo());
    EXPECT_TRUE (screen->applied.empty()) << "the screen is not told of its own writes";

    // Closing the gesture turns the whole movement from 3 to 9 into one step, which is why a
    // single undo leads back to 3 and not to 8.
    screen->paramChangeEnded (e, p, 9, true);
    EXPECT_EQ (paramValue (e, p), 9);
    ASSERT_TRUE (screen->getUndoManager()->undo());
    EXPECT_EQ (paramValue (e, p), 3);
    EXPECT_FALSE (screen->getUndoManager()->canUndo()) << "one step";

    // Outside a gesture every change is its own step.
    screen->setEffectParamValue (e, p, 1);
    screen->setEffectParamValue (e, p, 0);
    screen->setEffectParamValue (e, p, 0);
    EXPECT_EQ (paramValue (e, p), 0);
    ASSERT_TRUE (screen->getUndoManager()->undo());
    EXPECT_EQ (paramValue (e, p), 1);
    ASSERT_TRUE (screen->getUndoManager()->undo());
    EXPECT_EQ (paramValue (e, p), 3);
    EXPECT_FALSE (screen->getUndoManager()->canUndo());

    // A missing parameter records nothing.
    screen->setEffectParamValue (999, 0, 1);
    screen->paramChangeStarted (999, 0, 1);
    screen->paramChangeEnded (999, 0, 2, true);
    EXPECT_FALSE (screen->getUndoManager()->canUndo());

    // A gesture that comes back to where it started records nothing, though the device followed it.
    ASSERT_EQ (paramValue (e, p), 3);
    // Goes 3, 5, 3. The end is compared with the start, not with the values between, so no step
    // remains.
    screen->paramChangeStarted (e, p, 3);
    screen->setEffectParamValue (e, p, 5);
    EXPECT_EQ (paramValue (e, p), 5);
    screen->setEffectParamValue (e, p, 3);
    screen->paramChangeEnded (e, p, 3, false);
    EXPECT_EQ (paramValue (e, p), 3);
    EXPECT_FALSE (screen->getUndoManager()->canUndo());
}

TEST_F (EditorEditsTest, ToggleTurnsOffAndOnAndResetRestoresTheDefaultsInOneStep)
{
    const auto [e, p] = findKnob();
    ASSERT_GE (e, 0);
    const int cell = manager->getCurrentCell();
    const int state = manager->getCellEffectState (cell, e);
    ASSERT_GE (state, 0);
    screen->toggleEffectState (e);
    EXPECT_EQ (manager->getCellEffectState (cell, e), state == 0 ? 1 : 0);
    screen->toggleEffectState (e);
    EXPECT_EQ (manager->getCellEffectState (cell, e), state == 0 ? 0 : 1);
    screen->toggleEffectState (999);
    int steps = 0;
    // Counts the steps by undoing until nothing is left. Two means that both toggles were recorded
    // and the one for effect 999 was not. It also brings the effect back to its first state.
    while (screen->getUndoManager()->undo())
        ++steps;
    EXPECT_EQ (steps, 2);

    // Move every parameter of the effect away from its default, then reset.
    const auto effect = QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true)[e];
    // Moves each parameter to 1 when its default is 0 and otherwise to 0, so none still has its
    // default. Memory blocks are left out, as are parameters with a maximum of 0, which have no
    // other value to take.
    for (int i = 0; i < (int) effect->parameters.size(); ++i)
        if (const auto& info = effect->parameters[(size_t) i]; info->type != QorParamInfo::typeMemoryBlock && info->maximum > 0)
            screen->setEffectParamValue (e, i, info->defaultStep == 0 ? 1 : 0);
    // Switched off as well, so the reset has to restore the on state and not just the values.
    screen->setEffectState (e, false);
    // Empties the history of all the changes above, leaving the reset as the only step to undo.
    screen->setChangedFlag (false);

    screen->resetEffectParams (e);
    // Collected again after the reset, since the earlier effect was fetched before it.
    const auto reset = QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true)[e];
    for (const auto& info : reset->parameters)
    {
        if (info->type != QorParamInfo::typeMemoryBlock)
        {
            EXPECT_EQ (info->getRoundedValue(), info->defaultStep) << info->name;
        }
    }
    // After a reset an effect is on, except one with type 0 that is not marked as always on.
    EXPECT_EQ (reset->on, (reset->alwaysOn || reset->typeId != 0) ? 1.0f : 0.0f);
    ASSERT_TRUE (screen->getUndoManager()->undo());
    EXPECT_FALSE (screen->getUndoManager()->canUndo()) << "one step";
    // The undo also brings back the off state that was set before the reset.
    EXPECT_EQ (manager->getCellEffectState (cell, e), 0);
}

TEST_F (EditorEditsTest, ControllerAssignmentsAreRecordedAsOneStep)
{
    auto preset = device->getEditedPreset()->clone();
    // The name serves as a visible mark that the whole preset was taken over.
    preset->name = "Assigned";
    screen->updateCurrentPresetCtrlAssignments (preset);
    EXPECT_EQ (manager->getCellName (manager->getCurrentCell()), "Assigned");
    EXPECT_TRUE (screen->getUndoManager()->canUndo());
    // A null preset is ignored and leaves no step, so the single undo below empties the history.
    screen->updateCurrentPresetCtrlAssignments (nullptr);
    ASSERT_TRUE (screen->getUndoManager()->undo());
    EXPECT_FALSE (screen->getUndoManager()->canUndo());
    flushMessages();
}

//==============================================================================
TEST_F (EditorEditsTest, BankPresetsMoveWithinTheBankOfFour)
{
    struct Case
    {
        int from, letter, to;
    };
    // Banks start at multiples of four: cell 13 lies in 12 to 15, so letter 2 leads to 14, and 127
    // with letter 0 leads to 124. Choosing the current preset stays put, and the scratch cell has
    // no bank to move in.
    for (const auto& c : { Case { 13, 2, 14 }, Case { 14, 2, 14 }, Case { 0, 3, 3 }, Case { 127, 0, 124 },
                           Case { QorDevice::scratchCell, 0, QorDevice::scratchCell },
                           Case { QorDevice::scratchCell, 3, QorDevice::scratchCell } })
    {
        if (c.from == QorDevice::scratchCell)
            device->loadPresetIntoCell (-1, nullptr);
        else
            device->setCurrentCell (c.from, nullptr);
        ASSERT_EQ (manager->getCurrentCell(), c.from);
        screen->selectBankPreset (c.letter);
        EXPECT_EQ (manager->getCurrentCell(), c.to) << c.from << " " << c.letter;
    }
    EXPECT_TRUE (prompts.empty());
}

TEST_F (EditorEditsTest, ADroppedPresetFileLandsInTheRowsCellAndABadOneIsIgnored)
{
    putNamed (40, "From File", true);
    // The export below writes the current preset, so cell 40 has to be current first.
    settleOn (40);
    const auto file = app->getRoot().getChildFile ("dropped.vndvo");
    manager->getFileManager()->exportCurrentPresetToFile (cmn::FileURL (file), false);
    ASSERT_TRUE (file.existsAsFile());
    // It has the same extension as the good file, so it can only be refused for its content.
    const auto text = app->getRoot().getChildFile ("notes.vndvo");
    ASSERT_TRUE (text.replaceWithText ("not a preset"));
    settleOn (3);
    const auto original = manager->getCellName (3);

    // A file that holds no preset, a folder, and a path where nothing exists.
    for (const auto& bad : { text, app->getRoot(), app->getRoot().getChildFile ("missing.vndvo") })
    {
        screen->importPresetFileToCell (bad, 3);
        // Row 4 is not the current one. A bad file must be refused before the screen switches
        // cells, so 3 stays current.
        screen->importPresetFileToCell (bad, 4);
        flushMessages();
        EXPECT_EQ (manager->getCurrentCell(), 3) << bad.getFullPathName();
        EXPECT_EQ (manager->getCellName (3), original);
        EXPECT_FALSE (screen->getUndoManager()->canUndo());
    }

    // On the current row.
    screen->importPresetFileToCell (file, 3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellName (3) == "From File"; }));
    // The imported preset counts as an unsaved edit, which is why the next import into another row
    // raises the prompt.
    EXPECT_TRUE (screen->getUndoManager()->hasChanges());

    // On another row, after a refused prompt nothing happens; after Discard the cell changes first.
    answer = 3;
    screen->importPresetFileToCell (file, 5);
    flushMessages();
    EXPECT_EQ (manager->getCurrentCell(), 3);
    answer = 2;
    screen->importPresetFileToCell (file, 5);
    // The cell changes within the call, while the file's content arrives through the message loop
    // and is waited for.
    EXPECT_EQ (manager->getCurrentCell(), 5);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellName (5) == "From File"; }));
    // The discard took the import into cell 3 back before the screen left it.
    EXPECT_EQ (manager->getCellName (3), original);
    // Only the two imports into row 5 asked. The one into the current row replaced the preset
    // without a prompt.
    EXPECT_EQ (prompts.size(), 2u);
}

TEST_F (EditorEditsTest, SavingIntoACellAsksOnlyWhenItHoldsEffects)
{
    settleOn (8);
    screen->presetNameChanged ("Copied");
    // One target without effects and one with effects. Only the second may raise the overwrite
    // question.
    putNamed (30, "Empty", false);
    putNamed (17, "Full", true);

    // Never into the scratch cell.
    screen->handleSaveMemoryContentToDeviceCell (QorDevice::scratchCell);
    EXPECT_TRUE (questions.empty());
    EXPECT_EQ (manager->getCurrentCell(), 8);

    // Into an empty cell without a question; the source cell's edits are discarded.
    screen->handleSaveMemoryContentToDeviceCell (30);
    EXPECT_TRUE (questions.empty());
    EXPECT_EQ (manager->getCurrentCell(), 30);
    EXPECT_EQ (manager->getCellName (30), "Copied");
    // The edit moves to the target, and the source gets back the name it had before.
    EXPECT_NE (manager->getCellName (8), "Copied");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (30) == "Copied"; }));
    EXPECT_FALSE (screen->getUndoManager()->hasChanges());

    // Into a cell with effects after the question; a refusal changes nothing.
    screen->presetNameChanged ("Again");
    questionAnswer = 0;
    screen->handleSaveMemoryContentToDeviceCell (17);
    ASSERT_EQ (questions.size(), 1u);
    EXPECT_EQ (questions[0], "Do you want to overwrite the existing [05B] precet?|OK");
    EXPECT_EQ (manager->getCellName (17), "Full");
    questionAnswer = 1;
    screen->handleSaveMemoryContentToDeviceCell (17);
    EXPECT_EQ (manager->getCurrentCell(), 17);
    EXPECT_EQ (manager->getCellName (17), "Again");
    EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (17) == "Again"; }));

    // The current cell as target saves it.
    screen->presetNameChanged ("Here");
    screen->handleSaveMemoryContentToDeviceCell (17);
    EXPECT_TRUE (pumpMessagesUntil ([&] { return storedName (17) == "Here"; }));
    // Cell 17 holds effects, yet saving it onto itself asks nothing, so the count stays at the
    // refused and the accepted question.
    EXPECT_EQ (questions.size(), 2u);
}

// Saving into a cell places the preset there first; whatever that placement posts must not
// mark the saved preset modified again, so the next cell change goes ahead without a question.
TEST_F (EditorEditsTest, AfterSavingIntoACellThePresetStaysUnchangedOnceTheLoopRuns)
{
    struct Case
    {
        int source, target;
    };
    // Covers another cell, the current cell itself and the scratch cell as source, as each may
    // take a different way to the target.
    for (const auto& c : { Case { 8, 30 }, Case { 8, 8 }, Case { QorDevice::scratchCell, 31 } })
    {
        SCOPED_TRACE (juce::String (c.source) + " -> " + juce::String (c.target));
        settleOn (c.source);
        // An emptied target keeps the overwrite question out of this test.
        if (c.target != c.source)
            putNamed (c.target, "Empty", false);
        const juce::String name = "Saved " + juce::String (c.target);
        screen->presetNameChanged (name);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->isModified(); }));

        screen->handleSaveMemoryContentToDeviceCell (c.target);
        EXPECT_EQ (manager->getCurrentCell(), c.target);
        // Checked twice: here directly after the save, and again once the posted messages have
        // run, when a late notification could set the flag anew.
        EXPECT_FALSE (screen->isModified());
        ASSERT_TRUE (pumpMessagesUntil ([&] { return storedName (c.target) == name; }));
        flushMessages();
        EXPECT_FALSE (screen->isModified());
        EXPECT_FALSE (screen->getUndoManager()->canUndo());
        EXPECT_EQ (screen->getSnapshot()->name, name);
        EXPECT_EQ (screen->getSnapshot()->cellIndex, c.target);

        // Leaving the cell is the practical test: with a preset still marked modified, this
        // selection would raise a prompt and not simply move to cell 2.
        prompts.clear();
        screen->cellSelected (2);
        EXPECT_TRUE (prompts.empty());
        EXPECT_EQ (manager->getCurrentCell(), 2);
        flushMessages();
        EXPECT_FALSE (screen->isModified());
    }
}

// An edit made right after a save reaches the flag through the same posted path and still counts.
TEST_F (EditorEditsTest, AnEditRightAfterASaveStillMarksThePresetModified)
{
    settleOn (8);
    putNamed (30, "Empty", false);
    screen->presetNameChanged ("Saved");
    screen->handleSaveMemoryContentToDeviceCell (30);
    ASSERT_EQ (manager->getCurrentCell(), 30);
    // No message is run between the save and this edit, so the notifications of both are handled
    // in the same flush. The quiet kept after a save must not swallow this change.
    screen->presetNameChanged ("Edited after");
    flushMessages();
    EXPECT_TRUE (screen->isModified());
    EXPECT_TRUE (screen->getUndoManager()->hasChanges());

    answer = 3;
    screen->cellSelected (2);
    EXPECT_EQ (prompts.size(), 1u);
    // The cancelled prompt keeps the screen on the cell with the edit.
    EXPECT_EQ (manager->getCurrentCell(), 30);
}

//==============================================================================
TEST_F (EditorEditsTest, TheMainWindowHearsEveryChangeOfTheModifiedFlag)
{
    // Combines the client window base with a change broadcaster, since the test needs both in the
    // screen's parent. The overrides are stubs that create no views.
    struct BroadcastingClient : cmn::ClientWndBase, juce::ChangeBroadcaster
    {
        BroadcastingClient() : cmn::ClientWndBase (false) {}
        juce::String getUpdateCheckUrl() override { return {}; }
        std::shared_ptr<cmn::ViewBase> createLobbyView() override { return {}; }
        std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return {}; }
        std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase>) override { return {}; }
        void setDocument (std::shared_ptr<cmn::DocBase>) override {}
        void currentViewChanged (std::shared_ptr<cmn::ViewBase>) override {}
    };
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    BroadcastingClient client;
    client.addChangeListener (&counter);
    // The screen becomes a child of the client, and the counter listens to the client, not to the
    // screen.
    client.addAndMakeVisible (*screen);

    screen->presetNameChanged ("Flagged");
    ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->isModified(); }));
    flushMessages();
    // One change message for the step from unmodified to modified. The second edit below leaves
    // the flag as it is and sends none.
    EXPECT_EQ (counter.count, 1);
    screen->presetNameChanged ("Flagged again");
    flushMessages();
    EXPECT_EQ (counter.count, 1) << "already modified";
    screen->saveChanges();
    flushMessages();
    EXPECT_FALSE (screen->isModified());
    // Saving turns the flag back, which is the second change.
    EXPECT_EQ (counter.count, 2);
    // The client is a local object and the screen belongs to the fixture, so the two are separated
    // before the client is destroyed.
    client.removeChildComponent (screen.get());
    client.removeChangeListener (&counter);
}

TEST_F (EditorEditsTest, ThePromptWindowShowsTheQuestionButtonsAndToggle)
{
    QorEditorManager::SavePrompt prompt;
    prompt.title = " ";
    prompt.message = "Do you want to save?";
    prompt.buttons = { { "Save", 1, juce::KeyPress (juce::KeyPress::returnKey) }, { "Discard changes", 2, {} },
                       { "Cancel", 3, juce::KeyPress (juce::KeyPress::escapeKey) } };
    prompt.toggleText = "Don't show this message again (Auto-save)";
    prompt.toggleState = true;

    juce::ToggleButton* toggle = nullptr;
    auto window = QorEditorManager::createSavePromptWindow (prompt, &toggle);
    EXPECT_EQ (window->getName(), " ");
    EXPECT_EQ (window->getAlertType(), juce::MessageBoxIconType::QuestionIcon);
    EXPECT_EQ (window->getNumButtons(), 3);
    juce::StringArray texts;
    // Walks the children in the order they were added, so the comparison also covers the order of
    // the buttons.
    for (auto* child : window->getChildren())
        if (auto* b = dynamic_cast<juce::TextButton*> (child))
            texts.add (b->getButtonText());
    EXPECT_EQ (texts, juce::StringArray ({ "Save", "Discard changes", "Cancel" }));
    ASSERT_NE (toggle, nullptr);
    EXPECT_EQ (toggle->getParentComponent(), window.get());
    EXPECT_TRUE (toggle->getToggleState());
    // The toggle must not take the keyboard focus in the window.
    EXPECT_FALSE (toggle->getWantsKeyboardFocus());
    EXPECT_EQ (toggle->getHeight(), 29); // round (1.8 * 16)
    EXPECT_GT (toggle->getWidth(), 10);
    // The toggle's text shows once, on the toggle: the window draws a custom component's name
    // as a label of its own.
    EXPECT_EQ (toggle->getButtonText(), "Don't show this message again (Auto-save)");
    ASSERT_EQ (window->getNumCustomComponents(), 1);
    EXPECT_EQ (window->getCustomComponent (0)->getName(), juce::String()) << "the text is drawn twice";

    prompt.toggleText = {};
    // Reset by hand, because the pointer still refers to the toggle of the first window. The null
    // found below is then right whether the call clears it or leaves it alone.
    toggle = nullptr;
    window = QorEditorManager::createSavePromptWindow (prompt, &toggle);
    EXPECT_EQ (toggle, nullptr);
    EXPECT_EQ (window->getNumCustomComponents(), 0);
}
} // namespace
} // namespace qor::test

// The presets dialog in a call-out on screen, over a test service object whose questions the
// test answers: its layout, the proposed name, saving, overwriting, loading and deleting, and
// the dialog panel's Return through the window's peer.
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/dialogs/PresetsDialog.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

namespace
{
using cmn::PresetsDialog;
using qor::test::pumpMessagesUntil;
using NameMatch = cmn::PresetsDialog::NameMatch;

// The test puts the preset's name in place of _PRSNAME_ and compares the whole message, so this
// has to match the dialog's text letter for letter.
const juce::String overwriteText = "The preset whith name \"_PRSNAME_\" is exist. Do you want to overwrite?";
const juce::String deleteText = "The selected preset will be removed. Do you want to delete?";

// What the dialog's hooks did, and what they answer; outlives the dialog.
struct Store
{
    // Stands in for the saved list: loadPresetList copies it into the dialog and savePresetList
    // copies the dialog's names back.
    juce::StringArray stored;
    // One entry per hook call, in order, with the name after a colon where the hook takes one.
    juce::StringArray calls;
    bool saveAnswer = true, loadAnswer = true, deleteAnswer = true;
};

// Replaces the storage hooks of the dialog with ones that log the call and return the answer set
// in the Store. The log lives outside the dialog, so it can still be read once the dialog is gone.
class RecordingPresets : public PresetsDialog
{
public:
    RecordingPresets (Store& s, NameMatch match = NameMatch::exact) : PresetsDialog ("EQ"), store (s)
    {
        // Called from this constructor's body because virtual calls made while the base is being
        // constructed would not reach the overrides below, and store would not be bound yet.
        completeDialog (match);
    }

    void loadPresetList() override
    {
        store.calls.add ("loadPresetList");
        presetNames = store.stored;
    }
    void savePresetList() override
    {
        store.calls.add ("savePresetList");
        store.stored = presetNames;
    }
    bool savePreset (const juce::String& name) override
    {
        store.calls.add ("savePreset:" + name);
        return store.saveAnswer;
    }
    bool loadPreset (const juce::String& name) override
    {
        store.calls.add ("loadPreset:" + name);
        return store.loadAnswer;
    }
    bool deletePreset (const juce::String& name) override
    {
        store.calls.add ("deletePreset:" + name);
        return store.deleteAnswer;
    }

    Store& store;
};

using qor::test::deliverPosted;
// Works on a copy and takes out the list loads, so the expectations hold the hooks a user action
// causes and do not depend on how often the list was read.
juce::StringArray callsAfterOpening (const Store& store)
{
    auto calls = store.calls;
    calls.removeString ("loadPresetList");
    return calls;
}

class PresetsDialogGui : public ::testing::Test
{
protected:
    // The call-outs have to be gone before the members are destroyed, because an open dialog still
    // holds a reference to store. Dismissing alone is not enough; the messages must run until the
    // list is empty.
    void TearDown() override
    {
        cmn::CallOutDialog::dismissAllModalCallOuts();
        pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); });
    }

    // Opens a dialog over the stored names in a call-out centred on the desktop.
    RecordingPresets& open (NameMatch match = NameMatch::exact)
    {
        // The test does not delete the dialog or the callback. It watches the dialog through safe,
        // which turns null when the dialog is destroyed.
        auto* dialog = new RecordingPresets (store, match);
        new cmn::CallOutDialog::Callback (dialog->getName(), dialog, {}, nullptr);
        safe = dialog;
        return *dialog;
    }

    bool closes() { return pumpMessagesUntil ([this] { return safe == nullptr; }); }
    // Delivers what has been posted first, so that a close already on its way would take effect
    // before the check.
    bool staysOpen()
    {
        deliverPosted();
        return safe != nullptr;
    }
    // Posted messages are delivered before counting, so a question that is asked asynchronously is
    // included.
    size_t questionsAsked()
    {
        deliverPosted();
        return app->alerts().shown.size();
    }
    // The index counts questions from the start of the test, answered ones included. The wait uses
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    const qor::test::RecordingAlertPresenter::Shown& waitForQuestion (size_t index)
    {
        EXPECT_TRUE (pumpMessagesUntil ([&] { return app->alerts().shown.size() > index; }));
        return app->alerts().shown.at (index);
    }

    // Declared first, so it is created before the store and the pointer and destroyed after them.
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    Store store;
    juce::Component::SafePointer<PresetsDialog> safe;
};

TEST_F (PresetsDialogGui, IsBuiltAtItsFixedSizeWithTheNameWord)
{
    auto& dialog = open();
    EXPECT_EQ (dialog.getName(), "EQ Presets");
    EXPECT_EQ (dialog.getBounds().getWidth(), 392);
    EXPECT_EQ (dialog.getBounds().getHeight(), 400);
    EXPECT_EQ (dialog.getNameGroup().getText(), "Save the current EQ settings under the name:");
    EXPECT_EQ (dialog.getListGroup().getText(), "Existing presets:");
    EXPECT_EQ (dialog.getSaveButton().getButtonText(), "Save settings");
    EXPECT_EQ (dialog.getLoadButton().getButtonText(), "Load settings");
    EXPECT_EQ (dialog.getDeleteButton().getButtonText(), "Delete preset");

    // In the dialog's coordinates: both groups leave 8 pixels at either side of the 392, and the
    // list group ends at 146 + 254 = 400, the bottom edge. The name field and the list are inset
    // 16 pixels from their group, hence x 24 and width 376 - 32 = 344.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expected {
        { &dialog.getNameGroup(), { 8, 8, 376, 128 } },      { &dialog.getNameEditor(), { 24, 40, 344, 31 } },
        { &dialog.getSaveButton(), { 128, 88, 150, 31 } },   { &dialog.getListGroup(), { 8, 146, 376, 254 } },
        { &dialog.getPresetList(), { 24, 178, 344, 160 } },  { &dialog.getLoadButton(), { 32, 352, 150, 31 } },
        { &dialog.getDeleteButton(), { 208, 352, 150, 31 } }
    };
    for (const auto& [child, bounds] : expected)
    {
        // The controls are children of the dialog and not of the group drawn round them, which is
        // why their bounds are not relative to the group.
        EXPECT_EQ (child->getParentComponent(), &dialog);
        EXPECT_TRUE (child->isVisible());
        EXPECT_EQ (child->getBounds(), bounds) << child->getComponentID();
    }
    EXPECT_FALSE (dialog.getLoadButton().isEnabled());
    EXPECT_FALSE (dialog.getDeleteButton().isEnabled());
}

TEST_F (PresetsDialogGui, ListsTheStoredNamesWithIdsAndNothingSelected)
{
    // The same name twice on purpose: duplicates are kept, and the ids follow the position,
    // starting at 1.
    store.stored = { "Flat", "Bright", "Flat" };
    auto& dialog = open();
    auto& list = dialog.getPresetList();
    EXPECT_EQ (list.items, store.stored);
    EXPECT_EQ (list.itemIds, (std::vector<int> { 1, 2, 3 }));
    EXPECT_EQ (list.getSelectedId(), -1);
    EXPECT_EQ (dialog.getPresetNames(), store.stored);
}

// The stored names, how they are compared, and the name that should be proposed. The label becomes
// part of the test's name, so it has only letters.
struct DefaultNameCase
{
    const char* label;
    juce::StringArray names;
    NameMatch match;
    juce::String expected;
};

class DefaultName : public ::testing::TestWithParam<DefaultNameCase>
{
};

TEST_P (DefaultName, IsTheFirstFreeNumber)
{
    const auto& c = GetParam();
    // The search is static and needs neither a dialog nor an application, hence the separate
    // fixture.
    EXPECT_EQ (PresetsDialog::findDefaultName ("EQ", c.names, c.match), c.expected);
}

// Numbers are tried from 1 upwards and the first one not taken wins: with 1 and 3 stored, 2 is
// proposed. The whole name is compared, so "EQ Settings 01" does not occupy number 1.
INSTANTIATE_TEST_SUITE_P (
    Cases, DefaultName,
    ::testing::Values (
        DefaultNameCase { "none", {}, NameMatch::exact, "EQ Settings 1" },
        DefaultNameCase { "gapOfTwo", { "EQ Settings 1", "EQ Settings 3" }, NameMatch::exact, "EQ Settings 2" },
        DefaultNameCase { "otherCaseIsFreeWhenExact", { "EQ Settings 1", "eq settings 2" }, NameMatch::exact,
                          "EQ Settings 2" },
        DefaultNameCase { "otherCaseIsTakenIgnoringCase", { "EQ Settings 1", "eq settings 2" }, NameMatch::ignoringCase,
                          "EQ Settings 3" },
        DefaultNameCase { "unrelatedNames", { "EQ Settings", "EQ Settings 01", "Settings 1" }, NameMatch::exact,
                          "EQ Settings 1" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST (DefaultNameSearch, StopsAfterTheLastNumber)
{
    juce::StringArray names;
    for (int k = 1; k <= PresetsDialog::maxDefaultNameNumber; ++k)
        names.add ("EQ Settings " + juce::String (k));
    // An empty string, not a number beyond the limit, says that nothing is free.
    EXPECT_EQ (PresetsDialog::findDefaultName ("EQ", names, NameMatch::exact), "");
    // Leaves exactly one number free, near the far end, so the search has to get that far to find
    // it.
    names.remove (names.indexOf ("EQ Settings 9999"));
    EXPECT_EQ (PresetsDialog::findDefaultName ("EQ", names, NameMatch::exact), "EQ Settings 9999");
}

TEST_F (PresetsDialogGui, ProposesTheFirstFreeNameInTheNameField)
{
    store.stored = { "EQ Settings 1", "EQ Settings 3" };
    EXPECT_EQ (open().getNameEditor().getText(), "EQ Settings 2");
}

TEST_F (PresetsDialogGui, LeavesTheNameFieldEmptyWhenEveryNumberIsTaken)
{
    for (int k = 1; k <= PresetsDialog::maxDefaultNameNumber; ++k)
        store.stored.add ("EQ Settings " + juce::String (k));
    EXPECT_EQ (open().getNameEditor().getText(), "");
}

TEST_F (PresetsDialogGui, SelectionFillsTheNameAndEnablesLoadAndDelete)
{
    store.stored = { "Flat", "Bright" };
    auto& dialog = open();
    // Rows count from 0, so this is "Bright".
    dialog.getPresetList().selectRow (1);
    EXPECT_EQ (dialog.getNameEditor().getText(), "Bright");
    EXPECT_TRUE (dialog.getLoadButton().isEnabled());
    EXPECT_TRUE (dialog.getDeleteButton().isEnabled());

    // Text that belongs to no preset, set without a change notification. If clearing the selection
    // rewrote the field, it would not survive the next line.
    dialog.getNameEditor().setText ("Typed", false);
    dialog.getPresetList().deselectAllRows();
    EXPECT_EQ (dialog.getNameEditor().getText(), "Typed");
    EXPECT_FALSE (dialog.getLoadButton().isEnabled());
    EXPECT_FALSE (dialog.getDeleteButton().isEnabled());
}

TEST_F (PresetsDialogGui, FocusOnADisabledButtonMovesToTheList)
{
    store.stored = { "Flat" };
    auto& dialog = open();
    // The selection comes first because it enables the Delete button, and a disabled button cannot
    // take the focus.
    dialog.getPresetList().selectRow (0);
    dialog.getDeleteButton().grabKeyboardFocus();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog.getDeleteButton().hasKeyboardFocus (true); }));

    dialog.getPresetList().deselectAllRows();
    // Checked without running messages: the focus has to move while the selection is being
    // cleared, as the button that held it is disabled.
    EXPECT_TRUE (dialog.getPresetList().hasKeyboardFocus (true));
}

TEST_F (PresetsDialogGui, SaveWithAnEmptyNameDoesNothing)
{
    auto& dialog = open();
    dialog.getNameEditor().setText ("", false);
    // triggerClick only posts the click. It is staysOpen that delivers it, so the checks below
    // must come after that call.
    dialog.getSaveButton().triggerClick();
    EXPECT_TRUE (staysOpen());
    EXPECT_EQ (questionsAsked(), 0u);
    EXPECT_TRUE (callsAfterOpening (store).isEmpty());
}

TEST_F (PresetsDialogGui, SaveUnderANewNameStoresWritesAndCloses)
{
    store.stored = { "Flat" };
    auto& dialog = open();
    dialog.getNameEditor().setText ("flat", false); // another case: a new name
    // Calls the handler directly, so the save has run by the time this returns.
    dialog.buttonClicked (&dialog.getSaveButton());
    EXPECT_TRUE (closes());
    EXPECT_EQ (questionsAsked(), 0u);
    // The order matters: the preset itself is stored first, and the list of names is written only
    // after that succeeded.
    EXPECT_EQ (callsAfterOpening (store), juce::StringArray ({ "savePreset:flat", "savePresetList" }));
}

TEST_F (PresetsDialogGui, ASaveThatFailsLeavesTheDialogOpenAndTheNamesAlone)
{
    store.stored = { "Flat" };
    store.saveAnswer = false;
    auto& dialog = open();
    dialog.getNameEditor().setText ("New", false);
    dialog.buttonClicked (&dialog.getSaveButton());
    EXPECT_TRUE (staysOpen());
    // The new name must not enter the dialog's list when the store refuses the preset, and the
    // list is not written either.
    EXPECT_EQ (dialog.getPresetNames(), juce::StringArray ({ "Flat" }));
    EXPECT_EQ (callsAfterOpening (store), juce::StringArray ({ "savePreset:New" }));
}

// One answer to the overwrite question, what the save hook then returns, and the outcome: whether
// the dialog closes and which hooks ran. An answer of 1 is OK and 0 is cancel.
struct OverwriteCase
{
    const char* label;
    int answer;
    bool hookAnswer;
    bool closes;
    juce::StringArray calls;
};

// Joins the dialog fixture with a test parameter; WithParamInterface is used because the fixture
// already derives from Test.
class PresetsDialogOverwrite : public PresetsDialogGui, public ::testing::WithParamInterface<OverwriteCase>
{
};

TEST_P (PresetsDialogOverwrite, AsksBeforeReplacingAStoredName)
{
    const auto& c = GetParam();
    store.stored = { "Flat", "Bright" };
    store.saveAnswer = c.hookAnswer;
    auto& dialog = open();
    dialog.getNameEditor().setText ("Bright", false);
    dialog.buttonClicked (&dialog.getSaveButton());

    const auto& question = waitForQuestion (0);
    EXPECT_EQ (question.alert.message, overwriteText.replace ("_PRSNAME_", "Bright"));
    EXPECT_EQ (question.alert.buttons[0], "OK");
    EXPECT_TRUE (callsAfterOpening (store).isEmpty()); // nothing before the answer

    // Only the answer sets the save going. With cancel no hook runs; with OK and a failing store
    // just savePreset is logged and the dialog stays open.
    app->alerts().answer (0, c.answer);
    if (c.closes)
        EXPECT_TRUE (closes());
    else
        EXPECT_TRUE (staysOpen());
    EXPECT_EQ (callsAfterOpening (store), c.calls);
    // Overwriting must not add the name a second time, so the list reads the same whichever way
    // the question went.
    EXPECT_EQ (store.stored, juce::StringArray ({ "Flat", "Bright" }));
}

INSTANTIATE_TEST_SUITE_P (
    Answers, PresetsDialogOverwrite,
    ::testing::Values (OverwriteCase { "ok", 1, true, true, { "savePreset:Bright", "savePresetList" } },
                       OverwriteCase { "cancel", 0, true, false, {} },
                       OverwriteCase { "okButTheStoreFails", 1, false, false, { "savePreset:Bright" } }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (PresetsDialogGui, DeleteWithNothingSelectedAsksNothing)
{
    store.stored = { "Flat" };
    auto& dialog = open();
    dialog.buttonClicked (&dialog.getDeleteButton());
    EXPECT_EQ (questionsAsked(), 0u);
    EXPECT_TRUE (callsAfterOpening (store).isEmpty());
}

TEST_F (PresetsDialogGui, DeleteRemovesTheFirstEntryOfTheNameAndStaysOpen)
{
    store.stored = { "Flat", "Bright", "Flat" };
    auto& dialog = open();
    // The third row is the second "Flat". The hook gets a name and not a row, and the entry
    // removed is the first of that name: "Bright", "Flat" remains, where removing the selected row
    // would have left "Flat", "Bright".
    dialog.getPresetList().selectRow (2);
    dialog.buttonClicked (&dialog.getDeleteButton());

    const auto& question = waitForQuestion (0);
    EXPECT_EQ (question.alert.message, deleteText);
    EXPECT_EQ (question.alert.buttons[0], "OK");
    app->alerts().answer (0, 1);

    EXPECT_TRUE (staysOpen());
    const juce::StringArray remaining { "Bright", "Flat" };
    EXPECT_EQ (dialog.getPresetNames(), remaining);
    EXPECT_EQ (store.stored, remaining);
    EXPECT_EQ (dialog.getPresetList().items, remaining);
    // The ids are numbered afresh after the removal, so they stay 1, 2 without a gap.
    EXPECT_EQ (dialog.getPresetList().itemIds, (std::vector<int> { 1, 2 }));
    EXPECT_EQ (dialog.getPresetList().getSelectedId(), -1);
    EXPECT_FALSE (dialog.getDeleteButton().isEnabled());
    EXPECT_EQ (callsAfterOpening (store), juce::StringArray ({ "deletePreset:Flat", "savePresetList" }));
}

TEST_F (PresetsDialogGui, ADeleteThatIsCancelledOrFailsChangesNothing)
{
    store.stored = { "Flat", "Bright" };
    auto& dialog = open();
    dialog.getPresetList().selectRow (0);
    dialog.buttonClicked (&dialog.getDeleteButton());
    waitForQuestion (0);
    app->alerts().answer (0, 0);

    // The second round: the question is confirmed this time, but the hook fails. The selection has
    // survived the cancel, so Delete can be pressed again at once.
    store.deleteAnswer = false;
    dialog.buttonClicked (&dialog.getDeleteButton());
    // Index 1, since the first question stays in the record after it was answered.
    waitForQuestion (1);
    app->alerts().answer (1, 1);

    EXPECT_TRUE (staysOpen());
    EXPECT_EQ (dialog.getPresetNames(), juce::StringArray ({ "Flat", "Bright" }));
    // The single entry comes from the second round. The cancelled one reached no hook, and the
    // failed one did not write the list.
    EXPECT_EQ (callsAfterOpening (store), juce::StringArray ({ "deletePreset:Flat" }));
}

TEST_F (PresetsDialogGui, AnAnswerAfterTheDialogClosedIsIgnored)
{
    store.stored = { "Flat" };
    auto& dialog = open();
    dialog.getPresetList().selectRow (0);
    dialog.buttonClicked (&dialog.getDeleteButton());
    waitForQuestion (0);

    // Closes the dialog while its question is still waiting, so the answer below arrives for an
    // object that no longer exists. The hooks log into store, which outlives the dialog, so a late
    // call would still show.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (closes());
    app->alerts().answer (0, 1);
    EXPECT_TRUE (callsAfterOpening (store).isEmpty());
}

// How loading is started and what the load hook returns; the four cases below cover each
// combination.
struct LoadCase
{
    const char* label;
    bool byDoubleClick;
    bool hookAnswer;
};

class PresetsDialogLoad : public PresetsDialogGui, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P (PresetsDialogLoad, LoadsTheSelectedNameAndClosesOnSuccess)
{
    const auto& c = GetParam();
    store.stored = { "Flat", "Bright" };
    store.loadAnswer = c.hookAnswer;
    auto& dialog = open();
    auto& list = dialog.getPresetList();
    list.selectRow (1);
    // Differs from the selected name, so the test can tell whether the field or the selection
    // decides what is loaded.
    dialog.getNameEditor().setText ("Typed", false);

    if (c.byDoubleClick)
    {
        // Null if the list has no component for that row, so it is checked before it serves as the
        // source of the event.
        auto* row = list.getComponentForRowNumber (1);
        ASSERT_NE (row, nullptr);
        // A made-up event: the 2 near its end is the number of clicks, and false says the mouse
        // was not dragged.
        const auto event = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                             0.0f, 0.0f, 0.0f, row, row, juce::Time::getCurrentTime(), {},
                                             juce::Time::getCurrentTime(), 2, false);
        list.listBoxItemDoubleClicked (1, event);
    }
    else
        dialog.buttonClicked (&dialog.getLoadButton());

    // Read before messages run again, so the load has to happen within the click handler itself.
    EXPECT_EQ (callsAfterOpening (store), juce::StringArray ({ "loadPreset:Bright" }));
    // A double click fills the name field; the button loads what is selected, leaving the field.
    EXPECT_EQ (dialog.getNameEditor().getText(), c.byDoubleClick ? "Bright" : "Typed");
    if (c.hookAnswer)
        EXPECT_TRUE (closes());
    else
        EXPECT_TRUE (staysOpen());
}

INSTANTIATE_TEST_SUITE_P (Ways, PresetsDialogLoad,
                          ::testing::Values (LoadCase { "button", false, true }, LoadCase { "buttonFails", false, false },
                                             LoadCase { "doubleClick", true, true },
                                             LoadCase { "doubleClickFails", true, false }),
                          [] (const auto& info) { return std::string (info.param.label); });
} // namespace

// The MIDI controller assignments of the lobby's "MIDI" page over the controller manager's own
// command table and mapping set (its inputs fed through a counting registration): the tree, the
// learn window fed from other threads as MIDI inputs feed it, the re-assign question, "Clear all
// assignments", double-clicks, the openness and the scroll position kept over rebuilds.
#include "common/ui/dialogs/FullClientDialog.h"
#include "engine/midi/QorMidiCtrlDescription.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/lobby/AssignmentTreeLayout.h"
#include "ui/lobby/QorLobbyMidiAssign.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
using qor::QorLobbyMidiAssign;
using qor::QorMidiCtrl;
using qor::QorMidiCtrlManager;
using LearnWindow = QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow;
using qor::test::pumpMessagesFor;
using qor::test::pumpMessagesUntil;

// Ids of commands in the manager's own table; 31 is the one named "Control 1". The double-click
// test derives controller numbers from them, 30 + id, so other ids here would also change the
// texts it expects.
constexpr int control1 = 31, control2 = 32, control3 = 33;

/** Counts the manager's input registrations instead of opening MIDI inputs. */
struct CountingMidiInputs : QorMidiCtrlManager::InputRegistration
{
    // Both calls are no-ops, so the manager opens no device through this registration. Messages
    // reach the learn window only where a test calls its handleIncomingMidiMessage directly.
    void add (juce::MidiInputCallback&) override {}
    void remove (juce::MidiInputCallback&) override {}
};

struct Cc
{
    int channel, controller, value;
};

class QorLobbyMidiAssignTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app->initialise();
        // The open or closed state of the groups is saved in these settings, so a value left from
        // an earlier run would change which groups start open.
        app->getSettings()->clear();
        client.setBounds (0, 0, 900, 700);
        client.addToDesktop (0);
        client.setVisible (true);
        app->setMainClient (&client);
        // A manager has no mapping set until this call, and set() returns null before it. The
        // assertion below ends SetUp on failure, and gtest then skips the test body, which would
        // dereference the null.
        midi.createMappingSet();
        ASSERT_NE (set(), nullptr);
    }

    void TearDown() override
    {
        // Dialogs go first, while the assignment component whose buttons opened them still exists.
        // The component goes next, and the client it sits in is detached from the app last.
        closeDialogs();
        assign.reset();
        app->setMainClient (nullptr);
    }

    qor::QorMidiCtrlMappingSet* set() { return midi.getMappingSet(); }

    // Builds the component anew from the manager's present state. If one already exists, the new
    // one is constructed before the old one is destroyed, so a test that needs the old one gone
    // first has to reset assign itself. The height decides how many rows are in view, and the tree
    // view makes components only for rows in or near the view.
    QorLobbyMidiAssign& show (int height = 600)
    {
        assign = std::make_unique<QorLobbyMidiAssign> (&midi);
        assign->setBounds (0, 0, 640, height);
        client.addAndMakeVisible (*assign);
        return *assign;
    }

    // Polls for up to two seconds, because row components appear only once the message loop has
    // run. Returns null if the row never shows. A change to the mapping set rebuilds the rows, so
    // the pointer should be fetched again after such a change.
    QorLobbyMidiAssign::ItemComponent* row (int id)
    {
        QorLobbyMidiAssign::ItemComponent* found = nullptr;
        pumpMessagesUntil ([&] { return (found = assign->findItemComponent (id)) != nullptr; }, 2000);
        return found;
    }

    // Reads the mapping set itself, not the tree, so the result does not depend on a rebuild
    // having run. The list order is kept, which lets the tests check positions as well as
    // contents.
    juce::StringArray ctrlsOf (int id)
    {
        juce::StringArray texts;
        for (const auto& c : set()->getCtrls (id))
            texts.add (qor::getMidiCtrlDescription (c));
        return texts;
    }

    // Posts a callback behind what is already queued and pumps until it has run, so messages
    // posted earlier have been delivered by then. Work that is started with a delay is not
    // covered; pressOk waits for a fixed time for that. A failed assertion here leaves only this
    // function, and the caller goes on.
    static void flush()
    {
        bool ran = false;
        juce::MessageManager::callAsync ([&ran] { ran = true; });
        ASSERT_TRUE (pumpMessagesUntil ([&ran] { return ran; }));
    }

    cmn::FullClientDialog* dialog() { return app->getOpenFullClientDialog(); }

    void closeDialogs()
    {
        // Closing one dialog can leave or bring up another, so this repeats until none is open.
        // The dismissal is a posted command, hence the wait for the open dialog to differ; if that
        // fails, the assertion returns and the loop cannot spin forever.
        while (auto* d = dialog())
        {
            d->postCommandMessage (cmn::FullClientDialog::fullClientDismissCommandId);
            ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != d; }));
        }
    }

    /** Opens the learn window of the button and returns it. */
    LearnWindow* learn (QorLobbyMidiAssign::ChangeAssignmentButton& button)
    {
        // Remembered so that a dialog which was already open is not mistaken for the new learn
        // window.
        auto* before = dialog();
        button.assignNewCtrl();
        if (! pumpMessagesUntil ([&] { return dialog() != nullptr && dialog() != before; }))
            return nullptr;
        // Null if the new dialog holds some other content, so callers assert on the result before
        // using it.
        return dynamic_cast<LearnWindow*> (dialog()->getContent());
    }

    /** Sends the messages from another thread, as a MIDI input does, each once the window shows
        the one before. */
    static void feed (LearnWindow& window, const std::vector<juce::MidiMessage>& messages)
    {
        for (const auto& message : messages)
        {
            // The label is changed on the message thread, some time after the input thread's call
            // has returned. Joining the thread is therefore not enough, and the text before the
            // message is kept to notice the change.
            const auto shownBefore = window.getMessageLabel().getText();
            std::thread input ([&window, message] { window.handleIncomingMidiMessage (nullptr, message); });
            input.join();
            // A message that leaves the text as it was, such as a second 127 from the same
            // controller, runs through the whole two seconds. The result is ignored on purpose of
            // that case: the timeout is no failure. Messages other than control changes leave
            // nothing to wait for, so a flush is enough.
            if (message.isController())
                pumpMessagesUntil ([&] { return window.hasReceived() && window.getMessageLabel().getText() != shownBefore; }, 2000);
            else
                flush();
        }
    }

    // Looks at direct children only and needs the exact text; null if there is no such button.
    static juce::TextButton* findTextButton (juce::Component& parent, const juce::String& text)
    {
        for (auto* child : parent.getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == text)
                return button;
        return nullptr;
    }

    // Gives the first label in child order, which is enough for the question, where the message is
    // looked up this way.
    static juce::Label* findLabel (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return label;
        return nullptr;
    }

    /** OK on the learn window, then the delayed assignment. */
    void pressOk (LearnWindow& window)
    {
        // The question may open at once where the learn dialog was, even at its freed address:
        // the learn dialog's own going is what is waited for.
        juce::Component::SafePointer<juce::Component> shown (dialog());
        window.getOkButton().triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return shown == nullptr; }));
        // The assignment follows the closing of the dialog after a delay. A fixed time is waited
        // because OK may also rightly change nothing, which leaves no state to poll for.
        pumpMessagesFor (250);
    }

    // Members are destroyed in reverse order: the app is made first and outlives the components,
    // and assign, which was given a plain pointer to midi, goes before midi does.
    std::unique_ptr<qor::test::TestApp> app = qor::test::TestApp::create();
    juce::Component client;
    QorMidiCtrlManager midi { nullptr, std::make_unique<CountingMidiInputs>() };
    std::unique_ptr<QorLobbyMidiAssign> assign;
};

TEST (QorMidiCtrlDescription, NamesTheChannelTheControllerAndTheKind)
{
    struct Case
    {
        int channel, controller;
        std::uint8_t mode;
        const char* text;
    };
    // The rows take both ends of the channels, 1 and 16, and of the controllers, 0 and 127. Mode
    // 0x05 has the high nibble 0 and reads as a knob, so the low nibble plays no part; 0x31 and
    // 0xF0 have 3 and 15, which name no kind, and the text ends after the controller number.
    const Case cases[] = {
        { 1, 7, QorMidiCtrl::knob, "Channel 1, CC# 7, Knob" },
        { 16, 127, QorMidiCtrl::button, "Channel 16, CC# 127, Button" },
        { 3, 0, QorMidiCtrl::switchMode, "Channel 3, CC# 0, Switch" },
        { 2, 64, 0x05, "Channel 2, CC# 64, Knob" }, // the kind is the high nibble
        { 2, 64, 0x31, "Channel 2, CC# 64" },       // another kind adds nothing
        { 2, 64, 0xF0, "Channel 2, CC# 64" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (qor::getMidiCtrlDescription (QorMidiCtrl (c.channel, c.controller, c.mode)), c.text);
}

TEST_F (QorLobbyMidiAssignTest, TheTreeListsTheManagersGroupsAndCommandsWithTheirControllers)
{
    set()->addCtrl (control1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    show();
    juce::StringArray groups;
    auto& root = assign->getRootItem();
    for (int i = 0; i < root.getNumSubItems(); ++i)
        groups.add (dynamic_cast<QorLobbyMidiAssign::CategoryItem&> (*root.getSubItem (i)).getCategory());
    EXPECT_EQ (groups, assign->getGroups());
    EXPECT_EQ (groups[0], "General");
    EXPECT_EQ (groups[1], "Presets navigation");
    EXPECT_EQ (groups[2], "Effects chain");

    auto* item = row (control1);
    ASSERT_NE (item, nullptr);
    // One button for the assigned controller and one to add another. A controller's button carries
    // its position in the command's list as key index, while -1 marks the add button.
    ASSERT_EQ (item->getNumButtons(), 2);
    EXPECT_EQ (item->getButton (0)->getName(), "Channel 1, CC# 7, Knob");
    EXPECT_EQ (item->getButton (0)->getKeyIndex(), 0);
    EXPECT_EQ (item->getAddButton()->getKeyIndex(), -1);
    EXPECT_EQ (assign->getNameOfCommand (control1), "Control 1");

    // Three controllers: no add button, kept in its place.
    for (int cc = 20; cc < 24; ++cc)
        set()->addCtrl (control2, QorMidiCtrl (1, cc, QorMidiCtrl::button));
    // The loop adds CC 20 to 23, yet the row settles at four buttons: three for controllers and
    // the hidden add button. The row is looked up again on each poll since rebuilds replace it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { auto* r = assign->findItemComponent (control2); return r != nullptr && r->getNumButtons() == 4; }));
    auto* full = assign->findItemComponent (control2);
    EXPECT_FALSE (full->getAddButton()->isVisible());
    // Side length of the add button, which keeps its space while hidden. With a row 600 wide and h
    // of 20, it ends at 596, and the third controller's button ends at 596 - 20 - 5 = 571.
    const int h = cmn::AssignmentTreeLayout::rowHeight (assign.get()) - 2;
    EXPECT_EQ (full->getAddButton()->getRight(), full->getWidth() - 4);
    EXPECT_EQ (full->getButton (2)->getRight(), full->getWidth() - 4 - h - 5);
}

TEST_F (QorLobbyMidiAssignTest, HiddenAndReadOnlyCommandsAndTheOpennessKeys)
{
    EXPECT_EQ (QorLobbyMidiAssign::opennessKeyFor ("Presets navigation"), "qor.midi.assign.presets_navigation");
    // The last value holds the flags: 4 hides a command and 2 makes it read-only, as the checks
    // below show. Both are added before the tree is built, and a group whose only command is
    // hidden gets no category item.
    midi.addCommand ({ "Hidden group", 900, "Unseen", {}, 4 });
    midi.addCommand ({ "Fixed group", 901, "Fixed", {}, 2 });
    show (2000); // every row shows
    EXPECT_FALSE (assign->shouldCommandBeIncluded (900));
    EXPECT_TRUE (assign->shouldCommandBeIncluded (12345)) << "an unknown id is not hidden";
    EXPECT_TRUE (assign->isCommandReadOnly (901));
    EXPECT_FALSE (assign->isCommandReadOnly (12345));
    EXPECT_FALSE (assign->getGroups().isEmpty());

    auto& root = assign->getRootItem();
    QorLobbyMidiAssign::CategoryItem* presets = nullptr;
    for (int i = 0; i < root.getNumSubItems(); ++i)
    {
        auto& item = dynamic_cast<QorLobbyMidiAssign::CategoryItem&> (*root.getSubItem (i));
        EXPECT_NE (item.getCategory(), "Hidden group");
        if (item.getCategory() == "Presets navigation")
            presets = &item;
    }
    ASSERT_NE (presets, nullptr);
    EXPECT_TRUE (presets->isOpen()) << "no saved value: open";
    auto* fixed = row (901);
    ASSERT_NE (fixed, nullptr);
    EXPECT_FALSE (fixed->getAddButton()->isEnabled());

    // Closed, it stays closed over a rebuild and a new tree.
    presets->setOpen (false);
    set()->addCtrl (control1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    // Lets the rebuild caused by the new control run while the tree still exists, so that the
    // closed state has to survive it. The presets pointer is not used after this.
    flush();
    assign.reset();
    // Each default is the opposite of the expected value, so a key that was not saved fails the
    // check instead of passing by its default.
    EXPECT_FALSE (app->getSettings()->getBoolValue ("qor.midi.assign.presets_navigation", true));
    EXPECT_TRUE (app->getSettings()->getBoolValue ("qor.midi.assign.general", false));
    show();
    for (int i = 0; i < assign->getRootItem().getNumSubItems(); ++i)
    {
        auto& item = dynamic_cast<QorLobbyMidiAssign::CategoryItem&> (*assign->getRootItem().getSubItem (i));
        EXPECT_EQ (item.isOpen(), item.getCategory() != "Presets navigation") << item.getCategory();
    }
}

TEST_F (QorLobbyMidiAssignTest, TheLearnWindowClassifiesTheControlThePlayerMoves)
{
    const auto cc = [] (int channel, int controller, int value) { return juce::MidiMessage::controllerEvent (channel, controller, value); };
    struct Case
    {
        const char* what;
        std::vector<juce::MidiMessage> messages;
        juce::String shown; // empty: nothing taken
    };
    // A value from 1 to 126 makes a knob. An end value, 0 or 127, depends on the control change
    // before it: after a middle value of the same controller number it stays a knob, a 0 after a
    // 127 is a switch, and otherwise it is a button. So 127, a note, 0 still gives a switch, as
    // the note does not replace the remembered 127. The channel shown is that of the last message.
    const std::vector<Case> cases {
        { "a fader through its range", { cc (1, 7, 10), cc (1, 7, 60), cc (1, 7, 126) }, "Channel 1, CC# 7, Knob" },
        { "a single middle value", { cc (2, 1, 1) }, "Channel 2, CC# 1, Knob" },
        { "a footswitch pressed and released", { cc (1, 64, 127), cc (1, 64, 0) }, "Channel 1, CC# 64, Switch" },
        { "only 127", { cc (1, 64, 127) }, "Channel 1, CC# 64, Button" },
        { "only 0", { cc (1, 64, 0) }, "Channel 1, CC# 64, Button" },
        { "127 twice", { cc (1, 64, 127), cc (1, 64, 127) }, "Channel 1, CC# 64, Button" },
        { "0 then 127", { cc (1, 64, 0), cc (1, 64, 127) }, "Channel 1, CC# 64, Button" },
        { "a knob turned to its end", { cc (1, 7, 90), cc (1, 7, 127) }, "Channel 1, CC# 7, Knob" },
        { "a knob turned to its start", { cc (1, 7, 3), cc (1, 7, 0) }, "Channel 1, CC# 7, Knob" },
        { "an end value of another controller", { cc (1, 7, 90), cc (1, 8, 127) }, "Channel 1, CC# 8, Button" },
        { "the channel is not compared", { cc (1, 7, 90), cc (2, 7, 127) }, "Channel 2, CC# 7, Knob" },
        { "press on one channel, release on another", { cc (1, 64, 127), cc (5, 64, 0) }, "Channel 5, CC# 64, Switch" },
        { "notes are ignored", { juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), juce::MidiMessage::pitchWheel (1, 9000) }, {} },
        { "a note between press and release", { cc (1, 64, 127), juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), cc (1, 64, 0) },
          "Channel 1, CC# 64, Switch" },
    };

    show();
    auto* item = row (control1);
    ASSERT_NE (item, nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto* window = learn (*item->getAddButton());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (dialog()->getName(), "MIDI controller assignment");
        EXPECT_EQ (window->getMessageLabel().getText(), "On your MIDI device, move the control (press & release the switch) you want to assign...");
        feed (*window, c.messages);
        EXPECT_EQ (window->hasReceived(), c.shown.isNotEmpty());
        if (c.shown.isNotEmpty())
        {
            EXPECT_EQ (window->getMessageLabel().getText(), c.shown);
            EXPECT_EQ (qor::getMidiCtrlDescription (window->getLastCtrl()), c.shown);
        }
        closeDialogs();
        // The row is looked up anew for the next case rather than relying on the pointer from
        // before the dialog.
        ASSERT_NE (item = row (control1), nullptr);
    }
    flush();
    EXPECT_TRUE (ctrlsOf (control1).isEmpty()) << "closing without OK assigns nothing";
}

TEST_F (QorLobbyMidiAssignTest, LearningAControlOfAnotherCommandNotesItAndAsksBeforeTakingIt)
{
    set()->addCtrl (control1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    show();

    // Dismissing comes first because it has to leave Control 1 its controller; only then does the
    // second pass meet the same note and the same question.
    for (const bool reassign : { false, true })
    {
        SCOPED_TRACE (reassign ? "Re-assign" : "Dismiss");
        auto* window = learn (*row (control2)->getAddButton());
        ASSERT_NE (window, nullptr);
        // The value 127 alone is learned as a button, while Control 1 holds the same channel and
        // controller as a knob. The conflict is still found, so the kind does not count in the
        // comparison.
        feed (*window, { juce::MidiMessage::controllerEvent (1, 7, 127) });
        EXPECT_EQ (window->getMessageLabel().getText(), "Channel 1, CC# 7, Button\n\n(Currently assigned to \"Control 1\")");
        pressOk (*window);

        ASSERT_NE (dialog(), nullptr) << "the question";
        EXPECT_EQ (dialog()->getName(), "Change MIDI controller assignment");
        auto& question = *dialog()->getContent();
        ASSERT_NE (findLabel (question), nullptr);
        EXPECT_EQ (findLabel (question)->getText(), "This MIDI controller is already assigned to the command \"Control 1\"\n\n"
                                                    "Do you want to re-assign it to this new command instead?");
        auto* shown = dialog();
        if (reassign)
            findTextButton (question, "Re-assign")->triggerClick();
        else
            shown->getDismissButton()->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
        flush();
    }
    // Taken from Control 1 although it held it as a knob.
    EXPECT_TRUE (ctrlsOf (control1).isEmpty());
    EXPECT_EQ (ctrlsOf (control2), juce::StringArray ("Channel 1, CC# 7, Button"));

    // The command's own control: no note, no question.
    ASSERT_TRUE (pumpMessagesUntil ([&] { auto* r = assign->findItemComponent (control2); return r != nullptr && r->getNumButtons() == 2; }));
    auto* window = learn (*row (control2)->getAddButton());
    ASSERT_NE (window, nullptr);
    // A middle value makes it a knob this time. The command's old entry, a button, is replaced and
    // not joined by a second one, since both have the same channel and controller.
    feed (*window, { juce::MidiMessage::controllerEvent (1, 7, 50) });
    EXPECT_EQ (window->getMessageLabel().getText(), "Channel 1, CC# 7, Knob");
    pressOk (*window);
    EXPECT_EQ (dialog(), nullptr);
    EXPECT_EQ (ctrlsOf (control2), juce::StringArray ("Channel 1, CC# 7, Knob"));
}

TEST_F (QorLobbyMidiAssignTest, TheThreeAssignmentStepsActOnTheListAsTheStepBeforeLeftIt)
{
    const QorMidiCtrl a (1, 20, QorMidiCtrl::knob), b (1, 21, QorMidiCtrl::knob), c (1, 22, QorMidiCtrl::button);
    struct Case
    {
        const char* what;
        juce::Array<QorMidiCtrl> before1, before2; // Control 1, Control 2
        int command, index;
        QorMidiCtrl ctrl;
        juce::StringArray after1, after2;
    };
    const auto d = [] (const QorMidiCtrl& x) { return qor::getMidiCtrlDescription (x); };
    // The results fix the order: remove the control wherever it is held, remove the entry at the
    // index, then insert there. Changing index 1 of { a, b } to a first leaves { b }; index 1 is
    // then past the end, so nothing more goes and a lands behind b. Changing index 0 to b leaves {
    // a }, then nothing, then { b }.
    const std::vector<Case> cases {
        { "the second of two changed to the first keeps both, the first moved behind", { a, b }, {}, control1, 1, a, { d (b), d (a) }, {} },
        { "the first of two changed to the second leaves one", { a, b }, {}, control1, 0, b, { d (b) }, {} },
        { "a new control replaces the one at the index", { a, b }, {}, control1, 0, c, { d (c), d (b) }, {} },
        { "the add button appends", { a }, {}, control1, -1, c, { d (a), d (c) }, {} },
        { "taken from another command without asking", { a }, { c }, control1, -1, c, { d (a), d (c) }, {} },
        { "a control held with another kind goes too", { a }, { QorMidiCtrl (1, 22, QorMidiCtrl::knob) }, control1, -1, c,
          { d (a), d (c) }, {} },
        { "anything but a control change does nothing", { a }, {}, control1, -1, QorMidiCtrl (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 90), QorMidiCtrl::knob),
          { d (a) }, {} },
    };
    show();
    for (const auto& x : cases)
    {
        SCOPED_TRACE (x.what);
        set()->clear();
        for (const auto& ctrl : x.before1)
            set()->addCtrl (control1, ctrl);
        for (const auto& ctrl : x.before2)
            set()->addCtrl (control2, ctrl);
        flush();
        // This button stands outside the tree, so the rebuilds set off by the changes do not
        // destroy it during the assignment.
        QorLobbyMidiAssign::ChangeAssignmentButton button (*assign, x.command, {}, x.index);
        // With true, a control held by another command is taken at once, which is why no dialog
        // may be open afterwards.
        button.setNewKey (x.ctrl, true);
        flush();
        EXPECT_EQ (ctrlsOf (control1), x.after1);
        EXPECT_EQ (ctrlsOf (control2), x.after2);
        EXPECT_EQ (dialog(), nullptr);
    }
}

TEST_F (QorLobbyMidiAssignTest, ClearAllAssignmentsAsksAndLeavesOnlyTheAddButtons)
{
    set()->addCtrl (control1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    set()->addCtrl (control2, QorMidiCtrl (1, 8, QorMidiCtrl::button));
    set()->addCtrl (control2, QorMidiCtrl (2, 9, QorMidiCtrl::switchMode));
    show();
    const int groups = assign->getRootItem().getNumSubItems();
    auto& alerts = app->alerts();

    assign->getClearButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.shown.size() == 1; }));
    EXPECT_EQ (alerts.shown[0].alert.kind, cmn::AlertPresenter::Kind::question);
    EXPECT_EQ (alerts.shown[0].alert.message, "Are you sure you want to clear all the MIDI assignemets?");
    EXPECT_EQ (alerts.shown[0].alert.buttons, juce::StringArray ({ "Clear", "Cancel" }));
    // The first argument is the position in alerts.shown, the second the result given to the
    // asker. The result is not an index into the buttons: 0 cancels here although "Clear" is the
    // first button, and 1 clears below.
    alerts.answer (0, 0);
    flush();
    EXPECT_EQ (ctrlsOf (control2).size(), 2) << "cancelled";

    assign->getClearButton().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return alerts.shown.size() == 2; }));
    alerts.answer (1, 1);
    flush();
    EXPECT_TRUE (ctrlsOf (control1).isEmpty());
    EXPECT_TRUE (ctrlsOf (control2).isEmpty());
    EXPECT_EQ (assign->getRootItem().getNumSubItems(), groups);
    for (const int id : { control1, control2, control3 })
    {
        ASSERT_TRUE (pumpMessagesUntil ([&] { auto* r = assign->findItemComponent (id); return r != nullptr && r->getNumButtons() == 1; })) << id;
        EXPECT_EQ (assign->findItemComponent (id)->getButton (0)->getKeyIndex(), -1);
    }
}

TEST_F (QorLobbyMidiAssignTest, ADoubleClickLearnsForTheFirstControllerOrAddsOne)
{
    set()->addCtrl (control1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    set()->addCtrl (control1, QorMidiCtrl (1, 8, QorMidiCtrl::knob));
    show();

    for (const int id : { control1, control2 })
    {
        auto* item = row (id);
        ASSERT_NE (item, nullptr);
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const auto now = juce::Time::getCurrentTime();
        // The event is built by hand with a click count of 2 and handed straight to the row, so no
        // real mouse movement is needed.
        const juce::MouseEvent e (source, {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, item, item, now, {}, now, 2, false);
        item->mouseDoubleClick (e);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != nullptr; }));
        auto* window = dynamic_cast<LearnWindow*> (dialog()->getContent());
        ASSERT_NE (window, nullptr);
        // Gives CC 61 for Control 1 and CC 62 for the other command. Neither is in use, so no
        // question comes between OK and the assignment.
        feed (*window, { juce::MidiMessage::controllerEvent (3, 30 + id, 64) });
        pressOk (*window);
    }
    EXPECT_EQ (ctrlsOf (control1), juce::StringArray ("Channel 3, CC# 61, Knob", "Channel 1, CC# 8, Knob")) << "the first one changed";
    EXPECT_EQ (ctrlsOf (control2), juce::StringArray ("Channel 3, CC# 62, Knob")) << "one added";
}

TEST_F (QorLobbyMidiAssignTest, OkBeforeAnyControlOrAfterTheButtonWentChangesNothing)
{
    show();
    auto* window = learn (*row (control1)->getAddButton());
    ASSERT_NE (window, nullptr);
    // The dialog closes even though no control was received; there is just nothing to assign.
    pressOk (*window);
    EXPECT_TRUE (ctrlsOf (control1).isEmpty());

    // The row is rebuilt between OK and the assignment: the control is dropped.
    window = learn (*row (control1)->getAddButton());
    ASSERT_NE (window, nullptr);
    feed (*window, { juce::MidiMessage::controllerEvent (1, 5, 64) });
    auto* shown = dialog();
    // The click is delivered by the message loop, so the change below is made before OK is
    // handled. That change concerns another command, but the rebuild replaces the rows of all
    // commands, including the button that opened the window.
    window->getOkButton().triggerClick();
    set()->addCtrl (control3, QorMidiCtrl (1, 6, QorMidiCtrl::knob));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return dialog() != shown; }));
    pumpMessagesFor (250);
    EXPECT_TRUE (ctrlsOf (control1).isEmpty());
}

TEST_F (QorLobbyMidiAssignTest, ARebuildKeepsTheListScrolledWhereItWas)
{
    show (200);
    auto& viewport = *assign->getTree().getViewport();
    // The list must be more than 100 pixels taller than the view, or the viewport would limit the
    // position set next to less than 100.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return viewport.getViewedComponent()->getHeight() > viewport.getViewHeight() + 100; }));
    viewport.setViewPosition (0, 100);
    ASSERT_EQ (viewport.getViewPositionY(), 100);

    // "Next bank" (command 1) is the fifth row, in view.
    set()->addCtrl (1, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    flush();
    pumpMessagesFor (50);
    // Checked here and again once the row shows its second button, so that a jump during the
    // rebuild or after it is noticed.
    EXPECT_EQ (viewport.getViewPositionY(), 100);
    ASSERT_TRUE (pumpMessagesUntil ([&] { auto* r = assign->findItemComponent (1); return r != nullptr && r->getNumButtons() == 2; }));
    EXPECT_EQ (viewport.getViewPositionY(), 100);
}

TEST_F (QorLobbyMidiAssignTest, WithoutAMappingSetTheTreeOffersNothingToChange)
{
    // No createMappingSet call follows, so the component has a manager but no set. It is declared
    // before the component that points to it and is therefore destroyed after it.
    QorMidiCtrlManager noDevice { nullptr, std::make_unique<CountingMidiInputs>() };
    QorLobbyMidiAssign empty (&noDevice);
    empty.setBounds (0, 0, 640, 400);
    client.addAndMakeVisible (empty);
    EXPECT_EQ (empty.getMappingSet(), nullptr);
    EXPECT_FALSE (empty.getClearButton().isEnabled());
    empty.getClearButton().triggerClick();
    flush();
    EXPECT_TRUE (app->alerts().shown.empty());

    // Without a manager there is no command table either, so the tree has no groups at all.
    QorLobbyMidiAssign none (nullptr);
    client.addAndMakeVisible (none);
    EXPECT_EQ (none.getRootItem().getNumSubItems(), 0);
    EXPECT_FALSE (none.getClearButton().isEnabled());
}

// Two MIDI inputs feed control changes while the message thread takes them and changes the
// assignments: what the window shows is always one of the controls sent.
TEST_F (QorLobbyMidiAssignTest, TwoInputsFeedingTheLearnWindowWhileAssignmentsChange)
{
    show();
    auto* window = learn (*row (control1)->getAddButton());
    ASSERT_NE (window, nullptr);

    std::atomic<bool> stop { false };
    std::vector<std::thread> inputs;
    // The inputs use CC 10 on channel 1 and CC 11 on channel 2, with values running through 0 to
    // 127 so that the learned kind keeps changing. The limit of 2000 messages ends the threads
    // even without the stop flag.
    for (int input = 0; input < 2; ++input)
        inputs.emplace_back ([window, input, &stop] {
            for (int i = 0; ! stop.load() && i < 2000; ++i)
                window->handleIncomingMidiMessage (nullptr, juce::MidiMessage::controllerEvent (1 + input, 10 + input, i % 128));
        });
    // Each round adds one control to another command and takes it away again, which asks for tree
    // rebuilds while the window is open. No fatal assertion stands between starting and joining
    // the threads: returning with joinable threads would terminate the program.
    for (int i = 0; i < 40; ++i)
    {
        set()->addCtrl (control2, QorMidiCtrl (1, 40 + (i % 5), QorMidiCtrl::knob));
        set()->removeCtrl (control2, 0);
        pumpMessagesFor (2);
    }
    stop = true;
    for (auto& t : inputs)
        t.join();
    // The threads have ended, but their last message may still be waiting for the message thread.
    flush();
    ASSERT_TRUE (window->hasReceived());
    const auto number = window->getLastCtrl().message.getControllerNumber();
    EXPECT_TRUE (number == 10 || number == 11) << number;
}
} // namespace

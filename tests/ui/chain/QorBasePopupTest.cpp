// The popup base: the opening command's keys close it, asynchronously and only while it exists.
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorCommandId.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/MessagePump.h"
#include "ui/chain/QorBasePopup.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::pumpMessagesUntil;

constexpr juce::CommandID showTunerCommand = qor::toCommandID (qor::QorCommandId::ShowTuner);

// Posted messages run in order, so once this callback has run, a close posted before it has run
// too. A failing ASSERT returns from this function alone, not from the calling test.
void flushPosted()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

// Replaces the real closing with a count, so a test needs no call-out. The counter belongs to the
// caller and has to outlive the popup, which lets a test read it after deleting the popup.
struct CountingPopup : qor::QorBasePopup
{
    explicit CountingPopup (int& closes) : closed (closes) {}
    void closePopup() override { ++closed; }
    int& closed;
};

// Keeps the closing of the base class and reports its own destruction through a flag that has to
// outlive it. Tests wait on the flag because they cannot ask a deleted popup.
struct TrackedPopup : qor::QorBasePopup
{
    explicit TrackedPopup (bool& gone) : destroyed (gone) { setSize (100, 60); }
    ~TrackedPopup() override { destroyed = true; }
    bool& destroyed;
};

class QorBasePopupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        juce::ApplicationCommandInfo info (showTunerCommand);
        info.setInfo ("Show tuner", "Shows the tuner", "View", 0);
        info.addDefaultKeypress ('t', juce::ModifierKeys::commandModifier);
        commands.registerCommand (info);
        // Registering gives the command its default key. The second key has to come afterwards,
        // since addKeyPress looks the command up in the manager.
        commands.getKeyMappings()->addKeyPress (showTunerCommand, juce::KeyPress (juce::KeyPress::F5Key));
    }

    juce::ApplicationCommandManager commands;
};

TEST_F (QorBasePopupTest, TakesTheKeysOfItsCommand)
{
    int closes = 0;
    CountingPopup popup (closes);
    popup.setCloseKeysFromCommand (commands, showTunerCommand);
    EXPECT_EQ (popup.getCloseKeys(), commands.getKeyMappings()->getKeyPressesAssignedToCommand (showTunerCommand));
    EXPECT_EQ (popup.getCloseKeys().size(), 2);

    // This replaces the two keys taken above, so none of them may be left over.
    popup.setCloseKeysFromCommand (commands, 4242);
    EXPECT_TRUE (popup.getCloseKeys().isEmpty()) << "an unknown command has no keys";
}

struct KeyCase
{
    juce::KeyPress key;
    bool closes;
};

class QorBasePopupKeys : public QorBasePopupTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P (QorBasePopupKeys, OnlyTheCommandsKeysCloseAndOnlyLater)
{
    int closes = 0;
    CountingPopup popup (closes);
    popup.setCloseKeysFromCommand (commands, showTunerCommand);
    // The return value tells JUCE whether the key was used, so keys that do not close the popup
    // can travel on to other components.
    EXPECT_EQ (popup.keyPressed (GetParam().key), GetParam().closes);
    EXPECT_EQ (closes, 0) << "never closed inside the key handler";
    flushPosted();
    EXPECT_EQ (closes, GetParam().closes ? 1 : 0);
}

// Modifiers have to match exactly: adding Shift to the command's key, or using Alt instead, does
// not close the popup even though the letter fits. Escape is not a key of the command, so it is
// refused like any other.
INSTANTIATE_TEST_SUITE_P (
    Keys, QorBasePopupKeys,
    ::testing::Values (KeyCase { juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0), true },
                       KeyCase { juce::KeyPress (juce::KeyPress::F5Key), true },
                       KeyCase { juce::KeyPress ('t'), false },
                       KeyCase { juce::KeyPress (juce::KeyPress::escapeKey), false },
                       // Letters compare without case: the key code of capital T with Ctrl.
                       KeyCase { juce::KeyPress ('T', juce::ModifierKeys::commandModifier, 'T'), true },
                       KeyCase { juce::KeyPress ('T', juce::ModifierKeys::commandModifier, 0), true },
                       KeyCase { juce::KeyPress ('T'), false },
                       KeyCase { juce::KeyPress ('t', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0), false },
                       KeyCase { juce::KeyPress ('t', juce::ModifierKeys::altModifier, 0), false }));

TEST_F (QorBasePopupTest, ACommandWithoutKeysNeverClosesByKeyboard)
{
    constexpr juce::CommandID unmapped = 4242;
    juce::ApplicationCommandInfo info (unmapped);
    info.setInfo ("Unmapped", "No key", "View", 0);
    commands.registerCommand (info);

    int closes = 0;
    CountingPopup popup (closes);
    popup.setCloseKeysFromCommand (commands, unmapped);
    for (const auto& key : { juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0), juce::KeyPress (juce::KeyPress::F5Key),
                             juce::KeyPress (juce::KeyPress::escapeKey), juce::KeyPress ('t') })
        EXPECT_FALSE (popup.keyPressed (key)) << key.getTextDescription();
    // Without the flush the count would be zero even if a close had been posted.
    flushPosted();
    EXPECT_EQ (closes, 0);

    // A command manager without its key mapping set leaves the popup without keys too.
    juce::ApplicationCommandManager bare;
    popup.setCloseKeysFromCommand (bare, showTunerCommand);
    EXPECT_TRUE (popup.getCloseKeys().isEmpty());
}

TEST_F (QorBasePopupTest, RemappingTheCommandLeavesAnOpenPopupAsItWas)
{
    int closes = 0;
    CountingPopup popup (closes);
    popup.setCloseKeysFromCommand (commands, showTunerCommand);

    auto* mappings = commands.getKeyMappings();
    // The popup holds the keys as they were when it took them, so the old shortcut still closes it
    // after the command has lost it, and the new F6 does not.
    mappings->clearAllKeyPresses (showTunerCommand);
    mappings->addKeyPress (showTunerCommand, juce::KeyPress (juce::KeyPress::F6Key));

    EXPECT_FALSE (popup.keyPressed (juce::KeyPress (juce::KeyPress::F6Key))) << "a key mapped after the popup opened";
    EXPECT_TRUE (popup.keyPressed (juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0)));
    flushPosted();
    EXPECT_EQ (closes, 1);
}

TEST_F (QorBasePopupTest, IsOpaqueAndPaintsThePanelColourWhereASubclassDrawsNothing)
{
    auto lookAndFeel = qor::test::makeLookAndFeel (qor::test::LookAndFeelKind::Base);
    qor::test::ScopedDefaultLookAndFeel asDefault (*lookAndFeel);
    // juce::Colour() is transparent black. Were the panel colour the same, pixels that nobody
    // painted could pass the checks below.
    ASSERT_NE (lookAndFeel->panelColour, juce::Colour());

    struct Blank : qor::QorBasePopup
    {
    } popup;
    popup.setSize (40, 30);
    EXPECT_TRUE (popup.isOpaque());
    const auto image = qor::test::renderComponent (popup);
    // The first, middle and last pixel of a 40 by 30 area. An opaque component has to fill all of
    // it, because JUCE does not paint what lies behind.
    for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (20, 15), juce::Point<int> (39, 29) })
        EXPECT_TRUE (qor::test::pixelIs (image, at.x, at.y, lookAndFeel->panelColour)) << at.toString();
}

TEST_F (QorBasePopupTest, ACloseForAPopupAlreadyGoneDoesNothing)
{
    int closes = 0;
    auto popup = std::make_unique<CountingPopup> (closes);
    popup->closeAsync();
    // The close is posted but has not run when the popup is deleted. It must notice that and leave
    // closePopup alone, which would otherwise be called on freed memory.
    popup.reset();
    flushPosted();
    EXPECT_EQ (closes, 0);
}

TEST_F (QorBasePopupTest, TheKeyClosesTheCallOutItSitsIn)
{
    juce::Component parent;
    parent.setBounds (0, 0, 600, 400);
    parent.addToDesktop (0);
    parent.setVisible (true);

    bool gone = false;
    // The test never deletes the popup: it goes away with the call-out it is handed to, and the
    // pointer must not be used once gone is true.
    auto* popup = new TrackedPopup (gone);
    popup->setCloseKeysFromCommand (commands, showTunerCommand);
    auto& bubble = (new cmn::CallOutDialog::Callback ("Tuner", popup, { 10, 10, 20, 20 }, &parent))->getDialog();
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    // Still modal right after the key, because the close has only been posted.
    EXPECT_TRUE (bubble.isCurrentlyModal());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST_F (QorBasePopupTest, TheKeyTwiceQuicklyClosesOnceAndTheSecondCloseDoesNothing)
{
    juce::Component parent;
    parent.setBounds (0, 0, 600, 400);
    parent.addToDesktop (0);
    parent.setVisible (true);

    // Another call-out stays open beside it: the second close must not reach it.
    auto* other = new juce::Component();
    other->setSize (80, 40);
    new cmn::CallOutDialog::Callback ("Other", other, { 300, 10, 20, 20 }, &parent);

    bool gone = false;
    auto* popup = new TrackedPopup (gone);
    popup->setCloseKeysFromCommand (commands, showTunerCommand);
    // Opened after the other one, so a second close that simply took the topmost call-out would
    // hit Other once this one is gone.
    new cmn::CallOutDialog::Callback ("Tuner", popup, { 10, 10, 20, 20 }, &parent);
    const juce::KeyPress ctrlT ('t', juce::ModifierKeys::commandModifier, 0);
    EXPECT_TRUE (popup->keyPressed (ctrlT));
    // The popup is still alive for the second press, as the first has only posted its close.
    EXPECT_TRUE (popup->keyPressed (ctrlT));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    // The first close sets gone, so the second may still be waiting. One flush lets it run, and
    // the next lets anything it posted in turn run before the count is checked.
    flushPosted();
    flushPosted();
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1) << "the other call-out stays";
    // The modal manager is shared by the whole process, so a call-out left open would upset other
    // tests, such as the one that expects no modal component.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    ASSERT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}
} // namespace

// The popup base: the opening command's keys close it, asynchronously and only while it exists.
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorCommandId.h"
#include "tests/support/MessagePump.h"
#include "ui/chain/QorBasePopup.h"

#include <gtest/gtest.h>

namespace
{
using qor::test::pumpMessagesUntil;

constexpr juce::CommandID showTunerCommand = qor::toCommandID (qor::QorCommandId::ShowTuner);

void flushPosted()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

struct CountingPopup : qor::QorBasePopup
{
    explicit CountingPopup (int& closes) : closed (closes) {}
    void closePopup() override { ++closed; }
    int& closed;
};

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
    EXPECT_EQ (popup.keyPressed (GetParam().key), GetParam().closes);
    EXPECT_EQ (closes, 0) << "never closed inside the key handler";
    flushPosted();
    EXPECT_EQ (closes, GetParam().closes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (
    Keys, QorBasePopupKeys,
    ::testing::Values (KeyCase { juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0), true },
                       KeyCase { juce::KeyPress (juce::KeyPress::F5Key), true },
                       KeyCase { juce::KeyPress ('t'), false },
                       KeyCase { juce::KeyPress (juce::KeyPress::escapeKey), false }));

TEST_F (QorBasePopupTest, ACloseForAPopupAlreadyGoneDoesNothing)
{
    int closes = 0;
    auto popup = std::make_unique<CountingPopup> (closes);
    popup->closeAsync();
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
    auto* popup = new TrackedPopup (gone);
    popup->setCloseKeysFromCommand (commands, showTunerCommand);
    auto& bubble = (new cmn::CallOutDialog::Callback ("Tuner", popup, { 10, 10, 20, 20 }, &parent))->getDialog();
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::F5Key)));
    EXPECT_TRUE (bubble.isCurrentlyModal());
    ASSERT_TRUE (pumpMessagesUntil ([&] { return gone; }));
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}
} // namespace

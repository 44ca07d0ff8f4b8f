/*
 * Drives the toolbar against a real undo manager, transport and device, with a recording meter
 * standing where the master level meter goes. Most tests build the toolbar through the shared
 * fixture, change state on one side (history, transport, device flags, audition) and read the
 * result on the other. Much of that travels through posted messages, so a test has to flush or
 * pump the message loop before it checks a button or the meter. The toolbar refers to the manager
 * and the undo manager, which therefore have to outlive it.
 */
#include "tests/support/TestAudioDriver.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "tests/ui/main/UndoTestOwner.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/main/QorEditorToolbar.h"
#include "ui/main/QorUndoManager.h"

#include <map>

namespace qor::test
{
namespace
{
using Toolbar = QorEditorToolbar;

/** A master level meter that records how its gain slider was set. */
class RecordingMeter : public cmn::LevelWatcher::MeterCompBase
{
public:
    RecordingMeter() : MeterCompBase (juce::Colours::transparentBlack, 2) {}

    void setGainSliderVisible (bool visible) override { sliderVisible = visible; }
    // Logs the call and stores the value. A silent set ends there, while one with any other
    // notification type goes on through moveSlider, so listeners hear it just as they hear a drag.
    void setGainSliderValueDB (float dB, juce::NotificationType n) override
    {
        sets.push_back ({ dB, n == juce::dontSendNotification });
        value = dB;
        if (n != juce::dontSendNotification)
            moveSlider (dB);
    }
    float getGainSliderValueDB() override { return value; }
    // Condenses the call into one flag: popup is true when both drag and hover are on and the
    // timeout equals the toolbar's constant. The parent component is not checked.
    void setGainPopupDisplay (bool onDrag, bool onHover, juce::Component*, int timeoutMs) override
    {
        popup = onDrag && onHover && timeoutMs == Toolbar::meterPopupHoverMs;
    }

    /** What a drag of the slider does: the listeners hear the new level. */
    void moveSlider (float dB)
    {
        // Stored before the listeners run, so one that reads the slider back during the callback
        // gets the new level.
        value = dB;
        listeners.call ([this, dB] (Listener& l) { l.meterGainChanged (this, dB); });
    }

    // One recorded call to setGainSliderValueDB, kept in call order, so front() is the first set
    // and back() the latest.
    struct Set
    {
        float dB;
        // True when the set was made with dontSendNotification, meaning no listener was told.
        bool silent;
    };
    std::vector<Set> sets;
    float value = 0.0f;
    bool sliderVisible = false;
    bool popup = false;
};

class EditorToolbarTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        // Built from the bottom up: the owner takes the manager, and the undo manager takes the
        // owner.
        owner = std::make_unique<UndoTestOwner> (manager.get());
        undo = std::make_unique<QorUndoManager> (owner.get());
    }

    void TearDown() override
    {
        // Reverse of the order in SetUp. The toolbar was given references to the undo manager and
        // the manager, so it goes first.
        toolbar.reset();
        undo.reset();
        owner.reset();
        EditorScreenFixture::TearDown();
    }

    // Builds the toolbar under test and lays it out, replacing an earlier one. Without a meter the
    // factory stays default constructed, so the toolbar is handed an empty one.
    Toolbar& make (bool withMeter = true)
    {
        Toolbar::MeterFactory factory;
        if (withMeter)
            factory = [this] (juce::Colour background) {
                EXPECT_EQ (background, juce::Colours::transparentBlack);
                auto made = std::make_unique<RecordingMeter>();
                // Keeps a plain pointer before ownership moves to the caller of the factory. It
                // stays null if the factory never runs, hence the null checks in the tests.
                meter = made.get();
                return std::unique_ptr<cmn::LevelWatcher::MeterCompBase> (std::move (made));
            };
        toolbar = std::make_unique<Toolbar> (*manager, *undo, transport, factory);
        // The width is fixed at 1000 so that positions can be compared, while the height is the
        // one the toolbar chose for itself.
        toolbar->setBounds (0, 0, 1000, toolbar->getHeight());
        return *toolbar;
    }

    /** Left edges of the items right of the save-chain blank, which must never move. */
    std::vector<int> rightHandPositions() const
    {
        return { toolbar->getButton (QorCommandId::ShowTuner)->getX(), toolbar->getAuditionButton()->getX(),
                 toolbar->getButton (QorCommandId::GlobalOutputOnOff)->getX(), toolbar->getButton (QorCommandId::Help)->getX() };
    }

    // Moves the device and the undo owner to the same cell, so the history and the toolbar look at
    // the same one, then lets the posted notifications arrive.
    void selectCell (int cell)
    {
        device->setCurrentCell (cell, nullptr);
        owner->shownCell = cell;
        flushMessages();
    }

    std::unique_ptr<UndoTestOwner> owner;
    std::unique_ptr<QorUndoManager> undo;
    std::unique_ptr<Toolbar> toolbar;
    RecordingMeter* meter = nullptr;
};

struct StateCase
{
    const char* name;
    int cell;
    int edits;
    // Must not exceed edits, because each undo is asserted to succeed.
    int undos;
    bool undoEnabled, redoEnabled, discardShown, saveShown, saveChainShown;
};

class EditorToolbarStateTest : public EditorToolbarTest,
                               public ::testing::WithParamInterface<StateCase>
{
};

TEST_P (EditorToolbarStateTest, ButtonsFollowTheHistoryAndTheCellWhileTheRowKeepsItsLength)
{
    const auto& c = GetParam();
    make();
    selectCell (c.cell);
    toolbar->updateButtonStates();
    // Taken with a clean history, when the discard and save buttons are still hidden, so the
    // comparison at the end spans their appearance.
    const auto before = rightHandPositions();

    // Each pass uses a different name ("Edit 0", "Edit 1"), so the second edit is a real change
    // too.
    for (int i = 0; i < c.edits; ++i)
        undo->changePresetName (c.cell, "Edit " + juce::String (i));
    for (int i = 0; i < c.undos; ++i)
        ASSERT_TRUE (undo->undo());
    flushMessages();
    toolbar->updateButtonStates();

    EXPECT_EQ (toolbar->getButton (QorCommandId::UndoLastChange)->isEnabled(), c.undoEnabled);
    EXPECT_EQ (toolbar->getButton (QorCommandId::RedoLastChange)->isEnabled(), c.redoEnabled);
    // These three swap with a blank when hidden. Undo and redo keep their place and are merely
    // enabled or disabled.
    const std::map<QorCommandId, bool> shown { { QorCommandId::DiscardAllChanges, c.discardShown },
                                               { QorCommandId::SaveChanges, c.saveShown },
                                               { QorCommandId::SaveChainAsPreset, c.saveChainShown } };
    for (const auto& [command, expected] : shown)
    {
        auto* button = toolbar->getButton (command);
        auto* blank = toolbar->getPlaceholder (command);
        ASSERT_NE (blank, nullptr);
        EXPECT_EQ (! toolbar->isItemHidden (button), expected) << toCommandID (command);
        EXPECT_EQ (button->isVisible(), expected) << toCommandID (command);
        // Exactly one of the button and its blank takes the slot, at the same width.
        EXPECT_NE (toolbar->isItemHidden (button), toolbar->isItemHidden (blank)) << toCommandID (command);
        EXPECT_EQ (button->getWidth(), blank->getWidth()) << toCommandID (command);
    }
    EXPECT_EQ (rightHandPositions(), before);
}

// HalfUndone makes two edits and undoes one, leaving one step each way, so both undo and redo are
// enabled. ScratchCell makes one edit in cell 128, where undo and discard appear but neither save
// button does.
INSTANTIATE_TEST_SUITE_P (
    Toolbar, EditorToolbarStateTest,
    ::testing::Values (StateCase { "Loaded", 3, 0, 0, false, false, false, false, false },
                       StateCase { "OneEdit", 3, 1, 0, true, false, true, true, true },
                       StateCase { "ScratchCell", 128, 1, 0, true, false, true, false, false },
                       StateCase { "AllUndone", 3, 2, 2, false, true, false, false, false },
                       StateCase { "HalfUndone", 3, 2, 1, true, true, true, true, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (EditorToolbarTest, TheRowHoldsItsItemsInOrderWithSquareButtons)
{
    make();
    const int t = toolbar->getThickness();
    EXPECT_EQ (t, 42); // round (2.6 * 16)
    // Spacers, buttons, gaps, placeholders, the audition button and the meter: 26 items.
    EXPECT_EQ (toolbar->getItems().size(), 26);
    // Starts below zero so that a first button at x = 0 still passes the strict comparison.
    int previousX = -1;
    for (auto command : Toolbar::getCommands())
    {
        auto* button = toolbar->getButton (command);
        ASSERT_NE (button, nullptr) << toCommandID (command);
        EXPECT_EQ (button->getWidth(), t - 1) << toCommandID (command);
        EXPECT_EQ (button->getHeight(), t - 1) << toCommandID (command);
        // Hidden buttons are left out of the order check, since their slot is taken by a blank.
        if (button->isVisible())
        {
            EXPECT_GT (button->getX(), previousX) << toCommandID (command);
            previousX = button->getX();
        }
    }
    ASSERT_NE (meter, nullptr);
    EXPECT_EQ (meter->getWidth(), Toolbar::meterWidth);
    EXPECT_EQ (meter->getHeight(), 27); // round (1.7 * 16)
    EXPECT_FALSE (meter->getWantsKeyboardFocus());
    EXPECT_TRUE (meter->sliderVisible);
    EXPECT_TRUE (meter->popup);
    EXPECT_LT (toolbar->getAuditionButton()->getRight(), meter->getX());
    EXPECT_LT (meter->getRight(), toolbar->getButton (QorCommandId::GlobalOutputOnOff)->getX());
    EXPECT_EQ (toolbar->getAuditionButton()->getTooltip(),
               "Use the Audition function to tune an effect chain without having to play your guitar");
}

TEST_F (EditorToolbarTest, WithoutAMeterTheRowHasOneItemLess)
{
    make (false);
    EXPECT_EQ (toolbar->getMeter(), nullptr);
    EXPECT_EQ (toolbar->getItems().size(), 25);
}

TEST_F (EditorToolbarTest, EveryCommandButtonPostsItsCommand)
{
    make();
    for (auto command : Toolbar::getCommands())
    {
        // With a fresh history undo and redo start disabled, so each button is enabled before its
        // click is delivered.
        toolbar->getButton (command)->setEnabled (true);
        toolbar->buttonClicked (toolbar->getButton (command));
    }
    EXPECT_TRUE (commandTarget.performed.empty()) << "posted, not run at once";
    ASSERT_TRUE (pumpMessagesUntil ([&] { return commandTarget.performed.size() == Toolbar::getCommands().size(); }));
    // Compares the order as well as the set: commands must arrive in the order of the clicks.
    EXPECT_EQ (commandTarget.performed, Toolbar::getCommands());
}

TEST_F (EditorToolbarTest, TooltipsReadTheDescriptionAndTheKeysAndFollowRemappedKeys)
{
    auto* mappings = app->getCommandManager().getKeyMappings();
    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    // Added before the toolbar exists, so the first tooltips already have to include the key.
    mappings->addKeyPress (toCommandID (QorCommandId::UndoLastChange), undoKey);
    make();
    EXPECT_EQ (toolbar->getButton (QorCommandId::UndoLastChange)->getTooltip(), "Undo a last change [" + undoKey.getTextDescription() + "]");
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getTooltip(), "Help");
    for (const auto& entry : RecordingCommandTarget::entries())
    {
        // Undo is the one command given a key here; the others must show the bare description
        // without brackets.
        if (entry.id != QorCommandId::UndoLastChange)
        {
            EXPECT_EQ (toolbar->getButton (entry.id)->getTooltip(), entry.description) << toCommandID (entry.id);
        }
    }

    const juce::KeyPress helpKey (juce::KeyPress::F1Key);
    mappings->addKeyPress (toCommandID (QorCommandId::Help), helpKey);
    mappings->removeKeyPress (undoKey);
    // The mappings changed after construction, so the texts are rebuilt on request: Help gains its
    // brackets and undo loses them.
    toolbar->updateCommandTooltips();
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getTooltip(), "Help [" + helpKey.getTextDescription() + "]");
    EXPECT_EQ (toolbar->getButton (QorCommandId::UndoLastChange)->getTooltip(), "Undo a last change");
}

TEST_F (EditorToolbarTest, TheOutputButtonFollowsTheTransportsMute)
{
    ASSERT_TRUE (transport->isOutputMuted()); // a transport starts muted
    make();
    auto* output = toolbar->getButton (QorCommandId::GlobalOutputOnOff);
    EXPECT_TRUE (output->getToggleState());
    // The transport starts muted, so beginning with false makes every step a real change. The
    // button is on while the output is muted.
    for (const bool mute : { false, true, false })
    {
        transport->setOutputMute (mute, true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return output->getToggleState() == mute; })) << mute;
    }
    EXPECT_TRUE (commandTarget.performed.empty()) << "a state change posts no command";
}

TEST_F (EditorToolbarTest, TheMeterShowsTheMasterLevelAndSetsIt)
{
    // Set before the toolbar is built, so the meter's first recorded set has to carry this level
    // and not a default.
    transport->setMasterLevelDb (-12.0f);
    flushMessages();
    make();
    ASSERT_NE (meter, nullptr);
    ASSERT_FALSE (meter->sets.empty());
    EXPECT_NEAR (meter->sets.front().dB, -12.0f, 1.0e-3f);
    EXPECT_TRUE (meter->sets.front().silent);

    // A level change made elsewhere moves the slider without a change sent back.
    meter->sets.clear();
    transport->setMasterLevelDb (-3.0f);
    // The log was just emptied, so its first new entry shows that the level has arrived.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! meter->sets.empty(); }));
    EXPECT_NEAR (meter->sets.back().dB, -3.0f, 1.0e-3f);
    EXPECT_TRUE (meter->sets.back().silent);
    EXPECT_NEAR (transport->getMasterLevelDb(), -3.0f, 1.0e-3f);

    // Moving the slider sets the transport's level.
    meter->moveSlider (-20.0f);
    // Checked without pumping messages: the listener has to pass the level on within the call.
    EXPECT_NEAR (transport->getMasterLevelDb(), -20.0f, 1.0e-3f);
}

TEST_F (EditorToolbarTest, TheTunerButtonFollowsOnlyTheTunerBit)
{
    make();
    auto* tuner = toolbar->getButton (QorCommandId::ShowTuner);
    ASSERT_FALSE (device->isTunerShown());
    // Put out of step with the device on purpose, so that any refresh from the device would show
    // as the button switching off.
    tuner->setToggleState (true, juce::dontSendNotification);
    toolbar->deviceChanged (manager.get(), QorChangeFlags (QorChangeFlags::selection));
    EXPECT_TRUE (tuner->getToggleState()) << "no tuner bit: unchanged";
    toolbar->deviceChanged (nullptr, QorChangeFlags (QorChangeFlags::tunerWindow));
    EXPECT_TRUE (tuner->getToggleState()) << "no manager: unchanged";
    toolbar->deviceChanged (manager.get(), QorChangeFlags (QorChangeFlags::tunerWindow));
    EXPECT_FALSE (tuner->getToggleState()) << "the device shows no tuner";
}

TEST_F (EditorToolbarTest, TheAuditionButtonShowsTheAuditionRunning)
{
    make();
    auto* audition = toolbar->getAuditionButton();
    EXPECT_FALSE (audition->getToggleState());
    auto& running = manager->getAudition();
    TestAudioDriver driver (*manager, 44100.0, 256);
    driver.start();
    // A recording without an open popup leaves the button dark; a playback lights it.
    running.startRecording();
    // 22050 samples at 44100 Hz give half a second of constant input to record.
    driver.run ({ std::vector<float> (22050, 0.25f) }, { 256 });
    // An absent change cannot be waited for, so the loop runs for a fixed time before the button
    // is checked.
    pumpMessagesFor (100);
    EXPECT_FALSE (audition->getToggleState());
    running.startPlayback();
    ASSERT_EQ (running.getState(), QorAudition::playing);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return audition->getToggleState(); }));
    running.stop();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! audition->getToggleState(); }));
    driver.stop();
}

} // namespace
} // namespace qor::test

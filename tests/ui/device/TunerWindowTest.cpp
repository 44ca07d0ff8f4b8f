// The device's tuner window: built from the settings, shown in a call-out, forgotten when it
// closes, held back for a moment after closing, and followed by the device manager's tuner analysis.
#include "engine/QorCommandId.h"
#include "ui/device/QorTunerPopup.h"
#include "ui/device/QorTunerWindowOpener.h"

#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorDeviceManagerListener.h"

#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;
using test::pumpMessagesUntil;

// Milliseconds the device reads through fakeClock while that clock is installed. Tests move it by
// hand, so the hold after closing can be stepped through exactly and without waiting.
juce::int64 fakeNow = 0;
juce::int64 fakeClock()
{
    return fakeNow;
}

// Posts a marker and pumps until it has run. Messages are delivered in the order they were posted,
// so whatever was queued before this call has run once the marker has.
void flushPosted()
{
    bool done = false;
    juce::MessageManager::callAsync ([&] { done = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return done; }));
}

// Counts only the changes that carry the tunerWindow flag, so that other device changes do not
// disturb the expected numbers.
struct TunerBitListener : QorDeviceManagerListener
{
    void deviceChanged (QorDeviceManager*, QorChangeFlags flags) override
    {
        if (flags.has (QorChangeFlags::tunerWindow))
            ++tunerChanges;
    }
    int tunerChanges = 0;
};

class TunerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = test::TestApp::create();
        // The window takes its closing keys from the key mappings of this command, so the command
        // and its key must exist before a window is opened.
        juce::ApplicationCommandInfo info (toCommandID (QorCommandId::ShowTuner));
        info.setInfo ("Show tuner", "Shows the tuner", "View", 0);
        app->getCommandManager().registerCommand (info);
        app->getCommandManager().getKeyMappings()->addKeyPress (toCommandID (QorCommandId::ShowTuner),
                                                               juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0));

        manager = std::make_shared<QorDeviceManager> (app->getSettings());
        manager->openDeviceNow();
        device = manager->getDevice();
        manager->addListener (&listener);
        QorTunerWindowOpener::install();
        // The last closing time is static and carries over from one test to the next. Starting
        // 100000 ms after it puts each test of this fixture well past the 500 ms hold, so its
        // first window opens.
        fakeNow = QorDevice::getLastTunerClosedTime() + 100000;
        QorDevice::setTunerClock (&fakeClock);
    }

    // Takes things down in dependency order: windows first, then the listener, the opener and the
    // clock, then the device and its manager, and the application last, because the manager works
    // on the application's settings. The message queue is emptied after the windows close and
    // again after the manager goes, while the application still exists.
    void TearDown() override
    {
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE (pumpMessagesUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        flushPosted();
        if (manager != nullptr)
            manager->removeListener (&listener);
        QorTunerWindowOpener::uninstall();
        QorDevice::setTunerClock (nullptr);
        device.reset();
        manager.reset();
        flushPosted();
        app.reset();
    }

    // Finds the call-out by walking up the window's parents. Gives null for a null window as well
    // as for one in no call-out.
    cmn::CallOutDialog* callOutOf (QorTunerPopup* popup) const
    {
        return popup != nullptr ? popup->findParentComponentOfClass<cmn::CallOutDialog>() : nullptr;
    }

    // Closes the open window's call-out as its cross would and waits until the window is gone.
    void closeByCallOut()
    {
        auto* callOut = callOutOf (device->getTunerPopup());
        ASSERT_NE (callOut, nullptr);
        // triggerClick only posts the click, so the call-out is still modal on return and the
        // closing has to be waited for.
        callOut->getDismissButton()->triggerClick();
        ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
        flushPosted();
    }

    void toggle() { device->showTunerWindow (! device->isTunerShown()); }

    std::unique_ptr<test::TestApp> app;
    std::shared_ptr<QorDeviceManager> manager;
    std::shared_ptr<QorDevice> device;
    // Declared last and so destroyed before the manager, which is why TearDown removes it from the
    // manager first.
    TunerBitListener listener;
};

struct SettingsCase
{
    const char* name;
    int storedFrequency; // 0: none stored
    bool storedMute;
    float frequency;
};

class TunerWindowSettings : public TunerWindowTest, public ::testing::WithParamInterface<SettingsCase>
{
};

TEST_P (TunerWindowSettings, WindowStartsFromTheStoredSettings)
{
    const auto& c = GetParam();
    auto* settings = app->getSettings();
    // Written before the window is shown, because the window is built from these values. Case 0
    // removes the entry to reach the default.
    if (c.storedFrequency != 0)
        settings->setValue ("qor.tuner.ref.freq", c.storedFrequency);
    else
        settings->removeValue ("qor.tuner.ref.freq");
    settings->setValue ("qor.tuner.mute.output", c.storedMute);

    device->showTunerWindow (true);
    auto* popup = device->getTunerPopup();
    ASSERT_NE (popup, nullptr) << c.name;
    EXPECT_TRUE (device->isTunerShown());
    EXPECT_EQ (popup->referenceFrequency, c.frequency) << c.name;
    EXPECT_EQ (popup->refFrequencyLabel.getText(), juce::String ((int) c.frequency)) << c.name;
    EXPECT_EQ (popup->muteOutput, c.storedMute);
    EXPECT_EQ (popup->muteButton.getToggleState(), c.storedMute);
}

// The stored value is limited to 430 to 460: 470 becomes 460 and 400 becomes 430, while 445 passes
// unchanged. With no entry the frequency is 440. The mute flag varies too and is taken as stored.
INSTANTIATE_TEST_SUITE_P (Cases, TunerWindowSettings,
                          ::testing::Values (SettingsCase { "above the range", 470, false, 460.0f },
                                             SettingsCase { "below the range", 400, true, 430.0f },
                                             SettingsCase { "inside the range", 445, true, 445.0f },
                                             SettingsCase { "nothing stored", 0, false, 440.0f }));

TEST_F (TunerWindowTest, WindowIsBuiltAndShownInAnUntargetedCallOut)
{
    device->showTunerWindow (true);
    auto* popup = device->getTunerPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->isOpaque());
    EXPECT_EQ (popup->getDevice(), device);
    // A new window shows note 12, the value for no note, with the deviation at rest.
    EXPECT_EQ (popup->getShownNote(), 12);
    EXPECT_EQ (popup->getShownDeviation(), 0.0f);
    EXPECT_NE (popup->background, nullptr);
    EXPECT_NE (popup->muteButton.mutedImage, nullptr);
    EXPECT_NE (popup->muteButton.speakerImage, nullptr);
    EXPECT_TRUE (popup->refFrequencyLabel.isEditableOnDoubleClick() || popup->refFrequencyLabel.isEditableOnSingleClick());
    EXPECT_EQ (popup->refFrequencyLabel.getTooltip(), "Reference frequency");
    EXPECT_EQ (popup->muteButton.getTooltip(), "Mute the output");
    EXPECT_EQ (popup->getCloseKeys(), app->getCommandManager().getKeyMappings()->getKeyPressesAssignedToCommand (toCommandID (QorCommandId::ShowTuner)));
    // Guards the comparison above, which two empty lists would also pass.
    EXPECT_EQ (popup->getCloseKeys().size(), 1);

    // An empty main area sets no limit, so this is the plain size for the current units.
    const auto expected = QorTunerWindowOpener::windowSize (cmn::getLookAndFeelUnitWidth(), cmn::getLookAndFeelUnitHeight(), {});
    EXPECT_EQ (popup->getWidth(), expected.x);
    EXPECT_EQ (popup->getHeight(), expected.y);

    auto* callOut = callOutOf (popup);
    ASSERT_NE (callOut, nullptr);
    EXPECT_EQ (callOut->getName(), "Tuner");
    EXPECT_TRUE (callOut->getTargetArea().isEmpty());
    EXPECT_TRUE (callOut->isOnDesktop()) << "no parent";
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts(), juce::Array<cmn::CallOutDialog*> (callOut));
}

TEST_F (TunerWindowTest, TheDisplayShowsAtMostTheNoNoteValue)
{
    QorTunerPopup popup;
    // Notes 0 to 11 are shown as given and 12 stands for none. Larger values are cut to 12, so 40
    // shows as 12, while the deviation is kept unchanged.
    for (const auto& [note, shown] : { std::pair { 0, 0 }, std::pair { 11, 11 }, std::pair { 12, 12 }, std::pair { 40, 12 } })
    {
        popup.setTunerDisplay (note, 0.25f);
        EXPECT_EQ (popup.getShownNote(), shown);
        EXPECT_EQ (popup.getShownDeviation(), 0.25f);
    }
}

TEST_F (TunerWindowTest, TheWindowIsTheAnalysisDisplay)
{
    QorTunerPopup popup;
    cmn::TunerInterface& display = popup;
    display.setNote (-3.0f, 7, 12);
    EXPECT_EQ (popup.getShownNote(), 7);
    EXPECT_EQ (popup.getShownDeviation(), 12.0f);
    // A negative note is turned into noNote and the deviation goes to 0; the -200 passed with it
    // is dropped.
    display.setNote (-40.0f, -1, -200); // the end of a note
    EXPECT_EQ (popup.getShownNote(), QorTunerPopup::noNote);
    EXPECT_EQ (popup.getShownDeviation(), 0.0f);

    // Edits in the window reach the analysis as change messages with the new values.
    struct Counter : juce::ChangeListener
    {
        int changes = 0;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    } counter;
    display.addChangeListener (&counter);
    popup.muteButton.setToggleState (true, juce::sendNotificationSync);
    popup.refFrequencyLabel.setText ("445", juce::sendNotificationSync);
    // Change messages are normally delivered later through the message loop; this delivers them
    // now. Several changes may merge into one message, so the two edits promise at least one
    // callback, not two.
    display.dispatchPendingMessages();
    EXPECT_GE (counter.changes, 1);
    EXPECT_TRUE (display.shouldMuteOutput());
    EXPECT_EQ (display.getReferenceFrequency(), 445.0f);
    // counter is destroyed before popup, so it must not stay registered.
    display.removeChangeListener (&counter);
}

struct SizeCase
{
    int unitWidth, unitHeight;
    juce::Rectangle<int> mainArea;
    juce::Point<int> size;
};

class TunerWindowSize : public ::testing::TestWithParam<SizeCase>
{
};

// Width and height are limited separately, so the shape may change. In an area of 300 x 200 the
// 400 x 240 window becomes 300 wide and 200 - 48 = 152 high; in 1000 x 250 the width stays 400 and
// the height becomes 250 - 48 = 202.
TEST_P (TunerWindowSize, FollowsTheUnitWidthWithinTheMainWindow)
{
    const auto& c = GetParam();
    EXPECT_EQ (QorTunerWindowOpener::windowSize (c.unitWidth, c.unitHeight, c.mainArea), c.size);
}

// 13 x 30.769 = 399.997 and 13 x 18.462 = 240.006; 10 gives 307.69 and 184.62. The main window
// keeps three unit heights (48 for 16) free below the window.
INSTANTIATE_TEST_SUITE_P (Cases, TunerWindowSize,
                          ::testing::Values (SizeCase { 13, 16, {}, { 400, 240 } },
                                             SizeCase { 10, 16, {}, { 308, 185 } },
                                             SizeCase { 13, 16, { 0, 0, 1000, 800 }, { 400, 240 } },
                                             SizeCase { 13, 16, { 0, 0, 300, 200 }, { 300, 152 } },
                                             SizeCase { 13, 16, { 0, 0, 1000, 250 }, { 400, 202 } }));

TEST_F (TunerWindowTest, ShowingAndHidingTellTheListenersAndDriveTheFeed)
{
    auto& tuner = manager->getTunerFilter();
    device->showTunerWindow (true);
    EXPECT_EQ (tuner.getTunerInterface(), static_cast<cmn::TunerInterface*> (device->getTunerPopup()))
        << "the analysis reports to the window while it is shown";
    flushPosted();
    EXPECT_EQ (listener.tunerChanges, 1);

    device->showTunerWindow (false);
    EXPECT_FALSE (device->isTunerShown());
    EXPECT_EQ (device->getTunerPopup(), nullptr);
    EXPECT_EQ (tuner.getTunerInterface(), nullptr);
    flushPosted();
    EXPECT_EQ (listener.tunerChanges, 2);
    // Hiding makes the device forget the window at once, but the call-out is still modal here;
    // TearDown dismisses it.
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1) << "the window closes with its call-out";
}

TEST_F (TunerWindowTest, ClosingTheCallOutForgetsTheWindowAndHoldsBackTheNextForAMoment)
{
    auto& tuner = manager->getTunerFilter();
    device->showTunerWindow (true);
    closeByCallOut();
    EXPECT_FALSE (device->isTunerShown());
    EXPECT_EQ (device->getTunerPopup(), nullptr);
    EXPECT_EQ (tuner.getTunerInterface(), nullptr);
    EXPECT_EQ (QorDevice::getLastTunerClosedTime(), fakeNow);

    fakeNow += 100;
    toggle();
    toggle();
    EXPECT_FALSE (device->isTunerShown()) << "two toggles within 500 ms of closing leave it closed";
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());

    // Brings the time since closing to exactly 500 ms, which is already outside the hold.
    fakeNow += 400;
    toggle();
    EXPECT_TRUE (device->isTunerShown()) << "the next toggle opens it again";
    EXPECT_NE (device->getTunerPopup(), nullptr);
    EXPECT_EQ (tuner.getTunerInterface(), static_cast<cmn::TunerInterface*> (device->getTunerPopup()));
}

TEST_F (TunerWindowTest, TheShowTunerKeyClosesTheWindow)
{
    device->showTunerWindow (true);
    auto* popup = device->getTunerPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress ('t', juce::ModifierKeys::commandModifier, 0)));
    ASSERT_TRUE (pumpMessagesUntil ([&] { return device->getTunerPopup() == nullptr; }));
    EXPECT_FALSE (device->isTunerShown());
}

TEST_F (TunerWindowTest, AWindowOutlivingItsDeviceOnlyRecordsItsClosing)
{
    device->showTunerWindow (true);
    // Taken while the device can still be asked for its window; further down there is no device
    // left to ask.
    auto* callOut = callOutOf (device->getTunerPopup());
    ASSERT_NE (callOut, nullptr);
    manager->removeListener (&listener);
    device.reset();
    manager.reset();
    flushPosted();

    // Moves the clock away from the time of opening, so that the recorded time can only come from
    // the closing.
    fakeNow += 1234;
    callOut->postCommandMessage (cmn::CallOutDialog::callOutDismissCommandId);
    ASSERT_TRUE (pumpMessagesUntil ([] { return cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
    flushPosted();
    EXPECT_EQ (QorDevice::getLastTunerClosedTime(), fakeNow);
}

TEST_F (TunerWindowTest, WithoutTheOpenerNothingIsShown)
{
    QorTunerWindowOpener::uninstall();
    device->showTunerWindow (true);
    EXPECT_FALSE (device->isTunerShown());
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}
} // namespace

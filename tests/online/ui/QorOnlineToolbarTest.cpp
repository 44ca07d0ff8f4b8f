/*
 * Checks the online browser's toolbar: its layout, the commands its buttons post, and how it
 * follows the transport, the tuner window and the key mappings. The fixture adds a fake audio
 * device and a listener for master levels to the editor screen's fixture, and make() builds the
 * toolbar with or without a meter and a transport. Clicks and state changes reach their targets
 * through the message queue, so tests pump until a change shows, and flush the queue before they
 * claim that nothing happened. The last test reaches the toolbar through the editor screen, with a
 * small browser component in between.
 */
#include "online/ui/QorOnlineToolbar.h"

#include "common/meters/MeterComp.h"
#include "engine/device/QorDevice.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorOnlineBrowserInterface.h"

namespace qor::test
{
namespace
{
/** Counts the master levels the transport reports, to tell a slider that echoes a level back. */
struct MasterLevelCounter : QorTransport::Listener
{
    // Every report is kept, so a test can count them. A slider that sent a received level back
    // would add a second entry.
    void masterLevelChanged (float dB) override { levels.push_back (dB); }
    std::vector<float> levels;
};

// Never shown: the device only keeps the pointer while the tuner counts as shown.
alignas (16) unsigned char onlineToolbarTunerWindow[16];

// Adds the playing side to the editor screen's fixture. A test sets the transport's state, calls
// make() and then looks at the buttons and the meter.
class OnlineToolbarTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        // The transport's chain runs on a fake device, as on a playing interface.
        fakeDevice.openWith (2, 2);
        // The base class's SetUp has to run first, since it provides the chain and the transport
        // used here.
        fakeDevice.start (&chain);
        transport->addListener (&levels);
    }

    void TearDown() override
    {
        // The toolbar goes first, while the manager, the transport and the watcher behind its
        // meter still exist. The listener is removed before the fixture and its counter are
        // destroyed. The tuner hooks are static and would carry over into later tests, so they are
        // cleared here.
        toolbar.reset();
        transport->removeListener (&levels);
        fakeDevice.stop();
        QorDevice::setTunerWindowOpener ({});
        QorDevice::setTunerClock (nullptr);
        EditorScreenFixture::TearDown();
    }

    /** The master meter the application makes: the master level watcher's own. */
    QorOnlineToolbar::MeterFactory masterMeterFactory()
    {
        // The function keeps a pointer to the fixture, so it must not be called after the test.
        // Its first check runs on every call and makes sure that the toolbar asks for a meter with
        // a transparent background.
        return [this] (juce::Colour background) -> std::unique_ptr<cmn::LevelWatcher::MeterCompBase> {
            EXPECT_EQ (background, juce::Colours::transparentBlack);
            return masterWatcher->createMeterComp (background);
        };
    }

    // Without a transport the toolbar gets a null pointer, and without a meter an empty function.
    // The default width of 1200 has room for all items, while the height is the one the toolbar
    // chose for itself.
    QorOnlineToolbar& make (bool withMeter = true, bool withTransport = true, int width = 1200)
    {
        toolbar = std::make_unique<QorOnlineToolbar> (*manager, withTransport ? transport : nullptr,
                                                      withMeter ? masterMeterFactory() : QorOnlineToolbar::MeterFactory());
        toolbar->setBounds (0, 0, width, toolbar->getHeight());
        return *toolbar;
    }

    // Meant for toolbars made with a meter. The cast is needed to reach the slider and its decibel
    // value, which the toolbar's own accessor does not offer.
    cmn::LevelWatcher::MeterComp& meter() const
    {
        auto* shown = dynamic_cast<cmn::LevelWatcher::MeterComp*> (toolbar->getMeter());
        EXPECT_NE (shown, nullptr);
        return *shown;
    }

    FakeAudioIODevice fakeDevice;
    MasterLevelCounter levels;
    std::unique_ptr<QorOnlineToolbar> toolbar;
};

TEST_F (OnlineToolbarTest, TheItemsRunInTheirOrderWithSquareButtonsAndTheMeterInItsPlace)
{
    make();
    const int t = toolbar->getThickness();
    EXPECT_EQ (t, 42); // round (2.6 * 16), the browser's bar height
    EXPECT_TRUE (toolbar->gradientBackground);
    EXPECT_EQ (toolbar->getButtonCommands(), QorOnlineToolbar::getCommands());

    const auto& items = toolbar->getItems();
    ASSERT_EQ (items.size(), 21);
    // Gives the size factor of a spacer, or -1 for any other item, so that a wrong item fails the
    // comparison instead of being read as a spacer.
    const auto spacerFactor = [&] (int index) {
        auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (items[index]);
        EXPECT_NE (spacer, nullptr) << index;
        EXPECT_FALSE (spacer == nullptr || spacer->visible) << "no separator line at " << index;
        // Both start as true, so an item that is no spacer also fails the check that clicks pass
        // through.
        bool clicks = true, childClicks = true;
        if (spacer != nullptr)
            spacer->getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks) << index;
        return spacer != nullptr ? spacer->sizeFactor : -1.0f;
    };
    EXPECT_EQ (spacerFactor (0), 0.5f);
    EXPECT_EQ (items[1], toolbar->getButton (QorCommandId::Options));
    // Ten disabled buttons stand between Options and the tuner button, each as wide as a real one:
    // 42 - 1 = 41.
    for (int i = 2; i < 12; ++i)
    {
        auto* blank = dynamic_cast<juce::Button*> (items[i]);
        ASSERT_NE (blank, nullptr) << i;
        EXPECT_FALSE (blank->isEnabled()) << i;
        EXPECT_EQ (blank->getWidth(), t - 1) << i;
    }
    EXPECT_EQ (spacerFactor (12), 0.0f);
    EXPECT_EQ (items[13], toolbar->getButton (QorCommandId::ShowTuner));
    EXPECT_EQ (spacerFactor (14), 0.0f);
    EXPECT_EQ (items[15], toolbar->getMeter());
    EXPECT_EQ (spacerFactor (16), 0.5f);
    EXPECT_EQ (items[17], toolbar->getButton (QorCommandId::GlobalOutputOnOff));
    EXPECT_EQ (spacerFactor (18), 0.0f);
    EXPECT_EQ (items[19], toolbar->getButton (QorCommandId::Help));
    EXPECT_EQ (spacerFactor (20), 0.5f);

    // Each button has to start at or after the right edge of the one before, which ties the order
    // of getCommands() to the order on screen.
    int previousRight = 0;
    for (auto command : QorOnlineToolbar::getCommands())
    {
        auto* button = toolbar->getButton (command);
        EXPECT_EQ (button->getWidth(), t - 1) << toCommandID (command);
        EXPECT_EQ (button->getHeight(), t - 1) << toCommandID (command);
        EXPECT_EQ (button->imageOpacity, 0.9f);
        EXPECT_EQ (button->imageMargin, 0.15f);
        EXPECT_TRUE (button->isVisible());
        EXPECT_GE (button->getX(), previousRight) << toCommandID (command);
        previousRight = button->getRight();
    }
    auto* output = toolbar->getButton (QorCommandId::GlobalOutputOnOff);
    EXPECT_TRUE (output->contrastOnImage);
    EXPECT_EQ (output->customColour, juce::Colour (0xffb8140c));
    EXPECT_FALSE (toolbar->getButton (QorCommandId::Help)->contrastOnImage);
    // An alpha of 0 means that no custom colour is set, in contrast to the output switch above.
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->customColour.getAlpha(), 0);

    auto& m = meter();
    EXPECT_EQ (m.getWidth(), 100);
    EXPECT_EQ (m.getHeight(), 27); // round (1.7 * 16)
    EXPECT_FALSE (m.getWantsKeyboardFocus());
    EXPECT_TRUE (m.getHorizontalSlider().isVisible());
    EXPECT_LT (toolbar->getButton (QorCommandId::ShowTuner)->getRight(), m.getX());
    EXPECT_LT (m.getRight(), output->getX());
}

TEST_F (OnlineToolbarTest, WithoutAMeterTheItemIsLeftOut)
{
    make (false);
    EXPECT_EQ (toolbar->getMeter(), nullptr);
    // One less than the full 21. Just the meter goes, and the spacers on both sides of it stay.
    EXPECT_EQ (toolbar->getItems().size(), 20);

    toolbar.reset();
    // The factory exists this time but returns null, which must have the same result as passing no
    // factory.
    toolbar = std::make_unique<QorOnlineToolbar> (*manager, transport, [] (juce::Colour) {
        return std::unique_ptr<cmn::LevelWatcher::MeterCompBase>();
    });
    EXPECT_EQ (toolbar->getMeter(), nullptr) << "a watcher that gives no meter";
    EXPECT_EQ (toolbar->getItems().size(), 20);
}

TEST_F (OnlineToolbarTest, EveryButtonPostsItsCommandWhenClicked)
{
    make();
    for (auto command : QorOnlineToolbar::getCommands())
        toolbar->getButton (command)->triggerClick();
    EXPECT_TRUE (commandTarget.performed.empty()) << "clicks are delivered later";
    // Waits for the number of commands, and the comparison below then checks their order as well.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return commandTarget.performed.size() == QorOnlineToolbar::getCommands().size(); }));
    EXPECT_EQ (commandTarget.performed, QorOnlineToolbar::getCommands());
    // The commands are also compared as plain numbers, so a change of their values fails here even
    // when the order stays the same.
    EXPECT_EQ (toCommandID (commandTarget.performed[0]), 10008);
    EXPECT_EQ (toCommandID (commandTarget.performed[1]), 10005);
    EXPECT_EQ (toCommandID (commandTarget.performed[2]), 10150);
    EXPECT_EQ (toCommandID (commandTarget.performed[3]), 10011);
}

TEST_F (OnlineToolbarTest, TooltipsAndItemNamesComeFromTheCommands)
{
    auto* mappings = app->getCommandManager().getKeyMappings();
    const juce::KeyPress muteKey ('m', juce::ModifierKeys::commandModifier, 0);
    // Added before the toolbar is made, so the tooltip set during construction already has to
    // contain the key.
    mappings->addKeyPress (toCommandID (QorCommandId::GlobalOutputOnOff), muteKey);
    make();
    EXPECT_EQ (toolbar->getButton (QorCommandId::GlobalOutputOnOff)->getTooltip(),
               "Global output On/Off [" + muteKey.getTextDescription() + "]");
    // A command without a key shows its bare name, with no empty brackets after it.
    EXPECT_EQ (toolbar->getButton (QorCommandId::Options)->getTooltip(), "Options");
    EXPECT_EQ (toolbar->getButton (QorCommandId::ShowTuner)->getTooltip(), "Show tuner");
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getTooltip(), "Help");

    // Keys remapped later show once the tooltips are set again.
    mappings->removeKeyPress (muteKey);
    const juce::KeyPress helpKey (juce::KeyPress::F1Key);
    mappings->addKeyPress (toCommandID (QorCommandId::Help), helpKey);
    toolbar->updateCommandTooltips();
    EXPECT_EQ (toolbar->getButton (QorCommandId::GlobalOutputOnOff)->getTooltip(), "Global output On/Off");
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getTooltip(), "Help [" + helpKey.getTextDescription() + "]");
}

TEST_F (OnlineToolbarTest, TheOutputSwitchFollowsTheMuteWithoutSendingAClick)
{
    // Starts from a known state, so the first step of the loop below is a real change.
    transport->setOutputMute (false, false);
    make();
    auto* output = toolbar->getButton (QorCommandId::GlobalOutputOnOff);
    EXPECT_FALSE (output->getToggleState());
    // What the global output command (and its key) does: the switch lights without a click.
    for (const bool mute : { true, false, true })
    {
        // Each value differs from the one before, so no wait can succeed on a state left over from
        // the previous step.
        transport->setOutputMute (mute, true);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return output->getToggleState() == mute; })) << mute;
        // Runs 256 samples through the chain before the next change, as a playing interface would.
        fakeDevice.pump (256);
    }
    // A command posted by mistake would still be in the queue, so the queue is emptied before the
    // check.
    flushMessages();
    EXPECT_TRUE (commandTarget.performed.empty()) << "following the mute posts no command";
}

TEST_F (OnlineToolbarTest, TheSliderShowsAndSetsTheMasterLevelWithoutEchoes)
{
    transport->setMasterLevelDb (-12.0f);
    // Delivers the change before the toolbar exists, so the slider can only get -12 dB from the
    // transport's state when it is made.
    flushMessages();
    make();
    auto& m = meter();
    EXPECT_NEAR (m.getGainSliderValueDB(), -12.0f, 0.05f);

    // A level set elsewhere moves the slider, and the slider does not set it again.
    levels.levels.clear();
    transport->setMasterLevelDb (-3.0f);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (m.getGainSliderValueDB() + 3.0f) < 0.05f; }));
    // Gives an echo the time to arrive. Without the flush, the count below could be right just
    // because it was taken too early.
    flushMessages();
    EXPECT_EQ (levels.levels.size(), 1u) << "one change, no echo";
    EXPECT_NEAR (transport->getMasterLevelDb(), -3.0f, 1.0e-3f);

    // The player moves the slider: the transport takes the level.
    auto& slider = m.getHorizontalSlider();
    // The slider has a scale of its own, so the decibels are converted first. The synchronous
    // notification makes the change count as a move by the player.
    slider.setValue (slider.dbToValue (-20.0), juce::sendNotificationSync);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return std::abs (transport->getMasterLevelDb() + 20.0f) < 0.05f; }));
}

TEST_F (OnlineToolbarTest, AMasterGainOfZeroShowsMinus100Decibels)
{
    transport->setMasterLevelDb (-100.0f);
    flushMessages();
    // The level must be read back as exactly -100 before the slider is compared with it, which is
    // done with a small tolerance.
    ASSERT_EQ (transport->getMasterLevelDb(), -100.0f);
    make();
    EXPECT_NEAR (meter().getGainSliderValueDB(), -100.0f, 0.05f);
}

TEST_F (OnlineToolbarTest, WithoutATransportTheSwitchAndTheSliderFollowNothing)
{
    // Mute and level are set to values that would show, so a toolbar that read them from elsewhere
    // would fail the checks below.
    transport->setOutputMute (true, false);
    transport->setMasterLevelDb (-6.0f);
    flushMessages();
    make (true, false);
    auto* output = toolbar->getButton (QorCommandId::GlobalOutputOnOff);
    EXPECT_FALSE (output->getToggleState());
    EXPECT_GT (std::abs (meter().getGainSliderValueDB() + 6.0f), 1.0f) << "the slider is not set to the level";

    // Two opposite changes, so both directions are tried and the output ends muted while the
    // switch has to stay off.
    transport->setOutputMute (false, true);
    transport->setOutputMute (true, true);
    auto& slider = meter().getHorizontalSlider();
    slider.setValue (slider.dbToValue (-30.0), juce::sendNotificationSync);
    // Covers both directions at once: late mute changes would reach the switch, and a late slider
    // move would reach the transport.
    flushMessages();
    EXPECT_FALSE (output->getToggleState());
    EXPECT_NEAR (transport->getMasterLevelDb(), -6.0f, 1.0e-3f) << "the slider sets no level";
}

TEST_F (OnlineToolbarTest, TheTunerButtonFollowsTheTunerWindowBitOnly)
{
    // Reads 1000000 past the last closing whenever it is asked, so the real time between two steps
    // of the test plays no part.
    QorDevice::setTunerClock ([] { return QorDevice::getLastTunerClosedTime() + 1000000; });
    QorDevice::setTunerWindowOpener ([] (QorDevice&) { return reinterpret_cast<QorTunerPopup*> (onlineToolbarTunerWindow); });
    make();
    auto* tuner = toolbar->getButton (QorCommandId::ShowTuner);
    EXPECT_FALSE (tuner->getToggleState());

    device->showTunerWindow (true);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return tuner->getToggleState(); }));
    // Other changes leave it alone, whatever the device says.
    tuner->setToggleState (false, juce::dontSendNotification);
    // The device still counts its tuner as shown while the button was switched off by hand. A
    // selection change that read the device again would light the button.
    toolbar->deviceChanged (manager.get(), QorChangeFlags (QorChangeFlags::selection));
    EXPECT_FALSE (tuner->getToggleState());
    device->showTunerWindow (false);
    // Switched on by hand before any message is pumped. Otherwise the button would already be off
    // and the wait below would succeed without the change having arrived.
    tuner->setToggleState (true, juce::dontSendNotification);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! tuner->getToggleState(); }));
    EXPECT_TRUE (commandTarget.performed.empty());
}

TEST_F (OnlineToolbarTest, ANarrowWindowPutsTheItemsThatDoNotFitBehindMore)
{
    make (true, true, 1200);
    EXPECT_FALSE (toolbar->getOverflowButton().isVisible());
    EXPECT_TRUE (toolbar->getButton (QorCommandId::Help)->isVisible());

    // At 300 pixels Options at the left end still fits, while the output switch and the help
    // button further right do not.
    toolbar->setSize (300, toolbar->getHeight());
    EXPECT_TRUE (toolbar->getOverflowButton().isVisible());
    EXPECT_TRUE (toolbar->getButton (QorCommandId::Options)->isVisible());
    EXPECT_FALSE (toolbar->getButton (QorCommandId::Help)->isVisible());
    EXPECT_FALSE (toolbar->getButton (QorCommandId::GlobalOutputOnOff)->isVisible());
    for (auto* item : toolbar->getItems())
        if (item->isVisible())
        {
            EXPECT_LE (item->getRight(), toolbar->getOverflowButton().getX()) << "nothing under the More button";
        }

    // The popup borrows the hidden ones, the last of them the help button.
    {
        // The component takes over the hidden items as their parent for as long as it lives. The
        // inner block destroys it, so the check after the block sees them back in the toolbar.
        auto missing = toolbar->createMissingItemsComponent();
        ASSERT_NE (missing, nullptr);
        EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getParentComponent(), missing.get());
    }
    EXPECT_EQ (toolbar->getButton (QorCommandId::Help)->getParentComponent(), toolbar.get()) << "given back";

    // Being wide again has to undo the overflow completely, including the visibility of the items
    // that were lent to the popup.
    toolbar->setSize (1200, toolbar->getHeight());
    EXPECT_FALSE (toolbar->getOverflowButton().isVisible());
    EXPECT_TRUE (toolbar->getButton (QorCommandId::Help)->isVisible());
}

/** A stand-in for the browser: made by the editor screen's factory, with the real toolbar built
    from the screen. */
class ToolbarBrowser : public juce::Component, public QorOnlineBrowserInterface
{
public:
    // The toolbar is built from the screen alone, so its transport and meter have to come from the
    // services the screen was given.
    explicit ToolbarBrowser (QorEditorManager& screen) : toolbar (screen) { addAndMakeVisible (toolbar); }
    void updateCommandTooltips() override
    {
        // Counted here as well as passed on, so a test can tell how often the screen asked apart
        // from what the tooltips then say.
        ++tooltipUpdates;
        toolbar.updateCommandTooltips();
    }

    QorOnlineToolbar toolbar;
    int tooltipUpdates = 0;
};

TEST_F (OnlineToolbarTest, TheEditorScreenSetsTheBrowserToolbarsTooltipsWhenItShowsAgain)
{
    // A weak pointer, so the test can see whether the screen has let the browser go once the mode
    // changes back.
    std::weak_ptr<ToolbarBrowser> made;
    // The factory is static and refers to the local pointer above, so it has to be cleared before
    // this test returns.
    QorEditorManager::setOnlineBrowserFactory ([&made] (QorEditorManager& screen, int) {
        auto browser = std::make_shared<ToolbarBrowser> (screen);
        made = browser;
        return std::shared_ptr<juce::Component> (browser);
    });
    QorEditorManager::Services services;
    services.transport = transport;
    services.createMasterMeter = masterMeterFactory();
    auto screen = std::make_shared<QorEditorManager> (manager, services);
    screen->setSize (1000, 700);
    // Entering the browser mode is what makes the screen call the factory. Before this call there
    // is no browser to lock.
    screen->handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    auto browser = made.lock();
    ASSERT_NE (browser, nullptr);
    EXPECT_NE (browser->toolbar.getMeter(), nullptr) << "the meter comes from the screen's factory";
    EXPECT_EQ (browser->toolbar.getButton (QorCommandId::GlobalOutputOnOff)->getToggleState(), transport->isOutputMuted());

    const juce::KeyPress optionsKey (juce::KeyPress::F5Key);
    app->getCommandManager().getKeyMappings()->addKeyPress (toCommandID (QorCommandId::Options), optionsKey);
    // True stands for leaving the view and false for coming back to it. The key was added in
    // between, so the new tooltip can only come from the return.
    screen->viewSwitched (true);
    EXPECT_EQ (browser->tooltipUpdates, 0) << "leaving sets nothing";
    screen->viewSwitched (false);
    EXPECT_EQ (browser->tooltipUpdates, 1);
    EXPECT_EQ (browser->toolbar.getButton (QorCommandId::Options)->getTooltip(), "Options [" + optionsKey.getTextDescription() + "]");
    EXPECT_EQ (screen->getToolbar()->getButton (QorCommandId::Options)->getTooltip(),
               "Options [" + optionsKey.getTextDescription() + "]");

    screen->handleCurrentModeStartChange (0, QorEditorMode::Editor);
    // The screen drops its browser when the mode changes, and this local pointer is then the last
    // owner. If the screen still held the browser, the weak pointer would not be empty.
    browser.reset();
    EXPECT_EQ (made.lock(), nullptr);
    screen->viewSwitched (false); // no browser: only the screen's own toolbar
    QorEditorManager::setOnlineBrowserFactory ({});
    // The screen goes before the fixture is torn down, and the flush delivers what it left in the
    // queue.
    screen.reset();
    flushMessages();
}
} // namespace
} // namespace qor::test

/*
 * Drives a QorRecorderEditor page and its time readout in a test application and compares what
 * they show with the state of the recorder behind them. The RecorderPage fixture joins a fake
 * audio device, a callback chain and a transport, and builds the page on request, so a test
 * decides whether recording starts before or after the page exists. Recorder changes reach the
 * page through posted messages, which is why the tests pump the queue before they look. Layout and
 * painting tests work out expected pixels from the look and feel and from neighbouring components.
 * The last two tests use the readout without a page.
 */
#include "ui/tools/QorRecorderEditor.h"

#include "common/app/AppBase.h"
#include "common/audio/DeviceCallbackChain.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorCommandId.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/FakeAudioIODevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "transport/QorTransport.h"
#include "transport/recorder/QorRecorder.h"
#include "ui/tools/QorPaintHelpers.h"
#include "ui/tools/QorRecorderSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

/** Delivers what is posted so far, twice: a player's report and the transport's call it turns
    into. */
void deliverRecorderPosts()
{
    // The marker posted in a round lands behind what is already queued, so seeing it run means the
    // earlier messages have run too. Messages posted by those handlers land behind the first
    // marker and need the second round.
    for (int round = 0; round < 2; ++round)
    {
        bool seen = false;
        juce::MessageManager::callAsync ([&seen] { seen = true; });
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
    }
}

/** The page on a transport whose recorder records from a running test device. */
class RecorderPage : public test::LookAndFeelTest
{
public:
    // The unit height is asserted because the header width test computes with a literal 16. The
    // device runs with the chain as its callback before a test asks for a recording.
    void SetUp() override
    {
        lf = &makeDefault (LookAndFeelKind::Base);
        ASSERT_EQ (lf->unitHeight, 16);
        device.openWith (2, 2);
        device.start (&chain);
    }

    // The order matters: the recorder stops first, its last reports are delivered while the page
    // still exists, and the page goes before the device stops and the base fixture is torn down.
    void TearDown() override
    {
        if (transport->getRecorder()->isStarted())
            transport->getRecorder()->stop();
        deliverRecorderPosts();
        page.reset();
        device.stop();
        LookAndFeelTest::TearDown();
    }

    // The fixture keeps ownership, so the returned reference holds only until the page is reset or
    // built again. The size is wide enough for the settings frame to take its full width in the
    // layout test.
    QorRecorderEditor& build()
    {
        page = std::make_unique<QorRecorderEditor> (QorToolsEditor::Services { transport, nullptr, nullptr });
        page->setBounds (0, 0, 1400, 220);
        return *page;
    }

    // Starts the recorder directly, without the page's buttons, so it also works before a page is
    // built. The wait covers the transport's own state; the extra delivery lets the page hear of
    // it as well.
    void startRecording()
    {
        transport->getRecorder()->start();
        ASSERT_TRUE (test::pumpMessagesUntil ([this] { return transport->isRecordingStarted(); }));
        deliverRecorderPosts();
    }

    // isEnabled() is also false when a parent is disabled, so this holds whether the lock is set
    // on the controls or on something around them.
    void expectSheetEnabled (bool enabled)
    {
        auto* sheet = page->getSheet();
        ASSERT_NE (sheet, nullptr);
        for (int i = 0; i < 4; ++i)
            for (auto* child : sheet->getContent (i)->getChildren())
                EXPECT_EQ (child->isEnabled(), enabled) << "page " << i;
    }

    // Declared first, so it is constructed before the members below and destroyed after them.
    std::unique_ptr<test::TestApp> app = test::TestApp::create();
    // Not owned; set in SetUp() from the fixture's default look and feel.
    cmn::BaseLookAndFeel* lf = nullptr;
    // The chain takes this lock in its constructor and the transport takes the chain, so these
    // three must stay in this order.
    juce::CriticalSection lock;
    cmn::DeviceCallbackChain chain { lock };
    std::shared_ptr<QorTransport> transport = std::make_shared<QorTransport> (chain);
    test::FakeAudioIODevice device;
    std::unique_ptr<QorRecorderEditor> page;
};

TEST_F (RecorderPage, TitleShortcutAndHistoryButton)
{
    auto& p = build();
    EXPECT_EQ (p.getTitle(), "Ideas recorder");
    EXPECT_EQ (p.getShortcutText(), cmn::AppBase::getInstance()->getCommandKeysText (toCommandID (QorCommandId::ToggleIdeasRecording)));
    EXPECT_EQ (p.getHistoryLabel().getText(), "History");
    EXPECT_EQ (p.getSettingsLabel().getText(), "Recodring settings");

    // The cast is to a reference, so a button of another class throws and fails the test instead
    // of giving a null pointer.
    auto& history = dynamic_cast<cmn::SvgDrawableButton&> (p.getHistoryButton());
    EXPECT_EQ (history.resourceIndex, 1571);
    EXPECT_FLOAT_EQ (history.imageOpacity, 0.85f);
    EXPECT_EQ (history.getTooltip(), "Recording history");
    EXPECT_FALSE (history.getWantsKeyboardFocus());
    // Cuts off a bracketed suffix, if there is one, so the check does not depend on the assigned
    // shortcut.
    EXPECT_EQ (p.getStartButton().getTooltip().upToFirstOccurrenceOf (" [", false, false), "Start recording");

    // The header column is sized for "History" too.
    const auto b = (int) std::nearbyintf (0.03333f * 16.0f + (float) (int) std::nearbyintf (1.7f * 16.0f));
    // With a unit height of 16, b is 27.2 rounded to 27, plus 0.53, rounded to 28. The column is
    // therefore at least 3 * 28 = 84 wide, and a word measuring 40.2 would make it 28 + 41 + 28 =
    // 97.
    int widest = b;
    for (const auto* text : { "Start", "Stop", "History" })
        widest = juce::jmax (widest, (int) std::ceil (lf->baseFont.getStringWidthFloat (text)));
    EXPECT_EQ (p.getHeaderPanel().getWidth(), b + widest + b);
}

TEST_F (RecorderPage, TheHistoryButtonOpensTheRecordingHistory)
{
    int opened = 0;
    QorRecorder::setHistoryOpener ([&opened] (QorRecorder&) { ++opened; });
    auto& p = build();
    // triggerClick() posts the click instead of running it at once, hence the wait below.
    p.getHistoryButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return opened == 1; }));
    // The opener is static and refers to a local counter, so it must not outlive this test.
    QorRecorder::setHistoryOpener (nullptr);
}

TEST_F (RecorderPage, ARecordingLocksTheSettingsAndShowsTheMeterAndTime)
{
    auto& p = build();
    ASSERT_NE (p.getMeter(), nullptr);
    EXPECT_FALSE (p.isStarted());
    EXPECT_FALSE (p.getMeter()->isVisible());
    EXPECT_FALSE (p.getIndicator().isVisible());
    EXPECT_FALSE (p.getLevelLabel().isEnabled());
    expectSheetEnabled (true);

    startRecording();
    EXPECT_TRUE (p.isStarted());
    expectSheetEnabled (false);
    EXPECT_TRUE (p.getLevelLabel().isEnabled());
    EXPECT_TRUE (p.getMeter()->isVisible());
    EXPECT_TRUE (p.getIndicator().isVisible());
    EXPECT_EQ (p.getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_EQ (p.getIndicator().getSeconds(), 0);
    // Compares addresses: the meter must watch the very object the recorder's engine feeds.
    EXPECT_EQ (p.getMeter()->getLevelWatcher(), transport->getRecorder()->getEngine().getLevelWatcher().get());
    // Passes when the meter has no slider as well as when it has a hidden one.
    EXPECT_FALSE (p.getMeter()->getSlider() != nullptr && p.getMeter()->getSlider()->isVisible());

    // Called directly to avoid waiting in real time: 75 seconds is 1 minute 15, shown as 0 1 1 5.
    // It also leaves a non-zero readout for the stop below to clear.
    p.recordingTimeChanged (75);
    EXPECT_EQ (p.getIndicator().getDigits(), (std::vector<int> { 0, 1, 1, 5 }));

    transport->getRecorder()->stop();
    ASSERT_TRUE (test::pumpMessagesUntil ([this] { return ! transport->isRecordingStarted(); }));
    deliverRecorderPosts();
    EXPECT_FALSE (p.isStarted());
    expectSheetEnabled (true);
    EXPECT_FALSE (p.getLevelLabel().isEnabled());
    EXPECT_FALSE (p.getMeter()->isVisible());
    EXPECT_FALSE (p.getIndicator().isVisible());
    EXPECT_EQ (p.getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 0 }));

    // The next recording starts its readout at 00:00 again.
    startRecording();
    EXPECT_EQ (p.getIndicator().getSeconds(), 0);
    EXPECT_EQ (p.getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 0 }));
}

TEST_F (RecorderPage, TheKeyboardFocusStaysOnThePageWhenTheSettingsLock)
{
    auto& p = build();
    // A component can take the keyboard focus only while it is showing, so the page needs a
    // window, must be visible and must have the focused control's tab in front.
    p.addToDesktop (0);
    p.setVisible (true);
    auto* sheet = p.getSheet();
    ASSERT_NE (sheet, nullptr);
    sheet->setCurrentTabIndex (3);
    auto* focused = sheet->getContent (3)->getChildComponent (0);
    focused->setWantsKeyboardFocus (true);
    focused->grabKeyboardFocus();
    ASSERT_TRUE (focused->hasKeyboardFocus (false));

    startRecording();
    EXPECT_FALSE (focused->isEnabled());
    // Disabling the focused control takes the focus away from it; it has to land on the page
    // itself, not on nothing.
    EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &p) << "the window's keys still reach the page";
    p.removeFromDesktop();
}

TEST_F (RecorderPage, APageBuiltWhileRecordingShowsItselfStarted)
{
    // The start reports are already delivered when the page is built, so the page has to read the
    // running state for itself.
    startRecording();
    auto& p = build();
    EXPECT_TRUE (p.isStarted());
    EXPECT_TRUE (p.getStopButton().isVisible());
    ASSERT_NE (p.getMeter(), nullptr);
    EXPECT_TRUE (p.getMeter()->isVisible());
    EXPECT_TRUE (p.getIndicator().isVisible());
    expectSheetEnabled (false);
}

TEST_F (RecorderPage, AStartWithoutARunningDeviceLeavesThePageStopped)
{
    device.stop();
    auto& p = build();
    p.getStartButton().triggerClick();
    // The expected outcome is no change, so there is no condition to wait for. One round delivers
    // the click and the next what it posted.
    deliverRecorderPosts();
    EXPECT_FALSE (transport->isRecordingStarted());
    EXPECT_FALSE (p.isStarted());
    EXPECT_TRUE (p.getStartButton().isVisible());
    expectSheetEnabled (true);
}

TEST_F (RecorderPage, StartAndStopButtonsDriveTheRecorder)
{
    auto& p = build();
    p.getStartButton().triggerClick();
    // Waits on the page's state rather than the recorder's, because the page is the last to learn
    // of a change.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return p.isStarted(); }));
    EXPECT_TRUE (transport->getRecorder()->isStarted());
    p.getStopButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return ! p.isStarted(); }));
    EXPECT_FALSE (transport->getRecorder()->isStarted());
}

TEST_F (RecorderPage, LayoutOfColumnMeterReadoutAndSettingsFrame)
{
    auto& p = build();
    p.resized();
    const auto gap = p.getGap(), meterWidth = p.getMeterWidth();
    const auto b = p.getStartButton().getWidth();
    const auto label = p.getStartLabel().getHeight();

    // The header column under the start controls.
    const auto columnTop = p.getStartButton().getBottom();
    EXPECT_EQ (p.getHistoryLabel().getY(), columnTop + 2 * gap);
    EXPECT_EQ (p.getHistoryLabel().getHeight(), label);
    EXPECT_EQ (p.getHistoryButton().getY(), p.getHistoryLabel().getBottom());
    EXPECT_EQ (p.getHistoryButton().getWidth(), b);
    EXPECT_EQ (p.getHistoryButton().getBounds().getCentreX(), p.getStartButton().getBounds().getCentreX());

    // The meter over the readout in the level column.
    auto* meter = p.getMeter();
    ASSERT_NE (meter, nullptr);
    // nearbyintf rounds halves to the even number by default: a meter width of 10 gives 12.5 and
    // so 12. The expected value must round the same way as the layout.
    EXPECT_EQ (meter->getWidth(), (int) std::nearbyintf (1.25f * (float) meterWidth));
    // Centres may differ by one pixel, since integer bounds of odd and even widths cannot share an
    // exact centre.
    EXPECT_LE (std::abs (meter->getBounds().getCentreX() - p.getLevelLabel().getBounds().getCentreX()), 1);
    EXPECT_EQ (meter->getY(), p.getLevelLabel().getBottom());
    EXPECT_LE (p.getIndicator().getY(), meter->getBottom() + gap + meterWidth);
    EXPECT_GE (p.getIndicator().getY(), meter->getBottom() + gap);
    EXPECT_FALSE (p.getIndicator().getBounds().isEmpty());

    // The settings frame right of the level panel, the sheet inside it.
    const auto frame = p.getSettingsFrame();
    const auto body = p.getLevelPanel().getRight();
    EXPECT_EQ (frame.getX(), body);
    EXPECT_EQ (frame.getWidth(), p.getSheet()->getContentWidth() + (int) std::nearbyintf (4.0f * (float) lf->unitWidth) + 20);
    EXPECT_EQ (frame.getY(), p.getLevelPanel().getY());
    EXPECT_EQ (frame.getHeight(), p.getLevelPanel().getHeight());
    // The sheet's side margin is taken from the level label's inset in its panel, so both panels
    // are held to the same inset.
    const auto margin = p.getLevelLabel().getX() - p.getLevelPanel().getX();
    EXPECT_EQ (p.getSheet()->getBounds(),
               juce::Rectangle<int> (frame.getX() + margin, frame.getY() + gap, frame.getWidth() - 2 * margin,
                                     frame.getHeight() - 2 * gap - 10));

    // A narrow page limits the frame to the body (plus its padding).
    p.setSize (p.getLevelPanel().getRight() + 300, 220);
    // If the level panel keeps its place, 300 pixels remain beside it. With a unit width of 8 the
    // frame is 300 - 6 + 20 = 314 wide, so it runs past the page's right edge.
    EXPECT_EQ (p.getSettingsFrame().getWidth(), (p.getWidth() - p.getLevelPanel().getRight() - (int) std::nearbyintf (0.75f * (float) lf->unitWidth)) + 20);

    // Nothing negative on a page of no size.
    p.setSize (0, 0);
    EXPECT_GE (p.getSettingsFrame().getWidth(), 0);
    EXPECT_GE (p.getSettingsFrame().getHeight(), 0);
}

TEST_F (RecorderPage, TheSettingsFrameIsPaintedAsAPanel)
{
    auto& p = build();
    p.resized();
    const auto frame = p.getSettingsFrame();
    ASSERT_GT (frame.getWidth(), 0);
    // Cleared to transparent, so a pixel the page does not paint cannot match the panel colour.
    juce::Image image (juce::Image::ARGB, p.getWidth(), p.getHeight(), true);
    {
        juce::Graphics g (image);
        // Calling paint() directly draws the page's own content without its children, so the sheet
        // cannot cover the sampled pixels.
        p.paint (g);
    }
    const auto y = frame.getCentreY();
    EXPECT_EQ (image.getPixelAt (frame.getX() + 1, y).getARGB(), lf->panelColour.getARGB()) << "filled with the panel colour";
    // The outline, 3 pixels in from the frame's edge.
    const auto outline = image.getPixelAt (frame.getX() + 3, y);
    EXPECT_NE (outline.getARGB(), lf->panelColour.getARGB());
    // getRight() is one past the last column, so right - 4 mirrors x + 3: a frame from 100 to 149
    // is sampled at 103 and 146.
    EXPECT_NE (image.getPixelAt (frame.getRight() - 4, y).getARGB(), lf->panelColour.getARGB());

}

TEST_F (RecorderPage, WithoutARecorderTheStartControlsAreOff)
{
    // Built here rather than through build(), which passes the transport.
    page = std::make_unique<QorRecorderEditor> (QorToolsEditor::Services {});
    page->setBounds (0, 0, 1400, 220);
    EXPECT_FALSE (page->getStartButton().isEnabled());
    EXPECT_FALSE (page->getStartLabel().isEnabled());
    EXPECT_EQ (page->getMeter(), nullptr);
    EXPECT_EQ (page->getSheet(), nullptr);
    page->getHistoryButton().triggerClick(); // nothing to open, nothing breaks
    page.reset();
}

//==============================================================================
/** The readout, counting its repaint requests. */
class CountingIndicator : public QorRecorderIndicator
{
public:
    // Counts the update and then passes it on, so the readout still behaves as usual.
    void handleAsyncUpdate() override
    {
        ++repaints;
        QorRecorderIndicator::handleAsyncUpdate();
    }
    int repaints = 0;
};

TEST (RecorderIndicator, ShowsMinutesAndSecondsWithinTheHour)
{
    struct Row
    {
        int seconds;
        std::vector<int> digits;
    };
    CountingIndicator readout;
    // -1 stands for no time set yet, which keeps it apart from a real 0.
    EXPECT_EQ (readout.getSeconds(), -1);
    EXPECT_EQ (readout.getTooltip(), "mm : ss");
    // Hours are dropped: 3725 - 3600 leaves 125 seconds, or 2 minutes 5, shown as 0 2 0 5. A
    // negative time shows zeros.
    for (const auto& r : { Row { 0, { 0, 0, 0, 0 } }, Row { 59, { 0, 0, 5, 9 } }, Row { 61, { 0, 1, 0, 1 } },
                           Row { 3599, { 5, 9, 5, 9 } }, Row { 3600, { 0, 0, 0, 0 } }, Row { 3725, { 0, 2, 0, 5 } },
                           Row { -1, { 0, 0, 0, 0 } } })
    {
        readout.setSeconds (r.seconds);
        EXPECT_EQ (readout.getDigits(), r.digits) << r.seconds;
    }
}

TEST (RecorderIndicator, TheSameValueTwiceRepaintsOnce)
{
    // The readout's updates arrive through the message queue, which needs a running application.
    auto app = test::TestApp::create();
    CountingIndicator readout;
    deliverRecorderPosts(); // the repaint asked for at construction
    readout.repaints = 0;

    readout.setSeconds (42);
    // Delivered after each change, because requests still pending together would merge into one
    // update and spoil the count.
    deliverRecorderPosts();
    EXPECT_EQ (readout.repaints, 1);
    readout.setSeconds (42);
    deliverRecorderPosts();
    EXPECT_EQ (readout.repaints, 1);
    readout.setSeconds (43);
    deliverRecorderPosts();
    EXPECT_EQ (readout.repaints, 2);
}
} // namespace
} // namespace qor

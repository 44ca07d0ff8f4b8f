/*
 * Tests the audition popup and its button on a device manager's audition: layout, state changes,
 * readout, and posted actions that outlive their sender. Recorded and played time comes from
 * play(), which pushes a tone through the driver, while clicks and state notices arrive through
 * the message loop. The tests therefore alternate between running audio and pumping messages.
 * enter() brings the audition to a known state, and TearDown() takes the popup and button down
 * before the driver and manager they work on.
 */
#include "common/ui/dialogs/CallOutDialog.h"
#include "tests/support/TestAudioDriver.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/main/QorAuditionButton.h"
#include "ui/tools/QorAuditionPopup.h"

#include <cmath>

namespace qor::test
{
namespace
{
/** The popup and the button on the real audition of a device manager, driven block by block
    as the device would (unit height 16, unit width 13). */
class AuditionPopupTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        // The base fixture has to run first, because the driver is built on the device manager it
        // provides.
        EditorScreenFixture::SetUp();
        driver = std::make_unique<TestAudioDriver> (*manager, 44100.0, 512);
        driver->start();
    }

    void TearDown() override
    {
        // Both objects were built on the manager, so they go while it still exists. Call-outs
        // opened by a button are dismissed next, and the message loop runs until they have closed,
        // before the opener and the driver are taken away.
        popup.reset();
        button.reset();
        cmn::CallOutDialog::dismissAllModalCallOuts();
        pumpMessagesUntil ([] { return QorAuditionPopup::getOpenPopup() == nullptr; });
        QorAuditionPopup::uninstallOpener();
        driver.reset();
        EditorScreenFixture::TearDown();
    }

    QorAudition& audition() { return manager->getAudition(); }

    /** Runs seconds of a 220 Hz tone through the device. */
    void play (double seconds)
    {
        // For 2.5 s this is 110250 samples, and both channels get the same tone.
        const int n = (int) (seconds * 44100.0);
        std::vector<float> tone ((size_t) n);
        for (int i = 0; i < n; ++i)
            tone[(size_t) i] = 0.3f * std::sin (2.0f * juce::MathConstants<float>::pi * 220.0f * (float) i / 44100.0f);
        driver->run ({ tone, tone }, { 512 });
    }

    /** Puts the audition into the state; a playing one has a loop of 2.5 s. */
    void enter (int state)
    {
        // Stopping keeps a loop recorded earlier. The table test depends on that when it expects
        // Play to work from idle.
        if (state == QorAudition::idle)
            audition().stop();
        else
        {
            // Both remaining states begin with a new 2.5 s phrase; for playing, that phrase then
            // becomes the loop. Entering the recording state therefore leaves 2.5 s already
            // recorded, which the readout test counts on.
            audition().startRecording();
            play (2.5);
            if (state == QorAudition::playing)
                audition().startPlayback();
        }
        // A failed ASSERT returns from this helper only, so the calling test still carries on with
        // its own checks.
        ASSERT_EQ (audition().getState(), state);
    }

    std::unique_ptr<TestAudioDriver> driver;
    std::unique_ptr<QorAuditionPopup> popup;
    std::unique_ptr<QorAuditionButton> button;
};

TEST_F (AuditionPopupTest, LaysOutItsButtonsCaptionsReadoutAndMeterAtUnitSixteen)
{
    popup = std::make_unique<QorAuditionPopup> (*manager);
    ASSERT_EQ (popup->getWidth(), 340);
    ASSERT_EQ (popup->getHeight(), 200);
    popup->resized();
    // The three buttons stand 87 pixels apart, and their bottom edge, 134 + 29 = 163, is where the
    // captions start.
    EXPECT_EQ (popup->getRecordButton().getBounds(), juce::Rectangle<int> (68, 134, 29, 29));
    EXPECT_EQ (popup->getPlayButton().getBounds(), juce::Rectangle<int> (155, 134, 29, 29));
    EXPECT_EQ (popup->getStopButton().getBounds(), juce::Rectangle<int> (242, 134, 29, 29));
    for (auto* pair : { &popup->getRecordCaption(), &popup->getPlayCaption(), &popup->getStopCaption() })
    {
        EXPECT_EQ (pair->getY(), 163);
        EXPECT_EQ (pair->getHeight(), 27);
        // A caption is as wide as its text in the base font, rounded up to whole pixels, plus one
        // unit width of 13.
        const auto textWidth = (int) std::ceil (lookAndFeel->baseFont.getStringWidthFloat (pair->getText()));
        EXPECT_EQ (pair->getWidth(), textWidth + 13) << pair->getText();
    }
    for (auto [caption, owner] : { std::pair<juce::Component*, juce::Component*> { &popup->getRecordCaption(), &popup->getRecordButton() },
                                   { &popup->getPlayCaption(), &popup->getPlayButton() },
                                   { &popup->getStopCaption(), &popup->getStopButton() } })
        EXPECT_LE (std::abs (caption->getBounds().getCentreX() - owner->getBounds().getCentreX()), 1);

    const auto readout = popup->getIndicatorBounds();
    ASSERT_FALSE (readout.isEmpty());
    EXPECT_EQ (readout, popup->getIndicator().getBounds());
    // This area spans x 10 to 330 and y 44 to 116, so its centre is (170, 80). The readout must
    // lie inside it and share that centre to within a pixel of integer rounding.
    EXPECT_TRUE (juce::Rectangle<int> (10, 44, 320, 72).contains (readout));
    EXPECT_LE (std::abs (readout.getCentreX() - 170), 1);
    EXPECT_LE (std::abs (readout.getCentreY() - 80), 1);
    ASSERT_NE (popup->getMeter(), nullptr);
    // Starting 20 pixels above the readout and being 26 taller, the meter ends 6 pixels below it.
    EXPECT_EQ (popup->getMeter()->getBounds(),
               juce::Rectangle<int> (readout.getRight() + 2, readout.getY() - 20, 10, readout.getHeight() + 26));

    // Nothing is laid out with a negative size.
    popup->setSize (0, 0);
    for (auto* child : popup->getChildren())
        EXPECT_GE (juce::jmin (child->getWidth(), child->getHeight()), 0);
    EXPECT_TRUE (popup->getIndicatorBounds().isEmpty());
    // Painting must also cope with a popup that has no area, hence a minimal canvas and no check
    // on its pixels.
    juce::Image image (juce::Image::ARGB, 1, 1, true);
    juce::Graphics g (image);
    popup->paint (g);
}

TEST_F (AuditionPopupTest, EveryActionInEveryStateDrivesTheAudition)
{
    enum Action { record, playAction, stopAction, space, buttonClick, closePopup };
    struct Case
    {
        Action action;
        int from;
        // The state once the action is over. For a click that opens the popup, that means after
        // the popup has been closed again.
        int to;
        bool popupOpens; // the button only
    };
    // Space records from idle, plays from recording and records again from playing, so it does not
    // lead back to idle. Record during a recording and Play during playback leave the state as it
    // is.
    const Case cases[] = {
        { record, QorAudition::idle, QorAudition::recording, false },
        { record, QorAudition::recording, QorAudition::recording, false },
        { record, QorAudition::playing, QorAudition::recording, false },
        { playAction, QorAudition::recording, QorAudition::playing, false },
        { playAction, QorAudition::playing, QorAudition::playing, false },
        { playAction, QorAudition::idle, QorAudition::playing, false },
        { stopAction, QorAudition::recording, QorAudition::idle, false },
        { stopAction, QorAudition::playing, QorAudition::idle, false },
        { space, QorAudition::idle, QorAudition::recording, false },
        { space, QorAudition::recording, QorAudition::playing, false },
        { space, QorAudition::playing, QorAudition::recording, false },
        { buttonClick, QorAudition::playing, QorAudition::idle, false },
        { buttonClick, QorAudition::idle, QorAudition::idle, true },
        { buttonClick, QorAudition::recording, QorAudition::playing, true }, // the popup's closing plays
        { closePopup, QorAudition::recording, QorAudition::playing, false },
        { closePopup, QorAudition::playing, QorAudition::playing, false },
        { closePopup, QorAudition::idle, QorAudition::idle, false },
    };
    // One installation serves the whole table; TearDown() removes it.
    QorAuditionPopup::installOpener();
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("action " + juce::String ((int) c.action) + " from " + juce::String (c.from));
        // A loop exists for every case (Play from idle plays it).
        enter (QorAudition::playing);
        // From idle this stops the playback just started and leaves its loop in place; for the
        // other states it records a new phrase.
        enter (c.from);
        if (c.action == buttonClick)
        {
            button = std::make_unique<QorAuditionButton> (*manager);
            button->setBounds (0, 0, 40, 40);
            button->triggerClick();
            // A click is delivered by the message loop, so the wait ends on either effect: a popup
            // opening (from idle or recording) or the state changing (from playing).
            pumpMessagesUntil ([&] { return QorAuditionPopup::getOpenPopup() != nullptr || audition().getState() != c.from; }, 1000);
            EXPECT_EQ (QorAuditionPopup::getOpenPopup() != nullptr, c.popupOpens);
            if (c.popupOpens)
            {
                EXPECT_TRUE (button->getToggleState()) << "lit while a popup is open";
                cmn::CallOutDialog::dismissAllModalCallOuts();
                ASSERT_TRUE (pumpMessagesUntil ([] { return QorAuditionPopup::getOpenPopup() == nullptr; }));
                // With the popup gone, the button is lit only for playback: unlit after starting
                // from idle, lit after starting from recording, since closing turned the recording
                // into a loop.
                EXPECT_EQ (button->getToggleState(), audition().getState() == QorAudition::playing);
            }
            button.reset();
        }
        if (c.action != buttonClick)
        {
            popup = std::make_unique<QorAuditionPopup> (*manager);
            switch (c.action)
            {
                case record:     popup->getRecordButton().triggerClick(); break;
                case playAction: popup->getPlayButton().triggerClick(); break;
                case stopAction: popup->getStopButton().triggerClick(); break;
                case space:
                    // Shift is held here to show that a modifier does not keep the space key from
                    // being handled.
                    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey, juce::ModifierKeys::shiftModifier, 0)));
                    break;
                case closePopup: popup.reset(); break;
                case buttonClick: break;
            }
            const auto to = c.to;
            pumpMessagesUntil ([&] { return audition().getState() == to; }, 1000);
            // The state is read before the popup is destroyed, because closing it during a
            // recording starts playback. Record from idle would otherwise be seen as playing.
            EXPECT_EQ (audition().getState(), c.to);
            popup.reset();
        }
        else
            EXPECT_EQ (audition().getState(), c.to);
        // Leaves nothing running, so the next case sets up its loop from idle.
        audition().stop();
    }
}

TEST_F (AuditionPopupTest, EnablesPlayWithALoopAndStopWhileRunning)
{
    popup = std::make_unique<QorAuditionPopup> (*manager);
    // Nothing has been recorded yet, so Play has no loop to work on and Stop nothing to end; only
    // Record is available.
    EXPECT_FALSE (popup->getPlayButton().isEnabled());
    EXPECT_FALSE (popup->getPlayCaption().isEnabled());
    EXPECT_FALSE (popup->getStopButton().isEnabled());
    EXPECT_TRUE (popup->getRecordButton().isEnabled());
    EXPECT_EQ (popup->getStatusText(), "Stopped...");
    EXPECT_FALSE (popup->keyPressed (juce::KeyPress ('a')));

    enter (QorAudition::recording);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return popup->getStatusText() == "Recording..."; }));
    EXPECT_TRUE (popup->getStopButton().isEnabled());
    EXPECT_TRUE (popup->getStopCaption().isEnabled());
    EXPECT_TRUE (popup->isTimerRunning());
    // Called by hand so that the readout is current without waiting for a tick. The digits show
    // whole seconds, cut off rather than rounded: 2.5 s gives 2.
    popup->timerCallback();
    EXPECT_EQ (popup->getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 2 })) << "2.5 s recorded";

    audition().startPlayback();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return popup->getStatusText() == "Playing..."; }));
    EXPECT_TRUE (popup->getPlayButton().isEnabled());
    play (1.2);
    popup->timerCallback();
    EXPECT_EQ (popup->getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 1 })) << "1.2 s into the loop";

    // The progress bar: lit from the left about halfway (1.2 of 2.5 s), dark beyond.
    popup->resized();
    juce::Image image (juce::Image::ARGB, popup->getWidth(), popup->getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        popup->paint (g);
    }
    const auto b = popup->getIndicatorBounds();
    const int y = b.getBottom() + 3;
    const auto lit = popup->getIndicator().getTextColour();
    // Playback has covered 1.2 / 2.5 = 48 % of the loop, so the sample at a quarter of the width
    // is lit and the one at three quarters is not. The row lies 3 pixels below the readout.
    EXPECT_EQ (image.getPixelAt (b.getX() + b.getWidth() / 4, y), lit);
    EXPECT_NE (image.getPixelAt (b.getX() + b.getWidth() * 3 / 4, y), lit);

    audition().stop();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return popup->getStatusText() == "Stopped..."; }));
    EXPECT_FALSE (popup->getStopButton().isEnabled());
    EXPECT_FALSE (popup->isTimerRunning());
    EXPECT_EQ (popup->getIndicator().getDigits(), (std::vector<int> { 0, 0, 0, 0 }));
}

TEST_F (AuditionPopupTest, TheButtonInsetsItsIconAndIgnoresAClickPostedBeforeItWent)
{
    button = std::make_unique<QorAuditionButton> (*manager);
    button->setBounds (0, 0, 40, 40);
    // The inset is a tenth of the button's size on each side: 4 of 40 pixels, leaving 32. A button
    // without area gives an empty rectangle.
    EXPECT_EQ (button->getImageBounds(), juce::Rectangle<float> (4.0f, 4.0f, 32.0f, 32.0f));
    button->setBounds (0, 0, 0, 0);
    EXPECT_EQ (button->getImageBounds(), juce::Rectangle<float>());

    QorAuditionPopup::installOpener();
    enter (QorAudition::playing);
    // triggerClick() only posts the click, and the button is destroyed before the message loop can
    // deliver it. A delivered click would have stopped the playback.
    button->triggerClick();
    button.reset();
    pumpMessagesFor (200);
    EXPECT_EQ (audition().getState(), QorAudition::playing) << "the posted click stopped nothing";
    EXPECT_EQ (QorAuditionPopup::getOpenPopup(), nullptr);

    enter (QorAudition::recording);
    popup = std::make_unique<QorAuditionPopup> (*manager);
    // The key is accepted at once but acts later. Closing the popup has by then started playback,
    // and from playing a space would start a new recording, which is what the last check rules
    // out.
    EXPECT_TRUE (popup->keyPressed (juce::KeyPress (juce::KeyPress::spaceKey)));
    popup.reset(); // closing while recording plays the phrase
    EXPECT_EQ (audition().getState(), QorAudition::playing);
    pumpMessagesFor (200);
    EXPECT_EQ (audition().getState(), QorAudition::playing) << "the posted key started no recording";
}
} // namespace
} // namespace qor::test

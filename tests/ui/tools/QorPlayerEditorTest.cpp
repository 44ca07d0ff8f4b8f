/*
 * Exercises the backing track page by pressing its controls or calling its commands, then
 * comparing the page, its timeline and the audio player with one another. Most tests build a page
 * over the fixture's transport, load a generated track and wait for the matching timeline. Much of
 * what the page does is posted to the message queue, so a test delivers the posted calls before it
 * checks an effect, and some tests destroy the page in between to show that a late call is
 * harmless. Two tables cover the transport commands and what closing the equaliser popup leaves in
 * the player. The last test pulls audio on a second thread while the popup is used.
 */
#include "ui/tools/QorPlayerEditor.h"

#include "common/dsp/MultiBandEQ.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "engine/QorFileDialogService.h"
#include "tests/engine/RecordingServices.h"
#include "tests/support/AllocationCounter.h"
#include "tests/ui/tools/PlaybackTimelineFixture.h"
#include "transport/player/QorAudioPlayer.h"
#include "ui/tools/QorPlaybackTimeline.h"
#include "ui/tools/QorToolHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace qor
{
namespace
{
//==============================================================================
TEST (PlayerIndicator, ShowsMinutesSecondsAndTruncatedTenthsWrappingEveryHour)
{
    // The digits are tens and units of minutes, tens and units of seconds, then tenths. For
    // example 3725.4 s loses its full hour, leaving 125.4 s, which is 02 minutes, 05 seconds and 4
    // tenths.
    struct Row { double seconds; std::vector<int> digits; };
    // The rows sit where rounding or wrapping would show. Rounding 59.95 would give one minute
    // instead of 59.9, and a negative time shows as zero. The double nearest 2.3 lies just below
    // it, so taking the fraction first and multiplying by ten gives 2.999..., which would truncate
    // to 2 instead of 3.
    const Row rows[] = {
        { -1.0, { 0, 0, 0, 0, 0 } },    { 0.0, { 0, 0, 0, 0, 0 } },      { 59.95, { 0, 0, 5, 9, 9 } },
        { 600.0, { 1, 0, 0, 0, 0 } },   { 3599.9, { 5, 9, 5, 9, 9 } },   { 3600.0, { 0, 0, 0, 0, 0 } },
        { 3725.4, { 0, 2, 0, 5, 4 } },  { 12.99, { 0, 0, 1, 2, 9 } },    { 2.3, { 0, 0, 0, 2, 3 } },
        { 61.05, { 0, 1, 0, 1, 0 } },   { 7199.99, { 5, 9, 5, 9, 9 } },
    };
    for (const auto& r : rows)
        EXPECT_EQ (QorPlayerIndicator::digitsFor (r.seconds), r.digits) << r.seconds;
}

// Adds a fake file dialog service and a page to the timeline fixture. The page is not built in
// SetUp, because some tests need a track, a state file or a listener in place before it exists.
class PlayerEditorTest : public test::PlaybackTimelineFixture
{
protected:
    void SetUp() override
    {
        PlaybackTimelineFixture::SetUp();
        auto fake = std::make_unique<test::FakeDialogService>();
        // The plain pointer is taken before the move, since fake is empty afterwards. Tests read
        // the recorded requests through it.
        dialogs = fake.get();
        QorFileDialogService::install (std::move (fake));
    }

    void TearDown() override
    {
        // Tears down in the reverse order of use: open call-outs first, then the page, then the
        // dialog service, and last the base fixture with the transport that the page was given.
        cmn::CallOutDialog::dismissAllModalCallOuts();
        page.reset();
        QorFileDialogService::install (nullptr);
        PlaybackTimelineFixture::TearDown();
    }

    void makePage (int width = 900, int height = 260)
    {
        // Only the transport is supplied; the other two services are null, so the tests also show
        // that the page works without them.
        page = std::make_unique<QorPlayerEditor> (QorToolsEditor::Services { transport, nullptr, nullptr });
        page->setSize (width, height);
    }

    /** Loads a generated track and waits until the page has built its timeline for it. */
    void loadAndWait (double seconds, const juce::String& path)
    {
        loadTrack (seconds, path);
        test::deliverPostedTimelineCalls();
        // Comparing the hash matters when one track replaces another: the old timeline is still
        // there at first, so a check for a non-null pointer alone would end the wait too early. A
        // failed ASSERT leaves only this helper, and the calling test runs on.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getTimeline() != nullptr
                                                          && page->getTimeline()->getTrackHash() == hash(); }));
    }

    // Not owned here; the service is handed to QorFileDialogService, and the pointer must not be
    // used once TearDown has installed null.
    test::FakeDialogService* dialogs = nullptr;
    std::unique_ptr<QorPlayerEditor> page;
};

TEST_F (PlayerEditorTest, ReadoutFollowsThePositionWithItsMargins)
{
    QorPlayerIndicator readout;
    EXPECT_EQ (readout.getTooltip(), juce::String ("mm : ss"));
    EXPECT_EQ (readout.getMarginX(), (int) std::lround (0.33 * lf->unitWidth));
    EXPECT_EQ (readout.getMarginY(), 2);
    readout.setPosition (3725.4);
    EXPECT_EQ (readout.getDigits(), (std::vector<int> { 0, 2, 0, 5, 4 }));
    // The stored position stays at -0.5 while the digits are clamped to zero, so getPosition
    // returns what was set and not what is shown.
    readout.setPosition (-0.5);
    EXPECT_EQ (readout.getDigits(), (std::vector<int> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ (readout.getPosition(), -0.5);
}

TEST_F (PlayerEditorTest, BuildsItsControlsInOrderWithTheirSettings)
{
    makePage();
    std::vector<juce::Component*> expected { &page->getOpenLabel(), &page->getOpenButton(), &page->getRecentLabel(),
                                             &page->getRecentButton(), &page->getPanSlider(), &page->getPositionIndicator(),
                                             &page->getEqButton(), &page->getGotoStartButton(), &page->getGotoEndButton(),
                                             &page->getRestartButton(), &page->getLoopButton(), &page->getRateBox(),
                                             &page->getTrackNameLabel() };
    // Only the relative order counts. Other children may lie between these, so adding one to the
    // page does not break the test, but swapping two of the listed ones does.
    std::vector<int> indices;
    for (auto* c : expected)
        indices.push_back (page->getIndexOfChildComponent (c));
    for (size_t i = 1; i < indices.size(); ++i)
        EXPECT_LT (indices[i - 1], indices[i]) << i;

    // A null tooltip means that the row makes no claim about the button's tooltip, and the check
    // below is skipped for it.
    struct ButtonRow { juce::Button* button; float opacity; const char* tooltip; };
    for (const auto& r : { ButtonRow { &page->getOpenButton(), 0.85f, "Open an audio" },
                           ButtonRow { &page->getRecentButton(), 0.85f, "Recent audio" },
                           ButtonRow { &page->getEqButton(), 0.6375f, "Backing track EQ" },
                           ButtonRow { &page->getGotoStartButton(), 0.64f, nullptr },
                           ButtonRow { &page->getGotoEndButton(), 0.64f, nullptr },
                           ButtonRow { &page->getRestartButton(), 0.64f, nullptr },
                           ButtonRow { &page->getLoopButton(), 0.6375f, nullptr } })
    {
        // The getters return plain buttons, so the cast both proves the concrete type and gives
        // access to the opacity, which juce::Button does not have.
        auto* svg = dynamic_cast<cmn::SvgDrawableButton*> (r.button);
        ASSERT_NE (svg, nullptr);
        EXPECT_NEAR (svg->imageOpacity, r.opacity, 1.0e-4f);
        EXPECT_FALSE (r.button->getWantsKeyboardFocus());
        if (r.tooltip != nullptr)
        {
            EXPECT_EQ (r.button->getTooltip(), juce::String (r.tooltip));
        }
    }
    EXPECT_TRUE (dynamic_cast<cmn::SvgDrawableButton&> (page->getEqButton()).contrastOnImage);
    EXPECT_TRUE (dynamic_cast<cmn::SvgDrawableButton&> (page->getLoopButton()).contrastOnImage);

    auto& rate = page->getRateBox();
    EXPECT_EQ (rate.getTooltip(), juce::String ("Playback rate"));
    EXPECT_FALSE (rate.getWantsKeyboardFocus());
    ASSERT_EQ (rate.getNumItems(), 15);
    juce::StringArray texts;
    for (int i = 0; i < rate.getNumItems(); ++i)
    {
        texts.add (rate.getItemText (i));
        // The item id is the percentage itself, so id 125 reads "125%". Tests elsewhere select a
        // rate by its percentage and depend on this.
        EXPECT_EQ (rate.getItemText (i), juce::String (rate.getItemId (i)) + "%");
    }
    EXPECT_EQ (texts.joinIntoString (" "), juce::String ("20% 25% 30% 40% 50% 60% 70% 80% 90% 100% 110% 125% 150% 175% 200%"));
    EXPECT_EQ (rate.getSelectedId(), 100);
    // The heading and the separator are not among the fifteen items counted above, so they are
    // read by walking the menu itself. The heading must come first and the separator directly
    // after it.
    juce::PopupMenu::MenuItemIterator items (*rate.getRootMenu());
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isSectionHeader);
    EXPECT_EQ (items.getItem().text, juce::String ("Playback rate"));
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isSeparator);

    // "Open" and "Recent" widen the header column when wider than the base's texts.
    const auto widest = std::ceil (juce::jmax (lf->baseFont.getStringWidthFloat ("Recent"), lf->baseFont.getStringWidthFloat ("Open"),
                                               lf->baseFont.getStringWidthFloat ("Start"), lf->baseFont.getStringWidthFloat ("Stop")));
    EXPECT_GE (page->getHeaderPanel().getWidth(), (int) widest);
    EXPECT_EQ (page->getTitle(), juce::String ("Backing track"));
}

TEST_F (PlayerEditorTest, WithoutATrackShowsTheEmptyStateAndAClickInTheBodyOpensTheChooser)
{
    makePage();
    EXPECT_EQ (page->getTimeline(), nullptr);
    EXPECT_EQ (page->getGainLevelMeter(), nullptr);
    EXPECT_FALSE (page->getStartButton().isEnabled());
    EXPECT_FALSE (page->getStartLabel().isEnabled());
    EXPECT_FALSE (page->getLevelLabel().isEnabled());
    // The casts give the list a single element type; without them the differing pointer types
    // would not deduce to one initializer list.
    for (juce::Component* c : { (juce::Component*) &page->getLoopButton(), (juce::Component*) &page->getEqButton(),
                                (juce::Component*) &page->getPositionIndicator(), (juce::Component*) &page->getRateBox(),
                                (juce::Component*) &page->getTrackNameLabel(), (juce::Component*) &page->getPanSlider() })
        EXPECT_FALSE (c->isVisible());
    EXPECT_TRUE (page->getOpenButton().isVisible());

    // The body's text at the look-and-feel's text colour, faded.
    juce::Image image (juce::Image::ARGB, page->getWidth(), page->getHeight(), true);
    {
        juce::Graphics g (image);
        page->paintEntireComponent (g, true);
    }
    const auto body = page->getBodyArea();
    ASSERT_FALSE (body.isEmpty());
    const auto panel = lf->panelColour;
    int textPixels = 0;
    // Scans a band one eighth of the body's height around its centre, leaving out 10 pixels at
    // each side so that the edges do not count. A pixel counts as text when it differs from the
    // panel colour at all, so this proves that something is drawn there, not which colour it has.
    for (int y = body.getCentreY() - body.getHeight() / 16; y <= body.getCentreY() + body.getHeight() / 16; ++y)
        for (int x = body.getX() + 10; x < body.getRight() - 10; ++x)
            if (image.getPixelAt (x, y).getPixelARGB().getNativeARGB() != panel.getPixelARGB().getNativeARGB())
                ++textPixels;
    EXPECT_GT (textPixels, 50);

    // A click in the empty timeline area opens the chooser in the recent audio folder.
    const auto area = page->getTimelineArea();
    ASSERT_FALSE (area.isEmpty());
    // Calls mouseDown directly with a made-up event and then delivers the posted calls. Without
    // the delivery an empty request list would prove nothing, as a request could still be waiting
    // in the queue.
    const auto click = [&] (juce::Point<int> at)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  page.get(), page.get(), juce::Time::getCurrentTime(), at.toFloat(), juce::Time::getCurrentTime(), 1,
                                  false);
        page->mouseDown (e);
        test::deliverPostedTimelineCalls();
    };
    // getBottomRight is the first point past the area, because a juce::Rectangle does not contain
    // its right and bottom edges. This click must therefore miss, while the one at getTopLeft is
    // just inside.
    click (area.getBottomRight());
    EXPECT_TRUE (dialogs->requests.empty());
    click (area.getTopLeft());
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_TRUE (dialogs->requests[0].request.forOpening);

    // Choosing a rate without a track changes nothing.
    page->getRateBox().setSelectedId (125, juce::sendNotificationSync);
    // The selection was made with a synchronous notification, so the page has already reacted by
    // now and no messages need to be delivered before the check.
    EXPECT_DOUBLE_EQ (player()->playbackRate.load(), 1.0);
}

TEST_F (PlayerEditorTest, LoadingBuildsTheTimelineAndAppliesTheTracksOwnState)
{
    makePage();
    loadAndWait (3.0, "first.wav");
    auto* timeline = page->getTimeline();
    EXPECT_EQ (timeline->getBounds(), page->getTimelineArea());
    EXPECT_TRUE (timeline->isVisible());
    ASSERT_NE (page->getGainLevelMeter(), nullptr);
    EXPECT_EQ (page->getTrackNameLabel().getText(), juce::String ("first"));
    EXPECT_TRUE (page->getStartButton().isEnabled());
    EXPECT_TRUE (page->getRateBox().isVisible());
    EXPECT_FALSE (page->getEqButton().getToggleState());

    // Leave the first track with an equaliser, looping, a level and a pan: its state file keeps them.
    player()->getEqualizer (true);
    // The calls from here on give the first track settings that all differ from the defaults, so
    // that each one can be told apart when it is restored. The pan slider works in percent: -40
    // reaches the player as -0.4.
    timeline->setLooping (true);
    page->getGainLevelMeter()->setGainSliderValueDB (-6.0f, juce::sendNotificationSync);
    page->getPanSlider().setValue (-40.0, juce::sendNotificationSync);
    EXPECT_NEAR (player()->pan.load(), -0.4f, 1.0e-6f);

    // A second track without a state file plays without the equaliser and at the stored level.
    app->getSettings()->setValue (QorToolHelpers::backingTrackLevelKey, -3.0);
    // Clears looping on the player only. The first track's saved state must still say that it
    // loops, as the check after its reload expects.
    player()->setLooping (false);
    loadAndWait (2.0, "second.wav");
    EXPECT_EQ (page->getTrackNameLabel().getText(), juce::String ("second"));
    // Passing false only looks the equaliser up, while true, as used for the first track, creates
    // one if there is none. A check must pass false or it would create what it is looking for.
    EXPECT_EQ (player()->getEqualizer (false), nullptr);
    EXPECT_FALSE (page->getEqButton().getToggleState());
    EXPECT_FALSE (page->getLoopButton().getToggleState());
    EXPECT_NEAR (page->getGainLevelMeter()->getGainSliderValueDB(), -3.0f, 0.01f);
    EXPECT_EQ (page->getPanSlider().getValue(), 0.0);

    // The first track again: its state was written when its timeline went, and is read back.
    loadAndWait (3.0, "first.wav");
    // The values are the first track's own again: the stored default of -3 dB is used only for a
    // track that has no level saved, so it must not replace the -6 dB here.
    EXPECT_TRUE (page->getLoopButton().getToggleState());
    EXPECT_TRUE (page->getEqButton().getToggleState());
    EXPECT_NEAR (page->getGainLevelMeter()->getGainSliderValueDB(), -6.0f, 0.01f);
    EXPECT_NEAR (page->getPanSlider().getValue(), -40.0, 1.0e-3);
    EXPECT_EQ (page->getRateBox().getSelectedId(), 100);
}

TEST_F (PlayerEditorTest, APageBuiltOverALoadedTrackSetsItUpButNeverAppliesTheStoredRate)
{
    loadTrack (2.0, "rated.wav");
    test::deliverPostedTimelineCalls();
    // Any state already saved for the track is removed first, so that the page finds just the two
    // entries written next.
    stateFile().deleteFile();
    writeStateFile ({ { "rate", "50" }, { "pan", "0.5" } });
    // The slow rate is now in two places, the state file and the player. The page must ignore the
    // first and reset the second to 1.0, while the pan of 0.5 from the same file is applied and
    // shows as 50 on the slider.
    player()->playbackRate = 0.5;
    makePage();
    // No messages are delivered between makePage and this check: for a track that is already
    // loaded, the timeline has to exist as soon as the page does.
    ASSERT_NE (page->getTimeline(), nullptr);
    EXPECT_EQ (page->getTrackNameLabel().getText(), juce::String ("rated"));
    EXPECT_EQ (page->getRateBox().getSelectedId(), 100);
    EXPECT_DOUBLE_EQ (player()->playbackRate.load(), 1.0);
    EXPECT_NEAR (page->getPanSlider().getValue(), 50.0, 1.0e-3);
    EXPECT_TRUE (page->getPanSlider().isVisible());
}

TEST_F (PlayerEditorTest, ControlsDriveThePlayerAndTheTimeline)
{
    makePage();
    loadAndWait (2.0, "controls.wav");
    auto* timeline = page->getTimeline();

    page->getRateBox().setSelectedId (125, juce::sendNotificationSync);
    EXPECT_NEAR (player()->playbackRate.load(), 1.25, 1.0e-9);
    EXPECT_EQ (timeline->getRatePercent(), 125);

    // Each row gives the decibels reported by the meter, the linear gain the player must get and
    // the decibels the timeline must keep.
    struct GainRow { float dB; float gain; float stored; };
    // At -100 dB and below the gain is exactly zero, and the stored value stops at -100, so -120
    // is kept as -100. Above that the gain is 10^(dB/20): 6 dB gives 10^0.3, about 1.995, and -20
    // dB gives 0.1. The last row's gain is what the next check relies on.
    for (const auto& r : { GainRow { -120.0f, 0.0f, -100.0f }, GainRow { -100.0f, 0.0f, -100.0f },
                           GainRow { 0.0f, 1.0f, 0.0f }, GainRow { 6.0f, std::pow (10.0f, 0.3f), 6.0f },
                           GainRow { -20.0f, 0.1f, -20.0f } })
    {
        page->meterGainChanged (page->getGainLevelMeter(), r.dB);
        EXPECT_NEAR (player()->gain.load(), r.gain, 1.0e-5f) << r.dB;
        EXPECT_NEAR (timeline->getGainDb(), r.stored, 1.0e-3f) << r.dB;
    }
    // A meter that is not the page's own changes nothing.
    cmn::GainLevelMeter other (2, juce::Colours::black);
    // 0 dB from this meter would set the gain to 1.0, so finding the 0.1 of the last row shows
    // that the page compares the sender with its own meter.
    page->meterGainChanged (&other, 0.0f);
    EXPECT_NEAR (player()->gain.load(), 0.1f, 1.0e-6f);

    // Only a finished drag stores the default level.
    app->getSettings()->setValue (QorToolHelpers::backingTrackLevelKey, 1.0);
    page->meterGainDragEnded (&other, 0.0f, -12.0f);
    // The setting was put to 1.0 beforehand, a value that none of these calls would write, so an
    // unwanted store would show.
    EXPECT_EQ (app->getSettings()->getDoubleValue (QorToolHelpers::backingTrackLevelKey), 1.0);
    // The last argument, where the drag ended, is the value stored; the 0.0 before it must not be.
    page->meterGainDragEnded (page->getGainLevelMeter(), 0.0f, -12.0f);
    EXPECT_EQ (app->getSettings()->getDoubleValue (QorToolHelpers::backingTrackLevelKey), -12.0);

    struct PanRow { float value; float pan; };
    // The slider's percent is divided by 100 and limited to -1 to 1: 150 becomes 1.0, -250 becomes
    // -1.0 and 30 becomes 0.3.
    for (const auto& r : { PanRow { 150.0f, 1.0f }, PanRow { -250.0f, -1.0f }, PanRow { 30.0f, 0.3f } })
    {
        page->panSliderValueChanged (&page->getPanSlider(), r.value);
        EXPECT_NEAR (player()->pan.load(), r.pan, 1.0e-6f) << r.value;
        EXPECT_NEAR (timeline->getPan(), r.pan, 1.0e-6f) << r.value;
    }
    // A hidden pan slider must not reach the player. The -50 reported next would set -0.5, so the
    // 0.3 left by the last row shows that it was ignored.
    page->getPanSlider().setVisible (false);
    page->panSliderValueChanged (&page->getPanSlider(), -50.0f);
    EXPECT_NEAR (player()->pan.load(), 0.3f, 1.0e-6f);

    // With a track, a press in the body opens nothing.
    const auto at = page->getTimelineArea().getCentre().toFloat();
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, page.get(),
                                  page.get(), juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false);
    page->mouseDown (press);
    test::deliverPostedTimelineCalls();
    EXPECT_TRUE (dialogs->requests.empty());
}

TEST_F (PlayerEditorTest, LaysTheTransportRowOutAtTheComputedMetrics)
{
    makePage (1000, 300);
    loadAndWait (2.0, "layout.wav");
    const auto body = page->getBodyArea();
    const auto area = page->getTimelineArea();
    ASSERT_FALSE (body.isEmpty());
    // Nothing here reads the page's metrics directly. The margin is the gap at the timeline's
    // left, and the row height r is what remains above the timeline once that same margin is taken
    // off.
    const auto marginX = area.getX() - body.getX();
    const auto r = area.getY() - body.getY() - marginX; // the margins are equal
    // The buttons are squares two pixels smaller than the row, and top puts them one pixel down,
    // which leaves a pixel free above and below. With a row of 22, c is 20.
    const auto c = r - 2;
    ASSERT_GT (c, 4);
    const auto top = body.getY() + marginX + 1;
    const auto& readout = page->getPositionIndicator().getBounds();
    EXPECT_EQ (readout.getX(), body.getX() + marginX);
    EXPECT_EQ (readout.getY(), top);
    const auto start = page->getGotoStartButton().getBounds();
    EXPECT_EQ (start, juce::Rectangle<int> (readout.getRight() + c, top, c, c));
    // The start and end buttons form a pair with half a button between them, while the neighbours
    // on either side keep a full button's distance. The halving is an integer division, so an odd
    // c rounds down.
    const auto end = page->getGotoEndButton().getBounds();
    EXPECT_EQ (end, juce::Rectangle<int> (start.getRight() + c / 2, top, c, c));
    const auto restart = page->getRestartButton().getBounds();
    EXPECT_EQ (restart, juce::Rectangle<int> (end.getRight() + c, top, c, c));
    const auto loop = page->getLoopButton().getBounds();
    EXPECT_EQ (loop, juce::Rectangle<int> (restart.getRight() + c, top, c, c));
    // The rate box is one button plus the text "00000" wide, and five pixels lower than the row:
    // 17 high in a row of 22, where the buttons are 20.
    const auto rate = page->getRateBox().getBounds();
    EXPECT_EQ (rate, juce::Rectangle<int> (loop.getRight() + c, top, c + (int) std::ceil (lf->baseFont.getStringWidthFloat ("00000")),
                                           r - 5));
    const auto eq = page->getEqButton().getBounds();
    EXPECT_EQ (eq, juce::Rectangle<int> (rate.getRight() + c, top, c, c));
    const auto name = page->getTrackNameLabel().getBounds();
    // The name starts one and a half buttons after the equaliser button and ends half a button
    // before the timeline's right edge, so it takes up whatever width is left.
    EXPECT_EQ (name.getX(), eq.getRight() + c + c / 2);
    EXPECT_EQ (name.getRight(), area.getRight() - c / 2);
    EXPECT_EQ (page->getTimeline()->getBounds(), area);

    // The meter over the pan knob in the level column.
    const auto knob = page->getPanSlider().getBounds();
    const auto meter = page->getGainLevelMeter()->getBounds();
    EXPECT_EQ (meter.getWidth(), (int) std::lround (1.2 * knob.getWidth()));
    EXPECT_LT (meter.getBottom(), knob.getY() + 1);
    EXPECT_TRUE (page->getLevelPanel().contains (knob));
}

TEST_F (PlayerEditorTest, SmallRowsShrinkTheRateBoxAndTheButtonsToNothing)
{
    makePage();
    loadAndWait (2.0, "small.wav");
    // The limits follow from the layout's sums: the rate box is rows - 5 high and a button rows -
    // 2 wide. At 6 both are visible, at 5 the box reaches 0, at 3 a button is still one pixel
    // wide, and at 2 it is gone.
    struct Row { int rows; bool rateEmpty; bool buttonsEmpty; };
    ASSERT_GT (page->getRateBox().getHeight(), 0);
    // Rows of 6, 5, 3 and 2 pixels: a body 2 x margin + the row high.
    const auto marginY = page->getTimelineArea().getX() - page->getBodyArea().getX();
    const auto bodyTop = page->getBodyArea().getY();
    // The space below the body, measured once at the starting size. The loop relies on its staying
    // the same when the page gets shorter.
    const auto outer = page->getHeight() - page->getBodyArea().getBottom();
    for (const auto& [rows, rateEmpty, buttonsEmpty] : { Row { 6, false, false }, Row { 5, true, false }, Row { 3, true, false },
                                                          Row { 2, true, true } })
    {
        // Chooses the page height so that the body has room for the two margins and the row alone,
        // which leaves no height for the timeline and squeezes the row to exactly the wanted
        // number of pixels.
        page->setSize (900, bodyTop + 2 * marginY + rows + outer);
        // Confirms that the row really came out at this height before the sizes that depend on it
        // are judged.
        ASSERT_EQ (page->getTimelineArea().getY() - bodyTop - marginY, rows);
        EXPECT_EQ (page->getRateBox().getHeight() == 0, rateEmpty) << rows;
        EXPECT_EQ (page->getGotoStartButton().getWidth() == 0, buttonsEmpty) << rows;
    }
}

TEST_F (PlayerEditorTest, RecentPickerOpensInACallOutAndLoadsTheChosenFile)
{
    makePage();
    page->setVisible (true);
    loadTrack (1.0, "recent.wav");
    test::deliverPostedTimelineCalls();
    const auto file = app->getRoot().getChildFile ("recent.wav");
    transport->getAudioPlayer()->stop();

    page->getRecentButton().triggerClick();
    // triggerClick posts the click instead of running it, so the picker does not exist yet when
    // the call returns and has to be waited for.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getOpenRecentSelector() != nullptr; }));
    auto* selector = page->getOpenRecentSelector();
    const auto size = RecentFileSelector::preferredSize (lf->unitHeight, lf->unitWidth, nullptr);
    EXPECT_EQ (selector->getWidth(), size.x);
    EXPECT_EQ (selector->getHeight(), size.y);
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);
    cmn::CallOutDialog::dismissAllModalCallOuts();

    // Choosing a folder opens the chooser there.
    page->userHasSelectedRecentFolder (file.getParentDirectory());
    test::deliverPostedTimelineCalls();
    ASSERT_EQ (dialogs->requests.size(), 1u);
    EXPECT_EQ (dialogs->requests[0].request.startFile, file.getParentDirectory());

    // A choice made just before the page goes does nothing.
    page->userHasSelectedRecentFolder (file.getParentDirectory());
    // The choice has been posted but not delivered when the page is destroyed. The posted call
    // must notice that, so the count stays at the one request from before.
    page.reset();
    test::deliverPostedTimelineCalls();
    EXPECT_EQ (dialogs->requests.size(), 1u);
}

TEST_F (PlayerEditorTest, ChoosingARecentFileLoadsIt)
{
    makePage();
    const auto file = test::writeWav (app->getRoot().getChildFile ("chosen.wav"), test::sineTrack (1, 44100, trackRate, 330.0), trackRate);
    page->userHasSelectedRecentFile (cmn::FileURL (file));
    // Waiting for a non-null timeline is enough here, unlike in loadAndWait, because this page has
    // had no track before. The page does the loading itself, so the wait is given a longer limit
    // than the default.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page->getTimeline() != nullptr; }, 20000));
    EXPECT_EQ (page->getTrackNameLabel().getText(), juce::String ("chosen"));
}

//==============================================================================
// The transport commands: a 4-second track, its playhead at 2 s, its loop range 1 to 3 s (the
// shortest loop is half a second).
struct CommandCase
{
    const char* name;
    std::function<void (QorPlayerEditor&)> command;
    // The state set up before the command. The fields after these two are what must hold once the
    // command has taken effect.
    bool looping, playing;
    double playhead;
    // Expected both in the timeline and in the player, and also as the state of the page's loop
    // button.
    bool loopingAfter;
    double loopStart, loopEnd;
    bool playingAfter;
};

// Runs the one test body below once for each row of the table, with the fixture's page and track
// built afresh for each row.
class PlayerCommands : public PlayerEditorTest, public testing::WithParamInterface<CommandCase>
{
};

TEST_P (PlayerCommands, MoveThePlayheadAndTheLoopOnTheTimeline)
{
    const auto& c = GetParam();
    makePage();
    loadAndWait (4.0, "commands.wav");
    auto* timeline = page->getTimeline();
    timeline->setLoopStart (1.0);
    timeline->setLoopEnd (3.0);
    timeline->movePlayhead (2.0);
    if (c.looping)
    {
        // Looping is switched on through the page and not on the timeline, so that the page's
        // button, the timeline and the player agree before the command under test. The toggle is
        // posted, hence the delivery before the assertion.
        page->cmdAudioToggleLoop();
        test::deliverPostedTimelineCalls();
        ASSERT_TRUE (timeline->isLooping());
    }
    if (c.playing)
        startPlaying (*timeline);

    c.command (*page);
    // A button's click is delivered first, and the command it gives posts its effect.
    test::deliverPostedTimelineCalls();
    test::deliverPostedTimelineCalls();
    // Starting or stopping may need more messages than the two deliveries above, so this waits for
    // the transport to reach the expected state. Where the state does not change, the condition
    // holds at once.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return transport->isAudioPlaybackStarted() == c.playingAfter; }));

    EXPECT_EQ (page->getTimeline(), timeline);
    // The playing cases are held to a millisecond as well, which works only because the player's
    // position stands still between the command and this check.
    EXPECT_NEAR (timeline->getPlayheadPos(), c.playhead, 1.0e-3);
    EXPECT_NEAR (playerSeconds(), c.playhead, 1.0e-3);
    EXPECT_EQ (timeline->isLooping(), c.loopingAfter);
    EXPECT_EQ (player()->isLooping(), c.loopingAfter);
    EXPECT_EQ (page->getLoopButton().getToggleState(), c.loopingAfter);
    EXPECT_DOUBLE_EQ (timeline->getLoopStart(), c.loopStart);
    EXPECT_DOUBLE_EQ (timeline->getLoopEnd(), c.loopEnd);
}

// Goes to 0 when the loop is off and to the loop's start, 1 s, when it is on. Playback carries on
// or stays stopped as it was.
const auto gotoStart = [] (QorPlayerEditor& p) { p.cmdAudioGotoStart(); };
// When stopped, the playhead lands on the end itself: 4 s for the track, 3 s for the loop. When
// playing, it lands a quarter of a second earlier, at 3.75 or 2.75, so that there is still
// something left to play.
const auto gotoEnd = [] (QorPlayerEditor& p) { p.cmdAudioGotoEnd(); };
// Moves as gotoStart does but also starts playback, even from a stop.
const auto restart = [] (QorPlayerEditor& p) { p.cmdAudioRestartFromBeginning(); };
const auto toggleLoop = [] (QorPlayerEditor& p) { p.cmdAudioToggleLoop(); };
// Both toggles are given before either is delivered. If the second looked at the timeline, which
// has not changed yet, it would ask for the same state as the first; it has to build on the
// pending one, so that the pair cancels out.
const auto twoToggles = [] (QorPlayerEditor& p) { p.cmdAudioToggleLoop(); p.cmdAudioToggleLoop(); };
// Takes the playhead at 2 s as the new start and switches looping on if it was off, so the range 1
// to 3 becomes 2 to 3. loopEndHere does the same for the other end and gives 1 to 2.
const auto loopStartHere = [] (QorPlayerEditor& p) { p.cmdAudioAssignStartLoop(); };
const auto loopEndHere = [] (QorPlayerEditor& p) { p.cmdAudioAssignEndLoop(); };
// Widens the range to the whole track, 0 to 4 s, and switches looping off, but leaves the playhead
// and playback alone.
const auto resetLoop = [] (QorPlayerEditor& p) { p.cmdAudioResetLoop(); };
// The button versions must match their commands. They take one more step through the message
// queue: the click is posted, and only when it runs does the command post its effect.
const auto startButton = [] (QorPlayerEditor& p) { p.getGotoStartButton().triggerClick(); };
const auto restartButton = [] (QorPlayerEditor& p) { p.getRestartButton().triggerClick(); };
const auto loopButton = [] (QorPlayerEditor& p) { p.getLoopButton().triggerClick(); };

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PlayerCommands, testing::Values (
    //          name            command        loop   play   playhead loop-after start end  playing-after
    CommandCase { "startOff",    gotoStart,     false, false, 0.0,  false, 1.0, 3.0, false },
    CommandCase { "startOn",     gotoStart,     true,  true,  1.0,  true,  1.0, 3.0, true },
    CommandCase { "endOff",      gotoEnd,       false, false, 4.0,  false, 1.0, 3.0, false },
    CommandCase { "endOffPlay",  gotoEnd,       false, true,  3.75, false, 1.0, 3.0, true },
    CommandCase { "endOn",       gotoEnd,       true,  false, 3.0,  true,  1.0, 3.0, false },
    CommandCase { "endOnPlay",   gotoEnd,       true,  true,  2.75, true,  1.0, 3.0, true },
    CommandCase { "restartStop", restart,       false, false, 0.0,  false, 1.0, 3.0, true },
    CommandCase { "restartPlay", restart,       false, true,  0.0,  false, 1.0, 3.0, true },
    CommandCase { "restartLoop", restart,       true,  false, 1.0,  true,  1.0, 3.0, true },
    CommandCase { "toggleOn",    toggleLoop,    false, false, 2.0,  true,  1.0, 3.0, false },
    CommandCase { "toggleOff",   toggleLoop,    true,  true,  2.0,  false, 1.0, 3.0, true },
    CommandCase { "twoToggles",  twoToggles,    false, false, 2.0,  false, 1.0, 3.0, false },
    CommandCase { "twoTogglesOn", twoToggles,   true,  false, 2.0,  true,  1.0, 3.0, false },
    CommandCase { "startHereOff", loopStartHere, false, false, 2.0, true,  2.0, 3.0, false },
    CommandCase { "startHereOn", loopStartHere, true,  true,  2.0,  true,  2.0, 3.0, true },
    CommandCase { "endHereOff",  loopEndHere,   false, false, 2.0,  true,  1.0, 2.0, false },
    CommandCase { "endHereOn",   loopEndHere,   true,  false, 2.0,  true,  1.0, 2.0, false },
    CommandCase { "resetOff",    resetLoop,     false, false, 2.0,  false, 0.0, 4.0, false },
    CommandCase { "resetOn",     resetLoop,     true,  true,  2.0,  false, 0.0, 4.0, true },
    CommandCase { "startButton", startButton,   false, false, 0.0,  false, 1.0, 3.0, false },
    CommandCase { "restartBtn",  restartButton, false, false, 0.0,  false, 1.0, 3.0, true },
    CommandCase { "loopButton",  loopButton,    false, false, 2.0,  true,  1.0, 3.0, false }),
    [] (const testing::TestParamInfo<CommandCase>& info) { return std::string (info.param.name); });
// clang-format on

TEST_F (PlayerEditorTest, TheLoopButtonShowsAToggleBeforeTheTimelineHasIt)
{
    makePage();
    loadAndWait (2.0, "toggle.wav");
    // The button changes within the call, but the timeline only when the posted call is delivered.
    // Until then the two disagree, so code that needs the real loop state has to read it from the
    // timeline after delivery.
    page->cmdAudioToggleLoop();
    EXPECT_TRUE (page->getLoopButton().getToggleState());
    EXPECT_FALSE (page->getTimeline()->isLooping());
    test::deliverPostedTimelineCalls();
    EXPECT_TRUE (page->getTimeline()->isLooping());
}

TEST_F (PlayerEditorTest, AssignedLoopEndsAreThePlayheadAtTheCommand)
{
    makePage();
    loadAndWait (4.0, "assign.wav");
    auto* timeline = page->getTimeline();
    timeline->movePlayhead (0.5);
    page->cmdAudioAssignStartLoop();
    timeline->movePlayhead (3.5);
    page->cmdAudioAssignEndLoop();
    // Neither command has been delivered yet. If the posted calls read the playhead when they run,
    // both ends would be taken from 2.0; finding 0.5 and 3.5 shows that the position is captured
    // when the command is given.
    timeline->movePlayhead (2.0);
    test::deliverPostedTimelineCalls();
    EXPECT_DOUBLE_EQ (timeline->getLoopStart(), 0.5);
    EXPECT_DOUBLE_EQ (timeline->getLoopEnd(), 3.5);
    EXPECT_TRUE (timeline->isLooping());
    EXPECT_TRUE (page->getLoopButton().getToggleState());
}

TEST_F (PlayerEditorTest, CommandsDoNothingWithoutATrackOrAfterThePageHasGone)
{
    makePage();
    using Command = std::function<void (QorPlayerEditor&)>;
    // There is no timeline to act on here. Nothing may start playing, and the calls must not
    // create a timeline.
    for (const auto& command : std::vector<Command> { gotoStart, gotoEnd, restart, loopStartHere, loopEndHere, resetLoop })
        command (*page);
    test::deliverPostedTimelineCalls();
    EXPECT_FALSE (player()->isStarted());
    EXPECT_EQ (page->getTimeline(), nullptr);

    loadAndWait (2.0, "gone.wav");
    // One second into the track, in samples at the device's rate. Going to the start would give 0
    // and going to the end 2, so a position still at 1.0 shows that no command got through.
    player()->setNextReadPosition ((juce::int64) (player()->getDeviceSampleRate()));
    for (const auto& command : std::vector<Command> { gotoStart, gotoEnd, restart, toggleLoop, loopStartHere, loopEndHere, resetLoop })
        command (*page);
    // All seven commands are still waiting in the queue when the page is destroyed, so the
    // delivery below runs them without a page.
    page.reset();
    test::deliverPostedTimelineCalls();
    EXPECT_FALSE (player()->isStarted());
    EXPECT_FALSE (player()->isLooping());
    EXPECT_NEAR (playerSeconds(), 1.0, 1.0e-3);
}

/** Gives the page a command at the moment the transport reports a new track, before the page has
    dropped the old timeline (the page hears the report after this listener). */
struct CommandOnNewTrack : QorTransport::Listener
{
    std::function<void()> command;
    void audioPlayerDataChanged() override
    {
        // The command is moved out before it is called, which leaves the member empty. It
        // therefore runs once, even if the command itself leads to another report, and while it is
        // empty the hook does nothing, as when the first track loads.
        if (command)
            std::exchange (command, {}) ();
    }
};

TEST_F (PlayerEditorTest, ACommandGivenBeforeATrackIsReplacedActsOnTheNewTimeline)
{
    CommandOnNewTrack hook;
    // Must be added before makePage, so that it is called ahead of the page, and removed before
    // the test ends, because the hook is a local object that the transport would otherwise still
    // point to.
    transport->addListener (&hook);
    makePage();
    loadAndWait (4.0, "old.wav");
    auto* oldTimeline = page->getTimeline();
    oldTimeline->movePlayhead (1.5);
    double playheadAtCommand = -1.0;
    // Set only once the first track is in place, so it fires on the second load. At that moment
    // getTimeline still returns the old timeline, with its playhead at 1.5 s.
    hook.command = [&]
    {
        playheadAtCommand = page->getTimeline()->getPlayheadPos();
        page->cmdAudioAssignEndLoop();
        page->cmdAudioGotoStart();
    };
    // Replaces the track and its timeline, so oldTimeline must not be used from here on. Both
    // commands were posted while the old one was current.
    loadAndWait (3.0, "new.wav");
    test::deliverPostedTimelineCalls();
    transport->removeListener (&hook);

    EXPECT_EQ (playheadAtCommand, 1.5);
    auto* timeline = page->getTimeline();
    ASSERT_NE (timeline, nullptr);
    EXPECT_EQ (timeline->getTrackLength(), 3.0);
    // The position comes from the old timeline and the effect lands on the new one: 1.5 s,
    // captured at the command, becomes the loop end of the 3-second track.
    EXPECT_DOUBLE_EQ (timeline->getLoopEnd(), 1.5);
    EXPECT_TRUE (timeline->isLooping());
    EXPECT_TRUE (page->getLoopButton().getToggleState());
    // The commands keep their order. The loop end is assigned first and turns looping on, so the
    // go-to-start that follows aims at the loop's start.
    EXPECT_NEAR (timeline->getPlayheadPos(), timeline->getLoopStart(), 1.0e-9);
}

//==============================================================================
// The equaliser popup.
/** A click as the button's own mouse would give it, delivered. */
void click (juce::Button& button)
{
    button.triggerClick();
    test::deliverPostedTimelineCalls();
}

// Adds opening and closing of the equaliser popup, both of which finish only after messages have
// run. They wait for the editor to appear or vanish, so a test can check the player directly
// afterwards.
class PlayerEqPopupTest : public PlayerEditorTest
{
protected:
    void openPopup()
    {
        page->getEqButton().triggerClick();
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page != nullptr && page->getOpenEqEditor() != nullptr; }));
    }

    /** Dismisses the call-out and waits until its editor is gone. */
    void closePopup (juce::Component::SafePointer<juce::Component> editor)
    {
        ASSERT_EQ (cmn::CallOutDialog::dismissAllModalCallOuts(), 1);
        // The safe pointer turns null when the component is deleted. What closing does to the
        // player's equaliser can be checked only after that.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return editor == nullptr; }));
    }

    // Converts to a safe pointer while the editor still exists. It goes through the page, so it
    // cannot be used once the page has gone.
    juce::Component::SafePointer<juce::Component> openEditor() const { return page->getOpenEqEditor(); }
};

TEST_F (PlayerEqPopupTest, OpensACalloutWithAFlatEqualiserThatClosingUntouchedRemovesAgain)
{
    makePage();
    loadAndWait (2.0, "eq.wav");
    ASSERT_EQ (player()->getEqualizer (false), nullptr);
    openPopup();

    auto* editor = page->getOpenEqEditor();
    // This holds a share of the equaliser, which would keep it alive after the player drops it;
    // that is why it is reset before the popup closes.
    auto eq = player()->getEqualizer (false);
    ASSERT_NE (eq, nullptr);
    EXPECT_EQ (&editor->getEqualiser(), eq.get());
    EXPECT_EQ (eq->getNumBands(), 10);
    EXPECT_TRUE (eq->isActive());
    EXPECT_TRUE (QorPlayerEditor::BackingTrackEq::isFlat (*eq));
    EXPECT_TRUE (page->getEqButton().getToggleState());
    EXPECT_TRUE (editor->getEnableButton().getToggleState());

    const auto w = (int) std::ceil (editor->getLook().baseFont.getStringWidthFloat ("W"));
    // 80 pixels for each of the ten bands, 80 more, and three times the width of a "W" in the
    // editor's own font: 880 + 3w, so 916 if w is 12.
    EXPECT_EQ (editor->getWidth(), 3 * w + 80 * 10 + 80);
    EXPECT_EQ (editor->getHeight(), 400);
    const auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (callOuts[0]->getName(), juce::String ("Backing track EQ"));
    EXPECT_TRUE (callOuts[0]->getTargetArea().isEmpty());
    EXPECT_TRUE (callOuts[0]->isOnDesktop());
    EXPECT_EQ (&callOuts[0]->getContent(), editor);

    // A weak pointer watches the equaliser without keeping it alive, so expired can tell whether
    // the player and the popup have both let go of it.
    const std::weak_ptr<cmn::MultiBandEQ> removed = eq;
    eq.reset();
    closePopup (openEditor());
    EXPECT_EQ (player()->getEqualizer (false), nullptr);
    EXPECT_FALSE (page->getEqButton().getToggleState());
    // Released here, on the message thread, as the popup closed.
    EXPECT_TRUE (removed.expired());
}

struct ClosingCase
{
    const char* name;
    // Works on the open popup as a user would. It also gets the page, so that an edit with several
    // steps can check the page's button in between.
    std::function<void (QorPlayerEditor::BackingTrackEq&, QorPlayerEditor&)> edit;
    bool buttonWhileOpen; // the page's eqButton right after the edit
    bool kept, active, buttonAfter;
};

class PlayerEqClosing : public PlayerEqPopupTest, public testing::WithParamInterface<ClosingCase>
{
};

TEST_P (PlayerEqClosing, KeepsOnlyAShapedOrSwitchedOffEqualiser)
{
    const auto& c = GetParam();
    makePage();
    loadAndWait (2.0, "closing.wav");
    openPopup();
    auto* editor = page->getOpenEqEditor();
    c.edit (*editor, *page);
    EXPECT_EQ (page->getEqButton().getToggleState(), c.buttonWhileOpen);
    closePopup (openEditor());

    // Looks the equaliser up without creating one. The active column is compared only when one was
    // kept, so in the rows for a removed equaliser its value has no effect.
    const auto eq = player()->getEqualizer (false);
    EXPECT_EQ (eq != nullptr, c.kept);
    if (eq != nullptr)
    {
        EXPECT_EQ (eq->isActive(), c.active);
    }
    EXPECT_EQ (page->getEqButton().getToggleState(), c.buttonAfter);
}

const auto untouched = [] (QorPlayerEditor::BackingTrackEq&, QorPlayerEditor&) {};
// A flat equaliser that is switched off is still kept, because only one that is both flat and
// active is removed on closing. This way the choice to switch it off is not lost.
const auto switchedOff = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&) { click (e.getEnableButton()); };
const auto offAndOn = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor& p)
{
    // Switching off must reach the page's button and the equaliser at once, with the popup still
    // open. After the second click it is flat and active again, so closing removes it like an
    // untouched one.
    click (e.getEnableButton());
    EXPECT_FALSE (p.getEqButton().getToggleState());
    EXPECT_FALSE (e.getEqualiser().isActive());
    click (e.getEnableButton());
};
// A single band at 0.1 dB is already enough for the equaliser to count as shaped and be kept.
const auto bandUp = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&) { e.getEqualiser().setBandGainDb (3, 0.1); };
const auto bandSilent = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&) { e.getEqualiser().setBandGainDb (9, -120.0); };
const auto bandUpThenReset = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&)
{
    // Shapes a band first so that the reset has something to undo; afterwards the equaliser counts
    // as flat and closing removes it.
    e.getEqualiser().setBandGainDb (0, 6.0);
    click (e.getResetButton());
};
const auto shapedButOff = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&)
{
    // Shaped and switched off: it is kept with its settings, but the page's button shows off,
    // since it follows the active state and not whether an equaliser exists.
    e.getEqualiser().setBandGainDb (5, -3.0);
    click (e.getEnableButton());
};
// The output gain plays no part in the test for flatness, so even at 6 dB the equaliser is removed
// on closing.
const auto outputGainOnly = [] (QorPlayerEditor::BackingTrackEq& e, QorPlayerEditor&) { e.getEqualiser().setOutputGainDb (6.0f); };

// clang-format off
INSTANTIATE_TEST_SUITE_P (Table, PlayerEqClosing, testing::Values (
    //           name              edit             open   kept   active after
    ClosingCase { "untouched",     untouched,       true,  false, false, false },
    ClosingCase { "switchedOff",   switchedOff,     false, true,  false, false },
    ClosingCase { "offAndOn",      offAndOn,        true,  false, false, false },
    ClosingCase { "bandUp",        bandUp,          true,  true,  true,  true },
    ClosingCase { "bandSilent",    bandSilent,      true,  true,  true,  true },
    ClosingCase { "reset",         bandUpThenReset, true,  false, false, false },
    ClosingCase { "shapedButOff",  shapedButOff,    false, true,  false, false },
    ClosingCase { "outputGain",    outputGainOnly,  true,  false, false, false }),
    [] (const testing::TestParamInfo<ClosingCase>& info) { return std::string (info.param.name); });
// clang-format on

TEST_F (PlayerEqPopupTest, ABandLayoutChangeShowsWhetherThePlayerStillHasAnActiveEqualiser)
{
    makePage();
    loadAndWait (2.0, "layout.wav");
    openPopup();
    auto* editor = page->getOpenEqEditor();
    // Keeps the equaliser alive while the player does without it further down; the same object is
    // then handed back.
    const auto eq = player()->getEqualizer (false);

    // Another equaliser's reports change nothing.
    cmn::MultiBandEQ other (10);
    // This one is inactive, so if the editor did not check who is reporting, both toggles would
    // turn off.
    other.setActive (false);
    editor->eqBandsChanged (&other);
    EXPECT_TRUE (editor->getEnableButton().getToggleState());
    EXPECT_TRUE (page->getEqButton().getToggleState());

    // The player lets it go: the next layout change turns both toggles off.
    player()->setEqualizer (nullptr);
    // The editor learns of the missing equaliser only through this report. It then compares with
    // what the player holds, so both toggles go off although the equaliser itself is still active.
    eq->setNumBands (1, 0, true);
    EXPECT_FALSE (editor->getEnableButton().getToggleState());
    EXPECT_FALSE (page->getEqButton().getToggleState());

    // Back in the player and active: both on again.
    player()->setEqualizer (eq);
    // The band count is the same as in the call before, yet the change must still be reported, or
    // the toggles would stay off.
    eq->setNumBands (1, 0, true);
    EXPECT_TRUE (editor->getEnableButton().getToggleState());
    EXPECT_TRUE (page->getEqButton().getToggleState());
    closePopup (openEditor());
    // The equaliser is flat and active, so the player drops it on closing, even though this test
    // still holds a share.
    EXPECT_EQ (player()->getEqualizer (false), nullptr);
}

TEST_F (PlayerEqPopupTest, APopupThatOutlivesItsPageStillRemovesAFlatEqualiser)
{
    makePage();
    loadAndWait (2.0, "outlive.wav");
    openPopup();
    // Taken before the page goes, because openEditor asks the page for the editor and could not be
    // called afterwards.
    juce::Component::SafePointer<juce::Component> editor (page->getOpenEqEditor());
    ASSERT_NE (player()->getEqualizer (false), nullptr);
    // Only the page goes; the popup stays open. Removing the flat equaliser must therefore depend
    // on the popup and the player, not on the page.
    page.reset();
    closePopup (editor);
    EXPECT_EQ (player()->getEqualizer (false), nullptr);

    // A click posted just before its page went opens nothing.
    makePage();
    page->getEqButton().triggerClick();
    page.reset();
    test::deliverPostedTimelineCalls();
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (PlayerEqPopupTest, WithoutAPlayerNothingOpens)
{
    QorPlayerEditor bare (QorToolsEditor::Services { nullptr, nullptr, nullptr });
    // Called directly, not through the button, so the result can be checked at once without
    // delivering a click.
    bare.showAudioEqEditor();
    EXPECT_EQ (bare.getOpenEqEditor(), nullptr);
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
}

TEST_F (PlayerEqPopupTest, OpeningEditingAndClosingWhilePlayingNeverAllocatesOnTheAudioThread)
{
    makePage();
    loadAndWait (4.0, "playing.wav");
    constexpr int blockSize = 256;
    // The block size and rate are fixed before playback and the second thread start. The popup
    // checks below expect the equaliser to take over this 48000 Hz.
    player()->prepareToPlay (blockSize, 48000.0);
    // Looping keeps the 4-second track from running out while the popup is opened and closed three
    // times.
    player()->setLooping (true);
    startPlaying (*page->getTimeline());

    // Shared between the two threads, so they are atomic. The device thread writes the counts and
    // the test thread sets only quit.
    std::atomic<bool> quit { false };
    std::atomic<long long> allocated { 0 };
    std::atomic<int> blocks { 0 }, nonFinite { 0 };
    std::thread device ([&]
    {
        juce::AudioBuffer<float> out (2, blockSize);
        // Created on the device thread and after the buffer, so that the buffer's own allocation
        // does not count against the playback.
        const test::AllocationCounter allocations;
        while (! quit.load())
        {
            test::pull (*player(), out, blockSize);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < blockSize; ++i)
                    if (! std::isfinite (out.getSample (ch, i)))
                        nonFinite.fetch_add (1);
            // Stored before blocks is raised, so when the test thread sees a new block, that
            // block's results are already in place.
            allocated.store (allocations.count());
            blocks.fetch_add (1);
            // A block of 256 samples at 48000 Hz lasts about 5.3 ms. With a pause of 0.3 ms the
            // blocks come faster than in real time, which gives the edits more chances to meet a
            // running block.
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    // The first round creates the equaliser. Rounds 0 and 1 end with a band at 12 dB, so closing
    // keeps it and the next round opens the popup on the existing one; the last round ends flat
    // and covers removal.
    for (int round = 0; round < 3; ++round)
    {
        openPopup();
        auto* editor = page->getOpenEqEditor();
        EXPECT_EQ (editor->getEqualiser().getSampleRate(), 48000.0);
        // A drag over one band, step by step, with the audio thread playing through it.
        for (int step = 0; step <= 24; ++step)
        {
            // Moves one band from -12 to 12 dB in steps of 1 dB, a different band in each round:
            // 2, 3 and 4.
            editor->getEqualiser().setBandGainDb (round + 2, -12.0 + step);
            // The wait below lets at least one more block finish before the next step, so the
            // steps are spread over the playback instead of being merged into a single change.
            const auto seen = blocks.load();
            ASSERT_TRUE (test::pumpMessagesUntil ([&] { return blocks.load() > seen; }));
        }
        // Back to flat on the last round, so that closing removes it while the track plays.
        if (round == 2)
            click (editor->getResetButton());
        closePopup (openEditor());
    }
    // The thread must be joined before its counters are judged, and before the locals it captured
    // by reference go out of scope.
    quit = true;
    device.join();

    EXPECT_EQ (allocated.load(), 0);
    EXPECT_EQ (nonFinite.load(), 0);
    // Guards the two zero checks above, which would also pass if no block had ever been pulled.
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (player()->getEqualizer (false), nullptr);
}
} // namespace
} // namespace qor

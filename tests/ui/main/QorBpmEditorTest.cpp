/*
 * Drives the tempo strip as a user would, by typing a tempo, choosing a sync mode and tapping, and
 * compares what it shows, what it stores and what it reports. The fixture listens on two channels,
 * the strip's own listener and the change broadcaster, and hands the strip a clock that the tests
 * move by hand. Most tests begin with push(), which sets a known mode and tempo and then empties
 * the records, so that only the step under test is counted. Messages have to be flushed before the
 * change count is read.
 */
#include "tests/ui/main/PanelTestFixture.h"

#include "ui/main/QorBpmEditor.h"

#include <optional>
#include <vector>

namespace qor::test
{
namespace
{
// One listener call. Mode and tempo are compared together, so a report with the right tempo but
// the wrong mode fails.
struct Report
{
    int mode, bpm;
    bool operator== (const Report& o) const { return mode == o.mode && bpm == o.bpm; }
};

// Lets GoogleTest print a failed comparison as pairs such as (1, 120).
std::ostream& operator<< (std::ostream& os, const Report& r) { return os << "(" << r.mode << ", " << r.bpm << ")"; }

class BpmRecordingListener : public QorBpmEditor::Listener, public juce::ChangeListener
{
public:
    void bpmValuesChanged (int mode, int bpm) override { reports.push_back ({ mode, bpm }); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }
    std::vector<Report> reports;
    // Counts deliveries, not sends: change messages that are sent close together can arrive as
    // one.
    int changeMessages = 0;
};

class QorBpmEditorTest : public PanelFixture
{
public:
    void SetUp() override
    {
        // The base fixture comes first because the strip is built on its manager.
        PanelFixture::SetUp();
        // The strip asks this function for the time, so changing the field now is all it takes to
        // let time pass.
        strip = std::make_unique<QorBpmEditor> (*manager, [this] { return now; });
        strip->createComponents();
        strip->setSize (200, QorBpmEditor::getPreferredHeight());
        strip->addListener (&listener);
        strip->addChangeListener (&listener);
    }

    void TearDown() override
    {
        // The strip goes before the base fixture is torn down, because it was built on that
        // fixture's manager.
        strip.reset();
        PanelFixture::TearDown();
    }

    /** The owner's push of the device's values. */
    void push (int mode, int bpm)
    {
        strip->setSyncMode (mode, false);
        strip->setBpmValue (bpm);
        // Flushing has to come before the clearing. A change message still waiting from these two
        // setters would otherwise arrive later and be counted against the test.
        flushMessages();
        listener.reports.clear();
        listener.changeMessages = 0;
    }

    void typeTempo (const juce::String& text)
    {
        // The synchronous notification makes the strip handle the text before this call returns,
        // as it would when a user commits an entry.
        strip->getTempoLabel().setText (text, juce::sendNotificationSync);
    }

    // In milliseconds; it stands still unless a test advances it.
    double now = 100000.0;
    BpmRecordingListener listener;
    std::unique_ptr<QorBpmEditor> strip;
};
} // namespace

TEST_F (QorBpmEditorTest, TypedTempoIsLimitedToTheRange)
{
    struct Case
    {
        juce::String typed;
        juce::String shown;
        std::optional<int> reported;
    };
    const int before = 100;
    // A number outside the range is moved to the nearer limit and reported. 0 and empty text bring
    // back the former 100 without a report, and typing the 100 already shown is no change.
    const Case cases[] = {
        { "25", juce::String (QorBpmEditor::minBpm), QorBpmEditor::minBpm },
        { "321", juce::String (QorBpmEditor::maxBpm), QorBpmEditor::maxBpm },
        { "999", juce::String (QorBpmEditor::maxBpm), QorBpmEditor::maxBpm },
        { "0", juce::String (before), std::nullopt },
        { "", juce::String (before), std::nullopt },
        { "100", juce::String (before), std::nullopt },
        { "30", "30", 30 },
        { "320", "320", 320 },
        { "142", "142", 142 },
    };

    for (const auto& c : cases)
    {
        // Each case starts again from mode 1 and 100 bpm, so the limit reached by one entry is not
        // the starting value of the next.
        push (1, before);
        typeTempo (c.typed);
        flushMessages();

        EXPECT_EQ (strip->getTempoLabel().getText(), c.shown) << "typed \"" << c.typed << "\"";
        const std::vector<Report> expected = c.reported ? std::vector<Report> { { 1, *c.reported } }
                                                        : std::vector<Report> {};
        EXPECT_EQ (listener.reports, expected) << "typed \"" << c.typed << "\"";
        EXPECT_EQ (listener.changeMessages, c.reported ? 1 : 0) << "typed \"" << c.typed << "\"";
        EXPECT_EQ (strip->getBpmValue(), c.reported.value_or (before));
    }
}

TEST_F (QorBpmEditorTest, TheTempoEditorTakesThreeDigitsOnly)
{
    // The label's text editor takes the keyboard focus when it opens, which needs a component that
    // is on the desktop and visible.
    strip->addToDesktop (0);
    strip->setVisible (true);
    push (1, 100);

    struct Case
    {
        juce::String keys;
        juce::String result;
    };
    // Characters other than digits are dropped one by one, so "2.5" becomes 25 and is not read as
    // a fraction. "1234" stops after three digits.
    const Case cases[] = { { "1234", "123" }, { "9a8", "98" }, { "x", "" }, { "2.5", "25" } };

    for (const auto& c : cases)
    {
        auto& label = strip->getTempoLabel();
        label.showEditor();
        auto* editor = label.getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        // The editor opens with "100" in it. Selecting that text lets the insertion replace it;
        // otherwise the three-digit limit would leave no room.
        editor->selectAll();
        editor->insertTextAtCaret (c.keys);
        EXPECT_EQ (editor->getText(), c.result) << c.keys;
        // Passing true discards the typed text, so the label keeps 100 for the next case.
        label.hideEditor (true);
    }

    strip->removeFromDesktop();
}

TEST_F (QorBpmEditorTest, SuppressedNotificationsReportNothing)
{
    push (1, 100);
    // Set after push(), so it covers the typed entry alone. The new tempo is still stored; both
    // channels just stay quiet.
    strip->notificationsSuppressed = true;
    typeTempo ("150");
    flushMessages();

    EXPECT_EQ (strip->getBpmValue(), 150);
    EXPECT_TRUE (listener.reports.empty());
    EXPECT_EQ (listener.changeMessages, 0);
}

TEST_F (QorBpmEditorTest, PushedValuesAreClampedAndSilent)
{
    const std::pair<int, int> cases[] = { { 10, QorBpmEditor::minBpm }, { 500, QorBpmEditor::maxBpm }, { 77, 77 } };

    for (auto [pushed, stored] : cases)
    {
        // Calls the setters directly instead of using push(), which would clear the very records
        // that are checked after the loop.
        strip->setSyncMode (1, false);
        strip->setBpmValue (pushed);
        flushMessages();
        EXPECT_EQ (strip->getBpmValue(), stored);
        EXPECT_EQ (strip->getTempoLabel().getText(), juce::String (stored));
    }

    EXPECT_TRUE (listener.reports.empty());
    EXPECT_EQ (listener.changeMessages, 0);
}

TEST_F (QorBpmEditorTest, ModeChoiceReportsOnlyAChange)
{
    push (0, 100);
    auto& sync = strip->getSyncButton();

    sync.chooseIndex (0); // the current mode
    flushMessages();
    EXPECT_TRUE (listener.reports.empty());

    sync.chooseIndex (1);
    flushMessages();
    // A change of mode reports the tempo along with it, although the tempo itself stayed at 100.
    EXPECT_EQ (listener.reports, (std::vector<Report> { { 1, 100 } }));
    EXPECT_EQ (strip->getSyncMode(), 1);

    sync.chooseIndex (0);
    flushMessages();
    EXPECT_EQ (listener.reports, (std::vector<Report> { { 1, 100 }, { 0, 100 } }));
}

TEST_F (QorBpmEditorTest, ModeMenuListsTheModesWithTheCurrentTicked)
{
    push (1, 100);
    auto& sync = strip->getSyncButton();
    const auto menu = sync.buildMenu();

    std::vector<std::pair<int, bool>> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().itemID, it.getItem().isTicked });

    // Item IDs are the mode index plus one, because a popup menu returns 0 when nothing is chosen.
    // Mode 1 therefore ticks item 2.
    EXPECT_EQ (items, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, true } }));

    // Of the mode buttons, just the one for the current mode is visible.
    for (int i = 0; i < sync.getNumModes(); ++i)
        EXPECT_EQ (sync.getButton (i)->isVisible(), i == 1);
}

TEST_F (QorBpmEditorTest, FixedModeShowsTheTapButtonAndCentresThePair)
{
    for (auto width : { 120, 200, 311 })
    {
        strip->setSize (width, QorBpmEditor::getPreferredHeight());

        push (1, 100);
        auto label = strip->getTempoLabel().getBounds();
        auto tap = strip->getTapButton().getBounds();
        const auto gap = QorBaseEditor::getPanelGap();
        // The usable width begins two gaps in from each edge. With a gap of 5 and a width of 200
        // it runs from 10 to 190.
        const auto innerLeft = 2 * gap, innerRight = width - 2 * gap;

        EXPECT_TRUE (strip->getTapButton().isVisible());
        EXPECT_TRUE (strip->getTempoLabel().isEnabled());
        EXPECT_EQ (tap.getX(), label.getRight() + 1);
        EXPECT_EQ (tap.getWidth(), QorBaseEditor::getBarHeight());
        // Compares the free space left of the label with that right of the tap button. One pixel
        // of difference is allowed, since an odd remainder cannot be split evenly.
        EXPECT_LE (std::abs ((label.getX() - innerLeft) - (innerRight - tap.getRight())), 1) << width;

        // In mode 0 the tap button is hidden and the label is centred by itself, so its bounds
        // must be read again.
        push (0, 100);
        label = strip->getTempoLabel().getBounds();
        EXPECT_FALSE (strip->getTapButton().isVisible());
        EXPECT_FALSE (strip->getTempoLabel().isEnabled());
        EXPECT_LE (std::abs ((label.getX() - innerLeft) - (innerRight - label.getRight())), 1) << width;
    }
}

TEST_F (QorBpmEditorTest, TappedTempo)
{
    struct Case
    {
        const char* name;
        int startBpm;
        std::vector<double> gapsMs; // before every tap; the first follows a long silence
        std::vector<Report> reports;
    };
    // About 2070 ms, longer than a beat at 29 bpm. It keeps the first tap of a case from joining
    // the taps of the case before.
    const double silence = 60000.0 / 29.0 + 1.0;
    const int tapped = juce::roundToInt (60000.0 / 500.0);
    // Taps 500 ms apart mean 60000 / 500 = 120 bpm. Taps 150 ms apart would mean 400 bpm, which is
    // over the limit and dropped, not clamped. Further taps at the tempo already set give no
    // second report.
    const Case cases[] = {
        { "five taps at 500 ms", 100, { silence, 500, 500, 500, 500 }, { { 1, tapped } } },
        { "already at that tempo", tapped, { silence, 500, 500, 500, 500 }, {} },
        { "a single tap after silence", 100, { silence }, {} },
        { "taps faster than the limit", 100, { silence, 150, 150, 150, 150, 150 }, {} },
        { "a sixth tap at the same tempo", 100, { silence, 500, 500, 500, 500, 500 }, { { 1, tapped } } },
    };

    for (const auto& c : cases)
    {
        push (1, c.startBpm);

        for (auto gap : c.gapsMs)
        {
            // The clock moves before the click, and the flush follows it, because triggerClick
            // only posts the click. Each tap is thus handled at its own time.
            now += gap;
            strip->getTapButton().triggerClick();
            flushMessages();
        }

        EXPECT_EQ (listener.reports, c.reports) << c.name;
        const auto expectedBpm = c.reports.empty() ? c.startBpm : c.reports.back().bpm;
        EXPECT_EQ (strip->getBpmValue(), expectedBpm) << c.name;
        EXPECT_EQ (strip->getTempoLabel().getText(), juce::String (expectedBpm)) << c.name;
    }
}

TEST_F (QorBpmEditorTest, TitleAndPreferredSize)
{
    EXPECT_EQ (strip->getTitleLabel().getText(), strip->getEditorTitle() + ":");
    // Both start as true, so the false found below must have been written by the call.
    bool self = true, children = true;
    strip->getTitleLabel().getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self) << "right clicks on the title reach the strip";
    EXPECT_GT (strip->getPreferredWidth(), (3 * QorBaseEditor::getBarHeight()) / 2);
    EXPECT_EQ (QorBpmEditor::getPreferredHeight(), QorBaseEditor::getStripHeight());
}
} // namespace qor::test

namespace qor::test
{
TEST_F (QorBpmEditorTest, TempoCursorIsTheTextCursorOnlyWhileEditable)
{
    struct Case
    {
        int mode;
        bool stripEnabled;
        bool textCursor;
    };
    // The text cursor needs both conditions: mode 1, where the tempo can be typed, and an enabled
    // strip.
    const Case cases[] = { { 1, true, true }, { 0, true, false }, { 1, false, false } };

    for (const auto& c : cases)
    {
        push (c.mode, 100);
        strip->setEnabled (c.stripEnabled);
        EXPECT_EQ (strip->getTempoLabel().getMouseCursor() == juce::MouseCursor (juce::MouseCursor::IBeamCursor),
                   c.textCursor)
            << "mode " << c.mode << " enabled " << c.stripEnabled;
        // Enabled again so that the next case's push works on the same kind of strip as the first.
        strip->setEnabled (true);
    }
}
} // namespace qor::test

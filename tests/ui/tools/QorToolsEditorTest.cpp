/*
 * Drives the QorToolsEditor base class through a counting subclass: layout, started state, keys,
 * tooltips, mute reports, painting and keyboard focus. Setting the state calls the page's hook at
 * once, while listener notifications, button clicks, key-mapping changes and mute reports arrive
 * through the message loop, so tests pump it before checking those. The fixture sets up the
 * application, the look and feel and one registered command, and empties the message queue before
 * the application is destroyed.
 */
#include "ui/tools/QorToolsEditor.h"

#include "common/app/AppBase.h"
#include "common/audio/DeviceCallbackChain.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "ui/tools/QorPaintHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor
{
namespace
{
using test::LookAndFeelKind;

// The fixture registers this command without a key, so tooltips start bare and gain a suffix when
// a test maps one.
constexpr juce::CommandID toggleCommand = 0x7401;

/** A page that counts what the base asks of it and reports its command's keys. */
class CountingPage : public QorToolsEditor
{
public:
    explicit CountingPage (bool recording = false, Services services = {}) : QorToolsEditor (std::move (services), recording) {}

    void outputMuteChanged (bool muted) override { muteReports.push_back (muted); }
    std::vector<bool> muteReports;

    juce::String getTitle() const override { return "Counting"; }
    // The text is looked up at each call, so a changed key mapping shows as soon as the base asks
    // again.
    juce::String getShortcutText() const override
    {
        auto* app = cmn::AppBase::getInstance();
        return app != nullptr ? app->getCommandKeysText (toggleCommand) : juce::String();
    }
    // The click hooks just count and leave the started state alone, so a test decides for itself
    // when the state changes.
    void startClicked() override { ++starts; }
    void stopClicked() override { ++stops; }
    void rewindKeyPressed() override { ++rewinds; }
    void fastForwardKeyPressed() override { ++forwards; }
    void startedStateChanged() override { ++stateHooks; }
    // The rectangles are what remains after the base has placed its own controls, copied as
    // received so that tests can compare them.
    void layoutBody (juce::Rectangle<int>& headerRest, juce::Rectangle<int>& levelRest, juce::Rectangle<int>& body) override
    {
        lastHeaderRest = headerRest;
        lastLevelRest = levelRest;
        lastBody = body;
        ++layouts;
    }

    struct Metrics
    {
        int row, button, tall, marginX, marginY, corner, wide;
    };
    // The values are matched to Metrics by position and are all ints, so swapping two would
    // compile and mislead the tests.
    Metrics metrics() const { return { rowHeight, buttonSize, tallRow, innerMarginX, innerMarginY, cornerSize, wideButton }; }

    int starts = 0, stops = 0, rewinds = 0, forwards = 0, stateHooks = 0, layouts = 0;
    juce::Rectangle<int> lastHeaderRest, lastLevelRest, lastBody;
};

struct CountingListener : QorToolsEditor::Listener
{
    void toolsEditorStateChanged (QorToolsEditor* page) override
    {
        ++calls;
        lastPage = page;
    }
    int calls = 0;
    QorToolsEditor* lastPage = nullptr;
};

/** Delivers everything posted so far: a marker posted last has run once it is seen. */
void flushPosted()
{
    bool seen = false;
    juce::MessageManager::callAsync ([&seen] { seen = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return seen; }));
}

class ToolsEditorTest : public test::LookAndFeelTest
{
public:
    void SetUp() override
    {
        app = test::TestApp::create();
        lf = &makeDefault (LookAndFeelKind::Product);
        juce::ApplicationCommandInfo info (toggleCommand);
        info.setInfo ("Toggle", "Toggles the tool", "Tools", 0);
        app->getCommandManager().registerCommand (info);
    }

    void TearDown() override
    {
        // Steps still in the queue may need the application, so they are run while it exists.
        flushPosted();
        app.reset();
    }

    // The wider of the two captions sets the column, so it keeps its width when Start and Stop
    // swap. Rounding up leaves room for the last part of a pixel.
    int widestHeaderText (const juce::Font& font) const
    {
        return juce::jmax ((int) std::ceil (font.getStringWidthFloat ("Start")),
                           (int) std::ceil (font.getStringWidthFloat ("Stop")));
    }

    std::unique_ptr<test::TestApp> app;
    cmn::BaseLookAndFeel* lf = nullptr;
};

//==============================================================================
TEST_F (ToolsEditorTest, MetricsAtTheDefaultUnit)
{
    ASSERT_EQ (lf->unitHeight, 16);
    CountingPage page;
    page.setSize (800, 120);
    const auto m = page.metrics();
    EXPECT_EQ (m.row, 19);
    EXPECT_EQ (m.button, 28);
    EXPECT_EQ (m.tall, 27);
    EXPECT_EQ (m.marginX, 7);
    EXPECT_EQ (m.marginY, 7);
    EXPECT_EQ (m.corner, 5);
    EXPECT_EQ (m.wide, 37);
}

TEST_F (ToolsEditorTest, LayoutCutsHeaderAndLevelColumnsAndHandsTheRestToThePage)
{
    CountingPage page;
    page.setSize (800, 120);

    const auto side = (int) std::nearbyint (0.75f * (float) lf->unitWidth);
    // 0.1 * 16 is 1.6, which rounds to 2, so in a page 120 high the panels are 116 high.
    const auto top = (int) std::nearbyint (0.1f * 16.0f);
    const auto b = 28;
    const auto header = page.getHeaderPanel();
    // The caption, or the button if that is wider, gets one button width of extra space in all on
    // either side; the column is then at least 3 * 28 = 84 wide.
    EXPECT_EQ (header, juce::Rectangle<int> (side, top, b + juce::jmax (b, widestHeaderText (lf->baseFont)) + b, 120 - 2 * top));

    const auto level = page.getLevelPanel();
    EXPECT_EQ (level, juce::Rectangle<int> (header.getRight(), top, (int) std::nearbyint (8.0f * (float) lf->unitWidth), header.getHeight()));

    const auto inner = header.reduced (7);
    EXPECT_EQ (page.getStartLabel().getBounds(), inner.withHeight (19));
    // Both captions, and both buttons, share one place because at most one of each pair is visible
    // at a time.
    EXPECT_EQ (page.getStopLabel().getBounds(), inner.withHeight (19));
    const auto button = page.getStartButton().getBounds();
    EXPECT_EQ (button, juce::Rectangle<int> (inner.getX() + (inner.getWidth() - b) / 2, inner.getY() + 19, b, b));
    EXPECT_EQ (page.getStopButton().getBounds(), button);
    // The panel height of 116 less two margins of 7 is 102; the caption's 19 and the button's 28
    // then leave 55 for the page.
    EXPECT_EQ (page.lastHeaderRest, juce::Rectangle<int> (inner.getX(), inner.getY() + 19 + b, inner.getWidth(), inner.getHeight() - 19 - b));

    const auto levelInner = level.reduced (7);
    EXPECT_EQ (page.getLevelLabel().getBounds(), levelInner.withHeight (19));
    EXPECT_EQ (page.lastLevelRest, levelInner.withTrimmedTop (19));
    EXPECT_EQ (page.lastBody, juce::Rectangle<int> (level.getRight(), top, 800 - side - level.getRight(), header.getHeight()));
}

TEST_F (ToolsEditorTest, APageNarrowerThanItsSideMarginsLaysOutEverythingWithZeroWidth)
{
    const auto side = (int) std::nearbyint (0.75f * (float) lf->unitWidth);
    CountingPage page;
    // One pixel less than the two margins would give a width of -1 without a limit, so each part
    // has to stop at 0.
    page.setSize (2 * side - 1, 120);
    for (juce::Component* c : { (juce::Component*) &page.getStartLabel(), (juce::Component*) &page.getStopLabel(),
                                (juce::Component*) &page.getStartButton(), (juce::Component*) &page.getStopButton(),
                                (juce::Component*) &page.getLevelLabel() })
        EXPECT_EQ (c->getWidth(), 0) << c->getName();
    EXPECT_EQ (page.getHeaderPanel().getWidth(), 0);
    EXPECT_EQ (page.getLevelPanel().getWidth(), 0);
    EXPECT_EQ (page.lastBody.getWidth(), 0);
    EXPECT_EQ (page.lastHeaderRest.getWidth(), 0);
    EXPECT_EQ (page.lastLevelRest.getWidth(), 0);
}

TEST_F (ToolsEditorTest, HeaderColumnFollowsTheFontOfANewLookAndFeel)
{
    CountingPage page;
    page.setSize (900, 120);
    const auto before = page.getHeaderPanel().getWidth();

    auto big = test::makeLookAndFeel (LookAndFeelKind::Product);
    big->baseFont = juce::Font (60.0f);
    page.setLookAndFeel (big.get());
    const auto b = page.metrics().button;
    EXPECT_EQ (page.getHeaderPanel().getWidth(), b + juce::jmax (b, widestHeaderText (big->baseFont)) + b);
    EXPECT_GT (page.getHeaderPanel().getWidth(), before);
    // big is declared after page and so destroyed before it, which means the page has to let go of
    // it first. Doing so also shows that the old width comes back.
    page.setLookAndFeel (nullptr);
    EXPECT_EQ (page.getHeaderPanel().getWidth(), before);
}

//==============================================================================
TEST_F (ToolsEditorTest, StartControlsStayHiddenUntilTheStateIsForced)
{
    CountingPage page;
    // A new page shows neither button, as no state has been applied to the controls yet; the level
    // caption does not depend on the state.
    EXPECT_FALSE (page.getStartButton().isVisible());
    EXPECT_FALSE (page.getStopButton().isVisible());
    EXPECT_TRUE (page.getLevelLabel().isVisible());
    EXPECT_EQ (page.getLevelLabel().getText(), "Level");
    EXPECT_EQ (page.getStartLabel().getText(), "Start");
    EXPECT_EQ (page.getStopLabel().getText(), "Stop");
}

TEST_F (ToolsEditorTest, SettingTheSameStateTwicePostsOneNotification)
{
    CountingPage page;
    CountingListener listener;
    page.addListener (&listener);

    page.setStarted (true);
    page.setStarted (true);
    EXPECT_TRUE (page.isStarted());
    // The hook ran once, inside setStarted; the second call with the same value adds neither a
    // hook call nor a notification.
    EXPECT_EQ (page.stateHooks, 1);
    EXPECT_EQ (listener.calls, 0); // delivered later, on the message loop
    flushPosted();
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.lastPage, &page);
    EXPECT_TRUE (page.getStopButton().isVisible());
    EXPECT_TRUE (page.getStopLabel().isVisible());
    EXPECT_FALSE (page.getStartButton().isVisible());
    EXPECT_FALSE (page.getStartLabel().isVisible());

    page.setStarted (false);
    flushPosted();
    EXPECT_EQ (listener.calls, 2);
    EXPECT_TRUE (page.getStartButton().isVisible());
    EXPECT_FALSE (page.getStopButton().isVisible());
    page.removeListener (&listener);
}

TEST_F (ToolsEditorTest, ForcingTheCurrentStateStillSwitchesTheControlsAndNotifiesOnce)
{
    CountingPage page;
    CountingListener first, second;
    page.addListener (&first);
    page.addListener (&second);

    // setStarted would skip an unchanged value. Forcing applies it anyway, which is how a new page
    // gets its first visible button.
    page.forceStartedState (false);
    EXPECT_FALSE (page.isStarted());
    EXPECT_EQ (page.stateHooks, 1);
    EXPECT_TRUE (page.getStartButton().isVisible());
    EXPECT_TRUE (page.getStartLabel().isVisible());
    EXPECT_FALSE (page.getStopButton().isVisible());
    flushPosted();
    EXPECT_EQ (first.calls, 1);
    EXPECT_EQ (second.calls, 1);
    page.removeListener (&first);
    page.removeListener (&second);
}

TEST_F (ToolsEditorTest, ANotificationPostedJustBeforeThePageGoesReachesNobody)
{
    CountingListener listener;
    {
        CountingPage page;
        page.addListener (&listener);
        // The notification is still waiting when the page is destroyed at the end of this block,
        // with the listener still registered. Running the queue afterwards must neither call the
        // listener nor touch the page.
        page.setStarted (true);
    }
    flushPosted();
    EXPECT_EQ (listener.calls, 0);
}

//==============================================================================
struct KeyCase
{
    const char* name;
    int keyCode;
    bool started;
    // Whether keyPressed claims the key, which is separate from calling a hook: fast forward and
    // rewind call theirs but return false, so the key can go on to other handlers.
    bool handled;
    int starts, stops, forwards, rewinds;
};

class ToolsEditorKeyTest : public ToolsEditorTest,
                           public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P (ToolsEditorKeyTest, TransportKeysDriveThePage)
{
    const auto& c = GetParam();
    CountingPage page;
    // Sets the state without going through the click hooks, so the start and stop counts are still
    // 0 when the key arrives.
    page.forceStartedState (c.started);
    EXPECT_EQ (page.keyPressed (juce::KeyPress (c.keyCode)), c.handled);
    EXPECT_EQ (page.starts, c.starts);
    EXPECT_EQ (page.stops, c.stops);
    EXPECT_EQ (page.forwards, c.forwards);
    EXPECT_EQ (page.rewinds, c.rewinds);
}

// The row's name becomes part of the test's name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (
    Keys, ToolsEditorKeyTest,
    ::testing::Values (KeyCase { "SpaceStopped", juce::KeyPress::spaceKey, false, true, 1, 0, 0, 0 },
                       KeyCase { "SpaceStarted", juce::KeyPress::spaceKey, true, true, 0, 1, 0, 0 },
                       KeyCase { "PlayStopped", juce::KeyPress::playKey, false, true, 1, 0, 0, 0 },
                       KeyCase { "PlayStarted", juce::KeyPress::playKey, true, true, 0, 1, 0, 0 },
                       KeyCase { "StopStopped", juce::KeyPress::stopKey, false, false, 0, 0, 0, 0 },
                       KeyCase { "StopStarted", juce::KeyPress::stopKey, true, true, 0, 1, 0, 0 },
                       KeyCase { "FastForward", juce::KeyPress::fastForwardKey, true, false, 0, 0, 1, 0 },
                       KeyCase { "Rewind", juce::KeyPress::rewindKey, false, false, 0, 0, 0, 1 },
                       KeyCase { "Return", juce::KeyPress::returnKey, false, false, 0, 0, 0, 0 },
                       KeyCase { "LetterS", 's', true, false, 0, 0, 0, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (ToolsEditorTest, ClickingTheButtonsCallsTheirHooks)
{
    CountingPage page;
    page.forceStartedState (false);
    // triggerClick delivers the click through the message loop, so each count is waited for.
    page.getStartButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.starts == 1; }));
    // The Stop button is still hidden, because startClicked just counts; the click must reach its
    // hook regardless.
    page.getStopButton().triggerClick();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.stops == 1; }));
    EXPECT_EQ (page.starts, 1);
}

//==============================================================================
struct TooltipCase
{
    bool recording;
    const char* start;
    const char* stop;
};

class ToolsEditorTooltipTest : public ToolsEditorTest,
                               public ::testing::WithParamInterface<TooltipCase>
{
};

TEST_P (ToolsEditorTooltipTest, TooltipsCarryTheCommandKeysAndFollowRemapping)
{
    const auto& c = GetParam();
    CountingPage page (c.recording);
    page.forceStartedState (false);
    page.updateButtonTooltips();
    const juce::String start (c.start), stop (c.stop);
    EXPECT_EQ (page.getStartButton().getTooltip(), start);
    EXPECT_EQ (page.getStopButton().getTooltip(), stop);

    auto* mappings = app->getCommandManager().getKeyMappings();
    ASSERT_NE (mappings, nullptr);
    const juce::KeyPress first ('t', juce::ModifierKeys::ctrlModifier, 0);
    mappings->addKeyPress (toggleCommand, first);
    const auto withFirst = start + " [" + first.getTextDescription() + "]";
    // Mapping changes are announced through the message loop, so the new text is waited for. The
    // Stop tooltip is checked straight after, as both have to change in the same update.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.getStartButton().getTooltip() == withFirst; }));
    EXPECT_EQ (page.getStopButton().getTooltip(), stop + " [" + first.getTextDescription() + "]");

    const juce::KeyPress second (juce::KeyPress::F5Key);
    mappings->removeKeyPress (first);
    mappings->addKeyPress (toggleCommand, second);
    const auto withSecond = start + " [" + second.getTextDescription() + "]";
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.getStartButton().getTooltip() == withSecond; }));

    // With no key left the brackets must go too, not stay empty.
    mappings->removeKeyPress (second);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.getStartButton().getTooltip() == start; }));
    EXPECT_EQ (page.getStopButton().getTooltip(), stop);
}

INSTANTIATE_TEST_SUITE_P (Tools, ToolsEditorTooltipTest,
                          ::testing::Values (TooltipCase { false, "Start playback", "Stop playback" },
                                             TooltipCase { true, "Start recording", "Stop recording" }));

//==============================================================================
TEST_F (ToolsEditorTest, ThePageHearsTheTransportWhileItLives)
{
    // The manager, chain and transport are declared before the pages, so they are still there when
    // the pages are destroyed.
    juce::AudioDeviceManager audio;
    cmn::DeviceCallbackChain chain (audio);
    auto transport = std::make_shared<QorTransport> (chain);

    CountingPage staying (false, { transport, nullptr, &audio });
    auto leaving = std::make_unique<CountingPage> (true, QorToolsEditor::Services { transport, nullptr, &audio });

    ASSERT_TRUE (transport->isOutputMuted()); // a transport starts muted
    transport->setOutputMute (false, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return staying.muteReports.size() == 1 && leaving->muteReports.size() == 1; }));

    // A page that stayed registered would be called after its destruction by the next mute change.
    leaving.reset(); // leaves the transport's listeners
    transport->setOutputMute (true, true);
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return staying.muteReports.size() == 2; }));
    EXPECT_EQ (staying.muteReports, (std::vector<bool> { false, true }));
}

//==============================================================================
TEST_F (ToolsEditorTest, PaintFillsThePanelColourAndMarksTheHeaderAndLevelPanels)
{
    // A plain white mark replaces the shared image, so the expected pixel can be worked out from
    // the panel colour. The lambda is called on the spot, so the holder gets the image and not the
    // function.
    getSharedImageHolder (QorSharedImage::CornerMarks).set ([]
    {
        juce::Image white (juce::Image::ARGB, 20, 20, false);
        white.clear (white.getBounds(), juce::Colours::white);
        return white;
    }());

    CountingPage page;
    page.setSize (600, 100);
    // At scale 1 a pixel in the snapshot has the same coordinates as in the page.
    const auto canvas = page.createComponentSnapshot (page.getLocalBounds(), true, 1.0f);
    const auto panel = lf->panelColour;
    // 0xe6 is 230 of 255, about 90 percent opacity, so a tenth of the panel colour shows through.
    const auto mark = panel.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) 0xe6));

    const auto body = page.lastBody;
    EXPECT_EQ (canvas.getPixelAt (body.getCentreX(), body.getCentreY()), panel);
    for (const auto& r : { page.getHeaderPanel(), page.getLevelPanel() })
    {
        const auto p = canvas.getPixelAt (r.getX() + 15, r.getY() + 13);
        EXPECT_NEAR (p.getRed(), mark.getRed(), 2) << r.toString();
        EXPECT_NEAR (p.getGreen(), mark.getGreen(), 2) << r.toString();
        EXPECT_NEAR (p.getBlue(), mark.getBlue(), 2) << r.toString();
    }
    // The holder is shared beyond this test, so the white image must not remain in it.
    getSharedImageHolder (QorSharedImage::CornerMarks).release();
}

TEST_F (ToolsEditorTest, ThePageTakesKeyboardFocusAndItsButtonsDoNot)
{
    CountingPage page;
    page.setSize (600, 100);
    page.forceStartedState (false);
    // Keyboard focus needs a native window, and the window may get it a little later, so the test
    // waits for it.
    page.addToDesktop (0);
    page.setVisible (true);
    page.grabKeyboardFocus();
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return page.hasKeyboardFocus (false); }));
    // If a button took the focus, key presses would go to it before the page could treat them as
    // transport keys.
    page.getStartButton().grabKeyboardFocus();
    EXPECT_FALSE (page.getStartButton().hasKeyboardFocus (false));
    page.removeFromDesktop();
}
} // namespace
} // namespace qor

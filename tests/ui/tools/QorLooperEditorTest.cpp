// The loop station page laid out and painted on a transport whose looper restored its layers,
// and its time readout.
#include "common/app/TestControlNames.h"
#include "common/meters/GainLevelMeter.h"
#include "common/ui/widgets/AppLabel.h"
#include "common/ui/widgets/SvgDrawableButton.h"
#include "tests/ui/tools/LooperPageFixture.h"
#include "ui/tools/QorLayerComp.h"
#include "ui/tools/QorLooperIndicator.h"
#include "ui/tools/QorPaintHelpers.h"

#include <cmath>
#include <functional>

namespace qor
{
namespace
{
using test::LooperPageTest;

// Checks the page's time readout, layout and painting against numbers worked out here from the
// look-and-feel's metrics. Layers are stored before the page is built, so that its looper has
// restored them by the time the page lays itself out. The expected geometry is computed from the
// page's bounds and compared with what the page reports, while the painting tests render to an
// image and sample single pixels. Tests that prepare the looper make the transport themselves
// before they build. Layout values are rounded to the nearest integer, with halves going to the
// even one: 2.5 gives 2.
int roundedLayout (float value)
{
    return (int) std::nearbyintf (value);
}

//==============================================================================
TEST (LooperIndicator, ShowsMinutesAndSecondsWithinTheHour)
{
    // Components and asynchronous updates need JUCE's message manager. It is declared before the
    // readout and so is destroyed after it.
    juce::ScopedJuceInitialiser_GUI gui;
    QorLooperIndicator readout;
    // The start value -1 differs from 0, so a first setSeconds (0) still counts as a change
    // although the digits already read 00:00.
    EXPECT_EQ (readout.getSeconds(), -1);
    EXPECT_EQ (readout.getTooltip(), "mm : ss");
    EXPECT_EQ (readout.getDigits(), (std::vector<int> { 0, 0, 0, 0 }));

    // The digits are two for minutes and two for seconds, and whole hours drop out. 4321 s is 3600
    // + 721, and 721 s is 12 minutes and 1 second, so 12:01 shows. 3600 s shows 00:00 again.
    const struct
    {
        int seconds;
        std::vector<int> digits;
    } cases[] = { { 0, { 0, 0, 0, 0 } },     { 59, { 0, 0, 5, 9 } },   { 60, { 0, 1, 0, 0 } },
                  { 3599, { 5, 9, 5, 9 } }, { 3600, { 0, 0, 0, 0 } }, { 4321, { 1, 2, 0, 1 } } };
    for (const auto& c : cases)
    {
        readout.setSeconds (c.seconds);
        EXPECT_EQ (readout.getDigits(), c.digits) << c.seconds;
        // The full value is kept, 4321 and not 721; only the digits wrap at the hour.
        EXPECT_EQ (readout.getSeconds(), c.seconds);
    }
}

TEST (LooperIndicator, TheSameValueRepaintsOnceAndANegativeOneIsKept)
{
    juce::ScopedJuceInitialiser_GUI gui;
    QorLooperIndicator readout;
    // Clears an update that construction may have left pending, so that the next check sees the
    // one caused by setSeconds.
    readout.handleUpdateNowIfNeeded();
    readout.setSeconds (75);
    EXPECT_TRUE (readout.isUpdatePending());
    readout.handleUpdateNowIfNeeded();
    // The pending update has just been handled, so a new one could only come from this call.
    readout.setSeconds (75);
    EXPECT_FALSE (readout.isUpdatePending()) << "nothing changed, nothing to draw";

    readout.setSeconds (-5);
    EXPECT_EQ (readout.getSeconds(), -5);
    // A negative value is stored as it is but shown as 00:00.
    EXPECT_EQ (readout.getDigits(), (std::vector<int> { 0, 0, 0, 0 }));
    EXPECT_TRUE (readout.isUpdatePending());
    readout.handleUpdateNowIfNeeded();
    // 0 after a negative value is a change: drawn.
    readout.setSeconds (0);
    // The digits are 00:00 both before and after, so the pending update shows that the values are
    // compared, -5 with 0, and not the digits.
    EXPECT_TRUE (readout.isUpdatePending());
    EXPECT_EQ (readout.getSeconds(), 0);
}

//==============================================================================
/** The layout the page must give at u = 16, worked out from the look-and-feel's metrics. */
struct ExpectedLayout
{
    ExpectedLayout (const cmn::BaseLookAndFeel& lf, juce::Rectangle<int> page)
    {
        const auto u = (float) lf.unitHeight, w = (float) lf.unitWidth;
        // At u = 16 the inner rounding takes 27.2 to 27, and 0.53 + 27 then rounds to 28. From
        // that follow M = 28 / 4 = 7, L = 19 from 19.2, and K = 4 * 28 / 3 = 37 in integer
        // division. Rounding once at the end could give another result at other sizes.
        B = roundedLayout (0.03333f * u + (float) roundedLayout (1.7f * u));
        M = B / 4;
        L = roundedLayout (1.2f * u);
        K = 4 * B / 3;
        // Starts from the button's side, so short captions never make the place narrower than the
        // button under them. Text widths are rounded up so that the last glyph is not cut.
        auto widest = B;
        for (const auto* text : { "Start", "Stop" })
            widest = juce::jmax (widest, (int) std::ceil (lf.baseFont.getStringWidthFloat (text)));
        T = widest + B;
        content = page.reduced (roundedLayout (0.75f * w), roundedLayout (0.1f * u));
        // The columns are cut from the left in a fixed order and the layers get what remains. Each
        // cut is limited to the width still there, so on a narrow page the later columns end at
        // width 0, not below it.
        auto rest = content;
        header = rest.removeFromLeft (juce::jmin (rest.getWidth(), 2 * B + T));
        level = rest.removeFromLeft (juce::jmin (rest.getWidth(), roundedLayout (10.0f * w)));
        autoStart = rest.removeFromLeft (juce::jmin (rest.getWidth(), roundedLayout (8.0f * w)));
        layers = rest;
        int widestSide = 0;
        for (const auto* text : { "Layers", "Export mix", "Delete all" })
            widestSide = juce::jmax (widestSide, (int) std::ceil (lf.baseFont.getStringWidthFloat (text)));
        // The widest side caption decides, kept within 80 and 160: a 60 pixel text still gives 80,
        // a 200 pixel text gives 160.
        S = juce::jmin (160, juce::jmax (80, widestSide));
        const auto inner = layers.reduced (M, M);
        // Negative when the panel is narrower than its side column. jmin (12, room) is then room
        // itself and the viewport's width becomes 0; otherwise 12 pixels stay free at its right.
        const auto room = inner.getWidth() - S;
        viewport = { inner.getX() + S, inner.getY(), room - juce::jmin (12, room), inner.getHeight() };
    }

    // B is the side of the square buttons, M the inner margin, L a caption's height and K a knob's
    // side. T is the header's width beyond two buttons, and S the width of the column beside the
    // layers' viewport.
    int B = 0, M = 0, L = 0, K = 0, T = 0, S = 0;
    juce::Rectangle<int> content, header, level, autoStart, layers, viewport;
};

TEST_F (LooperPageTest, ColumnsHeaderReadoutAndLevelFollowTheMetrics)
{
    // With layers present the play button shows, which the visibility checks below rely on.
    storeLayerCount (3);
    auto& p = build (1400, 220);
    // Built from the page's actual bounds, so the expected values follow the size the page really
    // has.
    const ExpectedLayout e (*lf, p.getLocalBounds());
    EXPECT_EQ (p.getTitle(), "Loop station");

    EXPECT_EQ (p.getHeaderPanel(), e.header);
    EXPECT_EQ (p.getLevelPanel(), e.level);
    EXPECT_EQ (p.getAutoStartPanel(), e.autoStart);
    EXPECT_EQ (p.getLayersPanel(), e.layers);

    // Captions over the record and stop buttons.
    const auto inner = e.header.reduced (e.M, e.M);
    EXPECT_EQ (p.getStartLabel().getBounds(), inner.withHeight (e.L).withWidth (inner.getWidth() / 2));
    // The width the two buttons leave free is split in four: one part left of the first, two
    // between them, one at the right. With 40 pixels free, q is 10 and the gaps are 10, 20 and 10.
    const auto q = (inner.getWidth() - 2 * e.B) / 4;
    const juce::Rectangle<int> record (inner.getX() + q, inner.getY() + e.L, e.B, e.B);
    EXPECT_EQ (p.getStartButton().getBounds(), record);
    EXPECT_EQ (p.getPlayButton().getBounds(), record);
    EXPECT_EQ (p.getStopButton().getBounds(), record.withX (record.getRight() + 2 * q));
    // Stopped with layers: the play button in the record button's place.
    EXPECT_FALSE (p.getStartButton().isVisible());
    EXPECT_TRUE (p.getPlayButton().isVisible());

    // The readout in the square under the buttons; the lamp, status line and progress round it.
    const auto top = inner.getY() + e.L + e.B + e.M;
    // The readout gets the largest square that fits under the buttons, limited by the panel's
    // width or by the height left.
    const auto side = juce::jmin (inner.getWidth(), inner.getBottom() - top);
    const auto digits = p.getTimeReadout().getDigitsBounds ({ inner.getX(), top, side, side });
    ASSERT_FALSE (digits.isEmpty());
    EXPECT_EQ (p.getDigitsArea(), digits);
    EXPECT_EQ (p.getTimeReadout().getBounds(), digits);
    // The lamp is 12 by 12, centred over the digits, and ends 29 pixels above them. That is 2
    // pixels above the top of the status line, which is 27 high and ends where the digits begin.
    EXPECT_EQ (p.getRecordLed().getBounds(), juce::Rectangle<int> (digits.getX() + (digits.getWidth() - 12) / 2,
                                                                  digits.getY() - 29 - 12, 12, 12));
    EXPECT_EQ (p.getStatusLineArea(), juce::Rectangle<int> (digits.getX(), digits.getY() - 27, digits.getWidth(), 27));
    EXPECT_EQ (p.getProgressBarArea(), juce::Rectangle<int> (digits.getX(), digits.getBottom(), digits.getWidth(), 6));

    // Level: the pan knob at the bottom, the input meter above it.
    auto levelRest = e.level.reduced (e.M, e.M);
    // The caption's row comes off first, so the meter starts below it and the knob is measured
    // from the same bottom edge.
    levelRest.removeFromTop (e.L);
    EXPECT_EQ (p.getPanKnob().getBounds(), juce::Rectangle<int> (levelRest.getX() + (levelRest.getWidth() - e.K) / 2,
                                                                 levelRest.getBottom() - e.K, e.K, e.K));
    auto* meter = p.getInputMeter();
    ASSERT_NE (meter, nullptr);
    const auto meterWidth = roundedLayout (1.2f * (float) e.K);
    // A third of the free width lies left of the meter and two thirds right of it, so it does not
    // sit in the centre. In height it takes what the knob and one margin leave.
    EXPECT_EQ (meter->getBounds(), juce::Rectangle<int> (levelRest.getX() + (levelRest.getWidth() - meterWidth) / 3, levelRest.getY(),
                                                         meterWidth, levelRest.getHeight() - e.K - e.M));
    EXPECT_TRUE (meter->isVisible());
    // Compares the watcher object itself: the meter must read the looper's own input level.
    EXPECT_EQ (meter->getLevelWatcher(), looper().getInputLevelWatcher().get());

    // Auto start, then the layers' side column and viewport.
    const auto columnX = e.autoStart.getX() + e.M, columnW = e.autoStart.getWidth() - 2 * e.M;
    // Running top edge of the column, moved down past each row: 38 for a caption, 24 for the
    // switch. The extra 8 is a gap above the first caption.
    auto y = e.autoStart.getY() + e.M + 8;
    EXPECT_EQ (p.getAutoStartCaption().getBounds(), juce::Rectangle<int> (columnX, y, columnW, 38));
    EXPECT_EQ (p.getAutoStartSwitch().getBounds(), juce::Rectangle<int> (columnX, y + 38, columnW, 24));
    y += 38 + 24 + e.M;
    EXPECT_EQ (p.getThresholdCaption().getBounds(), juce::Rectangle<int> (columnX, y, columnW, 38));
    y += 38;
    // In a low column the row is shorter than the knob. The knob keeps its size and is centred on
    // the row, so (knobRow - K) / 2 turns negative and moves it up: a row of 31 with K = 37 gives
    // -3.
    const auto knobRow = juce::jmin (e.K, e.autoStart.getBottom() - y);
    EXPECT_EQ (p.getThresholdKnob().getBounds(), juce::Rectangle<int> (columnX + (columnW - e.K) / 2, y + (knobRow - e.K) / 2, e.K, e.K));

    EXPECT_EQ (p.getSideColumnWidth(), e.S);
    EXPECT_EQ (p.getLayersViewport().getBounds(), e.viewport);
    const auto layersInner = e.layers.reduced (e.M, e.M);
    EXPECT_EQ (p.getLayersCaption().getBounds(), juce::Rectangle<int> (layersInner.getX(), layersInner.getY(), e.S, e.L));
    // One button height is left free between the "Layers" caption and the export button. The
    // export caption follows one margin below the button.
    EXPECT_EQ (p.getExportButton().getBounds(),
               juce::Rectangle<int> (layersInner.getX() + (e.S - e.B) / 2, layersInner.getY() + e.L + e.B, e.B, e.B));
    EXPECT_EQ (p.getExportCaption().getBounds(),
               juce::Rectangle<int> (layersInner.getX(), layersInner.getY() + e.L + 2 * e.B + e.M, e.S, e.L));
}

TEST_F (LooperPageTest, OneStripPerLayerInTheLoopersOrder)
{
    // The two flags after the colour are mute and solo: the second layer is muted, the third is
    // soloed and the first has neither.
    storeLayers ({ { "bass", "ff00ff00" }, { "chords", "ff2080ff", true }, { "lead", "ffff0000", false, true } });
    auto& p = build (1400, 220);
    const ExpectedLayout e (*lf, p.getLocalBounds());
    const auto& strips = p.getStrips();
    ASSERT_EQ (strips.size(), 3u);
    ASSERT_EQ (looper().getLayers().size(), 3u);
    for (size_t i = 0; i < strips.size(); ++i)
    {
        // Compares the layer objects, not their contents, so a strip must hold the looper's own
        // layer at the same index.
        EXPECT_EQ (strips[i]->getLayer(), looper().getLayers()[i]);
        // A strip is 101 wide with 8 between strips, which makes the step 109: the third starts at
        // 8 + 2 * 109 = 226. The 2 pixels above and the 2 below account for the 4 taken off the
        // height.
        EXPECT_EQ (strips[i]->getBounds(), juce::Rectangle<int> (8 + (int) i * 109, 2, 101, e.viewport.getHeight() - 4)) << i;
        EXPECT_TRUE (strips[i]->isVisible());
    }
    auto* holder = p.getLayersViewport().getViewedComponent();
    ASSERT_NE (holder, nullptr);
    // Three steps plus the first gap, 335 in all, so the same 8 pixels follow the last strip.
    EXPECT_EQ (holder->getWidth(), 8 + 3 * 109);
    EXPECT_EQ (QorLooperEditor::getStripWidth(), 101);
    // The strips show their layers' flags.
    EXPECT_TRUE (strips[1]->getMuteButton().getToggleState());
    EXPECT_TRUE (strips[2]->getSoloButton().getToggleState());
    EXPECT_FALSE (strips[0]->getMuteButton().getToggleState());

    // Their buttons are named for the end-to-end tests, counting from 1.
    EXPECT_EQ (cmn::TestControlNames::get (strips[0]->getMuteButton()), "looper layer 1 mute");
    EXPECT_EQ (cmn::TestControlNames::get (strips[2]->getSoloButton()), "looper layer 3 solo");
    EXPECT_EQ (cmn::TestControlNames::get (strips[1]->getRemoveButton()), "looper layer 2 remove");
}

TEST_F (LooperPageTest, MoreStripsThanFitScrollSideways)
{
    storeLayerCount (9);
    auto& p = build (900, 220);
    const ExpectedLayout e (*lf, p.getLocalBounds());
    // Guards the test's premise: the nine strips need 989 pixels. If they fitted, no scroll bar
    // would show and the height expected below would be wrong.
    ASSERT_LT (e.viewport.getWidth(), 8 + 9 * 109);
    const auto& strips = p.getStrips();
    ASSERT_EQ (strips.size(), 9u);
    // The scroll bar lies along the bottom of the viewport, so the strips give up its thickness
    // besides their usual 4 pixels.
    const auto height = e.viewport.getHeight() - p.getLayersViewport().getScrollBarThickness() - 4;
    for (size_t i = 0; i < strips.size(); ++i)
        EXPECT_EQ (strips[i]->getBounds(), juce::Rectangle<int> (8 + (int) i * 109, 2, 101, height)) << i;
    EXPECT_EQ (p.getLayersViewport().getViewedComponent()->getWidth(), 8 + 9 * 109);
    EXPECT_TRUE (p.getLayersViewport().getHorizontalScrollBar().isVisible());
}

TEST_F (LooperPageTest, WithoutLayersTheViewportShowsItsRoundedBackground)
{
    auto& p = build (1400, 220);
    EXPECT_TRUE (p.getStrips().empty());
    // A content width of 0 leaves nothing to scroll and nothing that would cover the background
    // sampled below.
    EXPECT_EQ (p.getLayersViewport().getViewedComponent()->getWidth(), 0);

    const auto image = render (p);
    const auto view = p.getLayersViewport().getBounds();
    // Two pixels tell the rounded shape: the centre has the viewport's own colour, while at the
    // corner the panel behind it shows through.
    EXPECT_EQ (image.getPixelAt (view.getCentreX(), view.getCentreY()), lf->altPanelColour);
    // Corner size 10: the very corner keeps the layers panel's colour.
    EXPECT_EQ (image.getPixelAt (view.getX(), view.getY()), lf->panelColour);
    // The auto-start column is filled with the panel colour below its knob.
    const auto column = p.getAutoStartPanel();
    EXPECT_EQ (image.getPixelAt (column.getCentreX(), column.getBottom() - 12), lf->panelColour);
}

TEST_F (LooperPageTest, ThePageAndItsControlsOnAnEmptyLooper)
{
    auto& p = build (1400, 220);
    // One row per caption. "Rhythm" is hidden because no rhythm runs, the last two because the
    // looper has no layers.
    const struct
    {
        juce::Label* label;
        const char* text;
        float alpha;
        bool visible;
    } captions[] = { { &p.getRhythmCaption(), "Rhythm", 0.5f, false },      { &p.getAutoStartCaption(), "Autostart", 0.75f, true },
                     { &p.getThresholdCaption(), "Threshold", 0.75f, true }, { &p.getLayersCaption(), "Layers", 1.0f, true },
                     // Export and delete show only while a layer exists.
                     { &p.getExportCaption(), "Export mix", 0.5f, false },   { &p.getDeleteCaption(), "Delete all", 0.5f, false } };
    for (const auto& c : captions)
    {
        EXPECT_EQ (c.label->getText(), c.text);
        EXPECT_NEAR (c.label->getAlpha(), c.alpha, 1.0f / 255.0f) << c.text; // kept as 8 bits
        EXPECT_EQ (c.label->isVisible(), c.visible) << c.text;
        EXPECT_EQ (c.label->getJustificationType(), juce::Justification::centred) << c.text;
        EXPECT_EQ (c.label->getFont(), lf->baseFont) << c.text;
        // Both start as true so that the check fails if the call does not set them. A caption that
        // took clicks would keep them from the page beneath.
        bool clicks = true, children = true;
        c.label->getInterceptsMouseClicks (clicks, children);
        EXPECT_FALSE (clicks || children) << c.text;
    }

    const struct
    {
        juce::Button* button;
        int resource;
        const char* tooltip;
    } buttons[] = { { &p.getPlayButton(), 1579, "Start looper playback" },
                    { &p.getExportButton(), 1578, "Export mix" },
                    { &p.getDeleteButton(), 1568, "Delete all" } };
    for (const auto& b : buttons)
    {
        // The cast to a reference throws if the button is of another type, which ends the test as
        // a failure instead of reading a wrong object.
        auto& svg = dynamic_cast<cmn::SvgDrawableButton&> (*b.button);
        EXPECT_EQ (svg.resourceIndex, b.resource);
        EXPECT_FLOAT_EQ (svg.imageOpacity, 0.85f);
        EXPECT_EQ (svg.getTooltip(), b.tooltip);
        // JUCE hands a key press to the focused component first, so a button that took the focus
        // on a click would come before the page.
        EXPECT_FALSE (svg.getWantsKeyboardFocus());
    }

    auto& knob = p.getThresholdKnob();
    EXPECT_EQ (knob.getMinimum(), 0.0);
    EXPECT_EQ (knob.getMaximum(), 100.0);
    EXPECT_EQ (knob.getInterval(), 1.0);
    EXPECT_TRUE (knob.isScrollWheelEnabled());
    EXPECT_EQ (knob.getTooltip(), "Auto start threshold");
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (p.getRecordLed().getTooltip(), "Auto start overdubbing");
    EXPECT_EQ (p.getAutoStartSwitch().getTooltip(), "Auto start overdubbing");

    // Neither switch toggles itself: the auto-start switch shows the looper's setting its click
    // inverted, the lamp the looper's state.
    p.getAutoStartSwitch().triggerClick();
    p.getRecordLed().triggerClick();
    deliverPosts();
    EXPECT_TRUE (looper().startOnSignal.load());
    EXPECT_TRUE (p.getAutoStartSwitch().getToggleState());
    // The looper is still stopped, so the lamp stays dark although it was clicked.
    EXPECT_FALSE (p.getRecordLed().getToggleState());
}

TEST_F (LooperPageTest, ConstructionShowsTheLoopersInputPanAndLevel)
{
    // Made here and not left to the build, because pan and level have to be in the looper before
    // the page reads them.
    transport = std::make_shared<QorTransport> (chain);
    looper().getInputStage().setPan (-0.25);
    looper().getInputStage().setLevelDb (-7.0);
    auto& p = build();
    // The knob shows the pan in percent: -0.25 becomes -25, and further down 50 becomes 0.5.
    EXPECT_DOUBLE_EQ (p.getPanKnob().getValue(), -25.0);
    ASSERT_NE (p.getInputMeter(), nullptr);
    EXPECT_NEAR (p.getInputMeter()->getGainSliderValueDB(), -7.0f, 0.01f);
    // Set without notification: the looper keeps exactly what it had.
    EXPECT_DOUBLE_EQ (looper().getInputStage().getPan(), -0.25);
    EXPECT_DOUBLE_EQ (looper().getInputStage().getLevelDb(), -7.0);

    // The input controls write the looper's input stage, limited.
    p.meterGainChanged (p.getInputMeter(), 20.0f);
    // The level is limited to -100 dB up to 12 dB: 20 ends at 12, and -150 ends at -100.
    EXPECT_DOUBLE_EQ (looper().getInputStage().getLevelDb(), 12.0);
    p.meterGainChanged (p.getInputMeter(), -150.0f);
    EXPECT_DOUBLE_EQ (looper().getInputStage().getLevelDb(), -100.0);
    p.getPanKnob().setValue (50.0, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ (looper().getInputStage().getPan(), 0.5);
    p.getThresholdKnob().setValue (100.0, juce::sendNotificationSync);
    // The ends of the knob's range: 100 * 0.0099 / 100 + 0.0001 = 0.01, and 0 leaves just the
    // 0.0001, so the threshold does not reach zero.
    EXPECT_FLOAT_EQ (looper().threshold.load(), 0.01f);
    p.getThresholdKnob().setValue (0.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (looper().threshold.load(), 0.0001f);
}

TEST_F (LooperPageTest, APageNarrowerThanItsHeaderLaysNothingOutNegative)
{
    auto& p = build (1400, 220);
    // Measured on a wide page, where the header has its full width, to find the size at which it
    // no longer fits.
    const ExpectedLayout wide (*lf, p.getLocalBounds());
    const auto sideMargin = roundedLayout (0.75f * (float) lf->unitWidth);
    // The first width leaves the content one pixel narrower than the header. 30 leaves little room
    // for anything, and 0 is paired with height 0 for a page without any area.
    for (const auto width : { wide.header.getWidth() + 2 * sideMargin - 1, 30, 0 })
    {
        p.setBounds (0, 0, width, width == 0 ? 0 : 220);
        const ExpectedLayout e (*lf, p.getLocalBounds());
        // The header takes all the content there is, which leaves the three columns after it with
        // nothing.
        EXPECT_EQ (p.getHeaderPanel().getWidth(), e.content.getWidth()) << width;
        EXPECT_EQ (p.getLevelPanel().getWidth(), 0) << width;
        EXPECT_EQ (p.getAutoStartPanel().getWidth(), 0) << width;
        EXPECT_EQ (p.getLayersPanel().getWidth(), 0) << width;
        // A std::function because the check calls itself for the children's children, which a
        // lambda held in auto cannot do by name.
        std::function<void (juce::Component&)> check = [&] (juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                EXPECT_GE (child->getWidth(), 0) << width;
                EXPECT_GE (child->getHeight(), 0) << width;
                check (*child);
            }
        };
        check (p);
        render (p); // paints without a fault
    }
}

TEST_F (LooperPageTest, TheProgressBarFollowsThePositionInTheLoop)
{
    // Before its first layout the page draws neither the status line nor the progress bar.
    transport = std::make_shared<QorTransport> (chain);
    {
        // The page never gets bounds here, so no layout has run. Its block ends before the
        // transport is released below.
        QorLooperEditor unlaid (QorToolsEditor::Services { transport, nullptr, nullptr });
        EXPECT_TRUE (unlaid.getDigitsArea().isEmpty());
        EXPECT_TRUE (unlaid.getStatusLineArea().isEmpty());
        EXPECT_TRUE (unlaid.getProgressBarArea().isEmpty());
    }
    // This looper was made before the layer is stored. Letting go of it has the build below work
    // with one that finds the layer.
    transport.reset();

    storeLayerCount (1);
    auto& p = build (1400, 220);
    const auto text = juce::Colour (0xff73c1dc), field = juce::Colour (0xff040d0f);
    auto bar = p.getProgressBarArea();
    ASSERT_FALSE (bar.isEmpty());
    // The middle row of the strip, away from its upper and lower edges.
    const auto row = bar.getCentreY();

    // Stopped at the loop start: an empty bar, and the status line's field.
    auto image = render (p);
    for (int x = bar.getX(); x < bar.getRight(); ++x)
        EXPECT_EQ (image.getPixelAt (x, row), field) << x;
    const auto status = p.getStatusLineArea();
    EXPECT_EQ (image.getPixelAt (status.getX() + 1, status.getCentreY()), field);

    // A quarter of the loop played: the bar's left quarter in the readout's text colour.
    prepareDevice();
    looper().start();
    // The first block lets the start take effect, so the state is asserted before the longer run.
    runBlocks (1);
    ASSERT_EQ (looper().getState(), 2);
    runBlocks (24);
    // Taken from the looper instead of assumed from the block count. The two limits after it make
    // sure that the bar is partly filled, as the pixel checks need both colours.
    const auto fraction = looper().getPositionSeconds() / looper().getLoopLengthSeconds();
    ASSERT_GT (fraction, 0.2);
    ASSERT_LT (fraction, 0.3);
    // Cut down to whole pixels. For a bar of 100 at 0.25 the result is 25: pixel 24 must be filled
    // and pixel 26 empty. Pixel 25, on the edge, may be partly covered and is not checked.
    const auto filled = (int) (bar.getWidth() * fraction);
    image = render (p);
    EXPECT_EQ (image.getPixelAt (bar.getX(), row), text);
    EXPECT_EQ (image.getPixelAt (bar.getX() + filled - 1, row), text);
    EXPECT_EQ (image.getPixelAt (bar.getX() + filled + 1, row), field);
}

TEST_F (LooperPageTest, TheLampAndTheAutoStartSwitchDrawTheirPictures)
{
    auto& p = build (1400, 220);
    auto& led = p.getRecordLed();
    const auto off = render (led);
    // Sets just the button's look. Without a notification no click handler runs and the looper is
    // left as it is.
    led.setToggleState (true, juce::dontSendNotification);
    const auto on = render (led);
    const auto centre = led.getLocalBounds().getCentre();
    // The lamp has to draw something when it is off too; a fully transparent centre would leave
    // nothing to see on the page.
    EXPECT_GT (off.getPixelAt (centre.x, centre.y).getAlpha(), 0);
    EXPECT_NE (off.getPixelAt (centre.x, centre.y), on.getPixelAt (centre.x, centre.y));

    auto& sw = p.getAutoStartSwitch();
    const auto switchOff = render (sw);
    sw.setToggleState (true, juce::dontSendNotification);
    const auto switchOn = render (sw);
    // The picture is 0.7 of the switch's height and 2.6 times as wide as it is high: a switch 24
    // high gives 16.8 by 43.68, centred.
    const auto h = 0.7f * (float) sw.getHeight(), w = 2.6f * h;
    // Rounded up so that the scan below starts inside the picture. The two outside samples keep a
    // small distance from its edges, where smoothing could leave a faint pixel.
    const auto left = (int) std::ceil (((float) sw.getWidth() - w) / 2.0f);
    // Nothing outside the centred picture, the picture itself inside.
    EXPECT_EQ (switchOff.getPixelAt (left - 2, sw.getHeight() / 2).getAlpha(), 0);
    EXPECT_EQ (switchOff.getPixelAt (sw.getWidth() - left + 1, sw.getHeight() / 2).getAlpha(), 0);
    bool differs = false;
    // One differing pixel in the middle row is enough, so the check does not depend on where in
    // the picture the two positions differ.
    for (int x = left; x < sw.getWidth() - left; ++x)
        differs = differs || switchOff.getPixelAt (x, sw.getHeight() / 2) != switchOn.getPixelAt (x, sw.getHeight() / 2);
    EXPECT_TRUE (differs) << "the on picture is the lower half";
}
} // namespace
} // namespace qor

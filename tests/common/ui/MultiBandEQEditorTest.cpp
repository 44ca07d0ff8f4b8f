// The equaliser editor against a real equaliser, without a window: construction and layout, the
// axes, the Q wheel, the read-outs, drags and hover by synthetic mouse events, the buttons and
// notifications, and the graph as rendered (pixel probes and the curves' own geometry).
#include "common/dsp/MultiBandEQ.h"
#include "common/ui/eq/MultiBandEQEditor.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using cmn::MultiBandEQ;
using cmn::MultiBandEQEditor;
using qor::test::LookAndFeelKind;

// Converts an amplitude gain to decibels: 1.0 gives 0 and 2.0 about 6.02. A gain of 0 would give
// minus infinity.
float dbOf (double gain)
{
    return (float) (20.0 * std::log10 (gain));
}

// The inverse of dbOf: 12 dB gives about 3.98 and -6 dB about 0.501. No finite dB value of
// ordinary size gives exactly 0, so silence has to be set as a plain 0.0.
double gainOf (double db)
{
    return std::pow (10.0, db / 20.0);
}

// Every vertex of a path, in order.
std::vector<juce::Point<float>> verticesOf (const juce::Path& path)
{
    // Move-to and line-to elements each carry one point in x1, y1. Other elements are skipped, so
    // the number of points equals the number of vertices as long as the curve is built from
    // straight segments.
    std::vector<juce::Point<float>> points;
    juce::Path::Iterator it (path);
    while (it.next())
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

// Fixture for an editor that is never put on the desktop. SetUp builds no editor: a test first
// prepares or replaces the equaliser, then calls make(), so the constructor sees the prepared
// state. No message loop runs here, so a test that needs a delayed notification calls the editor's
// handler itself.
class EQEditor : public qor::test::LookAndFeelTest
{
protected:
    cmn::BaseLookAndFeel& lf = makeDefault (LookAndFeelKind::Standard);
    std::shared_ptr<MultiBandEQ> eq = std::make_shared<MultiBandEQ> (10);
    std::unique_ptr<MultiBandEQEditor> editor;

    MultiBandEQEditor& make()
    {
        // The new editor is constructed before the assignment destroys a previous one, so for a
        // moment two can exist. A test that must not have that resets the pointer first.
        editor = std::make_unique<MultiBandEQEditor> (eq);
        return *editor;
    }

    // The expected width of the decibel scale left of the graph. The rounding up comes before the
    // factor, so the result is a whole number: a "W" 9.4 wide gives 10, then 30.
    float margin() const { return 3.0f * std::ceil (lf.baseFont.getStringWidthFloat ("W")); }

    // Band -1 stands for the output gain's point, which lets the drag and hover helpers treat it
    // like a band's. The reference dies with the editor or with a rebuild of its columns.
    MultiBandEQEditor::EQFilterControl::DraggableDot& dotOf (int band)
    {
        return band < 0 ? editor->getGainControl().dot : editor->getBandControl (band)->dot;
    }

    // The result is in the component's own coordinates, as the synthetic mouse calls on that
    // component take it: (5, 5) for a band's 10 by 10 point.
    juce::Point<float> centreOf (juce::Component& c) { return c.getLocalBounds().toFloat().getCentre(); }

    // A press on the point, a drag by the offset, and the release.
    void dragDot (int band, juce::Point<float> offset, bool release = true)
    {
        auto& dot = dotOf (band);
        // Taken once, before the point moves. The drag and the release are both given relative to
        // this press position.
        const auto down = centreOf (dot);
        qor::test::sendMouseDown (dot, down);
        qor::test::sendMouseDrag (dot, down, down + offset);
        if (release)
            qor::test::sendMouseUp (dot, down, down + offset);
    }

    // Painting also builds the curves the editor caches, so several tests call this for that
    // effect alone and drop the image.
    juce::Image render() { return qor::test::renderComponent (*editor); }
};

//==============================================================================
// Construction and layout

TEST_F (EQEditor, ToolbarHoldsItsItemsInOrder)
{
    make();
    auto& toolbar = editor->getToolbar();
    EXPECT_EQ (toolbar.backgroundShade, 1);
    EXPECT_TRUE (toolbar.gradientBackground);
    EXPECT_EQ (toolbar.borderLines, juce::BorderSize<int> (1));

    enum Kind { Spacer, Svg, Text };
    // The spacer size is read for spacers alone and the resource for Svg items alone. The enabled
    // flag and the tooltip are compared for both kinds of button.
    struct Item { Kind kind; float spacerSize; int resource; bool enabled; const char* tooltip; };
    // The order matters, since each entry is compared with the toolbar item at the same index. The
    // four entries with resource 66 are disabled and have no tooltip, and their width is not
    // checked.
    const Item expected[] = { { Spacer, 0.5f, 0, true, "" },       { Svg, 0, 116, true, "Reset EQ" },
                              { Svg, 0, 66, false, "" },           { Svg, 0, 63, true, "EQ Presets" },
                              { Spacer, 0.0f, 0, true, "" },       { Text, 0, 0, true, "Equalizer on/off" },
                              { Spacer, 0.0f, 0, true, "" },       { Svg, 0, 66, false, "" },
                              { Svg, 0, 66, false, "" },           { Svg, 0, 66, false, "" },
                              { Spacer, 0.5f, 0, true, "" } };
    const auto& items = toolbar.getItems();
    ASSERT_EQ (items.size(), (int) std::size (expected));
    for (int i = 0; i < items.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& e = expected[i];
        if (e.kind == Spacer)
        {
            auto* spacer = dynamic_cast<cmn::AppToolbar::Spacer*> (items[i]);
            ASSERT_NE (spacer, nullptr);
            EXPECT_EQ (spacer->sizeFactor, e.spacerSize);
            // A spacer has none of the button properties, so the cast to a button below would fail
            // for it.
            continue;
        }
        auto* button = dynamic_cast<juce::Button*> (items[i]);
        ASSERT_NE (button, nullptr);
        EXPECT_EQ (button->isEnabled(), e.enabled);
        EXPECT_EQ (button->getTooltip(), e.tooltip);
        if (e.kind == Svg)
        {
            auto* svg = dynamic_cast<cmn::SvgDrawableButton*> (button);
            ASSERT_NE (svg, nullptr);
            EXPECT_EQ (svg->resourceIndex, e.resource);
            if (e.enabled)
            {
                EXPECT_EQ (svg->getWidth(), toolbar.getThickness() - 1);
            }
        }
        else
        {
            EXPECT_EQ (button, &editor->getEnableButton());
            EXPECT_EQ (button->getButtonText(), "Enable");
            EXPECT_TRUE (button->getClickingTogglesState());
            // The text width is rounded up before the factor is applied and the product is rounded
            // again: 41.3 becomes 42, then 63.
            EXPECT_EQ (button->getWidth(), juce::roundToInt (1.5 * std::ceil (lf.baseFont.getStringWidthFloat ("Enable"))));
            EXPECT_EQ (button->getHeight(), juce::roundToInt (1.7 * lf.unitHeight));
        }
    }
    // Ties the accessors that other tests click through to the positions checked above.
    EXPECT_EQ (&editor->getResetButton(), items[1]);
    EXPECT_EQ (&editor->getPresetsButton(), items[3]);
}

class EQEditorBandCount : public EQEditor, public ::testing::WithParamInterface<int>
{
};

TEST_P (EQEditorBandCount, SizeAndColumnsFollowTheBandCount)
{
    // The equaliser is replaced before make(), because the layout is worked out for the bands the
    // editor finds there.
    eq = std::make_shared<MultiBandEQ> (GetParam());
    make();
    const int n = eq->getNumBands();
    EXPECT_EQ (editor->getBandCount(), n);
    // One slot of 80 for each band and one more for the output gain: ten bands give the margin
    // plus 880, none gives the margin plus 80.
    EXPECT_EQ (editor->getWidth(), (int) margin() + 80 * n + 80);
    EXPECT_EQ (editor->getHeight(), 400);

    // The graph: below the toolbar and the type strip, right of the dB margin, above the labels,
    // less the gain column.
    const auto t = (float) editor->getToolbar().getHeight();
    const auto b = (float) juce::roundToInt (1.7 * lf.unitHeight);
    const auto full = (float) editor->getWidth() - margin();
    // The margin is a whole number, so the remaining width is exactly 80 times (n + 1) and each
    // slot comes out as 80. The graph is then 80 * n wide, which is 0 without bands.
    const auto cw = full / (float) (n + 1);
    const auto graph = editor->getGraphArea();
    EXPECT_FLOAT_EQ (graph.getX(), margin());
    EXPECT_FLOAT_EQ (graph.getY(), t + b);
    EXPECT_FLOAT_EQ (graph.getWidth(), full - cw);
    EXPECT_FLOAT_EQ (graph.getHeight(), 400.0f - t - b - 3.0f * lf.baseFont.getHeight());

    ASSERT_EQ (editor->getNumBandControls(), n);
    for (int i = 0; i < n; ++i)
    {
        SCOPED_TRACE (i);
        // The position is computed in floats from the graph's left edge and rounded only for the
        // comparison, so rounding errors do not add up from column to column.
        const auto x = graph.getX() + (float) i * cw;
        EXPECT_EQ (editor->getBandControl (i)->getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (x), juce::roundToInt (graph.getY()), juce::roundToInt (cw),
                                         juce::roundToInt (graph.getHeight())));
        EXPECT_EQ (editor->getTypeBox (i)->getBounds(),
                   juce::Rectangle<int> (juce::roundToInt (x), (int) t, juce::roundToInt (cw), (int) b));
        EXPECT_EQ (dotOf (i).getWidth(), 10);
        EXPECT_EQ (dotOf (i).getHeight(), 10);
    }

    // The gain column: 40 wide, centred in the last column slot, half a point beyond the graph.
    auto& gain = editor->getGainControl();
    EXPECT_EQ (gain.getWidth(), 40);
    // With a slot of 80 the spare width is 40, so the gain column starts 20 pixels right of the
    // graph's edge.
    EXPECT_EQ (gain.getX(), juce::roundToInt (graph.getX() + (float) n * cw + (cw - 40.0f) / 2.0f));
    // Half the point's height is added above and below. The centre of the gain point can therefore
    // reach both ends of the scale while the whole point stays inside its column.
    EXPECT_EQ (gain.getY(), juce::roundToInt (graph.getY()) - 5);
    EXPECT_EQ (gain.getHeight(), juce::roundToInt (graph.getHeight()) + 10);
    EXPECT_EQ (dotOf (-1).getWidth(), 40);
    EXPECT_EQ (dotOf (-1).getHeight(), 10);
}

// Zero is the edge case: the loop over the columns does not run, while the size, the graph and the
// gain column are still checked.
INSTANTIATE_TEST_SUITE_P (Counts, EQEditorBandCount, ::testing::Values (10, 6, 0));

TEST_F (EQEditor, BandsTakeTheColourTableCyclically)
{
    // Two bands on top of the default ten make twelve, so the table has to wrap: controls 10 and
    // 11 take the colours of entries 0 and 1.
    eq->addBand (8, 15000.0f);
    eq->addBand (6, 18000.0f);
    make();
    ASSERT_EQ (editor->getNumBandControls(), 12);
    const juce::uint32 table[] = { 0xff963d97, 0xffff2d55, 0xffff3b30, 0xffff9500, 0xffffcc00,
                                   0xff4cd964, 0xff5ac8fa, 0xff34aadc, 0xff007aff, 0xff5856d6 };
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ (dotOf (k).colour, juce::Colour (table[k % 10])) << k;
}

TEST_F (EQEditor, TypeBoxesListTheTypesAndShowTheBandsType)
{
    // The type is set before the editor exists, so the selection checked below comes from
    // construction and not from a notification.
    eq->getBand (4)->setType (2);
    make();
    // The item ids are the band's type numbers, and the list order differs from them: index 0 is
    // "Peak" with id 8. Code that goes from a type to an item must therefore use the id and not
    // the index.
    const std::pair<const char*, int> items[] = { { "Peak", 8 },    { "Band", 3 },   { "None", 5 },   { "L.Shelf", 6 },
                                                  { "H.Shelf", 7 }, { "L.Pass", 1 }, { "H.Pass", 2 }, { "Notch", 4 } };
    auto* box = editor->getTypeBox (4);
    ASSERT_EQ (box->getNumItems(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ (box->getItemText (i), items[i].first);
        EXPECT_EQ (box->getItemId (i), items[i].second);
    }
    EXPECT_EQ (box->getSelectedId(), 2);
    EXPECT_FALSE (box->getWantsKeyboardFocus());
    EXPECT_EQ (editor->getTypeBox (0)->getSelectedId(), 8);
}

TEST_F (EQEditor, InnerGridLinesStandAtQuartersOfTheColumnsRange)
{
    make();
    for (int i = 0; i < editor->getNumBandControls(); ++i)
    {
        const auto* column = editor->getBandControl (i);
        ASSERT_EQ (column->gridLines.size(), 3u) << i;
        for (int j = 0; j < 3; ++j)
        {
            // The lines are evenly spaced in hertz but placed on a logarithmic axis, so they crowd
            // to the right. A column from 20 to 40 Hz has them at 25, 30 and 35 Hz, which is about
            // 25.8, 46.8 and 64.6 pixels into a width of 80.
            const auto hz = column->startFreq + (float) (j + 1) * (column->endFreq - column->startFreq) / 4.0f;
            const auto expected = (float) column->getX()
                                + (float) column->getWidth() * std::log (hz / column->startFreq)
                                      / std::log (column->endFreq / column->startFreq);
            EXPECT_NEAR (column->gridLines[(size_t) j], expected, 1e-3) << i << " " << j;
        }
    }
}

//==============================================================================
// Axes

TEST_F (EQEditor, FrequencyAxisIsLogarithmicPerColumn)
{
    make();
    for (int i = 0; i < editor->getNumBandControls(); ++i)
    {
        SCOPED_TRACE (i);
        const auto* c = editor->getBandControl (i);
        const auto* band = eq->getBand (i);
        EXPECT_FLOAT_EQ (c->startFreq, (float) band->getRangeLow());
        EXPECT_FLOAT_EQ (c->endFreq, (float) band->getRangeHigh());
        const auto x0 = (float) c->getX(), w = (float) c->getWidth();
        EXPECT_NEAR (editor->frequencyAtX (x0), c->startFreq, c->startFreq * 1e-5);
        EXPECT_NEAR (editor->frequencyAtX (x0 + w), c->endFreq, c->endFreq * 1e-5);
        // Halfway across lies the geometric mean.
        EXPECT_NEAR (editor->frequencyAtX (x0 + w / 2), std::sqrt (c->startFreq * c->endFreq), c->endFreq * 1e-5);
        // Going to a frequency and back must return the same x, which shows that the two functions
        // are inverses inside a column and not just at its ends.
        for (const auto fraction : { 0.1f, 0.37f, 0.5f, 0.93f })
            EXPECT_NEAR (editor->xForFrequency (editor->frequencyAtX (x0 + fraction * w)), x0 + fraction * w, 1e-2);
    }
    const auto graph = editor->getGraphArea();
    // Zero is the answer for "no column here", in both directions. Callers have to treat it as no
    // value, since a logarithmic axis has no place for 0 Hz.
    EXPECT_EQ (editor->frequencyAtX (graph.getX() - 1.0f), 0.0f);
    EXPECT_EQ (editor->frequencyAtX (graph.getRight() + 2.0f), 0.0f);
    EXPECT_EQ (editor->xForFrequency (10.0f), 0.0f);
    EXPECT_EQ (editor->xForFrequency (20001.0f), 0.0f);
    // The top of the last column belongs to it.
    const auto* last = editor->getBandControl (9);
    EXPECT_NEAR (editor->xForFrequency (20000.0f), (float) last->getRight(), 1e-3);
}

TEST_F (EQEditor, DecibelAxisSpansTheRangeOverTheGraph)
{
    make();
    const auto graph = editor->getGraphArea();
    // The scale is linear in decibels with 0 dB in the middle, so the 48 dB from top to bottom
    // share the graph's height evenly; on a graph 300 pixels high one pixel is 0.16 dB.
    EXPECT_FLOAT_EQ (editor->getDbRange(), 24.0f);
    EXPECT_FLOAT_EQ (editor->yForDb (24.0f), graph.getY());
    EXPECT_FLOAT_EQ (editor->yForDb (0.0f), graph.getCentreY());
    EXPECT_FLOAT_EQ (editor->yForDb (-24.0f), graph.getBottom());
    for (const auto db : { -17.5f, -3.0f, 0.5f, 12.0f })
        EXPECT_NEAR (editor->dbAtY (editor->yForDb (db)), db, 1e-4);
}

//==============================================================================
// Q on the wheel

struct QCase
{
    // One wheel sequence. The start Q is set before the editor is made, each step goes to adjustQ
    // in turn, and the remaining fields are the expected normalised position, the resulting Q and
    // the bubble's text.
    double startQ;
    std::vector<float> steps;
    float qNorm;
    double q;
    const char* bubble;
};

class EQEditorQ : public EQEditor, public ::testing::WithParamInterface<QCase>
{
};

TEST_P (EQEditorQ, WheelMovesTheNormalisedQByAQuarterStep)
{
    const auto& c = GetParam();
    eq->getBand (3)->setQ (c.startQ);
    // The constructor has to derive the normalised position from the band's Q, as no step has been
    // made yet. The case without steps checks just that.
    make();
    auto* column = editor->getBandControl (3);
    for (const auto step : c.steps)
        column->adjustQ (step);
    EXPECT_NEAR (column->qNorm, c.qNorm, 1e-3);
    EXPECT_NEAR (eq->getBand (3)->getQ(), c.q, 1e-5);
    // The column keeps its own copy of Q beside the band's, and the two must agree after each
    // change.
    EXPECT_NEAR (column->q, c.q, 1e-5);
    // Without a wheel step no bubble is made, so there is nothing more to look at.
    if (c.steps.empty())
        return;
    ASSERT_NE (editor->getPopup(), nullptr);
    EXPECT_EQ (editor->getPopup()->owner, column);
    EXPECT_EQ (editor->getPopup()->text, c.bubble);
    EXPECT_TRUE (editor->getPopup()->isVisible());
    EXPECT_TRUE (editor->getTypeBox (3)->getTooltip().endsWith (juce::String ("Q = ") + juce::String (c.q, 2)));
}

// The expected values follow Q = 0.15 + 19.85 * n^4 with n held in 0..1, and a step adds a quarter
// of itself to n. Two steps of 1 from Q 0.15 give n = 0.5 and Q = 0.15 + 19.85 * 0.0625 =
// 1.390625. The steps of 4 and -10 end on the two limits, and a start of 0.1, below the range,
// counts as n = 0.
INSTANTIATE_TEST_SUITE_P (
    Cases, EQEditorQ,
    ::testing::Values (QCase { 0.7071, {}, 0.4093f, 0.7071, "" },
                       QCase { 0.15, { 1.0f, 1.0f }, 0.5f, 1.390625, "Q = 1.39" },
                       QCase { 0.15, { 4.0f }, 1.0f, 20.0, "Q = 20.00" },
                       QCase { 20.0, { -10.0f }, 0.0f, 0.15, "Q = 0.15" },
                       QCase { 0.1, { 0.5f }, 0.125f, 0.15 + 19.85 * std::pow (0.125, 4.0), "Q = 0.15" },
                       QCase { 0.7071, { -0.2f }, 0.3593f, 0.15 + 19.85 * std::pow (0.3593, 4.0), "Q = 0.48" }));

TEST_F (EQEditor, WheelOverTheGraphReachesTheColumnUnderTheMouse)
{
    make();
    const auto q5 = eq->getBand (5)->getQ();
    const auto* column = editor->getBandControl (5);
    // A column's position is relative to the editor, so this point is already in editor
    // coordinates. The event goes to the editor itself, which has to find the column from x.
    const juce::Point<float> inside ((float) column->getX() + 3.0f, (float) column->getY() + 7.0f);
    qor::test::sendMouseWheel (*editor, inside, 1.0f);
    EXPECT_GT (eq->getBand (5)->getQ(), q5);
    EXPECT_TRUE (eq->isParamsChangePending());

    // Over the gain column and outside the graph nothing changes.
    const auto before = eq->getBand (9)->getQ();
    const auto& gain = editor->getGainControl();
    // The first position lies in the gain column, the second in the scale's margin at x = 2. The
    // direct call afterwards shows that adjustQ on the gain control has no effect either.
    qor::test::sendMouseWheel (*editor, gain.getBounds().getCentre().toFloat(), 1.0f);
    qor::test::sendMouseWheel (*editor, { 2.0f, 100.0f }, 1.0f);
    editor->getGainControl().adjustQ (1.0f);
    EXPECT_EQ (eq->getBand (9)->getQ(), before);
    // The bubble still belongs to column 5, so none of the three ignored calls opened one of its
    // own.
    EXPECT_EQ (editor->getPopup()->owner, column);
}

TEST_F (EQEditor, WheelOverAnotherColumnReplacesTheBubbleAndTheSameColumnRestartsItsTimer)
{
    make();
    editor->getBandControl (1)->adjustQ (0.1f);
    auto* first = editor->getPopup();
    ASSERT_NE (first, nullptr);
    // The call that creates the bubble does not start its timer. A further step on the same column
    // keeps the same bubble and starts the countdown of 1000 ms.
    EXPECT_FALSE (first->isTimerRunning());
    editor->getBandControl (1)->adjustQ (0.1f);
    EXPECT_EQ (editor->getPopup(), first);
    EXPECT_TRUE (first->isTimerRunning());
    EXPECT_EQ (first->getTimerInterval(), 1000);
    editor->getBandControl (2)->adjustQ (0.1f);
    ASSERT_NE (editor->getPopup(), nullptr);
    // The owner is compared and not the bubble's address, because the new bubble may be allocated
    // where the old one was; the pointer in "first" must not be used from here on.
    EXPECT_EQ (editor->getPopup()->owner, editor->getBandControl (2));
    EXPECT_EQ (editor->getPopup()->getParentComponent(), editor.get());
}

//==============================================================================
// Read-outs

struct TooltipCase
{
    // One band setting and the two texts expected for it: "point" is the tooltip of the draggable
    // point, "box" that of the type box.
    int type;
    double hz, gainDb, q;
    const char* point;
    const char* box;
};

class EQEditorTooltip : public EQEditor, public ::testing::WithParamInterface<TooltipCase>
{
};

TEST_P (EQEditorTooltip, PointAndTypeBoxReadTheBand)
{
    const auto& c = GetParam();
    auto* band = eq->getBand (0);
    band->setType (c.type);
    band->setFrequency (c.hz);
    // A level of -100 dB or less is turned into a true zero gain. The logarithm of that is minus
    // infinity, so the case checks that the read-out shows -100.0dB instead.
    band->setGain (c.gainDb <= -100.0 ? 0.0 : gainOf (c.gainDb));
    band->setQ (c.q);
    band->updateCoefficients();
    make();
    EXPECT_EQ (dotOf (0).getTooltip(), c.point);
    EXPECT_EQ (editor->getTypeBox (0)->getTooltip(), c.box);
}

// Frequency and gain are shown with one decimal and Q with two, so 28.28 reads 28.3, 3.26 reads
// 3.3 and 0.7071 reads 0.71. The box gives the band's range where the point gives its frequency
// and gain.
INSTANTIATE_TEST_SUITE_P (
    Types, EQEditorTooltip,
    ::testing::Values (
        TooltipCase { 8, 28.28, 0.0, 0.7071, "28.3Hz, 0.0dB\r\nPeak filter, Q = 0.71", "20.0-40.0 Hz, \r\nPeak filter, Q = 0.71" },
        TooltipCase { 1, 30.0, -6.0, 1.0, "30.0Hz, -6.0dB\r\nLow Pass filter, Q = 1.00", "20.0-40.0 Hz, \r\nLow Pass filter, Q = 1.00" },
        TooltipCase { 2, 35.5, 3.26, 2.5, "35.5Hz, 3.3dB\r\nHigh Pass filter, Q = 2.50", "20.0-40.0 Hz, \r\nHigh Pass filter, Q = 2.50" },
        TooltipCase { 3, 25.0, 12.0, 0.15, "25.0Hz, 12.0dB\r\nBand Pass filter, Q = 0.15", "20.0-40.0 Hz, \r\nBand Pass filter, Q = 0.15" },
        TooltipCase { 4, 30.0, 0.0, 20.0, "30.0Hz, 0.0dB\r\nNotch filter, Q = 20.00", "20.0-40.0 Hz, \r\nNotch filter, Q = 20.00" },
        TooltipCase { 5, 30.0, -100.0, 0.71, "30.0Hz, -100.0dB\r\nAll Pass filter, Q = 0.71", "20.0-40.0 Hz, \r\nAll Pass filter, Q = 0.71" },
        TooltipCase { 6, 30.0, 24.0, 0.71, "30.0Hz, 24.0dB\r\nLow Shelf filter, Q = 0.71", "20.0-40.0 Hz, \r\nLow Shelf filter, Q = 0.71" },
        TooltipCase { 7, 30.0, -24.0, 0.71, "30.0Hz, -24.0dB\r\nHigh Shelf filter, Q = 0.71", "20.0-40.0 Hz, \r\nHigh Shelf filter, Q = 0.71" },
        // An unknown type: the box drops the name and its comma, the point keeps the comma.
        TooltipCase { 9, 30.0, 0.0, 0.71, "30.0Hz, 0.0dB\r\n, Q = 0.71", "20.0-40.0 Hz, \r\nQ = 0.71" }));

TEST_F (EQEditor, GainPointReadsTheOutputGain)
{
    eq->setOutputGainDb (-6.0f);
    make();
    EXPECT_EQ (dotOf (-1).getTooltip(), "-6.0dB");
    eq->setOutputGainDb (12.0f);
    // No message loop runs in this test, so the handler is called by hand. It gets the editor's
    // own equaliser as its argument, because the editor checks which one is speaking.
    editor->eqParamsChanged (eq.get());
    EXPECT_EQ (dotOf (-1).getTooltip(), "12.0dB");
    // The point's centre sits on the gain's height in the graph.
    const auto& gain = editor->getGainControl();
    EXPECT_NEAR ((float) (gain.getY() + dotOf (-1).getY() + 5), editor->yForDb (12.0f), 0.5f);
}

TEST_F (EQEditor, MouseOverTheGraphReadsFrequencyAndOverallResponse)
{
    make();
    // A peak at the frequency under the mouse answers with exactly its gain there; the other
    // peaks are flat.
    const auto* column = editor->getBandControl (5);
    const int x = column->getX() + 17, y = column->getY() + 40;
    // The frequency is taken from the whole pixel the mouse will be on, so the peak sits exactly
    // under it and the read-out can be compared as text.
    const auto hz = editor->frequencyAtX ((float) x);
    auto* band = eq->getBand (5);
    band->setFrequency (hz);
    band->setGain (gainOf (12.0));
    band->updateCoefficients();

    qor::test::sendMouseEnter (*editor, { (float) x, (float) y });
    editor->mouseMove (qor::test::makeMouseEvent (*editor, { (float) x, (float) y }));
    EXPECT_EQ (editor->getTooltip(), juce::String (hz, 1) + "Hz, 12.0dB");

    // x = 2 lies in the margin of the decibel scale. Leaving the graph has to clear the old text,
    // not keep it.
    editor->mouseMove (qor::test::makeMouseEvent (*editor, { 2.0f, (float) y }));
    EXPECT_EQ (editor->getTooltip(), "");
    const auto graph = editor->getGraphArea();
    // The lower edge itself already counts as outside, as is usual for a rectangle's bottom.
    editor->mouseMove (qor::test::makeMouseEvent (*editor, { (float) x, graph.getBottom() }));
    EXPECT_EQ (editor->getTooltip(), "");
}

TEST_F (EQEditor, ReadOutIsEmptyWithoutBands)
{
    eq = std::make_shared<MultiBandEQ> (0);
    make();
    EXPECT_EQ (editor->getGraphArea().getWidth(), 0.0f);
    // Sweeps the full width, margin and gain column included, because a graph of width 0 must not
    // make any x look like part of a column.
    for (int x = 0; x < editor->getWidth(); x += 7)
    {
        editor->mouseMove (qor::test::makeMouseEvent (*editor, { (float) x, 200.0f }));
        EXPECT_EQ (editor->getTooltip(), "") << x;
    }
}

//==============================================================================
// Dragging

class EQEditorDrag : public EQEditor, public ::testing::WithParamInterface<int>
{
};

TEST_P (EQEditorDrag, VerticalDragSetsGainWithASnapToZero)
{
    make();
    const int dy = GetParam();
    const auto graph = editor->getGraphArea();
    // The band starts at 0 dB, so the offset alone decides the result. On a graph 300 pixels high,
    // 1 pixel is 0.16 dB and snaps to zero, 2 pixels are 0.32 dB and stay, -40 gives 6.4 dB and 73
    // gives -11.68 dB.
    dragDot (4, { 0.0f, (float) dy });
    const auto* column = editor->getBandControl (4);
    // The expected gain is worked out from where the point ended up and not from the requested
    // offset, so rounding to whole pixels does not disturb the comparison.
    const auto yc = (float) (column->getY() + dotOf (4).getY()) + 5.0f;
    auto db = 24.0 - (yc - graph.getY()) * 48.0 / graph.getHeight();
    if (std::abs (db) < 0.2)
        db = 0.0;
    const auto gain = eq->getBand (4)->getGain();
    if (db == 0.0)
    {
        // Compared exactly: the snap has to store a gain of 1.0 and not something close to it.
        EXPECT_EQ (gain, 1.0);
    }
    else
    {
        EXPECT_NEAR (gain, gainOf (db), 1e-6);
    }
    // The frequency part is cut off because this test is about the gain alone. After a snap the
    // bubble must read 0.0dB.
    EXPECT_EQ (editor->getPopup()->text.fromFirstOccurrenceOf ("Hz, ", false, false), juce::String (db, 1) + "dB");
}

INSTANTIATE_TEST_SUITE_P (Offsets, EQEditorDrag, ::testing::Values (-1, 1, -2, 2, -40, 73));

TEST_F (EQEditor, DragTowardsTheZeroLineSnapsExactlyOntoIt)
{
    make();
    // From +3 dB to one pixel off the 0 dB line (0.16 dB with a 300-pixel graph).
    eq->setBandGainDb (6, 3.0);
    // Moves the point to the +3 dB height at once, so the distance computed below starts from its
    // new place.
    editor->eqParamsChanged (eq.get());
    auto& dot = dotOf (6);
    const auto* column = editor->getBandControl (6);
    const auto target = editor->yForDb (0.0f) + 1.0f;
    const auto dy = target - ((float) (column->getY() + dot.getY()) + 5.0f);
    dragDot (6, { 0.0f, dy });
    const auto yc = (float) (column->getY() + dot.getY()) + 5.0f;
    // Checks the test's own premise: the point must have stopped inside the snap window of 0.2 dB,
    // or the exact gain below would mean nothing.
    ASSERT_LT (std::abs (editor->dbAtY (yc)), 0.2f);
    EXPECT_EQ (eq->getBand (6)->getGain(), 1.0);
}

TEST_F (EQEditor, APointStaysInItsColumnAndItsBandInRange)
{
    make();
    // Each push is far longer than the column is wide or high, so all four end in a corner. They
    // run one after the other on the same point, each starting from the corner the last one
    // reached.
    const juce::Point<float> pushes[] = { { -500.0f, -500.0f }, { 500.0f, 500.0f }, { 500.0f, -500.0f }, { -500.0f, 500.0f } };
    for (const auto push : pushes)
    {
        SCOPED_TRACE (push.toString());
        dragDot (2, push);
        const auto* column = editor->getBandControl (2);
        const auto& dot = dotOf (2);
        EXPECT_TRUE (column->getLocalBounds().contains (dot.getBounds()));
        const auto* band = eq->getBand (2);
        // The frequency is recomputed from a pixel position through logarithms, so at the column's
        // ends it may miss the limit by a rounding error.
        EXPECT_GE (band->getFrequency(), band->getRangeLow() * (1.0 - 1e-6));
        EXPECT_LE (band->getFrequency(), band->getRangeHigh() * (1.0 + 1e-6));
        // The frequency is the one under the point's centre.
        EXPECT_NEAR (band->getFrequency(), editor->frequencyAtX ((float) (column->getX() + dot.getX()) + 5.0f),
                     band->getFrequency() * 1e-5);
        const auto gainDb = dbOf (band->getGain());
        EXPECT_LE (std::abs (gainDb), 24.0f);
        // The whole point stays inside the column, so its centre stops 5 pixels short of the edge.
        // On a graph 300 pixels high that costs 0.8 dB and leaves 23.2 dB as the largest gain a
        // drag can set.
        EXPECT_NEAR (std::abs (gainDb), 24.0f - 5.0f * 48.0f / editor->getGraphArea().getHeight(), 1e-3);
    }
}

TEST_F (EQEditor, DraggingTheGainPointSetsTheOutputGainAndKeepsTheCurves)
{
    make();
    // Fills the curve cache, so that the check at the end can show that the drag did not clear it.
    render();
    ASSERT_FALSE (editor->getResponseCurve().isEmpty());
    const auto graph = editor->getGraphArea();
    const auto dy = -graph.getHeight() / 4.0f; // a quarter up: +12 dB
    dragDot (-1, { 0.0f, dy });
    const auto& gain = editor->getGainControl();
    const auto yc = (float) (gain.getY() + dotOf (-1).getY()) + 5.0f;
    const auto db = editor->dbAtY (yc);
    // The loose tolerance allows for the point landing on a whole pixel; the gain is then compared
    // with that actual position.
    EXPECT_NEAR (db, 12.0f, 0.2f);
    EXPECT_NEAR (eq->getOutputGain(), gainOf (db), 1e-5);
    EXPECT_EQ (dotOf (-1).getTooltip(), juce::String (db, 1) + "dB");
    EXPECT_EQ (editor->getPopup()->text, juce::String (db, 1) + "dB");
    EXPECT_FALSE (editor->getResponseCurve().isEmpty());
}

TEST_F (EQEditor, PressMakesTheBubbleAndReleaseStartsItsTimer)
{
    make();
    auto& dot = dotOf (7);
    qor::test::sendMouseDown (dot, centreOf (dot));
    auto* bubble = editor->getPopup();
    ASSERT_NE (bubble, nullptr);
    EXPECT_TRUE (dot.isMouseDown);
    EXPECT_EQ (bubble->owner, editor->getBandControl (7));
    EXPECT_TRUE (bubble->isVisible());
    // A press alone creates the bubble without text. The first drag event fills it in, and the
    // same bubble object lives on through the release.
    EXPECT_EQ (bubble->text, "");
    EXPECT_FALSE (bubble->isTimerRunning());
    qor::test::sendMouseDrag (dot, centreOf (dot), centreOf (dot) + juce::Point<float> (3.0f, -10.0f));
    EXPECT_EQ (bubble->text, juce::String ((float) eq->getBand (7)->getFrequency(), 1) + "Hz, "
                                 + juce::String (dbOf (eq->getBand (7)->getGain()), 1) + "dB");
    qor::test::sendMouseUp (dot, centreOf (dot), centreOf (dot));
    EXPECT_FALSE (dot.isMouseDown);
    // The countdown starts with the release, so the bubble cannot vanish while the point is still
    // held.
    EXPECT_TRUE (bubble->isTimerRunning());
    EXPECT_EQ (bubble->getTimerInterval(), 1000);

    // A press on another point replaces the bubble.
    qor::test::sendMouseDown (dotOf (8), centreOf (dotOf (8)));
    ASSERT_NE (editor->getPopup(), nullptr);
    EXPECT_EQ (editor->getPopup()->owner, editor->getBandControl (8));
}

TEST_F (EQEditor, BubbleSizeFollowsItsText)
{
    make();
    editor->getBandControl (0)->adjustQ (0.5f);
    auto* bubble = editor->getPopup();
    ASSERT_NE (bubble, nullptr);
    int w = 0, h = 0;
    bubble->getContentSize (w, h);
    // The width is the text rounded up plus a fixed 18. The height cuts the fraction off instead:
    // a font height of 16 gives 25.6, hence 25.
    EXPECT_EQ (w, (int) std::ceil (lf.baseFont.getStringWidthFloat (bubble->text)) + 18);
    EXPECT_EQ (h, (int) (lf.baseFont.getHeight() * 1.6f));
    // The bubble has to use the same look-and-feel object as the test, since the sizes above were
    // computed from that object's font.
    EXPECT_EQ (&bubble->getLookAndFeel(), static_cast<juce::LookAndFeel*> (&lf));
}

//==============================================================================
// Hover

TEST_F (EQEditor, HoverRebuildsOnlyTheHoverCurve)
{
    make();
    render();
    ASSERT_FALSE (editor->getResponseCurve().isEmpty());
    // Nothing is hovered yet, so painting has built the overall curve and left this one empty.
    ASSERT_TRUE (editor->getHoverCurve().isEmpty());

    qor::test::sendMouseEnter (dotOf (2), centreOf (dotOf (2)));
    EXPECT_EQ (editor->getHoverBand(), 2);
    EXPECT_TRUE (dotOf (2).isMouseOver);
    // Entering a point must not drop the overall curve, which does not depend on the hover. The
    // hover curve itself appears with the next paint.
    EXPECT_FALSE (editor->getResponseCurve().isEmpty());
    render();
    EXPECT_FALSE (editor->getHoverCurve().isEmpty());

    // The gain point changes nothing there.
    qor::test::sendMouseEnter (dotOf (-1), centreOf (dotOf (-1)));
    qor::test::sendMouseExit (dotOf (-1), centreOf (dotOf (-1)));
    EXPECT_EQ (editor->getHoverBand(), 2);
    EXPECT_FALSE (editor->getHoverCurve().isEmpty());

    qor::test::sendMouseExit (dotOf (2), centreOf (dotOf (2)));
    EXPECT_EQ (editor->getHoverBand(), -1);
    // The exit clears the curve at once; no paint is needed for that.
    EXPECT_TRUE (editor->getHoverCurve().isEmpty());
    EXPECT_FALSE (editor->getResponseCurve().isEmpty());
}

//==============================================================================
// Buttons and notifications

TEST_F (EQEditor, EnableStoresTheActiveFlag)
{
    // Switched off before construction, to show that the button takes its first state from the
    // equaliser.
    eq->setActive (false);
    make();
    auto& enable = editor->getEnableButton();
    EXPECT_FALSE (enable.getToggleState());
    enable.setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (eq->isActive());
    enable.setToggleState (false, juce::sendNotificationSync);
    EXPECT_FALSE (eq->isActive());
    // The flag is stored directly; switching it does not schedule a parameter notification as an
    // edit of a band does.
    EXPECT_FALSE (eq->isParamsChangePending());
}

TEST_F (EQEditor, ResetKeepsTheCountAndRebuildsThroughTheNotification)
{
    for (const int count : { 10, 6 })
    {
        SCOPED_TRACE (count);
        eq = std::make_shared<MultiBandEQ> (count);
        make();
        eq->setBandGainDb (1, 9.0);
        auto* before = editor->getBandControl (1);

        // Without the notification the editor keeps its columns.
        eq->removeListener (editor.get());
        editor->buttonClicked (&editor->getResetButton());
        EXPECT_EQ (editor->getBandControl (1), before);
        eq->addListener (editor.get());

        // The first reset has already cleared the gain, so it is set again to give the second one
        // something to undo.
        eq->setBandGainDb (1, 9.0);
        editor->buttonClicked (&editor->getResetButton());
        EXPECT_EQ (eq->getNumBands(), count);
        EXPECT_EQ (eq->getBand (1)->getGain(), 1.0);
        EXPECT_EQ (editor->getNumBandControls(), count);
        // The part before the line break holds frequency and gain; the filter's name and Q are
        // left out of the comparison.
        EXPECT_EQ (dotOf (1).getTooltip().upToFirstOccurrenceOf ("\r\n", false, false),
                   juce::String ((float) eq->getBand (1)->getFrequency(), 1) + "Hz, 0.0dB");
        // Destroys the editor before the next round replaces the equaliser, so the old and the new
        // editor do not overlap.
        editor.reset();
    }
}

TEST_F (EQEditor, NotificationsOfAnotherEqualiserAreIgnored)
{
    make();
    MultiBandEQ other (6);
    auto* before = editor->getBandControl (0);
    // The editor compares the sender with its own equaliser. Had it followed this one, it would
    // now have 6 columns instead of 10.
    editor->eqBandsChanged (&other);
    EXPECT_EQ (editor->getBandControl (0), before);
    EXPECT_EQ (editor->getNumBandControls(), 10);
    juce::ComboBox stranger;
    editor->comboBoxChanged (&stranger);
    EXPECT_FALSE (eq->isParamsChangePending());
}

TEST_F (EQEditor, ChoosingATypeRedesignsOnlyOnAChange)
{
    make();
    // Builds the curve first, so that finding it empty later shows it was dropped.
    render();
    auto* box = editor->getTypeBox (3);
    const auto tip = editor->getTypeBox (3)->getTooltip();

    // The same type: no restart of the timer, but fresh tooltip and curves.
    box->setTooltip ("stale");
    // A combo box does not report a selection that equals the current one, so the handler is
    // called directly to reach the case of an unchanged type.
    box->setSelectedId (8, juce::dontSendNotification);
    editor->comboBoxChanged (box);
    EXPECT_FALSE (eq->isParamsChangePending());
    EXPECT_EQ (box->getTooltip(), tip);
    // The handler empties the cached curve even for the same type, and the next paint builds it
    // again. Another test below relies on this to force a rebuild.
    EXPECT_TRUE (editor->getResponseCurve().isEmpty());

    // The synchronous notification runs the handler before this call returns, so the results can
    // be checked without a message loop.
    box->setSelectedId (4, juce::sendNotificationSync);
    EXPECT_TRUE (eq->isParamsChangePending());
    EXPECT_EQ (eq->getBand (3)->getType(), 4);
    EXPECT_TRUE (box->getTooltip().contains ("Notch filter"));
    EXPECT_TRUE (dotOf (3).getTooltip().contains ("Notch filter"));
}

TEST_F (EQEditor, ParamsNotificationMovesThePointsAndKeepsTheCurves)
{
    make();
    render();
    eq->setBandGainDb (0, -12.0);
    editor->eqParamsChanged (eq.get());
    const auto* column = editor->getBandControl (0);
    EXPECT_NEAR ((float) (column->getY() + dotOf (0).getY() + 5), editor->yForDb (-12.0f), 0.5f);
    EXPECT_TRUE (dotOf (0).getTooltip().contains ("-12.0dB"));
    // In contrast to a type choice, this notification leaves the cached curve in place, even
    // though a gain has changed.
    EXPECT_FALSE (editor->getResponseCurve().isEmpty());
}

//==============================================================================
// The graph as drawn

TEST_F (EQEditor, GridHasSevenLinesWithTheZeroLineThickAndReachingLeft)
{
    make();
    const auto image = render();
    const auto graph = editor->getGraphArea();
    const auto bg = lf.fieldColour;

    // Across the gain column, left of its point: the seven grid lines and the track's two ends.
    const int x = editor->getGainControl().getX() - 3;
    int runs = 0;
    bool inRun = false;
    // Starts and ends 3 pixels beyond the graph, so that the ends of the gain track are counted
    // too.
    for (int y = (int) graph.getY() - 3; y < (int) graph.getBottom() + 3; ++y)
    {
        const auto ink = ! qor::test::coloursMatch (image.getPixelAt (x, y), bg, 2);
        // Counts changes from background to ink and not inked pixels, so a line counts once
        // whatever its thickness. Seven grid lines and two track ends make 9.
        runs += (ink && ! inRun) ? 1 : 0;
        inRun = ink;
    }
    EXPECT_EQ (runs, 9);

    // The lines divide the height into eighths of 6 dB each, and the fourth is 0 dB. On a
    // fractional position the line would be blended over neighbouring rows and the exact colour
    // checks below would fail.
    const auto zero = graph.getY() + 4.0f * graph.getHeight() / 8.0f;
    ASSERT_EQ (zero, std::floor (zero)) << "the probes below expect the 0 dB line on a whole pixel";
    const int yz = (int) zero;
    // Two rows in the full frame colour and then background: the zero line is two pixels thick,
    // starting at its nominal position.
    EXPECT_TRUE (qor::test::pixelIs (image, x, yz, lf.frameColour, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, x, yz + 1, lf.frameColour, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, x, yz + 2, bg, 2));
    // Into the scale's margin (where the "0dB" label may share its left end).
    EXPECT_TRUE (qor::test::pixelIs (image, (int) graph.getX() - 5, yz, lf.frameColour, 2));
    EXPECT_TRUE (qor::test::pixelIs (image, (int) graph.getX() - 1, yz + 1, lf.frameColour, 2));

    // Lines 2 and 6 (on whole pixels too) in the frame colour at alpha 0xbf.
    for (const int i : { 2, 6 })
    {
        const auto y = graph.getY() + (float) i * graph.getHeight() / 8.0f;
        ASSERT_EQ (y, std::floor (y));
        // The expected colour is the translucent line blended over the background, about three
        // quarters frame colour.
        EXPECT_TRUE (qor::test::pixelIs (image, x, (int) y, bg.overlaidWith (lf.frameColour.withAlpha ((juce::uint8) 0xbf)), 2));
        // The same x shows ink on the zero line, so these lines stop at the graph's edge.
        EXPECT_TRUE (qor::test::pixelIs (image, (int) graph.getX() - 5, (int) y, bg, 2));
    }
}

TEST_F (EQEditor, ColumnsHaveColourBarsEdgesAndLabels)
{
    make();
    const auto image = render();
    const auto graph = editor->getGraphArea();
    // The colour bar starts in the first row below the graph, and five rows further down the bar
    // is over and just the column edges are left.
    const int yBar = (int) graph.getBottom();
    const int yEdge = (int) graph.getBottom() + 5;
    for (int i = 0; i < editor->getNumBandControls(); ++i)
    {
        SCOPED_TRACE (i);
        const auto* c = editor->getBandControl (i);
        EXPECT_TRUE (qor::test::pixelIs (image, c->getX() + c->getWidth() / 2, yBar, dotOf (i).colour, 1));
        EXPECT_TRUE (qor::test::pixelIs (image, c->getX(), yEdge, lf.frameColour, 2));
        EXPECT_TRUE (qor::test::pixelIs (image, c->getX() + c->getWidth() / 2, yEdge, lf.fieldColour, 2));
    }
    const auto* last = editor->getBandControl (9);
    // The right end of a component is exclusive, so its last edge is looked for one pixel further
    // in.
    EXPECT_TRUE (qor::test::pixelIs (image, last->getRight() - 1, yEdge, lf.frameColour, 2));

    // Labels and the hint, each against the same text drawn alone.
    const auto lh = 1.2f * lf.baseFont.getHeight();
    struct Text { juce::String text; juce::Rectangle<float> box; juce::Colour colour; juce::Justification just; };
    const auto* first = editor->getBandControl (0);
    // The height of the type strip, found as the distance from the toolbar to the graph. It also
    // serves as the height of the boxes for the top and bottom scale labels.
    const auto s = graph.getY() - (float) editor->getToolbar().getHeight();
    const Text texts[] = {
        { "20Hz", { (float) first->getX() - 40.0f, graph.getBottom() + 10.0f, 80.0f, lh }, lf.textColour, juce::Justification::centred },
        { "20000Hz", { (float) last->getRight() - 40.0f, graph.getBottom() + 10.0f, 80.0f, lh }, lf.textColour, juce::Justification::centred },
        { "24dB", { 0.0f, graph.getY(), graph.getX(), s }, lf.textColour, juce::Justification::centredTop },
        { "-24dB", { 0.0f, graph.getBottom() - s, graph.getX(), s }, lf.textColour, juce::Justification::centredBottom },
        { "Drag a control point to change params, scroll over a band to change its Q.",
          { graph.getX(), 400.0f - lh, graph.getWidth(), lh }, lf.frameColour, juce::Justification::centred },
    };
    for (const auto& t : texts)
    {
        SCOPED_TRACE (t.text);
        // Drawn at the editor's full size, so each text has the same position on the pixel grid in
        // both images and its smoothed edges can be compared.
        const auto reference = qor::test::renderDrawing (editor->getWidth(), editor->getHeight(), [&] (juce::Graphics& g) {
            g.setFont (lf.baseFont);
            g.setColour (t.colour);
            g.drawText (t.text, t.box, t.just, false);
        }, {}, lf.fieldColour);
        const auto ink = qor::test::boundsOfPixels (reference, [&] (juce::Colour c) { return ! qor::test::coloursMatch (c, lf.fieldColour, 8); });
        // An empty area would let the comparison loop run zero times and pass without having
        // checked a label.
        ASSERT_FALSE (ink.isEmpty());
        int differing = 0;
        // Only the rectangle the text covers is compared, because the reference holds none of the
        // editor's other drawing.
        for (int y = ink.getY(); y < ink.getBottom(); ++y)
            for (int x = ink.getX(); x < ink.getRight(); ++x)
                differing += qor::test::coloursMatch (image.getPixelAt (x, y), reference.getPixelAt (x, y), 8) ? 0 : 1;
        EXPECT_EQ (differing, 0);
    }
}

TEST_F (EQEditor, OverallCurveFollowsTheProductOfTheBands)
{
    make();
    // Flat: one vertex per pixel of the graph, all on the 0 dB line.
    render();
    const auto graph = editor->getGraphArea();
    auto flat = verticesOf (editor->getResponseCurve());
    // With ten columns of 80 the graph is 800 wide, so there are 800 vertices, from its left edge
    // in steps of one pixel.
    ASSERT_EQ ((int) flat.size(), (int) std::ceil (graph.getWidth()));
    for (size_t i = 0; i < flat.size(); ++i)
    {
        EXPECT_FLOAT_EQ (flat[i].x, graph.getX() + (float) i);
        EXPECT_NEAR (flat[i].y, editor->yForDb (0.0f), 1e-3);
    }

    // A 12 dB peak: the curve's top is at 12 dB above the peak's frequency.
    auto* band = eq->getBand (5);
    const auto* column = editor->getBandControl (5);
    // A whole number of pixels from the column's edge, so one vertex of the curve falls exactly on
    // the peak.
    const auto x = (float) column->getX() + 20.0f;
    band->setFrequency (editor->frequencyAtX (x));
    band->setGain (gainOf (12.0));
    band->updateCoefficients();
    editor->eqParamsChanged (eq.get()); // leaves the cache alone
    render();
    // The band has changed but the cached curve has not, so its top is still the 0 dB line.
    EXPECT_NEAR (editor->getResponseCurve().getBounds().getY(), editor->yForDb (0.0f), 1e-3);
    // Drops the cache without changing the type, so the next render draws the peak.
    editor->comboBoxChanged (editor->getTypeBox (5));
    const auto image = qor::test::renderComponent (*editor, "eq-editor-peak");
    const auto bounds = editor->getResponseCurve().getBounds();
    EXPECT_NEAR (bounds.getY(), editor->yForDb (12.0f), 0.05f);
    for (const auto& v : verticesOf (editor->getResponseCurve()))
    {
        // y grows downwards, so the top of the bounds is the curve's maximum. Vertices that share
        // that exact height may lie a pixel beside the peak.
        if (v.y == bounds.getY())
        {
            EXPECT_NEAR (v.x, x, 1.0f);
        }
    }
    // Drawn in the accent colour, beside the point that covers the peak itself.
    int probed = 0;
    for (const auto& v : verticesOf (editor->getResponseCurve()))
    {
        // The point reaches 5 pixels to each side of its centre, so 8 pixels is clear of it. The
        // exact comparison works because vertices stand at whole steps from the graph's edge.
        if (v.x == x + 8.0f)
        {
            ++probed;
            EXPECT_TRUE (qor::test::pixelIs (image, (int) v.x, juce::roundToInt (v.y), lf.accentColour, 40));
        }
    }
    // Guards the loop above, which would pass silently if no vertex had the probed x.
    EXPECT_EQ (probed, 1);
}

struct HoverCase
{
    // The band's type, frequency and gain, followed by where the hover curve is read and the level
    // expected there.
    int type;
    double hz, gainDb;
    bool probeLeftEnd; // else the right end
    double expectedDb; // at the probed end, or the extreme for a peak
};

class EQEditorHoverCurve : public EQEditor, public ::testing::WithParamInterface<HoverCase>
{
};

TEST_P (EQEditorHoverCurve, ScaledByTheBandsGainExceptShelvesAndPeaks)
{
    const auto& c = GetParam();
    auto* band = eq->getBand (4);
    band->setType (c.type);
    band->setFrequency (c.hz);
    band->setGain (gainOf (c.gainDb));
    band->updateCoefficients();
    make();
    // The enter event selects the band and the render that follows builds its curve; both are
    // needed before the vertices can be read.
    qor::test::sendMouseEnter (dotOf (4), centreOf (dotOf (4)));
    render();
    const auto points = verticesOf (editor->getHoverCurve());
    ASSERT_EQ ((int) points.size(), (int) std::ceil (editor->getGraphArea().getWidth()));
    if (c.type == 8)
    {
        // The peak lies somewhere between the ends, so the highest point of the whole curve is
        // taken. That works here because the case has a positive gain.
        EXPECT_NEAR (editor->getHoverCurve().getBounds().getY(), editor->yForDb ((float) c.expectedDb), 0.1f);
    }
    else
    {
        EXPECT_NEAR ((c.probeLeftEnd ? points.front() : points.back()).y, editor->yForDb ((float) c.expectedDb), 0.1f);
    }
    // The overall curve uses the magnitudes alone.
    const auto overall = verticesOf (editor->getResponseCurve());
    for (const auto& v : overall)
    {
        // An all-pass has a magnitude of 1 throughout. With the band's gain at -6 dB its hover
        // curve lies at -6 dB, while the overall curve must stay on 0 dB.
        if (c.type == 5)
        {
            EXPECT_NEAR (v.y, editor->yForDb (0.0f), 1e-2);
        }
    }
}

// Each probe is far from the filter's corner, where the filter itself is close to unity or to its
// full gain. For the shelf and the peak the gain is already part of the response; applied a second
// time it would give 12 dB instead of 6.
INSTANTIATE_TEST_SUITE_P (Types, EQEditorHoverCurve,
                          ::testing::Values (HoverCase { 5, 30.0, -6.0, true, -6.0 },     // all-pass: flat at its gain
                                             HoverCase { 1, 10000.0, -6.0, true, -6.0 },  // low pass, pass band scaled
                                             HoverCase { 2, 30.0, 6.0, false, 6.0 },      // high pass, pass band scaled
                                             HoverCase { 8, 1000.0, 6.0, true, 6.0 },     // peak: its own gain, once
                                             HoverCase { 7, 100.0, 6.0, false, 6.0 }));   // high shelf: once

TEST_F (EQEditor, WithoutBandsNoColumnsLabelsOrCurvesAreDrawn)
{
    eq = std::make_shared<MultiBandEQ> (0);
    make();
    const auto image = render();
    EXPECT_TRUE (editor->getResponseCurve().isEmpty());
    EXPECT_TRUE (editor->getHoverCurve().isEmpty());
    const auto graph = editor->getGraphArea();
    // No column edges below the graph, no labels under it, no gain track centre line.
    const juce::Rectangle<int> below ((int) graph.getX(), (int) graph.getBottom() + 1, editor->getWidth() - (int) graph.getX(), 25);
    int inked = 0;
    for (int y = below.getY(); y < below.getBottom(); ++y)
        for (int x = below.getX(); x < below.getRight(); ++x)
            inked += qor::test::coloursMatch (image.getPixelAt (x, y), lf.fieldColour, 2) ? 0 : 1;
    EXPECT_EQ (inked, 0);
    const auto& gain = editor->getGainControl();
    // The track is taken as 6 pixels wider than the gain control on each side, so its middle is
    // the control's own centre, 20 pixels in.
    const int cx = gain.getX() - 6 + (gain.getWidth() + 12) / 2;
    // A sixteenth of the height lies midway between the graph's top and the first grid line, and
    // well away from the gain point at 0 dB, so any ink here would be the centre line.
    EXPECT_TRUE (qor::test::pixelIs (image, cx, juce::roundToInt (graph.getY() + graph.getHeight() / 16.0f), lf.fieldColour, 2));
}

TEST_F (EQEditor, PointsPaintInTheirColoursByState)
{
    make();
    auto& dot = dotOf (3);
    const auto colour = dot.colour;
    // The inner colour expected for each state. With both flags set the pressed look wins: darker,
    // not brighter.
    struct Case { bool over, down; juce::Colour inner; };
    for (const auto& c : { Case { false, false, colour }, Case { true, false, colour.brighter (0.4f) },
                           Case { true, true, colour.darker (0.4f) } })
    {
        // The flags are set directly, without mouse events, so each state is painted on its own.
        dot.isMouseOver = c.over;
        dot.isMouseDown = c.down;
        const auto image = qor::test::renderComponent (dot);
        EXPECT_TRUE (qor::test::pixelIs (image, 5, 5, c.inner, 1));
        EXPECT_TRUE (qor::test::pixelIs (image, 5, 0, colour.darker (0.4f), 80)); // the rim
        // A transparent corner shows that the point is painted round and leaves what lies behind
        // it visible.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    }

    auto& gainDot = dotOf (-1);
    for (const auto& [over, down] : { std::pair { false, false }, std::pair { true, false }, std::pair { true, true } })
    {
        gainDot.isMouseOver = over;
        gainDot.isMouseDown = down;
        juce::Colour fill, outline;
        // The gain point is painted like a button, so its expected colours come from the
        // look-and-feel for the same two flags instead of from a band colour.
        lf.getButtonColours (true, false, false, down, over, fill, outline);
        const auto image = qor::test::renderComponent (gainDot);
        EXPECT_TRUE (qor::test::pixelIs (image, 20, 5, fill, 1));
        // The outline may be translucent, so the expected edge colour is the outline blended over
        // the fill.
        EXPECT_TRUE (qor::test::pixelIs (image, 0, 5, fill.overlaidWith (outline), 1));
    }
}
} // namespace

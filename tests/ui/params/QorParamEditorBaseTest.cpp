/*
 * Builds parameter editors at chosen sizes and checks their layout, painting, controller lamp,
 * notifications and ownership. The fixture installs the look first, because fonts, gaps and units
 * are read from it, and most expected sizes are then recomputed from those live values. A probe
 * subclass records the name bounds and control area that the layout hands on, and setting its size
 * is what runs that layout. Lamp tests bind a controller to the effect and then either construct
 * the editor or ask it to refresh. Painting tests render to an image and compare it with a
 * separately drawn panel or with the bounds that may be drawn in.
 */
#include "ui/params/QorParamEditorBase.h"

#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorPanelPainting.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
/** The look the program runs with (u = 16, unit width 13 with the embedded face); every expected
    size is computed from the live units. */
class ParamEditorTest : public LookAndFeelTest
{
protected:
    void SetUp() override
    {
        // Has to come before the three reads below, since the gap and the unit height belong to
        // the installed look.
        lf = &makeDefault (LookAndFeelKind::Product);
        g = QorBaseEditor::getPanelGap();
        u = cmn::getLookAndFeelUnitHeight();
        // With u = 16 this is 27.2 rounded to 27, so the integer divisions used below give bar / 6
        // = 4 and bar / 4 = 6.
        bar = juce::roundToInt (1.7 * u);
    }

    // Setting the size runs the layout, so the returned editor already has its label, lamp and
    // control area placed.
    std::shared_ptr<ProbeEditor> makeEditor (const std::shared_ptr<QorParamInfo>& param, int w, int h)
    {
        auto editor = std::make_shared<ProbeEditor> (param);
        editor->setSize (w, h);
        return editor;
    }

    // One text row: 1.7 times the editor font's height plus a half. Both the name label and the
    // combo row are checked against it.
    static int rowHeight() { return juce::roundToInt ((QorParamEditorBase::getEditorFont().getHeight() + 0.5) * 1.7); }

    // Points at the look made in SetUp; the fixture base keeps it, not this pointer.
    cmn::BaseLookAndFeel* lf = nullptr;
    int g = 0, u = 0, bar = 0;
};

//==============================================================================
struct KnobCase
{
    const char* name;
    int extraHeight; // the editor's height is 2 g + extraHeight + round(1.7 u) / 6
    // The knob size and group width expected for the inner height, in pixels and as literals, so
    // they are not derived from the code under test.
    int knob, group;
};

class KnobSizing : public ParamEditorTest,
                   public ::testing::WithParamInterface<KnobCase>
{
};

TEST_P (KnobSizing, KnobAndGroupFollowTheInnerHeightWithinTheirLimits)
{
    const auto& c = GetParam();
    // The knob is the inner height less bar / 6, held between 36 and 270. Adding bar / 6 here
    // makes the knob equal extraHeight where no limit applies: 153 + 4 = 157 gives a knob of 153.
    const auto innerH = c.extraHeight + bar / 6;
    EXPECT_EQ (QorParamEditorBase::getKnobSize (innerH), c.knob) << c.name;
    EXPECT_EQ (QorParamEditorBase::getKnobGroupWidth (c.knob), c.group) << c.name;

    // The name sits with its right edge at a third of the centred group and its bottom on the
    // knob's top, unless that would push it out of the panel's inset.
    auto editor = makeEditor (makeEffect (1)->parameters[0], 800, 2 * g + innerH);
    // Two gaps are taken off each side, whereas the height loses only one at the top and one at
    // the bottom.
    const auto innerW = 800 - 4 * g;
    const auto label = editor->getLabelBounds();
    // The first argument is the right edge of a label pushed against the left inset, so the larger
    // of the two keeps the name from starting left of 2 g.
    EXPECT_EQ (label.getRight(), juce::jmax (2 * g + label.getWidth(), 2 * g + (innerW - c.group) / 2 + c.group / 3)) << c.name;
    // In the first three sizing cases and the 270 one, the knob's top is at most 2 pixels below
    // the gap, so the label rests against the top inset. Only the very tall case, with (5004 -
    // 270) / 2 = 2367 pixels above the knob, puts the name's bottom on it.
    EXPECT_EQ (label.getBottom(), juce::jmax (g + label.getHeight(), g + (innerH - c.knob) / 2)) << c.name;
}

// The group is 3 times the knob at 36, 2.75 times at 153 and 2.5 times at 270. As 153 lies half
// way between the limits, the rows fit a factor that falls evenly as the knob grows.
INSTANTIATE_TEST_SUITE_P (Heights, KnobSizing,
                          ::testing::Values (KnobCase { "smallest knob", 36, 36, 108 },
                                             KnobCase { "below the smallest", 10, 36, 108 },
                                             KnobCase { "mid", 153, 153, 421 } /* 153 x 2.75 = 420.75 */,
                                             KnobCase { "largest knob", 270, 270, 675 },
                                             KnobCase { "very tall", 5000, 270, 675 }));

TEST_F (ParamEditorTest, AtTwoGapsPlusFortyTheKnobIsThirtySixAndTheGroupThreeTimesThat)
{
    // The literals below hold only for this unit: bar / 6 is then 4, and 40 - 4 = 36. Another unit
    // stops the test here rather than failing each number.
    ASSERT_EQ (u, 16);
    EXPECT_EQ (QorParamEditorBase::getKnobSize (40), 36);
    EXPECT_EQ (QorParamEditorBase::getKnobGroupWidth (36), 108);
    EXPECT_EQ (QorParamEditorBase::getKnobSize (100000), 270);
    EXPECT_EQ (QorParamEditorBase::getKnobGroupWidth (270), 675);
}

//==============================================================================
TEST_F (ParamEditorTest, TheNameSitsAboveTheControlAreaWhichStartsBelowIt)
{
    auto effect = makeEffect (1);
    auto editor = makeEditor (effect->parameters[0], 300, 120);
    const auto& font = QorParamEditorBase::getEditorFont();
    // The label's width does not depend on the name: it is ten times the width of a W plus a half.
    const auto labelW = juce::roundToInt ((font.getStringWidthFloat ("W") + 0.5) * 10.0);

    const auto& label = editor->getNameLabel();
    EXPECT_TRUE (label.isVisible());
    EXPECT_EQ (label.getText(), "P0");
    EXPECT_EQ (label.getBounds(), editor->getLabelBounds());
    EXPECT_EQ (editor->getLabelBounds().getWidth(), labelW);
    EXPECT_EQ (editor->getLabelBounds().getHeight(), rowHeight());
    EXPECT_EQ (label.getFont(), font);
    EXPECT_EQ (editor->nameBoundsSeen, editor->getLabelBounds());

    // The name takes only bar / 4 off the top of the control area, not its whole height, so the
    // two may overlap. The minimum keeps the cut within a low editor.
    const auto c = juce::jmin (bar / 4, 120 - 2 * g);
    EXPECT_EQ (editor->controlArea, juce::Rectangle<int> (3 * g, g + c, 300 - 6 * g, 120 - 2 * g - c));
    EXPECT_TRUE (editor->isOpaque());
}

TEST_F (ParamEditorTest, AnEmptyNameLeavesTheLabelHiddenAndTheControlAreaAtTheGap)
{
    auto effect = makeEffect (1);
    effect->parameters[0]->name = {};
    auto editor = makeEditor (effect->parameters[0], 300, 120);
    EXPECT_FALSE (editor->getNameLabel().isVisible());
    // The label is not merely invisible: it is no child of the editor at all.
    EXPECT_EQ (editor->getNameLabel().getParentComponent(), nullptr);
    // Without a name the cut of bar / 4 is not taken, so the area has the full height between the
    // gaps.
    EXPECT_EQ (editor->controlArea, juce::Rectangle<int> (3 * g, g, 300 - 6 * g, 120 - 2 * g));
    // Still computed, for the subclasses that place their control beside it.
    EXPECT_FALSE (editor->getLabelBounds().isEmpty());
    EXPECT_EQ (editor->nameBoundsSeen, editor->getLabelBounds());
}

TEST_F (ParamEditorTest, TinyEditorsGiveEmptyAreasNotNegativeOnes)
{
    auto editor = makeEditor (makeEffect (1)->parameters[0], 3, 4);
    // The width would be 3 - 6 g, which is below zero, and has to be held at 0. The area's top
    // still stays at the gap.
    EXPECT_EQ (editor->controlArea.getWidth(), 0);
    EXPECT_EQ (editor->controlArea.getHeight(), 0);
    EXPECT_EQ (editor->controlArea.getY(), g);
}

TEST_F (ParamEditorTest, PaintsTheFramedDarkPanelOverItsBoundsAndNothingWithAnImageStrip)
{
    auto effect = makeEffect (1);
    effect->parameters[0]->name = {}; // the panel alone
    auto editor = makeEditor (effect->parameters[0], 120, 80);
    const auto painted = renderComponent (*editor, "editor_panel");
    const auto expected = renderDrawing (120, 80, [] (juce::Graphics& gc) { drawRoundedDarkPanel (gc, { 0, 0, 120, 80 }, true); });
    // ASSERT stops at the first differing pixel, where EXPECT could report up to 9600 of them.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            ASSERT_EQ (painted.getPixelAt (x, y), expected.getPixelAt (x, y)) << x << "," << y;

    const double place[4] = { 0.0, 0.0, 1.0, 1.0 };
    const int box[4] = { 0, 0, 4, 4 };
    // The picture is cleared to transparent, so any pixel found in the last check would come from
    // the panel or the name, not from the strip.
    juce::Image picture (juce::Image::ARGB, 4, 8, true);
    auto named = makeEditor (makeEffect (1)->parameters[0], 120, 80);
    named->setImageStrip (std::make_unique<QorControlImageStrip> (picture, 4, 4, place, box));
    // Fitting a strip lays the editor out again: the name had bounds before this and loses them,
    // even though its text is not empty.
    EXPECT_EQ (named->getLabelBounds(), juce::Rectangle<int>());
    EXPECT_TRUE (named->getNameLabel().getBounds().isEmpty());
    EXPECT_FALSE (named->isOpaque()); // the picture panel shows through
    // The allowed area is empty, so a single painted pixel fails this.
    EXPECT_TRUE (everyNonBackgroundPixelInside (renderComponent (*named, "editor_strip"), {}));
}

TEST_F (ParamEditorTest, TheNameAndTheLampDrawInsideTheirBoundsOverThePanel)
{
    auto effect = makeEffect (1);
    effect->parameters[0]->name = "Drive";
    bindController (*effect, 2, 1);
    auto editor = makeEditor (effect->parameters[0], 200, 110);
    auto alone = makeEditor (makeEffect (1)->parameters[0], 200, 110);
    alone->getParamInfo()->name = {};
    auto* led = editor->getControlledLed();
    ASSERT_NE (led, nullptr);

    const auto image = renderComponent (*editor, "editor_name_lamp");
    const auto panel = renderDrawing (200, 110, [] (juce::Graphics& gc) { drawRoundedDarkPanel (gc, { 0, 0, 200, 110 }, true); });
    // Collects each pixel that differs from the bare panel by more than 2 in a channel. They stay
    // separate one-pixel rectangles, because a merged one could span the name and the lamp and lie
    // inside neither.
    juce::RectangleList<int> changed;
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 200; ++x)
            if (! coloursMatch (image.getPixelAt (x, y), panel.getPixelAt (x, y), 2))
                changed.addWithoutMerging ({ x, y, 1, 1 });
    const auto name = editor->getLabelBounds();
    EXPECT_FALSE (changed.getBounds().isEmpty());
    for (const auto& r : changed)
        ASSERT_TRUE (name.contains (r) || led->getBounds().contains (r)) << r.toString();
    // Both drew something: the name's text and the lamp.
    EXPECT_TRUE (changed.intersects (name));
    EXPECT_TRUE (changed.intersects (led->getBounds()));
}

//==============================================================================
TEST_F (ParamEditorTest, OneLampWhileBoundRefreshedByLaterCallsAndDeletedWhenTheMarkGoes)
{
    auto effect = makeEffect (3);
    auto param = effect->parameters[2];
    auto editor = makeEditor (param, 200, 100);
    EXPECT_EQ (editor->getControlledLed(), nullptr);

    // The controller counts from 0 and the parameter from 1. So 1 and 3 here make the lamp report
    // controller 2 and parameter index 2.
    bindController (*effect, 1, 3);
    editor->updateControlledLed();
    auto* led = editor->getControlledLed();
    ASSERT_NE (led, nullptr);
    EXPECT_EQ (led->getParentComponent(), editor.get());
    EXPECT_TRUE (led->isVisible());
    EXPECT_EQ (led->getParamIndex(), 2);
    EXPECT_EQ (led->getEffect(), effect);
    EXPECT_EQ (led->getControllerNumber(), 2);

    // No refresh runs between this removal and the new binding, so the editor never sees the
    // parameter unbound and can keep its lamp.
    effect->removeCtrlBindings (effect->ctrlBindings2, effect->ctrlLock2, 1);
    bindController (*effect, 6, 3);
    editor->updateControlledLed();
    EXPECT_EQ (editor->getControlledLed(), led); // the same lamp, refreshed
    EXPECT_EQ (led->getControllerNumber(), 7);
    // Counts the children as well, since the same pointer alone would not show a second lamp added
    // beside it.
    int lamps = 0;
    for (auto* child : editor->getChildren())
        lamps += dynamic_cast<QorControlledLed*> (child) != nullptr ? 1 : 0;
    EXPECT_EQ (lamps, 1);

    // The parameter's mark alone decides: the binding to controller 6 is still in the effect. The
    // refresh deletes the lamp, so the led pointer must not be used after it.
    param->boundByList2 = false;
    editor->updateControlledLed();
    EXPECT_EQ (editor->getControlledLed(), nullptr);
    EXPECT_EQ (editor->getNumChildComponents(), 1); // the name alone
}

TEST_F (ParamEditorTest, AParameterBoundAtConstructionGetsItsLampAtOnce)
{
    auto effect = makeEffect (2);
    bindController (*effect, 0, 1);
    // The editor is given no size and no refresh call, so the lamp can only come from its
    // constructor.
    ProbeEditor editor (effect->parameters[0]);
    ASSERT_NE (editor.getControlledLed(), nullptr);
    EXPECT_EQ (editor.getControlledLed()->getLedText(), "C1");
}

TEST_F (ParamEditorTest, NoLampForAParameterMissingFromItsEffectOrAnEffectNotHeldShared)
{
    // A parameter that points at an effect whose list does not hold it.
    auto effect = makeEffect (1);
    // The copy has the same number, name and owner as the listed parameter but is another object,
    // so the lookup goes by identity.
    auto stray = std::make_shared<QorParamInfo> (*effect->parameters[0]);
    // The mark is set in all three cases here, so a missing lamp is due to the effect or the
    // lookup and not to an unbound parameter.
    stray->boundByList2 = true;
    EXPECT_EQ (makeEditor (stray, 200, 100)->getControlledLed(), nullptr);

    // An effect record no shared pointer holds: it cannot hand the lamp a reference to itself.
    auto loose = std::make_unique<QorEffectInfo>();
    auto param = std::make_shared<QorParamInfo>();
    param->owner = loose.get();
    param->name = "Loose";
    param->boundByList2 = true;
    // The parameter is in its owner's list this time, so the lookup has no reason to fail and only
    // the missing shared ownership is left.
    loose->parameters.push_back (param);
    EXPECT_EQ (makeEditor (param, 200, 100)->getControlledLed(), nullptr);

    // Without an owner at all.
    auto orphan = std::make_shared<QorParamInfo>();
    orphan->boundByList2 = true;
    EXPECT_EQ (makeEditor (orphan, 200, 100)->getControlledLed(), nullptr);
}

struct LampCase
{
    int width, height;
};

class LampPlacement : public ParamEditorTest,
                      public ::testing::WithParamInterface<LampCase>
{
};

// Recomputes the lamp's place by cutting the gap off the bottom, then one row, then half a unit
// off the left. At 200 x 100 the row is 16 high and the lamp 1.25 x 16 = 20 wide.
TEST_P (LampPlacement, SitsInTheBottomRowAtHalfAUnitFromTheLeftInFrontWithoutFocus)
{
    const auto [w, h] = GetParam();
    auto effect = makeEffect (1);
    bindController (*effect, 3, 1);
    auto editor = makeEditor (effect->parameters[0], w, h);
    auto* led = editor->getControlledLed();
    ASSERT_NE (led, nullptr);

    const auto rowH = juce::jmin (u, juce::jmax (0, h - g));
    // Every cut takes at most what is left: a lamp in a tiny editor is empty, never negative.
    const auto left = juce::jmin (w, juce::roundToInt (0.5 * cmn::getLookAndFeelUnitWidth()));
    // Whatever is left beside the left cut limits the width. In the 3 x 3 editor the cut takes all
    // 3 pixels, so the width is 0.
    const auto width = juce::jmin (juce::roundToInt (1.25 * rowH), w - left);
    EXPECT_EQ (led->getBounds(), juce::Rectangle<int> (left, juce::jmax (0, h - g) - rowH, width, rowH)) << w << "x" << h;
    // The last child is drawn in front of the others, so the name cannot cover the lamp.
    EXPECT_EQ (editor->getChildren().getLast(), led);
    EXPECT_FALSE (led->hasKeyboardFocus (false));
}

INSTANTIATE_TEST_SUITE_P (Sizes, LampPlacement,
                          ::testing::Values (LampCase { 200, 100 }, LampCase { 200, 16 }, LampCase { 200, 8 },
                                             LampCase { 12, 100 }, LampCase { 3, 3 }));

//==============================================================================
struct RecordingListener : QorParamEditorBase::Listener,
                           juce::ChangeListener
{
    // The editor's address goes into the text, so comparing strings also proves which editor made
    // the call.
    void paramEditorDragStarted (QorParamEditorBase* e) override { calls.add ("start " + juce::String ((juce::pointer_sized_int) e)); }
    void paramEditorDragEnded (QorParamEditorBase* e) override { calls.add ("end " + juce::String ((juce::pointer_sized_int) e)); }
    void paramEditorValueChanged (QorParamEditorBase* e) override { calls.add ("value " + juce::String ((juce::pointer_sized_int) e)); }
    // Counted apart from the direct calls, because these messages arrive later, through the
    // message loop.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changeMessages; }

    juce::StringArray calls;
    int changeMessages = 0;
};

TEST_F (ParamEditorTest, ValueChangesReachListenersAtOnceAndOneChangeMessageLater)
{
    auto editor = makeEditor (makeEffect (1)->parameters[0], 100, 60);
    RecordingListener first, second;
    editor->addListener (&first);
    editor->addListener (&first); // kept once
    editor->addListener (&second);
    editor->addChangeListener (&first);
    const auto self = juce::String ((juce::pointer_sized_int) editor.get());

    editor->notifyEditStarted();
    editor->notifyValueChanged();
    editor->notifyValueChanged();
    editor->notifyEditEnded();
    const juce::StringArray expected { "start " + self, "value " + self, "value " + self, "end " + self };
    // One start despite two registrations shows that adding a listener twice does not double its
    // calls.
    EXPECT_EQ (first.calls, expected);
    EXPECT_EQ (second.calls, first.calls);
    EXPECT_EQ (first.changeMessages, 0); // not before the loop turns

    // Posted after the change message, so once the flag is set the loop has had its chance to
    // deliver that message. The further 20 ms leave time for a second one, which would be an
    // error.
    bool flushed = false;
    juce::MessageManager::callAsync ([&] { flushed = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return flushed && first.changeMessages > 0; }));
    pumpMessagesFor (20);
    EXPECT_EQ (first.changeMessages, 1); // the two changes coalesce; starts and ends send none

    editor->removeListener (&first);
    editor->notifyEditStarted();
    // The first listener stays at its four calls, while the second gets the new start as its
    // fifth.
    EXPECT_EQ (first.calls.size(), 4);
    EXPECT_EQ (second.calls.size(), 5);
    editor->removeChangeListener (&first);
}

TEST_F (ParamEditorTest, BaseValueIsTheRoundedParameterValueAndSettingStoresIt)
{
    auto effect = makeEffect (2);
    auto editor = makeEditor (effect->parameters[0], 100, 60);
    effect->parameters[0]->value = 2.5; // halves go to the even neighbour
    EXPECT_EQ (editor->getValue(), 2);
    effect->parameters[0]->value = 3.5;
    EXPECT_EQ (editor->getValue(), 4);
    editor->setValue (7);
    EXPECT_EQ (effect->parameters[0]->value, 7.0);
    // The base editor has no text for its value; only a subclass supplies one.
    EXPECT_EQ (editor->getValueText(), juce::String());

    effect->parameters[1]->value = 5.0;
    // The value is read from the parameter on each call, so after the switch the editor gives 5
    // and not the 7 stored in the former parameter.
    editor->setParamInfo (effect->parameters[1]);
    EXPECT_EQ (editor->getParamInfo(), effect->parameters[1]);
    EXPECT_EQ (editor->getValue(), 5);
}

TEST_F (ParamEditorTest, TheEditorReleasesItsParameterAndItsLampsEffectWhenDestroyed)
{
    auto effect = makeEffect (1);
    bindController (*effect, 0, 1);
    auto param = effect->parameters[0];
    auto editor = makeEditor (param, 100, 60);
    // Weak pointers watch the two objects without keeping them alive, so they expire as soon as
    // the last owner lets go.
    std::weak_ptr<QorEffectInfo> watchEffect = effect;
    std::weak_ptr<QorParamInfo> watchParam = param;
    param.reset();
    effect.reset(); // the lamp still holds the effect, which holds the parameter
    ASSERT_FALSE (watchEffect.expired());
    // Destroys the lamp with the editor. If the two, the effect and the parameter held one another
    // in a circle, the pointers below would not expire.
    editor.reset();
    EXPECT_TRUE (watchEffect.expired());
    EXPECT_TRUE (watchParam.expired());
}

//==============================================================================
class NameLabelPainting : public ParamEditorTest
{
protected:
    /** The strongest alpha the label's text reaches, and the rows the text covers. */
    static std::pair<int, juce::Range<int>> probe (const juce::Image& image)
    {
        // The strongest pixel stands for the text's own alpha, since the edges of the glyphs are
        // blended and weaker.
        int alpha = 0;
        const auto bounds = boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; });
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = juce::jmax (alpha, (int) image.getPixelAt (x, y).getAlpha());
        // The range is half open, so its length is the number of rows covered. An image without
        // text gives an empty range.
        return { alpha, { bounds.getY(), bounds.getBottom() } };
    }
};

TEST_F (NameLabelPainting, TextColourDimmedToThreeQuartersOrAQuarterWhenAParentIsDisabled)
{
    juce::Component parent;
    QorParamEditorBase::ParamNameLabel label;
    label.setText ("Gain", juce::dontSendNotification);
    parent.setSize (120, 24);
    parent.addAndMakeVisible (label);
    label.setBounds (0, 0, 120, 24);

    const auto textAlpha = (int) lf->textColour.getAlpha();
    const auto enabledImage = renderComponent (label, "name_enabled");
    const auto [enabled, rows] = probe (enabledImage);
    // With an opaque text colour these are 191 of 255 when enabled and 64 when disabled. The
    // tolerance covers rounding.
    EXPECT_NEAR (enabled, juce::roundToInt (textAlpha * 0.75), 2);
    EXPECT_GT (rows.getLength(), 0);

    // The colour is the text colour's own.
    juce::Colour pixel;
    // Takes the colour from a pixel at full strength. Faint edge pixels lose precision when their
    // colour is recovered from premultiplied storage.
    for (int y = 0; y < enabledImage.getHeight(); ++y)
        for (int x = 0; x < enabledImage.getWidth(); ++x)
            if (enabledImage.getPixelAt (x, y).getAlpha() == enabled)
                pixel = enabledImage.getPixelAt (x, y);
    EXPECT_NEAR (pixel.getRed(), lf->textColour.getRed(), 3);
    EXPECT_NEAR (pixel.getGreen(), lf->textColour.getGreen(), 3);

    // Only the parent is disabled. A component counts as enabled only if its parents are too, so
    // the label must ask for that state and not just for its own flag.
    parent.setEnabled (false);
    const auto [disabled, rowsDisabled] = probe (renderComponent (label, "name_disabled"));
    EXPECT_NEAR (disabled, juce::roundToInt (textAlpha * 0.25), 2);
    // Disabling changes the strength only; size and position of the text stay the same.
    EXPECT_EQ (rowsDisabled, rows);

}

TEST_F (NameLabelPainting, BoldAtMostEightyFivePercentOfTheLabelHighAndNothingWhileEdited)
{
    QorParamEditorBase::ParamNameLabel label;
    label.setText ("Gain", juce::dontSendNotification);
    label.setSize (200, 60);
    const auto [alphaTall, tall] = probe (renderComponent (label));
    label.setSize (200, 80);
    const auto [alphaTaller, taller] = probe (renderComponent (label));
    label.setSize (200, 10);
    const auto [alphaSmall, small] = probe (renderComponent (label));
    // 85 percent of 60 and of 80 are 51 and 68, both above the font's height, so the font decides
    // and the text is equally high.
    EXPECT_EQ (tall.getLength(), taller.getLength()); // capped at the font's height
    EXPECT_LT (small.getLength(), tall.getLength());
    // 85 percent of 10 is 8.5, so at most 9 rows can be touched.
    EXPECT_LE (small.getLength(), 9);

    // Bold: wider strokes than the same text in the plain font.
    label.setSize (200, 24);
    const auto labelled = renderComponent (label);
    // Draws the same text with the label's own font, which is not bold, and the same minimum
    // scale, so the difference in width comes from the weight.
    const auto plain = renderDrawing (200, 24, [&] (juce::Graphics& gc) {
        gc.setColour (lf->textColour);
        gc.setFont (label.getFont());
        gc.drawFittedText ("Gain", 0, 0, 199, 23, juce::Justification::left, 1, label.getMinimumHorizontalScale());
    });
    const auto width = [] (const juce::Image& image) {
        return boundsOfPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }).getWidth();
    };
    EXPECT_GT (width (labelled), width (plain));

    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());
    // Calls paint directly, so the text editor, a child component, is not drawn and the image
    // shows only what the label itself paints: nothing.
    const auto edited = renderDrawing (200, 24, [&] (juce::Graphics& gc) { label.paint (gc); });
    EXPECT_TRUE (everyNonBackgroundPixelInside (edited, {}));
    // Ends the edit and discards its text, so the label is not destroyed in the middle of one.
    label.hideEditor (true);
}

TEST_F (ParamEditorTest, TheNameLetsClicksThroughToTheEditor)
{
    auto editor = makeEditor (makeEffect (1)->parameters[0], 300, 120);
    // A hidden component is never found by getComponentAt, so the editor has to be visible for the
    // next check to mean anything.
    editor->setVisible (true);
    const auto centre = editor->getLabelBounds().getCentre();
    EXPECT_EQ (editor->getComponentAt (centre), editor.get());
    EXPECT_FALSE (editor->getNameLabel().isOpaque());
}

//==============================================================================
struct ComboCase
{
    const char* name;
    bool withName;
    // The area offered for the row, in the editor's coordinates. It may be wider than the editor,
    // as it is only used for the calculation.
    juce::Rectangle<int> area;
};

class ComboBounds : public ParamEditorTest,
                    public ::testing::WithParamInterface<ComboCase>
{
};

TEST_P (ComboBounds, OneRowCentredAfterTheNameAndNoWiderThanTwentyFiveFontHeights)
{
    const auto& c = GetParam();
    auto effect = makeEffect (1);
    effect->parameters[0]->name = c.withName ? "Channel" : "";
    auto editor = makeEditor (effect->parameters[0], 300, 160); // the name at the panel's inset
    const auto row = editor->getComboBounds (c.area);

    const auto font = QorParamEditorBase::getEditorFont();
    const auto rowH = rowHeight();
    // Uses the same height plus a half as the row's own height, here times 25.
    const auto maxW = juce::roundToInt ((font.getHeight() + 0.5) * 25.0);
    EXPECT_EQ (row.getHeight(), rowH) << c.name;
    EXPECT_EQ (row.getY(), c.area.getY() + (c.area.getHeight() - rowH) / 2) << c.name;

    // Where it starts: at the area, or past the name where the two overlap.
    auto start = c.area.getX();
    const auto name = editor->getNameLabel().getBounds();
    // The overlap is judged with the row at the area's full width, before it is narrowed or
    // centred. A row that would clear the name only after centring still counts as overlapping.
    const juce::Rectangle<int> unnarrowed (c.area.getX(), row.getY(), c.area.getWidth(), rowH);
    if (c.withName && unnarrowed.intersects (name))
    {
        const auto nameW = (int) std::ceil (editor->getNameLabel().getFont().getStringWidthFloat ("Channel")) + 8;
        // An area that begins left of the name is first moved to the name's left edge, then past
        // its text. The minimum stops the start at the area's right edge, so the width cannot go
        // negative.
        start = juce::jmax (start, name.getX());
        start += juce::jmin (c.area.getRight() - start, nameW);
    }
    const auto available = c.area.getRight() - start;
    if (available > maxW)
    {
        // Integer halves leave one pixel over when the surplus is odd: a surplus of 7 takes 3 from
        // each side and leaves maxW + 1. That is why the width is checked to within 1.
        const auto d = (available - maxW) / 2;
        EXPECT_EQ (row, juce::Rectangle<int> (start + d, row.getY(), available - 2 * d, rowH)) << c.name;
        EXPECT_NEAR (row.getWidth(), maxW, 1) << c.name;
    }
    else
    {
        EXPECT_EQ (row, juce::Rectangle<int> (start, row.getY(), available, rowH)) << c.name;
    }
}

// The 970 wide areas are there to reach the width limit, with and without a name. The last area
// lies below the name, so the row must start at the area's own left edge although a name is set.
INSTANTIATE_TEST_SUITE_P (Areas, ComboBounds,
                          ::testing::Values (ComboCase { "narrow, no name", false, { 15, 25, 200, 110 } },
                                             ComboCase { "wide, no name", false, { 15, 25, 970, 110 } },
                                             ComboCase { "over the name", true, { 15, 0, 200, 80 } },
                                             ComboCase { "wide over the name", true, { 0, 0, 970, 80 } },
                                             ComboCase { "below the name", true, { 15, 140, 200, 20 } }));

TEST_F (ParamEditorTest, TheRowStartsRightOfTheNameWhenItOverlapsIt)
{
    auto effect = makeEffect (1);
    effect->parameters[0]->name = "Channel";
    auto editor = makeEditor (effect->parameters[0], 400, 60);
    const auto name = editor->getNameLabel().getBounds();
    // The area has exactly the name's rows and starts left of it, so the overlap is certain.
    const auto row = editor->getComboBounds ({ 0, name.getY(), 400, name.getHeight() });
    const auto nameTextW = (int) std::ceil (editor->getNameLabel().getFont().getStringWidthFloat ("Channel"));
    EXPECT_EQ (row.getX(), name.getX() + nameTextW + 8);
    // The row reaches the area's right edge, so what remains beside the name is within the width
    // limit and nothing is centred.
    EXPECT_EQ (row.getRight(), 400);
}
} // namespace
} // namespace qor::test

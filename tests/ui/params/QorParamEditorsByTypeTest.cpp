// The parameter editors by type without a window: how each maps the stored step to its control
// and back, its value text, and what it reports.

#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamEditorNumList.h"
#include "ui/params/QorParamNumControlLabel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace qor::test
{
namespace
{
// Builds parameter editors directly and drives them either through setValue or through the control
// itself. The tests shape the one shared parameter with param(), build an editor on it and expect
// its range, items and texts in the control straight away, so the parameter must be filled first.
// Results are read back from the parameter's value, the editor's value and text, and the events
// the listener recorded. SwitchEditorTest extends the same fixture and checks the switch's lamps,
// layout and picture strip, partly on rendered pixels.
class EditorsByTypeTest : public LookAndFeelTest
{
protected:
    void SetUp() override { makeDefault (LookAndFeelKind::Product); }

    // Changes the effect's first parameter in place and returns that same object, so the test sees
    // what an editor stores in it. A second call keeps whatever the first left in the other
    // fields, the value included.
    std::shared_ptr<QorParamInfo> param (int type, int maximum)
    {
        auto p = effect->parameters[0];
        p->type = type;
        p->maximum = maximum;
        return p;
    }

    // Kept by the fixture so that a test can also change the effect the parameter belongs to, as
    // the switch test does with its on state.
    std::shared_ptr<QorEffectInfo> effect = makeEffect (1);
    RecordingEditorListener listener;
};

TEST_F (EditorsByTypeTest, TheNumberEditorsKnobRunsOverTheDisplayedRange)
{
    // The knob works in displayed numbers, offset plus stored step times displayStep: 0 to 10
    // becomes 3 to 13, and the stored 4 shows as 7.
    auto p = param (QorParamInfo::typeNumber, 10);
    p->displayOffset = 3;
    p->displayStep = 1;
    p->value = 4;
    QorParamEditorNum editor (p);
    auto& knob = editor.getKnob();
    EXPECT_EQ (knob.getMinimum(), 3.0);
    EXPECT_EQ (knob.getMaximum(), 13.0);
    EXPECT_EQ (knob.getValue(), 7.0);
    EXPECT_EQ (editor.getValueText(), "7");

    // Moved without a notification, so getValue has to work from the knob: 8.4 less the offset of
    // 3 is 5.4, which becomes step 5.
    knob.setValue (8.4, juce::dontSendNotification);
    EXPECT_EQ (editor.getValue(), 5);

    // setValue stores what the knob took, not what it was given.
    editor.setValue (20);
    // Step 20 would show as 23, the knob stops at 13, and 13 less the offset gives the stored 10.
    EXPECT_EQ (knob.getValue(), 13.0);
    EXPECT_EQ (p->value, 10.0);
}

TEST_F (EditorsByTypeTest, TheNumberEditorStoresAKnobChangeBeforeReportingIt)
{
    // Forty steps from -20 to 20, so the stored 26 shows as 6.
    auto p = param (QorParamInfo::typeNumber, 40);
    p->displayOffset = -20;
    p->displayStep = 1;
    p->label = "dB";
    p->value = 26;
    QorParamEditorNum editor (p);
    EXPECT_EQ (editor.getValueText(), "6"); // the bare number: no unit
    editor.addListener (&listener);
    // The knob needs real bounds before the drag, because the mouse positions are taken from its
    // centre.
    editor.setSize (300, 120);

    auto& knob = editor.getKnob();
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    sendMouseDown (knob, centre);
    sendMouseDrag (knob, centre, centre + juce::Point<float> (0.0f, -25.0f)); // 0.1 of 40 steps up
    sendMouseUp (knob, centre, centre + juce::Point<float> (0.0f, -25.0f));
    // A tenth of the 40 steps is 4, so 26 becomes 30. The value has to arrive between the start
    // and the end of the gesture, and just once.
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "start", "value 30", "end" }));
    EXPECT_EQ (p->value, 30.0);
}

TEST_F (EditorsByTypeTest, TheNumberListKnobShowsAndTakesListValues)
{
    // The stored value is an index into the list. Indexes 0 to 3 have an entry, while the maximum
    // of 4 leaves one position without text.
    auto p = param (QorParamInfo::typeNumberList, 4);
    p->listText = "10,20,50,100";
    p->value = 1;
    QorParamEditorNumList editor (p);
    auto& knob = editor.getKnob();
    EXPECT_EQ (editor.getValueText(), "20");
    EXPECT_EQ (knob.getTextFromValue (3, true), "100");
    EXPECT_EQ (knob.getTextFromValue (4, true), ""); // the list is shorter than the range

    struct Case
    {
        const char* typed;
        int index;
    };
    // Typed text picks the first entry that is not below the number: 11 goes up to 20 at index 1,
    // and 21 to 50 at index 2. Numbers past the end take the last entry, and text that is no
    // number takes index 0.
    for (const auto& c : { Case { "50", 2 }, Case { "5", 0 }, Case { "10", 0 }, Case { "11", 1 }, Case { "20", 1 },
                           Case { "21", 2 }, Case { "100", 3 }, Case { "400", 3 }, Case { "none", 0 } })
        EXPECT_EQ (knob.getValueFromText (c.typed), c.index) << c.typed;

    // A typed value is stored and reported; the list knob reports no drags.
    editor.addListener (&listener);
    // The synchronous notification makes the change arrive before the next line reads the events.
    knob.getTextBox()->setText ("50", juce::sendNotificationSync);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 2" }));
    // The limit is the parameter's maximum, not the list's length: 9 is stored as 4 although the
    // last entry is at index 3.
    editor.setValue (9);
    EXPECT_EQ (p->value, 4.0);
}
TEST_F (EditorsByTypeTest, TheEnumerationListHasAnItemPerEntryKeyedByItsValue)
{
    // The values skip 2 on purpose, so that an item's value and its position in the list differ
    // for the last entry.
    auto p = param (QorParamInfo::typeEnum, 3);
    p->enumValues = { 0, 1, 3 };
    p->enumTexts = { "Bright", "Warm", "Dark" };
    p->value = 1;
    QorParamEditorEnum editor (p);
    auto& list = editor.getSelector();
    ASSERT_EQ (list.getNumItems(), 3);
    // Item ids are the value plus one, since a JUCE combo box uses id 0 for no selection. The
    // third entry has value 3 and so id 4.
    EXPECT_EQ (list.getItemId (2), 4);
    EXPECT_EQ (editor.getValueText(), "Warm");

    editor.addListener (&listener);
    list.setSelectedId (4, juce::sendNotificationSync);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 3" }));
    EXPECT_EQ (editor.getValueText(), "Dark");

    // A value without an entry selects nothing and has no text.
    editor.setValue (2);
    // Value 2 matches no entry, so the selected id is 0, and taking one off gives -1.
    EXPECT_EQ (editor.getValue(), -1);
    EXPECT_EQ (editor.getValueText(), "");
}

TEST_F (EditorsByTypeTest, TheEnumerationListDrawsItsFrameHoverAndTextOrLeavesItAllToAPainter)
{
    auto p = param (QorParamInfo::typeEnum, 1);
    p->enumValues = { 0, 1 };
    p->enumTexts = { "Bright", "Warm" };
    QorParamEditorEnum editor (p);
    auto& list = editor.getSelector();
    list.setBounds (0, 0, 160, 28);
    const auto& palette = *cmn::getAppLookAndFeel();

    auto image = renderComponent (list, "enum-idle");
    EXPECT_TRUE (pixelIs (image, 0, 14, palette.frameColour.withAlpha ((juce::uint8) 0xd9), 1));
    EXPECT_TRUE (pixelIs (image, 80, 1, juce::Colours::transparentBlack));

    // Hovering fills the box right into its corner, where the idle list is not filled.
    sendMouseEnter (list, { 10.0f, 10.0f });
    image = renderComponent (list, "enum-over");
    EXPECT_TRUE (pixelIs (image, 1, 1, palette.buttonOverColour));
    // Ends the hover, otherwise the painter below would be told that the mouse is over the list.
    sendMouseExit (list, { 200.0f, 10.0f });

    std::vector<std::array<bool, 3>> calls;
    editor.setControlPainter ([&] (juce::Graphics&, bool enabled, bool over, bool down) { calls.push_back ({ enabled, over, down }); });
    list.setEnabled (false);
    image = renderComponent (list, "enum-painter");
    // One render must mean one call of the painter, with the disabled state handed on to it.
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls[0], (std::array<bool, 3> { false, false, false }));
    // The painter draws nothing, so with an empty allowed area any pixel found here would come
    // from the list's own drawing.
    EXPECT_TRUE (everyNonBackgroundPixelInside (image, {}));
}
//==============================================================================
class SwitchEditorTest : public EditorsByTypeTest
{
protected:
    // Leaves the value alone: a caller that needs a certain state sets it through the editor.
    std::shared_ptr<QorParamInfo> switchParam (bool offOn)
    {
        auto p = param (QorParamInfo::typeSwitch, 1);
        p->enumValues = { 0, 1 };
        p->enumTexts = { "Off", "On" };
        p->offOn = offOn;
        return p;
    }

    /** Whether any pixel of the image is a clearly lit red or green lamp. */
    static bool hasLamp (const juce::Image& image, bool red)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The high alpha limit leaves out faint, blended edge pixels. A pixel cannot count
                // for both colours, as red needs a red part above 200 and green one below 60.
                if (c.getAlpha() > 200 && (red ? (c.getRed() > 200 && c.getGreen() < 110) : (c.getGreen() > 180 && c.getRed() < 60)))
                    return true;
            }
        return false;
    }
};

TEST_F (SwitchEditorTest, TheSwitchShowsItsLeverAndLightsALampOnlyWhileTheEffectIsOn)
{
    struct Case
    {
        bool effectOn, state, offOn;
        int frame;
        bool greenLit, redLit;
    };
    // The frame is 0 for on and 1 for off, plus 2 while the effect is off; offOn does not change
    // it. With the effect on the lamp is green, except that an offOn switch in its off state
    // lights red.
    const Case cases[] = {
        { true, true, false, 0, true, false },   { true, false, false, 1, true, false },
        { false, true, false, 2, false, false }, { false, false, false, 3, false, false },
        { true, false, true, 1, false, true },   { true, true, true, 0, true, false },
        { false, false, true, 3, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("effect ") + (c.effectOn ? "on" : "off") + ", switch " + (c.state ? "on" : "off")
                      + (c.offOn ? ", off_on" : ""));
        // Set before the editor is made and drawn, because the frame and the lamp depend on the
        // effect as well as on the switch.
        effect->on = c.effectOn ? 1.0f : 0.0f;
        QorParamEditorBool editor (switchParam (c.offOn));
        // All rows share one parameter, so the state is set each time instead of being inherited
        // from the row before.
        editor.setValue (c.state ? 1 : 0);
        auto& toggle = editor.getSwitch();
        EXPECT_EQ (toggle.getPictureFrame(), c.frame);
        toggle.setBounds (0, 0, 97, 25);
        // The frame number and the suffix together give each row's picture its own name.
        const auto image = renderComponent (toggle, juce::String ("switch-frame-") + juce::String (c.frame) + (c.offOn ? "-red" : ""));
        EXPECT_EQ (hasLamp (image, false), c.greenLit);
        EXPECT_EQ (hasLamp (image, true), c.redLit);
    }

    // Without an editor above it the lamps stay dark.
    QorParamBoolControl loose;
    // Frame 2 is the one for a switch that is on in an effect that is off, so a missing editor
    // counts like an effect that is off.
    loose.setToggleState (true, juce::dontSendNotification);
    EXPECT_EQ (loose.getPictureFrame(), 2);
}

TEST_F (SwitchEditorTest, TheSwitchSitsBetweenItsTextsAndACompactEditorPutsItAfterTheName)
{
    QorParamEditorBool editor (switchParam (false));
    EXPECT_EQ (editor.getLeftLabel().getText(), "Off");
    EXPECT_EQ (editor.getRightLabel().getText(), "On");
    // The expected row height is worked out from the editor font, so the checks below follow a
    // change of font but not a change of these factors.
    const auto rowH = juce::roundToInt ((QorParamEditorBase::getEditorFont().getHeight() + 0.5) * 1.7);
    const auto g = QorBaseEditor::getPanelGap();

    juce::Rectangle<int> name;
    const auto roomy = editor.layoutControl ({ 0, 0, 300, 100 }, name);
    const auto toggle = editor.getSwitch().getBounds();
    EXPECT_EQ (toggle.getWidth(), juce::roundToInt (3.23 * rowH));
    EXPECT_EQ (toggle.getX() - editor.getLeftLabel().getBounds().getRight(), 6);
    EXPECT_EQ (editor.getRightLabel().getX() - toggle.getRight(), 6);
    EXPECT_EQ (roomy.getWidth(), 300);

    // One pixel less than the gap and two rows, which is too low for the roomy layout. The switch
    // gets narrower and the 6 pixels between it and the left text go.
    editor.layoutControl ({ 0, 0, 300, g + 2 * rowH - 1 }, name);
    const auto compact = editor.getSwitch().getBounds();
    EXPECT_EQ (compact.getWidth(), juce::roundToInt (2.25 * rowH));
    EXPECT_EQ (compact.getX(), editor.getLeftLabel().getBounds().getRight());
    // The name's width is rounded up and followed by 6 pixels, and the left text begins right
    // there.
    const auto nameW = (int) std::ceil (QorParamEditorBase::getEditorFont().getStringWidthFloat ("P0")) + 6;
    EXPECT_EQ (editor.getLeftLabel().getX(), nameW);
}

TEST_F (SwitchEditorTest, OnAPicturePanelTheSwitchIsTheStripFrameOfItsState)
{
    // Two frames: red for off, blue for on.
    juce::Image picture (juce::Image::ARGB, 10, 20, true);
    picture.clear ({ 0, 0, 10, 10 }, juce::Colours::red);
    picture.clear ({ 0, 10, 10, 10 }, juce::Colours::blue);
    const double box[4] = { 0, 0, 1, 1 };
    const int size[4] = { 0, 0, 10, 10 };
    QorParamEditorBool editor (switchParam (false));
    editor.setImageStrip (std::make_unique<QorControlImageStrip> (picture, 10, 10, box, size));
    editor.setSize (40, 40);
    // The picture takes over the whole editor, so both text labels must give up their area.
    EXPECT_EQ (editor.getSwitch().getBounds(), editor.getLocalBounds());
    EXPECT_TRUE (editor.getLeftLabel().getBounds().isEmpty());
    EXPECT_TRUE (editor.getRightLabel().getBounds().isEmpty());

    // Pixel 20, 20 lies in the middle of the 40 by 40 switch. The strip counts from the off state:
    // the upper frame is value 0 and the lower one value 1.
    EXPECT_TRUE (pixelIs (renderComponent (editor.getSwitch()), 20, 20, juce::Colours::red));
    editor.setValue (1);
    EXPECT_TRUE (pixelIs (renderComponent (editor.getSwitch()), 20, 20, juce::Colours::blue));
}

TEST_F (SwitchEditorTest, TheSwitchStoresAndReportsItsStateAndNamesIt)
{
    auto p = switchParam (false);
    QorParamEditorBool editor (p);
    editor.addListener (&listener);
    EXPECT_EQ (editor.getValueText(), "Off");
    // Acts on the control as a click would, so the change has to go through the editor to reach
    // the parameter and the listener.
    editor.getSwitch().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (listener.events, (std::vector<juce::String> { "value 1" }));
    EXPECT_EQ (editor.getValueText(), "On");
    editor.setValue (5); // clamped to the maximum
    EXPECT_EQ (p->value, 1.0);
    editor.setValue (0);
    EXPECT_EQ (editor.getValue(), 0);
}
} // namespace
} // namespace qor::test

// Buttons and fields on screen: focus outlines of real focused widgets, labels while they are
// edited, and the button group's posted clicks.
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SvgButtonsGroup.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using qor::test::pixelIs;
using qor::test::pumpMessagesUntil;

// Runs in a real window because the tests here need keyboard focus that the platform has actually
// granted, or messages that are actually delivered.
class ButtonsAndFieldsOnScreen : public qor::test::OnScreenTest
{
protected:
    // The base set-up runs first. The window is then brought forward with the argument true, which
    // also asks for keyboard focus, so that a child can take it later.
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.toFront (true);
    }

    // Focus may arrive only after messages have run, so the helper waits for it instead of
    // checking at once. The argument true also accepts focus held by a child of the component.
    void focus (juce::Component& c)
    {
        c.setWantsKeyboardFocus (true);
        c.grabKeyboardFocus();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return c.hasKeyboardFocus (true); }));
    }
};

TEST_F (ButtonsAndFieldsOnScreen, FocusedEditorOutlineIsTheAccentOnlyWhenEditable)
{
    juce::TextEditor editor;
    editor.setBounds (10, 10, 100, 24);
    window.addAndMakeVisible (editor);
    focus (editor);

    struct Case
    {
        bool readOnly;
        juce::Colour outline;
    };
    // Both cases run on the same focused editor; only the read-only flag differs, so a change of
    // outline can come from nothing else.
    for (const auto& c : { Case { false, lf.accentColour }, Case { true, lf.buttonOutlineColour } })
    {
        editor.setReadOnly (c.readOnly);
        // The read-only switch must not have cost the editor its focus, or the second case would
        // test an unfocused outline.
        ASSERT_TRUE (editor.hasKeyboardFocus (true));
        const auto image = qor::test::renderDrawing (100, 24, [&] (juce::Graphics& g) {
            lf.fillTextEditorBackground (g, 100, 24, editor);
            lf.drawTextEditorOutline (g, 100, 24, editor);
        });
        // Pixel (0, 12) is on the left edge at half height, away from the corners. The outline is
        // expected at alpha 0x99, 153 of 255 or 60 %, blended over the field colour, hence the
        // tolerance of 1.
        EXPECT_TRUE (pixelIs (image, 0, 12, lf.fieldColour.overlaidWith (c.outline.withAlpha ((juce::uint8) 0x99)), 1))
            << "read-only " << c.readOnly;
    }
}

TEST_F (ButtonsAndFieldsOnScreen, FocusedToggleButtonGetsAnAccentFrame)
{
    juce::ToggleButton button ("Loop");
    button.setBounds (10, 40, 100, 20);
    window.addAndMakeVisible (button);

    // Taken before the focus call, this shows that the top edge is empty without focus, so the
    // frame found later comes from the focus.
    const auto unfocused = qor::test::renderComponent (button);
    EXPECT_TRUE (pixelIs (unfocused, 50, 0, juce::Colours::transparentBlack));

    focus (button);
    const auto focused = qor::test::renderComponent (button, "toggle-focused");
    // A half-alpha pixel loses a little precision in the premultiplied image.
    EXPECT_TRUE (pixelIs (focused, 50, 0, lf.accentColour.withAlpha ((juce::uint8) 0x80), 3));
    // In a 100 x 20 button (99, 19) is the last pixel, so the frame reaches the right and bottom
    // edges too.
    EXPECT_TRUE (pixelIs (focused, 99, 19, lf.accentColour.withAlpha ((juce::uint8) 0x80), 3));
}

TEST_F (ButtonsAndFieldsOnScreen, LabelBeingEditedIsOnlyFramedAndOnlyWhenEnabled)
{
    juce::Label label ({}, "MMMM");
    // An opaque background makes a wrongly filled field visible: it would raise the count of inked
    // pixels far above that of the frame.
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff7fffd4));
    label.setEditable (true);
    label.setBounds (10, 70, 120, 24);
    window.addAndMakeVisible (label);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    struct Case
    {
        bool enabled;
        // For 120 x 24 this is 240 + 44 = 284: the two full rows, and the two side columns without
        // the corners already counted in the rows.
        int framePixels;
    };
    // The frame is the 1-px rectangle: 2 x 120 + 2 x 22 pixels; no field and no text.
    for (const auto c : { Case { true, 2 * 120 + 2 * 22 }, Case { false, 0 } })
    {
        // The editor stays open in both cases, so only the enabled state decides whether the frame
        // is drawn.
        label.setEnabled (c.enabled);
        const auto image = qor::test::renderDrawing (120, 24, [&] (juce::Graphics& g) { lf.drawLabel (g, label); });
        EXPECT_EQ (qor::test::countPixels (image, [] (juce::Colour p) { return p.getAlpha() > 0; }), c.framePixels);
        if (c.enabled)
        {
            EXPECT_TRUE (pixelIs (image, 0, 0, lf.frameColour));
        }
    }
    // The argument true discards what the editor holds; it is closed while the label and window
    // still exist.
    label.hideEditor (true);
}

//==============================================================================
class ClickRecorder : public cmn::SvgButtonsGroup::Listener
{
public:
    // The ids in the order the calls arrived, so a missing, repeated or misordered call shows in a
    // comparison.
    std::vector<int> ids;
    void svgButtonClicked (int buttonId) override { ids.push_back (buttonId); }
};

// Press and release fall on the same point inside the component, so the button takes the pair as a
// click and not as a drag off it.
void click (juce::Component& c)
{
    const juce::Point<float> centre (c.getWidth() / 2.0f, c.getHeight() / 2.0f);
    qor::test::sendMouseDown (c, centre);
    qor::test::sendMouseUp (c, centre, centre);
}

TEST_F (ButtonsAndFieldsOnScreen, GroupClickReachesEveryListenerPostedWithTheId)
{
    cmn::SvgButtonsGroup group;
    group.setBounds (10, 100, 90, 24);
    window.addAndMakeVisible (group);
    group.addButton (7, 46, "Play");
    group.addButton (9, 107, "Menu");

    ClickRecorder first, second;
    group.addListener (&first);
    group.addListener (&second);

    // Index 1 is the button added second, so the id reported must be 9, not the index.
    click (*group.getButtons()[1]);
    EXPECT_TRUE (first.ids.empty()); // posted, not called from within the click
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.ids.size() == 1 && second.ids.size() == 1; }));
    EXPECT_EQ (first.ids, std::vector<int> { 9 });
    EXPECT_EQ (second.ids, std::vector<int> { 9 });

    // From here the second listener must stay at { 9 } while the first goes on to { 9, 7 }.
    group.removeListener (&second);
    click (*group.getButtons()[0]);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return first.ids.size() == 2; }));
    // The extra parentheses keep the comma in { 9, 7 } from splitting the macro's arguments; a
    // list of one value needs none.
    EXPECT_EQ (first.ids, (std::vector<int> { 9, 7 }));
    EXPECT_EQ (second.ids, std::vector<int> { 9 });
}

TEST_F (ButtonsAndFieldsOnScreen, GroupDeletedBeforeThePostedClickRunsCallsNobody)
{
    // Held by pointer so that the group can be destroyed in the middle of the test, while the
    // window and the recorder live on.
    auto group = std::make_unique<cmn::SvgButtonsGroup>();
    group->setBounds (10, 100, 90, 24);
    window.addAndMakeVisible (*group);
    group->addButton (1, 46, "Play");
    ClickRecorder recorder;
    group->addListener (&recorder);

    click (*group->getButtons()[0]);
    // No messages have been pumped since the click, so its posted call is still waiting when the
    // group goes.
    group.reset();

    // Messages run in order: once this later one has run, the click's call has run too.
    bool laterRan = false;
    juce::MessageManager::callAsync ([&] { laterRan = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return laterRan; }));
    EXPECT_TRUE (recorder.ids.empty());
}
} // namespace

// The parameter editors and lamps on screen: the help bubble and the pointer over the name, the
// parameter menu on a popup click and the controller assignments from a lamp, reaching the
// nearest centre editor.

#include "common/ui/dialogs/CallOutDialog.h"
#include "tests/common/ui/CallOutProbe.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"
#include "tests/ui/params/ParamEditorFixture.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
/** A centre editor on screen holding one editor of the first parameter of a three-parameter
    effect, in a host component between them as the parameters panel would be. */
class ParamEditorGuiTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first, because the lines below already add the centre editor
        // to its window.
        OnScreenTest::SetUp();
        // The centre editor gets a pointer to the shared log, so that a test can compare its
        // entries in order with those of a lamp writing to the same log.
        centre = std::make_unique<RecordingCentreEditor> (*host.manager, &log);
        window.addAndMakeVisible (*centre);
        centre->setBounds (window.getLocalBounds());
        // With the panel in between, the editor's direct parent is not the centre editor, so a
        // request only arrives if the search climbs past the first parent.
        centre->addAndMakeVisible (panel);
        panel.setBounds (0, 0, 300, 200);

        effect = makeEffect (3);
        effect->parameters[0]->description = "How hard the preamp is driven.";
        editor = std::make_shared<ProbeEditor> (effect->parameters[0]);
        panel.addAndMakeVisible (*editor);
        // The editor ends at y = 130 in a panel 200 high, which leaves the strip where the tests
        // place their lamps at y = 150 uncovered.
        editor->setBounds (10, 10, 260, 120);
    }

    void TearDown() override
    {
        // Call-outs still open, for instance after a failed assertion, are collected while the
        // editor and the centre editor exist; the returned list is not needed here.
        takeShownCallOuts();
        editor.reset();
        centre.reset();
        OnScreenTest::TearDown();
    }

    juce::Point<float> nameCentre() const { return editor->getLabelBounds().getCentre().toFloat(); }
    // Shares the x of the name's centre and differs only in height, 20 pixels under the label, so
    // a different result can only come from leaving the name vertically.
    juce::Point<float> belowName() const
    {
        return { nameCentre().x, (float) editor->getLabelBounds().getBottom() + 20.0f };
    }

    // Declared first so that, of this fixture's members, the application is built before the
    // others and destroyed after them. The log likewise outlives the centre editor that points to
    // it.
    std::unique_ptr<TestApp> app = TestApp::create();
    CentreEditorHost host;
    std::vector<juce::String> log;
    std::unique_ptr<RecordingCentreEditor> centre;
    juce::Component panel;
    std::shared_ptr<QorEffectInfo> effect;
    std::shared_ptr<ProbeEditor> editor;
};

//==============================================================================
TEST_F (ParamEditorGuiTest, ALeftClickOnTheNameExplainsTheParameterInAHelpBubble)
{
    sendMouseDown (*editor, nameCentre());
    // The bubble may open only once messages are dispatched, so the test waits for it rather than
    // checking right after the click.
    ASSERT_TRUE (pumpMessagesUntil ([] { return ! cmn::CallOutDialog::getModalCallOuts().isEmpty(); }));
    const auto shown = takeShownCallOuts();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "    ");
    // Four spaces, the description, four spaces and a line end, split into lines by the bubble.
    const auto expected = juce::StringArray::fromLines ("    How hard the preamp is driven.    \r\n");
    EXPECT_EQ (shown[0].text, expected.joinIntoString ("\n"));
    EXPECT_TRUE (centre->requests.empty());
}

TEST_F (ParamEditorGuiTest, NoBubbleOutsideTheNameOrWithoutADescription)
{
    // Each click lacks one condition: the first has a description but misses the name, the second
    // hits the name after the description was cleared.
    sendMouseDown (*editor, belowName());
    effect->parameters[0]->description = {};
    sendMouseDown (*editor, nameCentre());
    // There is no event to wait for when nothing should happen, so a late bubble gets 50 ms to
    // show up before the check.
    pumpMessagesFor (50);
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
    EXPECT_TRUE (centre->requests.empty());
}

TEST_F (ParamEditorGuiTest, ThePointerOverTheNameIsAPointingHandEvenWithoutADescription)
{
    // A crosshair differs from both the hand and the normal arrow, so the last check proves that
    // the editor's own cursor comes back and not just a default one.
    editor->setMouseCursor (juce::MouseCursor::CrosshairCursor);
    effect->parameters[0]->description = {};
    const auto hand = juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
    const auto own = juce::MouseCursor (juce::MouseCursor::CrosshairCursor);

    const auto moveTo = [&] (juce::Point<float> local) {
        const auto screen = editor->localPointToGlobal (local);
        juce::Desktop::setMousePosition (screen.roundToInt());
        // The move counts as done only when the editor itself sees the pointer at the rounded
        // point; asking for the cursor earlier could still use the old position.
        return pumpMessagesUntil ([&] { return editor->getMouseXYRelative() == local.roundToInt(); });
    };

    ASSERT_TRUE (moveTo (nameCentre()));
    EXPECT_TRUE (editor->getMouseCursor() == hand);
    ASSERT_TRUE (moveTo (belowName()));
    EXPECT_TRUE (editor->getMouseCursor() == own);
}

//==============================================================================
struct PopupCase
{
    const char* name;
    juce::ModifierKeys mods;
    bool menu;
};

class PopupClicks : public ParamEditorGuiTest,
                    public ::testing::WithParamInterface<PopupCase>
{
};

TEST_P (PopupClicks, APopupClickAsksTheNearestCentreEditorForTheParameterMenu)
{
    const auto& c = GetParam();
    effect->parameters[0]->description = {}; // a plain click on the name opens nothing either
    // One click on the name and one below it: a popup click must ask for the menu at both places,
    // hence the two requests expected below.
    sendMouseDown (*editor, nameCentre(), c.mods);
    sendMouseDown (*editor, belowName(), c.mods);
    if (c.menu)
    {
        ASSERT_EQ (centre->requests.size(), 2u) << c.name;
        for (const auto& request : centre->requests)
        {
            EXPECT_EQ (request.kind, "menu") << c.name;
            EXPECT_EQ (request.param, effect->parameters[0]) << c.name;
        }
    }
    else
    {
        EXPECT_TRUE (centre->requests.empty()) << c.name;
    }
    pumpMessagesFor (20);
    EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty()) << c.name;
}

// The middle-button row shows that Ctrl turns other buttons than the left into a popup click, and
// the Shift row that not every modifier does.
INSTANTIATE_TEST_SUITE_P (
    Buttons, PopupClicks,
    ::testing::Values (PopupCase { "right", juce::ModifierKeys::rightButtonModifier, true },
                       PopupCase { "ctrl left", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true },
                       PopupCase { "ctrl middle", juce::ModifierKeys (juce::ModifierKeys::middleButtonModifier | juce::ModifierKeys::ctrlModifier), true },
                       PopupCase { "left", juce::ModifierKeys::leftButtonModifier, false },
                       PopupCase { "shift left", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier), false }));

TEST_F (ParamEditorGuiTest, APopupClickWithoutACentreEditorDoesNothing)
{
    auto loose = std::make_shared<ProbeEditor> (effect->parameters[1]);
    // Placed directly in the window, the editor is a sibling of the centre editor. That one must
    // stay unasked, since only a parent further up counts.
    window.addAndMakeVisible (*loose);
    loose->setBounds (0, 0, 200, 100);
    sendMouseDown (*loose, { 50.0f, 50.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (centre->requests.empty());
}

//==============================================================================
/** A lamp that notes when it is told the mouse left it. */
class ExitRecordingLed : public QorControlledLed
{
public:
    // Keeps a reference to the caller's vector, which therefore has to outlive the lamp.
    ExitRecordingLed (std::shared_ptr<QorEffectInfo> e, int index, std::vector<juce::String>& logToUse)
        : QorControlledLed (std::move (e), index), exits (logToUse)
    {
    }
    void mouseExit (const juce::MouseEvent& e) override
    {
        exits.push_back ("exit");
        // The base still handles the exit, so recording it leaves the lamp's normal behaviour in
        // place.
        QorControlledLed::mouseExit (e);
    }

private:
    std::vector<juce::String>& exits;
};

struct LampClickCase
{
    const char* name;
    int paramIndex;
    int expectedParam; // -1: none
};

class LampClicks : public ParamEditorGuiTest,
                   public ::testing::WithParamInterface<LampClickCase>
{
};

TEST_P (LampClicks, AClickDropsTheHoverLookThenAsksForTheControllerAssignments)
{
    const auto& c = GetParam();
    // The target passed here is one above the parameter index, which leaves 0 for the on/off
    // switch: -1 becomes 0, 1 becomes 2, and 7 becomes 8, past the three parameters.
    bindController (*effect, 2, c.paramIndex + 1);
    ExitRecordingLed led (effect, c.paramIndex, log);
    panel.addAndMakeVisible (led);
    led.setBounds (20, 150, 20, 16);

    // triggerClick() only posts the click, so nothing has happened when it returns and messages
    // must be pumped.
    led.triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! centre->requests.empty(); })) << c.name;
    // Lamp and centre editor share this log, so the comparison checks the order as well: one exit,
    // then the request.
    EXPECT_EQ (log, (std::vector<juce::String> { "exit", "assign" })) << c.name;
    ASSERT_EQ (centre->requests.size(), 1u) << c.name;
    // Both the switch and index 7 expect a request with a null parameter; an index outside the
    // list still asks, but names no parameter.
    EXPECT_EQ (centre->requests[0].param, c.expectedParam < 0 ? nullptr : effect->parameters[(size_t) c.expectedParam]) << c.name;
}

INSTANTIATE_TEST_SUITE_P (Targets, LampClicks,
                          ::testing::Values (LampClickCase { "parameter", 1, 1 }, LampClickCase { "on/off switch", -1, -1 },
                                             LampClickCase { "index past the list", 7, -1 }));

TEST_F (ParamEditorGuiTest, AnEditorsOwnLampOpensTheAssignmentsOfItsParameter)
{
    bindController (*effect, 5, 1);
    // The controller is bound after the editor was built, so the editor has to refresh its lamp
    // before the test fetches it.
    editor->updateControlledLed();
    auto* led = editor->getControlledLed();
    ASSERT_NE (led, nullptr);
    // Controllers are counted from 0 in the binding and from 1 in the text, so 5 reads as "Control
    // 6".
    EXPECT_EQ (led->getTooltip(), "Controller: Control 6");
    led->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! centre->requests.empty(); }));
    EXPECT_EQ (centre->requests[0].kind, "assign");
    EXPECT_EQ (centre->requests[0].param, effect->parameters[0]);
}

TEST_F (ParamEditorGuiTest, ALampWithoutACentreEditorOrEffectDoesNothing)
{
    std::vector<juce::String> exits;
    ExitRecordingLed loose (effect, 0, exits);
    window.addAndMakeVisible (loose);
    loose.setBounds (0, 0, 20, 16);
    // This lamp does have a centre editor above it and lacks only the effect, so the two lamps
    // test the two conditions separately. It is expected to record no exit either.
    ExitRecordingLed empty (nullptr, 0, exits);
    panel.addAndMakeVisible (empty);
    empty.setBounds (40, 150, 20, 16);

    bool flushed = false;
    loose.triggerClick();
    empty.triggerClick();
    // Posted after both clicks, this callback runs once they have been handled, so the flag marks
    // the moment when the absence of requests can be checked without a fixed delay.
    juce::MessageManager::callAsync ([&] { flushed = true; });
    ASSERT_TRUE (pumpMessagesUntil ([&] { return flushed; }));
    EXPECT_TRUE (centre->requests.empty());
    EXPECT_EQ (exits, (std::vector<juce::String> { "exit" })); // the lamp without a centre still drops its hover look
}
} // namespace
} // namespace qor::test

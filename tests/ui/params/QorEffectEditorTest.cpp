// The picture panel base without a window: what init builds, how the footswitch and lamp follow
// the on/off switch, where everything is placed, how the picture buttons paint, what the editor
// makers hand the owner, the posted parameter value, and the memory-block placeholder.

#include "common/ui/lookandfeel/ResourceImage.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamMemotyBlock.h"
#include "ui/params/QorParamNumControl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qor::test
{
namespace
{
constexpr int buttonIds[] = { QorEffectEditor::footswitchId, QorEffectEditor::ledId, QorEffectEditor::controllerAssignId,
                              QorEffectEditor::effectMenuId };

/** A two-frame vertical strip picture, 10 x 10 frames: frame 0 red, frame 1 green. */
TestStrip twoColourStrip()
{
    // The image starts out cleared, and the two fills cover all of its 20 rows, so a pixel read
    // from the wrong frame shows up as the wrong colour.
    juce::Image picture (juce::Image::ARGB, 10, 20, true);
    {
        // The Graphics lives in a block of its own so that drawing has ended before the picture is
        // handed on.
        juce::Graphics g (picture);
        g.setColour (juce::Colours::red);
        g.fillRect (0, 0, 10, 10);
        g.setColour (juce::Colour (0xff00ff00));
        g.fillRect (0, 10, 10, 10);
    }
    TestStrip strip;
    // Fractions of the panel's size as x, y, width and height: on a 50 x 50 panel this gives (5,
    // 5, 10, 10), exactly one frame, so nothing is scaled when it is drawn.
    strip.bounds = { 0.1, 0.1, 0.2, 0.2 };
    strip.box[2] = 10;
    strip.box[3] = 10;
    strip.picture = picture;
    strip.frameWidth = 10;
    strip.frameHeight = 10;
    return strip;
}

/** The component painted alone into a transparent image of its size. */
juce::Image render (juce::Component& c)
{
    // JUCE does not allow images without area, so a component that has no size yet is painted into
    // a single pixel.
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    // Passing false keeps the component's own alpha level in the result; the call paints the
    // children as well as the component.
    c.paintEntireComponent (g, false);
    return image;
}

// Looks at alpha alone, so a pixel that was painted with any opacity at all counts, whatever its
// colour. It stops at the first such pixel.
bool isTransparent (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}

// Gives each test a fresh owner with a 600 x 400 parameters panel and an effect of five
// parameters. The panel itself is left null, because each test chooses how it is set up.
class EffectEditorTest : public LookAndFeelTest
{
protected:
    void SetUp() override
    {
        makeDefault (LookAndFeelKind::Base);
        // The pixel sizes expected below are written for this look and feel. A different unit
        // height stops the test here instead of producing a string of unrelated layout failures.
        ASSERT_EQ (cmn::getLookAndFeelUnitHeight(), 16);
        owner.paramsPanel.setSize (600, 400);
    }

    void TearDown() override
    {
        // The panel goes first, then the editors that the owner still shares. Only then is the
        // queue emptied, so that late messages meet a missing panel while the look and feel still
        // exists; the base class ends last.
        panel.reset();
        owner.paramEditors.clear();
        flushMessages();
        LookAndFeelTest::TearDown();
    }

    // Declared before the panel, which works with it: members are destroyed in reverse order, so
    // the owner outlives the panel.
    TestPanelOwner owner;
    std::shared_ptr<QorEffectInfo> effect = makePanelEffect();
    std::shared_ptr<TestPanel> panel;
};

// Each case builds a new panel and compares three things per button: that it exists, that it is
// visible, and that it is a child of the panel. A button without a usable picture must still
// exist, because callers fetch it by id.
TEST_F (EffectEditorTest, InitMakesTheFourButtonsInOrderAndShowsOnlyThoseWithALoadedPicture)
{
    struct Case
    {
        const char* name;
        std::vector<int> withoutStrip;   // ids the panel has no strip for
        std::vector<int> unloadable;     // ids whose strip names a resource that is no picture
    };
    // The two lists cover different failures: no strip at all, and a strip that is present but
    // yields no picture. Both must hide the button.
    const Case cases[] = {
        { "every button", {}, {} },
        { "no lamp, no footswitch", { QorEffectEditor::footswitchId, QorEffectEditor::ledId }, {} },
        { "no lamp", { QorEffectEditor::ledId }, {} },
        { "a menu picture that does not load", {}, { QorEffectEditor::effectMenuId } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        panel.reset();
        owner.paramEditors.clear();
        // Set before the panel exists and without notification, so the toggle states checked below
        // can only come from the panel reading the switch while it is built.
        owner.onOff.setOn (true, juce::dontSendNotification);
        panel = makeTestPanel (owner, effect, [&] (TestPanel& p) {
            for (int id : c.withoutStrip)
                p.strips.erase (id);
            for (int id : c.unloadable)
                p.strips[id].resource = 0;
        });
        // The four buttons are asked for first, in their order, then the parameters' strips.
        const std::vector<int> expectedAsks { 8192, 8193, 8194, 8195, 0, 5, 1, 2, 12 };
        // The same list is expected in each case: a missing or unloadable strip is still asked for
        // once, and it does not cut short the requests after it.
        EXPECT_EQ (panel->askedStrips, expectedAsks);
        for (int id : buttonIds)
        {
            // The pointer is asserted before it is used, since the checks that follow would
            // otherwise dereference null.
            auto* button = panel->getSpecialButton (id);
            ASSERT_NE (button, nullptr) << id << " exists even without a picture";
            const bool shown = std::find (c.withoutStrip.begin(), c.withoutStrip.end(), id) == c.withoutStrip.end()
                               && std::find (c.unloadable.begin(), c.unloadable.end(), id) == c.unloadable.end();
            EXPECT_EQ (button->isVisible(), shown) << id;
            EXPECT_EQ (button->getParentComponent() == panel.get(), shown) << id;
        }
        // Footswitch and lamp start from the switch, shown or not.
        EXPECT_TRUE (panel->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState());
        EXPECT_TRUE (panel->getSpecialButton (QorEffectEditor::ledId)->getToggleState());

        // The hidden ones get no place.
        panel->setBounds (0, 0, 432, 450);
        // Only ids without a strip are checked here. An unloadable one still has a strip, and with
        // it bounds to be placed by.
        for (int id : c.withoutStrip)
            EXPECT_TRUE (panel->getSpecialButton (id)->getBounds().isEmpty()) << id;
    }
}

// The lamp's strip is removed so that one visible and one hidden button are followed side by side.
TEST_F (EffectEditorTest, FootswitchAndLampFollowTheSwitchWhateverSetIt)
{
    panel = makeTestPanel (owner, effect, [] (TestPanel& p) { p.strips.erase (QorEffectEditor::ledId); });
    auto* footswitch = panel->getSpecialButton (QorEffectEditor::footswitchId);
    auto* led = panel->getSpecialButton (QorEffectEditor::ledId);
    ASSERT_FALSE (led->isVisible());

    int userToggles = 0;
    // Counts the notifications a user's toggle would cause. If the panel answered a change by
    // setting the switch again with notification, the count would go up.
    owner.onOff.onStateChange = [&] { ++userToggles; };
    struct Step
    {
        bool on;
        juce::NotificationType notification;
    };
    // Mixes silent and notifying changes. Only the second and third steps notify, which gives the
    // 2 expected after the loop, while the buttons must follow all four.
    const Step steps[] = { { false, juce::dontSendNotification }, { true, juce::sendNotificationSync },
                           { false, juce::sendNotification }, { true, juce::dontSendNotification } };
    for (const auto& step : steps)
    {
        owner.onOff.setOn (step.on, step.notification);
        // Lets a change that arrives by message reach the buttons before they are compared.
        flushMessages();
        EXPECT_EQ (footswitch->getToggleState(), step.on);
        EXPECT_EQ (led->getToggleState(), step.on) << "the hidden lamp follows too";
    }
    EXPECT_EQ (userToggles, 2) << "the panel only follows; it switches nothing itself";

    // Without the switch nothing breaks and nothing follows.
    owner.onOff.setOn (false, juce::dontSendNotification);
    TestPanelOwner bare;
    // Has to be set before the panel is made, because the panel looks for the switch while it is
    // being built.
    bare.withOnOff = false;
    auto lone = makeTestPanel (bare, effect);
    lone->updateOnOffButtons();
    // triggerClick only posts the click; it takes effect in the flush that follows. With no switch
    // to flip, the button must not end up toggled on by itself.
    lone->getSpecialButton (QorEffectEditor::footswitchId)->triggerClick();
    flushMessages();
    EXPECT_FALSE (lone->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState());
    // Released explicitly while its owner, bare, is still alive.
    lone.reset();
}

TEST_F (EffectEditorTest, FootswitchAndLampClicksFlipTheSwitchWithNotification)
{
    panel = makeTestPanel (owner, effect);
    int userToggles = 0;
    owner.onOff.onStateChange = [&] { ++userToggles; };
    // Silent, so the starting state is not counted and userToggles covers the clicks alone.
    owner.onOff.setOn (true, juce::dontSendNotification);
    // Three clicks take the switch from on to off, on and off again. Both buttons are checked
    // after each one, so the button that was not clicked has to follow too.
    for (int id : { QorEffectEditor::footswitchId, QorEffectEditor::ledId, QorEffectEditor::footswitchId })
    {
        const bool before = owner.onOff.isOn();
        panel->getSpecialButton (id)->triggerClick();
        flushMessages();
        EXPECT_EQ (owner.onOff.isOn(), ! before) << id;
        EXPECT_EQ (panel->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState(), ! before);
        EXPECT_EQ (panel->getSpecialButton (QorEffectEditor::ledId)->getToggleState(), ! before);
    }
    EXPECT_EQ (userToggles, 3);

    // A replaced panel leaves the switch working and listening to nobody gone.
    panel.reset();
    panel = makeTestPanel (owner, effect);
    owner.onOff.getSwitch().triggerClick();
    flushMessages();
    // The fourth count also shows that neither panel took over the owner's onStateChange callback.
    EXPECT_EQ (userToggles, 4);
    EXPECT_EQ (panel->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState(), owner.onOff.isOn());
}

// The strips hold fractions of the panel, while the owner's two buttons are placed in the
// coordinates of the panel's parent. That is why they sit at y = 0 although the panel starts at y
// = 30.
TEST_F (EffectEditorTest, LayoutPlacesButtonsAndEditorsFromTheirStripsAndTheOwnersButtonsAtTheTopRight)
{
    // Real bounds to begin with, so that the empty rectangle expected later proves that the panel
    // cleared them.
    owner.onOff.setBounds (10, 10, 60, 60);
    // The switch (index 1) has a strip whose picture does not load: placed all the same.
    panel = makeTestPanel (owner, effect, [] (TestPanel& p) { p.strips[1] = { 0, { 0.5, 0.5, 0.1, 0.1 }, { 0, 0, 10, 10 } }; });
    panel->setBounds (0, 30, 432, 450);

    EXPECT_EQ (owner.onOff.getBounds(), juce::Rectangle<int> (0, 0, 0, 0)) << "the panel switches the effect instead";
    EXPECT_EQ (panel->getSpecialButton (QorEffectEditor::footswitchId)->getBounds(), juce::Rectangle<int> (160, 275, 108, 98));
    EXPECT_EQ (panel->getSpecialButton (QorEffectEditor::ledId)->getBounds(), juce::Rectangle<int> (182, 9, 59, 53));
    ASSERT_EQ (owner.paramEditors.size(), 5u);
    EXPECT_EQ (owner.paramEditors[0]->getBounds(), juce::Rectangle<int> (155, 60, 117, 117));
    // Strip key 1 is the parameter's number, and that parameter comes third in the order 0, 5, 1,
    // 2, 12, hence position 2. Its place is 0.5 * 432 = 216 and 0.5 * 450 = 225; the width 0.1 *
    // 432 = 43.2 comes out as 44.
    EXPECT_EQ (owner.paramEditors[2]->getBounds(), juce::Rectangle<int> (216, 225, 44, 45));
    EXPECT_FALSE (owner.paramEditors[2]->isOpaque()) << "the panel shows through";
    for (size_t i : { 1u, 3u, 4u })
        EXPECT_EQ (owner.paramEditors[i]->getBounds(), juce::Rectangle<int> (0, 0, 0, 0)) << "no strip, no size: " << i;
    // A knob without picture still follows its parameter.
    owner.paramEditors[1]->setValue (7);
    EXPECT_EQ (owner.paramEditors[1]->getValue(), 7);

    // The owner's menu and "MIDI" buttons at the parent's top right, one gap apart.
    const int s = 27, gap = 5;
    // Worked out rather than written down, because the width of the text depends on the font in
    // use.
    const int midiWanted = (int) std::ceil (QorParamNumControl::getBaseFont().getStringWidthFloat ("MIDI")) + 26;
    struct Case
    {
        int parentWidth;
        juce::Rectangle<int> menu, midi;
    };
    // The buttons shrink instead of passing a left margin of 5, or the parent's width if that is
    // smaller. At 40 the menu starts at 40 - 27 = 13, so "MIDI" ends at 8 and keeps 3 pixels from
    // x = 5. At 20 the menu itself gets 20 - 5 = 15 and "MIDI" nothing.
    const Case cases[] = {
        { 600, { 600 - s, 0, s, s }, { 600 - s - gap - midiWanted, 0, midiWanted, s } },
        { 40, { 13, 0, s, s }, { 13 - 5 - 3, 0, 3, s } },
        { 20, { 5, 0, 15, s }, { 5, 0, 0, s } },
        { 3, { 3, 0, 0, s }, { 3, 0, 0, s } },
        { 0, { 0, 0, 0, s }, { 0, 0, 0, s } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parentWidth);
        owner.paramsPanel.setSize (c.parentWidth, 400);
        // Called by hand, because a new parent size leaves the panel's own bounds as they were and
        // so triggers no layout.
        panel->resized();
        EXPECT_EQ (owner.menuButton.getBounds(), c.menu);
        EXPECT_EQ (owner.midiButton.getBounds(), c.midi);
    }
}

TEST_F (EffectEditorTest, PictureButtonsPaintTheirFrameByStateAndEnablement)
{
    panel = makeTestPanel (owner, effect, [] (TestPanel& p) { p.strips[QorEffectEditor::footswitchId] = twoColourStrip(); });
    panel->setBounds (0, 0, 50, 50);
    auto* button = panel->getSpecialButton (QorEffectEditor::footswitchId);
    ASSERT_EQ (button->getBounds(), juce::Rectangle<int> (5, 5, 10, 10));

    const auto green = juce::Colour (0xff00ff00);
    struct Case
    {
        const char* name;
        bool enabled;
        bool on;
        juce::Button::ButtonState state;
        juce::Colour colour;
        int alpha;
    };
    // Being on or pressed selects the second frame, and hover or press lowers the alpha to 0xe6. A
    // disabled panel overrides both: first frame at 0x80, even when the button is on or pressed.
    const Case cases[] = {
        { "off", true, false, juce::Button::buttonNormal, juce::Colours::red, 0xff },
        { "on", true, true, juce::Button::buttonNormal, green, 0xff },
        { "off under the mouse", true, false, juce::Button::buttonOver, juce::Colours::red, 0xe6 },
        { "on under the mouse", true, true, juce::Button::buttonOver, green, 0xe6 },
        { "pressed while off", true, false, juce::Button::buttonDown, green, 0xe6 },
        { "disabled panel, on", false, true, juce::Button::buttonNormal, juce::Colours::red, 0x80 },
        { "disabled panel, pressed", false, true, juce::Button::buttonDown, juce::Colours::red, 0x80 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The panel is disabled rather than the button, since a JUCE component counts as disabled
        // when its parent is.
        panel->setEnabled (c.enabled);
        button->setToggleState (c.on, juce::dontSendNotification);
        // Set last, because a change of enablement makes a JUCE button work out its state afresh
        // and would undo an earlier setState.
        button->setState (c.state);
        const auto pixel = render (*button).getPixelAt (5, 5);
        // Tolerances are needed because ARGB images store premultiplied colour, and reading a
        // half-transparent pixel back rounds it.
        EXPECT_NEAR (pixel.getAlpha(), c.alpha, 2);
        EXPECT_NEAR (pixel.getRed(), c.colour.getRed(), 3);
        EXPECT_NEAR (pixel.getGreen(), c.colour.getGreen(), 3);
    }

    // A button whose picture did not load draws nothing, even when asked.
    panel->setEnabled (true);
    auto strip = twoColourStrip();
    strip.picture = {};
    strip.resource = 0;
    // Built by hand and never added to the panel, which would hide a button without a picture
    // before it could paint.
    QorEffectEditor::ImageStripeButton blank (*panel, strip.make());
    blank.setSize (10, 10);
    EXPECT_TRUE (isTransparent (render (blank)));
}

TEST_F (EffectEditorTest, TheBackgroundFillsThePanelOrThePanelStaysTransparent)
{
    panel = makeTestPanel (owner, effect);
    ASSERT_NE (panel->getBackground(), nullptr);
    const auto source = panel->getBackground()->getImage();
    // The size matters to the comparisons below: at 432 x 450 the picture is drawn without
    // scaling, so its pixels can be compared exactly.
    ASSERT_EQ (source.getBounds(), juce::Rectangle<int> (0, 0, 432, 450));

    // Painted alone (without its children) at the picture's size: the picture itself.
    panel->setBounds (0, 0, 432, 450);
    juce::Image image (juce::Image::ARGB, 432, 450, true);
    {
        juce::Graphics g (image);
        panel->paint (g);
    }
    for (auto [x, y] : { std::pair { 5, 5 }, { 216, 225 }, { 430, 448 }, { 100, 400 } })
        EXPECT_EQ (image.getPixelAt (x, y).getARGB(), source.getPixelAt (x, y).getARGB()) << x << ", " << y;

    // Stretched in each direction separately: on a wide, low panel the picture's opaque extent
    // across its middle row and down its middle column scales by 300 / 432 and 100 / 450.
    panel->setBounds (0, 0, 300, 100);
    juce::Image stretched (juce::Image::ARGB, 300, 100, true);
    {
        juce::Graphics g (stretched);
        panel->paint (g);
    }
    // Finds the first and last index along one row (across) or column whose alpha is above 128,
    // and gives -1 for both when there is none.
    const auto extent = [] (const juce::Image& image, bool across, int line) {
        const int n = across ? image.getWidth() : image.getHeight();
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i)
            if ((across ? image.getPixelAt (i, line) : image.getPixelAt (line, i)).getAlpha() > 128)
            {
                if (first < 0)
                    first = i;
                last = i;
            }
        return std::pair { first, last };
    };
    const auto [left, right] = extent (source, true, 225);
    const auto [top, bottom] = extent (source, false, 216);
    // Rules out the -1 of an empty line, which would make the scaled comparisons meaningless.
    ASSERT_GE (left, 0);
    ASSERT_GE (top, 0);
    const auto [sLeft, sRight] = extent (stretched, true, 50);
    const auto [sTop, sBottom] = extent (stretched, false, 150);
    EXPECT_NEAR (sLeft, left * 300.0 / 432.0, 2.0);
    // The last index is inclusive, so the edge after it is what scales: a picture opaque up to
    // column 431 has its edge at 432, which maps to 300, and the last stretched column is then
    // 299.
    EXPECT_NEAR (sRight + 1, (right + 1) * 300.0 / 432.0, 2.0);
    EXPECT_NEAR (sTop, top * 100.0 / 450.0, 2.0);
    EXPECT_NEAR (sBottom + 1, (bottom + 1) * 100.0 / 450.0, 2.0);

    panel.reset();
    owner.paramEditors.clear();
    panel = makeTestPanel (owner, effect, [] (TestPanel& p) { p.backgroundResource = 0; });
    EXPECT_EQ (panel->getBackground(), nullptr);
    panel->setBounds (0, 0, 80, 80);
    juce::Image empty (juce::Image::ARGB, 80, 80, true);
    {
        juce::Graphics g (empty);
        panel->paint (g);
    }
    EXPECT_TRUE (isTransparent (empty));
}

TEST_F (EffectEditorTest, TheMakersHandTheirEditorsToTheOwnerInOrderOnceRegistered)
{
    // Set before the panel is made, so that the makers can pass it on to each editor.
    owner.showTooltips = false;
    panel = makeTestPanel (owner, effect);
    ASSERT_EQ (owner.paramEditors.size(), 5u);
    ASSERT_EQ (panel->made.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
    {
        // Compares the shared pointers themselves: the owner must hold the very editors that the
        // makers returned, not others like them.
        EXPECT_EQ (owner.paramEditors[i], panel->made[i]) << "in the order they were made";
        EXPECT_EQ (owner.paramEditors[i]->getParentComponent(), panel.get());
        EXPECT_TRUE (owner.paramEditors[i]->isVisible());
        EXPECT_EQ (owner.paramEditors[i]->getParamInfo(), effect->parameters[i]);
        EXPECT_FALSE (owner.paramEditors[i]->showTooltip) << "the owner's tooltip setting";
    }
    EXPECT_NE (dynamic_cast<QorParamEditorNum*> (owner.paramEditors[0].get()), nullptr);
    EXPECT_NE (dynamic_cast<QorParamEditorNum*> (owner.paramEditors[1].get()), nullptr);
    EXPECT_NE (dynamic_cast<QorParamEditorBool*> (owner.paramEditors[2].get()), nullptr);
    EXPECT_NE (dynamic_cast<QorParamEditorEnum*> (owner.paramEditors[3].get()), nullptr);
    EXPECT_NE (dynamic_cast<QorParamMemotyBlock*> (owner.paramEditors[4].get()), nullptr);

    // Opaque exactly without a strip; the placeholder never.
    EXPECT_NE (owner.paramEditors[0]->getImageStrip(), nullptr);
    EXPECT_FALSE (owner.paramEditors[0]->isOpaque());
    for (size_t i = 1; i < 4; ++i)
        EXPECT_TRUE (owner.paramEditors[i]->isOpaque()) << i;
    EXPECT_FALSE (owner.paramEditors[4]->isOpaque());

    // A pictured knob shows its value only in an orange-framed bubble over the owner; one without
    // picture keeps the plain knob's text box.
    auto& gainKnob = dynamic_cast<QorParamEditorNum&> (*owner.paramEditors[0]).getKnob();
    EXPECT_TRUE (gainKnob.isPopupDisplayEnabled());
    EXPECT_EQ (gainKnob.getPopupDisplayParent(), &owner.ownerComponent);
    EXPECT_EQ (gainKnob.bubbleOutlineColour, juce::Colour (0xffe28234));
    EXPECT_FLOAT_EQ (gainKnob.bubbleOutlineThickness, 2.0f);
    EXPECT_EQ (gainKnob.getTextBoxPosition(), juce::Slider::NoTextBox);
    auto& outputKnob = dynamic_cast<QorParamEditorNum&> (*owner.paramEditors[1]).getKnob();
    EXPECT_NE (outputKnob.getTextBoxPosition(), juce::Slider::NoTextBox);

    // One registration each: one value change reaches the owner once, and one change message.
    gainKnob.setValue (gainKnob.getValue() + 1.0, juce::sendNotificationSync);
    EXPECT_EQ (owner.editorValueChanges, 1);
    // The value change is counted at once, but the change message only when the queue runs.
    flushMessages();
    EXPECT_EQ (owner.editorChangeMessages, 1);

    // A panel with a selector for the memory block gets the impulse selector there instead.
    panel.reset();
    // The knob references taken above point into these editors and must not be used from here on.
    owner.paramEditors.clear();
    panel = makeTestPanel (owner, effect, [] (TestPanel& p) { p.memBlockSelector = true; });
    ASSERT_EQ (owner.paramEditors.size(), 5u);
    auto* selector = dynamic_cast<QorParamEditorMemBlock*> (owner.paramEditors[4].get());
    ASSERT_NE (selector, nullptr);
    EXPECT_TRUE (selector->isOpaque()) << "no strip";
    // The selector reports its memory block's hash as its value, just as the placeholder does.
    EXPECT_EQ (selector->getValue(), effect->parameters[4]->memoryBlock->getHash());
}

TEST_F (EffectEditorTest, AParameterValueIsPostedForTheSelectedEffectUnlessThePanelIsGone)
{
    panel = makeTestPanel (owner, effect);
    panel->sendChangeParamMessageAsync (0, 1);
    EXPECT_TRUE (owner.values.empty()) << "not before the message loop turns";
    // Changed after posting but before delivery. The 3 in the result shows that the selected
    // effect is looked up when the message arrives, not when it is sent.
    owner.selected = 3;
    flushMessages();
    ASSERT_EQ (owner.values.size(), 1u);
    EXPECT_EQ (owner.values[0], std::make_tuple (3, 0, 1));

    panel->sendChangeParamMessageAsync (0, 0);
    // The message is still queued when the panel goes. Its delivery must notice that and leave the
    // owner's list at the one earlier entry.
    panel.reset();
    flushMessages();
    EXPECT_EQ (owner.values.size(), 1u);
}

TEST_F (EffectEditorTest, TheMemoryBlockPlaceholderShowsItsBlockAndNothingButItsLamp)
{
    panel = makeTestPanel (owner, effect);
    auto& holder = dynamic_cast<QorParamMemotyBlock&> (*owner.paramEditors[4]);
    const auto& param = effect->parameters[4];
    EXPECT_EQ (holder.getValue(), param->memoryBlock->getHash());
    EXPECT_EQ (holder.getValueText(), "Room");
    EXPECT_EQ (holder.getNumChildComponents(), 0) << "the maker takes the name label out";

    // Whatever value it is given, it keeps the block's.
    for (int v : { 0, 7, -1, param->memoryBlock->getHash() + 1 })
    {
        holder.setValue (v);
        EXPECT_EQ (holder.getValue(), param->memoryBlock->getHash()) << v;
    }

    // Another parameter without a block.
    auto empty = std::make_shared<QorParamInfo> (*param);
    empty->memoryBlock.reset();
    empty->value = 0.0;
    holder.setParamInfo (empty);
    EXPECT_EQ (holder.getValue(), 0);
    EXPECT_EQ (holder.getValueText(), "");
    holder.setValue (5);
    EXPECT_EQ (holder.getValue(), 0);

    // It paints nothing, with or without a strip.
    holder.setSize (40, 30);
    EXPECT_TRUE (isTransparent (render (holder)));

    // A bound controller shows its lamp in the bottom-left corner, and nothing else.
    struct Case
    {
        int w, h;
        juce::Rectangle<int> led;
    };
    // The lamp is at most 20 x 16 and shrinks to fit: at 40 x 30 it starts at 30 - 16 = 14, at 10
    // x 8 it fills the whole component, and at 12 x 40 only its width is cut.
    const Case cases[] = { { 40, 30, { 0, 14, 20, 16 } }, { 10, 8, { 0, 0, 10, 8 } }, { 12, 40, { 0, 24, 12, 16 } } };
    holder.setParamInfo (param);
    bindController (*effect, 2, 5);
    // The holder had no children until now; this call brings the lamp in, which the child count of
    // 1 confirms.
    holder.updateControlledLed();
    ASSERT_NE (holder.getControlledLed(), nullptr);
    EXPECT_EQ (holder.getNumChildComponents(), 1);
    for (const auto& c : cases)
    {
        // The first case repeats the size the holder already has, and JUCE calls resized only on a
        // real change, so it checks that the lamp was placed without a resize. The other two go
        // through resized.
        holder.setSize (c.w, c.h);
        EXPECT_EQ (holder.getControlledLed()->getBounds(), c.led) << c.w << " x " << c.h;
    }
}
} // namespace
} // namespace qor::test

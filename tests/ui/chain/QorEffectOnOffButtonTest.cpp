// The effect on/off button: the switch's picture frames by state, the indicator strip under it,
// the layout with and without the controller lamp, the lamp following the MIDI-driven bindings,
// what a click calls and sends, and the popup click reaching the centre editor.
#include "ui/chain/QorEffectOnOffButton.h"

#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/main/PanelTestFixture.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorControlledLed.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
// Checks an on/off button from its pictures up to its place in a larger editor. The drawing tests
// render the switch or its owner and compare the pixels with frames cut straight from the picture
// strips. The lamp tests put bindings into an effect's two lists, call updateControlledLed and
// then look at the lamp, since that call reads the lists. The listener test pumps the message
// queue before it counts, because change messages arrive asynchronously. The last test places the
// button in a centre editor that records menu requests.
std::shared_ptr<QorEffectInfo> makeSwitchedEffect (bool on)
{
    auto effect = std::make_shared<QorEffectInfo>();
    effect->name = "Probe";
    effect->on = on ? 1.0f : 0.0f;
    return effect;
}

/** Counts the change messages it hears. */
struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

class OnOffButtonTest : public LookAndFeelTest
{
protected:
    void SetUp() override { lf = &makeDefault (LookAndFeelKind::Base); }
    void TearDown() override
    {
        flushMessages();
        LookAndFeelTest::TearDown();
    }

    /** Frame k of a picture strip of equal frames stacked, at its natural size. */
    static juce::Image frameOf (int picture, int frames, int k)
    {
        const cmn::ResourceImage strip (picture);
        const auto& image = strip.getImage();
        // Integer division gives the frame height: 108 rows in 6 frames make 18, so frame 3 is
        // copied from row 54 on.
        const int h = image.getHeight() / frames;
        return renderDrawing (image.getWidth(), h, [&] (juce::Graphics& g) {
            g.drawImage (image, 0, 0, image.getWidth(), h, 0, k * h, image.getWidth(), h);
        });
    }

    cmn::BaseLookAndFeel* lf = nullptr;
};
} // namespace

TEST_F (OnOffButtonTest, PicturesAreTheSixFrameSwitchAndTheTwoFrameIndicator)
{
    const cmn::ResourceImage switchPicture (QorEffectOnOffButton::switchPicture);
    const cmn::ResourceImage indicator (QorEffectOnOffButton::indicatorPicture);
    ASSERT_TRUE (switchPicture.hasImage() && indicator.hasImage());
    EXPECT_EQ (switchPicture.getImage().getBounds(), juce::Rectangle<int> (38, 108));
    EXPECT_EQ (switchPicture.getFrameHeight(), 18);
    EXPECT_EQ (indicator.getImage().getBounds(), juce::Rectangle<int> (38, 12));
    EXPECT_EQ (indicator.getFrameHeight(), 6);
    // Every frame is drawn and no two are alike.
    for (int a = 0; a < 6; ++a)
        for (int b = a + 1; b < 6; ++b)
            EXPECT_FALSE (sameImages (frameOf (1530, 6, a), frameOf (1530, 6, b))) << a << " " << b;
    EXPECT_FALSE (sameImages (frameOf (1532, 2, 0), frameOf (1532, 2, 1)));
}

TEST_F (OnOffButtonTest, TheSwitchDrawsTheFrameOfItsStateScaledIntoItsBounds)
{
    QorEffectOnOffButton owner;
    owner.setSize (38, 38); // the switch at 38 x 18, one picture pixel per pixel
    auto& button = owner.getSwitch();
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 38, 18));

    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        int frame;
    };
    // The frame is the button state's offset, 0 normal, 1 over and 2 down, plus 3 when the switch
    // is off: off and down is 3 + 2 = 5.
    for (const auto& c : { Case { true, juce::Button::buttonNormal, 0 }, Case { true, juce::Button::buttonOver, 1 },
                           Case { true, juce::Button::buttonDown, 2 }, Case { false, juce::Button::buttonNormal, 3 },
                           Case { false, juce::Button::buttonOver, 4 }, Case { false, juce::Button::buttonDown, 5 } })
    {
        owner.setOn (c.on, juce::dontSendNotification);
        button.setState (c.state);
        EXPECT_TRUE (sameImages (renderComponent (button, "on-off-" + juce::String (c.frame)), frameOf (1530, 6, c.frame)))
            << "frame " << c.frame;
    }

    // Scaled: twice the size shows the same frame at twice the size.
    owner.setSize (76, 56);
    // A height of 56 leaves 36 rows after the 20 kept for the lamp row and the free bottom, and 36
    // rows at 38:18 make the width 76, an exact doubling.
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (0, 0, 76, 36));
    owner.setOn (false, juce::dontSendNotification);
    button.setState (juce::Button::buttonNormal);
    const auto big = renderComponent (button);
    const auto frame = frameOf (1530, 6, 3);
    // At double size picture pixel (19, 9) covers columns 38 to 39 and rows 18 to 19, so (39, 19)
    // is its lower right pixel. The tolerance of 24 leaves room for the blending of neighbours
    // when the picture is scaled.
    EXPECT_TRUE (pixelIs (big, 2 * 19 + 1, 2 * 9 + 1, frame.getPixelAt (19, 9), 24));
}

TEST_F (OnOffButtonTest, PressingWhileOnShowsThePressedFrameAndReleasingSwitchesOff)
{
    QorEffectOnOffButton owner;
    owner.setSize (38, 38);
    owner.setVisible (true);
    owner.setOn (true, juce::dontSendNotification);
    int calls = 0;
    owner.onStateChange = [&calls] { ++calls; };
    auto& button = owner.getSwitch();

    // A press alone must leave the state as it was: the callback count stays 0 until the release,
    // which flips the state and calls back once.
    sendMouseDown (button, { 10.0f, 9.0f });
    EXPECT_TRUE (sameImages (renderComponent (button), frameOf (1530, 6, 2)));
    EXPECT_EQ (calls, 0);
    sendMouseUp (button, { 10.0f, 9.0f }, { 10.0f, 9.0f });
    EXPECT_FALSE (owner.isOn());
    EXPECT_EQ (calls, 1);
    button.setState (juce::Button::buttonOver); // the pointer still over it
    EXPECT_TRUE (sameImages (renderComponent (button), frameOf (1530, 6, 4)));
}

TEST_F (OnOffButtonTest, TheIndicatorHangsUnderTheSwitchAsWideAsItInTheFrameOfTheState)
{
    QorEffectOnOffButton owner;
    owner.setSize (38, 38);
    for (const bool on : { true, false })
    {
        owner.setOn (on, juce::dontSendNotification);
        const auto image = renderComponent (owner, on ? "on-off-owner-on" : "on-off-owner-off");
        // The switch takes rows 0 to 17 of the 38-pixel square, so the six-row strip starts at row
        // 18 and ends before row 24. The 14 rows below it must stay background.
        const auto strip = image.getClippedImage ({ 0, 18, 38, 6 }).createCopy();
        EXPECT_TRUE (sameImages (strip, frameOf (1532, 2, on ? 0 : 1))) << on;
        EXPECT_TRUE (everyNonBackgroundPixelInside (image, { 0, 0, 38, 24 })) << on;
    }
}

TEST_F (OnOffButtonTest, LayoutLeavesTheBottomFreeAndCentresTheSwitchAboveTheLampRow)
{
    // One owner and one effect serve all four cases, so the lamp made in the third has to vanish
    // again in the fourth.
    auto effect = makeSwitchedEffect (true);
    QorEffectOnOffButton owner;
    owner.effect = effect;

    struct Case
    {
        int w, h;
        bool bound;
        juce::Rectangle<int> switchBounds, led;
    };
    // u = 16: 10 pixels free at the bottom and a lamp row of 10 over them.
    for (const auto& c : { Case { 80, 64, false, { 0, 3, 80, 38 }, {} },          // the width limits: 80 x 38 in 44
                           Case { 200, 60, false, { 58, 0, 84, 40 }, {} },         // the height limits: 40 high
                           Case { 80, 64, true, { 0, 3, 80, 38 }, { 13, 44, 12, 10 } }, // lamp 12 wide (12.5 to even) at (2 * 12 + 3) / 2
                           Case { 38, 10, false, { 19, 0, 0, 0 }, {} } })          // no room above the free rows
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h) + (c.bound ? " bound" : ""));
        {
            // The list is guarded by its own lock, so it is emptied under that lock. Without the
            // clearing, the binding of the bound case would carry over to the next one.
            const juce::ScopedLock lock (effect->ctrlLock2);
            effect->ctrlBindings2.clear();
        }
        if (c.bound)
            effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, { 1, 0, 0.0, 1.0 });
        owner.setSize (c.w, c.h);
        owner.updateControlledLed();
        EXPECT_EQ (owner.getSwitchBounds(), c.switchBounds);
        if (! c.switchBounds.isEmpty())
        {
            EXPECT_EQ (owner.getSwitch().getBounds(), c.switchBounds);
        }
        ASSERT_EQ (owner.getLed() != nullptr, c.bound);
        if (c.bound)
        {
            EXPECT_EQ (owner.getLed()->getBounds(), c.led);
        }
    }
}

// Walks one owner through the lamp's whole life: absent, created, refreshed in place, moved to
// another effect and removed. The steps build on each other, as each binding added stays in its
// list until it is cleared.
TEST_F (OnOffButtonTest, TheLampFollowsTheMidiDrivenBindingsOfTheOnOffState)
{
    auto effect = makeSwitchedEffect (true);
    QorEffectOnOffButton owner;
    owner.setSize (80, 64);
    owner.updateControlledLed(); // no effect: only the layout
    EXPECT_EQ (owner.getLed(), nullptr);
    owner.effect = effect;

    // Only in the other list: no lamp.
    effect->addCtrlBinding (effect->ctrlBindings1, effect->ctrlLock1, { 2, 0, 0.0, 1.0 });
    owner.updateControlledLed();
    EXPECT_EQ (owner.getLed(), nullptr);

    // A parameter's binding, or a negative slot for the switch: no lamp either.
    effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, { 3, 1, 0.0, 1.0 });
    owner.updateControlledLed();
    EXPECT_EQ (owner.getLed(), nullptr);

    effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, { 4, 0, 0.0, 1.0 });
    owner.updateControlledLed();
    // List 2 now holds both the parameter's binding on slot 1 and this one on slot 0, and the lamp
    // has to pick the latter. Controller numbers are shown one higher than stored, so 4 reads as 5
    // below, while picking the parameter's 3 would read as 4.
    ASSERT_NE (owner.getLed(), nullptr);
    auto* led = owner.getLed();
    EXPECT_EQ (led->getParamIndex(), -1);
    EXPECT_EQ (led->getEffect(), effect);
    EXPECT_EQ (led->getControllerNumber(), 5);
    EXPECT_TRUE (led->isVisible());
    EXPECT_EQ (led->getParentComponent(), &owner);

    // Refreshed, not remade, while a binding stays.
    {
        // The list is empty for a moment, but no update runs between the clearing and the new
        // binding, so the lamp survives.
        const juce::ScopedLock lock (effect->ctrlLock2);
        effect->ctrlBindings2.clear();
    }
    effect->addCtrlBinding (effect->ctrlBindings2, effect->ctrlLock2, { 6, 0, 0.0, 1.0 });
    owner.updateControlledLed();
    EXPECT_EQ (owner.getLed(), led);
    EXPECT_EQ (led->getControllerNumber(), 7);

    // Another effect shown, its switch on another slot: the lamp reads that effect's bindings.
    auto other = makeSwitchedEffect (true);
    other->addCtrlBinding (other->ctrlBindings2, other->ctrlLock2, { 2, 0, 0.0, 1.0 });
    owner.effect = other;
    owner.updateControlledLed();
    ASSERT_NE (owner.getLed(), nullptr);
    EXPECT_EQ (owner.getLed()->getEffect(), other);
    EXPECT_EQ (owner.getLed()->getControllerNumber(), 3);
    owner.effect = effect;

    {
        const juce::ScopedLock lock (effect->ctrlLock2);
        effect->ctrlBindings2.clear();
    }
    owner.updateControlledLed();
    EXPECT_EQ (owner.getLed(), nullptr);
}

TEST_F (OnOffButtonTest, AClickCallsTheCallbackWhenSetAndTellsTheChangeListeners)
{
    QorEffectOnOffButton owner;
    owner.setSize (80, 64);
    owner.setOn (true, juce::dontSendNotification);
    ChangeCounter changes;
    owner.addChangeListener (&changes);
    // setOn sends a change message even when told not to notify, so the one from the setup is
    // pumped out and the count reset before the click.
    flushMessages();
    changes.count = 0;

    int calls = 0;
    owner.onStateChange = [&] {
        ++calls;
        EXPECT_FALSE (owner.isOn()) << "the callback sees the new state";
    };
    // triggerClick only posts the click, so nothing has happened until the queue is pumped.
    owner.getSwitch().triggerClick();
    flushMessages();
    EXPECT_EQ (calls, 1);
    EXPECT_FALSE (owner.isOn());
    EXPECT_EQ (changes.count, 1);

    // Without a callback (its setter is gone) a click still switches and throws nothing.
    owner.onStateChange = nullptr;
    EXPECT_NO_THROW (owner.getSwitch().triggerClick(); flushMessages());
    EXPECT_TRUE (owner.isOn());
    EXPECT_EQ (changes.count, 2);

    // setOn: the state, then a change message; the callback only with a notification.
    owner.onStateChange = [&] { ++calls; };
    // dontSendNotification holds back just onStateChange; the change listener hears of it all the
    // same, which takes its count from 2 to 3.
    owner.setOn (false, juce::dontSendNotification);
    flushMessages();
    EXPECT_FALSE (owner.isOn());
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (changes.count, 3);
    owner.setOn (true, juce::sendNotificationSync);
    flushMessages();
    EXPECT_EQ (calls, 2);
    // The counter is a local declared after the owner and so is destroyed first; it has to leave
    // the listener list before that.
    owner.removeChangeListener (&changes);
}

//==============================================================================
namespace
{
/** The centre editor with its parameter menu recorded. */
class MenuRecordingCentre : public QorPresetEffectsEditor
{
public:
    using QorPresetEffectsEditor::QorPresetEffectsEditor;
    // Only notes the request, so no real menu opens and the test can go on sending clicks.
    void showParamMenu (const std::shared_ptr<QorParamInfo>& param) override
    {
        ++menus;
        lastHadParam = param != nullptr;
    }
    int menus = 0;
    // Starts true so that the first popup click has to turn it false by passing a null parameter.
    bool lastHadParam = true;
};

class OnOffButtonInCentre : public PanelFixture
{
protected:
    // The editor was built on the fixture's manager and must go before the base class tears down.
    void TearDown() override
    {
        centre.reset();
        PanelFixture::TearDown();
    }
    // Member initialisers run before SetUp, so the base fixture has to have its manager ready by
    // the end of its constructor.
    std::unique_ptr<MenuRecordingCentre> centre = std::make_unique<MenuRecordingCentre> (*manager, false, nullptr);
};
} // namespace

TEST_F (OnOffButtonInCentre, APopupClickAsksTheCentreEditorForTheOnOffMenuAndOtherClicksPress)
{
    QorEffectOnOffButton owner;
    centre->setSize (400, 200);
    centre->addAndMakeVisible (owner);
    owner.setBounds (0, 0, 80, 64);
    owner.setOn (true, juce::dontSendNotification);
    auto& button = owner.getSwitch();

    struct Case
    {
        const char* name;
        juce::ModifierKeys mods;
        bool menu;
    };
    for (const auto& c : { Case { "right button", juce::ModifierKeys::rightButtonModifier, true },
                           Case { "ctrl-click", juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier), true },
                           Case { "left button", juce::ModifierKeys::leftButtonModifier, false } })
    {
        SCOPED_TRACE (c.name);
        const int before = centre->menus;
        button.setState (juce::Button::buttonNormal);
        sendMouseDown (button, { 5.0f, 5.0f }, c.mods);
        EXPECT_EQ (centre->menus - before, c.menu ? 1 : 0);
        if (c.menu)
        {
            EXPECT_FALSE (centre->lastHadParam);
        }
        // A popup click must not press the switch as well, or the menu would come with a pending
        // toggle.
        EXPECT_EQ (button.getState() == juce::Button::buttonDown, ! c.menu);
    }
    // A popup click on the owner itself (beside the switch) asks too.
    sendMouseDown (owner, { 1.0f, 60.0f }, juce::ModifierKeys::rightButtonModifier);
    // Two popup cases and this click make 3. At 80 by 64 the switch ends above row 41, so row 60
    // hits the owner alone.
    EXPECT_EQ (centre->menus, 3);
    centre->removeChildComponent (&owner);
}
} // namespace qor::test

// The enumeration list and the switch on a virtual display: popup clicks reaching the parameter
// editor's menu without opening the list or toggling, and the list opened as a menu at a
// picture panel's button and chosen from with the real pointer and keyboard.

#include "tests/app/XTestKeyboard.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/common/ui/RenderProbe.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TestApp.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorNum.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
/** An enumeration and a switch editor of one effect in a centre editor on screen. */
class EditorsGuiTest : public OnScreenTest
{
protected:
    void SetUp() override
    {
        OnScreenTest::SetUp();
        window.setBounds (200, 300, 400, 300);
        centre = std::make_unique<RecordingCentreEditor> (*host.manager);
        window.addAndMakeVisible (*centre);
        centre->setBounds (window.getLocalBounds());

        effect = makeEffect (2);
        effect->on = 1.0f;
        auto& choice = *effect->parameters[0];
        choice.type = QorParamInfo::typeEnum;
        choice.maximum = 3;
        choice.enumValues = { 0, 1, 3 };
        choice.enumTexts = { "Bright", "Warm", "Dark" };
        auto& flag = *effect->parameters[1];
        flag.type = QorParamInfo::typeSwitch;
        flag.maximum = 1;
        flag.enumValues = { 0, 1 };
        flag.enumTexts = { "Off", "On" };

        list = std::make_shared<QorParamEditorEnum> (effect->parameters[0]);
        toggle = std::make_shared<QorParamEditorBool> (effect->parameters[1]);
        centre->addAndMakeVisible (*list);
        centre->addAndMakeVisible (*toggle);
        list->setBounds (0, 0, 400, 100);
        toggle->setBounds (0, 150, 400, 100);
        list->addListener (&counter);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        list.reset();
        toggle.reset();
        centre.reset();
        OnScreenTest::TearDown();
    }

    static juce::Array<juce::Component*> desktopWindows()
    {
        juce::Array<juce::Component*> all;
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            all.add (juce::Desktop::getInstance().getComponent (i));
        return all;
    }

    std::unique_ptr<TestApp> app = TestApp::create();
    CentreEditorHost host;
    std::unique_ptr<RecordingCentreEditor> centre;
    std::shared_ptr<QorEffectInfo> effect;
    std::shared_ptr<QorParamEditorEnum> list;
    std::shared_ptr<QorParamEditorBool> toggle;
    RecordingEditorListener counter;
};

TEST_F (EditorsGuiTest, PopupClicksAskForTheParameterMenuWithoutOpeningTheListOrToggling)
{
    auto& selector = list->getSelector();
    const auto inList = selector.getLocalBounds().getCentre().toFloat();
    sendMouseEnter (selector, inList);
    ASSERT_TRUE (selector.isMouseOverBox());
    sendMouseDown (selector, inList, juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (selector.isMouseOverBox()) << "the hover look goes before the menu opens";
    EXPECT_FALSE (selector.isPopupActive());

    auto& lever = toggle->getSwitch();
    const auto inSwitch = lever.getLocalBounds().getCentre().toFloat();
    sendMouseDown (lever, inSwitch, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    sendMouseUp (lever, inSwitch, inSwitch);
    EXPECT_FALSE (lever.getToggleState());

    ASSERT_EQ (centre->requests.size(), 2u);
    EXPECT_EQ (centre->requests[0].param, effect->parameters[0]);
    EXPECT_EQ (centre->requests[1].param, effect->parameters[1]);

    // On a picture panel the list draws itself through the panel's painter and a left click
    // opens nothing.
    juce::PopupMenu::dismissAllActiveMenus();
    list->setControlPainter ([] (juce::Graphics&, bool, bool, bool) {});
    const auto before = desktopWindows();
    sendMouseDown (selector, inList);
    sendMouseUp (selector, inList, inList);
    EXPECT_FALSE (selector.isPopupActive());
    EXPECT_EQ (desktopWindows(), before);
}

TEST_F (EditorsGuiTest, TheListOpensAtAButtonWithTheSelectionTickedAndTakesTheRealPointerAndKeyboard)
{
    XTestKeyboard xtest;
    ASSERT_TRUE (xtest.isUsable());
    juce::TextButton button ("open");
    centre->addAndMakeVisible (button);
    button.setBounds (20, 110, 80, 30);
    list->setValue (1);
    // What the centre editor posts when it is made (its first warning update and layout) runs
    // first, so that the windows compared below change only through the list.
    pumpMessagesFor (100);

    // Gone before the menu would open: nothing opens.
    {
        auto doomed = std::make_shared<QorParamEditorEnum> (effect->parameters[0]);
        doomed->showValueSelector (&button);
    }
    auto before = desktopWindows();
    pumpMessagesFor (50);
    EXPECT_EQ (desktopWindows(), before);

    list->showValueSelector (&button);
    juce::Component* menu = nullptr;
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        for (auto* c : desktopWindows())
            if (! before.contains (c) && c->isShowing() && c->getHeight() > 0)
                menu = c;
        return menu != nullptr;
    }));
    EXPECT_GE (menu->getScreenY(), button.getScreenBounds().getBottom() - 1) << "attached below the button";

    // The items, one column of round(1.5 u) rows; the selected one ("Warm") ticked.
    juce::Array<juce::Component*> items;
    for (auto* child : menu->getChildren())
        if (child->isVisible() && child->getHeight() > 0)
            items.add (child);
    ASSERT_EQ (items.size(), 3);
    const auto rowH = juce::roundToInt (1.5 * cmn::getLookAndFeelUnitHeight());
    for (auto* item : items)
    {
        EXPECT_EQ (item->getHeight(), rowH);
        EXPECT_EQ (item->getX(), items[0]->getX());
    }
    // The tick sits left of the text: only the selected item has ink there.
    const auto tickInk = [] (juce::Component* item) {
        const auto image = renderComponent (*item);
        const auto background = image.getPixelAt (1, 1);
        return countPixels (image.getClippedImage ({ 0, 0, image.getHeight(), image.getHeight() }),
                            [background] (juce::Colour c) { return ! coloursMatch (c, background, 24); });
    };
    EXPECT_GT (tickInk (items[1]), 4);
    EXPECT_EQ (tickInk (items[0]), 0);
    EXPECT_EQ (tickInk (items[2]), 0);

    // "Dark", lit by the real pointer and taken with a real Return key, stores its value 3. (A
    // menu takes a click only after its own poll saw the button held, which a test cannot wait
    // on; the key is handled as it arrives.)
    const auto dark = items[2]->getScreenBounds().getCentre();
    const auto unlit = renderComponent (*items[2]);
    ASSERT_TRUE (xtest.move (dark.x, dark.y));
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        const auto now = renderComponent (*items[2]);
        for (int y = 0; y < now.getHeight(); ++y)
            for (int x = 0; x < now.getWidth(); ++x)
                if (now.getPixelAt (x, y) != unlit.getPixelAt (x, y))
                    return true;
        return false;
    })) << xtest.describeScreen().toStdString();
    ASSERT_TRUE (xtest.pressKey ("Return")) << xtest.describeScreen().toStdString();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return counter.changes() == 1; })) << xtest.describeScreen().toStdString();
    EXPECT_EQ (effect->parameters[0]->value, 3.0);
    EXPECT_EQ (list->getValueText(), "Dark");
}
TEST_F (EditorsGuiTest, AKnobEditorRepaintsItsKnobWhenTheSettingsChange)
{
    // Alone in the window: nothing else asks for a repaint meanwhile.
    list.reset();
    toggle.reset();
    auto& p = *effect->parameters[0];
    p.type = QorParamInfo::typeNumber;
    p.maximum = 10;
    auto knobEditor = std::make_shared<QorParamEditorNum> (effect->parameters[0]);
    centre->addAndMakeVisible (*knobEditor);
    knobEditor->setBounds (0, 100, 300, 100);
    int paints = 0;
    knobEditor->getKnob().paintHook = [&paints] (juce::Graphics&) {
        ++paints;
        return false;
    };
    ASSERT_TRUE (pumpMessagesUntil ([&] { return paints > 0; }));
    auto* settings = app->getSettings();
    ASSERT_NE (settings, nullptr);

    const auto before = paints;
    settings->setValue ("qor.test.any.key", juce::Random::getSystemRandom().nextInt());
    EXPECT_TRUE (pumpMessagesUntil ([&] { return paints > before; }));

    // Gone editors no longer listen.
    knobEditor.reset();
    settings->setValue ("qor.test.any.key", -1);
    deliverPosted();
}
} // namespace
} // namespace qor::test

// The picture panel base in the real editor screen, with the message loop pumped on a virtual
// display: the footswitch and lamp switch the selected effect through the centre editor's on/off
// switch and its undoable change, also after a panel was replaced; the controller-assign button
// posts its command; the effect menu button opens the selected item's menu at itself; a value a
// panel posts reaches the device; and a panel laid out in a window reports where it and its
// buttons are (the program runs with QOR_TEST_EVENTS set).

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorUndoManager.h"

#include <gtest/gtest.h>

namespace qor::test
{
namespace
{
// Serves both as the menu item number from which the effect is created and as the type id expected
// of the shown effect.
constexpr QorEffectTypeId boosterType = 0x030000;

/** The real centre editor as the panel's owner, for what it has: its on/off switch, its chain
    editor and selection, and its listener, the editor screen, which hears the posted values. The
    parameters panel with its three-dots and "MIDI" buttons is the test's, inside the centre
    editor. */
class CentrePanelOwner : public QorEffectEditorOwner
{
public:
    // Keeps plain references to the screen and its centre editor, so both must outlive this
    // object.
    CentrePanelOwner (QorEditorManager& screenToUse, QorPresetEffectsEditor& centreToUse) : screen (screenToUse), centre (centreToUse)
    {
        paramsPanel.addAndMakeVisible (menuButton);
        paramsPanel.addAndMakeVisible (midiButton);
        centre.addAndMakeVisible (paramsPanel);
        paramsPanel.setBounds (10, 300, 700, 400);
    }

    // Reaches into the centre editor, which is why TearDown drops the owner before the screen.
    ~CentrePanelOwner() override { centre.removeChildComponent (&paramsPanel); }

    juce::Component& getOwnerComponent() override { return centre; }
    // Handing out the centre editor's own switch makes a click in the panel take the real route,
    // with its undoable change, to the device.
    QorEffectOnOffButton* getEffectOnOffButton() const override { return centre.getEffectOnOffButton(); }
    juce::Component* getEffectMenuButton() const override { return &menuButton; }
    juce::Component* getMidiButton() const override { return &midiButton; }
    bool getShowTooltips() const override { return true; }
    QorChainEditor* getChainEditor() const override { return centre.getChainEditor(); }
    int getSelectedItemIndex() const override { return centre.getSelectedItemIndex(); }
    std::vector<std::shared_ptr<QorParamEditorBase>>& getParamEditors() override { return paramEditors; }
    QorParamEditorBase::Listener* getParamEditorListener() override { return nullptr; }
    juce::ChangeListener* getParamEditorChangeListener() override { return nullptr; }
    void sendEffectParamValue (int effectIndex, int position, int value) override
    {
        // Goes through the listener interface that the screen implements for its centre editor, so
        // a posted value passes through the screen on its way to the device's edited preset.
        static_cast<QorPresetEffectsEditor::Listener&> (screen).setEffectParamValue (effectIndex, position, value);
    }

    QorEditorManager& screen;
    QorPresetEffectsEditor& centre;
    juce::Component paramsPanel;
    // Mutable because the const getters above hand out pointers through which the buttons can be
    // changed.
    mutable cmn::ContextMenuButton menuButton;
    mutable juce::TextButton midiButton { "MIDI" };
    std::vector<std::shared_ptr<QorParamEditorBase>> paramEditors;
};

/** Records the controller command when it arrives. */
class ControllerCommandTarget : public juce::ApplicationCommandTarget
{
public:
    // Commands that this target does not list are looked up in the next one, so the fixture's own
    // target keeps working behind it.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return next; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (QorEffectEditor::controllerAssignCommand); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        if (id == QorEffectEditor::controllerAssignCommand)
            info.setInfo ("Controller assign", "Controller assign", "Preset", 0);
    }
    bool perform (const InvocationInfo& info) override
    {
        // Records whatever arrives without looking at the id; the test compares the whole list, so
        // a second or a foreign command would show as well.
        performed.add (info.commandID);
        return true;
    }

    juce::ApplicationCommandTarget* next = nullptr;
    juce::Array<juce::CommandID> performed;
};

class EffectEditorScreenTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        savedShowMenu = QorChainEditor::showMenu;
        // Replaces the shared hook that opens menus, so no popup appears and the test sees the
        // number of menus, the entries of the last one and the area it was aimed at. The result
        // callback is dropped, so no entry is ever chosen. The function captures this fixture and
        // has to be taken out again before the fixture goes.
        QorChainEditor::showMenu = [this] (juce::PopupMenu& menu, juce::PopupMenu::Options options, std::function<void (int)>) {
            ++menusShown;
            menuItems = 0;
            // The iterator does not descend into submenus by default, so only top-level entries
            // count. The expected menu is counted in the same way.
            for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
                ++menuItems;
            menuTarget = options.getTargetScreenArea();
        };
    }

    void TearDown() override
    {
        QorChainEditor::showMenu = savedShowMenu;
        // Users go before what they use: the panel refers to the owner, and the owner to the
        // screen. Messages still queued are then delivered while the base fixture is still set up.
        panel.reset();
        owner.reset();
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    /** The editor screen on cell 20: a chain of three effects, the Booster (on) in the middle and
        selected, and a panel for it. */
    void makeScreenWithPanel()
    {
        auto preset = device->createPresetData ({});
        preset->cellIndex = 20;
        for (auto type : { (QorEffectTypeId) 0x050000, boosterType, (QorEffectTypeId) 0x0C0000 })
        {
            auto fx = factory->createEffectFromMenuItem ((std::int32_t) type);
            ASSERT_NE (fx, nullptr) << type;
            fx->on = 1.0f;
            preset->chain.items.add (fx);
        }
        preset->chainSelection = 1;
        // The cell is filled and made current before the screen exists, so the screen has to pick
        // up cell 20 by itself. It does so through messages, hence the wait for the shown cell
        // below.
        device->setCellData (20, preset, nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1200, 800);
        ASSERT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        auto* centre = screen->getCentreEditor();
        ASSERT_NE (centre, nullptr);
        // Index 1 is the Booster, the middle of the three, as set by chainSelection.
        ASSERT_EQ (centre->getSelectedItemIndex(), 1);
        ASSERT_NE (centre->getShownEffect(), nullptr);
        ASSERT_EQ (centre->getShownEffect()->typeId, boosterType);
        owner = std::make_unique<CentrePanelOwner> (*screen, *centre);
        showPanel();
    }

    void showPanel()
    {
        // The old panel goes before the list of parameter editors is emptied and the new one is
        // built, so two panels never share the owner's list. Calling this again with a panel in
        // place is how a test replaces it.
        panel.reset();
        owner->paramEditors.clear();
        panel = std::make_shared<TestPanel> (*owner, owner->centre.getShownEffect());
        panel->init();
        owner->paramsPanel.addAndMakeVisible (*panel);
        // Keeps the panel behind the menu and "MIDI" buttons, which are its siblings in
        // paramsPanel.
        panel->toBack();
        panel->setBounds (0, 5, 432, 450);
    }

    /** Whether the device's edited Booster is on. */
    bool deviceBoosterOn() const
    {
        auto edited = device->getEditedPreset();
        // The size check guards the index that follows. The on state is a float, so anything above
        // one half counts as on.
        return edited != nullptr && edited->chain.items.size() == 3 && edited->chain.items[1]->on > 0.5f;
    }

    void click (int controlId)
    {
        auto* button = panel->getSpecialButton (controlId);
        ASSERT_NE (button, nullptr);
        // triggerClick posts the click and returns at once, so a caller must pump messages before
        // it looks for the effect.
        button->triggerClick();
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::shared_ptr<QorEditorManager> screen;
    std::unique_ptr<CentrePanelOwner> owner;
    std::shared_ptr<TestPanel> panel;
    std::function<void (juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> savedShowMenu;
    int menusShown = 0;
    int menuItems = 0;
    juce::Rectangle<int> menuTarget;
};

TEST_F (EffectEditorScreenTest, FootswitchAndLampSwitchTheSelectedEffectAsOneUndoableChangeEach)
{
    makeScreenWithPanel();
    auto* onOff = owner->centre.getEffectOnOffButton();
    ASSERT_TRUE (onOff->isOn());
    EXPECT_EQ (onOff->getBounds(), juce::Rectangle<int> (0, 0, 0, 0)) << "the panel switches instead";
    auto* undo = screen->getUndoManager();
    ASSERT_NE (undo, nullptr);
    // Building the preset and showing it must leave nothing to undo, otherwise the check after the
    // first click would prove nothing.
    EXPECT_FALSE (undo->canUndo());

    click (QorEffectEditor::footswitchId);
    // The wait is for the device and not for the button, which shows that the click went the whole
    // way. The lamp, which was not clicked, must have followed.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! deviceBoosterOn(); }));
    EXPECT_FALSE (onOff->isOn());
    EXPECT_FALSE (panel->getSpecialButton (QorEffectEditor::ledId)->getToggleState());
    EXPECT_TRUE (undo->canUndo());

    click (QorEffectEditor::ledId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return deviceBoosterOn(); }));
    // The device may change before the panel hears of it, so the remaining messages are delivered
    // before the footswitch is read.
    flushMessages();
    EXPECT_TRUE (panel->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState());

    // Undo switches the effect off again from elsewhere: footswitch and lamp follow.
    undo->undo();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! deviceBoosterOn(); }));
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        // Waits for all three together, as each may be told in a message of its own after the
        // device has changed.
        return ! owner->centre.getEffectOnOffButton()->isOn() && ! panel->getSpecialButton (QorEffectEditor::footswitchId)->getToggleState()
               && ! panel->getSpecialButton (QorEffectEditor::ledId)->getToggleState();
    }));

    // A replaced panel: the big switch and the new panel's footswitch still switch the effect.
    showPanel();
    // Asked for again after the panel was replaced, so that no earlier pointer is relied on.
    onOff = owner->centre.getEffectOnOffButton();
    // A triggered click needs no area on the screen, so it works even with the empty bounds
    // checked at the start.
    onOff->getSwitch().triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return deviceBoosterOn(); }));
    click (QorEffectEditor::footswitchId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! deviceBoosterOn(); }));
}

TEST_F (EffectEditorScreenTest, ControllerAssignPostsItsCommandAndTheMenuButtonOpensTheSelectedItemsMenuAtItself)
{
    makeScreenWithPanel();
    ControllerCommandTarget target;
    // The local target goes in front of the fixture's and passes on to it whatever it does not
    // handle.
    target.next = &commandTarget;
    auto& commands = app->getCommandManager();
    commands.registerAllCommandsForTarget (&target);
    commands.setFirstCommandTarget (&target);

    click (QorEffectEditor::controllerAssignId);
    // A failure here must not end the test: the command manager still points at the local target,
    // and the line that puts the fixture's target back has to run before the local one is
    // destroyed.
    EXPECT_TRUE (pumpMessagesUntil ([&] { return ! target.performed.isEmpty(); }));
    EXPECT_EQ (target.performed, juce::Array<juce::CommandID> { QorEffectEditor::controllerAssignCommand });
    commands.setFirstCommandTarget (&commandTarget);

    click (QorEffectEditor::effectMenuId);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return menusShown == 1; }));
    // The selected item's own menu, at the button.
    auto* chain = owner->centre.getChainEditor();
    const auto selected = chain->getSelectableItems()[1];
    int expectedItems = 0;
    // Builds the menu directly from the chain editor for comparison. The check is on the number of
    // entries and the place, not on their texts.
    auto expectedMenu = chain->createItemMenu (selected);
    for (juce::PopupMenu::MenuItemIterator it (expectedMenu); it.next();)
        ++expectedItems;
    EXPECT_GT (menuItems, 0);
    EXPECT_EQ (menuItems, expectedItems);
    EXPECT_EQ (menuTarget, panel->getSpecialButton (QorEffectEditor::effectMenuId)->getScreenBounds());

    // Without a selection the menu button opens nothing.
    owner->centre.getChainEditor()->setSelectedItemIdx (-1, juce::dontSendNotification);
    // The count of menus must stay at 1 after all messages are delivered; waiting for a condition
    // would not do, since nothing is meant to happen.
    click (QorEffectEditor::effectMenuId);
    flushMessages();
    EXPECT_EQ (menusShown, 1);
}

TEST_F (EffectEditorScreenTest, APostedParameterValueReachesTheDeviceForTheSelectedEffect)
{
    makeScreenWithPanel();
    auto edited = device->getEditedPreset();
    ASSERT_NE (edited, nullptr);
    // Refers into the chain of the preset, which stays alive through the pointer held above.
    const auto& booster = edited->chain.items[1];
    ASSERT_FALSE (booster->parameters.empty());
    const int maximum = booster->parameters[0]->maximum;
    // Picks the end of the range that differs from the present value, so that arrival can be seen:
    // a parameter already at its maximum is sent 0, and any other its maximum.
    const int target = booster->parameters[0]->getRoundedValue() == maximum ? 0 : maximum;

    panel->sendChangeParamMessageAsync (0, target);
    ASSERT_TRUE (pumpMessagesUntil ([&] {
        // Fetches the edited preset anew on every poll, so the check does not depend on the
        // earlier object still being the current one.
        auto now = device->getEditedPreset();
        return now != nullptr && now->chain.items[1]->parameters[0]->getRoundedValue() == target;
    }));
    EXPECT_TRUE (screen->getUndoManager()->canUndo());

    // Posted, then the panel goes: nothing arrives.
    const int back = target == 0 ? maximum : 0;
    panel->sendChangeParamMessageAsync (0, back);
    // Destroyed before any message is pumped, so the posted value is still waiting when its panel
    // goes.
    panel.reset();
    flushMessages();
    EXPECT_EQ (device->getEditedPreset()->chain.items[1]->parameters[0]->getRoundedValue(), target);
}

TEST_F (EffectEditorScreenTest, ALaidOutPanelReportsItselfAndItsShownButtonsInScreenPixelsOncePerLayout)
{
    TestPanelOwner plain;
    plain.ownerComponent.setBounds (40, 60, 700, 500);
    plain.paramsPanel.setBounds (10, 20, 600, 460);
    auto effect = makePanelEffect();
    // Without its picture strip the lamp is not shown, so the expected lines below have none for
    // it.
    auto shown = makeTestPanel (plain, effect, [] (TestPanel& p) { p.strips.erase (QorEffectEditor::ledId); });
    // Puts the component in a window of its own, which gives the panel a real position on the
    // screen to report.
    plain.ownerComponent.addToDesktop (0);
    plain.ownerComponent.setVisible (true);
    flushMessages();

    // Capturing starts just before the layout to keep earlier output out. No messages are pumped
    // before the text is read, so the report must be written during setBounds itself.
    testing::internal::CaptureStderr();
    shown->setBounds (5, 30, 432, 450);
    const auto lines = juce::StringArray::fromLines (juce::String (testing::internal::GetCapturedStderr()));

    const auto text = [] (juce::Rectangle<int> r) {
        return juce::String (r.getX()) + " " + juce::String (r.getY()) + " " + juce::String (r.getWidth()) + " " + juce::String (r.getHeight());
    };
    // The order is part of the check: the panel first, then the footswitch, controller assign and
    // effect menu buttons.
    juce::StringArray expected;
    expected.add ("panel 0x00030000 " + text (shown->getScreenBounds()));
    expected.add ("bounds footswitch " + text (shown->getSpecialButton (QorEffectEditor::footswitchId)->getScreenBounds()));
    expected.add ("bounds controller assign "
                  + text (shown->getSpecialButton (QorEffectEditor::controllerAssignId)->getScreenBounds()));
    expected.add ("bounds effect menu " + text (shown->getSpecialButton (QorEffectEditor::effectMenuId)->getScreenBounds()));
    // Other output on the error stream is ignored. Comparing the whole filtered list makes a
    // repeated report of the same layout fail.
    juce::StringArray panelLines;
    for (const auto& line : lines)
        if (line.startsWith ("panel ") || line.startsWith ("bounds "))
            panelLines.add (line);
    EXPECT_EQ (panelLines, expected) << panelLines.joinIntoString (" / ");

    // Hidden: nothing.
    plain.ownerComponent.setVisible (false);
    testing::internal::CaptureStderr();
    // Half the earlier size, because setting unchanged bounds would lay out nothing and the check
    // would pass for the wrong reason.
    shown->setBounds (0, 0, 216, 225);
    EXPECT_FALSE (juce::String (testing::internal::GetCapturedStderr()).contains ("panel 0x"));

    plain.ownerComponent.removeFromDesktop();
    // The panel is let go before the owner it was made for, which is destroyed at the end of the
    // test.
    shown.reset();
}
} // namespace
} // namespace qor::test

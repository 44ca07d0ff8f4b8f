// The controller-assignment window on a virtual display, over a copy of the edited preset of a
// real editor screen: the row it opens on, its layout and header, and what closing it writes
// into the cell (one undoable step, or nothing) in each way a player closes it.
#include "common/ui/dialogs/CallOutDialog.h"
#include "engine/QorCommandId.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Timeouts.h"
#include "tests/ui/params/EffectsTreeFixture.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorPresetEffectsEditor.h"
#include "ui/params/QorControlledLed.h"
#include "ui/main/QorUndoManager.h"
#include "ui/params/QorPresetAutoComp.h"

#include <functional>
#include <vector>

namespace qor::test
{
namespace
{
/** Takes the MIDI options command, so that the configure button's command is seen to arrive. */
class MidiOptionsTarget : public juce::ApplicationCommandTarget
{
public:
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (toCommandID (QorCommandId::MidiOptions)); }
    void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("MIDI options", "MIDI options", "Test", 0);
        juce::ignoreUnused (id);
    }
    bool perform (const InvocationInfo& info) override
    {
        performed.push_back (info.commandID);
        return true;
    }
    std::vector<int> performed;
};

std::vector<QorCtrlBinding> midiBindingsOf (const QorPresetData& preset)
{
    std::vector<QorCtrlBinding> all;
    for (const auto& effect : QorEffectInfoSet::collectEffects (preset.chain, true))
    {
        const juce::ScopedLock lock (effect->ctrlLock2);
        all.insert (all.end(), effect->ctrlBindings2.begin(), effect->ctrlBindings2.end());
    }
    return all;
}
} // namespace

class QorPresetAutoCompGuiTest : public EffectsTreeFixture
{
public:
    void SetUp() override
    {
        EffectsTreeFixture::SetUp();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        flushMessages();
        undo = screen->getUndoManager();
        ASSERT_NE (undo, nullptr);
        cell = manager->getCurrentCell();
        undo->changeCellData (cell, makePreset());
        flushMessages();
        undo->clearUndoHistory();
        before = midiBindingsOf (*device->getEditedPreset());
        ASSERT_EQ (before.size(), 3u);
    }

    void TearDown() override
    {
        cmn::CallOutDialog::dismissAllModalCallOuts();
        flushMessages();
        window.reset();
        EffectsTreeFixture::TearDown();
    }

    /** A window (not in a call-out) on a copy of the edited preset. */
    QorPresetAutoComp& open (int effectIndex, int rowCode)
    {
        window = std::make_unique<QorPresetAutoComp> (*screen, device->getEditedPreset()->clone(), effectIndex, rowCode);
        window->resized();
        settle();
        return *window;
    }

    /** What the selector of a row chooses, as a player's choice does. */
    void choose (int effectIndex, int rowCode, int slot)
    {
        auto& tree = window->getTree();
        auto effect = QorEffectInfoSet::collectEffects (window->getPreset()->chain, true)[effectIndex];
        tree.assignController (effect, rowCode, slot);
    }

    /** Closes the window and gives the delayed apply time to run (it runs 50 ms after). */
    void closeAndWait (bool expectApplied)
    {
        window.reset();
        if (expectApplied)
            EXPECT_TRUE (pumpMessagesUntil ([this] { return undo->canUndo(); }, scaledTimeoutMs (5000)));
        else
            pumpMessagesFor (QorPresetAutoComp::applyDelayMs * 4);
        flushMessages();
    }

    QorUndoManager* undo = nullptr;
    int cell = 0;
    std::vector<QorCtrlBinding> before;
    std::unique_ptr<QorPresetAutoComp> window;
};

// The row each way of opening preselects, shown in the tree's view.
TEST_F (QorPresetAutoCompGuiTest, OpensOnTheRowItWasAskedFor)
{
    struct Case
    {
        const char* name;
        int effect, row;
        const char* selected;
    };
    const std::vector<Case> cases {
        { "the on/off lamp of the last effect", plainD, QorEffectsTree::onOffRow, "4--1" },
        { "the command on the selected effect", plainD, QorEffectsTree::effectRow, "4--2" },
        { "a parameter's lamp", plainD, 3, "4-3" },
        { "the on/off lamp of the first effect", plainA, QorEffectsTree::onOffRow, "0--1" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& w = open (c.effect, c.row);
        auto& tree = w.getTree();
        auto* selected = tree.getSelectedItem (0);
        ASSERT_NE (selected, nullptr);
        EXPECT_EQ (selected->getUniqueName(), c.selected);
        const auto rowArea = selected->getItemPosition (false);
        auto* view = tree.getViewport();
        const auto shown = juce::Rectangle<int> (view->getViewPositionX(), view->getViewPositionY(),
                                                 view->getViewWidth(), view->getViewHeight());
        EXPECT_TRUE (shown.contains (rowArea.withX (shown.getX()).withWidth (1))) << rowArea.toString();
        window.reset();
    }
}

// Layout at the default unit (16, unit width 13), no main client to cut the size down.
TEST_F (QorPresetAutoCompGuiTest, LaysOutHeaderTreeButtonsAndOk)
{
    auto& w = open (plainA, QorEffectsTree::effectRow);
    ASSERT_EQ (w.getWidth(), 494);  // round (38 * 13)
    ASSERT_EQ (w.getHeight(), 416); // round (26 * 16)
    EXPECT_EQ (w.getHeaderHeight(), 27);
    // Margin 29 / 4 = 7; OK 29 high at the bottom, centred.
    const auto ok = w.getOkButton().getBounds();
    EXPECT_EQ (ok.getHeight(), 29);
    EXPECT_EQ (ok.getBottom(), 416 - 7);
    EXPECT_NEAR (ok.getCentreX(), 247, 1);
    EXPECT_EQ (w.getTree().getBounds(), juce::Rectangle<int> (7, 27, 487, 416 - 7 - 29 - 7 - 27));
    EXPECT_EQ (w.getTree().getNameColumnWidth(), 195);
    const int scrollBar = lookAndFeel->getDefaultScrollbarWidth();
    EXPECT_EQ (w.getTree().getControllerColumnWidth(), 494 - scrollBar - 195);
    // Squares of 23 at y = 2, the clear button rightmost in the controller column's header.
    const int right = 195 + (494 - scrollBar - 195) - 2;
    EXPECT_EQ (w.getClearButton().getBounds(), juce::Rectangle<int> (right - 23, 2, 23, 23));
    EXPECT_EQ (w.getConfigureButton().getBounds(), juce::Rectangle<int> (right - 23 - 11 - 23, 2, 23, 23));
    EXPECT_EQ (w.getConfigureButton().getTooltip(), "Configure controllers");
    EXPECT_EQ (w.getClearButton().getTooltip(), "Clear controller assignments");

    // The header in the list colour darkened, the lines in the frame colour.
    juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        w.paintEntireComponent (g, false);
    }
    const auto list = lookAndFeel->findColour (juce::ListBox::backgroundColourId);
    const auto header = image.getPixelAt (150, 3);
    EXPECT_EQ (header.getRed(), (juce::uint8) (list.getRed() * 0.7692308));
    EXPECT_EQ (header.getGreen(), (juce::uint8) (list.getGreen() * 0.7692308));
    EXPECT_EQ (header.getBlue(), (juce::uint8) (list.getBlue() * 0.7692308));
    EXPECT_EQ (image.getPixelAt (300, 26), lookAndFeel->frameColour);
    EXPECT_EQ (image.getPixelAt (194, 100), lookAndFeel->frameColour);
}

// A main client window smaller than the window cuts it down to its width and height.
TEST_F (QorPresetAutoCompGuiTest, IsNoLargerThanTheMainClient)
{
    struct Case
    {
        int clientW, clientH, w, h;
    };
    for (const auto& c : { Case { 300, 900, 300, 416 }, Case { 900, 250, 494, 250 }, Case { 200, 100, 200, 100 } })
    {
        SCOPED_TRACE (juce::String (c.clientW) + " x " + juce::String (c.clientH));
        juce::Component client;
        client.setSize (c.clientW, c.clientH);
        app->setMainClient (&client);
        auto& w = open (plainA, QorEffectsTree::effectRow);
        EXPECT_EQ (w.getWidth(), c.w);
        EXPECT_EQ (w.getHeight(), c.h);
        // The OK button stays inside, the tree above it.
        EXPECT_TRUE (w.getLocalBounds().contains (w.getOkButton().getBounds()));
        EXPECT_LE (w.getTree().getBottom(), w.getOkButton().getY());
        window.reset();
        app->setMainClient (nullptr);
    }
}

// Every way of closing: what reaches the cell, and that it is one undoable step.
TEST_F (QorPresetAutoCompGuiTest, ClosingAppliesOnlyChangedBindingsToTheCellTheyCameFrom)
{
    struct Case
    {
        const char* name;
        std::function<void (QorPresetAutoCompGuiTest&)> edit;
        bool applied;
    };
    const std::vector<Case> cases {
        { "unchanged", [] (auto&) {}, false },
        { "changed", [] (auto& t) { t.choose (plainD, 0, 5); }, true },
        { "changed and back", [] (auto& t) {
              t.choose (plainA, QorEffectsTree::onOffRow, 6);
              t.choose (plainA, QorEffectsTree::onOffRow, 0); }, false },
        { "clear cancelled", [] (auto& t) {
              t.window->askToClear();
              flushMessages();
              auto& alerts = t.app->alerts();
              ASSERT_EQ (alerts.shown.size(), 1u);
              EXPECT_EQ (alerts.shown[0].alert.message, "Are you sure you want to clear all assignemets?");
              // Titled with what the clear button says it does, not with the product's name.
              EXPECT_EQ (alerts.shown[0].alert.title, "Clear controller assignments");
              EXPECT_EQ (alerts.shown[0].alert.buttons[0], "Clear");
              alerts.answer (0, 0);
              flushMessages(); }, false },
        { "clear confirmed", [] (auto& t) {
              t.window->askToClear();
              flushMessages();
              ASSERT_EQ (t.app->alerts().shown.size(), 1u);
              t.app->alerts().answer (0, 1);
              flushMessages();
              EXPECT_TRUE (midiBindingsOf (*t.window->getPreset()).empty());
              // The other list stays.
              EXPECT_EQ (otherBindingsOf (*QorEffectInfoSet::collectEffects (t.window->getPreset()->chain, true)[plainA]).size(), 1u); },
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        app->alerts().shown.clear();
        open (plainA, QorEffectsTree::effectRow);
        c.edit (*this);
        auto expected = midiBindingsOf (*window->getPreset());
        closeAndWait (c.applied);
        const auto now = midiBindingsOf (*device->getEditedPreset());
        if (c.applied)
        {
            EXPECT_EQ (now, expected);
            EXPECT_NE (now, before);
            // One step, and undoing it brings the bindings back.
            undo->undo();
            flushMessages();
            EXPECT_EQ (midiBindingsOf (*device->getEditedPreset()), before);
            EXPECT_FALSE (undo->canUndo());
        }
        else
        {
            EXPECT_FALSE (undo->canUndo());
            EXPECT_EQ (now, before);
        }
        undo->clearUndoHistory();
    }
}

// After an apply the centre editor's lamps show the new controllers: the shown effect's on/off
// lamp its new number and a parameter bound in the window a lamp of its own; undoing the step
// brings the earlier lamps back.
TEST_F (QorPresetAutoCompGuiTest, LampsShowTheNewControllersAfterAnApply)
{
    auto* centre = screen->getCentreEditor();
    ASSERT_NE (centre, nullptr);
    ASSERT_NE (centre->getChainEditor(), nullptr);
    centre->getChainEditor()->setSelectedItemIdx (plainD, juce::sendNotification);
    flushMessages();
    ASSERT_EQ (centre->getShownEffectIndex(), plainD);
    // The selection is a step of its own: the apply is then the only one.
    undo->clearUndoHistory();

    // The lamp text of the shown effect's switch (-1) or of its parameter at a position; empty
    // without a lamp.
    const auto lamp = [centre] (int position) -> juce::String {
        if (position < 0)
        {
            auto* onOff = centre->getEffectOnOffButton();
            return onOff != nullptr && onOff->getLed() != nullptr ? onOff->getLed()->getLedText() : juce::String();
        }
        for (const auto& editor : centre->getParamEditors())
            if (auto* led = editor != nullptr ? editor->getControlledLed() : nullptr; led != nullptr && led->getParamIndex() == position)
                return led->getLedText();
        return {};
    };
    ASSERT_EQ (lamp (-1), "C3");
    ASSERT_EQ (lamp (0), "");

    open (plainD, QorEffectsTree::onOffRow);
    choose (plainD, QorEffectsTree::onOffRow, 6);
    choose (plainD, 0, 5);
    // Nothing shows before the window closes.
    EXPECT_EQ (lamp (-1), "C3");
    EXPECT_EQ (lamp (0), "");
    closeAndWait (true);
    EXPECT_EQ (lamp (-1), "C7");
    EXPECT_EQ (lamp (0), "C6");

    undo->undo();
    flushMessages();
    EXPECT_EQ (lamp (-1), "C3");
    EXPECT_EQ (lamp (0), "");
}

// A clear answer that arrives after the window closed finds nothing to clear.
TEST_F (QorPresetAutoCompGuiTest, ClearAnsweredAfterClosingDoesNothing)
{
    open (plainA, QorEffectsTree::effectRow);
    window->askToClear();
    flushMessages();
    ASSERT_EQ (app->alerts().shown.size(), 1u);
    closeAndWait (false);
    app->alerts().answer (0, 1);
    pumpMessagesFor (QorPresetAutoComp::applyDelayMs * 4);
    EXPECT_FALSE (undo->canUndo());
    EXPECT_EQ (midiBindingsOf (*device->getEditedPreset()), before);
}

// The copy belongs to the cell it was taken from: when another cell became current meanwhile,
// neither cell is written.
TEST_F (QorPresetAutoCompGuiTest, ClosingAfterTheCellChangedWritesNothing)
{
    open (plainA, QorEffectsTree::effectRow);
    choose (plainD, 0, 5);
    const int other = cell == 5 ? 6 : 5;
    device->setCurrentCell (other, nullptr);
    flushMessages();
    ASSERT_EQ (manager->getCurrentCell(), other);
    const auto bindingsOf = [] (const std::shared_ptr<QorPresetData>& p) {
        return p != nullptr ? midiBindingsOf (*p) : std::vector<QorCtrlBinding> {};
    };
    const auto firstCell = bindingsOf (device->getCell (cell));
    const auto otherCell = bindingsOf (device->getEditedPreset());
    closeAndWait (false);
    EXPECT_FALSE (undo->canUndo());
    EXPECT_EQ (manager->getCurrentCell(), other);
    EXPECT_EQ (bindingsOf (device->getCell (cell)), firstCell);
    EXPECT_EQ (bindingsOf (device->getEditedPreset()), otherCell);
}

// In the call-out: OK and the configure button close it (applying what changed); the configure
// button then asks for the MIDI options.
TEST_F (QorPresetAutoCompGuiTest, ButtonsCloseTheCallOutAndConfigureOpensMidiOptions)
{
    MidiOptionsTarget midiTarget;
    auto& commands = app->getCommandManager();
    commands.registerAllCommandsForTarget (&midiTarget);
    commands.setFirstCommandTarget (&midiTarget);

    for (const bool configure : { false, true })
    {
        SCOPED_TRACE (configure ? "configure" : "OK");
        midiTarget.performed.clear();
        auto* shown = QorPresetAutoComp::showWindow (*screen, device->getEditedPreset()->clone(), plainD,
                                                     QorEffectsTree::onOffRow);
        juce::Component::SafePointer<QorPresetAutoComp> alive (shown);
        flushMessages();
        ASSERT_EQ (cmn::CallOutDialog::getModalCallOuts().size(), 1);
        EXPECT_EQ (QorPresetAutoComp::getWindowTitle(), app->getCommandShortName (toCommandID (QorCommandId::ControllerAssign)).isNotEmpty()
                                                            ? app->getCommandShortName (toCommandID (QorCommandId::ControllerAssign))
                                                            : juce::String ("Controller assign"));
        shown->getTree().assignController (QorEffectInfoSet::collectEffects (shown->getPreset()->chain, true)[plainD],
                                           QorEffectsTree::onOffRow, configure ? 7 : 6);
        (configure ? shown->getConfigureButton() : static_cast<juce::Button&> (shown->getOkButton())).triggerClick();
        EXPECT_TRUE (pumpMessagesUntil ([&] { return alive == nullptr && undo->canUndo(); }, scaledTimeoutMs (5000)));
        EXPECT_TRUE (cmn::CallOutDialog::getModalCallOuts().isEmpty());
        const auto d = QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true)[plainD];
        EXPECT_EQ (QorEffectsTree::findSlotOfTarget (*d, 0), configure ? 7 : 6);
        if (configure)
            EXPECT_EQ (midiTarget.performed, std::vector<int> { toCommandID (QorCommandId::MidiOptions) });
        else
            EXPECT_TRUE (midiTarget.performed.empty());
        undo->clearUndoHistory();
    }
    commands.setFirstCommandTarget (&commandTarget);
}
} // namespace qor::test

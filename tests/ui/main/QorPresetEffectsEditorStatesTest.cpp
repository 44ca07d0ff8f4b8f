// The centre editor taking over on/off states, branch bypasses, parameter values, impulses and
// controller bindings from the device in place: the items and the shown widgets stay, nothing
// goes back to the editor screen, and every item's record keeps the new state for the next
// structural edit.
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorPresetData.h"
#include "engine/device/QorScopedDeviceLock.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorUndoManager.h"

#include <functional>

namespace qor::test
{
namespace
{
/** Counts what the centre editor sends. */
struct SentCounter : QorPresetEffectsEditor::Listener
{
    // Every callback raises the same counter, since the tests ask only whether anything was sent
    // and not what.
    void chainChanged() override { ++sent; }
    void chainSelectionChanged (int) override { ++sent; }
    void setEffectState (int, bool) override { ++sent; }
    void setEffectParamValue (int, int, int) override { ++sent; }
    void paramMemBlockChanged (int, int, std::shared_ptr<QorNamedMemBlock>) override { ++sent; }
    int sent = 0;
};

// The flat places of the fixture's chain: A, S (B | C).
constexpr int itemA = 0, itemS = 1, itemB = 2, itemC = 3;

// Shows a small branched chain in a real editor screen, hands the centre editor changed copies of
// the preset and compares items, records and widgets by pointer to prove that they were updated
// and not replaced.
class CentreStatesTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Collects effect types fit for the A, B and C places: visible, without branches,
        // switchable and with a number parameter to change. The impulse type is left out because
        // it has a test of its own.
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId
                && entry->group != nullptr && ! entry->alwaysOn && numberParam (*entry) >= 0)
                plainTypes.push_back (id);
        // makeScreen() takes entries 0, 1 and 2 without checking the range, so fewer than three
        // must stop the test here.
        ASSERT_GE (plainTypes.size(), 3u);
    }

    // The counter is destroyed before the screen member would be, so it is detached and the screen
    // released by hand. Messages left in the queue then run while the base fixture's device still
    // exists.
    void TearDown() override
    {
        if (screen != nullptr && screen->getCentreEditor() != nullptr)
            screen->getCentreEditor()->removeListener (&counter);
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    /** The first visible number parameter with at least three steps, -1 for none. */
    static int numberParam (const QorEffectInfo& fx)
    {
        // The maximum of at least 2 is what lets the tests switch between the values 1 and 2
        // without leaving the range.
        for (size_t k = 0; k < fx.parameters.size(); ++k)
            if (const auto& p = fx.parameters[k]; p != nullptr && p->type == QorParamInfo::typeNumber && ! p->invisible && p->maximum >= 2)
                return (int) k;
        return -1;
    }

    std::shared_ptr<QorEffectInfo> plain (int k) const { return factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) k]); }

    /** Cell 20 holds A, S (B | C), every effect on, both rows processing, selection at A; the
        screen shows it, the counter listens and A's number parameter has a widget. */
    QorPresetEffectsEditor& makeScreen (std::shared_ptr<QorEffectInfo> first = {})
    {
        // The order counts: the preset is complete before it goes into the cell, the cell is
        // current before the screen is made, and the screen is awaited until it shows cell 20. The
        // screen thus finds the chain when it starts and needs no later change to pick it up.
        auto preset = device->createPresetData ({});
        auto s = factory->createEffectFromMenuItem (QorEffectFactory::splitterTypeId);
        s->resetToDefaults();
        s->branches[0] = { plain (1) };
        s->branches[1] = { plain (2) };
        preset->chain.items = { first != nullptr ? first : plain (0), s };
        // The flag makes the walk enter the branches, giving the flat order A, S, B, C that the
        // item constants follow.
        for (const auto& fx : QorEffectInfoSet::collectEffects (preset->chain, true))
            fx->on = 1.0f;
        preset->chainSelection = itemA;
        device->setCellData (20, preset, nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();

        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        auto& centre = *screen->getCentreEditor();
        // Four items for two chain entries: the splitter's branches contribute B and C.
        EXPECT_EQ (centre.getChainItems().size(), 4);
        EXPECT_EQ (centre.getShownEffectIndex(), itemA);
        // The counter joins after the first load, so the traffic of filling the screen is not
        // counted.
        centre.addListener (&counter);
        // Widgets are added by hand only when the panel made none. They are built on the record's
        // own parameter objects and in the same order, so a parameter's index also finds its
        // widget. A caller that passes its own first effect does this step itself.
        if (centre.getParamEditors().empty() && first == nullptr)
        {
            // Widgets of the shown effect over its record's parameters, as the panel makes them.
            for (const auto& p : record (centre, itemA)->parameters)
                centre.addParamEditor (QorParamEditorBase::createParamEditor (p));
        }
        return centre;
    }

    // Returns the item's own shared pointer, not a copy, so a test can check both that the object
    // is the same and that its contents changed. An item that is not an effect component gives
    // null.
    static std::shared_ptr<QorEffectInfo> record (const QorPresetEffectsEditor& centre, int item)
    {
        auto* comp = dynamic_cast<QorEffectComp*> (centre.getChainItems()[item]);
        return comp != nullptr ? comp->effect : nullptr;
    }

    /** The shown effect's widget of a parameter, null when it has none. */
    static QorParamEditorBase* widget (const QorPresetEffectsEditor& centre, int param)
    {
        const auto& editors = centre.getParamEditors();
        return juce::isPositiveAndBelow (param, (int) editors.size()) ? editors[(size_t) param].get() : nullptr;
    }

    // A clone, so editing it leaves the device's preset alone until the test hands it over with
    // setCellData() or updateEffectStates().
    std::shared_ptr<QorPresetData> editedCopy() const { return device->getEditedPreset()->clone(); }

    // The effect still belongs to the preset, so writing through the result changes that preset.
    // The index is the flat one, with branches counted: 2 is B, inside the splitter.
    static std::shared_ptr<QorEffectInfo> at (const std::shared_ptr<QorPresetData>& preset, int item)
    {
        return QorEffectInfoSet::collectEffects (preset->chain, true)[item];
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    std::shared_ptr<QorEditorManager> screen;
    SentCounter counter;
};

TEST_F (CentreStatesTest, EachFlagTakesOverItsOwnStateInPlace)
{
    // One state change: the edit made to the copy, the flags announced with it, and what the
    // centre editor must show. Some cases announce a flag that does not match their edit, to prove
    // that the unannounced edit is ignored.
    struct Case
    {
        const char* name;
        std::uint16_t flags;
        std::function<void (CentreStatesTest&, QorPresetData&)> change;
        std::function<void (CentreStatesTest&, QorPresetEffectsEditor&)> expect;
    };
    const auto value = [] (const std::shared_ptr<QorEffectInfo>& fx, int k) { return fx->getParameter (k)->getRoundedValue(); };
    // The result always differs from the old rounded value: 1 becomes 2, and anything else, such
    // as 0 or 5, becomes 1. Both fit the range that numberParam() asks for.
    const auto bump = [] (QorEffectInfo& fx, int k) {
        auto* p = fx.getParameter (k);
        p->value = p->getRoundedValue() == 1 ? 2 : 1;
        return p->getRoundedValue();
    };
    // Carries the new value from a case's change step to its expect step. Sharing one variable
    // works because the cases run one after another.
    int expected = 0;
    const Case cases[] = {
        { "on/off of the shown effect", QorChangeFlags::onOff,
          [] (CentreStatesTest&, QorPresetData& p) { QorEffectInfoSet::collectEffects (p.chain, true)[itemA]->on = 0.0f; },
          [] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              EXPECT_FALSE (record (c, itemA)->isOn());
              EXPECT_FALSE (c.getEffectOnOffButton()->isOn()) << "the big switch follows";
              // The switch must keep pointing at the item's record; on the copy's effect it would
              // show the right state now and miss later changes to the record.
              EXPECT_EQ (c.getEffectOnOffButton()->effect, record (c, itemA)) << "and stays on the item's record";
          } },
        { "on/off of a branch effect", QorChangeFlags::onOff,
          [] (CentreStatesTest&, QorPresetData& p) { QorEffectInfoSet::collectEffects (p.chain, true)[itemC]->on = 0.0f; },
          [] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              EXPECT_FALSE (record (c, itemC)->isOn());
              // B sits in the other branch, so its staying on shows that the flat index picked C
              // alone.
              EXPECT_TRUE (record (c, itemB)->isOn());
              EXPECT_TRUE (c.getEffectOnOffButton()->isOn()) << "the shown effect did not change";
          } },
        { "on/off without its flag", QorChangeFlags::paramValue,
          [] (CentreStatesTest&, QorPresetData& p) { QorEffectInfoSet::collectEffects (p.chain, true)[itemA]->on = 0.0f; },
          [] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              // The copy says off but the flags mention values only, so the record stays on.
              EXPECT_TRUE (record (c, itemA)->isOn());
              EXPECT_TRUE (c.getEffectOnOffButton()->isOn());
          } },
        { "a row's bypass", QorChangeFlags::branchView,
          [] (CentreStatesTest&, QorPresetData& p) { QorEffectInfoSet::collectEffects (p.chain, true)[itemS]->getParameter (3)->value = 1; },
          [value] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              // Parameter 3 belongs to the second row and parameter 0 to the first, so setting 3
              // bypasses branch 1 and leaves branch 0 processing.
              EXPECT_EQ (value (record (c, itemS), 3), 1);
              EXPECT_TRUE (QorChainSegmentComp::isBranchBypassed (record (c, itemS).get(), 1));
              EXPECT_FALSE (QorChainSegmentComp::isBranchBypassed (record (c, itemS).get(), 0));
          } },
        { "a missing bypass parameter counts as processing", QorChangeFlags::branchView,
          [] (CentreStatesTest& t, QorPresetData& p) {
              // The record is first set to bypassed. Without this it would be 0 from the start,
              // and the check could not tell a reset from no action.
              record (*t.screen->getCentreEditor(), itemS)->getParameter (0)->value = 1;
              QorEffectInfoSet::collectEffects (p.chain, true)[itemS]->parameters.clear();
          },
          [value] (CentreStatesTest&, QorPresetEffectsEditor& c) { EXPECT_EQ (value (record (c, itemS), 0), 0); } },
        { "a row's bypass set by a controller", QorChangeFlags::paramValue | QorChangeFlags::branchBypass,
          [] (CentreStatesTest&, QorPresetData& p) { QorEffectInfoSet::collectEffects (p.chain, true)[itemS]->getParameter (0)->value = 1; },
          [] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              // The same bypass state arrives here under other flags than in the cases above, and
              // must be taken over all the same.
              EXPECT_TRUE (QorChainSegmentComp::isBranchBypassed (record (c, itemS).get(), 0));
          } },
        { "a value of the shown effect", QorChangeFlags::paramValue,
          [bump, &expected] (CentreStatesTest&, QorPresetData& p) {
              auto a = QorEffectInfoSet::collectEffects (p.chain, true)[itemA];
              expected = bump (*a, numberParam (*a));
          },
          [&expected] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              const int k = numberParam (*record (c, itemA));
              ASSERT_NE (widget (c, k), nullptr);
              // The widget and the record are checked separately, as the player sees the one and a
              // structural edit writes back the other.
              EXPECT_EQ (widget (c, k)->getValue(), expected) << "the widget moves";
              EXPECT_EQ (record (c, itemA)->getParameter (k)->getRoundedValue(), expected);
          } },
        { "a value of an effect not shown", QorChangeFlags::paramValue,
          [bump, &expected] (CentreStatesTest&, QorPresetData& p) {
              auto b = QorEffectInfoSet::collectEffects (p.chain, true)[itemB];
              expected = bump (*b, numberParam (*b));
          },
          [&expected] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              const auto b = record (c, itemB);
              EXPECT_EQ (b->getParameter (numberParam (*b))->getRoundedValue(), expected) << "the item's record keeps it";
              // getEditedPresetData() builds its chain from the items, so a value missing in the
              // record would be lost with the next structural edit, even for an effect that is not
              // on display.
              const auto written = at (c.getEditedPresetData(), itemB);
              EXPECT_EQ (written->getParameter (numberParam (*b))->getRoundedValue(), expected) << "so a structural edit keeps it";
          } },
        { "a value without its flag", QorChangeFlags::onOff,
          [bump, &expected] (CentreStatesTest& t, QorPresetData& p) {
              auto b = QorEffectInfoSet::collectEffects (p.chain, true)[itemB];
              // The expected value is the one the record holds before the change; the bump below
              // touches the copy only.
              expected = record (*t.screen->getCentreEditor(), itemB)->getParameter (numberParam (*b))->getRoundedValue();
              bump (*b, numberParam (*b));
          },
          [&expected] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              const auto b = record (c, itemB);
              EXPECT_EQ (b->getParameter (numberParam (*b))->getRoundedValue(), expected);
          } },
        { "every state bit at once", QorChangeFlags::onOff | QorChangeFlags::branchView | QorChangeFlags::paramValue
                                         | QorChangeFlags::branchBypass | QorChangeFlags::ctrlBindings,
          [bump, &expected] (CentreStatesTest&, QorPresetData& p) {
              // The flags are combined in one call to show that handling one state does not keep
              // the others from being handled.
              auto a = QorEffectInfoSet::collectEffects (p.chain, true)[itemA];
              a->on = 0.0f;
              expected = bump (*a, numberParam (*a));
              QorEffectInfoSet::collectEffects (p.chain, true)[itemS]->getParameter (0)->value = 1;
          },
          [&expected] (CentreStatesTest&, QorPresetEffectsEditor& c) {
              EXPECT_FALSE (c.getEffectOnOffButton()->isOn());
              EXPECT_EQ (widget (c, numberParam (*record (c, itemA)))->getValue(), expected);
              EXPECT_TRUE (QorChainSegmentComp::isBranchBypassed (record (c, itemS).get(), 0));
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous case's screen goes before the counter is cleared, so nothing sent during
        // its destruction counts for this case. Each case then starts from a fresh chain with
        // every effect on.
        screen.reset();
        counter = {};
        auto& centre = makeScreen();
        const auto held = centre.getChainEditor()->getSelectableItems();
        // Items, records and widgets are noted before the update and compared by identity
        // afterwards, which would expose a rebuild that happened to restore the same values.
        const auto items = centre.getChainItems();
        std::vector<std::shared_ptr<QorEffectInfo>> records;
        for (int i = 0; i < items.size(); ++i)
            records.push_back (record (centre, i));
        const auto editors = centre.getParamEditors();
        ASSERT_FALSE (editors.empty());

        auto preset = editedCopy();
        c.change (*this, *preset);
        // The centre editor is called directly and the device keeps its old preset, so the result
        // comes from this call and not from a device notification.
        centre.updateEffectStates (preset, QorChangeFlags (c.flags));

        // Checked before messages are pumped, so the states must be in place when
        // updateEffectStates() returns.
        c.expect (*this, centre);
        EXPECT_EQ (centre.getChainItems(), items) << "no rebuild";
        for (int i = 0; i < items.size(); ++i)
            EXPECT_EQ (record (centre, i), records[(size_t) i]) << "item " << i << " keeps its record";
        EXPECT_EQ (centre.getParamEditors(), editors) << "the widgets stay";
        EXPECT_EQ (centre.getShownEffectIndex(), itemA);
        // The flush comes before the count, so that a notification posted for later would be
        // caught too.
        flushMessages();
        EXPECT_EQ (counter.sent, 0) << "nothing goes back";
    }
}

TEST_F (CentreStatesTest, ANullPresetOrAShorterChainChangesOnlyWhatBothHold)
{
    auto& centre = makeScreen();
    const auto items = centre.getChainItems();
    // Every bit except structure and selection is set, so each state is asked for while there is
    // no preset to read it from.
    centre.updateEffectStates (nullptr, QorChangeFlags (0xffff & ~(QorChangeFlags::structure | QorChangeFlags::selection)));
    EXPECT_EQ (centre.getChainItems(), items);
    EXPECT_TRUE (record (centre, itemA)->isOn());

    // Only A left, switched off: A follows, the items beyond stay as they were.
    auto preset = editedCopy();
    // The splitter leaves together with its branches, so the flat list shrinks from four effects
    // to one while the screen still has four items.
    preset->chain.items.removeRange (1, preset->chain.items.size());
    preset->chain.items[0]->on = 0.0f;
    centre.updateEffectStates (preset, QorChangeFlags (QorChangeFlags::onOff | QorChangeFlags::paramValue | QorChangeFlags::branchView));
    EXPECT_EQ (centre.getChainItems(), items);
    EXPECT_FALSE (record (centre, itemA)->isOn());
    // Items past the end of the shorter chain have no counterpart to read, so they must keep their
    // old state and not fall back to off.
    for (int i = itemS; i <= itemC; ++i)
        EXPECT_TRUE (record (centre, i)->isOn()) << i;
}

TEST_F (CentreStatesTest, ControllerAssignmentsLightTheLampsWithoutARebuild)
{
    auto& centre = makeScreen();
    const auto items = centre.getChainItems();
    const auto a = record (centre, itemA);
    const int k = numberParam (*a);
    ASSERT_NE (widget (centre, k), nullptr);
    // Both lamps are absent at the start, so finding them later proves that the update made them.
    ASSERT_EQ (centre.getEffectOnOffButton()->getLed(), nullptr);
    ASSERT_EQ (widget (centre, k)->getControlledLed(), nullptr);

    // The configure window binds slot 5 to A's switch and slot 6 to its parameter.
    auto preset = editedCopy();
    auto fresh = at (preset, itemA);
    // The second number names the target: 0 is the effect's switch, and parameter k is k + 1. With
    // k = 2 the binding would carry 3.
    fresh->addCtrlBinding (fresh->ctrlBindings2, fresh->ctrlLock2, { 5, 0, 0.0, 1.0 });
    fresh->addCtrlBinding (fresh->ctrlBindings2, fresh->ctrlLock2, { 6, k + 1, 0.0, 1.0 });
    // The device gets the preset first, because the record's bindings are compared with the
    // device's further down; the centre editor is then told by hand.
    device->setCellData (20, preset, screen.get(), true);
    centre.updateEffectStates (preset, QorChangeFlags (QorChangeFlags::ctrlBindings));

    EXPECT_EQ (centre.getChainItems(), items) << "no rebuild";
    // The bindings must be copied into the existing record. The pointer noted earlier is used for
    // the checks that follow and would miss a replacement.
    EXPECT_EQ (record (centre, itemA), a);
    EXPECT_EQ (a->ctrlBindings2.size(), 2);
    EXPECT_TRUE (a->hasSameCtrlBindings (at (device->getEditedPreset(), itemA)));
    EXPECT_NE (centre.getEffectOnOffButton()->getLed(), nullptr);
    EXPECT_NE (widget (centre, k)->getControlledLed(), nullptr);

    // Removed again: the lamps go.
    preset = editedCopy();
    fresh = at (preset, itemA);
    // Bindings are removed by slot number, here the 5 and 6 given above, and each removal takes
    // one of the two.
    fresh->removeCtrlBindings (fresh->ctrlBindings2, fresh->ctrlLock2, 5);
    fresh->removeCtrlBindings (fresh->ctrlBindings2, fresh->ctrlLock2, 6);
    device->setCellData (20, preset, screen.get(), true);
    centre.updateEffectStates (preset, QorChangeFlags (QorChangeFlags::ctrlBindings));
    // An emptied list has to be taken over like a filled one; merging bindings instead of
    // replacing them would leave the lamps lit.
    EXPECT_TRUE (a->ctrlBindings2.isEmpty());
    EXPECT_EQ (centre.getEffectOnOffButton()->getLed(), nullptr);
    EXPECT_EQ (widget (centre, k)->getControlledLed(), nullptr);
    EXPECT_EQ (centre.getChainItems(), items);
    flushMessages();
    EXPECT_EQ (counter.sent, 0);
}

TEST_F (CentreStatesTest, AnImpulseOfTheSameSizeReplacesTheShownOneAndStaysForTheNextStructuralEdit)
{
    auto impulse = factory->createEffectFromMenuItem ((std::int32_t) QorEffectFactory::impulseProcessorTypeId);
    ASSERT_NE (impulse, nullptr);
    // The parameter that holds the impulse is found by its type, since its place in the list is
    // not fixed here; -1 means there is none and stops the test.
    int k = -1;
    for (size_t i = 0; i < impulse->parameters.size(); ++i)
        if (impulse->parameters[i]->type == QorParamInfo::typeMemoryBlock)
            k = (int) i;
    ASSERT_GE (k, 0);
    // Equal sizes but different contents: one byte is changed, so the blocks differ while the size
    // gives no hint of it.
    juce::MemoryBlock bytes1 (64, true), bytes2 (64, true);
    bytes2[3] = 7;
    const auto first = std::make_shared<QorNamedMemBlock> ("Room", bytes1);
    const auto second = std::make_shared<QorNamedMemBlock> ("Hall", bytes2);
    impulse->parameters[(size_t) k]->memoryBlock = first;
    // The value carries the block's hash, so block and value have to be changed together here and
    // again for the second impulse.
    impulse->parameters[(size_t) k]->value = first->getHash();

    auto& centre = makeScreen (impulse);
    // makeScreen() leaves the widgets to its caller when it is given a first effect, so they are
    // made here if the panel made none.
    if (centre.getParamEditors().empty())
        for (const auto& p : record (centre, itemA)->parameters)
            centre.addParamEditor (QorParamEditorBase::createParamEditor (p));
    auto* shown = widget (centre, k);
    ASSERT_NE (shown, nullptr);
    // The starting point matters: the widget must show the first impulse, or finding the second
    // one later would prove nothing.
    ASSERT_EQ (shown->getParamInfo()->memoryBlock, first);

    auto preset = editedCopy();
    at (preset, itemA)->parameters[(size_t) k]->memoryBlock = second;
    at (preset, itemA)->parameters[(size_t) k]->value = second->getHash();
    centre.updateEffectStates (preset, QorChangeFlags (QorChangeFlags::paramValue));

    EXPECT_EQ (widget (centre, k), shown) << "the widget stays";
    // The widget, the record and the chain written back are each checked for the second block
    // itself, not for an equal copy.
    EXPECT_EQ (shown->getParamInfo()->memoryBlock, second) << "and shows the other impulse";
    EXPECT_EQ (shown->getValue(), second->getHash());
    EXPECT_EQ (record (centre, itemA)->parameters[(size_t) k]->memoryBlock, second);
    EXPECT_EQ (at (centre.getEditedPresetData(), itemA)->parameters[(size_t) k]->memoryBlock, second);
    flushMessages();
    EXPECT_EQ (counter.sent, 0);
}

TEST_F (CentreStatesTest, AnEditBecomesAnUndoableChangeAndItsUndoComesBackWithoutARebuild)
{
    auto& centre = makeScreen();
    // The edits below are meant to send notifications, so the counter has no place in this test.
    centre.removeListener (&counter);
    const auto items = centre.getChainItems();
    const auto editors = centre.getParamEditors();
    auto* undo = screen->getUndoManager();
    ASSERT_NE (undo, nullptr);
    // The lock covers the read of the device's preset and is released on return. The waiting loops
    // call this again and again, with the lock free while messages are pumped.
    const auto deviceValue = [this] (int item, int k) {
        const QorScopedDeviceLock lock (manager.get());
        return at (device->getEditedPreset(), item)->getParameter (k)->getRoundedValue();
    };
    const auto deviceOn = [this] (int item) {
        const QorScopedDeviceLock lock (manager.get());
        return at (device->getEditedPreset(), item)->isOn();
    };

    // The player switches A off with the big switch.
    centre.getEffectOnOffButton()->setOn (false, juce::sendNotificationSync);
    // The switch's change reaches the device through the message queue, so the test waits for it
    // before asking for an undo step.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! deviceOn (itemA); }));
    ASSERT_TRUE (undo->canUndo());

    ASSERT_TRUE (undo->undo());
    // The way back is also by messages: the undo changes the device, and the screen then updates
    // the record.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return record (centre, itemA)->isOn(); }));
    EXPECT_TRUE (deviceOn (itemA));
    EXPECT_TRUE (centre.getEffectOnOffButton()->isOn());

    // The player moves A's knob in one gesture; the undo moves it back.
    const int k = numberParam (*record (centre, itemA));
    auto* knob = widget (centre, k);
    ASSERT_NE (knob, nullptr);
    const int before = knob->getValue();
    // Chosen to differ from the start and to stay in range: 1 goes to 2, anything else goes to 1.
    const int after = before == 1 ? 2 : 1;
    // Start, change and end are reported in the order of a real drag, so the move becomes one undo
    // step and a single undo restores the old value.
    centre.paramEditorDragStarted (knob);
    knob->setValue (after);
    centre.paramEditorValueChanged (knob);
    centre.paramEditorDragEnded (knob);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return deviceValue (itemA, k) == after; }));
    ASSERT_TRUE (undo->undo());
    // The knob pointer taken before the edit is read again here, so it must still belong to a
    // living widget after the undo.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return knob->getValue() == before; }));
    EXPECT_EQ (deviceValue (itemA, k), before);
    EXPECT_EQ (record (centre, itemA)->getParameter (k)->getRoundedValue(), before);

    EXPECT_EQ (centre.getChainItems(), items) << "no rebuild on the way";
    EXPECT_EQ (centre.getParamEditors(), editors) << "the knob lived through it";
    EXPECT_EQ (centre.getShownEffectIndex(), itemA);
    // If applying an undo were reported as a new edit, the history would grow again; an empty one
    // shows that it is not.
    EXPECT_FALSE (undo->canUndo()) << "both undone, nothing echoed into new steps";
}

TEST_F (CentreStatesTest, ADeviceChangeFromElsewhereReachesTheItemsThroughTheEditorScreen)
{
    auto& centre = makeScreen();
    const auto items = centre.getChainItems();
    const auto b = record (centre, itemB);
    const int k = numberParam (*b);
    // The new value must differ from the present one, or the wait below would be satisfied on that
    // point before the change arrived.
    const int next = b->getParameter (k)->getRoundedValue() == 1 ? 2 : 1;

    // A controller turns B off and moves its parameter, as MIDI does: a changed copy goes back.
    auto preset = editedCopy();
    at (preset, itemB)->on = 0.0f;
    at (preset, itemB)->getParameter (k)->value = next;
    // updateEffectStates() is not called here. The device change has to find its own way through
    // the editor screen, so this covers the link that the direct calls above skip.
    device->setCellData (20, preset, nullptr, true);
    // The record fetched before the change is polled, so the wait succeeds only if that very
    // object is updated. Both states are awaited together because one preset carries them.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! b->isOn() && b->getParameter (k)->getRoundedValue() == next; }));
    EXPECT_EQ (centre.getChainItems(), items) << "no rebuild";
    EXPECT_EQ (record (centre, itemB), b);

    // A structural edit afterwards (a drop, an add) writes the items back: the change stays.
    const auto written = at (centre.getEditedPresetData(), itemB);
    EXPECT_FALSE (written->isOn());
    EXPECT_EQ (written->getParameter (k)->getRoundedValue(), next);
    flushMessages();
    // A change that came from the device must not be sent back to it, or the two sides could
    // answer each other without end.
    EXPECT_EQ (counter.sent, 0);
}
} // namespace
} // namespace qor::test

// The centre editor following the device (a rebuild for structural changes, the items rebound for
// a selection change, nothing echoed back while it follows) and what it tells its listeners when
// the player edits the chain.
#include "common/meters/GainLevelMeter.h"
#include "effects/model/QorParamInfo.h"
#include "tests/common/ui/SyntheticMouse.h"
#include "ui/chain/QorBottomSideBar.h"
#include "ui/chain/QorDspMeter.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorUndoManager.h"
#include "effects/model/QorEffectInfoSet.h"
#include "effects/model/QorNamedMemBlock.h"
#include "ui/params/QorEffectEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamNumControl.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/lookandfeel/ResourceImage.h"

#include <algorithm>

namespace qor::test
{
namespace
{
/** Counts what the centre editor sends. */
struct RecordingListener : QorPresetEffectsEditor::Listener
{
    // Each callback just stores its arguments, so a test can compare what was sent, how often and
    // in which order. Many of these calls arrive through the message loop, so the tests run
    // flushMessages() before they read the vectors.
    void chainChanged() override { ++chainChanges; }
    void chainSelectionChanged (int item) override { selections.push_back (item); }
    void setEffectState (int effect, bool on) override { states.emplace_back (effect, on); }
    void setEffectParamValue (int effect, int param, int value) override
    {
        ++values;
        valueCalls.push_back ({ effect, param, value });
    }
    void paramChangeStarted (int effect, int param, int value) override { started.push_back ({ effect, param, value }); }
    void paramChangeEnded (int effect, int param, int value, bool changed) override
    {
        ended.push_back ({ effect, param, value });
        endedChanged.push_back (changed);
    }
    void paramMemBlockChanged (int effect, int param, std::shared_ptr<QorNamedMemBlock> block) override
    {
        // The third entry is a flag, not a value: 1 for a block that was handed over, 0 for a null
        // one. A call for parameter 0 without a block is thus stored as { effect, 0, 0 }.
        blocks.push_back ({ effect, param, block != nullptr ? 1 : 0 });
    }
    void paramsPanelDockedChanged (bool docked) override { dockings.push_back (docked); }
    void paramsPanelLaidOut (juce::Rectangle<int> area) override { panelAreas.push_back (area); }

    int chainChanges = 0;
    std::vector<int> selections;
    std::vector<std::pair<int, bool>> states;
    int values = 0;
    std::vector<std::array<int, 3>> valueCalls, started, ended, blocks;
    // Grows together with ended, so the entry at an index tells whether the gesture stored at the
    // same index of ended changed the value.
    std::vector<bool> endedChanged;
    std::vector<bool> dockings;
    std::vector<juce::Rectangle<int>> panelAreas;
};

/** Counts change messages. */
struct CentreChangeCounter : juce::ChangeListener
{
    // JUCE delivers change messages asynchronously and merges those sent before the delivery. A
    // count of 1 after a flush therefore means that at least one message was sent, and a test has
    // to keep the counter registered until the flush is done.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** A parameter editor whose gestures the test drives as a control would. */
class GestureEditor : public QorParamEditorBase
{
public:
    using QorParamEditorBase::QorParamEditorBase;
    void updateTooltip() override {}
    void start() { notifyEditStarted(); }
    void move (int value)
    {
        // The value is stored before the listeners are told, so that a listener reading the editor
        // sees the new one. The gesture test expects a single call per move, which also means that
        // storing the value must not send a call of its own.
        setValue (value);
        notifyValueChanged();
    }
    void end() { notifyEditEnded(); }
};

/** The centre editor with its preset menus recorded: true for the scratch cell. */
class MenuRecordingCentreEditor : public QorPresetEffectsEditor
{
public:
    using QorPresetEffectsEditor::QorPresetEffectsEditor;
    std::vector<bool> menus;

protected:
    // Replaces the real menu, so no popup is opened while the test runs and the choice between the
    // two kinds of menu can be read from the vector.
    void showPresetMenu (bool scratchCell) override { menus.push_back (scratchCell); }
};

// Fixture for the centre editor. SetUp() sorts the catalogue into the effect types the presets are
// made of, makeScreen() puts such a preset on the device and waits for a screen to show it, and
// TearDown() takes the screen down before the base fixture. Tests that need no screen, or a centre
// editor of their own, skip makeScreen(), so screen may be null throughout a test.
class CentreEditorTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        // The base comes first because the device that supplies the factory belongs to it. A fatal
        // assertion in here makes GoogleTest skip the test body but still run TearDown().
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Every effect the palette shows has a picture panel; the catalogued effects it hides but
        // a preset may hold (those with a description) take the grid's part.
        for (const auto& [id, entry] : factory->getEffects())
            if ((entry->visible || entry->description.isNotEmpty()) && entry->getNumBranches() == 0 && id != 0
                && id != QorEffectFactory::impulseProcessorTypeId && entry->group != nullptr && ! entry->alwaysOn)
                plainTypes.push_back (id);
        // makePreset() goes through these types in turn, so four of them give the default chain of
        // four effects without a repeat. Some tests also index the list directly, up to
        // plainTypes[2].
        ASSERT_GE (plainTypes.size(), 4u);
        // Effects edited with the grid come first, so that the shown effect's editors are the
        // centre editor's own unless a test picks a picture panel.
        std::stable_partition (plainTypes.begin(), plainTypes.end(),
                               [] (QorEffectTypeId id) { return ! QorEffectEditorRegistry::getInstance().contains (id); });
        // Index 1 is what makeScreen() selects. Since the partition puts the types without a
        // picture panel first, finding none registered at index 1 also proves it for index 0, and
        // the tests rely on both being edited with the grid.
        ASSERT_FALSE (QorEffectEditorRegistry::getInstance().contains (plainTypes[1]));
    }

    void TearDown() override
    {
        // The recorder has to leave before the screen goes. The null checks cover tests that made
        // no screen and a SetUp() that stopped early.
        if (screen != nullptr && screen->getCentreEditor() != nullptr)
            screen->getCentreEditor()->removeListener (&recorder);
        // The screen goes before the flush, so messages still queued are delivered while the
        // device and manager exist but with no screen left to react. The base fixture, which owns
        // what the screen was built on, is torn down last.
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    /** A preset of count plain effects, all on, with that selection. */
    std::shared_ptr<QorPresetData> makePreset (int cell, int count, int selection)
    {
        auto preset = device->createPresetData ({});
        preset->cellIndex = cell;
        for (int i = 0; i < count; ++i)
        {
            // The index wraps round, so a count larger than the list repeats types: with four
            // types, effect 5 gets type 1. Each pass asks the factory for an effect again instead
            // of adding one object twice.
            auto fx = factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) i % plainTypes.size()]);
            // Starting with every effect on makes the first click on a switch an unambiguous
            // change to off.
            fx->on = 1.0f;
            preset->chain.items.add (fx);
        }
        // The selection is stored without a range check. Tests use this to hand over an index past
        // the chain, such as 9 with four effects.
        preset->chainSelection = selection;
        return preset;
    }

    /** The screen on cell 20 holding count effects with the selection at 1; the recorder listens. */
    QorPresetEffectsEditor& makeScreen (int count = 4, int width = 1400, QorEditorManager::Services services = {})
    {
        // The cell is filled before it becomes current, so the switch already finds the preset
        // there. The flush then delivers what both steps posted, before any screen exists to hear
        // it.
        device->setCellData (20, makePreset (20, count, 1), nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        // Overwrites whatever transport the caller passed. The other services, such as the gain
        // hooks, go through as given.
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (width, 800);
        // The new screen reaches the cell through the message loop, so the test pumps until it
        // has. This is an EXPECT because the fatal ASSERT macros can't be used in a function that
        // returns a value.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        auto* centre = screen->getCentreEditor();
        // The recorder joins after the screen has settled on the cell, so what the first display
        // sends is not counted. The reference returned lasts as long as screen does; resetting
        // screen leaves it dangling.
        centre->addListener (&recorder);
        return *centre;
    }

    static juce::Array<QorEffectComp*> effectComps (const QorPresetEffectsEditor& centre)
    {
        // An item that is not a QorEffectComp stays in the list as a null pointer. The positions
        // therefore keep matching getChainItems(), and a caller has to test an entry before using
        // it.
        juce::Array<QorEffectComp*> comps;
        for (auto* item : centre.getChainItems())
            comps.add (dynamic_cast<QorEffectComp*> (item));
        return comps;
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    std::shared_ptr<QorEditorManager> screen;
    RecordingListener recorder;
};

TEST_F (CentreEditorTest, StructureRebuildsWhileASelectionAloneRebindsTheItemsInPlace)
{
    struct Case
    {
        const char* name;
        // Kept as raw bits and wrapped in QorChangeFlags at the call, which lets one case set all
        // sixteen bits with 0xffff.
        std::uint16_t flags;
        int count;
        int selection;
        bool rebuilt;
        // -1 stands for no selection. The case that asks for item 9 of four expects it, together
        // with a null shown effect and a hidden on/off switch.
        int expectedSelection;
    };
    const Case cases[] = {
        { "selection alone", QorChangeFlags::selection, 4, 3, false, 3 },
        { "selection beyond the items", QorChangeFlags::selection, 4, 9, false, -1 },
        { "structure, one more effect", QorChangeFlags::structure, 5, 2, true, 2 },
        { "structure with every bit", 0xffff, 3, 0, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts from a fresh screen. The old one goes before the recorder is emptied,
        // so nothing sent during its destruction can count against the next case.
        screen.reset();
        recorder = {};
        auto& centre = makeScreen();
        const auto before = centre.getChainItems();
        ASSERT_EQ (before.size(), 4);
        // Held, so that a rebuilt item cannot take an old one's address.
        const auto held = centre.getChainEditor()->getSelectableItems();

        const auto preset = makePreset (20, c.count, c.selection);
        centre.updateFromDevice (preset, QorChangeFlags (c.flags));

        const auto comps = effectComps (centre);
        // The flat list of records in the new preset, in the order of the chain's items. Item i
        // must show the record at index i.
        const auto records = QorEffectInfoSet::collectEffects (preset->chain, true);
        ASSERT_EQ (comps.size(), records.size());
        for (int i = 0; i < comps.size(); ++i)
        {
            ASSERT_NE (comps[i], nullptr);
            // Compares pointers, so an item bound to an equal but older record fails. This matters
            // for the selection cases, where the item component stays and just its record is
            // exchanged.
            EXPECT_EQ (comps[i]->effect, records[i]) << "item " << i << " shows the new record";
            if (! c.rebuilt)
            {
                EXPECT_EQ (centre.getChainItems()[i], before[i]) << "item " << i << " stays";
            }
        }
        if (c.rebuilt)
        {
            // Because held keeps the old components alive, a pointer found again in the new list
            // really is an old item and not a new one at a reused address.
            for (const auto& old : held)
                EXPECT_FALSE (centre.getChainItems().contains (old.get()));
        }
        EXPECT_EQ (centre.getSelectedItemIndex(), c.expectedSelection);
        EXPECT_EQ (centre.getShownEffectIndex(), c.expectedSelection);
        EXPECT_EQ (centre.getShownEffect(), c.expectedSelection >= 0 ? records[c.expectedSelection] : nullptr);
        EXPECT_EQ (centre.getEffectOnOffButton()->isVisible(), c.expectedSelection >= 0);
        // An echo would be posted, so the recorder can't be called empty until the queue has run.
        flushMessages();
        EXPECT_TRUE (recorder.selections.empty()) << "nothing goes back while following the device";
        EXPECT_EQ (recorder.chainChanges, 0);
        EXPECT_TRUE (recorder.states.empty());
    }
}

TEST_F (CentreEditorTest, ARebuildWithTheDeviceClosedLeavesNoItemsAndNoShownEffect)
{
    auto& centre = makeScreen();
    ASSERT_NE (centre.getShownEffect(), nullptr);
    ASSERT_NE (centre.getEditedPresetData(), nullptr);

    // A structure change with a null preset is how a closed device reaches the editor. The items
    // go, and the index, the effect and the switch have to go with them, since nothing may keep
    // pointing at a record of the former chain.
    centre.updateFromDevice (nullptr, QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
    EXPECT_TRUE (centre.getChainItems().isEmpty());
    EXPECT_EQ (centre.getShownEffectIndex(), -1);
    EXPECT_EQ (centre.getShownEffect(), nullptr);
    EXPECT_FALSE (centre.getEffectOnOffButton()->isVisible());

    // A selection change without a preset changes nothing.
    centre.updateFromDevice (nullptr, QorChangeFlags (QorChangeFlags::selection));
    EXPECT_TRUE (centre.getChainItems().isEmpty());

    // The edited preset is asked for again after the device has really closed. Until here the
    // device was open and just the editor had been given null, so this tests the other reason for
    // having no preset to edit.
    manager->closeDevice();
    EXPECT_EQ (centre.getEditedPresetData(), nullptr);
}

TEST_F (CentreEditorTest, TheEditedPresetCarriesTheChainShown)
{
    auto& centre = makeScreen();
    const auto preset = makePreset (20, 6, 4);
    centre.updateFromDevice (preset, QorChangeFlags (QorChangeFlags::structure));
    // Built from what the editor shows. The device still holds the four effects of makeScreen(),
    // so finding six effects with selection 4 proves that the data did not come from there.
    const auto edited = centre.getEditedPresetData();
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->chainSelection, 4);
    ASSERT_EQ (edited->chain.items.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
        // Equal content in a different object: a caller may change the returned preset without
        // touching the records the chain items are bound to.
        EXPECT_TRUE (edited->chain.items[i]->isSameAs (preset->chain.items[i])) << i;
        EXPECT_NE (edited->chain.items[i], preset->chain.items[i]) << "a copy";
    }
    EXPECT_EQ (device->getEditedPreset()->chain.items.size(), 4) << "the device is left alone";
}

TEST_F (CentreEditorTest, ACellSwitchScrollsToTheSelectionWhileTheSameCellKeepsItsScrollOffset)
{
    auto& centre = makeScreen (24, 900);
    auto* chain = centre.getChainEditor();
    ASSERT_NE (chain, nullptr);
    ASSERT_NE (chain->viewport, nullptr);
    auto& view = *chain->viewport;
    // The spare 400 pixels make sure that the offset of 300 is reachable and still valid after one
    // effect has been dropped. On a shorter chain clamping would hide whether the offset was kept.
    ASSERT_GT (view.getViewedComponent()->getWidth(), view.getViewWidth() + 400) << "the chain is wider than its view";

    view.setViewPosition (300, 0);
    centre.updateFromDevice (makePreset (20, 23, 0), QorChangeFlags (QorChangeFlags::structure));
    EXPECT_EQ (view.getViewPositionX(), 300) << "same cell: the offset stays";

    // Fewer items: the offset is clamped to the new content.
    view.setViewPosition (view.getViewedComponent()->getWidth(), 0);
    // The viewport clamps the request, so this is the largest offset for 23 effects: content width
    // less view width. After the cut to 20 effects the offset must be the same difference for the
    // narrower content, hence strictly smaller.
    const int farRight = view.getViewPositionX();
    centre.updateFromDevice (makePreset (20, 20, 0), QorChangeFlags (QorChangeFlags::structure));
    EXPECT_EQ (view.getViewPositionX(), std::max (0, view.getViewedComponent()->getWidth() - view.getViewWidth()));
    EXPECT_LT (view.getViewPositionX(), farRight);

    // Another cell: the selected item, far right, comes into view.
    view.setViewPosition (0, 0);
    // The cell number inside the preset is what marks this as a switch, since the device itself
    // stays on cell 20. Item 22 of 24 lies far to the right, so an offset left at 0 could not show
    // it.
    centre.updateFromDevice (makePreset (21, 24, 22), QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
    const auto item = centre.getChainItems()[22];
    ASSERT_NE (item, nullptr);
    // The item's bounds are converted to the coordinates of the viewed component, because the
    // visible area is given in those. Testing the centre alone accepts an item whose edge is cut
    // off.
    const auto itemArea = view.getViewedComponent()->getLocalArea (item, item->getLocalBounds());
    EXPECT_TRUE (view.getViewArea().contains (itemArea.getCentre())) << "the selected item is scrolled into view";
    EXPECT_GT (view.getViewPositionX(), 0);
}

TEST_F (CentreEditorTest, APlayersSelectionAndChainEditAreSentOnce)
{
    auto& centre = makeScreen();
    auto* chain = centre.getChainEditor();
    // Stands for a click by the player: with a notification, unlike the changes that come from the
    // device. The flush after it would also deliver a second call, which the comparison with
    // exactly one entry would reveal.
    chain->setSelectedItemIdx (2, juce::sendNotificationSync);
    flushMessages();
    ASSERT_EQ (recorder.selections, std::vector<int> { 2 });
    EXPECT_EQ (centre.getShownEffectIndex(), 2);
    EXPECT_EQ (centre.getShownEffect(), effectComps (centre)[2]->effect);

    // The switch under the chain sends the selected effect's new state.
    centre.getEffectOnOffButton()->getSwitch().triggerClick();
    flushMessages();
    ASSERT_EQ (recorder.states.size(), 1u);
    // Index 2 is the effect selected just above. makePreset() turned it on, so one click has to
    // send off.
    EXPECT_EQ (recorder.states[0], std::make_pair (2, false));

    // A structural edit: one chainChanged and a change message.
    const int changesBefore = recorder.chainChanges;
    CentreChangeCounter changeMessages;
    centre.addChangeListener (&changeMessages);
    chain->notifyListenersAboutChainChanged (nullptr);
    flushMessages();
    EXPECT_EQ (recorder.chainChanges, changesBefore + 1);
    EXPECT_EQ (changeMessages.count, 1);
    centre.removeChangeListener (&changeMessages);
}
TEST_F (CentreEditorTest, TheMetersSlidersSetTheGainsAndFollowThemWithoutEchoes)
{
    // Without a watcher or its channels the meters would have nothing to show, so the test stops
    // here instead of failing later on a null meter.
    ASSERT_NE (manager->getInputLevelWatcher(), nullptr);
    ASSERT_GT (manager->getInputLevelWatcher()->getNumChannels(), 0);
    auto& centre = makeScreen();
    auto* input = centre.getInputMeter();
    auto* output = centre.getOutputMeter();
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);
    EXPECT_EQ (input->getNumChannels(), manager->getInputLevelWatcher()->getNumChannels());
    EXPECT_EQ (input->getLevelWatcher(), manager->getInputLevelWatcher().get());
    EXPECT_EQ (output->getLevelWatcher(), manager->getOutputLevelWatcher().get());
    for (auto* meter : { input, output })
    {
        EXPECT_TRUE (meter->isVisible());
        EXPECT_FALSE (meter->getBounds().isEmpty());
        EXPECT_TRUE (centre.getLocalBounds().contains (meter->getBounds()));
        EXPECT_FALSE (meter->getBounds().intersects (centre.getChainEditor()->getBounds()));
    }

    struct Case
    {
        // The pairs follow gain = 10 ^ (dB / 20): -6.0206 dB gives 0.5, 0 dB gives 1 and 6 dB
        // gives 1.9953. -100 dB is the floor that stands for silence, so -100 and -120 both give
        // exactly 0 instead of a tiny gain.
        float dB;
        float gain;
    };
    for (const auto& c : { Case { -6.0206f, 0.5f }, Case { -100.0f, 0.0f }, Case { -120.0f, 0.0f }, Case { 0.0f, 1.0f }, Case { 6.0f, 1.9953f } })
    {
        SCOPED_TRACE (c.dB);
        input->setGainSliderValueDB (c.dB, juce::sendNotificationSync);
        output->setGainSliderValueDB (c.dB, juce::sendNotificationSync);
        flushMessages();
        EXPECT_NEAR (manager->getInputGain(), c.gain, 1.0e-3);
        EXPECT_NEAR (manager->getOutputGain(), c.gain, 1.0e-3);
    }

    // Gains set elsewhere move the sliders and nothing comes back.
    for (const auto& c : { Case { -6.0206f, 0.5f }, Case { -100.0f, 0.0f }, Case { 0.0f, 1.0f } })
    {
        SCOPED_TRACE (c.gain);
        // The way back: the manager's gain has to move the slider. The list leaves out -120 dB,
        // because a gain of 0 can come back as just one value, the floor of -100 dB.
        manager->setInputGain (c.gain, true);
        manager->setOutputGain (c.gain, true);
        flushMessages();
        EXPECT_NEAR (input->getGainSliderValueDB(), c.dB, 0.05);
        EXPECT_NEAR (output->getGainSliderValueDB(), c.dB, 0.05);
        // Exact equality is intended. If the slider sent its value back, the gain would have
        // passed through decibels and the rounding could show, for example as something close to
        // 0.5 instead of 0.5.
        EXPECT_EQ (manager->getInputGain(), c.gain);
        EXPECT_EQ (manager->getOutputGain(), c.gain);
    }
}

TEST_F (CentreEditorTest, LaysOutTheChainItsColumnsAndTheParametersByWindowSize)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int w, h;
        bool docked;
        // The expected places in the centre editor's coordinates. The chain editor runs from 61 to
        // 61 short of the right edge, so it is 1000 - 122 = 878 wide, and 200 - 122 = 78 in the
        // smallest case. An empty paramsPanel belongs to the docked cases, where the panel lies in
        // the bar and these coordinates don't apply.
        R chainArea, chainEditor, leftColumn, routeButton, inputMeter, rightColumn, dspMeter, outputMeter, paramsPanel;
        juce::Point<int> warning;
    };
    // u = 16 (gap 5, bar strip 28, columns of 43 + 2 x 4); the panel docks below a free height of
    // 15 u = 240 (H - round (H / 2.5)).
    const Case cases[] = {
        { 1000, 700, false, { 10, 10, 980, 260 }, { 61, 4, 878, 272 }, { 6, 10, 51, 260 }, { 10, 10, 43, 29 }, { 10, 43, 43, 227 },
          { 943, 10, 51, 260 }, { 947, 10, 43, 29 }, { 947, 43, 43, 227 }, { 10, 290, 980, 400 }, { 57, 4 } },
        { 1000, 400, false, { 10, 10, 980, 140 }, { 61, 4, 878, 152 }, { 6, 10, 51, 140 }, { 10, 10, 43, 29 }, { 10, 43, 43, 107 },
          { 943, 10, 51, 140 }, { 947, 10, 43, 29 }, { 947, 43, 43, 107 }, { 10, 170, 980, 220 }, { 57, 4 } },
        // Docked: the chain takes the height less the bar's strip, the panel is in the bar.
        { 1000, 399, true, { 10, 10, 980, 351 }, { 61, 4, 878, 363 }, { 6, 10, 51, 351 }, { 10, 10, 43, 29 }, { 10, 43, 43, 318 },
          { 943, 10, 51, 351 }, { 947, 10, 43, 29 }, { 947, 43, 43, 318 }, {}, { 57, 4 } },
        // Small: the columns are 2 / 3 of the chain area's height wide, the meters a third of the
        // chain editor's width; the top items keep their size, centred over the meters.
        { 200, 100, true, { 10, 10, 180, 52 }, { 61, 4, 78, 64 }, { 23, 10, 34, 52 }, { 19, 10, 43, 29 }, { 27, 43, 26, 19 },
          { 143, 10, 34, 52 }, { 139, 10, 43, 29 }, { 147, 43, 26, 19 }, {}, { 57, 4 } },
    };
    auto& centre = makeScreen();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        centre.setBounds (0, 0, c.w, c.h);
        // The change between free and docked is made on the next turn of the message loop, so
        // bounds read before the flush could belong to the former state.
        flushMessages();
        ASSERT_EQ (centre.isParamsDocked(), c.docked);
        EXPECT_EQ (centre.getChainArea(), c.chainArea);
        EXPECT_EQ (centre.getChainEditor()->getBounds(), c.chainEditor);
        EXPECT_EQ (centre.getLeftColumn(), c.leftColumn);
        EXPECT_EQ (centre.getRightColumn(), c.rightColumn);
        // The height is the chain area's bottom plus the margin of 10. Free, at 700, that is 270 +
        // 10 = 280, which is 700 / 2.5; docked, at 399, it is 361 + 10 = 371, which is 399 less
        // the bar's 28.
        EXPECT_EQ (centre.getChainAreaSize(), juce::Point<int> (c.w, c.chainArea.getBottom() + 10));
        EXPECT_EQ (centre.getAudioInterfaceWarning()->getPosition(), c.warning);
        EXPECT_EQ (centre.getInputRouteButton()->getBounds(), c.routeButton);
        EXPECT_EQ (centre.getDspMeter()->getBounds(), c.dspMeter);
        ASSERT_NE (centre.getInputMeter(), nullptr);
        EXPECT_EQ (centre.getInputMeter()->getBounds(), c.inputMeter);
        EXPECT_EQ (centre.getOutputMeter()->getBounds(), c.outputMeter);
        auto* panel = centre.getParamsPanel();
        auto* bar = centre.getBottomBar();
        ASSERT_NE (panel, nullptr);
        ASSERT_NE (bar, nullptr);
        EXPECT_EQ (bar->isVisible(), c.docked);
        if (c.docked)
        {
            // Docking moves the same panel component to another parent, so its bounds are relative
            // to the bar's content holder from then on.
            EXPECT_EQ (panel->getParentComponent(), bar->getContentHolder());
            EXPECT_EQ (bar->getBottom(), c.h) << "the bar sits along the bottom";
            EXPECT_EQ (bar->getWidth(), c.w);
        }
        else
        {
            EXPECT_EQ (panel->getParentComponent(), &centre);
            EXPECT_EQ (panel->getBounds(), c.paramsPanel);
            EXPECT_FALSE (recorder.panelAreas.empty());
            // The area reported is in the panel's own coordinates, starting at 0, 0, and not its
            // place in the centre editor.
            EXPECT_EQ (recorder.panelAreas.back(), panel->getLocalBounds()) << "the listeners hear of the panel's layout";
        }
    }
}

TEST_F (CentreEditorTest, TheParametersDockIntoTheBottomBarOnTheNextTurnBelowFifteenUnits)
{
    auto& centre = makeScreen();
    centre.setBounds (0, 0, 1000, 700);
    flushMessages();
    // Forgets what the first layout sent, so that the loop counts just its own switches.
    recorder.dockings.clear();
    ASSERT_FALSE (centre.isParamsDocked());

    struct Case
    {
        int height;
        bool docked;
    };
    // 400 - round (160) = 240: free; 399 - round (159.6) = 239: docked.
    for (const auto& c : { Case { 400, false }, Case { 399, true }, Case { 300, true }, Case { 400, false }, Case { 398, true }, Case { 700, false } })
    {
        SCOPED_TRACE (c.height);
        // The state and the number of calls are taken before the resize. Whether the case is a
        // switch at all depends on the one before it: 300 after 399 stays docked, and 400 after
        // 300 goes back to free.
        const bool before = centre.isParamsDocked();
        const auto heard = recorder.dockings.size();
        centre.setBounds (0, 0, 1000, c.height);
        // setBounds() lays the editor out at once but leaves the panel with its present parent.
        // Code that resizes the editor must therefore not count on the new docking state until
        // messages have run.
        EXPECT_EQ (centre.isParamsDocked(), before) << "the switch waits for the message loop";
        flushMessages();
        EXPECT_EQ (centre.isParamsDocked(), c.docked);
        EXPECT_EQ (centre.getBottomBar()->isVisible(), c.docked);
        if (before != c.docked)
        {
            // One call per switch, with the new state. Over the six heights this happens four
            // times, at 399, 400, 398 and 700.
            ASSERT_EQ (recorder.dockings.size(), heard + 1);
            EXPECT_EQ (recorder.dockings.back(), c.docked);
        }
        else
        {
            EXPECT_EQ (recorder.dockings.size(), heard) << "no switch, nothing heard";
        }
        EXPECT_EQ (centre.getBottomBar()->getPageName(), "Parameters");
    }
}

TEST_F (CentreEditorTest, TheBottomBarsCaptionNamesTheShownEffect)
{
    auto& centre = makeScreen();
    // Low enough to dock: 380 - 152 = 228, which is less than 240.
    centre.setBounds (0, 0, 1000, 380);
    flushMessages();
    ASSERT_TRUE (centre.isParamsDocked());
    auto shown = centre.getShownEffect();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (centre.getBottomBar()->getCaption(), shown->name + " parameters");
    EXPECT_TRUE (centre.getEffectNameLabel().isVisible());
    EXPECT_EQ (centre.getEffectNameLabel().getText(), shown->name + ":  " + shown->description);
    // Index 9 is past the four effects, so the selection falls away while the chain stays. The
    // caption and the name label have to change with it instead of keeping the last effect's name.
    centre.updateFromDevice (makePreset (20, 4, 9), QorChangeFlags (QorChangeFlags::selection));
    flushMessages();
    EXPECT_EQ (centre.getShownEffect(), nullptr);
    EXPECT_EQ (centre.getBottomBar()->getCaption(), "No parameters");
    EXPECT_FALSE (centre.getEffectNameLabel().isVisible());
}

TEST_F (CentreEditorTest, APopupClickOpensThePresetMenuAndAPlainClickCollapsesTheExpandedBar)
{
    for (const bool online : { false, true })
    {
        SCOPED_TRACE (online ? "online preview" : "editor screen");
        // Made directly on the manager, without a screen, so that the subclass can catch the
        // menus. createComponents() has to be called by hand before the bar or any other child is
        // used.
        MenuRecordingCentreEditor centre (*manager, online, nullptr);
        centre.createComponents();
        centre.setBounds (0, 0, 1000, 380);
        flushMessages();
        ASSERT_TRUE (centre.isParamsDocked());
        auto* bar = centre.getBottomBar();
        EXPECT_EQ (bar->getPageName(), online ? "Preset list" : "Parameters");

        for (const int cell : { 3, QorDevice::scratchCell })
        {
            device->setCurrentCell (cell, nullptr);
            flushMessages();
            centre.menus.clear();
            // The bar is expanded again for each cell, since the plain click at the end of the
            // round before collapsed it.
            bar->setPanelState (cmn::BaseDockingPanel::expanded, false, true);
            for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
                centre.mouseDown (mouseDownOn (centre, mods));
            // Two popup clicks give two equal entries: { false, false } for cell 3 and { true,
            // true } for the scratch cell. The parentheses matter, as braces would build a list of
            // the two values instead of two copies. The preview opens no menu at all.
            EXPECT_EQ (centre.menus, online ? std::vector<bool> {} : std::vector<bool> (2, cell == QorDevice::scratchCell));
            EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::expanded) << "a popup click leaves the bar alone";

            centre.mouseDown (mouseDownOn (centre, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::collapsed);
            // Still the two entries from before, so the plain click opened no menu.
            EXPECT_EQ (centre.menus.size(), online ? 0u : 2u);
        }
    }
}

TEST_F (CentreEditorTest, TheMainWindowsHooksTakeTheGainsWhenThereAreAny)
{
    std::vector<float> inputs, outputs;
    std::vector<std::pair<float, float>> inputDrags, outputDrags;
    QorEditorManager::Services services;
    // The hooks just record and leave the manager alone. If a gain moves in spite of that, the
    // editor set it itself.
    services.onInputGainChanged = [&] (float dB) { inputs.push_back (dB); };
    services.onOutputGainChanged = [&] (float dB) { outputs.push_back (dB); };
    services.onInputGainChangedPair = [&] (float a, float b) { inputDrags.emplace_back (a, b); };
    services.onOutputGainChangedPair = [&] (float a, float b) { outputDrags.emplace_back (a, b); };
    int modes = 0;
    services.onInputModeChanged = [&] (int) { ++modes; };
    auto& centre = makeScreen (4, 1400, services);
    // Both gains start from a known 1, so that an unwanted write by the editor is visible below.
    manager->setInputGain (1.0f, false);
    manager->setOutputGain (1.0f, false);
    auto* input = centre.getInputMeter();
    auto* output = centre.getOutputMeter();
    ASSERT_NE (input, nullptr);
    ASSERT_NE (output, nullptr);

    input->setGainSliderValueDB (-12.0f, juce::sendNotificationSync);
    output->setGainSliderValueDB (-120.0f, juce::sendNotificationSync);
    flushMessages();
    EXPECT_EQ (inputs, std::vector<float> { -12.0f });
    ASSERT_EQ (outputs.size(), 1u);
    // Accepts the slider's floor of -100 as well as the -120 asked for. Either one means silence
    // to the receiver.
    EXPECT_LE (outputs[0], -100.0f);
    EXPECT_EQ (manager->getInputGain(), 1.0f) << "the main window sets the gains, not the editor";
    EXPECT_EQ (manager->getOutputGain(), 1.0f);

    // A drag's end goes to the pair hooks with both ends.
    auto& inputListener = static_cast<cmn::LevelWatcher::MeterCompBase::Listener&> (centre);
    // Called through the listener interface, as a meter does at the end of a drag, with the value
    // in dB at the start and then at the end. The pair hooks receive both in that order.
    inputListener.meterGainDragEnded (input, -12.0f, -3.0f);
    inputListener.meterGainDragEnded (output, 0.0f, -6.0f);
    EXPECT_EQ (inputDrags, (std::vector<std::pair<float, float>> { { -12.0f, -3.0f } }));
    EXPECT_EQ (outputDrags, (std::vector<std::pair<float, float>> { { 0.0f, -6.0f } }));
    ASSERT_TRUE (centre.getMainWindowHooks().inputModeChanged);
    // Shows that the mode hook from the services reached the centre editor too: calling it there
    // raises the test's counter once.
    centre.getMainWindowHooks().inputModeChanged (2);
    EXPECT_EQ (modes, 1);

    // Without hooks (no main window) a drag's end sets the gain itself.
    centre.setMainWindowHooks ({});
    // Of the two values the end of the drag counts: -100 dB sets the gain to exactly 0, and
    // -6.0206 dB sets it to 0.5. Both gains were still 1 up to here, so the change comes from
    // these calls.
    inputListener.meterGainDragEnded (input, -12.0f, -100.0f);
    inputListener.meterGainDragEnded (output, 0.0f, -6.0206f);
    EXPECT_EQ (manager->getInputGain(), 0.0f);
    EXPECT_NEAR (manager->getOutputGain(), 0.5f, 1.0e-4);
}

TEST_F (CentreEditorTest, ParameterGesturesGoToTheListenersByTheEditorsPlace)
{
    auto& centre = makeScreen();
    CentreChangeCounter changes;
    centre.addChangeListener (&changes);
    auto shown = centre.getShownEffect();
    ASSERT_NE (shown, nullptr);
    ASSERT_GE (shown->parameters.size(), 2u);
    const int effect = centre.getSelectedItemIndex();
    // The grid's own editors go, so that the test's editors take the first places.
    centre.clearEffectEditor();

    std::vector<std::shared_ptr<GestureEditor>> editors;
    for (size_t i = 0; i < 2; ++i)
    {
        // Editor i edits parameter i and is added as number i. The listeners receive an editor's
        // place in the list as the parameter index, so the order of these calls decides what they
        // are told.
        auto editor = std::make_shared<GestureEditor> (shown->parameters[i]);
        editors.push_back (editor);
        centre.addParamEditor (editor);
    }
    ASSERT_EQ (centre.getParamEditors().size(), 2u);
    EXPECT_EQ (editors[1]->getParentComponent(), centre.getParamsPanel());

    // An edit that moves the second parameter and one that comes back where it started.
    const int first = editors[1]->getValue();
    editors[1]->start();
    editors[1]->move (first + 1);
    editors[1]->end();
    editors[0]->start();
    // The value parameter 0 starts with, whatever it is; the name does not promise a 0. The
    // gesture goes up by one and back, so it sends two values but ends as unchanged.
    const int zero = editors[0]->getValue();
    editors[0]->move (zero + 1);
    editors[0]->move (zero);
    editors[0]->end();

    // A memory-block parameter sends its block.
    const auto type = shown->parameters[0]->type;
    // The type decides which callback a change takes. While it reads memory block, the same move()
    // has to arrive as a block and not as a fourth value; no block is held, hence the 0 in the
    // last place. The type is put back at once because the record belongs to the shown effect.
    shown->parameters[0]->type = QorParamInfo::typeMemoryBlock;
    editors[0]->move (zero);
    shown->parameters[0]->type = type;
    flushMessages();
    using A = std::array<int, 3>;
    EXPECT_EQ (recorder.blocks, (std::vector<A> { { effect, 0, 0 } }));
    // In the order of the gestures: parameter 1 first, then parameter 0, each with the value it
    // had before it moved.
    EXPECT_EQ (recorder.started, (std::vector<A> { { effect, 1, first }, { effect, 0, zero } }));
    EXPECT_EQ (recorder.valueCalls, (std::vector<A> { { effect, 1, first + 1 }, { effect, 0, zero + 1 }, { effect, 0, zero } }));
    EXPECT_EQ (recorder.ended, (std::vector<A> { { effect, 1, first + 1 }, { effect, 0, zero } }));
    // Parameter 1 ended one above its start, which is a change. Parameter 0 came back to its
    // start, which is none, even though two values were sent on the way.
    EXPECT_EQ (recorder.endedChanged, (std::vector<bool> { true, false }));
    EXPECT_GT (changes.count, 0) << "an editor's change message goes on";


    // An editor that is not among the shown ones is ignored, and the shown ones go with the effect.
    auto stranger = std::make_shared<GestureEditor> (shown->parameters[1]);
    // Registered by hand, because addParamEditor() would also put it among the shown editors. The
    // centre editor hears it but finds no place for it in its list, so it has no parameter index
    // to send.
    stranger->addListener (&centre);
    stranger->start();
    stranger->move (first);
    stranger->end();
    stranger->removeListener (&centre);
    centre.clearEffectEditor();
    EXPECT_TRUE (centre.getParamEditors().empty());
    // The test's own shared pointers keep the editors alive after the centre editor has let go of
    // them. Gestures made on them now must reach nobody, which the unchanged counts of 2, 2 and 3
    // prove.
    EXPECT_EQ (editors[0]->getParentComponent(), nullptr);
    editors[1]->start();
    editors[1]->end();
    EXPECT_EQ (recorder.started.size(), 2u);
    EXPECT_EQ (recorder.ended.size(), 2u);
    EXPECT_EQ (recorder.valueCalls.size(), 3u);
    // The counter is local to the test while the centre editor lives until TearDown(), so it has
    // to be removed before it goes out of scope.
    centre.removeChangeListener (&changes);
}

TEST_F (CentreEditorTest, ItsHeaderHoldsTheMenuAndMidiButtonsHiddenAndTheTooltipsFollowTheSetting)
{
    auto& centre = makeScreen();
    auto* panel = centre.getParamsPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_NE (centre.getMidiButton(), nullptr);
    EXPECT_EQ (centre.getMidiButton()->getButtonText(), "MIDI");
    EXPECT_EQ (centre.getMidiButton()->getParentComponent(), panel);
    EXPECT_EQ (centre.getEffectMenuButton()->getParentComponent(), panel);
    EXPECT_EQ (centre.getEffectOnOffButton()->getParentComponent(), panel);
    EXPECT_FALSE (centre.getMidiButton()->isVisible()) << "the picture panels show it";
    EXPECT_FALSE (centre.getEffectMenuButton()->isVisible());
    EXPECT_EQ (centre.getInputRouteButton()->getTooltip(), "Input channel route");
    EXPECT_EQ (centre.getDspMeter()->getTooltip(), "DSP load");

    // The meters take the panel's colour, and follow it when the colours change.
    for (auto* meter : { centre.getInputMeter(), centre.getOutputMeter() })
    {
        ASSERT_NE (meter, nullptr);
        EXPECT_EQ (meter->getBackgroundColour(), lookAndFeel->panelColour);
    }
    // Remembered and put back after the loop, since the look and feel is shared with the rest of
    // the screen. The second colour change message brings the meters back to it as well.
    const auto panelColour = lookAndFeel->panelColour;
    for (const auto colour : { juce::Colour (0xff204060), juce::Colours::transparentBlack })
    {
        lookAndFeel->panelColour = colour;
        centre.sendLookAndFeelChange();
        for (auto* meter : { centre.getInputMeter(), centre.getOutputMeter() })
        {
            EXPECT_EQ (meter->getBackgroundColour(), colour);
            // A JUCE component marked opaque promises to fill its whole area. With a transparent
            // background a meter can't, so the mark has to follow the colour in both directions.
            EXPECT_EQ (meter->isOpaque(), ! colour.isTransparent());
        }
    }
    lookAndFeel->panelColour = panelColour;
    centre.sendLookAndFeelChange();

    auto& onOff = centre.getEffectOnOffButton()->getSwitch();
    EXPECT_TRUE (centre.getShowTooltips());
    EXPECT_EQ (onOff.getTooltip(), "Turning On/Off the effect processing");
    // The setting is changed in the stored settings and not on the editor, so this goes the whole
    // way: settings, change message, editor, then the switch and the chain.
    app->getSettings()->setValue (QorPresetEffectsEditor::showTooltipsKey, false);
    flushMessages();
    EXPECT_FALSE (centre.getShowTooltips());
    EXPECT_TRUE (onOff.getTooltip().isEmpty());
    EXPECT_FALSE (centre.getChainEditor()->showEffectTooltips);
    app->getSettings()->setValue (QorPresetEffectsEditor::showTooltipsKey, true);
    flushMessages();
    EXPECT_TRUE (centre.getShowTooltips());
    EXPECT_EQ (onOff.getTooltip(), "Turning On/Off the effect processing");
    EXPECT_TRUE (centre.getChainEditor()->showEffectTooltips);
}

TEST_F (CentreEditorTest, TheOnlinePreviewShowsTheChainFromItsStartAndNoEffect)
{
    QorPresetEffectsEditor preview (*manager, true, nullptr);
    preview.createComponents();
    preview.addListener (&recorder);
    preview.setSize (900, 700);
    flushMessages();
    auto* chain = preview.getChainEditor();
    ASSERT_NE (chain, nullptr);
    EXPECT_TRUE (chain->isReadOnly());
    ASSERT_NE (chain->viewport, nullptr);

    // Cell 21 comes twice on purpose. The editor screen keeps its offset when the same cell is
    // updated, while the preview has to return to the start in that case too.
    for (const int cell : { 20, 21, 21 })
    {
        SCOPED_TRACE (cell);
        // Scrolled away before each update, so that an offset of 0 afterwards is a result and not
        // what was left from before.
        chain->viewport->setViewPosition (200, 0);
        preview.updateFromDevice (makePreset (cell, 24, 22), QorChangeFlags (QorChangeFlags::structure));
        EXPECT_EQ (preview.getChainItems().size(), 24);
        EXPECT_EQ (chain->viewport->getViewPositionX(), 0) << "back at the start, the selection not centred";
        EXPECT_EQ (preview.getShownEffectIndex(), -1) << "no parameters in the preview";
        EXPECT_FALSE (preview.getEffectOnOffButton()->isVisible());
    }
    EXPECT_EQ (preview.getBottomBar()->getPageName(), "Preset list");
    flushMessages();
    EXPECT_TRUE (recorder.selections.empty());
    EXPECT_EQ (recorder.chainChanges, 0);
    // The recorder leaves before the preview is destroyed at the end of this scope.
    preview.removeListener (&recorder);
}
} // namespace

namespace
{
/** A picture panel without a background (its natural size is 100 x 100) and with no controls. */
class BareTestPanel : public QorEffectEditor
{
public:
    using QorEffectEditor::QorEffectEditor;
    int getBackgroundImage() override { return -1; }
    std::unique_ptr<QorControlImageStrip> createControlImageStrip (int) override { return nullptr; }
    // Counts instead of building widgets, so a test can see that the centre editor initialises a
    // panel once, and not again when it lays the panel out.
    void createControls() override { ++madeControls; }
    int madeControls = 0;
};

/** The centre editor with its controller-assignment hand-over recorded. */
class AssignmentRecordingCentreEditor : public QorPresetEffectsEditor
{
public:
    using QorPresetEffectsEditor::QorPresetEffectsEditor;
    std::vector<std::array<int, 2>> opened;

protected:
    void openControllerAssignments (std::shared_ptr<QorPresetData> preset, int effect, int row) override
    {
        // Checked inside the callback because just the two indices are kept. Row -1 stands for the
        // on/off switch, other rows for the place of a parameter.
        EXPECT_NE (preset, nullptr);
        opened.push_back ({ effect, row });
    }
};

/** n number parameters named P0, P1, ... at value 1 of 0..10 (default 0). */
std::shared_ptr<QorEffectInfo> effectWithParams (const std::shared_ptr<QorEffectInfo>& from, int n)
{
    // Works on a clone, since the source is a record of the factory's catalogue and clearing its
    // parameters would spoil it for the other users.
    auto fx = QorEffectInfo::clone (*from);
    fx->parameters.clear();
    for (int i = 0; i < n; ++i)
    {
        auto p = std::make_shared<QorParamInfo>();
        p->type = QorParamInfo::typeNumber;
        p->name = "P" + juce::String (i);
        p->maximum = 10;
        // Differs from the default step 0 on purpose, so the parameter menu has something to
        // reset.
        p->value = 1.0;
        p->defaultStep = 0;
        fx->parameters.push_back (p);
    }
    return fx;
}
} // namespace

TEST_F (CentreEditorTest, EveryEffectWithAPicturePanelShowsItAndEveryOtherOneTheGrid)
{
    auto& centre = makeScreen (4, 1400);
    auto* panel = centre.getParamsPanel();
    ASSERT_NE (panel, nullptr);
    const auto& registry = QorEffectEditorRegistry::getInstance();
    int panels = 0, grids = 0;
    for (const auto& [id, entry] : factory->getEffects())
    {
        // The shown effects and the hidden ones a preset may hold (those with a description).
        if (id == 0 || (! entry->visible && entry->description.isEmpty()) || entry->getNumBranches() != 0)
            continue;
        SCOPED_TRACE (QorEffectFactory::formatUsageId ((std::int32_t) id));
        auto preset = device->createPresetData ({});
        // The same cell number for each effect, so every update is a change within the cell and
        // not a cell switch.
        preset->cellIndex = 20;
        preset->chain.items.add (factory->createEffectFromMenuItem ((std::int32_t) id));
        preset->chain.items.add (factory->createEffectFromMenuItem ((std::int32_t) plainTypes[0]));
        preset->chainSelection = 0;
        centre.updateFromDevice (preset, QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
        flushMessages();
        ASSERT_NE (centre.getShownEffect(), nullptr);
        ASSERT_EQ (centre.getShownEffect()->typeId, id);

        auto* editor = centre.getEffectEditor();
        // Both directions at once: a registered type must get its panel, and a type that is not
        // registered must not.
        EXPECT_EQ (editor != nullptr, registry.contains (id));
        if (editor != nullptr)
        {
            ++panels;
            EXPECT_EQ (editor->getParentComponent(), panel);
            EXPECT_TRUE (editor->isVisible());
            EXPECT_FALSE (centre.getEffectNameLabel().isVisible()) << "the panel takes the name's place";
            EXPECT_TRUE (panel->getPictureArea().isEmpty());
            // Scaled to fit under the top gap and centred.
            const auto b = editor->getBounds();
            const int gap = QorBaseEditor::getPanelGap();
            // A panel scaled to fit touches the limit in at least one direction: the full width,
            // or the bottom edge, where one pixel is allowed for rounding.
            EXPECT_TRUE (b.getWidth() == panel->getWidth() || b.getBottom() >= panel->getHeight() - 1) << b.toString();
            EXPECT_LE (std::abs (b.getCentreX() - panel->getWidth() / 2), 1);
            // The middle of the space below the top gap. With a gap of 5 and a height of 400 it
            // would be 5 + 395 / 2 = 202 in whole numbers.
            EXPECT_LE (std::abs (b.getCentreY() - (gap + (panel->getHeight() - gap) / 2)), 1);
            if (const auto* background = editor->getBackground())
            {
                // Width and height must be scaled by the same factor. The tolerance covers the
                // rounding of the bounds to whole pixels.
                EXPECT_NEAR ((double) b.getWidth() / b.getHeight(),
                             (double) background->getImage().getWidth() / background->getImage().getHeight(), 0.02);
            }
            // Its editors are the centre editor's, laid out inside it.
            for (const auto& e : centre.getParamEditors())
                EXPECT_EQ (e->getParentComponent(), editor);
            // Child 0 is the one JUCE paints first, so the buttons that share the panel stay in
            // front of the picture and can be clicked.
            EXPECT_EQ (panel->getIndexOfChildComponent (editor), 0) << "behind the header buttons";
        }
        else
        {
            ++grids;
            // createParamEditor() returns null for a parameter type that has no editor. Counting
            // the others gives the number of widgets the grid has to show, whether they are
            // visible or not.
            size_t supported = 0;
            for (const auto& param : entry->parameters)
                supported += QorParamEditorBase::createParamEditor (param) != nullptr ? 1 : 0;
            EXPECT_EQ (centre.getParamEditors().size(), supported);
            for (const auto& e : centre.getParamEditors())
            {
                EXPECT_EQ (e->getParentComponent(), panel);
                // An invisible parameter still has an editor, which keeps the place in the list
                // equal to the parameter's index; it is just not shown.
                EXPECT_EQ (e->isVisible(), ! e->getParamInfo()->invisible);
                if (e->isVisible())
                {
                    EXPECT_TRUE (panel->getLocalBounds().contains (e->getBounds())) << e->getBounds().toString();
                }
            }
            EXPECT_EQ (centre.getEffectNameLabel().isVisible(), true);
        }
    }
    // Every catalogue entry with a panel but the splitter, which the loop leaves out: the 28 the
    // palette shows and the hidden "Bogdan", plain cabinet and impulse processor; the grid edits
    // the three hidden effects without one (among them the two amplifier channels).
    EXPECT_EQ (panels, 31);
    // Exact totals, so adding a catalogue entry, hiding one or registering another panel changes
    // them and they have to be updated here.
    EXPECT_EQ (grids, 3);
}

TEST_F (CentreEditorTest, TheGridPutsTheVisibleEditorsInCentredRowsOfThree)
{
    auto& centre = makeScreen (4, 1400);
    auto* panel = centre.getParamsPanel();
    const int gap = QorBaseEditor::getPanelGap();
    const auto base = factory->getEffect (plainTypes[0]);
    struct Case
    {
        int params;
        // Indices of the parameters to hide. Their editors are made but take no cell: eight
        // parameters with 2 and 5 hidden leave six, in two full rows.
        std::vector<int> invisible;
        std::vector<int> rowSizes;
    };
    const std::vector<Case> cases { { 1, {}, { 1 } },          { 3, {}, { 3 } },           { 4, {}, { 3, 1 } },
                                    { 7, {}, { 3, 3, 1 } },    { 8, { 2, 5 }, { 3, 3 } }, { 9, { 0 }, { 3, 3, 2 } } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.params);
        auto fx = effectWithParams (base, c.params);
        for (int i : c.invisible)
            fx->parameters[(size_t) i]->invisible = true;
        // A parameter of a type no editor takes gets no widget.
        auto odd = std::make_shared<QorParamInfo>();
        // Added behind the counted parameters. The editors must still number exactly c.params, so
        // the unknown type gets no widget and leaves no empty cell.
        odd->type = 99;
        fx->parameters.push_back (odd);
        centre.clearEffectEditor();
        centre.showEffectEditor (1, fx);
        ASSERT_EQ (centre.getParamEditors().size(), (size_t) c.params);

        const int w = panel->getWidth();
        // The cell width comes from a full row, three cells and four gaps, and shorter rows keep
        // it. For a width of 1000 and a gap of 5 it is 980 / 3 = 326.
        const int cw = (w - 4 * gap) / 3;
        std::vector<juce::Rectangle<int>> shown;
        for (const auto& e : centre.getParamEditors())
            if (e->isVisible())
                shown.push_back (e->getBounds());
        size_t at = 0;
        int lastY = -1;
        for (const int m : c.rowSizes)
        {
            // The room left over is shared equally before, between and after the cells. With a
            // width of 1000 and cells of 326, three cells get spaces of 5, two get 116 and a
            // single one gets 337, which centres it.
            const int v = (w - cw * m) / (m + 1);
            for (int j = 0; j < m; ++j, ++at)
            {
                ASSERT_LT (at, shown.size());
                EXPECT_EQ (shown[at].getX(), v + j * (cw + v));
                EXPECT_EQ (shown[at].getWidth(), cw);
                // Every cell of a row has to lie below the row before. lastY starts at -1, so that
                // a first row at the very top would pass.
                EXPECT_GT (shown[at].getY(), lastY);
                if (j > 0)
                {
                    EXPECT_EQ (shown[at].getY(), shown[at - 1].getY());
                }
            }
            lastY = shown[at - 1].getY();
        }
        // No visible editor may be left over once the expected rows have been walked.
        EXPECT_EQ (at, shown.size());
        if (c.rowSizes.back() == 1)
        {
            EXPECT_EQ (shown.back().getX(), (w - cw) / 2);
        }
    }
}

TEST_F (CentreEditorTest, TheNameFontFitsTheCellsWidthAndHeight)
{
    const auto base = QorParamNumControl::getBaseFont();
    const int gap = QorBaseEditor::getPanelGap();
    // Cells too low keep the shared font as it is.
    EXPECT_FALSE (QorPresetEffectsEditor::QorParamsPanel::fitNameFontHeight (400, 3 * 27 + 2 * gap, gap, 16, 13, base).has_value());
    // The height less two gaps must be more than 81, that is 3 x 27, for a fit to be tried at all.
    // The check above sits exactly on that limit and still gets no value, and a height of 0 gets
    // none either.
    EXPECT_FALSE (QorPresetEffectsEditor::QorParamsPanel::fitNameFontHeight (400, 0, gap, 16, 13, base).has_value());
    struct Case
    {
        int cw, ch;
    };
    // The cases grow in both directions, so each result can serve as the lower limit of the next.
    float previous = 0.0f;
    for (const auto c : { Case { 150, 100 }, Case { 300, 200 }, Case { 600, 300 }, Case { 1200, 600 } })
    {
        SCOPED_TRACE (juce::String (c.cw) + " x " + juce::String (c.ch));
        const auto fitted = QorPresetEffectsEditor::QorParamsPanel::fitNameFontHeight (c.cw, c.ch, gap, 16, 13, base);
        ASSERT_TRUE (fitted.has_value());
        EXPECT_GE (*fitted, base.getHeight());
        // The height limit scales the base font by the free height over 81. A cell 200 high with a
        // gap of 5 allows at most 190 / 81, about 2.3 times the base height.
        EXPECT_LE (*fitted, (float) (c.ch - 2 * gap) / 81.0f * base.getHeight());
        EXPECT_GE (*fitted, previous) << "larger cells never get a smaller font";
        previous = *fitted;
        // The base height is the floor and is returned even when the text does not fit, so the
        // width rule can be tested just for fonts that grew. With a cell 300 wide and a gap of 5,
        // ten letters get 280 / 2 = 140 pixels.
        if (*fitted > base.getHeight())
        {
            const float w = base.withHeight (*fitted).getStringWidthFloat ("W") + 0.5f;
            EXPECT_LE (juce::roundToInt (10.0f * w), juce::roundToInt ((float) (c.cw - 4 * gap) / 2.0f)) << "ten W fit half the cell";
        }
    }
    // A narrow, tall cell falls back to the base font.
    const auto narrow = QorPresetEffectsEditor::QorParamsPanel::fitNameFontHeight (4 * gap + 10, 800, gap, 16, 13, base);
    // The cell is tall enough for a fit to be tried, so there is a value, but ten letters would
    // have to share 5 pixels. The result is the floor and not an empty optional, which is reserved
    // for cells too low.
    ASSERT_TRUE (narrow.has_value());
    EXPECT_EQ (*narrow, base.getHeight());
}

TEST_F (CentreEditorTest, ATestPanelIsScaledToFitAndCentredAndTheGridComesBackAfterIt)
{
    QorEffectEditorRegistry registry;
    // Plain pointers without ownership; the centre editor holds the panels. Just made.back() is
    // used, and just while that panel is shown.
    std::vector<BareTestPanel*> made;
    const auto panelType = plainTypes[2];
    registry.add (panelType, [&made] (QorEffectEditorOwner& owner, const std::shared_ptr<QorEffectInfo>& effect) {
        auto p = std::make_shared<BareTestPanel> (owner, effect);
        made.push_back (p.get());
        return p;
    });
    auto& centre = makeScreen (4, 1400);
    // The editor is given a pointer to a registry that lives on this test's stack, so it is set
    // back to null at the end, before the registry goes out of scope.
    centre.setEffectEditorRegistry (&registry);
    auto* panel = centre.getParamsPanel();
    const int gap = QorBaseEditor::getPanelGap();

    for (const auto size : { juce::Point<int> (900, 300), juce::Point<int> (300, 900), juce::Point<int> (500, 500) })
    {
        SCOPED_TRACE (size.toString());
        centre.clearEffectEditor();
        centre.showEffectEditor (2, factory->createEffectFromMenuItem ((std::int32_t) panelType));
        ASSERT_NE (centre.getEffectEditor(), nullptr);
        EXPECT_EQ (made.back()->madeControls, 1) << "initialised once";
        EXPECT_FALSE (centre.getEffectNameLabel().isVisible());
        // Resizing the panel directly lays out its content at once, without the message loop or
        // the centre editor's own layout.
        panel->setSize (size.x, size.y);
        const int rest = size.y - gap;
        // The smaller scale wins. With a gap of 5, 900 x 300 leaves a height of 295, so the scale
        // is 2.95 and the panel 295 square; 300 x 900 is limited by its width, with a scale of 3.
        const double s = juce::jmin (size.x / 100.0, rest / 100.0);
        const auto expected = juce::Rectangle<double> ((size.x - 100 * s) / 2, (rest - 100 * s) / 2 + gap, 100 * s, 100 * s).toNearestInt();
        EXPECT_EQ (centre.getEffectEditor()->getBounds(), expected);
        EXPECT_TRUE (panel->getPictureArea().isEmpty());
    }

    // Back to a grid effect: the panel goes and the name shows again.
    juce::Component::SafePointer<juce::Component> gone (centre.getEffectEditor());
    centre.clearEffectEditor();
    centre.showEffectEditor (1, factory->createEffectFromMenuItem ((std::int32_t) plainTypes[0]));
    // The pointer turns null when the component is deleted, so this shows that the old panel was
    // really released and not merely hidden.
    EXPECT_EQ (gone, nullptr);
    EXPECT_EQ (centre.getEffectEditor(), nullptr);
    EXPECT_TRUE (centre.getEffectNameLabel().isVisible());
    EXPECT_FALSE (centre.getParamEditors().empty());
    centre.setEffectEditorRegistry (nullptr);
}

// The device's answer to each step is followed in place, so the knob under the pointer lives
// through the whole gesture.
TEST_F (CentreEditorTest, AKnobTurnedOnTheGridReachesTheDeviceAsOneUndoStep)
{
    auto& centre = makeScreen();
    const int effect = centre.getSelectedItemIndex();
    QorParamEditorNum* knobEditor = nullptr;
    int param = -1;
    // Looks for the first visible number editor with a maximum of at least 10, so that a drag has
    // steps to move through. Its place in the list is also the parameter index used for the device
    // and the recorder below.
    for (size_t i = 0; i < centre.getParamEditors().size() && knobEditor == nullptr; ++i)
        if (auto* num = dynamic_cast<QorParamEditorNum*> (centre.getParamEditors()[i].get()); num != nullptr && num->isVisible()
                                                                                                    && num->getParamInfo()->maximum >= 10)
        {
            knobEditor = num;
            param = (int) i;
        }
    ASSERT_NE (knobEditor, nullptr);
    const int before = knobEditor->getValue();
    auto& knob = knobEditor->getKnob();
    ASSERT_GT (knob.getHeight(), 0);
    const auto centrePoint = knob.getLocalBounds().getCentre().toFloat();
    // Drags towards the side that has room: down to lower a value above 0, up to raise a value of
    // 0. A drag down from 0 would change nothing.
    const auto to = centrePoint + juce::Point<float> (0.0f, before > 0 ? 40.0f : -40.0f);
    juce::Component::SafePointer<juce::Component> knobAlive (&knob);
    sendMouseDown (knob, centrePoint);
    sendMouseDrag (knob, centrePoint, to);
    // Checked in the middle of the gesture, when the drag has already sent values. Had an answer
    // from the device rebuilt the widgets, the mouse-up below would go to a deleted knob.
    ASSERT_NE (knobAlive, nullptr) << "the knob stays while it is dragged";
    sendMouseUp (knob, centrePoint, to);
    flushMessages();
    ASSERT_NE (knobAlive, nullptr);
    const int after = knobEditor->getValue();
    ASSERT_NE (after, before) << knob.getBounds().toString();

    // Read from the device and not from the widget, so this proves that the value made the whole
    // way through the screen.
    auto stored = device->getEditedPreset();
    ASSERT_NE (stored, nullptr);
    const auto effects = QorEffectInfoSet::collectEffects (stored->chain, true);
    ASSERT_GT (effects.size(), effect);
    EXPECT_EQ (effects[effect]->parameters[(size_t) param]->getRoundedValue(), after);
    ASSERT_NE (recorder.ended.size(), 0u);
    EXPECT_EQ (recorder.ended.back(), (std::array<int, 3> { effect, param, after }));

    auto* undo = screen->getUndoManager();
    ASSERT_TRUE (undo->canUndo());
    // A drag can send many values on its way, but one undo must go back to the value before the
    // mouse went down. The preset is fetched again afterwards because the one read before may be
    // outdated.
    undo->undo();
    flushMessages();
    stored = device->getEditedPreset();
    EXPECT_EQ (QorEffectInfoSet::collectEffects (stored->chain, true)[effect]->parameters[(size_t) param]->getRoundedValue(), before)
        << "one undo step brings the value back";
}

TEST_F (CentreEditorTest, TheParameterMenuOffersTheControllerAndTheResetByTheParameter)
{
    auto& centre = makeScreen();
    const auto base = factory->getEffect (plainTypes[0]);
    auto fx = effectWithParams (base, 4);
    fx->parameters[1]->value = 0.0;              // at its default: no reset
    fx->parameters[2]->automatable = false;      // no controller item
    fx->parameters[3]->type = QorParamInfo::typeMemoryBlock; // a held block: nothing at all
    fx->parameters[3]->memoryBlock = std::make_shared<QorNamedMemBlock> ("ir", juce::MemoryBlock (16, true));
    centre.clearEffectEditor();
    centre.showEffectEditor (1, fx);
    // The menu item repeats the MIDI button's tooltip with dots added, so the text is taken from
    // there and the two can't drift apart unnoticed.
    const juce::String controller = centre.getMidiButton()->getTooltip() + "...";

    // Turns the menu into lines of item id and text, such as "1 Reset to default value", so that
    // one comparison covers ids, texts and order.
    const auto items = [&centre] (const std::shared_ptr<QorParamInfo>& p) {
        juce::StringArray texts;
        const auto menu = centre.makeParamMenu (p);
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (juce::String (it.getItem().itemID) + " " + it.getItem().text);
        return texts;
    };
    // A null parameter stands for the on/off switch, which can have a controller but no default
    // value to reset to.
    EXPECT_EQ (items (nullptr), juce::StringArray ("2 " + controller));
    EXPECT_EQ (items (fx->parameters[0]), juce::StringArray ("2 " + controller, "1 Reset to default value"));
    EXPECT_EQ (items (fx->parameters[1]), juce::StringArray ("2 " + controller));
    EXPECT_EQ (items (fx->parameters[2]), juce::StringArray ("1 Reset to default value"));
    EXPECT_TRUE (items (fx->parameters[3]).isEmpty());

    // The reset moves the widget and sends one value.
    recorder.valueCalls.clear();
    // Result 1 is the reset item: P0 goes from 1 to its default 0, in the widget and in exactly
    // one call to the listeners.
    centre.applyParamMenuResult (1, fx->parameters[0]);
    EXPECT_EQ (centre.getParamEditors()[0]->getValue(), 0);
    EXPECT_EQ (recorder.valueCalls, (std::vector<std::array<int, 3>> { { centre.getSelectedItemIndex(), 0, 0 } }));
    // 0 is what JUCE returns for a menu closed without a choice, and 7 is an id this menu does not
    // have. P2 is still away from its default, so a reset by mistake would send a value.
    centre.applyParamMenuResult (0, fx->parameters[2]);
    centre.applyParamMenuResult (7, fx->parameters[2]);
    EXPECT_EQ (recorder.valueCalls.size(), 1u) << "a dismissed menu does nothing";

    // The controller rows: the on/off switch, a shown parameter, one that does not show.
    EXPECT_EQ (centre.getControllerRow (nullptr, 1, 4), -1);
    // The row is the parameter's place in the shown list. -1 is kept for the switch and -2 means
    // that there is nothing to open.
    EXPECT_EQ (centre.getControllerRow (fx->parameters[2], 1, 4), 2);
    EXPECT_EQ (centre.getControllerRow (std::make_shared<QorParamInfo>(), 1, 4), -2);
    // Effect indices run from 0 to 3 in a chain of four, so 4 is the first one past the end.
    EXPECT_EQ (centre.getControllerRow (fx->parameters[2], 4, 4), -2) << "an effect index past the chain";
}

TEST_F (CentreEditorTest, TheControllerAssignmentsGoOutForTheSelectedEffectAndTheParametersRow)
{
    device->setCellData (20, makePreset (20, 4, 1), nullptr, false);
    device->setCurrentCell (20, nullptr);
    flushMessages();
    AssignmentRecordingCentreEditor centre (*manager, false, transport);
    centre.createComponents();
    centre.setSize (1200, 700);
    // There is no screen to pass the device's state on, so the test does it, with the flags for a
    // complete update.
    centre.updateFromDevice (device->getEditedPreset(), QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
    flushMessages();
    ASSERT_NE (centre.getShownEffect(), nullptr);
    ASSERT_FALSE (centre.getParamEditors().empty());
    centre.showControllerAssignments (nullptr);
    centre.showControllerAssignments (centre.getParamEditors().back()->getParamInfo());
    // Result 2 is the controller item. It has to end in the same hand-over as the direct calls
    // above, with row 0 for the first parameter.
    centre.applyParamMenuResult (2, centre.getParamEditors()[0]->getParamInfo());
    const int last = (int) centre.getParamEditors().size() - 1;
    EXPECT_EQ (centre.opened, (std::vector<std::array<int, 2>> { { 1, -1 }, { 1, last }, { 1, 0 } }));
}

TEST_F (CentreEditorTest, AClickOnThePictureSwitchesTheEffectOnceUnlessItIsAlwaysOn)
{
    auto& centre = makeScreen();
    auto* panel = centre.getParamsPanel();
    const auto area = panel->getPictureArea();
    ASSERT_FALSE (area.isEmpty());
    const auto shown = centre.getShownEffect();
    ASSERT_NE (shown, nullptr);
    // Emptied after the screen has settled, so the single entry expected below can come just from
    // the click.
    recorder.states.clear();
    sendMouseDown (*panel, area.getCentre().toFloat());
    sendMouseUp (*panel, area.getCentre().toFloat(), area.getCentre().toFloat());
    // The state is sent by a posted message, so nothing may have arrived before the loop runs.
    EXPECT_TRUE (recorder.states.empty()) << "posted";
    flushMessages();
    // A press and a release together switch once. The effect was on, so off is sent for the
    // selected index 1.
    EXPECT_EQ (recorder.states, (std::vector<std::pair<int, bool>> { { 1, false } }));

    // Outside the picture, or on an always-on effect's picture, nothing happens.
    sendMouseDown (*panel, { 2.0f, (float) panel->getHeight() - 2.0f });
    // Cloned so that the flag does not change the record the chain still holds.
    auto alwaysOn = QorEffectInfo::clone (*shown);
    alwaysOn->alwaysOn = true;
    centre.clearEffectEditor();
    centre.showEffectEditor (1, alwaysOn);
    EXPECT_FALSE (centre.getEffectOnOffButton()->isVisible());
    sendMouseDown (*panel, panel->getPictureArea().getCentre().toFloat());
    flushMessages();
    // Still the one entry from the first click, so neither the press near the lower left corner
    // nor the one on the always-on picture sent anything.
    EXPECT_EQ (recorder.states.size(), 1u);
}

TEST_F (CentreEditorTest, TheWidgetsTooltipsFollowTheSettingAtOnce)
{
    auto& centre = makeScreen();
    ASSERT_FALSE (centre.getParamEditors().empty());
    // One flag per widget, in the order of the list, so a single widget that missed the change
    // makes the comparison fail.
    const auto flags = [&centre] {
        std::vector<bool> v;
        for (const auto& e : centre.getParamEditors())
            v.push_back (e->showTooltip);
        return v;
    };
    const auto all = [&centre] (bool value) { return std::vector<bool> (centre.getParamEditors().size(), value); };
    EXPECT_EQ (flags(), all (true));
    centre.setShowEffectTooltips (false, false);
    // No flush on purpose: the widgets already shown must have changed when the call returns.
    EXPECT_EQ (flags(), all (false));
    EXPECT_TRUE (centre.getEffectOnOffButton()->getSwitch().getTooltip().isEmpty());
    // A newly shown effect's widgets take the setting.
    centre.clearEffectEditor();
    centre.showEffectEditor (1, factory->createEffectFromMenuItem ((std::int32_t) plainTypes[1]));
    // These widgets were made after the tooltips were turned off, so they must read the present
    // setting and not start with their own default.
    EXPECT_EQ (flags(), all (false));
    centre.setShowEffectTooltips (true, false);
    EXPECT_EQ (flags(), all (true));
    EXPECT_EQ (centre.getEffectOnOffButton()->getSwitch().getTooltip(), "Turning On/Off the effect processing");
}

namespace
{
/** The panel's own painting (its children left out) in a software image of its size. */
juce::Image renderPanelOnly (QorPresetEffectsEditor::QorParamsPanel& panel)
{
    juce::Image image (juce::Image::ARGB, panel.getWidth(), panel.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Calling paint() directly leaves out the child components, which JUCE would paint in a full
    // repaint. The software image keeps the pixels in memory, where the tests can read them.
    panel.paint (g);
    return image;
}

/** Pixels of the area whose colour is within 8 of c in every channel. */
int pixelsOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour c)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            // The tolerance of 8 in each channel takes in small rounding from scaling and blending
            // but keeps clearly different colours apart. Alpha is not compared.
            n += std::abs (p.getRed() - c.getRed()) <= 8 && std::abs (p.getGreen() - c.getGreen()) <= 8
                         && std::abs (p.getBlue() - c.getBlue()) <= 8
                     ? 1
                     : 0;
        }
    return n;
}
} // namespace

// The corner marks are told from the backdrop by painting twice with two frame colours: only the
// marks take that colour, so only their pixels differ, by the mark's coverage at opacity 0xe6.
TEST_F (CentreEditorTest, ThePanelPaintsItsFourCornerMarksInTheFrameColour)
{
    auto& centre = makeScreen();
    auto* panel = centre.getParamsPanel();
    auto* lf = cmn::getAppLookAndFeel();
    ASSERT_NE (lf, nullptr);
    // With no effect shown there is no picture that could cover a corner or differ between the two
    // renderings.
    centre.clearEffectEditor();
    const int w = panel->getWidth(), h = panel->getHeight();
    // Two marks of 12 pixels must fit side by side in both directions, or the corner squares would
    // overlap and a pixel could belong to two of them.
    ASSERT_GT (w, 24);
    ASSERT_GT (h, 24);

    // The mark's coverage at the corner size.
    const auto mark = cmn::loadResourceImage (41);
    ASSERT_TRUE (mark.isValid());
    juce::Image coverage (juce::Image::ARGB, 12, 12, true, juce::SoftwareImageType());
    {
        juce::Graphics g (coverage);
        // Scales the mark to the corner size the same way the panel is expected to, so that its
        // alpha can serve as the reference for each pixel.
        g.drawImage (mark, 0, 0, 12, 12, 0, 0, mark.getWidth(), mark.getHeight());
    }

    const auto savedFrame = lf->frameColour;
    lf->frameColour = juce::Colour (0xffff0000u);
    const auto red = renderPanelOnly (*panel);
    lf->frameColour = juce::Colour (0xff00ff00u);
    const auto green = renderPanelOnly (*panel);
    // Restored before the first comparison, so a failing assertion below can't leave the test
    // colour in the shared look and feel.
    lf->frameColour = savedFrame;

    const std::vector<juce::Point<int>> corners { { 0, 0 }, { w - 12, 0 }, { 0, h - 12 }, { w - 12, h - 12 } };
    const auto cornerOf = [&corners] (int x, int y) -> int {
        for (size_t i = 0; i < corners.size(); ++i)
            if (juce::Rectangle<int> (corners[i].x, corners[i].y, 12, 12).contains (x, y))
                return (int) i;
        return -1;
    };
    std::vector<int> marked (corners.size(), 0);
    int elsewhere = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const auto r = red.getPixelAt (x, y), g = green.getPixelAt (x, y);
            const int corner = cornerOf (x, y);
            if (corner < 0)
            {
                // Summed up instead of tested pixel by pixel, so that a fault outside the corners
                // gives one message and not thousands.
                elsewhere += r == g ? 0 : 1;
                continue;
            }
            SCOPED_TRACE (juce::String (x) + ", " + juce::String (y));
            const int alpha = coverage.getPixelAt (x - corners[(size_t) corner].x, y - corners[(size_t) corner].y).getAlpha();
            // The backdrop is the same in both renderings and cancels out in the difference, which
            // leaves the mark's share of a full channel. Where the mark is solid that is 0xe6 =
            // 230; at an alpha of 128 it is 230 x 128 / 255, about 115.
            const int expected = juce::roundToInt (0xe6 * alpha / 255.0);
            ASSERT_NEAR (r.getRed() - g.getRed(), expected, 3);
            ASSERT_NEAR (g.getGreen() - r.getGreen(), expected, 3);
            // Both frame colours have no blue, so the mark darkens this channel equally in the two
            // images.
            ASSERT_EQ (r.getBlue(), g.getBlue());
            marked[(size_t) corner] += alpha >= 0x80 ? 1 : 0;
        }
    EXPECT_EQ (elsewhere, 0) << "the frame colour shows outside the four corners";
    // Guards against an empty comparison: with a blank mark each expected difference would be 0
    // and the loop above would pass without any mark being seen.
    for (const int n : marked)
        EXPECT_GE (n, 12) << "each corner shows the mark";
}

// A picture of two solid frames shows which one the panel draws: the left lit, the right dark.
TEST_F (CentreEditorTest, ThePanelDrawsTheShownEffectsLeftFrameWhileLitAndItsRightFrameWhileDark)
{
    auto& centre = makeScreen();
    auto* panel = centre.getParamsPanel();
    const juce::Colour left (0xffff0000u), right (0xff0000ffu);
    // Two frames of 16 x 16 side by side in plain red and blue. Each is one solid colour, so a
    // single pixel of the wrong frame can be found.
    juce::Image strip (juce::Image::ARGB, 32, 16, true, juce::SoftwareImageType());
    {
        juce::Graphics g (strip);
        g.setColour (left);
        g.fillRect (0, 0, 16, 16);
        g.setColour (right);
        g.fillRect (16, 0, 16, 16);
    }

    struct Case
    {
        const char* name;
        float on;
        bool alwaysOn;
        bool lit;
    };
    // The third case has the effect off but always on, which must count as lit. It tells a panel
    // that reads just the on value from one that respects both.
    for (const auto& c : { Case { "on", 1.0f, false, true }, Case { "off", 0.0f, false, false }, Case { "always on", 0.0f, true, true } })
    {
        SCOPED_TRACE (c.name);
        auto fx = factory->createEffectFromMenuItem ((std::int32_t) plainTypes[1]);
        fx->on = c.on;
        fx->alwaysOn = c.alwaysOn;
        centre.clearEffectEditor();
        centre.showEffectEditor (1, fx);
        // Put in after the effect is shown, so that painting uses the strip and not a picture set
        // up while the effect was being shown.
        panel->picture = strip;
        const auto area = panel->getPictureArea();
        ASSERT_FALSE (area.isEmpty());
        ASSERT_TRUE (panel->getLocalBounds().contains (area));

        const auto image = renderPanelOnly (*panel);
        const auto shown = c.lit ? left : right, hidden = c.lit ? right : left;
        // At least 36 pixels, the size of a 6 x 6 square, must have the expected colour. The count
        // does not depend on the exact scale at which the frame is drawn.
        EXPECT_GE (pixelsOfColour (image, area, shown), 36) << "the frame fills its place in the box";
        EXPECT_EQ (pixelsOfColour (image, area, hidden), 0);
        // Counting over the whole panel gives no more pixels than over the area alone, so nothing
        // was drawn past its edge.
        EXPECT_EQ (pixelsOfColour (image, panel->getLocalBounds(), shown), pixelsOfColour (image, area, shown))
            << "the picture stays inside its area";
        // The plate beside the picture: light grey lit, near black dark.
        const auto plate = image.getPixelAt (area.getX() + area.getWidth() / 8, area.getCentreY() + area.getHeight() / 8);
        // The sample lies an eighth of the width in from the left and an eighth of the height
        // below the middle, beside the frame. In an area of 80 x 80 that is the point 10, 50.
        EXPECT_EQ (plate.getBrightness() > 0.35f, c.lit) << plate.toDisplayString (true);
    }

    // Without a shown effect the area shows no picture at all.
    centre.clearEffectEditor();
    // The strip is set although nothing is shown, so its absence from the image has to come from
    // the missing effect and not from a missing picture.
    panel->picture = strip;
    const auto empty = renderPanelOnly (*panel);
    EXPECT_EQ (pixelsOfColour (empty, panel->getLocalBounds(), left) + pixelsOfColour (empty, panel->getLocalBounds(), right), 0);
}

TEST_F (CentreEditorTest, ThePanelIsLaidOutAndReportedAfterEveryChangeOfEffect)
{
    auto& centre = makeScreen();
    auto* panel = centre.getParamsPanel();
    // Emptied so that an entry found below must come from the change of effect, as the panel keeps
    // its size throughout this test.
    recorder.panelAreas.clear();
    centre.clearEffectEditor();
    centre.showEffectEditor (1, factory->createEffectFromMenuItem ((std::int32_t) plainTypes[1]));
    ASSERT_FALSE (recorder.panelAreas.empty());
    EXPECT_EQ (recorder.panelAreas.back(), panel->getLocalBounds());
    // Painting draws the panel without faults, with and without an effect.
    const auto image = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_TRUE (image.isValid());
    centre.clearEffectEditor();
    EXPECT_TRUE (panel->createComponentSnapshot (panel->getLocalBounds()).isValid());
}
} // namespace qor::test

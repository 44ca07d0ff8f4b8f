// The centre editor following the device (a rebuild for structural changes, the items rebound for
// a selection change, nothing echoed back while it follows) and what it tells its listeners when
// the player edits the chain.
#include "common/meters/GainLevelMeter.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorEffectComp.h"
#include "ui/chain/QorEffectOnOffButton.h"
#include "ui/main/QorEditorManager.h"

namespace qor::test
{
namespace
{
/** Counts what the centre editor sends. */
struct RecordingListener : QorPresetEffectsEditor::Listener
{
    void chainChanged() override { ++chainChanges; }
    void chainSelectionChanged (int item) override { selections.push_back (item); }
    void setEffectState (int effect, bool on) override { states.emplace_back (effect, on); }
    void setEffectParamValue (int, int, int) override { ++values; }

    int chainChanges = 0;
    std::vector<int> selections;
    std::vector<std::pair<int, bool>> states;
    int values = 0;
};

class CentreEditorTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId
                && entry->group != nullptr && ! entry->alwaysOn)
                plainTypes.push_back (id);
        ASSERT_GE (plainTypes.size(), 4u);
    }

    void TearDown() override
    {
        if (screen != nullptr && screen->getCentreEditor() != nullptr)
            screen->getCentreEditor()->removeListener (&recorder);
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
            auto fx = factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) i % plainTypes.size()]);
            fx->on = 1.0f;
            preset->chain.items.add (fx);
        }
        preset->chainSelection = selection;
        return preset;
    }

    /** The screen on cell 20 holding count effects with the selection at 1; the recorder listens. */
    QorPresetEffectsEditor& makeScreen (int count = 4, int width = 1400)
    {
        device->setCellData (20, makePreset (20, count, 1), nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (width, 800);
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        auto* centre = screen->getCentreEditor();
        centre->addListener (&recorder);
        return *centre;
    }

    static juce::Array<QorEffectComp*> effectComps (const QorPresetEffectsEditor& centre)
    {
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
        std::uint16_t flags;
        int count;
        int selection;
        bool rebuilt;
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
        const auto records = QorEffectInfoSet::collectEffects (preset->chain, true);
        ASSERT_EQ (comps.size(), records.size());
        for (int i = 0; i < comps.size(); ++i)
        {
            ASSERT_NE (comps[i], nullptr);
            EXPECT_EQ (comps[i]->effect, records[i]) << "item " << i << " shows the new record";
            if (! c.rebuilt)
            {
                EXPECT_EQ (centre.getChainItems()[i], before[i]) << "item " << i << " stays";
            }
        }
        if (c.rebuilt)
        {
            for (const auto& old : held)
                EXPECT_FALSE (centre.getChainItems().contains (old.get()));
        }
        EXPECT_EQ (centre.getSelectedItemIndex(), c.expectedSelection);
        EXPECT_EQ (centre.getShownEffectIndex(), c.expectedSelection);
        EXPECT_EQ (centre.getShownEffect(), c.expectedSelection >= 0 ? records[c.expectedSelection] : nullptr);
        EXPECT_EQ (centre.getEffectOnOffButton()->isVisible(), c.expectedSelection >= 0);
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

    centre.updateFromDevice (nullptr, QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
    EXPECT_TRUE (centre.getChainItems().isEmpty());
    EXPECT_EQ (centre.getShownEffectIndex(), -1);
    EXPECT_EQ (centre.getShownEffect(), nullptr);
    EXPECT_FALSE (centre.getEffectOnOffButton()->isVisible());

    // A selection change without a preset changes nothing.
    centre.updateFromDevice (nullptr, QorChangeFlags (QorChangeFlags::selection));
    EXPECT_TRUE (centre.getChainItems().isEmpty());

    manager->closeDevice();
    EXPECT_EQ (centre.getEditedPresetData(), nullptr);
}

TEST_F (CentreEditorTest, TheEditedPresetCarriesTheChainShown)
{
    auto& centre = makeScreen();
    const auto preset = makePreset (20, 6, 4);
    centre.updateFromDevice (preset, QorChangeFlags (QorChangeFlags::structure));
    const auto edited = centre.getEditedPresetData();
    ASSERT_NE (edited, nullptr);
    EXPECT_EQ (edited->chainSelection, 4);
    ASSERT_EQ (edited->chain.items.size(), 6);
    for (int i = 0; i < 6; ++i)
    {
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
    ASSERT_GT (view.getViewedComponent()->getWidth(), view.getViewWidth() + 400) << "the chain is wider than its view";

    view.setViewPosition (300, 0);
    centre.updateFromDevice (makePreset (20, 23, 0), QorChangeFlags (QorChangeFlags::structure));
    EXPECT_EQ (view.getViewPositionX(), 300) << "same cell: the offset stays";

    // Fewer items: the offset is clamped to the new content.
    view.setViewPosition (view.getViewedComponent()->getWidth(), 0);
    const int farRight = view.getViewPositionX();
    centre.updateFromDevice (makePreset (20, 20, 0), QorChangeFlags (QorChangeFlags::structure));
    EXPECT_EQ (view.getViewPositionX(), std::max (0, view.getViewedComponent()->getWidth() - view.getViewWidth()));
    EXPECT_LT (view.getViewPositionX(), farRight);

    // Another cell: the selected item, far right, comes into view.
    view.setViewPosition (0, 0);
    centre.updateFromDevice (makePreset (21, 24, 22), QorChangeFlags (QorChangeFlags::structure | QorChangeFlags::paramValues));
    const auto item = centre.getChainItems()[22];
    ASSERT_NE (item, nullptr);
    const auto itemArea = view.getViewedComponent()->getLocalArea (item, item->getLocalBounds());
    EXPECT_TRUE (view.getViewArea().contains (itemArea.getCentre())) << "the selected item is scrolled into view";
    EXPECT_GT (view.getViewPositionX(), 0);
}

TEST_F (CentreEditorTest, APlayersSelectionAndChainEditAreSentOnce)
{
    auto& centre = makeScreen();
    auto* chain = centre.getChainEditor();
    chain->setSelectedItemIdx (2, juce::sendNotificationSync);
    flushMessages();
    ASSERT_EQ (recorder.selections, std::vector<int> { 2 });
    EXPECT_EQ (centre.getShownEffectIndex(), 2);
    EXPECT_EQ (centre.getShownEffect(), effectComps (centre)[2]->effect);

    // The switch under the chain sends the selected effect's new state.
    centre.getEffectOnOffButton()->getSwitch().triggerClick();
    flushMessages();
    ASSERT_EQ (recorder.states.size(), 1u);
    EXPECT_EQ (recorder.states[0], std::make_pair (2, false));

    // A structural edit: one chainChanged, and the screen records one undoable change.
    const int changesBefore = recorder.chainChanges;
    chain->notifyListenersAboutChainChanged (nullptr);
    flushMessages();
    EXPECT_EQ (recorder.chainChanges, changesBefore + 1);
}
TEST_F (CentreEditorTest, TheMetersSlidersSetTheGainsAndFollowThemWithoutEchoes)
{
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
        manager->setInputGain (c.gain, true);
        manager->setOutputGain (c.gain, true);
        flushMessages();
        EXPECT_NEAR (input->getGainSliderValueDB(), c.dB, 0.05);
        EXPECT_NEAR (output->getGainSliderValueDB(), c.dB, 0.05);
        EXPECT_EQ (manager->getInputGain(), c.gain);
        EXPECT_EQ (manager->getOutputGain(), c.gain);
    }
}
} // namespace
} // namespace qor::test

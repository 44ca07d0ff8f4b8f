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
        blocks.push_back ({ effect, param, block != nullptr ? 1 : 0 });
    }
    void paramsPanelDockedChanged (bool docked) override { dockings.push_back (docked); }
    void paramsPanelLaidOut (juce::Rectangle<int> area) override { panelAreas.push_back (area); }

    int chainChanges = 0;
    std::vector<int> selections;
    std::vector<std::pair<int, bool>> states;
    int values = 0;
    std::vector<std::array<int, 3>> valueCalls, started, ended, blocks;
    std::vector<bool> endedChanged;
    std::vector<bool> dockings;
    std::vector<juce::Rectangle<int>> panelAreas;
};

/** Counts change messages. */
struct CentreChangeCounter : juce::ChangeListener
{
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
    void showPresetMenu (bool scratchCell) override { menus.push_back (scratchCell); }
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
    QorPresetEffectsEditor& makeScreen (int count = 4, int width = 1400, QorEditorManager::Services services = {})
    {
        device->setCellData (20, makePreset (20, count, 1), nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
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

TEST_F (CentreEditorTest, LaysOutTheChainItsColumnsAndTheParametersByWindowSize)
{
    using R = juce::Rectangle<int>;
    struct Case
    {
        int w, h;
        bool docked;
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
        flushMessages();
        ASSERT_EQ (centre.isParamsDocked(), c.docked);
        EXPECT_EQ (centre.getChainArea(), c.chainArea);
        EXPECT_EQ (centre.getChainEditor()->getBounds(), c.chainEditor);
        EXPECT_EQ (centre.getLeftColumn(), c.leftColumn);
        EXPECT_EQ (centre.getRightColumn(), c.rightColumn);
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
            EXPECT_EQ (panel->getParentComponent(), bar->getContentHolder());
            EXPECT_EQ (bar->getBottom(), c.h) << "the bar sits along the bottom";
            EXPECT_EQ (bar->getWidth(), c.w);
        }
        else
        {
            EXPECT_EQ (panel->getParentComponent(), &centre);
            EXPECT_EQ (panel->getBounds(), c.paramsPanel);
            EXPECT_FALSE (recorder.panelAreas.empty());
            EXPECT_EQ (recorder.panelAreas.back(), panel->getLocalBounds()) << "the listeners hear of the panel's layout";
        }
    }
}

TEST_F (CentreEditorTest, TheParametersDockIntoTheBottomBarOnTheNextTurnBelowFifteenUnits)
{
    auto& centre = makeScreen();
    centre.setBounds (0, 0, 1000, 700);
    flushMessages();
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
        const bool before = centre.isParamsDocked();
        const auto heard = recorder.dockings.size();
        centre.setBounds (0, 0, 1000, c.height);
        EXPECT_EQ (centre.isParamsDocked(), before) << "the switch waits for the message loop";
        flushMessages();
        EXPECT_EQ (centre.isParamsDocked(), c.docked);
        EXPECT_EQ (centre.getBottomBar()->isVisible(), c.docked);
        if (before != c.docked)
        {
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
    centre.setBounds (0, 0, 1000, 380);
    flushMessages();
    ASSERT_TRUE (centre.isParamsDocked());
    auto shown = centre.getShownEffect();
    ASSERT_NE (shown, nullptr);
    EXPECT_EQ (centre.getBottomBar()->getCaption(), shown->name + " parameters");
    EXPECT_TRUE (centre.getEffectNameLabel().isVisible());
    EXPECT_EQ (centre.getEffectNameLabel().getText(), shown->name + ":  " + shown->description);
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
            bar->setPanelState (cmn::BaseDockingPanel::expanded, false, true);
            for (const auto mods : { juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                     juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier) })
                centre.mouseDown (mouseDownOn (centre, mods));
            EXPECT_EQ (centre.menus, online ? std::vector<bool> {} : std::vector<bool> (2, cell == QorDevice::scratchCell));
            EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::expanded) << "a popup click leaves the bar alone";

            centre.mouseDown (mouseDownOn (centre, juce::ModifierKeys::leftButtonModifier));
            EXPECT_EQ (bar->getPanelState(), cmn::BaseDockingPanel::collapsed);
            EXPECT_EQ (centre.menus.size(), online ? 0u : 2u);
        }
    }
}

TEST_F (CentreEditorTest, TheMainWindowsHooksTakeTheGainsWhenThereAreAny)
{
    std::vector<float> inputs, outputs;
    std::vector<std::pair<float, float>> inputDrags, outputDrags;
    QorEditorManager::Services services;
    services.onInputGainChanged = [&] (float dB) { inputs.push_back (dB); };
    services.onOutputGainChanged = [&] (float dB) { outputs.push_back (dB); };
    services.onInputGainChangedPair = [&] (float a, float b) { inputDrags.emplace_back (a, b); };
    services.onOutputGainChangedPair = [&] (float a, float b) { outputDrags.emplace_back (a, b); };
    int modes = 0;
    services.onInputModeChanged = [&] (int) { ++modes; };
    auto& centre = makeScreen (4, 1400, services);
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
    EXPECT_LE (outputs[0], -100.0f);
    EXPECT_EQ (manager->getInputGain(), 1.0f) << "the main window sets the gains, not the editor";
    EXPECT_EQ (manager->getOutputGain(), 1.0f);

    // A drag's end goes to the pair hooks with both ends.
    auto& inputListener = static_cast<cmn::LevelWatcher::MeterCompBase::Listener&> (centre);
    inputListener.meterGainDragEnded (input, -12.0f, -3.0f);
    inputListener.meterGainDragEnded (output, 0.0f, -6.0f);
    EXPECT_EQ (inputDrags, (std::vector<std::pair<float, float>> { { -12.0f, -3.0f } }));
    EXPECT_EQ (outputDrags, (std::vector<std::pair<float, float>> { { 0.0f, -6.0f } }));
    ASSERT_TRUE (centre.getMainWindowHooks().inputModeChanged);
    centre.getMainWindowHooks().inputModeChanged (2);
    EXPECT_EQ (modes, 1);

    // Without hooks (no main window) a drag's end sets the gain itself.
    centre.setMainWindowHooks ({});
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

    std::vector<std::shared_ptr<GestureEditor>> editors;
    for (size_t i = 0; i < 2; ++i)
    {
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
    const int zero = editors[0]->getValue();
    editors[0]->move (zero + 1);
    editors[0]->move (zero);
    editors[0]->end();

    // A memory-block parameter sends its block.
    const auto type = shown->parameters[0]->type;
    shown->parameters[0]->type = QorParamInfo::typeMemoryBlock;
    editors[0]->move (zero);
    shown->parameters[0]->type = type;
    flushMessages();
    using A = std::array<int, 3>;
    EXPECT_EQ (recorder.blocks, (std::vector<A> { { effect, 0, 0 } }));
    EXPECT_EQ (recorder.started, (std::vector<A> { { effect, 1, first }, { effect, 0, zero } }));
    EXPECT_EQ (recorder.valueCalls, (std::vector<A> { { effect, 1, first + 1 }, { effect, 0, zero + 1 }, { effect, 0, zero } }));
    EXPECT_EQ (recorder.ended, (std::vector<A> { { effect, 1, first + 1 }, { effect, 0, zero } }));
    EXPECT_EQ (recorder.endedChanged, (std::vector<bool> { true, false }));
    EXPECT_GT (changes.count, 0) << "an editor's change message goes on";


    // An editor that is not among the shown ones is ignored, and the shown ones go with the effect.
    auto stranger = std::make_shared<GestureEditor> (shown->parameters[1]);
    stranger->addListener (&centre);
    stranger->start();
    stranger->move (first);
    stranger->end();
    stranger->removeListener (&centre);
    centre.clearEffectEditor();
    EXPECT_TRUE (centre.getParamEditors().empty());
    EXPECT_EQ (editors[0]->getParentComponent(), nullptr);
    editors[1]->start();
    editors[1]->end();
    EXPECT_EQ (recorder.started.size(), 2u);
    EXPECT_EQ (recorder.ended.size(), 2u);
    EXPECT_EQ (recorder.valueCalls.size(), 3u);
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
    EXPECT_EQ (centre.getEffectMenuButton().getParentComponent(), panel);
    EXPECT_EQ (centre.getEffectOnOffButton()->getParentComponent(), panel);
    EXPECT_FALSE (centre.getMidiButton()->isVisible()) << "the picture panels show it";
    EXPECT_FALSE (centre.getEffectMenuButton().isVisible());
    EXPECT_EQ (centre.getInputRouteButton()->getTooltip(), "Input channel route");
    EXPECT_EQ (centre.getDspMeter()->getTooltip(), "DSP load");

    // The meters take the panel's colour, and follow it when the colours change.
    for (auto* meter : { centre.getInputMeter(), centre.getOutputMeter() })
    {
        ASSERT_NE (meter, nullptr);
        EXPECT_EQ (meter->getBackgroundColour(), lookAndFeel->panelColour);
    }
    const auto panelColour = lookAndFeel->panelColour;
    for (const auto colour : { juce::Colour (0xff204060), juce::Colours::transparentBlack })
    {
        lookAndFeel->panelColour = colour;
        centre.sendLookAndFeelChange();
        for (auto* meter : { centre.getInputMeter(), centre.getOutputMeter() })
        {
            EXPECT_EQ (meter->getBackgroundColour(), colour);
            EXPECT_EQ (meter->isOpaque(), ! colour.isTransparent());
        }
    }
    lookAndFeel->panelColour = panelColour;
    centre.sendLookAndFeelChange();

    auto& onOff = centre.getEffectOnOffButton()->getSwitch();
    EXPECT_TRUE (centre.getShowTooltips());
    EXPECT_EQ (onOff.getTooltip(), "Turning On/Off the effect processing");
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

    for (const int cell : { 20, 21, 21 })
    {
        SCOPED_TRACE (cell);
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
    preview.removeListener (&recorder);
}
} // namespace
} // namespace qor::test

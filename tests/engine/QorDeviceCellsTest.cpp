/*
 * Checks how an open device reacts when its cells, presets and effect parameters are edited: which
 * change flags the listeners receive, whether the running chain is kept or replaced, and what the
 * stored and the edited preset hold afterwards. The fixture opens a manager on temporary settings
 * with simple test models, and plays blocks itself until chain jobs and hand-overs are done. Many
 * tests apply a preset with put, make one edit inside changesAfter, then compare the flags and the
 * chain with what they noted before. Notifications travel through the message queue, so it has to
 * be pumped before and after an action to keep earlier messages out of the result.
 */
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/ImpulseTestFiles.h"

#include <gtest/gtest.h>

using namespace qor;

namespace
{
/** A manager with an opened device, a listener, and test effects registered. */
struct OpenDevice : public testing::Test
{
    // The manager is given pointers to the settings and the MIDI manager, so both are declared
    // ahead of it and destroyed after it.
    test::TempSettings settings;
    QorMidiCtrlManager midi;
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    test::RecordingListener listener;
    // Its destructor puts the previous model creators back in the registry; that happens after
    // TearDown has let go of the device and the manager.
    std::unique_ptr<test::TestEffects> effects;
    std::shared_ptr<QorDevice> device;

    void SetUp() override
    {
        test::flushMessages(); // the constructor's gain notifications
        // Joins only after the flush, so the first things it records come from opening the device.
        manager->addListener (&listener);
        manager->openDeviceNow();
        device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        effects = std::make_unique<test::TestEffects> (*device->getEffectFactory());
        ASSERT_GE (effects->ids.size(), 2u) << "the catalogue needs two plain effect types";
        // Each test starts with an idle chain and its messages delivered. The listener's records
        // are not cleared, which lets a test look at what opening sent.
        settle();
        test::flushMessages();
    }

    void TearDown() override
    {
        manager->removeListener (&listener);
        device.reset();
        manager.reset();
    }

    // A preset with the given test effects, as editors make it: a clone of the cell's preset.
    std::shared_ptr<QorPresetData> presetWith (std::initializer_list<int> which)
    {
        auto p = device->getCell (device->getCurrentCell())->clone();
        // Only the chain items are replaced. The name and the other fields stay those of the cell,
        // so applying the result does not count as a rename.
        p->chain.items.clear();
        for (int w : which)
            p->chain.items.add (effects->make (*device->getEffectFactory(), w));
        return p;
    }

    // Returns one entry per deviceChanged call that the action led to, in order of arrival. An
    // empty result means that the listeners heard of no change, and a size of 1 that the edit was
    // reported once.
    std::vector<std::uint16_t> changesAfter (const std::function<void()>& action)
    {
        test::flushMessages(); // what earlier steps posted
        listener.changes.clear();
        action();
        test::flushMessages();
        return listener.changes;
    }

    // Applies a preset to the current cell and waits for its chain.
    void put (const std::shared_ptr<QorPresetData>& p)
    {
        device->setCellData (device->getCurrentCell(), p, nullptr, true);
        settle();
    }

    // Plays blocks (as the audio thread would) until no job waits and no hand-over runs.
    void settle()
    {
        juce::AudioBuffer<float> io (2, 64);
        juce::MidiBuffer midiBuffer;
        for (int i = 0; i < 5000; ++i)
        {
            io.clear();
            // Input and output are the same silent buffer, so the chain runs in place.
            device->processChain (midiBuffer, io.getReadPointer (0), io.getReadPointer (1), nullptr,
                                  io.getWritePointer (0), io.getWritePointer (1), 64);
            // Both conditions matter: a finished job can leave a hand-over that is still running,
            // and that needs further blocks.
            if (device->waitForJobs (0) && device->getHandOverState() == QorDevice::idle)
                return;
            // Gives the job's thread time to work; 5000 rounds of at least 1 ms allow it about
            // five seconds or more.
            juce::Thread::sleep (1);
        }
        FAIL() << "the chain job did not finish";
    }
};
} // namespace

TEST_F (OpenDevice, OpeningSelectsTheStoredCellAndNotifiesAFullChange)
{
    EXPECT_EQ (listener.opened, 1);
    // The settings file is new and holds no stored cell, so the device falls back to cell 0.
    EXPECT_EQ (device->getCurrentCell(), 0);
    ASSERT_EQ (listener.changes.size(), 1u);
    // 0xc3 is 0x80 + 0x40 + 0x02 + 0x01. The tests below meet 0x40 alone for a rename and 0x02
    // when an effect is added.
    EXPECT_EQ (listener.changes[0], 0xc3) << "values, structure, name and description";
    EXPECT_NE (device->getEditedPreset(), nullptr);
    EXPECT_NE (device->getEditedPreset(), device->getCell (0)) << "the edited preset is a clone";
}

TEST_F (OpenDevice, ReselectingTheCurrentCellSendsNothing)
{
    EXPECT_TRUE (changesAfter ([&] { device->setCurrentCell (0, nullptr); }).empty());
}

TEST_F (OpenDevice, TheDeviceAsADocumentBroadcastsEveryEdit)
{
    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
        int calls = 0;
    } counter;
    device->addChangeListener (&counter);

    device->markModified();
    // JUCE merges change messages that are still waiting, so each edit is delivered before the
    // next one is made; otherwise two edits could arrive as a single call.
    test::flushMessages();
    device->markModified();
    test::flushMessages();
    EXPECT_TRUE (device->isModified());
    EXPECT_EQ (counter.calls, 2) << "an edit of a modified device is still a change";

    // Unlike markModified, setModified reports only a flip of the state: true on a modified device
    // leaves the count at 2, and false brings it to 3.
    device->setModified (true);
    test::flushMessages();
    EXPECT_EQ (counter.calls, 2);
    device->setModified (false);
    test::flushMessages();
    EXPECT_EQ (counter.calls, 3);

    EXPECT_EQ (device->shared_from_this(), device);
    device->removeChangeListener (&counter);
}

TEST_F (OpenDevice, NameOnlyChangeKeepsTheChain)
{
    put (presetWith ({ 0 }));
    settle();
    const auto chain = device->getRunningChain();
    ASSERT_NE (chain, nullptr);
    const int built = device->getNumChainsBuilt();

    // Cloned from the stored cell, so the name is the only difference the device can find.
    auto renamed = device->getCell (0)->clone();
    renamed->name = "Renamed";
    // put also settles inside the action, so a rebuild started by mistake would be finished and
    // visible in the checks below.
    const auto changes = changesAfter ([&] { put (renamed); });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], 0x40);
    // The same chain together with an unchanged build count shows that nothing was built, not even
    // a chain that was dropped again.
    EXPECT_EQ (device->getRunningChain(), chain);
    EXPECT_EQ (device->getNumChainsBuilt(), built);
    EXPECT_EQ (device->getEditedPreset()->name, "Renamed");
}

TEST_F (OpenDevice, OneParameterChangeUpdatesInPlace)
{
    put (presetWith ({ 0, 1 }));
    settle();
    const auto chain = device->getRunningChain();
    const int built = device->getNumChainsBuilt();

    auto changed = device->getCell (0)->clone();
    auto& param = *changed->chain.items[1]->parameters[0];
    // Picks a value that surely differs after rounding: 1 becomes 2, and anything else becomes 1.
    // Both fit, because TestEffects accepts only types whose parameters have a maximum of at least
    // 2.
    const int newValue = param.getRoundedValue() == 1 ? 2 : 1;
    param.value = newValue;
    const auto changes = changesAfter ([&] { put (changed); });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], 0x10);
    EXPECT_EQ (device->getRunningChain(), chain);
    EXPECT_EQ (device->getNumChainsBuilt(), built);
    // Reads the value back from the model inside the running chain, which proves that the edit
    // reached the sound and not only the preset data.
    EXPECT_EQ (chain->filters[1]->getModel()->getParameterSteps (param.number), newValue);
}

TEST_F (OpenDevice, OnOffChangeSwitchesTheNodeInPlace)
{
    put (presetWith ({ 0 }));
    settle();
    const auto chain = device->getRunningChain();
    // The arguments are cell 0, effect 0 and state 0, which switches the effect off.
    const auto changes = changesAfter ([&] { manager->setCellEffectState (0, 0, 0, nullptr); });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], 0x4);
    settle();
    EXPECT_EQ (device->getRunningChain(), chain);
    EXPECT_FALSE (chain->filters[0]->getOn());
    EXPECT_EQ (manager->getCellEffectState (0, 0), 0);
    // The same state again changes nothing; 5 switches it on.
    EXPECT_TRUE (changesAfter ([&] { manager->setCellEffectState (0, 0, 0, nullptr); }).empty());
    manager->setCellEffectState (0, 0, 5, nullptr);
    // The 5 reads back as 1, since the getter reports on or off and not the number that was passed
    // in.
    EXPECT_EQ (manager->getCellEffectState (0, 0), 1);
}

TEST_F (OpenDevice, ExtraEffectBuildsANewChain)
{
    put (presetWith ({ 0 }));
    settle();
    const auto chain = device->getRunningChain();
    const auto changes = changesAfter ([&] { put (presetWith ({ 0, 1 })); });
    ASSERT_EQ (changes.size(), 1u);
    // Only the structure bit is tested, so other flags may come with it.
    EXPECT_EQ (changes[0] & 0x2, 0x2);
    settle();
    const auto next = device->getRunningChain();
    ASSERT_NE (next, nullptr);
    EXPECT_NE (next, chain);
    EXPECT_EQ (next->filters.size(), 2);
}

TEST_F (OpenDevice, CellSelectionRemembersUserCellsOnly)
{
    device->setCurrentCell (5, nullptr);
    EXPECT_EQ (settings.get().getIntValue ("qor.curr.preset", -1), 5);
    // Cells 0 to 127 belong to the user and 128 is the scratch cell. Selecting the scratch cell
    // works, but the settings keep 5, the last user cell.
    device->setCurrentCell (QorDevice::scratchCell, nullptr);
    EXPECT_EQ (device->getCurrentCell(), 128);
    EXPECT_EQ (settings.get().getIntValue ("qor.curr.preset", -1), 5);
    // One past the scratch cell: the request is ignored and the selection stays at 128.
    device->setCurrentCell (129, nullptr);
    EXPECT_EQ (device->getCurrentCell(), 128);
}

TEST_F (OpenDevice, SelectNextCellStopsAtTheLastUserCell)
{
    device->setCurrentCell (126, nullptr);
    device->selectNextCell (126);
    EXPECT_EQ (device->getCurrentCell(), 127);
    // From 127 the selection neither wraps round to 0 nor moves on to the scratch cell at 128.
    device->selectNextCell (127);
    EXPECT_EQ (device->getCurrentCell(), 127);
}

TEST_F (OpenDevice, LoadingIntoCellMinusOneUsesTheScratchCell)
{
    auto p = presetWith ({ 1 });
    p->name = "From the browser";
    // The test keeps ownership of the preset and passes a plain pointer; the device stores a
    // clone, and it is the clone that gets cell index 128.
    device->loadPresetIntoCell (-1, p.get());
    EXPECT_EQ (device->getCurrentCell(), 128);
    EXPECT_EQ (device->getCell (128)->name, "From the browser");
    EXPECT_EQ (device->getCell (128)->cellIndex, 128);
    EXPECT_NE (device->getCell (128), p) << "a clone is stored";
}

TEST_F (OpenDevice, ReplacedPresetLeavesItsCell)
{
    // This reference keeps the replaced preset alive, so its index can still be read after the
    // cell has let go of it.
    const auto old = device->getCell (3);
    auto p = presetWith ({ 0 });
    device->setCellData (3, p, nullptr, true);
    EXPECT_EQ (old->cellIndex, -1);
    EXPECT_EQ (p->cellIndex, 3);
    // Valid indices run from 0 to 128, scratch cell included; the neighbours on both sides give
    // null instead of reading out of bounds.
    EXPECT_EQ (device->getCell (-1), nullptr);
    EXPECT_EQ (device->getCell (129), nullptr);
}

TEST_F (OpenDevice, VolumePedalIsReappliedOnPresetSwitch)
{
    // The volume pedal's last value reaches the Volume effect of the next selected preset.
    const auto& volume = device->getEffectFactory()->getEffect (0x00070000);
    if (volume == nullptr || volume->parameters.empty())
        GTEST_SKIP() << "no Volume effect in the catalogue";
    auto p = device->getCell (7)->clone();
    auto fx = QorEffectInfo::clone (*volume);
    fx->resetToDefaults();
    p->chain.items.add (fx);
    device->setCellData (7, p, nullptr, false);
    // Set before the cell is selected, because the selection is what applies the pedal to the
    // edited preset.
    midi.volumePedalValue = 64;
    device->setCurrentCell (7, nullptr);
    const auto& param = *device->getEditedPreset()->chain.items[0]->getParameter (0);
    // The pedal's share is 64 / 127, about 0.504 of the maximum, and it is not rounded to a whole
    // step: a maximum of 100 would give about 50.39.
    EXPECT_NEAR (param.value, 64.0 / 127.0 * param.maximum, 1e-9);
    EXPECT_EQ (device->getCell (7)->chain.items[0]->getParameter (0)->value, fx->getParameter (0)->value)
        << "the stored preset keeps its value";
}

TEST_F (OpenDevice, ParameterValueSetterComparesRoundedValues)
{
    auto p = presetWith ({ 0 });
    // 2.6 rounds to 3, so setting 3 counts as no change and the stored fraction survives. Setting
    // 4 differs after rounding and replaces it with exactly 4.0.
    p->chain.items[0]->parameters[0]->value = 2.6;
    put (p);
    EXPECT_TRUE (changesAfter ([&] { manager->setCellEffectParamValue (0, 0, 0, 3, nullptr); }).empty());
    EXPECT_EQ (device->getCell (0)->chain.items[0]->parameters[0]->value, 2.6);

    const auto changes = changesAfter ([&] { manager->setCellEffectParamValue (0, 0, 0, 4, nullptr); });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], 0x10);
    EXPECT_EQ (device->getCell (0)->chain.items[0]->parameters[0]->value, 4.0);
    EXPECT_EQ (manager->getCellEffectParam (0, 0, 0)->value, 4.0) << "the edited preset follows";
    // An effect index or a parameter index outside the preset gives null, so callers must check
    // before they use the result.
    EXPECT_EQ (manager->getCellEffectParam (0, 5, 0), nullptr);
    EXPECT_EQ (manager->getCellEffectParam (0, 0, 999), nullptr);
}

TEST_F (OpenDevice, ChainSelectionOfAnotherCellLeavesTheEditedPreset)
{
    put (presetWith ({ 0, 1 }));
    // Cell 9 is not the current one, so its selection is stored without touching the edited
    // preset, which belongs to cell 0.
    manager->setCellChainSelection (9, 1, nullptr);
    EXPECT_EQ (manager->getCellChainSelection (9), 1);
    EXPECT_EQ (manager->getCellChainSelection (0), device->getEditedPreset()->chainSelection);
    EXPECT_EQ (manager->getCellChainSelection (-1), -1);
    // -1 stands for no such effect, apart from 0 for off and 1 for on.
    EXPECT_EQ (manager->getCellEffectState (9, 0), -1) << "cell 9 holds no effects";
}

TEST_F (OpenDevice, PedalMovesChangeTheCurrentPresetThroughAnApply)
{
    // Pedal moves land on every effect of the type, through the controller rule (0..maximum).
    put (presetWith ({ 0, 1 }));
    // The pedal is addressed by effect type, not by position, so the second effect's type moves
    // item 1.
    const auto type = effects->ids[1];
    const int maximum = device->getEditedPreset()->chain.items[1]->parameters[0]->maximum;
    // 127 is the top of the MIDI controller range and maps to the parameter's full maximum.
    const auto changes = changesAfter ([&] { device->setPedalValue (type, 0, 127); });
    ASSERT_EQ (changes.size(), 1u);
    EXPECT_EQ (changes[0], 0x10);
    EXPECT_EQ (device->getEditedPreset()->chain.items[1]->parameters[0]->value, (double) maximum);
    // The stored cell follows as well as the edited preset, unlike the pedal value reapplied on a
    // preset switch.
    EXPECT_EQ (device->getCell (0)->chain.items[1]->parameters[0]->value, (double) maximum);

    // The same value again changes nothing; an unknown type changes nothing.
    EXPECT_TRUE (changesAfter ([&] { device->setPedalValue (type, 0, 127); }).empty());
    EXPECT_TRUE (changesAfter ([&] { device->setPedalValue (0x7fff0000, 0, 3); }).empty());
}

TEST_F (OpenDevice, ReimportedImpulseWithTheSameNameAndSizeReachesTheChain)
{
    const auto factory = device->getEffectFactory();
    const auto& entry = factory->getEffect (0x003E0000); // the impulse-response effect
    ASSERT_NE (entry, nullptr);
    // The impulse parameter is found by its type, so the test does not depend on its position in
    // the catalogue.
    int blockParam = -1;
    for (int i = 0; i < (int) entry->parameters.size(); ++i)
        if (entry->parameters[(size_t) i]->type == QorParamInfo::typeMemoryBlock)
            blockParam = i;
    ASSERT_GE (blockParam, 0);

    // An empty list gives an empty chain, so the effect added below is item 0.
    auto preset = presetWith ({});
    auto effect = QorEffectInfo::clone (*entry);
    effect->on = 1.0f;
    preset->chain.items.add (effect);
    put (preset);

    const auto first = std::make_shared<QorNamedMemBlock> ("Room", test::wavFile (256, 8000));
    // Both files have 44 + 256 x 2 = 556 bytes and differ only in their sample values. As the
    // hashes agree, only a comparison of the contents can tell the two apart.
    const auto second = std::make_shared<QorNamedMemBlock> ("Room", test::wavFile (256, -12000));
    ASSERT_EQ (first->getHash(), second->getHash()) << "same name and size";

    manager->setCellEffectParamMemBlock (0, 0, blockParam, first, nullptr);
    settle();
    // Noted after the first impulse has settled, so any further build belongs to the second one.
    const int built = device->getNumChainsBuilt();
    const auto running = device->getRunningChain();

    manager->setCellEffectParamMemBlock (0, 0, blockParam, second, nullptr);
    settle();
    const auto stored = device->getCell (0)->chain.items[0]->parameters[(size_t) blockParam]->memoryBlock;
    ASSERT_NE (stored, nullptr);
    // Stored and edited preset are checked separately, since they are different objects and either
    // could keep the old impulse.
    EXPECT_TRUE (stored->hasSameContentAs (*second));
    const auto edited = device->getEditedPreset()->chain.items[0]->parameters[(size_t) blockParam]->memoryBlock;
    ASSERT_NE (edited, nullptr);
    EXPECT_TRUE (edited->hasSameContentAs (*second));
    EXPECT_GT (device->getNumChainsBuilt(), built) << "the chain still plays the old impulse";
    EXPECT_NE (device->getRunningChain(), running);
}

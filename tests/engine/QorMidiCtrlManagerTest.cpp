/*
 * Drives the real MIDI controller manager with hand-built messages and checks what its listeners
 * hear, which values it stores and how the device reacts. The fixture opens a device, which also
 * brings the mapping set into being, and its tests map a controller to a command before sending
 * that controller's messages. Listener calls arrive through the message loop, so a test has to
 * pump that loop before it looks at the recorded events. The last two tests build a manager with
 * no settings or device, to cover destruction with posted work pending and edits made while other
 * threads send and read.
 */
#include "effects/model/QorFilter.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/MidiTestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using namespace qor;

namespace
{
using qor::test::CountingRegistration;

/** Records what the manager tells its listeners, in order: ('c', command, value) or ('m', status, data 2). */
struct RecordingMidiListener : QorMidiCtrlManager::Listener
{
    // The defaulted comparison lets whole event vectors go into EXPECT_EQ, so order and content
    // are checked together.
    struct Event { char kind; int a, b; bool operator== (const Event&) const = default; };
    std::vector<Event> events;
    // Counted apart from the events, so clearing the events between steps does not upset the
    // running total that feed() waits on.
    int messages = 0;

    void midiMessageReceived (const juce::MidiMessage& m) override
    {
        ++messages;
        // A two-byte message has no second data byte and is recorded with 0 instead of reading
        // past its end.
        events.push_back ({ 'm', m.getRawData()[0], m.getRawDataSize() > 2 ? m.getRawData()[2] : 0 });
    }
    void midiCtrlCommand (int id, int value) override { events.push_back ({ 'c', id, value }); }

    std::vector<int> commandValues() const
    {
        std::vector<int> v;
        for (const auto& e : events)
            if (e.kind == 'c')
                v.push_back (e.b);
        return v;
    }
};

juce::MidiMessage cc (int channel, int controller, int value)
{
    return juce::MidiMessage::controllerEvent (channel, controller, value);
}

/** A device manager with an opened device and the real MIDI controller manager. */
struct MidiControl : testing::Test
{
    test::TempSettings settings;
    int registered = 0;
    // Members are destroyed in reverse order: the counter outlives the registration that points to
    // it, and this manager outlives the device manager that holds its address.
    QorMidiCtrlManager midi { &settings.get(), std::make_unique<CountingRegistration> (&registered) };
    std::shared_ptr<QorDeviceManager> manager = std::make_shared<QorDeviceManager> (&settings.get(), &midi);
    std::shared_ptr<QorDevice> device;
    RecordingMidiListener rec;

    void SetUp() override
    {
        manager->openDeviceNow();
        device = manager->getDevice();
        ASSERT_NE (device, nullptr);
        ASSERT_NE (midi.getMappingSet(), nullptr);
        midi.addListener (&rec);
        // Delivers whatever opening the device has posted, so it cannot mix with the events of the
        // test body.
        test::flushMessages();
    }

    void TearDown() override
    {
        midi.removeListener (&rec);
        // The fixture gives up its own reference first, so it does not keep the device alive
        // across the close.
        device.reset();
        manager->closeDevice();
        manager.reset();
    }

    /** Feeds messages as a MIDI input thread does and waits until the listeners heard all of them. */
    void feed (std::initializer_list<juce::MidiMessage> messages)
    {
        // The target is relative to the total so far, so feed() can be called repeatedly. Waiting
        // for raw messages covers commands too, because the manager reports a message's command
        // before the message itself.
        const int target = rec.messages + (int) messages.size();
        for (const auto& m : messages)
            midi.handleIncomingMidiMessage (nullptr, m);
        // A timeout here fails the test but returns only from feed(); the calling test carries on.
        ASSERT_TRUE (test::pumpMessagesUntil ([&] { return rec.messages >= target; }));
    }

    void assign (int command, int channel, int controller, std::uint8_t mode)
    {
        midi.getMappingSet()->addCtrl (command, QorMidiCtrl (channel, controller, mode));
    }

    void resetMappings()
    {
        // Clearing posts a change message, and handling it can reset stored control values.
        // Flushing before the next assignment keeps that reset out of the following case, and the
        // events are dropped last so that nothing from the flush remains.
        midi.getMappingSet()->clear();
        test::flushMessages();
        rec.events.clear();
    }
};
} // namespace

TEST_F (MidiControl, ValueRules)
{
    struct Case
    {
        std::uint8_t mode;
        int command;
        std::vector<int> sent;
        std::vector<int> heard;
        int storedAfter; // -2: the command has no stored value
    };
    // Knob values pass unchanged. A button on command 100, which stores nothing, runs on zero as
    // well and is heard as 127 each time. In switch mode on command 102 the zero yields no command
    // and 5 and 9 are both heard as 127. Mode 0x41 is none of the three named modes and passes its
    // values on as a knob does.
    const Case cases[] = {
        { QorMidiCtrl::switchMode, 31, { 127, 0, 127, 127 }, { 127, 0, 127 }, 127 },
        { QorMidiCtrl::button, 32, { 127, 0, 127, 0 }, { 127, 0, 127, 0 }, 0 },
        { QorMidiCtrl::button, 100, { 127, 0, 127 }, { 127, 127, 127 }, -2 },
        { QorMidiCtrl::switchMode, 102, { 5, 0, 9 }, { 127, 127 }, -2 },
        { QorMidiCtrl::knob, 10, { 0, 64, 127, 3 }, { 0, 64, 127, 3 }, 3 },
        { 0x41, 33, { 5, 126 }, { 5, 126 }, 126 },
    };
    for (const auto& c : cases)
    {
        resetMappings();
        assign (c.command, 4, 21, c.mode);
        for (int v : c.sent)
            feed ({ cc (4, 21, v) });
        EXPECT_EQ (rec.commandValues(), c.heard) << "command " << c.command << " mode " << (int) c.mode;
        for (const auto& e : rec.events)
        {
            if (e.kind == 'c')
            {
                EXPECT_EQ (e.a, c.command);
            }
        }
        // Commands 31 to 38 map to slots 0 to 7, so command 33 is read from slot 2. The marker -2
        // lies outside the -1 to 127 that a slot can hold, so it cannot be mistaken for an unset
        // control.
        const int stored = c.command == 10 ? midi.wahPedalValue.load()
                         : c.command >= 31 && c.command <= 38 ? midi.controlValues[(size_t) (c.command - 31)].load()
                                                              : -2;
        EXPECT_EQ (stored, c.storedAfter) << "command " << c.command;
    }
}

// Both pedals start with usable positions, while a control starts at -1, a value no controller can
// send. The mapping set stays null until a device is attached or createMappingSet() is called.
TEST_F (MidiControl, StartingValues)
{
    int reg = 0;
    QorMidiCtrlManager fresh (nullptr, std::make_unique<CountingRegistration> (&reg));
    EXPECT_EQ (fresh.volumePedalValue.load(), 65);
    EXPECT_EQ (fresh.wahPedalValue.load(), 105);
    for (const auto& v : fresh.controlValues)
        EXPECT_EQ (v.load(), -1);
    EXPECT_EQ (fresh.getMappingSet(), nullptr);
}

TEST_F (MidiControl, NavigationTargets)
{
    struct Case { int start, command, value, expected; };
    // Banks are four cells wide. From cell 5, command 1 goes to the next bank's first cell, 8, and
    // command 2 to the previous one's, 0. Commands 3 to 6 pick a place inside the current bank, so
    // from 13 command 5 gives 12 + 2 = 14. Commands 7 and 8 step by one cell. A target outside 0
    // to 127 leaves the cell alone, as does a value of 0.
    const Case cases[] = {
        { 124, 1, 127, 124 }, { 5, 1, 127, 8 }, { 2, 2, 127, 2 }, { 5, 2, 127, 0 }, { 13, 5, 127, 14 },
        { 13, 3, 127, 12 }, { 9, 6, 127, 11 }, { 9, 6, 0, 9 }, { 127, 7, 127, 127 }, { 126, 7, 127, 127 },
        { 0, 8, 127, 0 }, { 5, 8, 127, 4 }, { 5, 8, 0, 5 }, { 128, 6, 127, 128 }, { 128, 8, 127, 127 },
    };
    for (const auto& c : cases)
    {
        resetMappings();
        device->setCurrentCell (c.start, nullptr);
        // Without this check, a case that expects the cell to stay put could pass on a start that
        // was never reached.
        ASSERT_EQ (device->getCurrentCell(), c.start);
        assign (c.command, 1, 80, QorMidiCtrl::knob);
        feed ({ cc (1, 80, c.value) });
        EXPECT_EQ (device->getCurrentCell(), c.expected) << "cell " << c.start << " command " << c.command;
        EXPECT_EQ (rec.events.front(), (RecordingMidiListener::Event { 'c', c.command, c.value }))
            << "the listeners hear the command either way";
    }
}

TEST_F (MidiControl, NavigationGateDecides)
{
    std::vector<std::pair<int, int>> asked;
    bool allow = false;
    // The flag is captured by reference, so changing it later alters the answer of the gate
    // already installed.
    midi.setNavigationGate ([&] (int from, int to) { asked.emplace_back (from, to); return allow; });
    device->setCurrentCell (4, nullptr);
    assign (7, 1, 81, QorMidiCtrl::knob);
    assign (1, 1, 82, QorMidiCtrl::knob);

    feed ({ cc (1, 81, 127), cc (1, 82, 127) });
    EXPECT_EQ (device->getCurrentCell(), 4);
    allow = true;
    feed ({ cc (1, 82, 127) });
    EXPECT_EQ (device->getCurrentCell(), 8);
    // The gate sees each attempt with the current and the target cell. Both refusals leave the
    // cell at 4, so the third request starts from 4 again.
    EXPECT_EQ (asked, (std::vector<std::pair<int, int>> { { 4, 5 }, { 4, 8 }, { 4, 8 } }));
}

// From the scratch cell the bank presets would name cells 129 to 131, which do not exist: the gate
// (which may write the left cell's edits) is not consulted for a switch that cannot happen.
TEST_F (MidiControl, TheGateIsAskedOnlyForACellThatExists)
{
    std::vector<std::pair<int, int>> asked;
    midi.setNavigationGate ([&] (int from, int to) { asked.emplace_back (from, to); return true; });
    device->setCurrentCell (QorDevice::scratchCell, nullptr);
    assign (4, 1, 83, QorMidiCtrl::knob);
    assign (1, 1, 84, QorMidiCtrl::knob);
    assign (7, 1, 85, QorMidiCtrl::knob);
    assign (8, 1, 86, QorMidiCtrl::knob);

    feed ({ cc (1, 83, 127), cc (1, 84, 127), cc (1, 85, 127) });
    EXPECT_EQ (device->getCurrentCell(), QorDevice::scratchCell);
    EXPECT_TRUE (asked.empty());

    // Stepping back from the scratch cell lands on 127, a real cell, so this time the gate is
    // asked.
    feed ({ cc (1, 86, 127) });
    EXPECT_EQ (device->getCurrentCell(), 127);
    EXPECT_EQ (asked, (std::vector<std::pair<int, int>> { { QorDevice::scratchCell, 127 } }));
}

TEST_F (MidiControl, RoutingAndOrder)
{
    assign (31, 2, 10, QorMidiCtrl::knob);
    assign (32, 2, 10, QorMidiCtrl::knob); // the same controller on a later mapping
    feed ({ cc (2, 10, 99) });
    using E = RecordingMidiListener::Event;
    // The status byte is 0xb0 plus the channel less one, so channel 2 gives 0xb1. The command
    // comes before the raw message, which is the order feed() depends on.
    EXPECT_EQ (rec.events, (std::vector<E> { { 'c', 31, 99 }, { 'm', 0xb1, 99 } }));
    EXPECT_EQ (midi.controlValues[1].load(), -1) << "command 32 did not run";

    rec.events.clear();
    // The note has the same channel and number as the mapped controller, yet only controller
    // messages are matched against mappings. Controller 11 has no mapping, so it too is reported
    // only as a raw message.
    feed ({ juce::MidiMessage::noteOn (2, 10, (juce::uint8) 99), cc (2, 11, 5) });
    EXPECT_EQ (rec.events, (std::vector<E> { { 'm', 0x91, 99 }, { 'm', 0xb1, 5 } }));
}

TEST_F (MidiControl, LosingTheLastControllerForgetsAControlButNotAPedal)
{
    assign (33, 1, 30, QorMidiCtrl::knob);
    assign (9, 1, 31, QorMidiCtrl::knob);
    feed ({ cc (1, 30, 100), cc (1, 31, 30) });
    EXPECT_EQ (midi.controlValues[2].load(), 100);
    EXPECT_EQ (midi.volumePedalValue.load(), 30);

    midi.getMappingSet()->removeCtrl (33, 0);
    midi.getMappingSet()->removeCtrl (9, 0);
    // The control is reset from the message loop, not inside removeCtrl(), so the test has to pump
    // until -1 appears. The flush afterwards gives the pedal the same chance to change before it
    // is checked.
    ASSERT_TRUE (test::pumpMessagesUntil ([&] { return midi.controlValues[2].load() == -1; }));
    test::flushMessages();
    EXPECT_EQ (midi.volumePedalValue.load(), 30);
}

TEST_F (MidiControl, SuspendedCommandsStillReportMessages)
{
    assign (34, 1, 40, QorMidiCtrl::knob);
    // This is a count, not a flag, so each increment needs its own decrement. While it is above
    // zero a mapped command is neither heard nor stored, but the raw message still arrives, which
    // lets feed() finish.
    ++midi.commandSuspendCount;
    feed ({ cc (1, 40, 50) });
    EXPECT_EQ (rec.commandValues(), std::vector<int>());
    EXPECT_EQ (rec.messages, 1);
    EXPECT_EQ (midi.controlValues[3].load(), -1);
    --midi.commandSuspendCount;
    feed ({ cc (1, 40, 50) });
    EXPECT_EQ (rec.commandValues(), std::vector<int> { 50 });
}

TEST_F (MidiControl, AttachAndDetachRegisterForMidiInput)
{
    EXPECT_EQ (registered, 1);
    // Switching the effects off detaches the device and takes the registration count back to 0;
    // switching them on attaches the same device again.
    manager->setEffectsEnabled (false);
    EXPECT_EQ (registered, 0);
    EXPECT_EQ (midi.getDevice(), nullptr);
    manager->setEffectsEnabled (true);
    EXPECT_EQ (registered, 1);
    EXPECT_EQ (midi.getDevice(), device);
    const auto* set = midi.getMappingSet();
    manager->closeDevice();
    EXPECT_EQ (registered, 0);
    EXPECT_EQ (midi.getDevice(), nullptr);
    // The fixture's own shared pointer has kept the device alive through the close, so it can be
    // attached again directly. The mapping set survives the detach, so its address must not
    // change.
    midi.setDevice (device);
    EXPECT_EQ (registered, 1);
    EXPECT_EQ (midi.getMappingSet(), set) << "later attaches only re-register";
}

TEST_F (MidiControl, OutputLevelCommandReachesTheDeviceManager)
{
    assign (20, 1, 7, QorMidiCtrl::knob);
    feed ({ cc (1, 7, 127) });
    // The top of the controller range is +6 dB, which is a gain of 10^(6/20), about 1.995.
    EXPECT_NEAR (manager->getOutputGain(), std::pow (10.0f, 6.0f / 20.0f), 1e-5f);
}

TEST_F (MidiControl, VolumePedalMovesTheVolumeEffect)
{
    const auto& volume = device->getEffectFactory()->getEffect (QorPedalState::volumePedalTypeId);
    if (volume == nullptr || volume->getParameter (0) == nullptr)
        GTEST_SKIP() << "no Volume effect in the catalogue";
    auto p = device->getCell (3)->clone();
    auto fx = QorEffectInfo::clone (*volume);
    fx->resetToDefaults();
    // Starting at the maximum makes the pedal's move to the bottom visible.
    fx->getParameter (0)->value = fx->getParameter (0)->maximum;
    p->chain.items.clear();
    p->chain.items.add (fx);
    device->setCellData (3, p, nullptr, false);
    // Selecting the cell after its data is replaced makes the one-effect chain the edited preset,
    // which is where the pedal's change is read back.
    device->setCurrentCell (3, nullptr);

    assign (9, 1, 11, QorMidiCtrl::knob);
    feed ({ cc (1, 11, 0) });
    EXPECT_EQ (midi.volumePedalValue.load(), 0);
    EXPECT_EQ (device->getEditedPreset()->chain.items[0]->getParameter (0)->value, 0.0);
}

TEST_F (MidiControl, AnAssignedPedalReachesANewlyBuiltNode)
{
    const auto& volume = device->getEffectFactory()->getEffect (QorPedalState::volumePedalTypeId);
    if (volume == nullptr || volume->getParameter (0) == nullptr)
        GTEST_SKIP() << "no Volume effect in the catalogue";
    // The registry is shared by the whole process, so the earlier entry is kept and put back at
    // the end; otherwise later tests would get the test model.
    const auto previous = QorEffectDspRegistry::find (QorPedalState::volumePedalTypeId);
    QorEffectDspRegistry::add<test::HalfGainModel> (QorPedalState::volumePedalTypeId);

    // Builds a fresh node from an effect set to its maximum and returns the steps its model
    // received, or -1 when no node or model came back. Passing the manager lets the builder ask
    // for the pedal's position.
    const auto build = [&]
    {
        auto fx = QorEffectInfo::clone (*volume);
        fx->resetToDefaults();
        fx->getParameter (0)->value = fx->getParameter (0)->maximum;
        const int number = fx->getParameter (0)->number;
        auto node = QorFilter::buildFilterNode (device->getEffectFactory().get(), fx, 120.0, &midi);
        const int steps = node != nullptr && node->getModel() != nullptr ? (int) node->getModel()->getParameterSteps (number) : -1;
        return std::pair<int, int> (steps, (int) fx->getParameter (0)->maximum);
    };

    const auto [unassigned, maximum] = build();
    // The pedal already holds its starting value of 65 here, so this shows that the value counts
    // only once a controller is assigned.
    EXPECT_EQ (unassigned, maximum) << "without a controller the preset's own value is used";

    assign (9, 1, 12, QorMidiCtrl::knob);
    feed ({ cc (1, 12, 0) });
    EXPECT_EQ (build().first, 0) << "the pedal's last value, at the bottom of the range";

    // Reached even when a check above fails, since EXPECT failures do not leave the test.
    QorEffectDspRegistry::add (QorPedalState::volumePedalTypeId, previous);
}

TEST (MidiCtrlManager, PostedActionsDoNothingOnceTheManagerIsGone)
{
    int reg = 0;
    RecordingMidiListener rec;
    auto midi = std::make_unique<QorMidiCtrlManager> (nullptr, std::make_unique<CountingRegistration> (&reg));
    // No device is attached here, so the mapping set has to be created by hand.
    midi->createMappingSet();
    midi->addListener (&rec);
    midi->getMappingSet()->addCtrl (9, QorMidiCtrl (1, 1, QorMidiCtrl::knob));
    midi->handleIncomingMidiMessage (nullptr, cc (1, 1, 0));
    // The worker stores the value before it posts; wait for that without running the message loop.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // The five second limit turns a value that never arrives into a failure instead of a hang.
    while (midi->volumePedalValue.load() != 0 && juce::Time::getMillisecondCounter() < deadline)
        std::this_thread::yield();
    ASSERT_EQ (midi->volumePedalValue.load(), 0);
    // The notification is still queued at this point. The flush then runs it with the manager
    // gone, and the listener, declared earlier and so still alive, must hear nothing.
    midi.reset();
    test::flushMessages();
    EXPECT_TRUE (rec.events.empty());
}

TEST (MidiCtrlManager, ConcurrentInputEditsAndReaders)
{
    int reg = 0;
    QorMidiCtrlManager midi (nullptr, std::make_unique<CountingRegistration> (&reg));
    midi.createMappingSet();
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    std::vector<std::thread> threads;
    // The two senders use channels 1 and 2 with controllers 0 to 3, the same ones the edits below
    // add and remove, so lookups keep meeting mappings that are changing.
    for (int t = 0; t < 2; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 20000 && ! stop.load(); ++i)
                midi.handleIncomingMidiMessage (nullptr, cc (1 + t, i % 4, i % 128));
        });
    threads.emplace_back ([&]
    {
        std::int32_t v = 0;
        while (! stop.load())
        {
            midi.getAssignedPedalValue (9, v);
            reads.fetch_add (1);
        }
    });

    auto* set = midi.getMappingSet();
    const auto xml = juce::parseXML ("<MidiCtrlsMappings><mapping cmdId='9' ctrl='1010000'/>"
                                     "<mapping cmdId='1f' ctrl='1020100'/></MidiCtrlsMappings>");
    // Edits and message pumping stay on the test thread while the others send and read. Clearing
    // every 10 rounds and loading every 15 means the XML sometimes lands on an empty set, as in
    // round 30, and sometimes on existing mappings, as in round 15.
    for (int round = 0; round < 200; ++round)
    {
        set->addCtrl (9, QorMidiCtrl (1, round % 4, QorMidiCtrl::knob));
        set->addCtrl (31 + round % 8, QorMidiCtrl (2, round % 4, QorMidiCtrl::button));
        set->removeCtrl (9, 0);
        if (round % 10 == 0)
            set->clear();
        if (round % 15 == 0)
            set->loadFromXml (*xml);
        test::pumpMessagesFor (1);
    }
    // The reader loops until this is set, so it has to come before the joins. The threads must be
    // joined before the manager they use goes out of scope.
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_GT (reads.load(), 0);
    // Whatever the interleaving, a slot may hold only -1 or a value that a controller can send.
    for (const auto& v : midi.controlValues)
        EXPECT_TRUE (v.load() >= -1 && v.load() <= 127);
    test::flushMessages();
}

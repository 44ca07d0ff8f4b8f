/*
 * Checks the set that ties commands to MIDI controllers: the command table behind it, the rules
 * for adding and removing, its XML form and the snapshot read for pedal values. The fixture
 * creates the set through a manager without settings, so it starts empty. An edit can be read back
 * at once, whereas its change message arrives later through the message loop and may stand for
 * several edits. Tests that count changes therefore flush the loop before and after the edit, and
 * the others read the set directly.
 */
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/engine/MidiTestSupport.h"

#include <gtest/gtest.h>

using namespace qor;

namespace
{
using qor::test::CountingRegistration;

/** Counts the set's (coalesced) change messages. */
struct ChangeCounter : juce::ChangeListener
{
    int count = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
};

struct MappingSet : testing::Test
{
    int registered = 0;
    // The counter is declared first because the registration keeps its address until the manager
    // is destroyed.
    QorMidiCtrlManager midi { nullptr, std::make_unique<CountingRegistration> (&registered) };
    QorMidiCtrlMappingSet* set = nullptr;
    ChangeCounter changes;

    void SetUp() override
    {
        midi.createMappingSet();
        set = midi.getMappingSet();
        ASSERT_NE (set, nullptr);
        set->addChangeListener (&changes);
    }

    // The listener is declared after the manager that owns the set, so it is destroyed first and
    // has to be taken off the set here.
    void TearDown() override { set->removeChangeListener (&changes); }

    // Returns how many change messages an action causes, not how many edits it makes. The first
    // flush delivers notices left from earlier edits, so they are not counted against this action.
    int changesAfter (const std::function<void()>& action)
    {
        test::flushMessages();
        changes.count = 0;
        action();
        test::flushMessages();
        return changes.count;
    }
};

using Ctrl = std::tuple<int, int, int>; // channel, controller, mode

// Flattens controllers into tuples that compare by value. The mode is included, so a controller
// kept with the wrong mode shows up as a difference.
std::vector<Ctrl> describe (const juce::Array<QorMidiCtrl>& ctrls)
{
    std::vector<Ctrl> out;
    for (const auto& c : ctrls)
        out.emplace_back (c.message.getChannel(), c.message.getControllerNumber(), (int) c.mode);
    return out;
}
} // namespace

TEST_F (MappingSet, CommandTableOrderGroupsAndTexts)
{
    // The order is part of the check and is not numeric: 2 comes before 1, 8 before 7, and 116 and
    // 117 before 106.
    const std::vector<int> expected { 100, 2, 1, 3, 4, 5, 6, 8, 7, 9, 10, 19, 20, 31, 32, 33, 34, 35, 36, 37, 38,
                                      101, 102, 103, 104, 105, 116, 117, 106, 107, 108, 109, 110, 111, 112, 113,
                                      114, 115 };
    std::vector<int> ids;
    for (const auto* c : midi.getCommands())
    {
        ids.push_back (c->id);
        EXPECT_EQ (c->flags, 0) << c->id;
    }
    EXPECT_EQ (ids, expected);

    ASSERT_NE (midi.findCommand (31), nullptr);
    EXPECT_EQ (midi.findCommand (31)->name, "Control 1");
    EXPECT_EQ (midi.findCommand (31)->description, "Controls the param assigned to 'Control 1'.");
    EXPECT_EQ (midi.findCommand (38)->name, "Control 8");
    EXPECT_EQ (midi.findCommand (101)->group, "Tools : Rhythm player");
    EXPECT_EQ (midi.findCommand (116)->group, "Tools : Loop station");
    EXPECT_EQ (midi.findCommand (115)->group, "Tools : Ideas recorder");
    EXPECT_EQ (midi.findCommand (107)->name, "Backing track level");
    EXPECT_EQ (midi.findCommand (107)->description, "Backing track level");
    EXPECT_EQ (midi.findCommand (100)->name, "") << "no application command is registered here";
    EXPECT_EQ (midi.findCommand (11), nullptr);

    // Ids come back in table order, not sorted, so this list also starts with 2, 1.
    EXPECT_EQ (midi.getCommandIdsInGroup ("Presets navigation"),
               juce::Array<int> ({ 2, 1, 3, 4, 5, 6, 8, 7, 9, 10, 19, 20 }));
    EXPECT_EQ (midi.getCommandIdsInGroup ("Tools : Backing track"),
               juce::Array<int> ({ 106, 107, 108, 109, 110, 111, 112, 113, 114 }));
    // A group matches only by its full name; the prefix shared by several groups finds nothing.
    EXPECT_TRUE (midi.getCommandIdsInGroup ("Tools : ").isEmpty());
}

TEST_F (MappingSet, AddCtrlRules)
{
    const QorMidiCtrl a (1, 7, QorMidiCtrl::knob), b (2, 7, QorMidiCtrl::button), c (1, 8, QorMidiCtrl::switchMode);

    // A note is not a controller message, so it is ignored without a change message.
    EXPECT_EQ (changesAfter ([&] { set->addCtrl (31, QorMidiCtrl (juce::MidiMessage::noteOn (1, 60, 1.0f), 1)); }), 0);
    EXPECT_EQ (changesAfter ([&] { set->addCtrl (11, a); }), 0) << "11 is not a command";
    EXPECT_EQ (set->size(), 0);

    // Two additions before the loop runs end in a single message.
    EXPECT_EQ (changesAfter ([&] { set->addCtrl (31, a); set->addCtrl (31, b); }), 1) << "coalesced";
    EXPECT_EQ (changesAfter ([&] { set->addCtrl (31, QorMidiCtrl (1, 7, QorMidiCtrl::switchMode)); }), 0)
        << "same channel and controller, other mode: already there";

    // Index 0 puts the new controller in front of the two already there. The entry for channel 1,
    // controller 7 keeps mode 1, since the duplicate above did not replace it.
    set->addCtrl (31, c, 0);
    EXPECT_EQ (describe (set->getCtrls (31)), (std::vector<Ctrl> { { 1, 8, 0x21 }, { 1, 7, 1 }, { 2, 7, 0x11 } }));
    set->addCtrl (31, QorMidiCtrl (3, 1, 1), 5);
    EXPECT_EQ (std::get<0> (describe (set->getCtrls (31)).back()), 3) << "index past the end appends";

    // A controller held by another command is still added (the preferences move it themselves).
    set->addCtrl (9, a);
    EXPECT_EQ (describe (set->getCtrls (9)), (std::vector<Ctrl> { { 1, 7, 1 } }));
    // The size counts mappings, one for each command, not controllers: command 31 holds four and
    // command 9 one, which makes 2.
    EXPECT_EQ (set->size(), 2);
}

TEST_F (MappingSet, RemoveCtrlRules)
{
    set->addCtrl (33, QorMidiCtrl (1, 20, 1));
    set->addCtrl (33, QorMidiCtrl (1, 21, 1));
    EXPECT_EQ (changesAfter ([&] { set->removeCtrl (34, 0); }), 0) << "no mapping";
    // Valid indexes are 0 and 1 here, so index 2 removes nothing, yet a change message is still
    // sent because the command has a mapping.
    EXPECT_EQ (changesAfter ([&] { set->removeCtrl (33, 2); }), 1) << "out of range still notifies";
    EXPECT_EQ (set->getCtrls (33).size(), 2);
    set->removeCtrl (33, 0);
    EXPECT_EQ (describe (set->getCtrls (33)), (std::vector<Ctrl> { { 1, 21, 1 } }));
    set->removeCtrl (33, 0);
    EXPECT_TRUE (set->getCtrls (33).isEmpty());
    EXPECT_EQ (set->size(), 1) << "the empty mapping stays";
}

TEST_F (MappingSet, SettingsFormWritesTheDocumentedDigits)
{
    set->addCtrl (31, QorMidiCtrl (1, 7, QorMidiCtrl::knob));
    set->addCtrl (100, QorMidiCtrl (16, 64, QorMidiCtrl::button));
    // Compared with an empty defaults set, the controllers are written as plain mapping elements
    // with no unmapping ones.
    QorMidiCtrlMappingSet defaults (midi);
    const auto xml = set->createXml (defaults);
    // The numbers are hexadecimal. In 11104000 the mode is 11, the channel 10 (16) and the
    // controller 40 (64), followed by two zero digits; command 1f is 31 and command 64 is 100.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MidiCtrlsMappings basedOnDefaults=\"1\"><mapping cmdId=\"1f\" ctrl=\"1010700\"/>"
               "<mapping cmdId=\"64\" ctrl=\"11104000\"/></MidiCtrlsMappings>");

    // An empty set still writes its root element with the attribute.
    set->clear();
    const auto empty = set->createXml (defaults);
    EXPECT_EQ (empty->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<MidiCtrlsMappings basedOnDefaults=\"1\"/>");
}

TEST_F (MappingSet, ReadingTheSettingsForm)
{
    struct Case
    {
        const char* xml;
        int command;
        std::vector<Ctrl> expected;
    };
    // Digits count from the right, so 10700 is channel 1, controller 7 with no mode digits, and it
    // reads as mode 1. In the last case the unmapping 11010700 has mode 11 and leaves the mode 1
    // entry in place, while 1010800 matches fully and removes its entry.
    const Case cases[] = {
        { "<MidiCtrlsMappings><mapping cmdId='1f' ctrl='10700'/></MidiCtrlsMappings>", 31, { { 1, 7, 1 } } },
        { "<MidiCtrlsMappings><mapping cmdId='1f' ctrl='21104000'/></MidiCtrlsMappings>", 31, { { 16, 64, 0x21 } } },
        { "<Other><mapping cmdId='1f' ctrl='1010700'/></Other>", 31, {} },
        { "<MidiCtrlsMappings><mapping cmdId='1f' ctrl='1000700'/><mapping cmdId='1f' ctrl='1110700'/>"
          "<mapping cmdId='1f' ctrl='1010800'/></MidiCtrlsMappings>", 31, { { 1, 8, 1 } } },  // channels 0 and 17
        { "<MidiCtrlsMappings><mapping cmdId='0' ctrl='1010700'/><mapping ctrl='1010700'/>"
          "<mapping cmdId='20' ctrl='0'/><mapping cmdId='20' ctrl='1020900'/></MidiCtrlsMappings>", 32, { { 2, 9, 1 } } },
        { "<MidiCtrlsMappings><mapping cmdId='1f' ctrl='1010700'/><mapping cmdId='1f' ctrl='11010700'/>"
          "</MidiCtrlsMappings>", 31, { { 1, 7, 1 } } },                                     // first mode wins
        { "<MidiCtrlsMappings><mapping cmdId='27a6' ctrl='1010700'/><mapping cmdId='b' ctrl='1010700'/>"
          "<mapping cmdId='64' ctrl='1010700'/></MidiCtrlsMappings>", 100, { { 1, 7, 1 } } }, // unknown ids dropped
        { "<MidiCtrlsMappings basedOnDefaults='0'><mapping cmdId='1f' ctrl='1010700'/><mapping cmdId='1f' ctrl='1010800'/>"
          "<unmapping cmdId='1f' ctrl='11010700'/><unmapping cmdId='1f' ctrl='1010800'/></MidiCtrlsMappings>",
          31, { { 1, 7, 1 } } },                                                             // unmapping compares the mode
    };
    for (const auto& c : cases)
    {
        set->addCtrl (35, QorMidiCtrl (5, 5, 1)); // earlier content, cleared before reading as the manager does
        const auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr) << c.xml;
        set->clear();
        set->loadFromXml (*xml);
        EXPECT_EQ (describe (set->getCtrls (c.command)), c.expected) << c.xml;
        // Adding up the controllers of all mappings catches an entry that landed on a command
        // other than the one the case looks at.
        int total = 0;
        for (int i = 0; i < set->size(); ++i)
            total += set->getMapping (i)->ctrls.size();
        EXPECT_EQ (total, (int) c.expected.size()) << c.xml;
    }
}

TEST_F (MappingSet, RoundTripKeepsControllersAndOrder)
{
    set->addCtrl (38, QorMidiCtrl (3, 1, QorMidiCtrl::switchMode));
    set->addCtrl (9, QorMidiCtrl (1, 11, QorMidiCtrl::knob));
    set->addCtrl (38, QorMidiCtrl (16, 127, QorMidiCtrl::button));
    // Inserted at the front after the others, so the saved order differs from the order of the
    // calls. The channels and controllers here include both ends of their ranges, 1 and 16, 0 and
    // 127.
    set->addCtrl (38, QorMidiCtrl (1, 0, QorMidiCtrl::knob), 0);
    set->addCtrl (117, QorMidiCtrl (2, 64, 0x41));

    QorMidiCtrlMappingSet defaults (midi);
    const auto text = set->createXml (defaults)->toString();

    test::TempSettings settings;
    // The second manager reads this setting when it creates its mapping set, so it has to be
    // stored first.
    settings.get().setValue ("midi_ctrls", text);
    int reg = 0;
    QorMidiCtrlManager other (&settings.get(), std::make_unique<CountingRegistration> (&reg));
    other.createMappingSet();
    auto* back = other.getMappingSet();
    // Must be fatal, because the loop uses this set's size to index the other one.
    ASSERT_EQ (back->size(), set->size());
    for (int i = 0; i < set->size(); ++i)
    {
        EXPECT_EQ (back->getMapping (i)->commandId, set->getMapping (i)->commandId);
        EXPECT_EQ (describe (back->getMapping (i)->ctrls), describe (set->getMapping (i)->ctrls));
    }
}

TEST_F (MappingSet, SnapshotFollowsEveryEditAndDefaultsSetsDoNotLeakIntoIt)
{
    set->addCtrl (9, QorMidiCtrl (1, 11, 1));
    // The odd starting value proves that the call writes its result: no message was sent, so the
    // pedal's initial 65 comes back.
    std::int32_t v = -5;
    EXPECT_TRUE (midi.getAssignedPedalValue (9, v));
    EXPECT_EQ (v, 65);
    EXPECT_FALSE (midi.getAssignedPedalValue (10, v));
    EXPECT_FALSE (midi.getAssignedPedalValue (31, v)) << "not a pedal";

    {
        // Creating, clearing and destroying a second set on the same manager all happen inside
        // this block, and none of it may disturb the snapshot of the live set.
        QorMidiCtrlMappingSet defaults (midi);
        defaults.clear(); // the writer's empty defaults must not replace what the worker sees
    }
    EXPECT_TRUE (midi.getAssignedPedalValue (9, v));

    set->removeCtrl (9, 0);
    // No flush comes between the removal and this check, so the snapshot must already have been
    // replaced when removeCtrl() returns.
    EXPECT_FALSE (midi.getAssignedPedalValue (9, v)) << "published at once, not on the change message";
}

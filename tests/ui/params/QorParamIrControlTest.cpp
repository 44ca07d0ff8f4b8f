// The editor factory, the memory-block editor and its impulse list against a store made in the
// test.

#include "common/ui/lookandfeel/ResourceImage.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorImpulseSlots.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/PostedMessages.h"
#include "tests/support/TestApp.h"
#include "tests/ui/params/ParamEditorFixture.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorEnum.h"
#include "ui/params/QorParamEditorMemBlock.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorParamEditorNumList.h"

#include <gtest/gtest.h>

#include <map>

namespace qor::test
{
namespace
{
// Runs the memory-block editor's impulse list against a store held in memory, and the editor
// factory and value texts against both a test parameter and the effect catalogue. Impulses put
// into TestImpulseSlots show up as list items after rebuildItems, and a chosen item travels back
// through its slot into the parameter's block and hash. The fixture hands the list a plain pointer
// to its store and installs an application object that records commands, so both must be in place
// before an editor is used. The last tests check which editor each type gets and that asking for a
// value's text leaves the parameter as it was.
std::shared_ptr<QorNamedMemBlock> impulse (const juce::String& name, int bytes)
{
    // The data is all zeros, so two impulses made with the same name and size are equal in content
    // though they are separate objects.
    juce::MemoryBlock data ((size_t) bytes, true);
    return std::make_shared<QorNamedMemBlock> (name, data);
}

/** A store of 100 slots; a slot may hold an impulse, or a name and size whose file cannot be read. */
class TestImpulseSlots : public QorImpulseSlots
{
public:
    // A slot with a name and size but no block stands for a file that cannot be read; a slot with
    // nothing in it keeps these defaults.
    struct Slot
    {
        juce::String name;
        std::int64_t size = 0;
        std::shared_ptr<QorNamedMemBlock> block;
    };

    // Takes the name and size from the block itself, which must not be null. Putting into a used
    // slot replaces what it held.
    void put (int slot, std::shared_ptr<QorNamedMemBlock> block)
    {
        slots[slot] = { block->getName(), (std::int64_t) block->getData().getSize(), block };
    }
    void putUnreadable (int slot, const juce::String& name) { slots[slot] = { name, 99, nullptr }; }

    int getNumImpulseSlots() const override { return 100; }
    juce::String getImpulseSlotName (int slot) const override { return find (slot).name; }
    std::int64_t getImpulseSlotSize (int slot) const override { return find (slot).size; }
    std::shared_ptr<QorNamedMemBlock> getImpulse (int slot) override { return find (slot).block; }

private:
    // Looks the slot up without adding it, so asking about an empty slot leaves the map unchanged
    // and gives an empty name, size 0 and no block.
    Slot find (int slot) const
    {
        const auto it = slots.find (slot);
        return it != slots.end() ? it->second : Slot {};
    }
    std::map<int, Slot> slots;
};

/** The service object, recording the commands it is asked to invoke. */
class CommandRecordingApp : public TestApp
{
public:
    // Notes the command before passing it on, so it is recorded whatever the base class makes of
    // it.
    bool invokeCommand (juce::CommandID commandID, bool asynchronously) override
    {
        invoked.push_back (commandID);
        return TestApp::invokeCommand (commandID, asynchronously);
    }
    std::vector<int> invoked;
};

class ImpulseListTest : public LookAndFeelTest
{
protected:
    void SetUp() override
    {
        makeDefault (LookAndFeelKind::Product);
        // The cast is right only if the instance comes from this factory, so no other application
        // object may exist when the test starts.
        app.reset (static_cast<CommandRecordingApp*> (cmn::AppBase::getOrCreateInstance ([] { return new CommandRecordingApp(); })));
        QorParamIrControl::setImpulseSlots (&store);
        param = effect->parameters[0];
        param->type = QorParamInfo::typeMemoryBlock;
    }
    // The list's pointer to the store is shared by all lists and would outlive this fixture, so it
    // is cleared before the store is destroyed.
    void TearDown() override
    {
        QorParamIrControl::setImpulseSlots (nullptr);
        LookAndFeelTest::TearDown();
    }

    /** The list's items: "<id> <text>" ("*" after a ticked one), "-" for a separator. */
    static juce::StringArray items (QorParamIrControl& list)
    {
        juce::StringArray out;
        // The iterator is not asked to search recursively, so just the top level of the menu is
        // listed.
        for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
        {
            const auto& item = it.getItem();
            out.add (item.isSeparator ? "-" : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " *" : ""));
        }
        return out;
    }

    std::unique_ptr<CommandRecordingApp> app;
    TestImpulseSlots store;
    std::shared_ptr<QorEffectInfo> effect = makeEffect (1);
    std::shared_ptr<QorParamInfo> param;
    RecordingEditorListener listener;
};

TEST_F (ImpulseListTest, TheListNamesTheStoredImpulsesAndTicksEveryCopyOfTheCurrentOne)
{
    {
        // With an empty store the menu has the manager item alone, without a separator above it.
        // The block ends this editor before the parameter gets an impulse.
        QorParamEditorMemBlock editor (param);
        editor.getSelector().rebuildItems();
        EXPECT_EQ (items (editor.getSelector()), juce::StringArray ("257 Manage impulses..."));
        EXPECT_EQ (editor.getValue(), 0);
        EXPECT_EQ (editor.getValueText(), "");
    }

    const auto hall = impulse ("Hall", 64);
    store.put (2, hall);
    store.put (7, impulse ("Hall", 64)); // the same impulse again
    store.put (4, impulse ("Room", 32));
    store.putUnreadable (9, "Lost");
    param->memoryBlock = hall;
    // The parameter's number is the hash of its impulse, and the editor reports that hash as its
    // value.
    param->value = hall->getHash();

    QorParamEditorMemBlock editor (param);
    EXPECT_EQ (editor.getValue(), hall->getHash());
    EXPECT_EQ (editor.getValueText(), "Hall");
    auto& list = editor.getSelector();
    list.rebuildItems();
    // An item's id is its slot plus one, so slots 2, 4, 7 and 9 give 3, 5, 8 and 10 in slot order.
    // Slot 7 holds a different object than the parameter, so its tick has to come from comparing
    // the impulses and not the pointers.
    EXPECT_EQ (items (list), juce::StringArray ({ "3 Hall *", "5 Room", "8 Hall *", "10 Lost", "-", "257 Manage impulses..." }));
    // With two ticked copies, the first one counts as the selection.
    EXPECT_EQ (list.getSelectedId(), 3);
}

TEST_F (ImpulseListTest, ChoosingAnotherImpulseStoresItOnceWhileTheActiveOneOrAnUnreadableSlotChangesNothing)
{
    const auto hall = impulse ("Hall", 64);
    const auto room = impulse ("Room", 32);
    store.put (0, hall);
    store.put (1, room);
    store.putUnreadable (2, "Lost");
    param->memoryBlock = hall;
    param->value = hall->getHash();
    QorParamEditorMemBlock editor (param);
    editor.addListener (&listener);
    auto& list = editor.getSelector();
    list.rebuildItems();

    // Id 1 is slot 0 with the impulse already in use, and id 3 is slot 2, which has a name but no
    // block to load. Neither may reach the listener or replace the block.
    for (const auto id : { 1, 3 })
    {
        list.setSelectedId (id, juce::sendNotificationSync);
        EXPECT_EQ (listener.changes(), 0) << id;
        EXPECT_EQ (param->memoryBlock, hall);
    }

    // Id 2 is slot 1. The block and its hash must change together, with a single report for both.
    list.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (listener.changes(), 1);
    EXPECT_EQ (param->memoryBlock, room);
    EXPECT_EQ (param->value, (double) room->getHash());
    EXPECT_EQ (editor.getValue(), room->getHash());
    EXPECT_EQ (list.getText(), "Room");
}

TEST_F (ImpulseListTest, ManageImpulsesOpensTheManagerAndKeepsTheShownName)
{
    const auto hall = impulse ("Hall", 64);
    store.put (0, hall);
    // The hash is not stored here; the block is enough for the list to show its name.
    param->memoryBlock = hall;
    QorParamEditorMemBlock editor (param);
    editor.addListener (&listener);
    auto& list = editor.getSelector();
    list.rebuildItems();

    // This id starts a command and is no impulse, so the text must stay on the current one and
    // nothing is reported as a change.
    list.setSelectedId (QorParamIrControl::manageImpulsesId, juce::sendNotificationSync);
    EXPECT_EQ (list.getText(), "Hall");
    EXPECT_EQ (listener.changes(), 0);
    // The command is posted and not run inside the selection callback, so the recorded list is
    // read after the message has been delivered.
    deliverPosted();
    EXPECT_EQ (app->invoked, std::vector<int> { QorParamIrControl::showImpulsesManagerCommand });

    // An impulse panel's next button hands the list its menu and an index.
    juce::PopupMenu menu;
    menu.addItem (1, "Hall");
    menu.addSeparator();
    menu.addItem (QorParamIrControl::manageImpulsesId, "Manage impulses...");
    // The index counts items without separators: Hall is 0 and the manager item is 1. Counting the
    // separator would make 1 a line that cannot be chosen.
    list.selectItemByIndex (menu, 1);
    EXPECT_EQ (list.getSelectedId(), QorParamIrControl::manageImpulsesId);
}

TEST_F (ImpulseListTest, TheFactoryMakesTheEditorOfEachType)
{
    struct Case
    {
        int type;
        const char* editor;
    };
    // A time parameter shares the number editor, while the types 0 and 7 stand for unknown ones,
    // for which the factory returns no editor.
    const Case cases[] = {
        { QorParamInfo::typeNumber, "number" },  { QorParamInfo::typeEnum, "enum" },
        { QorParamInfo::typeSwitch, "switch" },  { QorParamInfo::typeNumberList, "list" },
        { QorParamInfo::typeTime, "number" },    { QorParamInfo::typeMemoryBlock, "block" },
        { 0, "" },                               { 7, "" },
    };
    // A null editor fails every cast and gives the empty name. The number editor is tried first,
    // so the list row passes only because the list editor is not derived from it.
    const auto kind = [] (QorParamEditorBase* e) -> juce::String {
        if (dynamic_cast<QorParamEditorNum*> (e) != nullptr)
            return "number";
        if (dynamic_cast<QorParamEditorEnum*> (e) != nullptr)
            return "enum";
        if (dynamic_cast<QorParamEditorBool*> (e) != nullptr)
            return "switch";
        if (dynamic_cast<QorParamEditorNumList*> (e) != nullptr)
            return "list";
        if (dynamic_cast<QorParamEditorMemBlock*> (e) != nullptr)
            return "block";
        return "";
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.type);
        // Every row fills the same parameter afresh with a range, entries and a list that all
        // allow value 2, so only the type differs.
        param->type = c.type;
        param->maximum = 4;
        param->value = 2;
        param->enumValues = { 0, 1, 2 };
        param->enumTexts = { "A", "B", "C" };
        param->listText = "1,2,3,4,5";
        const auto editor = QorParamEditorBase::createParamEditor (param);
        EXPECT_EQ (kind (editor.get()), juce::String (c.editor));
        if (editor != nullptr && c.type != QorParamInfo::typeMemoryBlock)
        {
            // The switch has two states, so a stored 2 comes out as 1; the other editors keep 2.
            // The memory block is left out because its value is a hash.
            EXPECT_EQ (editor->getValue(), c.type == QorParamInfo::typeSwitch ? 1 : 2);
            EXPECT_TRUE (editor->getBounds().isEmpty());
        }
    }
}
TEST_F (ImpulseListTest, TheExportedTextOfEveryCatalogueParameterIsItsEditorsTextAndLeavesItAlone)
{
    const QorEffectFactory catalogue (nullptr);
    // Without effects the loops below would pass with nothing checked; the count of texts at the
    // end guards against all of them being empty.
    ASSERT_FALSE (catalogue.getEffects().empty());
    int withText = 0;
    for (const auto& [type, entry] : catalogue.getEffects())
        for (const auto& p : entry->parameters)
        {
            SCOPED_TRACE (entry->name + " / " + p->name);
            // The value is compared before an editor is built on the same parameter, so the check
            // covers the text call alone.
            const auto before = p->value;
            const auto text = QorParamEditorBase::getEditorValueText (*p);
            EXPECT_EQ (p->value, before);
            const auto editor = QorParamEditorBase::createParamEditor (p);
            // A parameter whose type has no editor must give an empty text.
            EXPECT_EQ (text, editor != nullptr ? editor->getValueText() : juce::String());
            withText += text.isNotEmpty() ? 1 : 0;
        }
    EXPECT_GT (withText, 0);

    // An exporter's provider holds the controls' pictures while it lives, and gives the same texts.
    {
        // The editors made in the loop are gone by now, so a use count of exactly 1 is the
        // provider's own hold on each picture.
        const auto provider = QorParamEditorBase::makeValueTextProvider();
        for (const auto number : { QorParamNumControl::knobCapPicture, QorParamBoolControl::redLampPicture,
                                   QorParamBoolControl::greenLampPicture })
            EXPECT_EQ (cmn::ResourceImage::getUseCount (number), 1) << number;
        const auto& entry = *catalogue.getEffects().begin()->second;
        for (const auto& p : entry.parameters)
            EXPECT_EQ (provider (*p), QorParamEditorBase::getEditorValueText (*p)) << p->name;
    }
    // Once the provider has gone its hold must go too, or the picture would stay loaded.
    EXPECT_EQ (cmn::ResourceImage::getUseCount (QorParamNumControl::knobCapPicture), 0);

    // A stored value out of its range is shown clamped, and stays stored as it was.
    param->type = QorParamInfo::typeNumber;
    // 25 is above the maximum, so the text is that of 10. Unlike an editor's setValue, which
    // writes the clamped number back, reading the text must not touch the stored 25.
    param->maximum = 10;
    param->value = 25;
    EXPECT_EQ (QorParamEditorBase::getEditorValueText (*param), "10");
    EXPECT_EQ (param->value, 25.0);
}
} // namespace
} // namespace qor::test

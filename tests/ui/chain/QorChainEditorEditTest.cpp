// Editing the chain: the add menu with Paste, the item menu and its results, the placement rules
// after drops, adds and removals, the drag-delete bar, and the edits of the editor screen's chain
// as undoable changes of the current cell.
#include "common/ui/chain/ChainBranchComp.h"
#include "common/ui/dialogs/CallOutDialog.h"
#include "common/ui/chain/ChainSegment.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorPresetData.h"
#include "tests/ui/main/EditorScreenFixture.h"
#include "ui/chain/QorChainEditor.h"
#include "ui/chain/QorChainItemComp.h"
#include "ui/chain/QorChainSegmentComp.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorEffectsListEditor.h"
#include "ui/main/QorEffectsPalette.h"
#include "ui/main/QorPopupMenus.h"
#include "ui/main/QorUndoManager.h"

#include <typeinfo>

namespace qor::test
{
namespace
{
/** The menu's top level, one string per entry: "-" a separator, "#text" a header, ">text" a
    sub-menu, "id text" an item. */
std::vector<std::string> describeMenu (const juce::PopupMenu& menu)
{
    // Separators and headers are recognised before sub-menus and items, and the first match
    // decides. An entry with a sub-menu is written without its id. The iterator stays on the top
    // level, so what a sub-menu contains does not appear.
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.push_back ("-");
        else if (item.isSectionHeader)
            out.push_back (("#" + item.text).toStdString());
        else if (item.subMenu != nullptr)
            out.push_back ((">" + item.text).toStdString());
        else
            out.push_back ((juce::String (item.itemID) + " " + item.text).toStdString());
    }
    return out;
}

/** Counts the commands posted to the application that it lists. */
class PostedCommands : public juce::Component,
                       public juce::ApplicationCommandTarget
{
public:
    // Ends the search for a target here, so a command is either handled by this object or by none
    // after it.
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    // The one command listed is the one the add menu posts. Listing it is what makes this object a
    // target for it.
    void getAllCommands (juce::Array<juce::CommandID>& ids) override { ids.add (QorChainEditor::showImpulsesManagerCommand); }
    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo&) override {}
    bool perform (const InvocationInfo& info) override
    {
        // Returning true tells the command manager that the command was handled.
        performed.add (info.commandID);
        return true;
    }
    juce::Array<juce::CommandID> performed;
};

// Gives the tests two kinds of chain: a loose editor without a listener, for the rules of the
// chain itself, and the one inside an editor screen, where edits reach the device and the undo
// list. The static menu hook is replaced meanwhile, so menus are recorded as text and answered by
// the test.
class ChainEditTest : public EditorScreenFixture
{
public:
    void SetUp() override
    {
        EditorScreenFixture::SetUp();
        factory = device->getEffectFactory();
        ASSERT_NE (factory, nullptr);
        // Collects types that can be placed, turned off and reset without special rules: no
        // branches, a group, not always on, at least one parameter. Type 0, which the root has,
        // and the impulse processor are left out because they behave differently.
        for (const auto& [id, entry] : factory->getEffects())
            if (entry->visible && entry->getNumBranches() == 0 && id != 0 && id != QorEffectFactory::impulseProcessorTypeId
                && entry->group != nullptr && ! entry->alwaysOn && ! entry->parameters.empty())
                plainTypes.push_back (id);
        // The tests use the indices 0 to 4, so five types are needed.
        ASSERT_GE (plainTypes.size(), 5u);
        // The hook is static and shared by all chain editors, so its former value is kept for
        // TearDown. The replacement captures this fixture and must not stay installed after it.
        savedShowMenu = QorChainEditor::showMenu;
        QorChainEditor::showMenu = [this] (juce::PopupMenu& menu, juce::PopupMenu::Options, std::function<void (int)> callback) {
            shownMenus.push_back (describeMenu (menu));
            pendingCallback = std::move (callback);
        };
    }

    void TearDown() override
    {
        // The hook goes back first and the kept callback is dropped before the editors it may
        // refer to. The flush then runs what the editors left in the message queue, before the
        // base fixture takes the device down.
        QorChainEditor::showMenu = savedShowMenu;
        pendingCallback = nullptr;
        editable.reset();
        screen.reset();
        flushMessages();
        EditorScreenFixture::TearDown();
    }

    // Makes a new effect at each call. The index counts within plainTypes, not within the chain.
    std::shared_ptr<QorEffectInfo> plain (int k) const { return factory->createEffectFromMenuItem ((std::int32_t) plainTypes[(size_t) k]); }

    /** A, S(B | C), D, every effect on, the selection at the splitter. */
    std::shared_ptr<QorPresetData> makePreset()
    {
        auto preset = device->createPresetData ({});
        preset->name = "Twenty";
        auto s = factory->createEffectFromMenuItem (QorEffectFactory::splitterTypeId);
        s->branches[0] = { plain (1) };
        s->branches[1] = { plain (2) };
        preset->chain.items = { plain (0), s, plain (3) };
        // The flag makes the collection include the effects inside the branches, so B and C are
        // switched on as well.
        for (const auto& fx : QorEffectInfoSet::collectEffects (preset->chain, true))
            fx->on = 1.0f;
        // Selections count depth first through the branches: A is 0, S is 1, B is 2, C is 3 and D
        // is 4. The tests use these flat indices throughout.
        preset->chainSelection = 1;
        return preset;
    }

    /** An editable chain editor of its own (no listener), showing makePreset(). */
    QorChainEditor& makeLooseEditor()
    {
        // A second call replaces the editor, so references from an earlier call must not be used
        // after it.
        editable = std::make_unique<QorChainEditor> (device, false);
        editable->initialize();
        editable->setBounds (0, 0, 1200, 300);
        editable->updateChainFromPreset (makePreset());
        return *editable;
    }

    /** The screen on cell 20, which holds makePreset(). */
    QorEditorManager& makeScreen()
    {
        // The cell is filled before it becomes current, and the messages this causes are flushed
        // before the screen exists. The screen therefore starts from a settled device, and the
        // tests can count undo steps from zero.
        device->setCellData (20, makePreset(), nullptr, false);
        device->setCurrentCell (20, nullptr);
        flushMessages();
        QorEditorManager::Services services;
        services.transport = transport;
        screen = std::make_shared<QorEditorManager> (manager, services);
        screen->setSize (1400, 800);
        // The screen takes up the cell through the message loop. An expectation is used because a
        // fatal assertion cannot stand in a function that returns a value.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return screen->getShownCell() == 20; }));
        return *screen;
    }

    // Works only after makeScreen(), since it goes through the screen, as does the count of undo
    // steps below.
    QorChainEditor& centreChain() { return *screen->getCentreEditor()->getChainEditor(); }
    int undoSteps() { return screen->getUndoManager()->getUndoDescriptions().size(); }

    /** The types of the device's edited chain, depth first. */
    juce::Array<juce::int64> deviceTypes()
    {
        // Read from the device and not from the screen. Compared with shownTypes() it shows
        // whether an edit has reached the engine or just the display.
        juce::Array<juce::int64> types;
        for (const auto& fx : QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true))
            types.add ((juce::int64) fx->typeId);
        return types;
    }

    // The same depth-first order as deviceTypes(), taken from the components on display. The root
    // segment is not among the selectable items, so both lists match entry by entry.
    static juce::Array<juce::int64> shownTypes (QorChainEditor& chain)
    {
        juce::Array<juce::int64> types;
        for (const auto& item : chain.getSelectableItems())
            types.add (item->getType());
        return types;
    }

    // The root segment holds the main row as its first branch.
    static cmn::ChainBranchComp& rootRow (QorChainEditor& chain) { return *chain.rootSegment->getBranches()[0]; }
    static QorChainSegmentComp& splitterOf (QorChainEditor& chain)
    {
        // Takes the splitter by position, so it is usable only while S is the second item of the
        // root row.
        return *dynamic_cast<QorChainSegmentComp*> (rootRow (chain).getItems()[1].get());
    }
    static std::shared_ptr<cmn::ChainItemComp> item (QorChainEditor& chain, int flatIndex)
    {
        // The flat index counts through the branches, unlike an index into the items of one row.
        return chain.getSelectableItems()[flatIndex];
    }
    static QorEffectInfo& effectOf (const std::shared_ptr<cmn::ChainItemComp>& item) { return *fxOf (item); }
    static std::shared_ptr<QorEffectInfo> fxOf (const std::shared_ptr<cmn::ChainItemComp>& item)
    {
        // For effect components only; the cast of another kind of item gives null, which is used
        // here without a check.
        return dynamic_cast<QorEffectComp*> (item.get())->effect;
    }
    /** A parameter of the effect with more than one step. */
    static QorParamInfo& steppedParam (QorEffectInfo& fx)
    {
        // A maximum above zero gives the parameter at least two values, so a test can move it
        // between 0 and its maximum and see a difference. Memory blocks have no such steps.
        for (auto& param : fx.parameters)
            if (param != nullptr && param->maximum > 0 && param->type != QorParamInfo::typeMemoryBlock)
                return *param;
        ADD_FAILURE() << "no stepped parameter";
        // The failure is already recorded, but a reference must still be returned. The plain types
        // have at least one parameter, so there is a first one.
        return *fx.parameters[0];
    }

    std::shared_ptr<QorEffectFactory> factory;
    std::vector<QorEffectTypeId> plainTypes;
    std::shared_ptr<QorEditorManager> screen;
    std::unique_ptr<QorChainEditor> editable;
    std::function<void (juce::PopupMenu&, juce::PopupMenu::Options, std::function<void (int)>)> savedShowMenu;
    std::vector<std::vector<std::string>> shownMenus;
    // The answer function of the menu shown last. A later menu replaces it, and the test calls it
    // with an item id in place of a click.
    std::function<void (int)> pendingCallback;
};

//==============================================================================
TEST_F (ChainEditTest, TheAddMenuStartsWithPasteOnlyWhileTheClipboardHoldsAnEffect)
{
    auto& chain = makeLooseEditor();
    // The expected entries are built from the factory's own model, so the test does not depend on
    // which effects the catalogue holds.
    QorMenuModel model;
    factory->fillEffectsMenu (model, -1);
    juce::PopupMenu expected;
    QorPopupMenus::appendMenuModel (expected, model);
    const auto effects = describeMenu (expected);
    ASSERT_FALSE (effects.empty());

    EXPECT_EQ (describeMenu (chain.createAddMenu()), effects);

    chain.clipboardEffect = plain (2);
    auto withPaste = describeMenu (chain.createAddMenu());
    // The two extra entries are the Paste item and the separator after it; what follows must be
    // the unchanged effects menu.
    ASSERT_EQ (withPaste.size(), effects.size() + 2);
    EXPECT_EQ (withPaste[0], ("261 Paste '" + chain.clipboardEffect->name + "'").toStdString());
    EXPECT_EQ (withPaste[1], "-");
    EXPECT_EQ (std::vector<std::string> (withPaste.begin() + 2, withPaste.end()), effects);
}

TEST_F (ChainEditTest, TheMenuModelConvertsWithIdsTicksFlagsSeparatorsAndSubMenus)
{
    QorMenuModel sub;
    sub.addItem (7, "Seven", true, true);
    QorMenuModel model;
    model.addItem (3, "Three", false, false);
    model.addSeparator();
    model.addSubMenu ("Group", sub);
    juce::PopupMenu menu;
    QorPopupMenus::appendMenuModel (menu, model);

    // Walks the top level only, so the entry inside the group needs an iterator of its own. The
    // last check proves that the outer menu ends after its three entries.
    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().itemID, 3);
    EXPECT_FALSE (it.getItem().isEnabled);
    ASSERT_TRUE (it.next());
    EXPECT_TRUE (it.getItem().isSeparator);
    ASSERT_TRUE (it.next());
    ASSERT_NE (it.getItem().subMenu, nullptr);
    EXPECT_EQ (it.getItem().text, "Group");
    juce::PopupMenu::MenuItemIterator inner (*it.getItem().subMenu);
    ASSERT_TRUE (inner.next());
    EXPECT_EQ (inner.getItem().itemID, 7);
    EXPECT_TRUE (inner.getItem().isTicked);
    EXPECT_FALSE (it.next());
}

TEST_F (ChainEditTest, ThePlusOfASplittersRowSelectsTheSplitterAndOpensTheMenuOnlyInTheEditorScreen)
{
    // Outside an editor screen no menu opens.
    auto& loose = makeLooseEditor();
    // The loose editor has no editor screen above it, so the same click that opens a menu further
    // down must be without effect.
    loose.branchAddItemClicked (&rootRow (loose), nullptr);
    EXPECT_TRUE (shownMenus.empty());

    auto& s = makeScreen();
    auto& chain = centreChain();
    ASSERT_EQ (chain.selectedItemIndex, 1);
    // The splitter is selected at the start. Moving the selection to A without a notification
    // first makes sure that the plus is what selects the splitter again.
    chain.setSelectedItemIdx (0, juce::dontSendNotification);
    auto& splitter = splitterOf (chain);
    // The plus belongs to a row inside the splitter, and a row cannot be selected itself, so the
    // selection goes to the splitter that owns it.
    chain.branchAddItemClicked (splitter.getBranches()[1], nullptr);
    ASSERT_EQ (shownMenus.size(), 1u);
    EXPECT_FALSE (shownMenus[0].empty());
    EXPECT_EQ (chain.selectedItemId, splitter.getId());
    EXPECT_EQ (chain.selectedItemIndex, 1);
    flushMessages();

    // In the online browser's mode the plus opens nothing.
    QorEditorManager::setOnlineBrowserFactory ([] (QorEditorManager&, int) { return std::make_shared<juce::Component>(); });
    s.handleCurrentModeStartChange (0, QorEditorMode::OnlineBrowser);
    ASSERT_EQ (s.getMode(), QorEditorMode::OnlineBrowser);
    centreChain().branchAddItemClicked (&rootRow (centreChain()), nullptr);
    // Still the one menu from the splitter's row.
    EXPECT_EQ (shownMenus.size(), 1u);
    QorEditorManager::setOnlineBrowserFactory ({});
}

TEST_F (ChainEditTest, AddMenuResultsAppendPasteOrDoNothing)
{
    PostedCommands commands;
    app->setMainClient (&commands);
    auto& chain = makeLooseEditor();
    // The splitter's second row, which holds C. An effect added there comes before D in the flat
    // order.
    auto& rowB = *splitterOf (chain).getBranches()[1];
    const auto before = shownTypes (chain);

    // Dismissed, negative, an empty clipboard's paste: nothing.
    for (const int result : { 0, -1, QorChainEditor::pasteItemId })
    {
        chain.handleAddMenuResult (result, &rowB);
        EXPECT_EQ (shownTypes (chain), before) << result;
    }
    EXPECT_TRUE (factory->getRecentlyUsed().isEmpty());

    // "Manage impulses..." posts the impulses manager's command.
    chain.handleAddMenuResult (QorEffectFactory::manageImpulsesItemId, &rowB);
    // The command is posted rather than run at once, so the test has to wait for it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return commands.performed.size() == 1; }));
    EXPECT_EQ (commands.performed[0], QorChainEditor::showImpulsesManagerCommand);
    EXPECT_EQ (shownTypes (chain), before);

    // A type: appended at the end of that row, at its defaults, selected and first in the list.
    const auto type = (int) plainTypes[4];
    chain.handleAddMenuResult (type, &rowB);
    ASSERT_EQ (rowB.getItems().size(), 2);
    const auto added = rowB.getItems()[1];
    EXPECT_EQ (added->getType(), type);
    // The comparison needs an effect that was reset in the same way, since a newly created one
    // need not be at its defaults.
    auto defaults = factory->createEffectFromMenuItem (type);
    defaults->resetToDefaults();
    EXPECT_TRUE (effectOf (added).isSameAs (defaults));
    EXPECT_EQ (chain.selectedItemIndex, 4) << "A, S, B, C, new";
    // The effect's own index has to follow its new flat position: A 0, S 1, B 2, C 3, the new one
    // 4, and D moves on to 5.
    EXPECT_EQ (effectOf (added).externalIndex, 4);
    EXPECT_EQ (factory->getRecentlyUsed().getFirst(), type);

    // Paste twice: two copies that share nothing with the clipboard or each other.
    auto source = plain (1);
    // The clipboard effect is switched off and has a parameter at 0, so that a paste is checked
    // for keeping its values.
    source->on = 0.0f;
    steppedParam (*source).value = 0.0;
    chain.clipboardEffect = QorEffectInfo::clone (*source);
    auto& root = rootRow (chain);
    chain.handleAddMenuResult (QorChainEditor::pasteItemId, &root);
    chain.handleAddMenuResult (QorChainEditor::pasteItemId, &root);
    // A, S and D plus the two copies, which therefore sit at 3 and 4.
    ASSERT_EQ (root.getItems().size(), 5);
    auto& first = effectOf (root.getItems()[3]);
    auto& second = effectOf (root.getItems()[4]);
    EXPECT_TRUE (first.isSameAs (chain.clipboardEffect));
    EXPECT_TRUE (second.isSameAs (chain.clipboardEffect));
    EXPECT_EQ (factory->getRecentlyUsed().getFirst(), (int) plainTypes[1]);
    // Changes the first copy after the paste. If the copies shared parameters, the second one or
    // the clipboard would change with it and the comparisons below would give other results.
    steppedParam (first).value = (double) steppedParam (first).maximum;
    first.on = 1.0f;
    EXPECT_TRUE (second.isSameAs (chain.clipboardEffect));
    EXPECT_FALSE (first.isSameAs (chain.clipboardEffect));
    // The command target is a local object, so the application must let go of it before the test
    // ends.
    app->setMainClient (nullptr);
}

TEST_F (ChainEditTest, AnImpulseProcessorFromASlotNeverEntersTheRecentlyUsedList)
{
    auto& chain = makeLooseEditor();
    auto& root = rootRow (chain);
    // Menu item 1 is the first impulse slot, a built-in impulse.
    chain.handleAddMenuResult (1, &root);
    ASSERT_EQ (root.getItems().size(), 4);
    EXPECT_EQ (root.getItems().getLast()->getType(), (juce::int64) QorEffectFactory::impulseProcessorTypeId);
    // An added effect normally moves to the front of this list, as the test before shows; the
    // impulse processor is the exception.
    EXPECT_TRUE (factory->getRecentlyUsed().isEmpty());
}

TEST_F (ChainEditTest, APastedSplitterComesWithItsBranches)
{
    auto& chain = makeLooseEditor();
    // Cloned from the splitter on display, so its branches hold B and C.
    chain.clipboardEffect = QorEffectInfo::clone (*splitterOf (chain).effect);
    chain.handleAddMenuResult (QorChainEditor::pasteItemId, &rootRow (chain));
    auto pasted = std::dynamic_pointer_cast<QorChainSegmentComp> (rootRow (chain).getItems().getLast());
    ASSERT_NE (pasted, nullptr);
    ASSERT_EQ (pasted->getBranches().size(), 2);
    EXPECT_EQ (pasted->getBranches()[0]->getItems()[0]->getType(), (juce::int64) plainTypes[1]);
    EXPECT_EQ (pasted->getBranches()[1]->getItems()[0]->getType(), (juce::int64) plainTypes[2]);
    // Compares pointers, not values: the copy must reach into the branches, or an edit of the
    // pasted effect would also change the clipboard.
    EXPECT_NE (effectOf (pasted->getBranches()[0]->getItems()[0]).parameters[0], chain.clipboardEffect->branches[0][0]->parameters[0]);
}

//==============================================================================
TEST_F (ChainEditTest, TheItemMenuListsWhatEachKindOfEffectAllows)
{
    auto& chain = makeLooseEditor();
    const auto a = item (chain, 0);
    const auto name = ("#" + effectOf (a).name).toStdString();

    // Each case sets the effect's state just before its menu is built, because the Turn entry
    // takes its wording from it. The splitter is always on and has no such entry. The root has no
    // name and offers nothing but the reset.
    struct Case
    {
        const char* what;
        std::shared_ptr<cmn::ChainItemComp> item;
        float on;
        std::vector<std::string> expected;
    };
    const auto splitter = item (chain, 1);
    const auto splitterName = ("#" + effectOf (splitter).name).toStdString();
    const std::shared_ptr<cmn::ChainItemComp> root = chain.rootSegment;
    const std::vector<Case> cases {
        { "on", a, 1.0f, { name, "-", "259 Copy", "260 Cut", "-", "262 Turn Off", "263 Reset params", ">Replace", "264 Remove", "-", "265 Properties" } },
        { "off", a, 0.0f, { name, "-", "259 Copy", "260 Cut", "-", "262 Turn On", "263 Reset params", ">Replace", "264 Remove", "-", "265 Properties" } },
        { "always on", splitter, 1.0f, { splitterName, "-", "259 Copy", "260 Cut", "-", "263 Reset params", ">Replace", "264 Remove", "-", "265 Properties" } },
        { "type 0", root, 1.0f, { "#", "-", "263 Reset params" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        effectOf (c.item).on = c.on;
        EXPECT_EQ (describeMenu (chain.createItemMenu (c.item)), c.expected);
    }

    // Not an effect component: no menu.
    EXPECT_TRUE (describeMenu (chain.createItemMenu (nullptr)).empty());

    // Replace ticks the effect's own type.
    bool ticked = false;
    // The second argument makes the iterator enter sub-menus, which is needed because the ticked
    // type lies below Replace.
    const auto menuOfA = chain.createItemMenu (a);
    for (juce::PopupMenu::MenuItemIterator it (menuOfA, true); it.next();)
        ticked = ticked || (it.getItem().isTicked && it.getItem().itemID == (int) plainTypes[0]);
    EXPECT_TRUE (ticked);

    // The root's Reset params does nothing.
    const auto before = shownTypes (chain);
    chain.handleItemMenuResult (QorChainEditor::resetParamsItemId, root);
    EXPECT_EQ (shownTypes (chain), before);
}

TEST_F (ChainEditTest, ItemMenuResultsEditTheChain)
{
    auto& chain = makeLooseEditor();
    int changes = 0;
    // Counts the notifications. They are awaited with a running total, so an extra one from an
    // earlier step would upset a later count.
    struct Counter : cmn::ChainEditorListener
    {
        int& n;
        explicit Counter (int& count) : n (count) {}
        void chainChanged (cmn::ChainEditor*) override { ++n; }
    } counter (changes);
    chain.addListener (&counter);

    // Cut C (in branch B), then paste it at the end of branch A: an equal effect comes back.
    const auto c = item (chain, 3);
    // Held by shared pointers, so the effect can still be compared after the cut has taken its
    // component out of the chain.
    const auto cEffect = fxOf (c);
    chain.handleItemMenuResult (QorChainEditor::cutItemId, c);
    ASSERT_NE (chain.clipboardEffect, nullptr);
    EXPECT_EQ (shownTypes (chain).size(), 4);
    // The row is empty but the splitter keeps it as a branch.
    EXPECT_TRUE (splitterOf (chain).getBranches()[1]->getItems().isEmpty());
    auto& rowA = *splitterOf (chain).getBranches()[0];
    chain.handleAddMenuResult (QorChainEditor::pasteItemId, &rowA);
    // B and the pasted copy of C. The flat order is again five long, with D still at 4.
    ASSERT_EQ (rowA.getItems().size(), 2);
    EXPECT_TRUE (effectOf (rowA.getItems()[1]).isSameAs (cEffect));
    // One notification for the cut and one for the paste.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes == 2; }));

    // Remove the selected D: the selection passes to the item before it, listeners told once.
    chain.setSelectedItemIdx (4, juce::dontSendNotification);
    ASSERT_EQ (item (chain, 4)->getType(), (juce::int64) plainTypes[3]);
    chain.handleItemMenuResult (QorChainEditor::removeItemId, item (chain, 4));
    EXPECT_EQ (shownTypes (chain), (juce::Array<juce::int64> { (juce::int64) plainTypes[0], QorEffectFactory::splitterTypeId,
                                                               (juce::int64) plainTypes[1], (juce::int64) plainTypes[2] }));
    // D was the last item, at 4, so the selection falls back to 3, the pasted copy of C.
    EXPECT_EQ (chain.selectedItemIndex, 3);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes == 3; }));

    // Replace by its own type: nothing. Replace the selected effect: the new one is selected, at
    // its defaults, and the recently used list stays as it was.
    const auto recent = factory->getRecentlyUsed();
    chain.setSelectedItemIdx (0, juce::dontSendNotification);
    const auto a = item (chain, 0);
    chain.handleItemMenuResult ((int) plainTypes[0], a);
    // The same component is still there, so choosing the type it already has did not rebuild it.
    // The total of 4 further down also shows that no listener was told.
    EXPECT_EQ (item (chain, 0), a);
    const auto newType = (int) plainTypes[4];
    chain.handleItemMenuResult (newType, a);
    const auto replaced = item (chain, 0);
    EXPECT_NE (replaced, a);
    EXPECT_EQ (replaced->getType(), newType);
    EXPECT_EQ (chain.selectedItemId, replaced->getId());
    EXPECT_EQ (chain.selectedItemIndex, 0);
    auto defaults = factory->createEffectFromMenuItem (newType);
    defaults->resetToDefaults();
    EXPECT_TRUE (effectOf (replaced).isSameAs (defaults));
    // Replacing differs from adding in this: an added type goes to the front of the list, a
    // replacement leaves it alone.
    EXPECT_EQ (factory->getRecentlyUsed(), recent);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return changes == 4; }));

    // Copy leaves the chain and fills the clipboard with a copy.
    chain.handleItemMenuResult (QorChainEditor::copyItemId, replaced);
    EXPECT_TRUE (chain.clipboardEffect->isSameAs (fxOf (replaced)));
    // Equal in content but another object, so later edits of the chain do not reach the clipboard.
    EXPECT_NE (chain.clipboardEffect.get(), &effectOf (replaced));
    EXPECT_EQ (shownTypes (chain).size(), 4);
    // Lets any notification still under way arrive before the count is read, which must stay at 4
    // because copying changes nothing.
    flushMessages();
    EXPECT_EQ (changes, 4);
    // The counter is local while the editor lives until TearDown, so it has to be removed here.
    chain.removeListener (&counter);
}

TEST_F (ChainEditTest, AMenuAnsweredAfterItsEditorWentDoesNothing)
{
    auto& chain = makeLooseEditor();
    // The shared pointer keeps the item alive beyond its editor, so its parent can still be asked
    // for at the end.
    const auto a = item (chain, 0);
    chain.showItemMenu (a, nullptr);
    ASSERT_EQ (shownMenus.size(), 1u);
    ASSERT_NE (pendingCallback, nullptr);
    // The answer comes after the editor went: the handler is not reached (the sanitizer builds
    // see any use of the gone editor).
    editable.reset();
    pendingCallback (QorChainEditor::removeItemId);
    flushMessages();
    EXPECT_EQ (a->getParentComponent(), nullptr);

    // Without an item the selected one's menu opens; with no selection none.
    auto& again = makeLooseEditor();
    // Index 3 is C, whose name is then expected in the menu's header.
    again.setSelectedItemIdx (3, juce::dontSendNotification);
    again.showItemMenu (nullptr, nullptr);
    ASSERT_EQ (shownMenus.size(), 2u);
    EXPECT_EQ (shownMenus.back()[0], ("#" + effectOf (item (again, 3)).name).toStdString());
    again.setSelectedItemIdx (-1, juce::dontSendNotification);
    again.showItemMenu (nullptr, nullptr);
    EXPECT_EQ (shownMenus.size(), 2u);
}

//==============================================================================
TEST_F (ChainEditTest, InstrumentsGoOnlyToTheFrontOfTheRootRowAndDisplaceEachOther)
{
    auto& chain = makeLooseEditor();
    // Marks an effect of the test's own as an instrument and wraps it in a component that is not
    // yet in a row.
    const auto instrument = [&] (int k) {
        auto fx = plain (k);
        fx->instrument = true;
        return chain.createEffectComponent (fx, false);
    };
    auto& root = rootRow (chain);
    auto& rowB = *splitterOf (chain).getBranches()[1];
    const auto first = instrument (4);
    const auto ordinary = chain.createEffectComponent (plain (4), false);

    EXPECT_TRUE (chain.canDropItem (&root, first));
    EXPECT_FALSE (chain.canDropItem (&rowB, first));
    EXPECT_TRUE (chain.canDropItem (&rowB, ordinary));
    // An instrument is forced to index 0. The value -1 means that no place is forced and the drop
    // position decides.
    EXPECT_EQ (chain.getForcedDropIndex (&root, first), 0);
    EXPECT_EQ (chain.getForcedDropIndex (&root, ordinary), -1);

    // Dragged over the splitter's row it stays out; over the end of the root row it lands first.
    const auto over = [&] (cmn::ChainBranchComp& row, const std::shared_ptr<cmn::ChainItemComp>& item) {
        const juce::DragAndDropTarget::SourceDetails details (juce::String (QorChainEditor::effectDragDescription), item.get(),
                                                              { row.getWidth() - 2, row.getHeight() / 2 });
        row.itemDragMove (details);
    };
    over (rowB, first);
    EXPECT_EQ (rowB.indexOfItem (first.get()), -1);
    over (root, first);
    EXPECT_EQ (root.indexOfItem (first.get()), 0);
    // The item comes from no row, hence the null source and the index -1. Placing it also selects
    // it.
    chain.itemPlaced (first, nullptr, -1, &root, 0);
    EXPECT_EQ (chain.selectedItemIndex, 0);

    // A second instrument placed in the root row takes the first one's place.
    const auto second = instrument (3);
    over (root, second);
    ASSERT_EQ (root.indexOfItem (second.get()), 0);
    // Placing the item is what removes the other instrument. A, S, D and the second instrument
    // remain, so the row has four items.
    chain.itemPlaced (second, nullptr, -1, &root, 0);
    EXPECT_EQ (root.indexOfItem (first.get()), -1);
    EXPECT_EQ (first->getParentComponent(), nullptr);
    EXPECT_EQ (root.getItems().size(), 4);

    // The add menu appends an instrument at the end of the clicked row.
    auto* catalogueEntry = factory->getEffect (plainTypes[2]).get();
    catalogueEntry->instrument = true;
    chain.handleAddMenuResult ((int) plainTypes[2], &rowB);
    catalogueEntry->instrument = false;
    // The rule for drops does not apply to the add menu: the instrument stays in the splitter's
    // row, behind C.
    EXPECT_EQ (rowB.getItems().getLast()->getType(), (juce::int64) plainTypes[2]);
    EXPECT_EQ (rowB.getItems().size(), 2);
}

TEST_F (ChainEditTest, TheDragDeleteBarNamesTheItemAcrossTheTop)
{
    auto& chain = makeLooseEditor();
    const auto a = item (chain, 0);
    // Draws on a transparent image, so pixels the bar does not cover can be told from it.
    const auto render = [&] {
        juce::Image image (juce::Image::ARGB, chain.getWidth(), chain.getHeight(), true);
        juce::Graphics g (image);
        chain.paintDragDeleteHint (g, a.get());
        return image;
    };
    const auto bar = juce::Colour (0xff6b2125u);
    auto image = render();
    EXPECT_EQ (image.getPixelAt (1, 1), bar);
    // The last pixel row of the bar, near its right end; the next row down must be untouched.
    EXPECT_EQ (image.getPixelAt (chain.getWidth() - 2, 26), bar);
    EXPECT_TRUE (image.getPixelAt (5, 27).isTransparent()) << "27 pixels high";
    int text = 0;
    // Counts the pixels inside the bar that differ from its colour. This proves that something is
    // written without depending on the font.
    for (int x = 0; x < chain.getWidth(); ++x)
        for (int y = 0; y < 27; ++y)
            text += image.getPixelAt (x, y) != bar ? 1 : 0;
    EXPECT_GT (text, 20) << "the name is written on it";

    // The bar takes its text from the component's name, so clearing it is enough to suppress the
    // whole bar.
    a->setName ({});
    image = render();
    EXPECT_TRUE (image.getPixelAt (1, 1).isTransparent()) << "nothing for an item without a name";
}

//==============================================================================
// The editor screen's chain.

TEST_F (ChainEditTest, AClickSelectsAnEffectAsOneUndoableStep)
{
    auto& s = makeScreen();
    auto& chain = centreChain();
    EXPECT_FALSE (chain.isReadOnly());
    EXPECT_TRUE (chain.editMode);
    ASSERT_EQ (undoSteps(), 0);

    // Flat index 2 is B, inside the splitter's first row, so the click is also tested below the
    // root row.
    const auto third = item (chain, 2);
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                  third.get(), third.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    third->mouseDown (press);
    // Waits until the selection has reached the device's cell. The flush after it would let a
    // second undo step show up before the steps are counted.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return manager->getCellChainSelection (20) == 2; }));
    flushMessages();
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (s.getCentreEditor()->getSelectedItemIndex(), 2);
    // The pressed item lives on through the selection's round trip, so that a drag can follow.
    EXPECT_EQ (item (chain, 2), third);
    EXPECT_EQ (third->getParentComponent(), splitterOf (chain).getBranches()[0]);
    // Undoing puts back the selection the preset came with, the splitter at 1.
    s.getUndoManager()->undo();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return s.getCentreEditor()->getSelectedItemIndex() == 1; }));
}

TEST_F (ChainEditTest, EachChainEditIsOneUndoableChangeOfTheCurrentCell)
{
    auto& s = makeScreen();
    const auto initial = deviceTypes();
    ASSERT_EQ (shownTypes (centreChain()), initial);

    // A change of the chain with a name for the failure message. The editor is looked up again
    // when the change runs.
    struct Edit
    {
        const char* what;
        std::function<void()> run;
    };
    // The edits build on one another. With E for type 4, A S(B|C) D becomes A S(B|C) D E, then
    // S(B|C) D E, S(B|) D E, S(B|) D E C, E D E C and at last D E C. The order must stay, because
    // the paste needs the cut before it and the indices fit these stages.
    const std::vector<Edit> edits {
        { "add", [&] { centreChain().handleAddMenuResult ((int) plainTypes[4], &rootRow (centreChain())); } },
        { "remove", [&] { centreChain().handleItemMenuResult (QorChainEditor::removeItemId, item (centreChain(), 0)); } },
        { "cut", [&] { centreChain().handleItemMenuResult (QorChainEditor::cutItemId, item (centreChain(), 2)); } },
        { "paste", [&] { centreChain().handleAddMenuResult (QorChainEditor::pasteItemId, &rootRow (centreChain())); } },
        { "replace", [&] { centreChain().handleItemMenuResult ((int) plainTypes[4], item (centreChain(), 0)); } },
        { "drag off", [&] {
             // Keeps the component alive once the row has let go of it. The removal lies between
             // setting and clearing the drag flag, as in a real drag that ends outside the chain.
             auto victim = item (centreChain(), 0);
             victim->setBeingDragged (true);
             rootRow (centreChain()).removeItemAt (0);
             victim->setBeingDragged (false);
         } },
    };
    for (const auto& edit : edits)
    {
        SCOPED_TRACE (edit.what);
        // Both values are taken before the edit, so each pass checks its own change and not the
        // sum of the earlier ones.
        const int steps = undoSteps();
        const auto before = deviceTypes();
        edit.run();
        ASSERT_TRUE (pumpMessagesUntil ([&] { return undoSteps() == steps + 1; }));
        flushMessages();
        // Checked again after the flush, since the wait ends at the first new step and would not
        // notice a second one.
        EXPECT_EQ (undoSteps(), steps + 1);
        EXPECT_NE (deviceTypes(), before);
        EXPECT_EQ (shownTypes (centreChain()), deviceTypes());
        // Equal types are not enough: the parameters and states of the effects on display must
        // also match those stored in the device.
        const auto edited = s.getCentreEditor()->getEditedPresetData();
        const auto shown = QorEffectInfoSet::collectEffects (edited->chain, true);
        const auto stored = QorEffectInfoSet::collectEffects (device->getEditedPreset()->chain, true);
        ASSERT_EQ (shown.size(), stored.size());
        for (int i = 0; i < shown.size(); ++i)
            EXPECT_TRUE (shown[i]->isSameAs (stored[i])) << i;
    }

    // Turn and Reset params each record one step.
    for (const int result : { QorChainEditor::turnItemId, QorChainEditor::resetParamsItemId })
    {
        const int steps = undoSteps();
        centreChain().handleItemMenuResult (result, item (centreChain(), 0));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return undoSteps() == steps + 1; })) << result;
    }

    // Undo all the way back shows the first chain again.
    while (s.getUndoManager()->canUndo())
        s.getUndoManager()->undo();
    // The display follows the undo steps through the message loop, so it is awaited. The device is
    // then compared with the same starting chain.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return shownTypes (centreChain()) == initial; }));
    EXPECT_EQ (deviceTypes(), initial);
}

TEST_F (ChainEditTest, ARealAddMenuFromThePlusButtonPastesWhenAnswered)
{
    // The fixture's hook would only record the menu, so the real one is put back here. TearDown
    // sets the same value again.
    QorChainEditor::showMenu = savedShowMenu;
    makeScreen();
    auto& chain = centreChain();
    // A filled clipboard makes Paste the first entry, which the keyboard steps below rely on.
    chain.clipboardEffect = plain (4);
    auto* plus = rootRow (chain).getAddItemButton();
    ASSERT_NE (plus, nullptr);
    ASSERT_TRUE (plus->isVisible());

    // The menu's window is a private class of JUCE, so it is recognised by its type name among the
    // desktop's components. The search runs from the last component to the first.
    const auto findMenuWindow = [] () -> juce::Component* {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = desktop.getNumComponents(); --i >= 0;)
            if (auto* c = desktop.getComponent (i); c != nullptr && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                return c;
        return nullptr;
    };
    plus->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return findMenuWindow() != nullptr; }));
    auto* menu = findMenuWindow();
    // The first entry is the Paste: Down highlights it, Return chooses it.
    menu->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menu->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // The preset's five effects and the pasted one.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return deviceTypes().size() == 6; }));
    EXPECT_EQ (deviceTypes().getLast(), (juce::int64) plainTypes[4]);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (findMenuWindow(), nullptr);
}

TEST_F (ChainEditTest, PropertiesPointAtTheVisiblePartOfAnItemOrAtOnceAtAPaletteEntry)
{
    auto& s = makeScreen();
    // On the desktop the components have real screen positions, which the target areas are
    // compared with.
    s.addToDesktop (0);
    s.setVisible (true);
    auto& chain = centreChain();

    // A chain item: its screen bounds cut to the chain's view.
    const auto a = item (chain, 0);
    const auto view = chain.viewport->getScreenBounds();
    // The same cut is worked out here by hand. It must not be empty, or the comparison would not
    // test a visible item.
    const auto expected = a->getScreenBounds().getIntersection (view);
    ASSERT_FALSE (expected.isEmpty());
    EXPECT_EQ (chain.getPropertiesTargetArea (*a), expected);
    chain.handleItemMenuResult (QorChainEditor::propertiesItemId, a);
    auto callOuts = cmn::CallOutDialog::getModalCallOuts();
    ASSERT_EQ (callOuts.size(), 1);
    EXPECT_EQ (callOuts[0]->getName(), "\"" + effectOf (a).name + "\" properties");
    EXPECT_EQ (callOuts[0]->getTargetArea(), expected);
    // Cleared before the second part, so that one open call-out there can only be the palette
    // entry's.
    cmn::CallOutDialog::dismissAllModalCallOuts();
    flushMessages();

    // A palette entry: its menu button opens the properties at once, at the entry.
    auto* palette = s.getEffectsListEditor()->getPalette();
    const auto entry = palette->getEntries().front();
    // The first entry may be a plain effect or one with branches. The two component classes have a
    // menu button each, so the cast that succeeds decides which is used.
    auto* button = dynamic_cast<QorChainItemComp*> (entry.get()) != nullptr
                       ? (juce::Button*) dynamic_cast<QorChainItemComp*> (entry.get())->getMenuButton()
                       : (juce::Button*) dynamic_cast<QorChainSegmentComp*> (entry.get())->getMenuButton();
    ASSERT_NE (button, nullptr);
    button->triggerClick();
    ASSERT_TRUE (pumpMessagesUntil ([&] { return cmn::CallOutDialog::getModalCallOuts().size() == 1; }));
    EXPECT_TRUE (shownMenus.empty()) << "no menu for a palette entry";
    // A palette entry's area is expected whole, with no cut to the chain's view.
    EXPECT_EQ (cmn::CallOutDialog::getModalCallOuts()[0]->getTargetArea(), entry->getScreenBounds());
    cmn::CallOutDialog::dismissAllModalCallOuts();
    flushMessages();
}

TEST_F (ChainEditTest, ThePropertiesAreaIsCutToTheViewOnlyWhereTheyOverlap)
{
    auto& chain = makeLooseEditor();
    chain.addToDesktop (0);
    // Narrower than the chain needs, so that some items cross the edge of the view and others lie
    // beyond it.
    chain.setSize (300, 300);
    chain.viewport->setViewPosition (0, 0);
    const auto view = chain.viewport->getScreenBounds();
    int partly = 0, outside = 0;
    for (const auto& entry : chain.getSelectableItems())
    {
        const auto bounds = entry->getScreenBounds();
        const auto area = chain.getPropertiesTargetArea (*entry);
        if (! bounds.intersects (view))
        {
            ++outside;
            EXPECT_EQ (area, bounds) << "no overlap: the whole item";
        }
        else
        {
            // Counts an item that overlaps the view but is not wholly inside it, the case in which
            // the cut makes a difference.
            partly += view.contains (bounds) ? 0 : 1;
            EXPECT_EQ (area, bounds.getIntersection (view));
        }
    }
    // Guards the loop: if the chain fitted into the view, its checks would pass without having
    // seen a cut or a hidden item.
    EXPECT_GT (partly, 0);
    EXPECT_GT (outside, 0);
    chain.removeFromDesktop();
}

TEST_F (ChainEditTest, AnEffectsPageEntryDroppedIntoTheChainIsAddedAndRecentlyUsed)
{
    auto& s = makeScreen();
    auto* palette = s.getEffectsListEditor()->getPalette();
    ASSERT_NE (palette, nullptr);
    ASSERT_FALSE (palette->getEntries().empty());
    // Kept as a shared pointer, because the page gives this very component to the chain and puts
    // another in its place.
    const auto entry = palette->getEntries().front();
    const auto type = entry->getType();
    auto& chain = centreChain();
    auto& root = rootRow (chain);

    // The entry is carried over the end of the root row and released there.
    entry->setBeingDragged (true);
    const juce::DragAndDropTarget::SourceDetails details (juce::String (QorChainEditor::effectDragDescription), entry.get(),
                                                          { root.getWidth() - 2, root.getHeight() / 2 });
    root.itemDragMove (details);
    // The move alone has already put the entry into the row; clearing the drag flag further down
    // completes the drop.
    ASSERT_GE (root.indexOfItem (entry.get()), 0);
    EXPECT_NE (palette->getEntries().front(), entry) << "the page has a fresh entry";
    entry->setBeingDragged (false);

    // Five effects from the preset and the dropped one, recorded as a single step.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return undoSteps() == 1 && deviceTypes().size() == 6; }));
    EXPECT_EQ (deviceTypes().getLast(), type);
    EXPECT_EQ (factory->getRecentlyUsed().getFirst(), (int) type);

    // A move inside the chain leaves the list as it is.
    factory->addRecentlyUsedEffect ((std::int32_t) plainTypes[0]);
    const auto recent = factory->getRecentlyUsed();
    // Index 5 is the effect just dropped, behind A, S, B, C and D. It is moved to x = 2, the front
    // of the root row, so the chain really changes and a second undo step is due.
    auto moved = item (centreChain(), 5);
    auto& row = rootRow (centreChain());
    moved->setBeingDragged (true);
    row.itemDragMove ({ juce::String (QorChainEditor::effectDragDescription), moved.get(), { 2, row.getHeight() / 2 } });
    moved->setBeingDragged (false);
    ASSERT_TRUE (pumpMessagesUntil ([&] { return undoSteps() == 2; }));
    EXPECT_EQ (factory->getRecentlyUsed(), recent);
}
} // namespace
} // namespace qor::test

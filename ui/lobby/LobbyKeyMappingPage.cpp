/*
 * Shows the application's commands as a tree of categories and rows in which the user adds,
 * replaces and removes shortcut keys. The page answers the editor's questions about commands, and
 * the editor is made once the page has a parent. Edits go to the shared KeyPressMappingSet, whose
 * change message rebuilds the tree; rows and buttons are therefore short-lived, and delayed code
 * reaches buttons through safe pointers. A new key travels from a ChangeKeyButton to a
 * KeyEntryWindow and back to setNewKey(), which asks in a second dialog if a command already holds
 * it. The open state of the categories is kept in the settings.
 */
#include "ui/lobby/LobbyKeyMappingPage.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/SvgResources.h"

namespace cmn
{
namespace
{
// Combined with a category name to form the settings key of its open state.
constexpr const char* opennessPrefix = "key.mapping.openness.";
constexpr int plusIconResource = 141;
constexpr int treeIndent = 12;
// Further keys stay assigned but get no button in the row.
constexpr int maxShownKeys = 3;
constexpr int assignDelayMs = 100;
// Menu ids start at 1 because JUCE reports 0 when a menu is dismissed without a choice.
constexpr int changeKeyItem = 1;
constexpr int removeKeyItem = 2;

using Layout = AssignmentTreeLayout;

// Null without an application; the callers then skip storing and treat the categories as open.
juce::PropertiesFile* settings()
{
    auto* app = AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

// Callers pass a component made with new and don't touch it afterwards. Without an application no
// dialog would take it, so it is deleted here.
void showDialog (const juce::String& title, juce::Component* content)
{
    // The report below runs in a later message, when the content may already be gone; the safe
    // pointer then turns it into nothing.
    juce::Component::SafePointer<juce::Component> shown (content);
    if (auto* app = AppBase::getInstance())
        app->showFullClientDialog (title, content, true, true);
    else
        delete content;
    // Once the dialog has placed it, end-to-end tests hear where its buttons are.
    juce::MessageManager::callAsync ([shown] {
        if (auto* c = shown.getComponent())
            ShownControlsReporter::reportNow (*c);
    });
}
} // namespace

//==============================================================================
LobbyKeyMappingPage::LobbyKeyMappingPage (const juce::String& name, LobbyViewBase* owningView, int id)
    : LobbyPageBase (name, owningView, id)
{
    // Without a command manager there are no mappings to edit, and parentHierarchyChanged() makes
    // no editor while keyMappings is null.
    if (auto* manager = getCommandManager())
        keyMappings = manager->getKeyMappings();
}

LobbyKeyMappingPage::~LobbyKeyMappingPage() = default;

juce::ApplicationCommandManager* LobbyKeyMappingPage::getCommandManager() const
{
    auto* app = AppBase::getInstance();
    return app != nullptr ? &app->getCommandManager() : nullptr;
}

// Storing and reading the open state both use this, so they agree on the key.
juce::String LobbyKeyMappingPage::opennessKeyFor (const juce::String& category)
{
    return Layout::opennessKey (opennessPrefix, category);
}

// JUCE calls this for each change anywhere above the page, so the check for an existing editor
// keeps the first one and its tree in place.
void LobbyKeyMappingPage::parentHierarchyChanged()
{
    if (getParentComponent() == nullptr || editor != nullptr || keyMappings == nullptr)
        return;
    editor = std::make_unique<ShortcutKeysEditor> (*this, *keyMappings);
    editor->setOpaque (false);
    // Gives the editor its bounds before it is added, because adding it already builds and lays
    // out the tree.
    resized();
    // Adding it builds the tree (the editor's own parentHierarchyChanged).
    addAndMakeVisible (*editor);
}

void LobbyKeyMappingPage::resized()
{
    if (editor == nullptr)
        return;
    // With units of 20 high and 10 wide, the editor starts at x 34 and y 4, is 486 wide and leaves
    // 4 free at the bottom. The jmax calls keep a very small page from giving negative sizes.
    const int u = Layout::unitHeight (this), w = Layout::unitWidth (this);
    const int top = Layout::round (0.2 * u);
    editor->setBounds (Layout::round (1.7 * u), top, juce::jmax (0, Layout::round (48.6 * w)),
                       juce::jmax (0, getHeight() - 2 * top));
}

void LobbyKeyMappingPage::getCommandIds (juce::Array<juce::CommandID>& ids)
{
    // Fetched on the first call and then kept, so commands added to the application later don't
    // enter a list that is already filled.
    if (commandIds.isEmpty())
        if (auto* app = AppBase::getInstance())
            app->getAllCommands (commandIds);
    ids = commandIds;
}

// Accepts a command only if it is in the list kept by getCommandIds(), is known to the command
// manager and isn't flagged as hidden. Until that list has been loaded, it refuses everything and
// the tree would stay empty.
bool LobbyKeyMappingPage::shouldCommandBeIncluded (juce::CommandID id)
{
    if (! commandIds.contains (id))
        return false;
    auto* manager = getCommandManager();
    const auto* info = manager != nullptr ? manager->getCommandForID (id) : nullptr;
    return info != nullptr && (info->flags & juce::ApplicationCommandInfo::hiddenFromKeyEditor) == 0;
}

// A command the manager doesn't know counts as editable here; shouldCommandBeIncluded() already
// keeps such commands out of the tree.
bool LobbyKeyMappingPage::isCommandReadOnly (juce::CommandID id)
{
    auto* manager = getCommandManager();
    const auto* info = manager != nullptr ? manager->getCommandForID (id) : nullptr;
    return info != nullptr && (info->flags & juce::ApplicationCommandInfo::readOnlyInKeyEditor) != 0;
}

juce::String LobbyKeyMappingPage::getDescriptionForKeyPress (const juce::KeyPress& key)
{
    return key.getTextDescription();
}

juce::StringArray LobbyKeyMappingPage::getCommandCategories()
{
    auto* manager = getCommandManager();
    return manager != nullptr ? manager->getCommandCategories() : juce::StringArray();
}

juce::Array<juce::CommandID> LobbyKeyMappingPage::getCommandsInCategory (const juce::String& category)
{
    auto* manager = getCommandManager();
    return manager != nullptr ? manager->getCommandsInCategory (category) : juce::Array<juce::CommandID>();
}

juce::String LobbyKeyMappingPage::getNameOfCommand (juce::CommandID id)
{
    // Searches from the last command to the first, with i running from the count minus one down to
    // 0. An unknown id gives an empty name.
    if (auto* manager = getCommandManager())
        for (int i = manager->getNumCommands(); --i >= 0;)
            if (const auto* info = manager->getCommandForIndex (i); info != nullptr && info->commandID == id)
                return info->shortName;
    return {};
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ShortcutKeysEditor (LobbyKeyMappingPage& owner, juce::KeyPressMappingSet& mappings)
    : page (owner), keyMappings (mappings), resetButton (TRANS ("Reset to defaults")),
      shownControls (*this, [this] { return nameRowButtonsOncePlaced(); })
{
    rootItem = std::make_unique<TopLevelItem> (*this);
    // The root only holds the categories, which therefore appear as the top level.
    tree.setRootItemVisible (false);
    tree.setDefaultOpenness (true);
    tree.setIndentSize (treeIndent);
    tree.setRootItem (rootItem.get());
    addAndMakeVisible (tree);

    // The root item, not the editor, handles the reset click; the destructor has to undo this
    // before the item goes.
    resetButton.addListener (rootItem.get());
    TestControlNames::set (resetButton, "keys-reset");
    addAndMakeVisible (resetButton);

    juce::Array<juce::CommandID> loaded;
    // The result itself isn't needed: the call fills the page's own list, which
    // shouldCommandBeIncluded() checks when the tree is built.
    page.getCommandIds (loaded);
    // Called directly to make the plus icon for the first time.
    lookAndFeelChanged();
}

LobbyKeyMappingPage::ShortcutKeysEditor::~ShortcutKeysEditor()
{
    // The order matters. The button must let go of its listener and the tree of its root, which it
    // doesn't own, before the root item is deleted. The root item's destructor still uses the
    // mappings and the categories, so it runs while the editor is intact.
    resetButton.removeListener (rootItem.get());
    tree.setRootItem (nullptr);
    rootItem.reset();
    plusIcon.reset();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::parentHierarchyChanged()
{
    // Builds the tree, or rebuilds it, by the same path as a change of the mappings; the callback
    // ignores its source, so null will do.
    rootItem->changeListenerCallback (nullptr);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::lookAndFeelChanged()
{
    // The icon is made in the current text colour, so a new look and feel needs a new icon.
    plusIcon = createColouredSvgDrawable (plusIconResource, Layout::textColour (*this));
    repaint();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::resized()
{
    // The layout depends on the height of the rows now shown. That is why the tree items call
    // resized() on the editor when something opens or closes, although its own size is unchanged.
    Layout::layOutEditor (*this, tree, resetButton, Layout::shownRowsHeight (*rootItem));
    controlsMoved();
}

// Names the row buttons for tests and returns true once that is done; false means the rows have no
// final place yet. Closed categories hold no items and add nothing.
bool LobbyKeyMappingPage::ShortcutKeysEditor::nameRowButtonsOncePlaced()
{
    // Rows the tree has made but not placed yet would tell tests a wrong place.
    if (! areTreeRowsPlaced (tree, *rootItem))
        return false;
    for (int c = 0; c < rootItem->getNumSubItems(); ++c)
        if (auto* category = rootItem->getSubItem (c))
            for (int i = 0; i < category->getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<MappingItem*> (category->getSubItem (i)))
                    if (auto* row = findItemComponent (item->getCommandId()))
                        for (int b = 0; b < row->getNumButtons(); ++b)
                        {
                            auto& button = *row->getButton (b);
                            const auto id = juce::String (row->getCommandId());
                            // For command 4097 the add button becomes "keys-add-4097" and the
                            // first key's button "keys-key-4097-0".
                            TestControlNames::set (button, button.getKeyIndex() < 0 ? "keys-add-" + id
                                                                                    : "keys-key-" + id + "-" + juce::String (button.getKeyIndex()));
                        }
    return true;
}

// Finds the row by command id. Gives null when the category is closed, the command isn't listed,
// or the tree holds no component for the item at the moment.
LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent*
    LobbyKeyMappingPage::ShortcutKeysEditor::findItemComponent (juce::CommandID id)
{
    for (int c = 0; c < rootItem->getNumSubItems(); ++c)
        if (auto* category = rootItem->getSubItem (c))
            for (int i = 0; i < category->getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<MappingItem*> (category->getSubItem (i)); item != nullptr && item->getCommandId() == id)
                {
                    // The tree wraps the row's own component in one of its own.
                    auto* wrapper = tree.getItemComponent (item);
                    return wrapper != nullptr && wrapper->getNumChildComponents() > 0
                               ? dynamic_cast<ItemComponent*> (wrapper->getChildComponent (0))
                               : nullptr;
                }
    return nullptr;
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::TopLevelItem (ShortcutKeysEditor& editor) : owner (editor)
{
    setLinesDrawnForSubItems (false);
    owner.keyMappings.addChangeListener (this);
}

// Runs after the editor has detached the tree, which decides how the open states have to be read:
// see storeOpenness().
LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::~TopLevelItem()
{
    owner.keyMappings.removeChangeListener (this);
    storeOpenness (true);
}

// An item the user never touched has the default openness, and isOpen() resolves that through its
// tree view. In the destructor the items have no view any more and isOpen() would say closed, so
// there only an explicit "closed" counts as closed. During a rebuild the view is present and
// isOpen() is right.
void LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::storeOpenness (bool onlyExplicitlyClosedIsClosed)
{
    auto* stored = settings();
    if (stored == nullptr)
        return;
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* category = dynamic_cast<CategoryItem*> (getSubItem (i)))
        {
            const bool open = onlyExplicitlyClosedIsClosed ? category->getOpenness() != Openness::opennessClosed
                                                           : category->isOpen();
            stored->setValue (opennessKeyFor (category->getCategory()), open);
        }
}

void LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::itemOpennessChanged (bool)
{
    owner.resized();
}

// Makes all categories anew, whether called for the first build or after a change of the mappings.
// The inner block sets the moment at which the restorer works.
void LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    {
        const bool firstBuild = getNumSubItems() == 0;
        // Puts the user's openness back once the categories are made again.
        std::unique_ptr<OpennessRestorer> restorer;
        if (! firstBuild)
        {
            // The restorer records the state when it is made, so this must come before
            // clearSubItems(); it applies the state when the block ends, after the new categories
            // have been added.
            restorer = std::make_unique<OpennessRestorer> (*this);
            storeOpenness (false);
        }

        // Deletes the categories with their rows, so no plain pointer to an item may be kept
        // across a change of the mappings.
        clearSubItems();

        auto& page = owner.page;
        auto* stored = settings();
        for (const auto& category : page.getCommandCategories())
        {
            int count = 0;
            for (const auto id : page.getCommandsInCategory (category))
                if (page.shouldCommandBeIncluded (id))
                    ++count;
            // A category whose commands are all hidden would open onto nothing, so it gets no
            // item.
            if (count == 0)
                continue;

            auto* item = new CategoryItem (owner, category);
            addSubItem (item);
            // A category without a stored value starts open.
            const bool open = stored == nullptr || stored->getBoolValue (opennessKeyFor (category), true);
            // In a rebuild the restorer sets the openness, so the stored value is applied just
            // once.
            if (firstBuild)
                item->setOpen (open);
        }
    }
    // Comes after the block, so the height of the shown rows is measured with the restored
    // openness.
    owner.resized();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem::buttonClicked (juce::Button*)
{
    auto* app = AppBase::getInstance();
    if (app == nullptr)
        return;
    // The question is answered later, when the editor may have been closed; the weak reference
    // then gives null and nothing is reset.
    juce::WeakReference<ShortcutKeysEditor> editor (&owner);
    app->showAskUser (TRANS ("Are you sure you want to reset all the key assignemets to their default state?"),
                      juce::ModalCallbackFunction::create ([editor] (int result) {
                          auto* e = editor.get();
                          if (e == nullptr)
                              return;
                          // 0 means the user declined. The keyboard focus goes back to the tree in
                          // either case.
                          if (result != 0)
                              e->keyMappings.resetToDefaultMappings();
                          Layout::returnFocusAfterDialog (e->tree);
                      }),
                      TRANS ("Reset"));
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem::CategoryItem (ShortcutKeysEditor& editor, const juce::String& name)
    : owner (editor), category (name)
{
}

LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem::~CategoryItem() = default;

// Rows exist only while the category is open: they are made on opening and deleted on closing.
void LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        // Opening can be reported for a category that already has its rows; without this check
        // they would appear twice.
        if (getNumSubItems() == 0)
            for (const auto id : owner.page.getCommandsInCategory (category))
                if (owner.page.shouldCommandBeIncluded (id))
                    addSubItem (new MappingItem (owner, id));
    }
    else
    {
        clearSubItems();
    }
    owner.resized();
}

int LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem::getItemHeight() const
{
    return Layout::rowHeight (&owner);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setFont (Layout::boldFont (owner));
    g.setColour (Layout::textColour (owner));
    g.drawText (category, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem::MappingItem (ShortcutKeysEditor& editor, juce::CommandID id)
    : owner (editor), commandId (id)
{
}

LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem::~MappingItem() = default;

void LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem::itemOpennessChanged (bool)
{
    owner.resized();
}

int LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem::getItemHeight() const
{
    return Layout::rowHeight (&owner);
}

// The tree may ask again whenever it needs the row, and gets a fresh component each time. The row
// must therefore keep no state of its own beyond what it reads from the mappings.
std::unique_ptr<juce::Component> LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem::createItemComponent()
{
    return std::make_unique<ItemComponent> (owner, commandId);
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::ItemComponent (ShortcutKeysEditor& editor, juce::CommandID id)
    : owner (editor), commandId (id)
{
    // The row itself lets clicks through to the tree while its buttons still receive them.
    setInterceptsMouseClicks (false, true);

    const bool readOnly = owner.page.isCommandReadOnly (commandId);
    // Read once, when the row is made; later changes show because the tree is rebuilt.
    const auto keys = owner.keyMappings.getKeyPressesAssignedToCommand (commandId);
    const auto addButton = [this, readOnly] (ChangeKeyButton* button) {
        buttons.add (button);
        // Read-only commands show their keys but can't be edited.
        button->setEnabled (! readOnly);
        // A fourth button (the add button once three keys show) takes its place unseen.
        button->setVisible (buttons.size() <= maxShownKeys);
        addChildComponent (button);
    };
    // The index i is the key's position in the command's list, and the button later removes or
    // replaces by that position.
    for (int i = 0; i < juce::jmin (maxShownKeys, keys.size()); ++i)
        addButton (new ChangeKeyButton (owner, commandId, owner.page.getDescriptionForKeyPress (keys.getReference (i)), i));
    // Index -1 marks the add button. With two keys it is the third button and visible; with three
    // keys it is the fourth and stays hidden.
    addButton (new ChangeKeyButton (owner, commandId, {}, -1));
}

LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::~ItemComponent() = default;

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::parentHierarchyChanged()
{
    // The tree moves the wrapper it keeps the row in, not the row.
    wrapperWatcher.watch (getParentComponent());
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::paint (juce::Graphics& g)
{
    // The name gets the space left of the first button, but at least 40: a button at x 200 leaves
    // 195, one at x 30 still gives 40.
    const int firstButtonX = buttons.isEmpty() ? getWidth() : buttons.getFirst()->getX();
    g.setFont (Layout::baseFont (owner));
    g.setColour (Layout::textColour (owner));
    g.drawFittedText (owner.page.getNameOfCommand (commandId), 4, 0, juce::jmax (40, firstButtonX - 5), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::resized()
{
    juce::Array<juce::Button*> all;
    for (auto* b : buttons)
        all.add (b);
    Layout::layOutRowButtons (all, getWidth(), getHeight(), Layout::baseFont (owner));
    owner.controlsMoved();
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent::moved()
{
    owner.controlsMoved();
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::ChangeKeyButton (ShortcutKeysEditor& editor, juce::CommandID id,
                                                                           const juce::String& keyName, int index)
    : juce::Button (keyName), owner (editor), commandId (id), keyIndex (index)
{
    setWantsKeyboardFocus (false);
    // A key button opens its menu as soon as the mouse goes down; the add button waits for the
    // release.
    setTriggeredOnMouseDown (keyIndex >= 0);
    setTooltip (keyIndex < 0 ? TRANS ("Adds a new key assignement") : TRANS ("Click to change this key assignement"));
}

LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::~ChangeKeyButton() = default;

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    Layout::paintAssignButton (g, *this, owner.getPlusIcon(), over, down);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::clicked()
{
    // The add button has no key to change or remove, so it skips the menu.
    if (keyIndex < 0)
    {
        assignNewKey();
        return;
    }
    juce::PopupMenu menu;
    menu.addItem (changeKeyItem, TRANS ("Change this key assignement"));
    menu.addSeparator();
    menu.addItem (removeKeyItem, TRANS ("Remove this key assignement"));
    // While the menu is open, a rebuild of the tree can delete this button; the safe pointer then
    // drops the answer.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ChangeKeyButton> (this)] (int result) {
                            if (auto* button = safe.getComponent())
                                button->menuItemChosen (result);
                        }));
}

// A dismissed menu gives 0, which matches neither item and changes nothing.
void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::menuItemChosen (int result)
{
    if (result == changeKeyItem)
        assignNewKey();
    else if (result == removeKeyItem)
        owner.keyMappings.removeKeyPress (commandId, keyIndex);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::assignNewKey()
{
    // The window is handed over to showDialog(), which sees to its fate; it comes back to this
    // button through setNewKey().
    auto* window = new KeyEntryWindow (owner, *this);
    showDialog (TRANS ("New key assignement"), window);
}

// Puts newKey in this button's place, or adds it when keyIndex is -1. If a command holds the key,
// nothing changes until the user agrees; the dialog then calls this again with dontAskUser set.
// The mapping set sends its change message later, not during the calls, so this button survives
// until the steps are done.
void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::setNewKey (const juce::KeyPress& newKey, bool dontAskUser)
{
    // Pressing OK without having pressed a key arrives here with an invalid key and changes
    // nothing.
    if (! newKey.isValid())
        return;

    auto& mappings = owner.keyMappings;
    const auto previousCommand = mappings.findCommandForKeyPress (newKey);
    if (previousCommand == 0 || dontAskUser)
    {
        // Each step acts on the list as the one before left it.
        mappings.removeKeyPress (newKey);
        // Replacing B by D in the list A, B, C first removes index 1, leaving A, C, and then
        // inserts D at 1, giving A, D, C. With -1 nothing is removed here and the key goes to the
        // end.
        if (keyIndex >= 0)
            mappings.removeKeyPress (commandId, keyIndex);
        mappings.addKeyPress (commandId, newKey, keyIndex);
        return;
    }

    /** Asks before the key is taken from the command that holds it. */
    class AskUserWindow : public juce::Component,
                          public juce::Button::Listener
    {
    public:
        AskUserWindow (ShortcutKeysEditor& editor, ChangeKeyButton& changeButton, const juce::KeyPress& key,
                       juce::CommandID holder)
            : owner (editor), button (&changeButton), newKey (key), previousCommand (holder)
        {
            setOpaque (true);
            // CMDN is replaced after the translation, so a translated text has to keep that word.
            messageLabel = std::make_unique<AppLabel> (juce::String(),
                                                       TRANS ("This key is already assigned to the command \"CMDN\"")
                                                               .replace ("CMDN", owner.getPage().getNameOfCommand (previousCommand))
                                                           + "\n\n" + TRANS ("Do you want to re-assign it to this new command instead?"));
            Layout::styleMessageLabel (*messageLabel);
            addAndMakeVisible (*messageLabel);
            reassignButton = std::make_unique<juce::TextButton> (TRANS ("Re-assign"));
            reassignButton->addListener (this);
            TestControlNames::set (*reassignButton, "keys-reassign");
            addAndMakeVisible (*reassignButton);
            const int u = Layout::unitHeight (&editor), w = Layout::unitWidth (&editor);
            setSize (Layout::round (40.0 * w), Layout::round (10.0 * u));
        }

        ~AskUserWindow() override
        {
            reassignButton->removeListener (this);
            // Being in the destructor, this returns the focus however the dialog was closed.
            Layout::returnFocusAfterDialog (owner.getTree());
        }

        void paint (juce::Graphics& g) override { g.fillAll (Layout::panelColour (*this)); }
        void resized() override { Layout::layOutDialogWindow (*this, *messageLabel, *reassignButton); }

        void buttonClicked (juce::Button*) override
        {
            // Passing true skips the question, so the user isn't asked twice. If the button has
            // gone in the meantime, the key stays with its holder.
            if (auto* b = button.getComponent())
                b->setNewKey (newKey, true);
            closeEnclosingDialog (this, 1);
        }

    private:
        ShortcutKeysEditor& owner;
        juce::Component::SafePointer<ChangeKeyButton> button;
        std::unique_ptr<AppLabel> messageLabel;
        std::unique_ptr<juce::TextButton> reassignButton;
        juce::KeyPress newKey;
        juce::CommandID previousCommand;
    };

    showDialog (TRANS ("Change key assignement"), new AskUserWindow (owner, *this, newKey, previousCommand));
}

//==============================================================================
LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::KeyEntryWindow (ShortcutKeysEditor& editor,
                                                                                         ChangeKeyButton& changeButton)
    : owner (editor), button (&changeButton)
{
    setOpaque (true);
    messageLabel = std::make_unique<AppLabel> (juce::String(), TRANS ("Please press a key combination now..."));
    Layout::styleMessageLabel (*messageLabel);
    // Neither the label nor the OK button takes the focus, so key presses reach the window itself.
    messageLabel->setWantsKeyboardFocus (false);
    addAndMakeVisible (*messageLabel);

    okButton = std::make_unique<juce::TextButton> (TRANS ("OK"));
    okButton->addListener (this);
    okButton->setWantsKeyboardFocus (false);
    TestControlNames::set (*okButton, "keys-entry-ok");
    addAndMakeVisible (*okButton);

    // Return and Escape come here as keys to assign, not to the button or the dialog.
    setWantsKeyboardFocus (true);
    const int u = Layout::unitHeight (&editor), w = Layout::unitWidth (&editor);
    setSize (Layout::round (26.0 * w), Layout::round (10.0 * u));
}

LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::~KeyEntryWindow()
{
    okButton->removeListener (this);
    Layout::returnFocusAfterDialog (owner.getTree());
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::paint (juce::Graphics& g)
{
    g.fillAll (Layout::panelColour (*this));
}

// Only remembers and shows the key; nothing is assigned before OK, and a further press replaces
// the one before. Returning true uses the key up, so it doesn't run the command it is assigned to.
bool LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::keyPressed (const juce::KeyPress& key)
{
    lastKeyPress = key;
    const auto description = owner.page.getDescriptionForKeyPress (key);
    auto text = TRANS ("Key") + ": " + description;
    // Just a notice for the user; the question whether to take the key away comes from setNewKey()
    // after OK.
    if (const auto holder = owner.keyMappings.findCommandForKeyPress (key); holder != 0)
        text << "\n\n(" << TRANS ("Currently assigned to \"_CMDN_\"").replace ("_CMDN_", TRANS (owner.page.getNameOfCommand (holder)))
             << ")";
    messageLabel->setText (text, juce::dontSendNotification);
    qor::QorTestEvents::report ("key entry " + description);
    return true;
}

// Uses up key state changes as well, so they don't travel on to the parents while a combination is
// being entered.
bool LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::keyStateChanged (bool)
{
    return true;
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::resized()
{
    Layout::layOutDialogWindow (*this, *messageLabel, *okButton);
}

void LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow::buttonClicked (juce::Button*)
{
    // Copied first, because closing the dialog can delete this window; the delayed call uses the
    // copies and never the window.
    const auto key = lastKeyPress;
    auto target = button;
    closeEnclosingDialog (this, 1);
    // The assignment waits until the dialog has had time to close, since setNewKey() may open the
    // second dialog. The button can vanish during the wait, hence the check.
    cmn::callAfterDelay (assignDelayMs, [target, key] {
        if (auto* b = target.getComponent())
            b->setNewKey (key, false);
    });
}
} // namespace cmn

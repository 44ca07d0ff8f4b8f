#pragma once

#include "common/app/LobbyPageBase.h"
#include "common/ui/widgets/AppLabel.h"
#include "ui/lobby/AssignmentTreeLayout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cmn
{
/**
    The lobby's "Shortcut keys" page: a tree of the application's command categories and, under
    each opened category, its commands with up to three key buttons and an add button. A click on
    a key offers to change or remove it; the add button and "change" open a key entry window; a
    key that already belongs to a command is given only after a question; "Reset to defaults"
    under the tree restores every command's default keys after a confirmation. Every change goes
    straight into the key mappings of the application's command manager, whose change message
    rebuilds the tree; the page writes no file (the main window stores the mappings when it
    closes). Which categories are open is kept in the settings under "key.mapping.openness." and
    the category's name. Message thread only.
*/
class LobbyKeyMappingPage : public LobbyPageBase
{
public:
    class ShortcutKeysEditor;

    /** Works on the key mappings of the service object's command manager. */
    LobbyKeyMappingPage (const juce::String& name, LobbyViewBase* owningView, int id);
    ~LobbyKeyMappingPage() override;

    /** Builds the editor the first time the page gets a parent. */
    void parentHierarchyChanged() override;
    void resized() override;

    // The editor reaches the command manager only through these.

    /** The application's commands (read once from the service object, then kept). */
    virtual void getCommandIds (juce::Array<juce::CommandID>& ids);
    /** Listed, known to the command manager and not hidden from the key editor. */
    virtual bool shouldCommandBeIncluded (juce::CommandID id);
    virtual bool isCommandReadOnly (juce::CommandID id);
    virtual juce::String getDescriptionForKeyPress (const juce::KeyPress& key);
    virtual juce::StringArray getCommandCategories();
    virtual juce::Array<juce::CommandID> getCommandsInCategory (const juce::String& category);
    /** The command's short name (searched from the last registered command back); empty when
        the command manager has no command of that id. */
    virtual juce::String getNameOfCommand (juce::CommandID id);

    /** The key mappings the page edits (null without a service object). */
    juce::KeyPressMappingSet* getKeyMappings() const noexcept { return keyMappings; }
    /** Null until the page first had a parent. */
    ShortcutKeysEditor* getEditor() const noexcept { return editor.get(); }

    /** The settings key of a category's openness. */
    static juce::String opennessKeyFor (const juce::String& category);

private:
    juce::ApplicationCommandManager* getCommandManager() const;

    std::unique_ptr<ShortcutKeysEditor> editor;
    juce::KeyPressMappingSet* keyMappings = nullptr;
    juce::Array<juce::CommandID> commandIds;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LobbyKeyMappingPage)
};

//==============================================================================
/** The tree and the "Reset to defaults" button under it. */
class LobbyKeyMappingPage::ShortcutKeysEditor : public juce::Component
{
public:
    class TopLevelItem;
    class CategoryItem;
    class MappingItem;
    class ItemComponent;
    class ChangeKeyButton;

    ShortcutKeysEditor (LobbyKeyMappingPage& owner, juce::KeyPressMappingSet& keyMappings);
    ~ShortcutKeysEditor() override;

    /** Rebuilds the tree. */
    void parentHierarchyChanged() override;
    /** Makes the plus icon again in the current text colour. */
    void lookAndFeelChanged() override;
    void resized() override;

    LobbyKeyMappingPage& getPage() noexcept { return page; }
    juce::KeyPressMappingSet& getKeyMappings() noexcept { return keyMappings; }
    juce::TreeView& getTree() noexcept { return tree; }
    juce::TextButton& getResetButton() noexcept { return resetButton; }
    TopLevelItem& getRootItem() noexcept { return *rootItem; }
    const juce::Drawable* getPlusIcon() const noexcept { return plusIcon.get(); }

    /** The command row now shown for the command (null when its category is closed or the tree
        has not made the row's component yet). */
    ItemComponent* findItemComponent (juce::CommandID id);

    /** A row's buttons moved: end-to-end tests hear where they are now. */
    void controlsMoved() { shownControls.controlsMoved(); }

private:
    /** Once the tree has placed its rows, names their buttons for end-to-end tests ("keys-key-"
        and "keys-add-" with the command id); false while the rows are not placed yet. */
    bool nameRowButtonsOncePlaced();

    LobbyKeyMappingPage& page;
    juce::KeyPressMappingSet& keyMappings;
    juce::TreeView tree;
    juce::TextButton resetButton;
    std::unique_ptr<juce::Drawable> plusIcon;
    std::unique_ptr<TopLevelItem> rootItem;
    ShownControlsReporter shownControls;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ShortcutKeysEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShortcutKeysEditor)
};

//==============================================================================
/** The hidden root: rebuilds the categories on every change of the key mappings and answers the
    reset button. */
class LobbyKeyMappingPage::ShortcutKeysEditor::TopLevelItem : public juce::TreeViewItem,
                                                              public juce::Button::Listener,
                                                              public juce::ChangeListener
{
public:
    explicit TopLevelItem (ShortcutKeysEditor& owner);
    /** Stores every category's openness (open unless explicitly closed). */
    ~TopLevelItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "keys"; }
    void itemOpennessChanged (bool isNowOpen) override;
    /** Rebuilds the categories (broadcaster null: asked by the editor). */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** "Reset to defaults": asks first. */
    void buttonClicked (juce::Button* button) override;

private:
    /** Writes each category row's openness into the settings. */
    void storeOpenness (bool onlyExplicitlyClosedIsClosed);

    ShortcutKeysEditor& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopLevelItem)
};

/** A category row; its commands are made when it opens and dropped when it closes. */
class LobbyKeyMappingPage::ShortcutKeysEditor::CategoryItem : public juce::TreeViewItem
{
public:
    CategoryItem (ShortcutKeysEditor& owner, const juce::String& category);
    ~CategoryItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return category + "_cat"; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;

    const juce::String& getCategory() const noexcept { return category; }

private:
    ShortcutKeysEditor& owner;
    const juce::String category;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryItem)
};

/** A command row. */
class LobbyKeyMappingPage::ShortcutKeysEditor::MappingItem : public juce::TreeViewItem
{
public:
    MappingItem (ShortcutKeysEditor& owner, juce::CommandID commandId);
    ~MappingItem() override;

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return juce::String (commandId) + "_id"; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;

    juce::CommandID getCommandId() const noexcept { return commandId; }

private:
    ShortcutKeysEditor& owner;
    const juce::CommandID commandId;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingItem)
};

/** What a command row shows: its name and its key buttons (at most three) with the add button
    (hidden once three keys show). Clicks go through to the buttons. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ItemComponent : public juce::Component
{
public:
    ItemComponent (ShortcutKeysEditor& owner, juce::CommandID commandId);
    ~ItemComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;

    juce::CommandID getCommandId() const noexcept { return commandId; }
    int getNumButtons() const noexcept { return buttons.size(); }
    ChangeKeyButton* getButton (int index) const noexcept { return buttons[index]; }
    /** The add button (always the last one). */
    ChangeKeyButton* getAddButton() const noexcept { return buttons.getLast(); }

private:
    ShortcutKeysEditor& owner;
    juce::OwnedArray<ChangeKeyButton> buttons;
    const juce::CommandID commandId;
    ParentMoveWatcher wrapperWatcher { [this] { owner.controlsMoved(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

/** A key of a command (index 0 to 2, named after the key) or the add button (index -1, no
    name). A key button triggers on mouse-down and offers to change or remove its key; the add
    button triggers on release and opens the key entry window. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton : public juce::Button
{
public:
    class KeyEntryWindow;

    ChangeKeyButton (ShortcutKeysEditor& owner, juce::CommandID commandId, const juce::String& keyName, int keyIndex);
    ~ChangeKeyButton() override;

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    /** Opens the key entry window. */
    void assignNewKey();
    /** Gives the key to this button's command at its index: asks first when a command holds the
        key already (unless dontAskUser), then takes it from every command, removes the key at
        this button's index and inserts the new one there (-1 appends). An invalid key does
        nothing. */
    void setNewKey (const juce::KeyPress& newKey, bool dontAskUser);
    /** The answer of the change/remove menu: 1 changes the key, 2 removes it, 0 does nothing. */
    void menuItemChosen (int result);

    juce::CommandID getCommandId() const noexcept { return commandId; }
    int getKeyIndex() const noexcept { return keyIndex; }

private:
    ShortcutKeysEditor& owner;
    const juce::CommandID commandId;
    const int keyIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeKeyButton)
};

/** Waits for a key combination: every key pressed (Escape and Return included) becomes the new
    key and shows, with the command that holds it now; OK gives it to the button. */
class LobbyKeyMappingPage::ShortcutKeysEditor::ChangeKeyButton::KeyEntryWindow : public juce::Component,
                                                                                 public juce::Button::Listener
{
public:
    KeyEntryWindow (ShortcutKeysEditor& owner, ChangeKeyButton& button);
    ~KeyEntryWindow() override;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    bool keyStateChanged (bool isKeyDown) override;
    void resized() override;
    /** OK: closes the window and, 100 ms later, gives the key to the button if it still exists. */
    void buttonClicked (juce::Button* button) override;

    const juce::KeyPress& getLastKeyPress() const noexcept { return lastKeyPress; }
    juce::Label& getMessageLabel() noexcept { return *messageLabel; }
    juce::TextButton& getOkButton() noexcept { return *okButton; }

private:
    juce::KeyPress lastKeyPress;
    ShortcutKeysEditor& owner;
    juce::Component::SafePointer<ChangeKeyButton> button;
    std::unique_ptr<AppLabel> messageLabel;
    std::unique_ptr<juce::TextButton> okButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyEntryWindow)
};
} // namespace cmn

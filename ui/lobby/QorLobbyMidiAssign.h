#pragma once

#include "common/ui/widgets/AppLabel.h"
#include "engine/midi/QorMidiCtrl.h"
#include "ui/lobby/AssignmentTreeLayout.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

namespace qor
{
class QorMidiCtrlManager;
class QorMidiCtrlMappingSet;

/**
    The MIDI controller assignments of the lobby's "MIDI" page: a tree of the controller
    manager's command groups and, under each opened group, its commands with up to three
    controller buttons ("Channel 1, CC# 7, Knob") and an add button. The add button and "change"
    open a learn window that listens to every enabled MIDI input and takes the control the player
    moves, as a knob, a button or a switch; a control that belongs to another command is given
    only after a question. "Clear all assignments" under the tree removes every controller after
    a confirmation. Every change goes straight into the manager's mapping set, whose change
    message rebuilds the tree (keeping the list scrolled where it was); the main window stores
    the set when it closes. Which groups are open is kept in the settings under
    "qor.midi.assign." and the group's text.

    Before the manager has a mapping set (no device opened yet) the tree lists the groups and
    commands without controllers, and the add buttons and the clear button are disabled.
    Message thread only, except the learn window's MIDI input.
*/
class QorLobbyMidiAssign : public juce::Component
{
public:
    class TopLevelItem;
    class CategoryItem;
    class MappingItem;
    class ItemComponent;
    class ChangeAssignmentButton;

    /** manager: the application's controller manager (may be null: an empty tree). */
    explicit QorLobbyMidiAssign (QorMidiCtrlManager* manager);
    ~QorLobbyMidiAssign() override;

    /** Rebuilds the tree. */
    void parentHierarchyChanged() override;
    void resized() override;

    /** False for a command whose entry carries the hidden flag (4); true otherwise, also for an
        unknown id. */
    virtual bool shouldCommandBeIncluded (int commandId);
    /** True for a command whose entry carries the read-only flag (2). */
    virtual bool isCommandReadOnly (int commandId);
    virtual juce::String getDescriptionForCtrl (const QorMidiCtrl& ctrl);

    /** The name of the command's entry (searched from the last entry back); empty when none. */
    juce::String getNameOfCommand (int commandId) const;
    /** The groups of the manager's command list, each once, in order of first appearance. */
    juce::StringArray getGroups() const;
    juce::Array<int> getCommandsInGroup (const juce::String& group) const;

    QorMidiCtrlManager* getManager() const noexcept { return manager; }
    /** Null before the manager made its set. */
    QorMidiCtrlMappingSet* getMappingSet() const noexcept { return mappingSet; }
    juce::TreeView& getTree() noexcept { return tree; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    TopLevelItem& getRootItem() noexcept { return *rootItem; }
    const juce::Drawable* getPlusIcon() const noexcept { return plusIcon.get(); }

    /** The command row now shown for the command (null when its group is closed or the tree has
        not made the row's component yet). */
    ItemComponent* findItemComponent (int commandId);

    /** The settings key of a group's openness. */
    static juce::String opennessKeyFor (const juce::String& group);

    /** A row's buttons moved: end-to-end tests hear where they are now. */
    void controlsMoved() { shownControls.controlsMoved(); }

private:
    /** Once the tree has placed its rows, names their buttons for end-to-end tests
        ("midi-assign-ctrl-" and "midi-assign-add-" with the command id); false before. */
    bool nameRowButtonsOncePlaced();

    QorMidiCtrlManager* manager;
    QorMidiCtrlMappingSet* mappingSet;
    juce::TreeView tree;
    juce::TextButton clearButton;
    std::unique_ptr<juce::Drawable> plusIcon;
    std::unique_ptr<TopLevelItem> rootItem;
    cmn::ShownControlsReporter shownControls;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorLobbyMidiAssign)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QorLobbyMidiAssign)
};

//==============================================================================
/** The hidden root: rebuilds the groups on every change of the mapping set, keeping the scroll
    position, and answers the clear button. */
class QorLobbyMidiAssign::TopLevelItem : public juce::TreeViewItem,
                                         public juce::Button::Listener,
                                         public juce::ChangeListener
{
public:
    explicit TopLevelItem (QorLobbyMidiAssign& owner);
    /** Stores every group's openness (open unless explicitly closed). */
    ~TopLevelItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "midi_ctrls"; }
    void itemOpennessChanged (bool isNowOpen) override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    /** "Clear all assignments": asks first. */
    void buttonClicked (juce::Button* button) override;

private:
    void storeOpenness (bool onlyExplicitlyClosedIsClosed);

    QorLobbyMidiAssign& owner;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopLevelItem)
};

/** A group row; its commands are made when it opens and dropped when it closes. */
class QorLobbyMidiAssign::CategoryItem : public juce::TreeViewItem
{
public:
    CategoryItem (QorLobbyMidiAssign& owner, const juce::String& group);
    ~CategoryItem() override;

    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return category + "_cat"; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    void paintItem (juce::Graphics& g, int width, int height) override;

    const juce::String& getCategory() const noexcept { return category; }

private:
    QorLobbyMidiAssign& owner;
    const juce::String category;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CategoryItem)
};

/** A command row; a double-click on it learns a controller for its first button. */
class QorLobbyMidiAssign::MappingItem : public juce::TreeViewItem
{
public:
    MappingItem (QorLobbyMidiAssign& owner, int commandId);
    ~MappingItem() override;

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return juce::String (commandId) + "_id"; }
    void itemOpennessChanged (bool isNowOpen) override;
    int getItemHeight() const override;
    std::unique_ptr<juce::Component> createItemComponent() override;
    void itemDoubleClicked (const juce::MouseEvent& e) override;

    int getCommandId() const noexcept { return commandId; }

private:
    QorLobbyMidiAssign& owner;
    const int commandId;
    juce::Component::SafePointer<ItemComponent> lastComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingItem)
};

/** What a command row shows: its name and its controller buttons (at most three) with the add
    button (hidden once three show). Clicks go through to the buttons. */
class QorLobbyMidiAssign::ItemComponent : public juce::Component
{
public:
    ItemComponent (QorLobbyMidiAssign& owner, int commandId);
    ~ItemComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void moved() override;
    void parentHierarchyChanged() override;
    /** Learns a controller for the first button (its first controller, or the add button). */
    void mouseDoubleClick (const juce::MouseEvent& e) override;

    int getCommandId() const noexcept { return commandId; }
    int getNumButtons() const noexcept { return buttons.size(); }
    ChangeAssignmentButton* getButton (int index) const noexcept { return buttons[index]; }
    ChangeAssignmentButton* getAddButton() const noexcept { return buttons.getLast(); }

private:
    QorLobbyMidiAssign& owner;
    juce::OwnedArray<ChangeAssignmentButton> buttons;
    const int commandId;
    cmn::ParentMoveWatcher wrapperWatcher { [this] { owner.controlsMoved(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ItemComponent)
};

/** An assigned controller of a command (index 0 to 2, named after it) or the add button (index
    -1, no name). */
class QorLobbyMidiAssign::ChangeAssignmentButton : public juce::Button
{
public:
    class CtrlEntryWindow;

    ChangeAssignmentButton (QorLobbyMidiAssign& owner, int commandId, const juce::String& ctrlName, int keyIndex);
    ~ChangeAssignmentButton() override;

    void clicked() override;
    void paintButton (juce::Graphics& g, bool isMouseOverButton, bool isButtonDown) override;

    /** Opens the learn window. */
    void assignNewCtrl();
    /** Gives the control to this button's command at its index: asks first when another command
        holds the same control (unless dontAskUser), then removes that control from every
        command, removes the controller at this button's index and inserts the new one there
        (-1 appends). Anything but a control change does nothing. */
    void setNewKey (const QorMidiCtrl& ctrl, bool dontAskUser);
    /** The answer of the change/remove menu: 1 learns again, 2 removes, 0 does nothing. */
    void menuItemChosen (int result);

    int getCommandId() const noexcept { return commandId; }
    int getKeyIndex() const noexcept { return keyIndex; }

private:
    QorLobbyMidiAssign& owner;
    const int commandId;
    const int keyIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChangeAssignmentButton)
};

/** The learn window: hears every enabled MIDI input while it shows, shows the last control moved
    (with the command that holds it) and gives it to the button on OK. */
class QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow : public juce::Component,
                                                                    public juce::Button::Listener,
                                                                    public juce::MidiInputCallback
{
public:
    /** Registers with the application's audio device manager for every enabled input. */
    CtrlEntryWindow (QorLobbyMidiAssign& owner, ChangeAssignmentButton& button);
    /** Unregisters first, so that no MIDI callback reaches a window being destroyed. */
    ~CtrlEntryWindow() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    /** [any] MIDI input thread: classifies a control change (knob, button or switch from its value
        and the last control taken) and posts it to the window. */
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;
    /** OK: closes the window and, 100 ms later, gives the control to the button if it still
        exists; nothing when no control moved. */
    void buttonClicked (juce::Button* button) override;

    /** The control last taken, and whether one was. [message] */
    const QorMidiCtrl& getLastCtrl() const noexcept { return lastCtrl; }
    bool hasReceived() const noexcept { return received; }
    juce::Label& getMessageLabel() noexcept { return *messageLabel; }
    juce::TextButton& getOkButton() noexcept { return *okButton; }

private:
    /** [message] A classified control arrived. */
    void ctrlTaken (const QorMidiCtrl& ctrl);

    QorMidiCtrl lastCtrl;   // [message]
    bool received = false;  // [message]
    /** The last control's number and value with the received flag, as the MIDI threads read
        them: one value swapped at once. [any] */
    std::atomic<std::uint32_t> published { 0 };
    QorLobbyMidiAssign& owner;
    juce::Component::SafePointer<ChangeAssignmentButton> button;
    std::unique_ptr<cmn::AppLabel> messageLabel;
    std::unique_ptr<juce::TextButton> okButton;
    /** Made once on the message thread, copied by the MIDI threads for their posts. */
    const juce::Component::SafePointer<CtrlEntryWindow> self { this };
    juce::AudioDeviceManager* devices = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CtrlEntryWindow)
};
} // namespace qor

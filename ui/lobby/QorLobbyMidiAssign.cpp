/*
 * Shows the commands that MIDI controllers can drive as a tree of groups and rows, and lets the
 * user learn, change, remove or clear their assignments. The root item listens to the mapping set
 * and rebuilds the groups on its change messages; an open group holds its command rows, a closed
 * one holds none. A row's button opens the learn window, which receives MIDI off the message
 * thread and posts what it heard back to it. OK then leads to setNewKey(), which writes to the
 * mapping set, after a question if another command holds the control. Rows can be replaced while a
 * menu or dialog is open, so callbacks reach their button through safe pointers.
 */
#include "ui/lobby/QorLobbyMidiAssign.h"

#include "common/app/AppBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/DelayedCall.h"
#include "common/ui/dialogs/CloseEnclosingDialog.h"
#include "common/ui/lookandfeel/SvgResources.h"
#include "engine/midi/QorMidiCtrlDescription.h"
#include "engine/midi/QorMidiCtrlManager.h"

namespace qor
{
namespace
{
constexpr const char* midiOpennessPrefix = "qor.midi.assign.";
constexpr int midiPlusIconResource = 141;
constexpr int midiTreeIndent = 12;
// Controllers beyond the third stay in the mapping but get no button in the row.
constexpr int maxShownCtrls = 3;
constexpr int midiAssignDelayMs = 100;
// Menu results start at 1 because a dismissed popup menu reports 0.
constexpr int learnAgainItem = 1;
constexpr int removeCtrlItem = 2;
// This and readOnlyFlag are bits of a command's flags: 4 hides the command, 2 disables its
// buttons, 6 does both.
constexpr int hiddenFlag = 4;
constexpr int readOnlyFlag = 2;
// The learn window's published state: the received flag, then the controller number and value.
constexpr std::uint32_t receivedBit = 0x10000u;

using MidiLayout = cmn::AssignmentTreeLayout;

// Null without an application; callers then go without remembered openness.
juce::PropertiesFile* midiSettings()
{
    auto* app = cmn::AppBase::getInstance();
    return app != nullptr ? app->getSettings() : nullptr;
}

// Takes a newly allocated component. Without an application no dialog would take it over, so it is
// deleted here and callers need not clean up.
void showMidiDialog (const juce::String& title, juce::Component* content)
{
    juce::Component::SafePointer<juce::Component> shown (content);
    if (auto* app = cmn::AppBase::getInstance())
        app->showFullClientDialog (title, content, true, true);
    else
        delete content;
    // Posted, so the report is made after the current event has finished. The safe pointer covers
    // content that has been deleted by then.
    juce::MessageManager::callAsync ([shown] {
        if (auto* c = shown.getComponent())
            cmn::ShownControlsReporter::reportNow (*c);
    });
}

// Gives null for a missing manager or an unknown id. The search runs from the end, so of two
// entries with the same id the later one is found.
const QorMidiCtrlCommand* findEntry (const QorMidiCtrlManager* manager, int commandId)
{
    if (manager == nullptr)
        return nullptr;
    const auto& commands = manager->getCommands();
    for (int i = commands.size(); --i >= 0;)
        if (commands.getUnchecked (i)->id == commandId)
            return commands.getUnchecked (i);
    return nullptr;
}

/** The first mapping of the set, in its order, that holds the same control. */
const QorMidiCtrlMapping* findHolder (const QorMidiCtrlMappingSet& set, const juce::MidiMessage& message)
{
    for (int i = 0; i < set.size(); ++i)
        if (auto* mapping = set.getMapping (i); mapping != nullptr && mapping->containsCtrl (message))
            return mapping;
    return nullptr;
}

/** Records the list's vertical position and puts it back once the rebuild is over. */
class ScopedTopViewPosition
{
public:
    // The viewport may be null; the position is then 0 and the destructor's posted call does
    // nothing.
    explicit ScopedTopViewPosition (juce::Viewport* viewport)
        : view (viewport), top (viewport != nullptr ? viewport->getViewPositionY() : 0)
    {
    }

    ~ScopedTopViewPosition()
    {
        // Restoring is posted because the tree lays out its new rows later. The lambda takes
        // copies, since this object is gone when it runs, and the viewport may be gone too. A
        // position beyond the end of a shorter list is limited by the viewport.
        juce::MessageManager::callAsync ([view = view, top = top] {
            if (auto* v = view.getComponent(); v != nullptr && v->getViewedComponent() != nullptr)
                v->setViewPosition (v->getViewPositionX(), top);
        });
    }

private:
    juce::Component::SafePointer<juce::Viewport> view;
    int top;

    JUCE_DECLARE_NON_COPYABLE (ScopedTopViewPosition)
};
} // namespace

//==============================================================================
QorLobbyMidiAssign::QorLobbyMidiAssign (QorMidiCtrlManager* midiManager)
    : manager (midiManager),
      mappingSet (midiManager != nullptr ? midiManager->getMappingSet() : nullptr),
      clearButton (TRANS ("Clear all assignments")),
      shownControls (*this, [this] { return nameRowButtonsOncePlaced(); })
{
    // The item's constructor reads mappingSet, which the initialiser list has already set. The
    // pointer must be stored before the tree receives the item, because a change of its openness
    // leads to resized(), which dereferences rootItem. No groups are made yet; that happens in
    // parentHierarchyChanged().
    rootItem = std::make_unique<TopLevelItem> (*this);
    tree.setRootItemVisible (false);
    // A group whose openness was never set counts as open while it belongs to this tree.
    // storeOpenness() has to allow for that.
    tree.setDefaultOpenness (true);
    tree.setIndentSize (midiTreeIndent);
    tree.setRootItem (rootItem.get());
    addAndMakeVisible (tree);

    clearButton.addListener (rootItem.get());
    clearButton.setEnabled (mappingSet != nullptr);
    cmn::TestControlNames::set (clearButton, "midi-assign-clear");
    addAndMakeVisible (clearButton);

    plusIcon = cmn::createColouredSvgDrawable (midiPlusIconResource, MidiLayout::textColour (*this));
}

QorLobbyMidiAssign::~QorLobbyMidiAssign()
{
    // The order matters: the button drops its listener while the item still exists, and the tree,
    // which does not own its root, lets go of it before it is deleted. The item's destructor still
    // uses mappingSet and stores the openness, so it runs while the editor's members are alive.
    clearButton.removeListener (rootItem.get());
    tree.setRootItem (nullptr);
    rootItem.reset();
    plusIcon.reset();
}

juce::String QorLobbyMidiAssign::opennessKeyFor (const juce::String& group)
{
    return MidiLayout::opennessKey (midiOpennessPrefix, group);
}

void QorLobbyMidiAssign::parentHierarchyChanged()
{
    // Makes the first build when the editor is put into a parent, and rebuilds on later moves in
    // the hierarchy. The callback ignores its argument, hence the null.
    rootItem->changeListenerCallback (nullptr);
}

void QorLobbyMidiAssign::resized()
{
    // The layout depends on the height of the rows shown, so each openness change calls resized()
    // as well.
    MidiLayout::layOutEditor (*this, tree, clearButton, MidiLayout::shownRowsHeight (*rootItem));
    controlsMoved();
}

bool QorLobbyMidiAssign::shouldCommandBeIncluded (int commandId)
{
    const auto* entry = findEntry (manager, commandId);
    // A command the manager does not know counts as included, and isCommandReadOnly() likewise
    // treats it as not read-only.
    return entry == nullptr || (entry->flags & hiddenFlag) == 0;
}

bool QorLobbyMidiAssign::isCommandReadOnly (int commandId)
{
    const auto* entry = findEntry (manager, commandId);
    return entry != nullptr && (entry->flags & readOnlyFlag) != 0;
}

juce::String QorLobbyMidiAssign::getDescriptionForCtrl (const QorMidiCtrl& ctrl)
{
    return getMidiCtrlDescription (ctrl);
}

juce::String QorLobbyMidiAssign::getNameOfCommand (int commandId) const
{
    const auto* entry = findEntry (manager, commandId);
    return entry != nullptr ? entry->name : juce::String();
}

// Groups come in the order in which their first command appears. The comparison is case-sensitive,
// so "Mixer" and "mixer" would be two groups.
juce::StringArray QorLobbyMidiAssign::getGroups() const
{
    juce::StringArray groups;
    if (manager != nullptr)
        for (const auto* command : manager->getCommands())
            if (! groups.contains (command->group, false))
                groups.add (command->group);
    return groups;
}

juce::Array<int> QorLobbyMidiAssign::getCommandsInGroup (const juce::String& group) const
{
    return manager != nullptr ? manager->getCommandIdsInGroup (group) : juce::Array<int>();
}

// Gives the row buttons their test names and returns true; returns false, with nothing named,
// while the tree still has rows to place.
bool QorLobbyMidiAssign::nameRowButtonsOncePlaced()
{
    // Rows the tree has made but not placed yet would tell tests a wrong place.
    if (! cmn::areTreeRowsPlaced (tree, *rootItem))
        return false;
    for (int c = 0; c < rootItem->getNumSubItems(); ++c)
        if (auto* group = rootItem->getSubItem (c))
            for (int i = 0; i < group->getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<MappingItem*> (group->getSubItem (i)))
                    if (auto* row = findItemComponent (item->getCommandId()))
                        for (int b = 0; b < row->getNumButtons(); ++b)
                        {
                            // Names follow command and slot: for command 42 the add button becomes
                            // "midi-assign-add-42" and the button with index 1
                            // "midi-assign-ctrl-42-1".
                            auto& button = *row->getButton (b);
                            const auto id = juce::String (row->getCommandId());
                            cmn::TestControlNames::set (button, button.getKeyIndex() < 0
                                                                    ? "midi-assign-add-" + id
                                                                    : "midi-assign-ctrl-" + id + "-" + juce::String (button.getKeyIndex()));
                        }
    return true;
}

// Null when the command's group is closed, as it then has no row items, or when the tree currently
// holds no component for the row. Callers have to expect both.
QorLobbyMidiAssign::ItemComponent* QorLobbyMidiAssign::findItemComponent (int commandId)
{
    for (int c = 0; c < rootItem->getNumSubItems(); ++c)
        if (auto* group = rootItem->getSubItem (c))
            for (int i = 0; i < group->getNumSubItems(); ++i)
                if (auto* item = dynamic_cast<MappingItem*> (group->getSubItem (i)); item != nullptr && item->getCommandId() == commandId)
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
QorLobbyMidiAssign::TopLevelItem::TopLevelItem (QorLobbyMidiAssign& editor) : owner (editor)
{
    setLinesDrawnForSubItems (false);
    // The destructor undoes this registration; a listener left behind would be called after its
    // deletion.
    if (owner.mappingSet != nullptr)
        owner.mappingSet->addChangeListener (this);
}

QorLobbyMidiAssign::TopLevelItem::~TopLevelItem()
{
    if (owner.mappingSet != nullptr)
        owner.mappingSet->removeChangeListener (this);
    // By now the editor's destructor has detached the item from the tree, and a group with default
    // openness would report isOpen() as false. Passing true stores such a group as open and just
    // the explicitly closed ones as closed.
    storeOpenness (true);
}

// Writes one settings entry per group present in the tree. Pass false while the items belong to
// the tree, where isOpen() resolves the default openness, and true once they are detached.
void QorLobbyMidiAssign::TopLevelItem::storeOpenness (bool onlyExplicitlyClosedIsClosed)
{
    auto* stored = midiSettings();
    if (stored == nullptr)
        return;
    for (int i = 0; i < getNumSubItems(); ++i)
        if (auto* group = dynamic_cast<CategoryItem*> (getSubItem (i)))
        {
            const bool open = onlyExplicitlyClosedIsClosed ? group->getOpenness() != Openness::opennessClosed : group->isOpen();
            stored->setValue (opennessKeyFor (group->getCategory()), open);
        }
}

void QorLobbyMidiAssign::TopLevelItem::itemOpennessChanged (bool)
{
    owner.resized();
}

// Rebuilds the groups from the manager's commands. The state has to be recorded before
// clearSubItems() deletes the old items: the scroll position, the openness in the restorer and the
// openness in the settings. On the first build there is nothing to record, so the openness comes
// from the settings instead.
void QorLobbyMidiAssign::TopLevelItem::changeListenerCallback (juce::ChangeBroadcaster*)
{
    {
        // Destroyed last: the list goes back to where it was scrolled once the rows are made.
        const ScopedTopViewPosition position (owner.tree.getViewport());
        const bool firstBuild = getNumSubItems() == 0;
        std::unique_ptr<OpennessRestorer> restorer;
        if (! firstBuild)
        {
            // Remembers the openness of the current items and applies it to the new ones when it
            // is destroyed.
            restorer = std::make_unique<OpennessRestorer> (*this);
            storeOpenness (false);
        }

        clearSubItems();

        auto* stored = midiSettings();
        for (const auto& group : owner.getGroups())
        {
            // Counting first keeps out a group whose commands are all hidden; it would be a
            // heading with nothing beneath it.
            int count = 0;
            for (const auto id : owner.getCommandsInGroup (group))
                if (owner.shouldCommandBeIncluded (id))
                    ++count;
            if (count == 0)
                continue;

            // The parent item takes ownership in addSubItem(). An item that is open at that point
            // gets itemOpennessChanged (true) and fills itself with rows; setOpen (false) empties
            // it again.
            auto* item = new CategoryItem (owner, group);
            addSubItem (item);
            // A group without a stored value starts open, as do all groups when there are no
            // settings.
            const bool open = stored == nullptr || stored->getBoolValue (opennessKeyFor (group), true);
            if (firstBuild)
                item->setOpen (open);
        }
        // Openness is restored while the scroll position is still pending, because open groups
        // decide how long the list is.
        restorer.reset();
    }
    owner.resized();
}

void QorLobbyMidiAssign::TopLevelItem::buttonClicked (juce::Button*)
{
    auto* app = cmn::AppBase::getInstance();
    if (app == nullptr || owner.mappingSet == nullptr)
        return;
    // The question is answered later, when the editor may already be closed; the weak reference is
    // then null and the answer is ignored.
    juce::WeakReference<QorLobbyMidiAssign> editor (&owner);
    app->showAskUser (TRANS ("Are you sure you want to clear all the MIDI assignemets?"),
                      juce::ModalCallbackFunction::create ([editor] (int result) {
                          auto* e = editor.get();
                          if (e == nullptr)
                              return;
                          // A result of 0 leaves the assignments alone. The focus goes back to the
                          // tree either way.
                          if (result != 0 && e->mappingSet != nullptr)
                          {
                              e->mappingSet->clear();
                              QorTestEvents::report ("midi assignments cleared");
                          }
                          MidiLayout::returnFocusAfterDialog (e->tree);
                      }),
                      TRANS ("Clear"));
}

//==============================================================================
QorLobbyMidiAssign::CategoryItem::CategoryItem (QorLobbyMidiAssign& editor, const juce::String& group)
    : owner (editor), category (group)
{
}

QorLobbyMidiAssign::CategoryItem::~CategoryItem() = default;

// Creates the command rows on opening and deletes them on closing. Code that walks the tree
// therefore finds no rows in a closed group.
void QorLobbyMidiAssign::CategoryItem::itemOpennessChanged (bool isNowOpen)
{
    if (isNowOpen)
    {
        // A group that already has rows keeps them, so being told twice that it is open does not
        // double them.
        if (getNumSubItems() == 0)
            for (const auto id : owner.getCommandsInGroup (category))
                if (owner.shouldCommandBeIncluded (id))
                    addSubItem (new MappingItem (owner, id));
    }
    else
    {
        clearSubItems();
    }
    owner.resized();
}

int QorLobbyMidiAssign::CategoryItem::getItemHeight() const
{
    return MidiLayout::rowHeight (&owner);
}

void QorLobbyMidiAssign::CategoryItem::paintItem (juce::Graphics& g, int width, int height)
{
    g.setFont (MidiLayout::boldFont (owner));
    g.setColour (MidiLayout::textColour (owner));
    g.drawText (category, 2, 0, width - 2, height, juce::Justification::centredLeft, true);
}

//==============================================================================
QorLobbyMidiAssign::MappingItem::MappingItem (QorLobbyMidiAssign& editor, int id) : owner (editor), commandId (id)
{
}

QorLobbyMidiAssign::MappingItem::~MappingItem() = default;

void QorLobbyMidiAssign::MappingItem::itemOpennessChanged (bool)
{
    owner.resized();
}

int QorLobbyMidiAssign::MappingItem::getItemHeight() const
{
    return MidiLayout::rowHeight (&owner);
}

// Ownership passes to the caller, while lastComponent keeps a pointer for itemDoubleClicked() that
// turns null when the component is deleted.
std::unique_ptr<juce::Component> QorLobbyMidiAssign::MappingItem::createItemComponent()
{
    auto component = std::make_unique<ItemComponent> (owner, commandId);
    lastComponent = component.get();
    return component;
}

// The row component lets clicks on its bare area through to the tree, which reports them here;
// they are handed back to the component, which knows the buttons.
void QorLobbyMidiAssign::MappingItem::itemDoubleClicked (const juce::MouseEvent& e)
{
    if (auto* component = lastComponent.getComponent())
        component->mouseDoubleClick (e);
}

//==============================================================================
QorLobbyMidiAssign::ItemComponent::ItemComponent (QorLobbyMidiAssign& editor, int id) : owner (editor), commandId (id)
{
    // The row itself ignores the mouse while its buttons still get clicks. Clicks beside them
    // reach the tree item below.
    setInterceptsMouseClicks (false, true);

    const bool readOnly = owner.isCommandReadOnly (commandId);
    const bool editable = ! readOnly && owner.mappingSet != nullptr;
    const auto ctrls = owner.mappingSet != nullptr ? owner.mappingSet->getCtrls (commandId) : juce::Array<QorMidiCtrl>();
    const auto addButton = [this, editable] (ChangeAssignmentButton* button) {
        // Added before the visibility test, so the size includes this button. With two controllers
        // the add button is the third and shows; with three it is the fourth and stays hidden.
        buttons.add (button);
        button->setEnabled (editable);
        // A fourth button (the add button once three controllers show) takes its place unseen.
        button->setVisible (buttons.size() <= maxShownCtrls);
        // Unlike addAndMakeVisible(), this keeps the visibility just chosen.
        addChildComponent (button);
    };
    // The loop index becomes the button's keyIndex, which is the controller's position in the
    // command's list and what removeCtrl() is given later.
    for (int i = 0; i < juce::jmin (maxShownCtrls, ctrls.size()); ++i)
        addButton (new ChangeAssignmentButton (owner, commandId, owner.getDescriptionForCtrl (ctrls.getReference (i)), i));
    // The index -1 marks the add button; clicked(), the tooltip and setNewKey() test for a
    // negative index.
    addButton (new ChangeAssignmentButton (owner, commandId, {}, -1));
}

QorLobbyMidiAssign::ItemComponent::~ItemComponent() = default;

// Watches the new parent whenever the tree puts the row somewhere else.
void QorLobbyMidiAssign::ItemComponent::parentHierarchyChanged()
{
    // The tree moves the wrapper it keeps the row in, not the row.
    wrapperWatcher.watch (getParentComponent());
}

void QorLobbyMidiAssign::ItemComponent::paint (juce::Graphics& g)
{
    const int firstButtonX = buttons.isEmpty() ? getWidth() : buttons.getFirst()->getX();
    g.setFont (MidiLayout::baseFont (owner));
    g.setColour (MidiLayout::textColour (owner));
    // The name gets the space before the first button, but at least 40 pixels. With the button at
    // x 200 the text is 195 wide from x 4 and ends one pixel short of it.
    g.drawFittedText (owner.getNameOfCommand (commandId), 4, 0, juce::jmax (40, firstButtonX - 5), getHeight(),
                      juce::Justification::centredLeft, 1);
}

void QorLobbyMidiAssign::ItemComponent::resized()
{
    juce::Array<juce::Button*> all;
    // Hidden buttons are passed along too, so the layout reserves their place.
    for (auto* b : buttons)
        all.add (b);
    MidiLayout::layOutRowButtons (all, getWidth(), getHeight(), MidiLayout::baseFont (owner));
    owner.controlsMoved();
}

void QorLobbyMidiAssign::ItemComponent::moved()
{
    owner.controlsMoved();
}

// Learns for the first button: in a row without controllers that is the add button, otherwise it
// is the first controller, which gets replaced. Read-only commands have disabled buttons, so
// nothing happens there.
void QorLobbyMidiAssign::ItemComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (auto* first = buttons.getFirst(); first != nullptr && first->isEnabled())
        first->assignNewCtrl();
}

//==============================================================================
QorLobbyMidiAssign::ChangeAssignmentButton::ChangeAssignmentButton (QorLobbyMidiAssign& editor, int id,
                                                                    const juce::String& ctrlName, int index)
    : juce::Button (ctrlName), owner (editor), commandId (id), keyIndex (index)
{
    setWantsKeyboardFocus (false);
    // Controller buttons open their menu as soon as the mouse goes down; the add button waits for
    // the release.
    setTriggeredOnMouseDown (keyIndex >= 0);
    setTooltip (keyIndex < 0 ? TRANS ("Adds a new MIDI controller assignment")
                             : TRANS ("Click to change this MIDI controller assignment"));
}

QorLobbyMidiAssign::ChangeAssignmentButton::~ChangeAssignmentButton() = default;

void QorLobbyMidiAssign::ChangeAssignmentButton::paintButton (juce::Graphics& g, bool over, bool down)
{
    MidiLayout::paintAssignButton (g, *this, owner.getPlusIcon(), over, down);
}

void QorLobbyMidiAssign::ChangeAssignmentButton::clicked()
{
    if (keyIndex < 0)
    {
        assignNewCtrl();
        return;
    }
    juce::PopupMenu menu;
    menu.addItem (learnAgainItem, TRANS ("Change this assignement"));
    menu.addSeparator();
    menu.addItem (removeCtrlItem, TRANS ("Remove this assignement"));
    // The menu returns at once and answers later. A rebuild may have deleted the button meanwhile,
    // in which case the choice is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                        juce::ModalCallbackFunction::create (
                            [safe = juce::Component::SafePointer<ChangeAssignmentButton> (this)] (int result) {
                                if (auto* button = safe.getComponent())
                                    button->menuItemChosen (result);
                            }));
}

// A dismissed menu gives 0 and matches neither case. Changing uses the same learn window as
// adding; the button's keyIndex later makes it a replacement.
void QorLobbyMidiAssign::ChangeAssignmentButton::menuItemChosen (int result)
{
    if (result == learnAgainItem)
        assignNewCtrl();
    else if (result == removeCtrlItem && owner.mappingSet != nullptr)
        owner.mappingSet->removeCtrl (commandId, keyIndex);
}

void QorLobbyMidiAssign::ChangeAssignmentButton::assignNewCtrl()
{
    if (owner.mappingSet == nullptr)
        return;
    showMidiDialog (TRANS ("MIDI controller assignment"), new CtrlEntryWindow (owner, *this));
}

// Assigns a learned control to this button's command. Say control 20 belongs to command 9 and this
// button to command 7: the first call, with dontAskUser false, changes nothing and opens the
// question; Re-assign calls again with true, which removes 20 wherever it is held and adds it to
// command 7. Messages other than controller changes are ignored.
void QorLobbyMidiAssign::ChangeAssignmentButton::setNewKey (const QorMidiCtrl& ctrl, bool dontAskUser)
{
    auto* set = owner.mappingSet;
    if (set == nullptr || ! ctrl.message.isController())
        return;

    const auto* holder = findHolder (*set, ctrl.message);
    // No question is needed when the control is free, when its holder has no positive command id,
    // when this command already holds it, or when the user has agreed.
    if (holder == nullptr || holder->commandId <= 0 || holder->commandId == commandId || dontAskUser)
    {
        // Each step acts on the mappings as the one before left them.
        for (int i = set->size(); --i >= 0;)
            if (const auto* mapping = set->getMapping (i))
                for (int j = mapping->ctrls.size(); --j >= 0;)
                    if (j < mapping->ctrls.size() && mapping->ctrls.getReference (j).isSameController (ctrl.message))
                        set->removeCtrl (mapping->commandId, j);
        // A change first frees the button's own slot. The add button, with index -1, has none to
        // free.
        if (keyIndex >= 0)
            set->removeCtrl (commandId, keyIndex);
        set->addCtrl (commandId, ctrl, keyIndex);
        return;
    }

    /** Asks before the control is taken from the command that holds it. */
    class AskUserWindow : public juce::Component,
                          public juce::Button::Listener
    {
    public:
        // Keeps the holder's command id rather than the mapping, because the set may change while
        // the question is open.
        AskUserWindow (QorLobbyMidiAssign& editor, ChangeAssignmentButton& changeButton, const QorMidiCtrl& ctrl, int holder)
            : owner (editor), button (&changeButton), newKey (ctrl), previousCommand (holder)
        {
            setOpaque (true);
            messageLabel = std::make_unique<cmn::AppLabel> (
                juce::String(),
                TRANS ("This MIDI controller is already assigned to the command \"CMDN\"").replace ("CMDN", owner.getNameOfCommand (previousCommand))
                    + "\n\n" + TRANS ("Do you want to re-assign it to this new command instead?"));
            MidiLayout::styleMessageLabel (*messageLabel);
            addAndMakeVisible (*messageLabel);
            reassignButton = std::make_unique<juce::TextButton> (TRANS ("Re-assign"));
            reassignButton->addListener (this);
            cmn::TestControlNames::set (*reassignButton, "midi-assign-reassign");
            addAndMakeVisible (*reassignButton);
            setSize (MidiLayout::round (40.0 * MidiLayout::unitWidth (&editor)), MidiLayout::round (10.0 * MidiLayout::unitHeight (&editor)));
        }

        // Runs however the dialog was closed, so the focus returns to the tree after a refusal
        // too.
        ~AskUserWindow() override
        {
            reassignButton->removeListener (this);
            MidiLayout::returnFocusAfterDialog (owner.getTree());
        }

        void paint (juce::Graphics& g) override { g.fillAll (MidiLayout::panelColour (*this)); }
        void resized() override { MidiLayout::layOutDialogWindow (*this, *messageLabel, *reassignButton); }

        void buttonClicked (juce::Button*) override
        {
            // If the row was rebuilt in the meantime the button is gone, and the window just
            // closes without changing anything.
            if (auto* b = button.getComponent())
                b->setNewKey (newKey, true);
            cmn::closeEnclosingDialog (this, 1);
        }

    private:
        QorLobbyMidiAssign& owner;
        juce::Component::SafePointer<ChangeAssignmentButton> button;
        std::unique_ptr<cmn::AppLabel> messageLabel;
        std::unique_ptr<juce::TextButton> reassignButton;
        QorMidiCtrl newKey;
        int previousCommand;
    };

    showMidiDialog (TRANS ("Change MIDI controller assignment"), new AskUserWindow (owner, *this, ctrl, holder->commandId));
}

//==============================================================================
QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::CtrlEntryWindow (QorLobbyMidiAssign& editor,
                                                                              ChangeAssignmentButton& changeButton)
    : owner (editor), button (&changeButton)
{
    setOpaque (true);
    messageLabel = std::make_unique<cmn::AppLabel> (
        juce::String(), TRANS ("On your MIDI device, move the control (press & release the switch) you want to assign..."));
    MidiLayout::styleMessageLabel (*messageLabel);
    addAndMakeVisible (*messageLabel);

    okButton = std::make_unique<juce::TextButton> (TRANS ("OK"));
    okButton->addListener (this);
    cmn::TestControlNames::set (*okButton, "midi-assign-learn-ok");
    addAndMakeVisible (*okButton);

    setSize (MidiLayout::round (26.0 * MidiLayout::unitWidth (&editor)), MidiLayout::round (10.0 * MidiLayout::unitHeight (&editor)));

    // Registered last, because messages can arrive on another thread as soon as the callback is
    // added and the members have to be ready by then. Without a device manager the window still
    // opens but receives nothing, and OK simply closes it.
    devices = cmn::AppBase::getAudioDeviceManager();
    if (devices != nullptr)
        devices->addMidiInputDeviceCallback ({}, this);
}

QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::~CtrlEntryWindow()
{
    // Comes first, so that no MIDI callback runs while the members are being destroyed.
    if (devices != nullptr)
        devices->removeMidiInputDeviceCallback ({}, this);
    okButton->removeListener (this);
    MidiLayout::returnFocusAfterDialog (owner.getTree());
}

void QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::paint (juce::Graphics& g)
{
    g.fillAll (MidiLayout::panelColour (*this));
}

void QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::resized()
{
    MidiLayout::layOutDialogWindow (*this, *messageLabel, *okButton);
}

// Called off the message thread, so it touches no component. It reads the atomic state of the last
// control taken, derives the kind from it and leaves the rest to ctrlTaken() on the message
// thread.
void QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::handleIncomingMidiMessage (juce::MidiInput*,
                                                                                            const juce::MidiMessage& message)
{
    if (! message.isController())
        return;
    const int c = message.getControllerNumber(), v = message.getControllerValue();
    // Pairs with the release store in ctrlTaken().
    const auto last = published.load (std::memory_order_acquire);
    // Before a first control both values are -1, which no controller number or value equals.
    // Afterwards 0x10740 unpacks to controller 7 with value 64.
    const int pc = (last & receivedBit) != 0 ? (int) ((last >> 8) & 0xffu) : -1;
    const int pv = (last & receivedBit) != 0 ? (int) (last & 0xffu) : -1;

    // An end value without a telling predecessor counts as a button. The sequence 127, 0 on one
    // controller gives button, then switchMode; 100, 127 gives knob both times, the second because
    // the previous value was in the middle range.
    std::uint8_t kind = QorMidiCtrl::button;
    if ((v >= 1 && v <= 126) || (pc == c && pv >= 1 && pv <= 126))
        kind = QorMidiCtrl::knob;       // a fader or knob, also at its ends after middle values
    else if (pc == c && v == 0 && pv == 127)
        kind = QorMidiCtrl::switchMode; // pressed, then released

    // The window may close before this runs; the pointer is then null and the control is dropped.
    juce::MessageManager::callAsync ([window = self, ctrl = QorMidiCtrl (message, kind)] {
        if (auto* w = window.getComponent())
            w->ctrlTaken (ctrl);
    });
}

// Runs on the message thread. Each control replaces the one before, so OK assigns the last one
// moved.
void QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::ctrlTaken (const QorMidiCtrl& ctrl)
{
    lastCtrl = ctrl;
    received = true;
    // Number and value are at most 127, so they fit their bytes without touching each other or the
    // flag: controller 7 at 64 gives 0x10740.
    published.store (receivedBit | (std::uint32_t) (ctrl.message.getControllerNumber() << 8)
                         | (std::uint32_t) ctrl.message.getControllerValue(),
                     std::memory_order_release);

    auto text = owner.getDescriptionForCtrl (ctrl);
    auto* changeButton = button.getComponent();
    // The note appears for a holder with a positive id other than this button's command, the same
    // condition under which setNewKey() asks before re-assigning.
    if (auto* set = owner.getMappingSet(); set != nullptr && changeButton != nullptr)
        if (const auto* holder = findHolder (*set, ctrl.message);
            holder != nullptr && holder->commandId > 0 && holder->commandId != changeButton->getCommandId())
            text << "\n\n(" << TRANS ("Currently assigned to \"_CMDN_\"").replace ("_CMDN_", TRANS (owner.getNameOfCommand (holder->commandId)))
                 << ")";
    messageLabel->setText (text, juce::dontSendNotification);
}

void QorLobbyMidiAssign::ChangeAssignmentButton::CtrlEntryWindow::buttonClicked (juce::Button*)
{
    cmn::closeEnclosingDialog (this, 1);
    // OK without any control received just closes the window.
    if (! received)
        return;
    // The assignment waits 100 ms so that this dialog is closing before setNewKey() may open its
    // own. The window can be gone by then, so the lambda holds copies of the button pointer and
    // the control; a button deleted meanwhile means nothing is assigned.
    cmn::callAfterDelay (midiAssignDelayMs, [target = button, ctrl = lastCtrl] {
        if (auto* b = target.getComponent())
            b->setNewKey (ctrl, false);
    });
}
} // namespace qor

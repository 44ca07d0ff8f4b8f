/*
 * Opening the browser snapshots the cell it came from and makes the scratch cell current;
 * destroying it puts that cell back and, after an edit request, passes the online preset to the
 * undo manager. In between, a change message from the table leads to selectRow, which only writes
 * to the device. The information strip and centre editor are filled by deviceChanged instead, so
 * they show what the device holds rather than what was clicked. Two file-level flags outlive each
 * browser and limit the version question and the update check to once per run. The order of steps
 * in the constructor, the destructor and the restore matters.
 */
#include "online/ui/QorOnlineBrowser.h"

#include "common/app/AppBase.h"
#include "common/app/ClientWndBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/TestControlNames.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "common/ui/widgets/SendMouseExit.h"
#include "engine/QorCommandId.h"
#include "engine/QorForumManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "online/forum/ForumManager.h"
#include "online/ui/QorOnlinePresetTable.h"
#include "online/ui/QorOnlineTools.h"
#include "ui/chain/QorBottomSideBar.h"
#include "ui/main/QorBaseEditor.h"
#include "ui/main/QorEditorManager.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorPresetInfoEditor.h"
#include "ui/main/QorUndoManager.h"

#include <atomic>

namespace qor
{
namespace
{
// Run-wide: the newer-version question is asked once per run, the delayed update check starts once.
bool newerVersionQuestionAsked = false; // once asked, never again in this run
bool updateCheckStarted = false;

// A function-local static returned by reference, so the test setter can assign to it. It starts
// empty, and selectRow then falls back to the application's own question.
QorOnlineBrowser::AskFunction& browserAskFunction()
{
    static QorOnlineBrowser::AskFunction f;
    return f;
}

// A null device manager gives an empty weak reference, so the delegating constructor also works
// for an editor screen without one.
juce::WeakReference<cmn::ForumManager> browserForumOf (QorDeviceManager* deviceManager)
{
    if (deviceManager == nullptr)
        return {};
    return deviceManager->getForumManager().get();
}

/** The toolbar's thickness unit: 28 at a unit height of 16. */
int browserToolbarThickness()
{
    // Rounded in two stages: for a unit of 16, 1.7 * 16 = 27.2 becomes 27, then 27 + 0.53 = 27.53
    // becomes 28. Without an application look and feel the unit is taken as 16.
    const int u = cmn::getAppLookAndFeel() != nullptr ? cmn::getAppLookAndFeel()->unitHeight : 16;
    return juce::roundToInt ((double) juce::roundToInt (1.7 * u) + 0.03333 * u);
}

/** The answer to the newer-version question: OK leaves the browser, then asks for updates. */
class AskUserModalCallback : public juce::ModalComponentManager::Callback
{
public:
    explicit AskUserModalCallback (QorOnlineBrowser& b) : browser (&b) {}

    void modalStateFinished (int result) override
    {
        // Any result but 1 counts as a refusal. The browser may also have been closed while the
        // question was open, and then the answer is dropped.
        if (result != 1 || browser == nullptr)
            return;
        // The lambda holds the editor screen weakly and not the browser, because the browser is
        // expected to be gone when it runs; the screen itself is tested again at that point.
        juce::WeakReference<QorEditorManager> screen (&browser->getEditorManager());
        cmn::postAppCommand (toCommandID (QorCommandId::Editor), true);
        // Posted after the command, so the browser is closed before the check starts.
        juce::MessageManager::callAsync ([screen] {
            if (screen.get() != nullptr)
                cmn::postAppCommand (toCommandID (QorCommandId::CheckForUpdates), true);
        });
    }

private:
    // Becomes null by itself when the browser is deleted, so an answer that arrives late does not
    // touch a dead component.
    juce::Component::SafePointer<QorOnlineBrowser> browser;
};
} // namespace

QorOnlineBrowser::QorOnlineBrowser (QorEditorManager& owner, int cell)
    : QorOnlineBrowser (owner, cell, browserForumOf (owner.getDeviceManager()))
{
}

QorOnlineBrowser::QorOnlineBrowser (QorEditorManager& owner, int cell, juce::WeakReference<cmn::ForumManager> forum)
    : editorManager (owner),
      deviceManager (owner.getDeviceManager()),
      forumManager (std::move (forum)),
      cellIndex (cell),
      toolbar (owner)
{
    setOpaque (true);
    toolbar.setVisible (true);
    addAndMakeVisible (toolbar);

    if (isDeviceOpen())
    {
        auto device = deviceManager->getDevice();
        // If the player came from the current cell, the edited preset is taken, since it carries
        // changes not yet stored in the cell. For another cell the stored preset is enough.
        savedPreset = cellIndex == device->getCurrentCell() ? device->getEditedPreset() : device->getCell (cellIndex);
        // A copy of its own, so nothing done to the device's object while browsing can alter what
        // the restore puts back.
        if (savedPreset != nullptr)
            savedPreset = savedPreset->clone();
        // The preset the device makes from no data, with its texts emptied. It is what the browser
        // shows when no row is selected or the device is closed.
        blankPreset = device->createPresetData (nullptr);
        if (blankPreset != nullptr)
        {
            blankPreset->name = {};
            blankPreset->description = {};
        }
        // Must come before the scratch cell is written or made current, or the editor screen would
        // react to those changes. restoreDeviceStateIfNeed lifts the suspension.
        editorManager.setSuspended (true);
        if (blankPreset != nullptr)
            device->setCellData (scratchCell, blankPreset->clone(), nullptr, true);
        device->setCurrentCell (scratchCell, nullptr);
    }

    sideBarPage = std::make_shared<juce::Component>();
    sideBarSecondPage = std::make_shared<juce::Component>();
    sideBar = std::make_shared<QorLeftSideBar> (this, sideBarPage, sideBarSecondPage, true);
    sideBar->dock (cmn::BaseDockingPanel::left);
    sideBar->persistState = false;
    selectFirstSideBarTab();

    // Without a device manager the editors, tools and table stay null, which is why the handlers
    // and the layout test them before use.
    if (deviceManager != nullptr)
    {
        infoEditor = std::make_shared<QorPresetInfoEditor> (*deviceManager, true);
        infoEditor->createComponents();
        addAndMakeVisible (*infoEditor);
        infoEditor->addChangeListener (this);
        editButton = infoEditor->getEditButton();
        if (editButton != nullptr)
        {
            editButton->setVisible (true);
            // Disabled until deviceChanged finds a preset with at least one effect in it.
            editButton->setEnabled (false);
            editButton->addListener (this);
            cmn::TestControlNames::set (*editButton, "online-edit");
        }

        effectsEditor = std::make_shared<QorPresetEffectsEditor> (*deviceManager, true, owner.getServices().transport);
        effectsEditor->createComponents();
        addAndMakeVisible (*effectsEditor);

        tools = std::make_unique<QorOnlineTools> (*deviceManager, forumManager);
        addAndMakeVisible (*tools);
        tools->addChangeListener (this);

        table = std::make_unique<QorOnlinePresetTable> (*deviceManager, forumManager);
        table->setWantsKeyboardFocus (true);
        cmn::TestControlNames::set (*table, "online-table");
        // The browser hears of a selection before the tools.
        table->addChangeListener (this);
        table->addChangeListener (tools.get());
    }

    // The table has no parent yet; this call makes it a child of the browser. Later moves come
    // through the listener added just below.
    paramsPanelDockedChanged (false);
    if (effectsEditor != nullptr)
        effectsEditor->addListener (this);
    if (tools != nullptr)
        tools->updateButtons();
    if (deviceManager != nullptr)
        deviceManager->addListener (this);
    // Called by hand to fill the views for the first time, because the browser has only just been
    // added as a listener. With an open device it shows the scratch cell, otherwise the blank
    // preset.
    deviceChanged (deviceManager, QorChangeFlags (0xffff));
    resized();

    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("online browser opened");
}

QorOnlineBrowser::~QorOnlineBrowser()
{
    // Listeners come off first, so the device changes made by the restore below do not call back
    // into a browser that is being taken apart.
    if (deviceManager != nullptr)
        deviceManager->removeListener (this);
    if (effectsEditor != nullptr)
        effectsEditor->removeListener (this);
    if (table != nullptr)
    {
        table->removeChangeListener (tools.get());
        table->removeChangeListener (this);
    }
    if (tools != nullptr)
        tools->removeChangeListener (this);
    if (infoEditor != nullptr)
        infoEditor->removeChangeListener (this);
    if (editButton != nullptr)
        editButton->removeListener (this);

    // The table may be a child of the centre editor's parameters panel instead of the browser,
    // where removeAllChildren would not reach it. It is detached from whichever parent it has
    // before that editor is released.
    if (table != nullptr)
        if (auto* parent = table->getParentComponent())
            parent->removeChildComponent (table.get());
    removeAllChildren();

    // The forum manager is held weakly and may already be gone. If it is there, its open form is
    // closed before the session is ended, and the session survives only when the player chose to
    // stay signed in.
    if (auto* forum = forumManager.get())
    {
        forum->closeCurrentForm();
        if (! forum->getKeepSignedIn())
            forum->logOut();
    }

    // Needs savedPreset and editRequested, so it runs while the members are intact but after the
    // listeners are removed.
    restoreDeviceStateIfNeed();

    // Dropped here rather than left to the member destructors, so the closing event below is
    // reported after the browser has let go of its views.
    table.reset();
    tools.reset();
    effectsEditor.reset();
    infoEditor.reset();
    sideBarPage.reset();
    sideBarSecondPage.reset();
    sideBar.reset();

    if (QorTestEvents::isEnabled())
        QorTestEvents::report ("online browser closed");
}

juce::String QorOnlineBrowser::makeNewerVersionQuestion (const juce::String& presetName, const juce::String& productName)
{
    return juce::String ("The preset '_PR_NAME_' was created by newer version of _APP_. Do you want to check for updates now?")
        .replace ("_PR_NAME_", presetName)
        .replace ("_APP_", productName);
}

bool QorOnlineBrowser::wasNewerVersionQuestionAsked() noexcept { return newerVersionQuestionAsked; }
bool QorOnlineBrowser::wasUpdateCheckStarted() noexcept { return updateCheckStarted; }

void QorOnlineBrowser::resetRunFlagsForTesting() noexcept
{
    newerVersionQuestionAsked = false;
    updateCheckStarted = false;
}

// Passing an empty function brings back the application's own question.
void QorOnlineBrowser::setAskFunctionForTesting (AskFunction f) { browserAskFunction() = std::move (f); }

bool QorOnlineBrowser::isDeviceOpen() const
{
    // The device pointer is tested as well as the open state, so callers can dereference
    // getDevice() straight after this returns true.
    return deviceManager != nullptr && deviceManager->isDeviceOpen() && deviceManager->getDevice() != nullptr;
}

void QorOnlineBrowser::selectFirstSideBarTab()
{
    if (sideBar == nullptr)
        return;
    auto& pages = sideBar->getPages();
    // Does nothing when the first tab is already current, so the repeated calls from resized send
    // no needless tab change.
    if (pages.getNumTabs() > 0 && pages.getCurrentTabIndex() != 0)
        pages.getTabbedButtonBar().setCurrentTabIndex (0, true);
}

//==============================================================================
void QorOnlineBrowser::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The source decides the action: a change in the table loads the selected row, while a change
    // in the tools only redraws the table and leaves the device alone.
    if (table != nullptr && source == table.get())
        selectRow();
    else if (tools != nullptr && source == tools.get() && table != nullptr)
        table->repaint();
}

void QorOnlineBrowser::selectRow()
{
    const auto entry = table->getSelectedRowPreset();
    auto preset = entry.preset;
    bool newer = entry.newer;
    // A null preset means that no row is selected or that the row has no cached preset. The blank
    // one then replaces what was in the scratch cell, so the previous row's preset does not stay
    // there.
    if (preset == nullptr)
    {
        preset = blankPreset;
        newer = false;
    }

    if (isDeviceOpen())
    {
        auto device = deviceManager->getDevice();
        // The device gets a clone and never the object in the table's cache, so work on the
        // scratch cell leaves the listed preset as it was downloaded.
        if (auto copy = preset != nullptr ? preset->clone() : nullptr)
            device->setCellData (scratchCell, copy->clone(), nullptr, true);
        device->setCurrentCell (scratchCell, nullptr);

        // The newer flag was cleared above for a missing preset, so the preset is not null in this
        // branch.
        if (newer && ! newerVersionQuestionAsked && deviceManager->getFileManager() != nullptr)
        {
            const auto text = makeNewerVersionQuestion (preset->name, cmn::AppBase::getInstance() != nullptr
                                                                          ? cmn::AppBase::getInstance()->getProductName()
                                                                          : juce::String());
            auto* callback = new AskUserModalCallback (*this);
            // Set before the question is shown, so selecting another newer preset while it is
            // still open does not bring up a second one. It stays set even if the player cancels.
            newerVersionQuestionAsked = true;
            if (auto& ask = browserAskFunction())
                ask (text, callback);
            else if (auto* app = cmn::AppBase::getInstance())
                app->showAskUser (text, callback, "OK");
            else
                delete callback;
        }
    }
}

void QorOnlineBrowser::buttonClicked (juce::Button* button)
{
    if (button == nullptr || button != editButton)
        return;
    // Only a note for later: the preset is handed over in restoreDeviceStateIfNeed, when the
    // browser is destroyed. The posted editor command is what leads to that closing.
    editRequested = true;
    selectFirstSideBarTab();
    cmn::postAppCommand (toCommandID (QorCommandId::Editor), true);
    cmn::sendMouseExit (button);
}

void QorOnlineBrowser::deviceChanged (QorDeviceManager* manager, QorChangeFlags)
{
    if (manager == nullptr)
        return;
    const bool open = isDeviceOpen();
    // While the device is open, only the scratch cell concerns the browser. A change that arrives
    // with another cell current would put the wrong preset on show.
    if (open && deviceManager->getCurrentCell() != scratchCell)
        return;

    // The blank preset exists only if a device was open when the browser was built, so with a
    // closed device this can be null and the views keep what they show.
    auto preset = open ? deviceManager->getDevice()->getEditedPreset() : blankPreset;
    if (preset == nullptr)
        return;
    // The views work on a copy, apart from the preset the device is using.
    auto shown = preset->clone();

    // Editing needs an open device and a chain with at least one effect, so the blank state offers
    // nothing to edit.
    if (editButton != nullptr)
        editButton->setEnabled (open && ! QorEffectInfoSet::collectEffects (shown->chain, true).isEmpty());

    if (effectsEditor != nullptr)
        effectsEditor->updateFromDevice (shown, QorChangeFlags (0xffff));

    if (infoEditor != nullptr)
    {
        // Cell -1 stands for no cell when the device is closed.
        infoEditor->setCurrentCell (open ? scratchCell : -1, {});
        // Set without notification, so filling the labels is not taken for the player typing in
        // them.
        infoEditor->getNameLabel().setText (shown->name, juce::dontSendNotification);
        infoEditor->getDescriptionLabel().setText (shown->description, juce::dontSendNotification);
        infoEditor->getDescriptionLabel().setTooltip (shown->description);
    }
}

//==============================================================================
void QorOnlineBrowser::paramsPanelDockedChanged (bool docked)
{
    if (table == nullptr)
        return;
    // Docked without a panel is treated like undocked: the table then goes to the browser itself,
    // so it is not left without a parent.
    auto* panel = docked ? getParamsPanel() : nullptr;
    if (auto* parent = table->getParentComponent())
        parent->removeChildComponent (table.get());
    if (panel != nullptr)
    {
        panel->addChildComponent (*table);
        table->setBounds (panel->getLocalBounds());
    }
    else
    {
        addChildComponent (*table);
    }
    table->setVisible (true);
    // The tools column depends on where the table is: with the table docked in the panel, its
    // height no longer counts and the tools reach the bottom of the browser.
    resized();
}

juce::Component* QorOnlineBrowser::getParamsPanel() const
{
    return effectsEditor != nullptr ? effectsEditor->getParamsPanel() : nullptr;
}

void QorOnlineBrowser::paramsPanelLaidOut (juce::Rectangle<int> area)
{
    // The parent is tested for null first, because a table without a parent and an editor without
    // a panel would otherwise compare equal.
    if (table != nullptr && table->getParentComponent() != nullptr && table->getParentComponent() == getParamsPanel())
        table->setBounds (area);
}

void QorOnlineBrowser::updateCommandTooltips() { toolbar.updateCommandTooltips(); }

void QorOnlineBrowser::broughtToFront()
{
    if (table != nullptr)
        table->giveKeyboardToListedRows();
}

//==============================================================================
void QorOnlineBrowser::paint (juce::Graphics& g)
{
    QorBaseEditor::fillBackground (g, getLocalBounds(), false);
}

void QorOnlineBrowser::paintOverChildren (juce::Graphics&)
{
    if (! updateCheckStarted)
    {
        // Set before the delay begins, since painting happens many times within those 4 s. A
        // browser closed earlier takes its check along, and later browsers do not start another.
        updateCheckStarted = true;
        checkForUpdatesAsync();
    }
}

void QorOnlineBrowser::checkForUpdatesAsync()
{
    // Capturing this is sound because the pending call is a member and ends with the browser. The
    // enclosing window is looked up when the delay is over, not now.
    updateCheck.start (updateCheckDelayMs, [this] {
        if (auto* window = findParentComponentOfClass<cmn::ClientWndBase>())
            window->checkForUpdatesNow (false);
    });
}

void QorOnlineBrowser::resized()
{
    auto area = getLocalBounds();
    if (area.isEmpty())
        return;
    const int t = browserToolbarThickness();
    const int barHeight = cmn::AppBase::getInstance() != nullptr ? cmn::AppBase::getInstance()->getDefaultBarHeight() : 42;

    if (toolbar.isVisible())
        toolbar.setBounds (area.removeFromTop (std::min (area.getHeight(), barHeight)));
    const int belowToolbar = area.getY();

    if (sideBar != nullptr)
        sideBar->layoutInArea (area, sideBar->getCurrentSize());

    // The tools column is four thickness units wide but never wider than the area. At a unit
    // height of 16 that is 4 * 28 = 112, so an area 800 wide leaves 688 for the centre.
    const int w = std::min (area.getWidth(), 4 * t);
    auto centre = area.withTrimmedRight (w);
    if (infoEditor != nullptr)
        infoEditor->setBounds (centre.removeFromTop (std::min (centre.getHeight(), std::max (0, QorPresetInfoEditor::getPreferredHeight()))));
    if (effectsEditor != nullptr)
        effectsEditor->setBounds (centre);

    // Stays 0 when the table is docked in the parameters panel, and the tools column then uses the
    // full height below the toolbar.
    int tableHeight = 0;
    if (table != nullptr && table->getParentComponent() == this && effectsEditor != nullptr)
    {
        // Where the centre editor shows the selected effect's parameters: below its chain area
        // (above its bottom bar when that shows), running on under the tools column.
        int h = effectsEditor->getHeight();
        if (auto* bar = effectsEditor->getBottomBar(); bar != nullptr && bar->isVisible())
            h -= std::min (h, t);
        // Say the editor is 500 high with a visible bottom bar of 28: h is 472. A chain area 200
        // high then puts the table 200 below the editor's top with 472 - 200 = 272 left for it.
        // The limits keep both values from going negative in a small window.
        const int c = std::min (h, std::max (0, effectsEditor->getChainAreaSize().y));
        const auto tableArea = juce::Rectangle<int> (0, c, effectsEditor->getWidth(), h - c) + effectsEditor->getPosition();
        table->setBounds (tableArea.getX(), tableArea.getY(), area.getRight() - tableArea.getX(), tableArea.getHeight());
        tableHeight = tableArea.getHeight();
    }

    // Ends where the table begins, because the table runs on under this column to the right edge.
    if (tools != nullptr)
        tools->setBounds (area.getRight() - w, belowToolbar, w, getHeight() - belowToolbar - tableHeight);

    selectFirstSideBarTab();
}

//==============================================================================
void QorOnlineBrowser::restoreDeviceStateIfNeed()
{
    // With the device closed there is no cell to put back, but the editor screen must still be
    // released from its suspension.
    if (! isDeviceOpen())
    {
        editorManager.setSuspended (false);
        return;
    }
    auto device = deviceManager->getDevice();
    const bool effectsWereEnabled = deviceManager->areEffectsEnabled();
    // Effects stay off across the cell change and the pause; the earlier setting comes back in the
    // last line, not simply on.
    deviceManager->setEffectsEnabled (false);

    // The online preset has to be copied before the saved one is loaded, because after that the
    // edited preset is the player's own again.
    std::shared_ptr<QorPresetData> online;
    if (editRequested)
        if (auto edited = device->getEditedPreset())
            online = edited->clone();

    device->loadPresetIntoCell (cellIndex, savedPreset.get());
    // Blocks the message thread for 50 ms with the editor screen still suspended, so the screen
    // starts following the device only after the pause.
    juce::Thread::sleep (restorePauseMs);
    editorManager.setSuspended (false);

    if (online != nullptr && editorManager.isShowing())
    {
        juce::WeakReference<QorEditorManager> screen (&editorManager);
        // Copied into a local because the browser no longer exists when the posted call runs. For
        // the same reason the lambda captures the screen weakly and the preset by shared pointer.
        const int returnCell = cellIndex;
        juce::MessageManager::callAsync ([screen, online, returnCell] {
            auto* manager = screen.get();
            if (manager == nullptr || manager->getUndoManager() == nullptr)
                return;
            auto* dm = manager->getDeviceManager();
            // Looked up afresh, since the device may have closed between posting and running; -1
            // then means no cell.
            const int cell = dm != nullptr && dm->isDeviceOpen() ? scratchCell : -1;
            // The return cell and the forum mark are set only if the undo manager took the preset,
            // so a refused step leaves the editor's state untouched.
            if (manager->getUndoManager()->setPresetDataToCellForEditing (cell, online, {}))
            {
                manager->setReturnCell (returnCell);
                manager->setFreshFromForum (true);
            }
        });
    }
    deviceManager->setEffectsEnabled (effectsWereEnabled);
}

//==============================================================================
void registerOnlineBrowserFactory()
{
    QorEditorManager::setOnlineBrowserFactory ([] (QorEditorManager& screen, int cell) -> std::shared_ptr<juce::Component> {
        // Each opening builds a new browser, so the snapshot of the device is taken afresh each
        // time.
        return std::make_shared<QorOnlineBrowser> (screen, cell);
    });
}
} // namespace qor

/*
 * Hosts the editor screen: builds its editors and docking panels, lays them out, and slides the
 * online browser in and out. Layout runs through resized, and layingOut stops the moves it makes
 * from starting it again. A mode change begins in handleCurrentModeStartChange, which sets
 * targetMode, and ends in completeModeChange, either at once or when the animator stops; mode
 * itself is switched there. Dropped audio files are checked and handed to the openDroppedAudioFile
 * service. Members may be null, so methods test them before use.
 */
#include "ui/main/QorEditorManager.h"

#include "common/app/QorTestEvents.h"

#include "ui/main/BaseRecorderHistoryComp.h"

#include "common/app/AppBase.h"
#include "common/audio/AudioFormats.h"
#include "common/core/MathUtil.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "ui/main/QorLeftSideBar.h"
#include "ui/main/QorOnlineBrowserInterface.h"
#include "ui/main/QorRightSideBar.h"
#include "ui/main/QorUndoManager.h"

namespace qor
{
namespace
{
template <typename Panel, typename Listener>
void leave (const std::shared_ptr<Panel>& panel, Listener* listener)
{
    // Null is allowed, so the destructor can call this for a panel that was not built.
    if (panel != nullptr)
        panel->removeListener (listener);
}
} // namespace

void QorEditorManager::setOnlineBrowserFactory (OnlineBrowserFactory factory)
{
    QorOnlineBrowserRegistry::setFactory (std::move (factory));
}

QorEditorManager::QorEditorManager (std::shared_ptr<QorDeviceManager> manager, Services servicesToUse)
    : deviceManager (std::move (manager)), services (std::move (servicesToUse))
{
    // The manager must not be null, as it is dereferenced just below.
    jassert (deviceManager != nullptr);
    // Stays set through construction, so panels that move while being docked do not start a layout
    // of a half-built screen.
    layingOut = true;
    auto& dm = *deviceManager;

    // Comes before the toolbar, whose constructor is given a reference to it.
    undoManager = std::make_shared<QorUndoManager> (this);

    toolbar = std::make_shared<QorEditorToolbar> (dm, *undoManager, services.transport, services.createMasterMeter);
    addAndMakeVisible (*toolbar);

    infoEditor = std::make_shared<QorPresetInfoEditor> (dm, false);
    infoEditor->createComponents();
    addAndMakeVisible (*infoEditor);
    infoEditor->addListener (this);

    bpmEditor = std::make_shared<QorBpmEditor> (dm);
    // The starting mode is set silently and before the listeners are added, so it is not taken for
    // a user's edit.
    bpmEditor->setSyncMode (0, false);
    bpmEditor->createComponents();
    addAndMakeVisible (*bpmEditor);
    bpmEditor->addChangeListener (this);
    bpmEditor->addListener (this);

    centreEditor = std::make_shared<QorPresetEffectsEditor> (dm, false, services.transport);
    centreEditor->setMainWindowHooks ({ services.onInputGainChanged, services.onInputGainChangedPair, services.onOutputGainChanged,
                                        services.onOutputGainChangedPair, services.onInputModeChanged });
    centreEditor->createComponents();
    addAndMakeVisible (*centreEditor);
    centreEditor->addListener (this);

    // Not added as a child here: the left side bar is given the list, so the list has to exist
    // first.
    presetListEditor = std::make_shared<QorPresetListEditor> (this, dm);
    presetListEditor->createComponents();
    presetListEditor->addListener (this);

    leftSideBar = std::make_shared<QorLeftSideBar> (this, presetListEditor, nullptr, false);
    leftSideBar->dock (cmn::BaseDockingPanel::left);
    leftSideBar->addListener (this);

    buildRightSideBar();

    // The tools panel with the players' pages, along the bottom.
    if (services.createToolsPanel && (toolsPanel = services.createToolsPanel (*this)) != nullptr)
        toolsPanel->dock (cmn::BaseDockingPanel::bottom);

    presetListEditor->getListBox().updateContent();

    const bool open = dm.getDevice() != nullptr;
    // The file manager is remembered so that the destructor takes the listener off this same
    // object, whatever the device manager returns by then.
    if (open && (listenedFileManager = dm.getFileManager()) != nullptr)
        listenedFileManager->addListener (this);

    animator.addChangeListener (this);
    setOpaque (true);

    // Flag bits 0 to 15 are all set, so a device that is already open is announced as changed
    // throughout.
    if (open)
        dm.triggerAsyncNotifyAboutDeviceChanges (QorChangeFlags (0xffff), nullptr);
    dm.addListener (this);

    // Called directly so that both minimum sizes are known before layouts are allowed.
    lookAndFeelChanged();
    layingOut = false;
}

QorEditorManager::~QorEditorManager()
{
    // Incoming callbacks are cut off first, so none of them arrives while the parts below are
    // being released.
    deviceManager->removeListener (this);
    if (listenedFileManager != nullptr)
        listenedFileManager->removeListener (this);
    leave (leftSideBar, static_cast<cmn::BaseDockingPanel::Listener*> (this));
    leave (rightSideBar, static_cast<cmn::BaseDockingPanel::Listener*> (this));

    // The listener goes before the animations are cancelled, otherwise ending a slide could call
    // completeModeChange during destruction.
    animator.removeChangeListener (this);
    animator.cancelAllAnimations (true);

    leave (presetListEditor, static_cast<QorPresetListEditor::Listener*> (this));
    // The side bars are released before the editors they were given.
    leftSideBar.reset();
    presetListEditor.reset();
    rightSideBar.reset();
    effectsListEditor.reset();
    toolsPanel.reset();
    leave (centreEditor, static_cast<QorPresetEffectsEditor::Listener*> (this));
    centreEditor.reset();
    leave (infoEditor, static_cast<QorPresetInfoEditor::Listener*> (this));
    if (bpmEditor != nullptr)
    {
        bpmEditor->removeChangeListener (this);
        bpmEditor->removeListener (this);
    }
    infoEditor.reset();
    bpmEditor.reset();
    clipboard.reset();
    onlineBrowser.reset();
    undoManager.reset();
    snapshot.reset();
    onlineOverlay.reset();
    toolbar.reset();
    // Comes last, to drop an update that the teardown itself may have queued.
    cancelPendingUpdate();
}

//==============================================================================
void QorEditorManager::lobbyVisibilityChanged (bool lobbyShown)
{
    if (! lobbyShown)
        viewSwitched (false);
}

void QorEditorManager::viewSwitched (bool leaving)
{
    if (leaving)
        return;
    if (toolbar != nullptr)
        toolbar->updateCommandTooltips();
    // The browser is held as a plain component, so the cast finds out whether it has command
    // tooltips; with no browser it gives null.
    if (auto* browser = dynamic_cast<QorOnlineBrowserInterface*> (onlineBrowser.get()))
        browser->updateCommandTooltips();
}

//==============================================================================
bool QorEditorManager::sideBarsOverlap (int screenWidth, int leftWidth, int rightWidth, int minimumWidth) noexcept
{
    // At a width of 1200, bars of 250 and 300 leave 650. A minimum of 700 makes them overlap; a
    // minimum of exactly 650 does not.
    return screenWidth - leftWidth - rightWidth < minimumWidth;
}

int QorEditorManager::getEffectiveWidth (const cmn::BaseDockingPanel* panel)
{
    if (panel == nullptr)
        return 0;
    // A collapsed or overlapping panel costs the centre only its strip; an expanded, docked one
    // costs its whole thickness.
    if (panel->getPanelState() == cmn::BaseDockingPanel::collapsed || panel->isOverlapMode())
        return cmn::BaseDockingPanel::getStripThickness();
    return panel->thickness;
}

void QorEditorManager::evaluateOverlap (int leftWidth, int rightWidth)
{
    // One result serves both bars, so they dock or overlap together.
    const bool overlap = sideBarsOverlap (getWidth(), leftWidth, rightWidth, minimumCentreWidth);
    if (leftSideBar != nullptr)
        leftSideBar->setOverlapMode (overlap);
    if (rightSideBar != nullptr)
        rightSideBar->setOverlapMode (overlap);
}

void QorEditorManager::lookAndFeelChanged()
{
    // Both minimums are multiples of the look and feel's units and have to be computed again
    // whenever it changes.
    minimumCentreWidth = cmn::roundHalfEvenToInt (minimumCentreWidthFactor * (float) cmn::getLookAndFeelUnitWidth());
    minimumHeight = cmn::roundHalfEvenToInt (minimumHeightFactor * (float) cmn::getLookAndFeelUnitHeight());
}

void QorEditorManager::paint (juce::Graphics& g)
{
    if (auto* lf = cmn::getAppLookAndFeel())
        g.fillAll (lf->panelColour);
    else
        g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
}

void QorEditorManager::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so they cannot cover the frame, and left out while there is no
    // device.
    if (dropHighlight && deviceManager->getDevice() != nullptr)
    {
        g.setColour (juce::Colour (dropFrameColour));
        g.drawRect (getLocalBounds().toFloat(), dropFrameThickness);
    }
}

void QorEditorManager::resized()
{
    // Puts the earlier value back on return, so a layout run inside another one does not clear the
    // flag too soon.
    const juce::ScopedValueSetter<bool> laying (layingOut, true);
    const int w = getWidth(), h = getHeight();

    if (onlineOverlay != nullptr)
        onlineOverlay->setBounds (getLocalBounds());

    auto area = getLocalBounds();
    if (toolbar != nullptr && toolbar->isVisible())
    {
        // Limiting the thickness to h keeps the remaining height from going negative: with h = 20
        // and a thickness of 30, t is 20 and the area is empty.
        const int t = std::min (h, QorEditorToolbar::getDefaultThickness());
        toolbar->setBounds (0, 0, w, t);
        area = { 0, t, w, h - t };
    }

    // The overlap is decided again only for a changed area. A bar that opens or closes goes
    // through panelStateChanged instead, and emptying cachedLayoutArea forces a new decision here.
    if (area != cachedLayoutArea)
    {
        cachedLayoutArea = area;
        evaluateOverlap (getEffectiveWidth (leftSideBar.get()), getEffectiveWidth (rightSideBar.get()));
    }

    if (toolsPanel != nullptr)
    {
        // The tools panel overlaps when the window is too low to share, or while the browser is
        // showing.
        toolsPanel->setOverlapMode (h < minimumHeight || (onlineBrowser != nullptr && onlineBrowser->isVisible()));
        toolsPanel->layoutInArea (area, toolsPanel->getCurrentSize());
    }

    // The order counts: the tools panel comes first, then the left and the right bar, and the
    // strip and centre use area as it stands after them.
    if (leftSideBar != nullptr)
        leftSideBar->layoutInArea (area, leftSideBar->getCurrentSize());
    if (rightSideBar != nullptr)
        rightSideBar->layoutInArea (area, rightSideBar->getCurrentSize());

    int strip = std::max (0, infoEditor != nullptr ? QorPresetInfoEditor::getPreferredHeight() : 0);
    if (bpmEditor != nullptr)
        strip = std::max (strip, QorBpmEditor::getPreferredHeight());
    if (strip > 0)
    {
        // The band is as high as the taller of the two editors. The tempo editor takes its
        // preferred width from the right and the info editor gets the rest: of 900 pixels with 260
        // preferred, 640 remain.
        auto band = area.removeFromTop (std::min (area.getHeight(), strip));
        if (bpmEditor != nullptr)
            bpmEditor->setBounds (band.removeFromRight (std::min (band.getWidth(), bpmEditor->getPreferredWidth())));
        if (infoEditor != nullptr)
            infoEditor->setBounds (band);
    }

    if (centreEditor != nullptr)
        centreEditor->setBounds (area);

    if (onlineBrowser != nullptr && onlineBrowser->isVisible())
    {
        // The running slide is heading for bounds of the old size, so it is cut short.
        // completeModeChange then places the browser for the new size or releases it.
        if (animator.isAnimating())
        {
            animator.cancelAllAnimations (true);
            completeModeChange();
        }
        else
        {
            onlineBrowser->setBounds (0, 0, w, h - std::min (h, cmn::BaseDockingPanel::getStripThickness()));
        }
    }
}

void QorEditorManager::childBoundsChanged (juce::Component* child)
{
    // When a panel changes its own size, its neighbours must be laid out again. Moves made by
    // resized itself are ignored, as they would call it without end.
    if (! layingOut && child != nullptr && (child == leftSideBar.get() || child == rightSideBar.get() || child == toolsPanel.get()))
        resized();
}

bool QorEditorManager::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();
    const bool transportKey = code == juce::KeyPress::spaceKey || code == juce::KeyPress::playKey
                           || code == juce::KeyPress::stopKey || code == juce::KeyPress::fastForwardKey
                           || code == juce::KeyPress::rewindKey;
    // Transport keys reach the tools panel only while it is on screen. Returning false lets the
    // key travel on to the parent.
    if (transportKey && toolsPanel != nullptr && toolsPanel->isShowing())
        return toolsPanel->keyPressed (key);
    return false;
}

void QorEditorManager::panelBoundsChanging (cmn::BaseDockingPanel* panel, const juce::Rectangle<int>& newBounds, bool)
{
    // Keeps the width a side bar is heading for, since panelStateChanged has to judge the overlap
    // by it.
    if (panel != nullptr && (panel == leftSideBar.get() || panel == rightSideBar.get()))
        changingPanelWidths[panel] = newBounds.getWidth();
}

void QorEditorManager::panelStateChanged (cmn::BaseDockingPanel* panel, int)
{
    if (panel == nullptr || (panel != leftSideBar.get() && panel != rightSideBar.get()))
        return;
    const auto found = changingPanelWidths.find (panel);
    // The announced width is preferred; the width worked out from the panel's present state serves
    // when none was announced.
    const int width = found != changingPanelWidths.end() ? found->second : getEffectiveWidth (panel);
    if (panel == leftSideBar.get())
        evaluateOverlap (width, getEffectiveWidth (rightSideBar.get()));
    else
        evaluateOverlap (getEffectiveWidth (leftSideBar.get()), width);
    resized();
}

void QorEditorManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The animator also reports the start of a slide, so only a message that finds it idle ends
    // the mode change.
    if (source == &animator && ! animator.isAnimating())
        completeModeChange();
}

//==============================================================================
void QorEditorManager::handleCurrentModeStartChange (int animate, QorEditorMode target)
{
    const int w = getWidth(), h = getHeight();
    // The browser leaves one strip thickness free at the bottom: with h = 800 and a strip of 30,
    // below is 770.
    const int below = h - std::min (h, cmn::BaseDockingPanel::getStripThickness());
    juce::Rectangle<int> finalBounds;

    if (target == QorEditorMode::Editor)
    {
        if (mode == QorEditorMode::Editor)
            return;
        targetMode = QorEditorMode::Editor;
        if (toolsPanel != nullptr)
        {
            // Brings back the state and tab saved when the browser opened. persistState is turned
            // on again only after both are restored.
            if (toolsPanel->getPanelState() != savedToolsState)
                toolsPanel->setPanelState (savedToolsState, false, true);
            if (toolsPanel->getPages().getCurrentTabIndex() != savedToolsTab)
                toolsPanel->getPages().setCurrentTabIndex (savedToolsTab, true);
            toolsPanel->persistState = true;
        }
        // The new layout waits for the message loop, and the weak reference makes it do nothing if
        // the manager is gone by then. Emptying cachedLayoutArea has the overlap decided afresh.
        juce::WeakReference<QorEditorManager> weakThis (this);
        juce::MessageManager::callAsync ([weakThis] {
            if (auto* self = weakThis.get())
            {
                self->cachedLayoutArea = {};
                self->resized();
            }
        });
        finalBounds = { 0, -h, w, below };
    }
    else
    {
        const auto& browserFactory = QorOnlineBrowserRegistry::getFactory();
        // mode stays Editor until the slide ends, so it is the test for an existing browser that
        // stops a second one from being opened meanwhile.
        if (mode != QorEditorMode::Editor || onlineBrowser != nullptr || ! browserFactory)
            return;
        // returnCell is used when it is 0 or more, otherwise the device manager's current cell;
        // shownCell serves only without a manager.
        onlineBrowser = browserFactory (*this, returnCell >= 0 ? returnCell : (deviceManager != nullptr ? deviceManager->getCurrentCell() : shownCell));
        if (onlineBrowser == nullptr)
            return;
        targetMode = QorEditorMode::OnlineBrowser;
        if (toolsPanel != nullptr)
        {
            // What the player left the tools panel as comes back with the editor.
            savedToolsState = toolsPanel->getPanelState();
            savedToolsTab = toolsPanel->getPages().getCurrentTabIndex();
            toolsPanel->persistState = false;
        }
        // Starts one full height above the window, so the slide brings it down into view.
        onlineBrowser->setBounds (0, -h, w, h);
        addAndMakeVisible (*onlineBrowser);
        onlineBrowser->toFront (true);
        finalBounds = { 0, 0, w, below };
    }

    // A slide needs a showing screen, animate equal to 1 and a browser; otherwise the change
    // completes at once. Opening starts faster (12.0) than closing (3.0), and both slow down to a
    // stop.
    if (isShowing() && animate == 1 && onlineBrowser != nullptr)
        animator.animateComponent (onlineBrowser.get(), finalBounds, 1.0f, slideMs, true, target == QorEditorMode::Editor ? 3.0 : 12.0, 0.0);
    else
        completeModeChange();
}

void QorEditorManager::completeModeChange()
{
    const int h = getHeight();
    const int below = h - std::min (h, cmn::BaseDockingPanel::getStripThickness());
    if (targetMode == QorEditorMode::OnlineBrowser)
    {
        if (onlineBrowser != nullptr)
        {
            // While a modal component is open the browser still comes to the front, but does not
            // take the keyboard from it.
            const bool takesKeyboard = juce::Component::getCurrentlyModalComponent() == nullptr;
            onlineBrowser->toFront (takesKeyboard);
            onlineBrowser->setBounds (0, 0, getWidth(), below);
            if (auto* browser = dynamic_cast<QorOnlineBrowserInterface*> (onlineBrowser.get()); browser != nullptr && takesKeyboard)
                browser->broughtToFront();
        }
    }
    else if (onlineBrowser != nullptr)
    {
        // Taken out of the component tree before the pointer is dropped, so it is off the screen
        // even if something else still holds it.
        onlineBrowser->setVisible (false);
        removeChildComponent (onlineBrowser.get());
        onlineBrowser.reset();
    }

    // The old mode is kept because the overlay is released only on a real return to the editor,
    // not when the editor was already showing.
    const auto previous = mode;
    mode = targetMode;
    if (previous != QorEditorMode::Editor && mode == QorEditorMode::Editor)
        onlineOverlay.reset();

    if (auto* app = cmn::AppBase::getInstance())
        app->saveSettings();
    if (QorTestEvents::isEnabled())
        QorTestEvents::report (juce::String ("editor mode ") + (mode == QorEditorMode::OnlineBrowser ? "online" : "editor"));
    // Sent last, when mode and the child components have their final state.
    sendChangeMessage();
}

//==============================================================================
bool QorEditorManager::isReadableAudioFile (const juce::String& path) const
{
    // juce::File expects an absolute path, so relative and empty ones are turned away before a
    // File is made.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;
    const juce::File file (path);
    if (! file.existsAsFile())
        return false;
    auto* app = cmn::AppBase::getInstance();
    // Without an application there is no list of formats to test against, so the file counts as
    // unreadable.
    return app != nullptr && cmn::isAudioFile (app->getAudioFormats(), file);
}

void QorEditorManager::setDropHighlight (bool highlighted)
{
    dropHighlight = highlighted;
    repaint();
}

void QorEditorManager::openDroppedPath (const juce::String& path)
{
    // The path is tested again because item drags are accepted by their source alone, without a
    // look at the file.
    if (mode == QorEditorMode::Editor && isReadableAudioFile (path) && services.openDroppedAudioFile)
        services.openDroppedAudioFile (juce::File (path));
}

bool QorEditorManager::isInterestedInDragSource (const SourceDetails& details)
{
    // Recordings dragged out of the ideas recorder's history open as the backing track.
    return dynamic_cast<cmn::BaseRecorderHistoryComp::HistoryTreeView*> (details.sourceComponent.get()) != nullptr;
}

void QorEditorManager::itemDragEnter (const SourceDetails&)
{
    setDropHighlight (true);
}

void QorEditorManager::itemDragExit (const SourceDetails&)
{
    setDropHighlight (false);
}

void QorEditorManager::itemDropped (const SourceDetails& details)
{
    setDropHighlight (false);
    const auto text = details.description.toString();
    // A relative description is resolved against the working directory and an absolute one stays
    // as it is, so the path passed on is absolute.
    if (text.isNotEmpty())
        openDroppedPath (juce::File::getCurrentWorkingDirectory().getChildFile (text).getFullPathName());
}

bool QorEditorManager::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Only the first file decides, as it is the only one opened. An empty list becomes an empty
    // path, which is refused.
    return mode == QorEditorMode::Editor && isReadableAudioFile (files.isEmpty() ? juce::String() : files[0]);
}

void QorEditorManager::fileDragEnter (const juce::StringArray&, int, int)
{
    setDropHighlight (true);
}

void QorEditorManager::fileDragExit (const juce::StringArray&)
{
    setDropHighlight (false);
}

void QorEditorManager::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag as well, so the frame is removed here and not only on exit.
    setDropHighlight (false);
    if (! files.isEmpty())
        openDroppedPath (files[0]);
}
} // namespace qor

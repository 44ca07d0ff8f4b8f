/*
 * Hosts the welcome, editor and lobby pages of a client window and switches between them with a
 * sliding animation. showView() finds or creates the wanted page as pendingPage and picks which
 * page slides where; finishPageAnimation() then makes it currentPage, releases the pages no longer
 * needed and updates document, menu and key handling. The end of a slide reaches it through
 * changeListenerCallback(), while switches without a slide call it directly. Work that must wait
 * until the switch has unwound is posted to the message loop behind a weak reference. The update
 * check runs beside this on its own thread and reports through a dialog or message.
 */
#include "common/app/ClientWndBase.h"

#include "common/app/AppBase.h"
#include "common/app/LatestVersionUserDialog.h"
#include "common/app/LobbyBackButton.h"
#include "common/app/LobbySheetBase.h"
#include "common/app/LobbyViewBase.h"
#include "common/app/QorTestEvents.h"
#include "common/app/ScopedWaitCursor.h"
#include "common/core/NetworkProbes.h"
#include "common/core/Version.h"
#include "common/ui/dialogs/FullClientDialog.h"
#include "common/ui/views/EditorViewBase.h"

namespace cmn
{
namespace
{
EditorViewBase* asEditor (const std::shared_ptr<ViewBase>& page)
{
    return dynamic_cast<EditorViewBase*> (page.get());
}

bool isLobbyPage (const std::shared_ptr<ViewBase>& page)
{
    return dynamic_cast<LobbyViewBase*> (page.get()) != nullptr;
}

// Used as the focus flag of moveToFront(): while a modal component is open, a page may be raised
// but must not take the keyboard from it.
bool noModalComponent()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
}
} // namespace

//==============================================================================
ClientWndBase::ClientWndBase (bool isMainClient)
    : mainClientFlag (isMainClient)
{
}

// Takes things down in dependency order: the open dialog, the animation that may be moving a page,
// the pages themselves, and then the checker whose URL provider calls back into this object.
ClientWndBase::~ClientWndBase()
{
    auto* app = AppBase::getInstance();
    if (app != nullptr)
        if (auto* dialog = app->getOpenFullClientDialog())
            dialog->exitModalState (0);

    // The listener goes first, since cancelling sends a change message that would otherwise come
    // back to this object.
    pageAnimator.removeChangeListener (this);
    pageAnimator.cancelAllAnimations (false);

    // Another client may have become the main one meanwhile, and its registration must stay.
    if (mainClientFlag && app != nullptr && app->getMainClient() == this)
        app->setMainClient (nullptr);

    pendingPage.reset();
    currentPage.reset();
    releaseLobbyPage();
    releaseEditorPage();
    if (welcomePage != nullptr)
        removeChildComponent (welcomePage.get());
    welcomePage.reset();
    stopUpdateChecker();
    windowIcon = {};
    // Callbacks still queued in the message loop find a null weak reference from here on and do
    // nothing.
    masterReference.clear();
}

//==============================================================================
bool ClientWndBase::initialise()
{
    setOpaque (true);
    // The old checker is ended before its successor is created; a single assignment would have
    // both alive for a moment.
    updateChecker.reset();
    updateChecker = createUpdateChecker();
    if (mainClientFlag)
        if (auto* app = AppBase::getInstance())
            app->setMainClient (this);
    setSize (defaultWidth, defaultHeight);
    pageAnimator.addChangeListener (this);
    return true;
}

std::unique_ptr<LatestVersionChecker> ClientWndBase::createUpdateChecker()
{
    // The checker is stopped before this client goes (stopUpdateChecker), so the provider may
    // call back into it from the checker thread.
    return std::make_unique<LatestVersionChecker> ([this]() -> juce::String { return getUpdateCheckUrl(); });
}

void ClientWndBase::latestVersionCheckFinished (LatestVersionChecker& checker)
{
    if (qor::QorTestEvents::isEnabled())
        qor::QorTestEvents::report ("update check finished status " + juce::String (checker.getStatusCode())
                                    + (checker.isNewerVersionAvailable() ? " newer" : " current"));
    // Only a background check registers: it offers a newer version and says nothing otherwise.
    if (checker.isCompleted() && checker.isNewerVersionAvailable())
        showUpdateDialog();
}

void ClientWndBase::showUpdateDialog()
{
    if (updateChecker != nullptr)
        updateDialog = LatestVersionUserDialog::launch (*updateChecker);
}

void ClientWndBase::stopUpdateChecker()
{
    updateChecker.reset();
}

juce::String ClientWndBase::getNoInternetText()
{
    return TRANS ("No internet sites seem to be accessible from your computer. Before trying again, please check "
                  "that your network is working correctly, and make sure that any firewall/security software "
                  "installed on your machine isn't blocking your web connection.");
}

juce::String ClientWndBase::getUpToDateText()
{
    // The name is put in after translation, so the lookup key is the same for every product name
    // and a translation has to keep the placeholder.
    return TRANS ("The current version of \"_APP_\" is up to date.").replace ("_APP_", Version().productName);
}

// Does nothing without a checker, that is before initialise() or after stopUpdateChecker(). With
// reportResult the call blocks the message thread, at most getUserCheckWaitMs() for the checker
// thread; without it the call returns at once and latestVersionCheckFinished() takes over.
void ClientWndBase::checkForUpdatesNow (bool reportResult)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (updateChecker == nullptr)
        return;

    if (! reportResult)
    {
        // Probe, address and fetch all run on the checker thread, so nothing here waits on the
        // network; the evaluation then offers a newer version and says nothing otherwise. While
        // a check still runs, no second one starts.
        if (updateChecker->startCheck (LatestVersionChecker::StartMode::probeOnCheckerThread))
        {
            // Removing before adding keeps a single registration however many background checks
            // have been started.
            updateChecker->removeListener (this);
            updateChecker->addListener (this);
        }
        return;
    }

    auto* app = AppBase::getInstance();
    if (! isInternetAvailable())
    {
        if (app != nullptr)
            app->showMessage (getNoInternetText());
        return;
    }

    bool ended = false;
    {
        // The inner scope ends the wait cursor before any dialog or message is shown.
        const ScopedWaitCursor waitCursor;
        // This check reports its own outcome: a background check's registration is dropped so
        // that the evaluation below offers the update once.
        updateChecker->removeListener (this);
        updateChecker->startCheck (LatestVersionChecker::StartMode::resolveNow);
        ended = updateChecker->waitForThreadToExit (getUserCheckWaitMs());
        updateChecker->evaluate();
    }

    // A thread that is still working finishes on its own; its late evaluation tells no one.
    if (! ended)
        return;

    if (updateChecker->isCompleted() && updateChecker->isNewerVersionAvailable())
        showUpdateDialog();
    else if (app != nullptr)
        app->showMessage (getUpToDateText());
}

void ClientWndBase::handleLobbyExitCmd()
{
    // Only stored here: the quit runs from runPendingAction() once finishPageAnimation() has
    // completed a switch away from a lobby page.
    pendingAction = [] {
        if (auto* app = AppBase::getInstance())
            app->systemRequestedQuit();
    };
}

void ClientWndBase::runPendingAction()
{
    // The member is emptied before the call, so an action that stores a new one does not have it
    // wiped, and the same action cannot run twice. The explicit null is needed because a
    // moved-from std::function has an unspecified state.
    auto action = std::move (pendingAction);
    pendingAction = nullptr;
    if (action)
        action();
}

bool ClientWndBase::openCommandLine (const juce::String&)
{
    return false;
}

// The document belongs to the editor page, so it is still found while a lobby page covers the
// editor.
std::shared_ptr<DocBase> ClientWndBase::getDocument() const
{
    if (auto* editor = asEditor (editorPage))
        return editor->getDocument();
    return {};
}

//==============================================================================
void ClientWndBase::ensureWelcomePage()
{
    if (welcomePage != nullptr)
        return;
    welcomePage = createWelcomeView();
    // Position 0 is the back of the child order, so the welcome page lies behind whatever is
    // already there. It is added invisible, and if the factory gave nothing the next call tries
    // again.
    if (welcomePage != nullptr)
        addChildComponent (*welcomePage, 0);
}

void ClientWndBase::moveToFront (juce::Component& page)
{
    page.toFront (noModalComponent());
}

void ClientWndBase::releaseEditorPage()
{
    if (editorPage == nullptr)
        return;
    // Others may still hold the page through a shared pointer, finishPageAnimation() for one, so
    // it must not go on sending changes here.
    if (auto* editor = asEditor (editorPage))
        editor->removeChangeListener (this);
    removeChildComponent (editorPage.get());
    // Compared before editorPage is cleared, as the test would fail afterwards and leave
    // currentPage holding a page that is no longer a child.
    if (currentPage == editorPage)
        currentPage.reset();
    editorPage.reset();
}

void ClientWndBase::releaseLobbyPage()
{
    if (lobbyPage == nullptr)
        return;
    removeChildComponent (lobbyPage.get());
    if (currentPage == lobbyPage)
        currentPage.reset();
    lobbyPage.reset();
}

// Fits out a new lobby before it is shown. The pages must exist before their widths are compared
// and before one can be selected.
void ClientWndBase::prepareLobby (LobbyViewBase& lobby, int page, int subPage)
{
    lobby.setAnimationsPause (std::make_unique<AppAnimationsPause>());
    lobby.setBackButton (std::make_unique<LobbyBackButton> (lobby.getBackButtonColour()));
    lobby.buildPages (page, *this);
    // Every sheet lists its sub-pages in a column of the same width.
    int subListWidth = 0;
    for (int i = 0; i < lobby.getNumPages(); ++i)
        if (auto* sheet = dynamic_cast<LobbySheetBase*> (lobby.getPage (i)))
            subListWidth = juce::jmax (subListWidth, sheet->subListWidth);
    // A second pass is needed because the widest value is known only after the first: sheets with
    // 180, 240 and 200 all end up with 240.
    for (int i = 0; i < lobby.getNumPages(); ++i)
        if (auto* sheet = dynamic_cast<LobbySheetBase*> (lobby.getPage (i)))
            sheet->subListWidth = subListWidth;
    lobby.getPageList().updateContent();
    lobby.selectPage (page, subPage);
}

// Starts a switch to the given kind of page. The document matters only for an editor, page and
// subPage only for a lobby. A null document matches an open editor that has none.
void ClientWndBase::showView (int kind, std::shared_ptr<DocBase> document, int page, int subPage)
{
    const int w = getWidth();
    const int h = getHeight();
    // Pages wait one pixel beyond the edge: with a width of 1000 the outside positions are x =
    // -1001 and x = 1001.
    const int W = w + 1;

    if (pageAnimator.isAnimating())
    {
        // A switch still under way is completed at once, so the code below starts from a settled
        // currentPage. The change message this sends arrives later and is ignored by
        // changeListenerCallback(), because by then the state is no longer sliding or a new slide
        // is running.
        pageAnimator.cancelAllAnimations (true);
        finishPageAnimation();
    }

    auto* editor = asEditor (editorPage);
    if (editorPage != nullptr)
        editorPage->viewSwitchStarting();

    pendingPage.reset();
    // An editor that already shows this document is reused with all its state. It is put in place
    // and made visible here, so that a lobby sliding away uncovers it.
    if (kind == editorKind && editor != nullptr && editor->getDocument() == document)
    {
        pendingPage = editorPage;
        editorPage->setBounds (0, 0, w, h);
        editorPage->setVisible (true);
        ensureWelcomePage();
        if (welcomePage != nullptr)
            welcomePage->toBehind (editorPage.get());
    }
    else if (kind == editorKind)
    {
        if (auto created = createEditorView (document))
        {
            if (auto* broadcaster = dynamic_cast<juce::ChangeBroadcaster*> (created.get()))
                broadcaster->addChangeListener (this);
            pendingPage = created;
            addChildComponent (*created);
            created->setBounds (0, 0, w, h);
            // Under a lobby the new editor stands ready behind it and the lobby does the moving.
            // Otherwise the editor stays invisible until it is sent in from the right further
            // down.
            if (isLobbyPage (currentPage))
            {
                created->toBehind (currentPage.get());
                created->setVisible (true);
            }
        }
    }
    else if (kind == welcomeKind)
    {
        ensureWelcomePage();
        pendingPage = welcomePage;
    }
    else if (kind == lobbyKind)
    {
        auto created = createLobbyView();
        if (auto* lobby = dynamic_cast<LobbyViewBase*> (created.get()))
        {
            prepareLobby (*lobby, page, subPage);
            pendingPage = created;
            addChildComponent (*created);
        }
    }

    // The wanted page is already showing, so there is nothing to slide or to finish.
    if (pendingPage != nullptr && pendingPage == currentPage)
    {
        pendingPage.reset();
        return;
    }

    ensureWelcomePage();
    // With no page to replace, the first welcome page appears without a slide.
    if (pendingPage != nullptr && pendingPage == welcomePage && currentPage == nullptr)
    {
        finishPageAnimation();
        return;
    }

    if (pendingPage != nullptr && pendingPage == welcomePage)
    {
        welcomePage->setBounds (0, 0, w, h);
        welcomePage->setVisible (true);
    }

    juce::Component* moving = nullptr;
    juce::Rectangle<int> destination;
    const juce::Rectangle<int> home (0, 0, w, h);
    const juce::Rectangle<int> leftOut (-W, 0, w, h);
    const juce::Rectangle<int> rightOut (W, 0, w, h);
    const bool currentIsLobby = isLobbyPage (currentPage);

    // Chooses the one page that moves. Lobbies enter and leave on the left, editors on the right,
    // and the other page stays still and is covered or uncovered.
    if (pendingPage == nullptr)
    {
        if (currentIsLobby)
            moving = currentPage.get(), destination = leftOut;
        else if (editorPage != nullptr)
            moving = editorPage.get(), destination = rightOut;
    }
    else if (isLobbyPage (pendingPage) && currentIsLobby)
    {
        // The new lobby is not visible yet; finishPageAnimation() shows it once the old one has
        // gone.
        moving = currentPage.get(), destination = leftOut;
    }
    else if (isLobbyPage (pendingPage))
    {
        // The window's menu is taken off while the lobby slides in; finishPageAnimation() sets the
        // lobby's own model, if it has one.
        if (mainClientFlag)
            setMainMenuModel (nullptr);
        if (editor != nullptr)
            editor->lobbyVisibilityChanged (true);
        pendingPage->setBounds (leftOut);
        pendingPage->setVisible (true);
        moveToFront (*pendingPage);
        moving = pendingPage.get(), destination = home;
    }
    else if (currentIsLobby)
    {
        moving = currentPage.get(), destination = leftOut;
    }
    else if (asEditor (pendingPage) != nullptr && pendingPage != editorPage)
    {
        pendingPage->setBounds (rightOut);
        pendingPage->setVisible (true);
        moveToFront (*pendingPage);
        moving = pendingPage.get(), destination = home;
    }
    else if (pendingPage == welcomePage && currentPage != nullptr && currentPage == editorPage)
    {
        moving = editorPage.get(), destination = rightOut;
    }

    // Marks the switch as begun but not sliding, so a late change message from the animator cannot
    // finish it early.
    pageState = settingUpState;
    // A client that is not on screen switches without animation.
    if (! isShowing())
    {
        finishPageAnimation();
        return;
    }

    if (currentPage != nullptr)
        currentPage->viewSwitchStarting();
    if (pendingPage != nullptr)
        pendingPage->viewSwitchStarting();

    // No case above picked a page, for example when a factory gave none while only the welcome
    // page is open.
    if (moving == nullptr)
    {
        finishPageAnimation();
        return;
    }

    pageState = slidingState;
    // Moves a snapshot of the page instead of the page itself, fast at first and slowing to a
    // stop. The animator's change message at the end leads to finishPageAnimation().
    pageAnimator.animateComponent (moving, destination, 1.0f, slideDurationMs, true, 12.0, 0.0);
}

void ClientWndBase::finishPageAnimation()
{
    // Both are taken before any page is released: the document for the comparison below, and the
    // shared pointer so that the old page lives until this method returns.
    const auto previousDocument = getDocument();
    const auto oldPage = currentPage;
    const bool oldWasLobby = isLobbyPage (oldPage);

    if (oldPage != nullptr)
    {
        if (oldWasLobby)
            if (auto* editor = asEditor (editorPage))
                editor->lobbyVisibilityChanged (false);
        oldPage->toBack();
        oldPage->setVisible (false);
    }

    if (pendingPage != nullptr && pendingPage == welcomePage)
    {
        pageState = welcomeKind;
        // Set before the releases, which clear currentPage when it still names the page they drop.
        currentPage = welcomePage;
        releaseEditorPage();
        releaseLobbyPage();
    }
    else if (asEditor (pendingPage) != nullptr)
    {
        pageState = editorKind;
        // A reused editor must not be released here, since it is the page about to be shown.
        if (pendingPage != editorPage)
        {
            releaseEditorPage();
            editorPage = pendingPage->shared_from_this();
        }
        currentPage = editorPage;
        releaseLobbyPage();
    }
    else if (isLobbyPage (pendingPage))
    {
        // The editor page is kept behind the lobby, with its document, so a later switch can
        // return to it. Only a different, older lobby is released.
        pageState = lobbyKind;
        auto lobby = pendingPage->shared_from_this();
        if (lobbyPage != lobby)
            releaseLobbyPage();
        lobbyPage = lobby;
        currentPage = lobbyPage;
    }
    else if (currentPage != nullptr)
    {
        // Nothing was pending (a factory gave no page): the current page stays.
        pageState = isLobbyPage (currentPage) ? lobbyKind : currentPage == editorPage ? editorKind : welcomeKind;
    }

    pendingPage.reset();

    const auto document = getDocument();
    // Opening or leaving a lobby over the same editor does not change the document, so
    // setDocument() is not called then.
    if (document != previousDocument)
        setDocument (document);

    auto* app = AppBase::getInstance();
    if (currentPage != nullptr)
    {
        currentPage->viewShown();
        currentPage->setVisible (true);
        moveToFront (*currentPage);
    }

    if (mainClientFlag)
    {
        auto* model = currentPage != nullptr ? currentPage->getMenuBarModel() : nullptr;
        setMainMenuModel (model);
        if (model != nullptr && app != nullptr)
            model->setApplicationCommandManagerToWatch (&app->getCommandManager());
    }

    // Fits the current page to the client area, which also brings back a page that slid out when
    // nothing was pending. viewSwitchFinished() follows, so the page hears it with its menu and
    // bounds in place.
    resized();
    if (currentPage != nullptr)
        currentPage->viewSwitchFinished();

    if (currentPage != oldPage)
    {
        if (app != nullptr)
        {
            auto* keys = app->getCommandManager().getKeyMappings();
            // A lobby runs without the application's keyboard shortcuts: they are taken off when
            // it opens and put back when it closes. A switch between other pages leaves the
            // registration as it is.
            if (isLobbyPage (currentPage))
                removeKeyListener (keys);
            else if (oldWasLobby)
                addKeyListener (keys);
        }
        currentViewChanged (currentPage);
    }

    juce::WeakReference<ClientWndBase> weakThis (this);
    // Runs once in the life of the client. The flag is cleared before posting, so a second switch
    // cannot queue the step again. The callback reads currentPage afresh, as the page may have
    // changed by then.
    if (firstEditorFlag && editorPage != nullptr && currentPage == editorPage)
    {
        firstEditorFlag = false;
        juce::MessageManager::callAsync ([weakThis] {
            auto* self = weakThis.get();
            if (self == nullptr || self->currentPage == nullptr)
                return;
            auto& page = *self->currentPage;
            // A field of the page the player clicked into before this step ran (a slow start)
            // keeps the keyboard: taking it away would close the field under the typing.
            if ((self->isShowing() || self->isOnDesktop()) && ! page.hasKeyboardFocus (true))
                page.grabKeyboardFocus();
            if (auto* model = dynamic_cast<juce::MenuBarModel*> (&page))
                model->menuItemsChanged();
            if (auto* app = AppBase::getInstance(); app != nullptr && self->isMainClient())
                app->startUpFinished();
            self->handleFirstTimeEditorShowing();
        });
    }

    // Posted so that an action such as quitting starts after this method has returned and the
    // lobby has been released.
    if (oldWasLobby)
        juce::MessageManager::callAsync ([weakThis] {
            if (auto* self = weakThis.get())
                self->runPendingAction();
        });
}

void ClientWndBase::showLobbyPage (int page, int subPage)
{
    juce::WeakReference<ClientWndBase> weakThis (this);
    // Deferred because switching can release the very page whose code made this call. The captured
    // shared pointer keeps the document alive until then.
    juce::MessageManager::callAsync ([weakThis, document = getDocument(), page, subPage] {
        auto* self = weakThis.get();
        if (self == nullptr)
            return;
        // An open lobby only changes its selection; without one, a new lobby is built and slid in.
        if (auto* lobby = dynamic_cast<LobbyViewBase*> (self->lobbyPage.get()))
            lobby->selectPage (page, subPage);
        else
            self->showView (lobbyKind, document, page, subPage);
    });
}

//==============================================================================
void ClientWndBase::setMainMenuModel (juce::MenuBarModel* model)
{
    juce::DocumentWindow* frame = nullptr;
    if (auto* app = AppBase::getInstance())
        frame = dynamic_cast<juce::DocumentWindow*> (app->getMainWindow());
    // Without a main window of the expected type, the menu goes to the window that contains this
    // client.
    if (frame == nullptr)
        frame = findParentComponentOfClass<juce::DocumentWindow>();

    if (frame != nullptr)
    {
        // There is no system menu bar here: the model becomes the window's own menu bar.
        frame->setMenuBar (model);
        if (auto* bar = frame->getMenuBarComponent())
            bar->setEnabled (true);
    }

    if (model != nullptr)
        model->menuItemsChanged();
}

//==============================================================================
void ClientWndBase::parentHierarchyChanged()
{
    // Acts only when the main client has lost its parent. The menu model comes from the current
    // page, so the window has to let go of it.
    if (getParentComponent() != nullptr || ! mainClientFlag)
        return;
    setMainMenuModel (nullptr);
    if (auto* app = AppBase::getInstance())
        app->setRenderingEngine (10);
}

void ClientWndBase::lookAndFeelChanged()
{
    for (auto* page : { welcomePage.get(), editorPage.get(), lobbyPage.get() })
        if (page != nullptr)
            page->sendLookAndFeelChange();
}

void ClientWndBase::resized()
{
    const auto area = getLocalBounds();
    // Only the current page follows the size; showView() gives the others their bounds when they
    // are next needed.
    if (currentPage != nullptr)
        currentPage->setBounds (area);
    if (auto* app = AppBase::getInstance())
        if (auto* dialog = app->getOpenFullClientDialog())
            dialog->setBounds (area);
}

void ClientWndBase::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // Editor pages are listened to as well, but their changes pass without effect here. The state
    // test drops messages from slides that were cut short and already finished.
    if (source == &pageAnimator && pageState == slidingState && ! pageAnimator.isAnimating())
        finishPageAnimation();
}

//==============================================================================
juce::ApplicationCommandTarget* ClientWndBase::getNextCommandTarget()
{
    return findParentComponentOfClass<juce::ApplicationCommandTarget>();
}

void ClientWndBase::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (auto* app = AppBase::getInstance())
        app->getCommandInfo (commandID, result);
}
} // namespace cmn

#pragma once

#include "common/app/LatestVersionChecker.h"
#include "common/core/DocBase.h"
#include "common/ui/views/ViewBase.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

#include <functional>
#include <memory>

namespace cmn
{
class LobbyViewBase;

/** The content component of the application's main window. It hosts the pages of the user
    interface (the preferences lobby, the welcome page and the editor page) and switches between
    them with a horizontal slide; it is the first application command target below the window,
    the renderer the OpenGL context is attached with, and it owns the update checker.

    The lobby slides in from the left and out to the left; an editor page slides in from the right
    and out to the right. An incoming page slides over the current one; a page that is left slides
    away and uncovers the page below, which is already in place.

    Abstract: the product supplies the pages, the command table and the update address. Message
    thread only; the steps it posts hold a weak reference and do nothing once it has gone. */
class ClientWndBase : public juce::Component,
                      public juce::ChangeListener,
                      public juce::ApplicationCommandTarget,
                      public juce::OpenGLRenderer,
                      public LatestVersionChecker::Listener
{
public:
    /** Page kinds of showView. */
    static constexpr int lobbyKind = 2;
    static constexpr int welcomeKind = 3;
    static constexpr int editorKind = 4;

    /** Page states: a switch is being set up, a page slides, or the kind of the current page. */
    static constexpr int settingUpState = 0;
    static constexpr int slidingState = 1;

    static constexpr int slideDurationMs = 300;
    static constexpr int defaultWidth = 1366;
    static constexpr int defaultHeight = 768;

    /** isMainClient: this client is the application's main client (registers itself with the
        service object, owns the main menu and the rendering engine). */
    explicit ClientWndBase (bool isMainClient = true);
    ~ClientWndBase() override;

    //==============================================================================
    /** Makes the client opaque, creates the update checker, registers the main client with the
        service object, sizes the client 1366 x 768 and listens to the page animator. The product
        calls the base first and builds the window only when this returned true. */
    virtual bool initialise();

    /** Told by a background update check (reportResult false): offers a newer version when the
        check found one, and says nothing otherwise. */
    void latestVersionCheckFinished (LatestVersionChecker& checker) override;

    /** Asks the application to quit once the lobby has slid away (the lobby's quit page). */
    virtual void handleLobbyExitCmd();

    /** Runs the pending action once (the field is empty afterwards). */
    virtual void runPendingAction();

    /** Opens the documents named on a command line; the base opens nothing. */
    virtual bool openCommandLine (const juce::String& commandLine);

    /** The address of the update-info document; read only when a check runs, on the message
        thread for a user's check and on the checker thread for a background check. Products
        stop the checker (stopUpdateChecker) first thing in their destructor. [any] */
    virtual juce::String getUpdateCheckUrl() = 0;

    virtual std::shared_ptr<ViewBase> createLobbyView() = 0;
    virtual std::shared_ptr<ViewBase> createWelcomeView() = 0;
    virtual std::shared_ptr<ViewBase> createEditorView (std::shared_ptr<DocBase> document) = 0;

    /** Told when the document of the editor page has changed (empty without editor page). */
    virtual void setDocument (std::shared_ptr<DocBase> document) = 0;

    /** Told after every switch that changed the current page. */
    virtual void currentViewChanged (std::shared_ptr<ViewBase> page) = 0;

    /** Posted once per client, after the first editor page became current. */
    virtual void handleFirstTimeEditorShowing() {}

    /** The editor page's document, or empty when there is no editor page. */
    virtual std::shared_ptr<DocBase> getDocument() const;

    //==============================================================================
    /** Switches to the page of the kind (lobbyKind, welcomeKind or editorKind). document is the
        editor page's document; page and subPage select the lobby's page. A slide that is still
        running is first completed at its destination. While the client is not showing, the
        switch completes at once without a slide. */
    void showView (int kind, std::shared_ptr<DocBase> document = {}, int page = 0, int subPage = 0);

    /** Opens the lobby on a page, later on the message thread; an open lobby just selects it. */
    void showLobbyPage (int page, int subPage);

    /** Completes the running switch. */
    void finishPageAnimation();

    /** Runs one update check and reports its outcome.

        reportResult true (the user's "Check for Updates"): probes the internet (the no-internet
        message when it is out of reach), then, under the wait cursor, starts the check (unless
        one still runs), waits at most 3000 ms for it and evaluates: the update dialog for a newer
        version, else the "up to date" message; nothing when the wait ran out.

        reportResult false (start-up and other automatic checks): starts a check whose probe and
        fetch run on the checker thread and returns at once; its evaluation shows the update
        dialog for a newer version and nothing otherwise. */
    void checkForUpdatesNow (bool reportResult);

    static constexpr int userCheckWaitMs = 3000;
    /** How long the user's check waits: userCheckWaitMs, unless a harness whose build runs
        slower stretches it. */
    virtual int getUserCheckWaitMs() const { return userCheckWaitMs; }

    /** The message texts of the user's check. */
    static juce::String getNoInternetText();
    static juce::String getUpToDateText();

    /** The window of the last update dialog shown, null once it has closed. */
    juce::DialogWindow* getUpdateDialogWindow() const noexcept { return updateDialog.getComponent(); }

    /** Makes the model (or nothing, for null) the menu bar of the main window. */
    void setMainMenuModel (juce::MenuBarModel* model);

    //==============================================================================
    int getPageState() const noexcept { return pageState; }
    const std::shared_ptr<ViewBase>& getCurrentPage() const noexcept { return currentPage; }
    const std::shared_ptr<ViewBase>& getWelcomePage() const noexcept { return welcomePage; }
    const std::shared_ptr<ViewBase>& getEditorPage() const noexcept { return editorPage; }
    const std::shared_ptr<ViewBase>& getLobbyPage() const noexcept { return lobbyPage; }
    const std::shared_ptr<ViewBase>& getPendingPage() const noexcept { return pendingPage; }
    juce::ComponentAnimator& getPageAnimator() noexcept { return pageAnimator; }
    bool isMainClient() const noexcept { return mainClientFlag; }
    const juce::Image& getWindowIcon() const noexcept { return windowIcon; }
    LatestVersionChecker* getUpdateChecker() const noexcept { return updateChecker.get(); }

    //==============================================================================
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void newOpenGLContextCreated() override {}
    void renderOpenGL() override {}
    void openGLContextClosing() override {}

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands (juce::Array<juce::CommandID>&) override {}
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo&) override { return false; }

protected:
    /** The icon the frame window shows; the product sets it in initialise. */
    void setWindowIcon (const juce::Image& icon) { windowIcon = icon; }

    /** Makes the update checker; the base makes one that resolves getUpdateCheckUrl when a
        check runs. */
    virtual std::unique_ptr<LatestVersionChecker> createUpdateChecker();

    /** Stops and deletes the update checker (waiting at most 20000 ms for its thread). */
    void stopUpdateChecker();

private:
    void prepareLobby (LobbyViewBase& lobby, int page, int subPage);
    void moveToFront (juce::Component& page);
    void releaseEditorPage();
    void releaseLobbyPage();
    void ensureWelcomePage();
    void showUpdateDialog();
    bool isLobby (const std::shared_ptr<ViewBase>& page) const noexcept { return page != nullptr && page == lobbyPage; }

    int pageState = settingUpState;
    std::shared_ptr<ViewBase> welcomePage;
    std::shared_ptr<ViewBase> editorPage;
    std::shared_ptr<ViewBase> lobbyPage;
    std::shared_ptr<ViewBase> currentPage;
    std::shared_ptr<ViewBase> pendingPage;
    juce::ComponentAnimator pageAnimator;
    std::function<void()> pendingAction;
    juce::Image windowIcon;
    std::unique_ptr<LatestVersionChecker> updateChecker;
    juce::Component::SafePointer<juce::DialogWindow> updateDialog;
    const bool mainClientFlag;
    bool firstEditorFlag = true;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ClientWndBase)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClientWndBase)
};
} // namespace cmn

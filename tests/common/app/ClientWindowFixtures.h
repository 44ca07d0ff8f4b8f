/*
 * Provides a client whose factories build pages that record what the client does to them. A test
 * sets the client's fields first, asks for a page with showView, and then reads the hook counts,
 * the lists of views and documents and the factory counters. settle and flushMessages run the
 * message loop, which slides and posted steps need in order to finish. The editor's answer, its
 * menu and the lobby's colour are copied into a page when it is made, so later changes to the
 * client's fields do not reach it.
 */
#pragma once

// Small pages and a client for the main-client and frame-window tests: each page counts the
// hooks the client calls on it.
#include "common/app/ClientWndBase.h"
#include "common/app/LobbyPageBase.h"
#include "common/app/LobbyViewBase.h"
#include "common/ui/views/EditorViewBase.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <memory>
#include <vector>

namespace qor::test
{
// Compared as a whole, so HookCounts { 1, 0, 1 } means shown once, no switch started, one
// finished.
struct HookCounts
{
    int shown = 0, starting = 0, finished = 0;
    bool operator== (const HookCounts&) const = default;
};

// Puts the same counters on a chosen view base, so the welcome, editor and lobby pages are checked
// alike. The hook overrides only count and do not call the base versions.
template <typename Base>
class CountingPage : public Base
{
public:
    void viewShown() override { ++hooks.shown; }
    void viewSwitchStarting() override { ++hooks.starting; }
    void viewSwitchFinished() override { ++hooks.finished; }
    juce::MenuBarModel* getMenuBarModel() override { return menu; }

    HookCounts hooks;
    juce::MenuBarModel* menu = nullptr;
};

class FakeWelcome : public CountingPage<cmn::ViewBase>
{
};

class FakeEditor : public CountingPage<cmn::EditorViewBase>
{
public:
    explicit FakeEditor (std::shared_ptr<cmn::DocBase> document)
    {
        setDocument (std::move (document));
    }

    bool canLeaveDocument (bool flag) override
    {
        leaveQueries.push_back (flag);
        return mayLeave;
    }
    void lobbyVisibilityChanged (bool shown) override { lobbyVisibility.push_back (shown); }

    bool mayLeave = true;
    std::vector<bool> leaveQueries;
    std::vector<bool> lobbyVisibility;
};

class FakeLobby : public CountingPage<cmn::LobbyViewBase>
{
public:
    static constexpr int generalPage = 1;
    static constexpr int audioPage = 2;

    void createPages (int, cmn::ClientWndBase& client) override
    {
        owner = &client;
        pages.add (new cmn::LobbyPageBase ("General", this, generalPage));
        pages.add (new cmn::LobbyPageBase ("Audio", this, audioPage));
        addExitPage();
    }

    // As the product's lobby does: back to the editor page when there is one, else the welcome page.
    void backButtonPressed() override
    {
        ++backPresses;
        // A press while another page is current, or before createPages has set the owner, is
        // counted but switches nothing.
        if (owner == nullptr || owner->getCurrentPage().get() != this)
            return;
        if (owner->getEditorPage() != nullptr)
            owner->showView (cmn::ClientWndBase::editorKind, owner->getDocument());
        else
            owner->showView (cmn::ClientWndBase::welcomeKind);
    }

    juce::Colour getBackButtonColour() const override { return backColour; }

    cmn::ClientWndBase* owner = nullptr;
    int backPresses = 0;
    juce::Colour backColour = juce::Colours::transparentWhite;
};

class FakeClient : public cmn::ClientWndBase
{
public:
    using cmn::ClientWndBase::ClientWndBase;
    // The checker thread calls getUpdateCheckUrl, which uses addressLock and updateAddress, so it
    // must be stopped before these members are destroyed.
    ~FakeClient() override { stopUpdateChecker(); }

    juce::String getUpdateCheckUrl() override
    {
        ++addressRequests;
        const std::lock_guard<std::mutex> guard (addressLock);
        return updateAddress;
    }

    void setUpdateAddress (const juce::String& address)
    {
        const std::lock_guard<std::mutex> guard (addressLock);
        updateAddress = address;
    }

    std::shared_ptr<cmn::ViewBase> createLobbyView() override
    {
        ++lobbiesMade;
        auto lobby = std::make_shared<FakeLobby>();
        lobby->backColour = lobbyBackColour;
        // Held weakly, so a test can see when the client has let the lobby go.
        lastLobby = lobby;
        return lobby;
    }

    std::shared_ptr<cmn::ViewBase> createWelcomeView() override { return std::make_shared<FakeWelcome>(); }

    std::shared_ptr<cmn::ViewBase> createEditorView (std::shared_ptr<cmn::DocBase> document) override
    {
        if (! makeEditors)
            return {};
        auto editor = std::make_shared<FakeEditor> (std::move (document));
        editor->mayLeave = editorsMayLeave;
        editor->menu = editorMenu;
        return editor;
    }

    void setDocument (std::shared_ptr<cmn::DocBase> document) override { documents.push_back (document.get()); }
    void currentViewChanged (std::shared_ptr<cmn::ViewBase> page) override
    {
        views.push_back (page.get());
        if (onViewChanged)
            onViewChanged (page.get());
    }
    void handleFirstTimeEditorShowing() override
    {
        ++firstEditorCalls;
        ++firstEditorCallsOfAllClients;
    }

    int getUserCheckWaitMs() const override { return userCheckWait; }

    FakeWelcome* welcome() const { return dynamic_cast<FakeWelcome*> (getWelcomePage().get()); }
    FakeEditor* editor() const { return dynamic_cast<FakeEditor*> (getEditorPage().get()); }
    FakeLobby* lobby() const { return dynamic_cast<FakeLobby*> (getLobbyPage().get()); }

    /** Runs the message loop until no page slides. */
    bool settle()
    {
        // The state and the animator are both asked, since a page counts as settled only when the
        // switch is complete and nothing moves any more.
        return pumpMessagesUntil ([this] { return getPageState() != slidingState && ! getPageAnimator().isAnimating(); });
    }

    // When false, createEditorView returns an empty pointer, like a factory that fails to make a
    // page.
    bool makeEditors = true;
    bool editorsMayLeave = true;
    juce::MenuBarModel* editorMenu = nullptr;
    juce::Colour lobbyBackColour = juce::Colours::transparentWhite;
    /** The user's check's wait: the product's, which a test that waits for the answer scales. */
    int userCheckWait = userCheckWaitMs;
    int lobbiesMade = 0;
    std::atomic<int> addressRequests { 0 }; // also asked on the checker thread
    std::mutex addressLock;
    juce::String updateAddress { "http://127.0.0.1:1/vantrel_dvo.json" }; // a closed loopback port
    int firstEditorCalls = 0;
    // Static, so it can still be read after the client is destroyed; a test compares it with its
    // earlier value.
    static inline int firstEditorCallsOfAllClients = 0;
    /** Called with each page that became current, before the steps it posts run. */
    std::function<void (cmn::ViewBase*)> onViewChanged;
    std::weak_ptr<FakeLobby> lastLobby;
    std::vector<cmn::DocBase*> documents; // raw: the record must not keep a document alive
    // Raw pointers, used for comparing addresses only.
    std::vector<cmn::ViewBase*> views;
};

/** Delivers everything posted so far. */
inline void flushMessages()
{
    bool done = false;
    // Posted messages run in order, so once this one has set the flag, those posted before it have
    // run too.
    juce::MessageManager::callAsync ([&done] { done = true; });
    pumpMessagesUntil ([&done] { return done; });
}
} // namespace qor::test

/*
 * Checks what pages guarantee from construction on: they are opaque, can hand out shared pointers
 * to themselves when a shared_ptr owns them, and, for editors, hold a document. Small page types
 * derived from the base classes make this testable, with EditorPage opening setDocument to the
 * tests. Change messages arrive asynchronously, so a test must run the message loop before it
 * counts them.
 */
#include "common/ui/views/EditorViewBase.h"
#include "common/ui/views/WelcomeViewBase.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
struct PlainPage : cmn::ViewBase
{
};

struct EditorPage : cmn::EditorViewBase
{
    bool canLeaveDocument (bool) override { return true; }
    void lobbyVisibilityChanged (bool shown) override { lobbyShown = shown; }
    void edit (std::shared_ptr<cmn::DocBase> doc) { setDocument (std::move (doc)); }
    bool lobbyShown = false;
};

struct CountingListener : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++calls; }
    int calls = 0;
};

// Messages run in the order they were posted, so once this one has set done, those posted earlier
// have run too.
void deliverPending()
{
    bool done = false;
    juce::MessageManager::callAsync ([&done] { done = true; });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&done] { return done; }));
}
} // namespace

TEST (ViewBase, PagesAreOpaqueAndHandOutSharedSelvesOnlyWhenShared)
{
    auto page = std::make_shared<PlainPage>();
    EXPECT_TRUE (page->isOpaque());
    EXPECT_EQ (page->shared_from_this(), page);
    EXPECT_EQ (page->getMenuBarModel(), nullptr);
    page->viewShown(); // the default hooks do nothing
    page->viewSwitchStarting();
    page->viewSwitchFinished();
    // The pointer from shared_from_this was a temporary and the hooks kept no copy, so page is the
    // sole owner again.
    EXPECT_EQ (page.use_count(), 1);

    PlainPage unowned;
    EXPECT_THROW ((void) unowned.shared_from_this(), std::bad_weak_ptr);
    EditorPage unownedEditor;
    EXPECT_THROW ((void) unownedEditor.shared_from_this(), std::bad_weak_ptr);
}

TEST (EditorViewBase, StartsWithItsOwnSharedDocument)
{
    auto page = std::make_shared<EditorPage>();
    EXPECT_TRUE (page->isOpaque());

    const auto doc = page->getDocument();
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->shared_from_this(), doc) << "made with make_shared";
    EXPECT_FALSE (doc->isModified());
    EXPECT_NE (std::make_shared<EditorPage>()->getDocument(), doc) << "each page its own document";

    // The page listens to its document the way editor pages do, through its change listener.
    CountingListener listener;
    page->addChangeListener (&listener);
    page->sendChangeMessage();
    deliverPending();
    EXPECT_EQ (listener.calls, 1);
    page->removeChangeListener (&listener);

    auto edited = std::make_shared<cmn::DocBase>();
    page->edit (edited);
    EXPECT_EQ (page->getDocument(), edited);
    // A null document is ignored and the previous one stays, so callers of getDocument need no
    // null check after this.
    page->edit (nullptr);
    EXPECT_EQ (page->getDocument(), edited) << "a page always has a document";

    // The weak pointer does not keep the document alive. With the test's own reference dropped
    // first, the page holds the last one, and its destruction must free the document.
    std::weak_ptr<cmn::DocBase> released = edited;
    edited.reset();
    page.reset();
    EXPECT_TRUE (released.expired()) << "the page released its document";
}

TEST (WelcomeViewBase, StartsItsCheckAtConstruction)
{
    struct Page : cmn::WelcomeViewBase
    {
    };
    auto page = std::make_shared<Page>();
    EXPECT_TRUE (page->isOpaque());
    EXPECT_TRUE (page->isTimerRunning());
    EXPECT_EQ (page->getTimerInterval(), cmn::WelcomeViewBase::checkIntervalMs);
}

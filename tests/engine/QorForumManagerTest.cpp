/*
 * Tests who owns the forum manager and how opening or closing a device reaches the open form. Both
 * tests hook into process-wide setters, one for network requests and one for form handling. Each
 * hook points at objects local to its test, so it is reset before they go.
 */
#include "engine/QorForumManager.h"
#include "engine/device/QorDeviceManager.h"
#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

namespace
{
/** Counts every request this application's network code asks for. */
struct CountedRequests
{
    CountedRequests()
    {
        // The observer captures this, so it must be removed before the object dies, which the
        // destructor does.
        cmn::NetworkProbes::setRequestObserver ([this] (const juce::URL&) { ++count; });
    }
    ~CountedRequests() { cmn::NetworkProbes::setRequestObserver (nullptr); }

    std::atomic<int> count { 0 };
};

TEST (QorForumManagerOwnership, TheDeviceManagerMakesAndReleasesItsForumManagerWithoutNetworkAccess)
{
    const qor::test::ScopedLoopbackNetwork network;
    const CountedRequests requests;
    // A weak_ptr adds no owner: it expires when the scope below ends, unless something besides the
    // device manager still holds the forum manager.
    std::weak_ptr<qor::QorForumManager> kept;
    {
        auto manager = std::make_shared<qor::QorDeviceManager>();
        ASSERT_NE (manager->getForumManager(), nullptr);
        kept = manager->getForumManager();
        juce::WeakReference<cmn::ForumManager> view (manager->getForumManager().get());
        EXPECT_NE (view.get(), nullptr);
        EXPECT_FALSE (manager->getForumManager()->isLoggedIn());
    }
    EXPECT_TRUE (kept.expired()) << "the device manager owns the forum manager alone";
    EXPECT_EQ (requests.count, 0);
}

TEST (QorForumManagerOwnership, OpeningAndClosingTheDeviceClosesTheOpenForm)
{
    int closes = 0;
    cmn::ForumManager::FormPresenter presenter;
    presenter.closeForm = [&closes] (cmn::ForumManager&) { ++closes; };
    cmn::ForumManager::setFormPresenter (presenter);

    auto manager = std::make_shared<qor::QorDeviceManager>();
    manager->openDeviceNow();
    // Opening closes a form too, so the count is 1 here and 2 after closeDevice().
    EXPECT_EQ (closes, 1);
    manager->closeDevice();
    EXPECT_EQ (closes, 2);
    cmn::ForumManager::setFormPresenter ({});

    // Without a presenter the form operations succeed and show nothing.
    EXPECT_TRUE (manager->getForumManager()->showReportForm (4, "title").wasOk());
    EXPECT_TRUE (manager->getForumManager()->showShareForm ("t", "text", "https://example.com").wasOk());
}
} // namespace

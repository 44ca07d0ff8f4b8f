/*
 * Drives a threads table viewer against a fake forum served over loopback HTTP and checks its
 * rows, page bar, sorting, stored column layout, painting and shutdown. A recording subclass
 * decides on a worker thread which threads become rows, and notes the reset and finish hooks on
 * the message thread. The fixture serves 45 threads, which the viewer pages by 20, and tests pump
 * the message loop until the count of finished passes reaches the number they expect. That count
 * runs from the viewer's construction, so a test that loads again must wait for a higher total.
 * Requests seen by the server show which pages were really fetched.
 */
#include "online/ui/ThreadsTableViewer.h"

#include "common/app/AppBase.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <atomic>
#include <set>

namespace
{
using qor::test::FakeForum;
using qor::test::LoopbackHttpServer;

// Column ids in display order, not positions. Tests address columns by these ids, for example 14
// for "Name" and 6 for "Last Comment Date", which is the default sort.
const std::vector<int> presetTableColumns { 2, 14, 16, 12, 10, 6, 4 };
const juce::String layoutPrefix = "qor.test.threads.";

/** A viewer whose checks accept the chosen thread ids and record the hooks in order. */
class RecordingViewer : public cmn::ThreadsTableViewer
{
public:
    // The fixed arguments make the forum id 27, which is sent as "forum_id", and the page size 20.
    // Expected page counts and row ids in the tests depend on that 20.
    RecordingViewer (juce::WeakReference<cmn::ForumManager> manager, std::set<int> acceptedIds,
                     std::vector<int> columns = presetTableColumns)
        : cmn::ThreadsTableViewer (std::move (manager), layoutPrefix, 27, 20, std::move (columns)), accepted (std::move (acceptedIds))
    {
    }

    // The worker calls validateItem(), which reads members of this class. It has to be stopped
    // here, before those members are destroyed and the base destructor runs.
    ~RecordingViewer() override { validateThread.stop(); }

    void resetValidation() override
    {
        events.push_back ("reset");
        log->push_back ("reset");
    }

    // The row count goes into the event text, so "finished 5" also shows that the accepted rows
    // were already in the table when the hook ran. A pass that is stopped early does not reach
    // this hook and is not counted.
    void validationFinished() override
    {
        events.push_back ("finished " + juce::String ((int) getVisibleRows().size()));
        log->push_back (events.back());
        ++finishedPasses;
    }

    // Runs on the validation worker. The accepted set is filled at construction and not changed by
    // the tests afterwards, so it is read without a lock; the two flags that change while the
    // worker runs are atomic.
    bool validateItem (const std::shared_ptr<cmn::ForumThread>& thread, juce::Thread& worker) override
    {
        if (waitInDownload)
        {
            // front() needs a non-empty list, so this mode relies on the fake threads carrying an
            // attachment in their first post.
            auto attachment = thread->getFirstPost()->attachments.front();
            // Set before the blocking call, so a test that sees the flag knows the worker is at
            // the download or about to enter it.
            enteredDownload = true;
            (void) forumManager->getAttachmentData (&worker, attachment);
            return false;
        }
        return accepted.count (thread->threadId) > 0;
    }

    /** The thread ids of the rows, in row order. */
    std::vector<int> rowThreadIds() const
    {
        std::vector<int> ids;
        // Visible rows are indices into the current node's thread list, not thread ids. With no
        // rows the node is not touched, so an empty result needs no loaded page.
        for (int index : getVisibleRows())
            ids.push_back (getCurrentNode()->threads[(size_t) index]->threadId);
        return ids;
    }

    std::set<int> accepted;
    // Written by the hooks without a lock and read directly by the tests, which works because both
    // happen on the message thread.
    std::vector<juce::String> events; // message thread only
    int finishedPasses = 0;
    // Holds the same entries as events. A test can keep its own reference and still look for late
    // hook calls after the viewer is gone.
    std::shared_ptr<std::vector<juce::String>> log = std::make_shared<std::vector<juce::String>>(); // outlives the viewer
    std::atomic<bool> waitInDownload { false }, enteredDownload { false };
};

class ThreadsTableViewerTest : public qor::test::ForumTestBase
{
protected:
    // The application object comes first and the threads are in place before the manager exists.
    // Ids 1 to 45 in pages of 20 give 1-20, 21-40 and 41-45.
    void SetUp() override
    {
        app = qor::test::TestApp::create();
        std::vector<juce::var> threads;
        for (int id = 1; id <= 45; ++id)
            threads.push_back (FakeForum::makeThread (id, 100 + id));
        forum.setThreads (threads);
        manager = std::make_unique<cmn::ForumManager> (qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder(), 6000));
    }

    // Reverse of the set-up order: the manager goes while the application object still exists, and
    // the base fixture is torn down last.
    void TearDown() override
    {
        manager.reset();
        app.reset();
        ForumTestBase::TearDown();
    }

    // The weak reference turns null once the fixture resets the manager, so a viewer does not keep
    // it alive.
    juce::WeakReference<cmn::ForumManager> weakManager() { return manager.get(); }

    // The passes argument is a total since construction, not a number of further passes. After the
    // first load, waiting for one more page means passing 2; leaving it at 1 would return at once.
    static bool passFinished (RecordingViewer& viewer, int passes = 1)
    {
        return qor::test::pumpMessagesUntil ([&] { return viewer.finishedPasses >= passes; }, 15000);
    }

    // Lists pages in the order the server received them, including a request whose reply is still
    // held back. Repeats are kept, so a reload shows as a second "2".
    std::vector<std::string> requestedPages()
    {
        std::vector<std::string> pages;
        for (auto& request : forum.getServer().requestsWithAction ("get_threads"))
            pages.push_back (request.field ("start_page"));
        return pages;
    }

    std::unique_ptr<qor::test::TestApp> app;
    std::unique_ptr<cmn::ForumManager> manager;
};

TEST (ThreadsTableSortCodes, TheColumnAndDirectionGiveTheCode)
{
    // An id in range gives the id plus one when sorting forwards: 14 becomes 15 forwards and stays
    // 14 backwards. The ids 18, 40 and -3 lie outside the range and give 18 whatever the
    // direction.
    struct Case { int column; bool forwards; int code; };
    for (auto c : { Case { 14, true, 15 }, Case { 14, false, 14 }, Case { 4, true, 5 }, Case { 16, true, 17 },
                    Case { 0, false, 0 }, Case { 0, true, 1 }, Case { 18, true, 18 }, Case { 40, false, 18 }, Case { -3, true, 18 } })
        EXPECT_EQ (cmn::ThreadsTableViewer::sortCodeFor (c.column, c.forwards), c.code) << c.column << " " << c.forwards;
    // The doubled dot is part of the expected key: the prefix ends in one and the suffix starts
    // with another. Changing either would make layouts already stored under this key unreachable.
    EXPECT_EQ (cmn::ThreadsTableViewer::getLayoutKey ("qor.presets."), "qor.presets..online.state");
}

TEST (ThreadsTableCells, TextsOfTheKnownColumns)
{
    cmn::ForumThread thread;
    cmn::ForumPost post;
    post.threadTitle = "Crunch";
    post.posterUserName = "someone";
    // Months in juce::Time count from 0, so 2 is March, as the expected "5 Mar 2021" shows.
    const auto date = juce::Time (2021, 2, 5, 12, 0).toMilliseconds();
    post.updateTime = date;
    post.threadUpdateTime = date;
    using V = cmn::ThreadsTableViewer;
    // An id of 0 is printed, while zero comments and zero likes leave their cells blank.
    EXPECT_EQ (V::getCellText (thread, post, V::idColumn), "0");
    EXPECT_EQ (V::getCellText (thread, post, V::commentsColumn), "");
    EXPECT_EQ (V::getCellText (thread, post, V::likesColumn), "");
    EXPECT_EQ (V::getCellText (thread, post, V::modificationDateColumn), "5 Mar 2021");
    EXPECT_EQ (V::getCellText (thread, post, V::lastCommentDateColumn), "5 Mar 2021");
    EXPECT_EQ (V::getCellText (thread, post, V::nameColumn), "Crunch");
    EXPECT_EQ (V::getCellText (thread, post, V::authorColumn), "someone");
    // An id that belongs to no known column gives empty text.
    EXPECT_EQ (V::getCellText (thread, post, 3), "");
    thread.postCount = 4;
    post.likeCount = 2;
    post.postId = -12;
    EXPECT_EQ (V::getCellText (thread, post, V::commentsColumn), "4");
    EXPECT_EQ (V::getCellText (thread, post, V::likesColumn), "2");
    EXPECT_EQ (V::getCellText (thread, post, V::idColumn), "-12");
}

TEST_F (ThreadsTableViewerTest, AcceptedThreadsBecomeRowsInPageOrderBeforeOneFinish)
{
    // Id 21 is accepted too but sits on page 2, so it must be missing from the five rows of page
    // 1.
    RecordingViewer viewer (weakManager(), { 3, 4, 9, 15, 20, 21 });
    viewer.setSize (800, 400);
    ASSERT_TRUE (passFinished (viewer));
    EXPECT_EQ (viewer.rowThreadIds(), (std::vector<int> { 3, 4, 9, 15, 20 }));
    EXPECT_EQ (viewer.events, (std::vector<juce::String> { "reset", "finished 5" }));
    EXPECT_EQ (viewer.getTable().getNumRows(), 5);
    EXPECT_EQ (requestedPages(), (std::vector<std::string> { "1" }));
    EXPECT_EQ (forum.getServer().requestsWithAction ("get_threads").front().field ("forum_id"), "27");

    // The columns: seven, "ID" not sortable, sorted by "Last Comment Date" forwards.
    auto& header = viewer.getTable().getHeader();
    EXPECT_EQ (header.getNumColumns (false), 7);
    EXPECT_EQ (header.getColumnName (14), "Name");
    EXPECT_EQ (header.getSortColumnId(), 6);
    EXPECT_TRUE (header.isSortedForwards());
    // The sort order follows from the header state above: column 6 forwards gives 6 + 1 = 7.
    EXPECT_EQ (viewer.getSortOrder(), 7);
}

TEST_F (ThreadsTableViewerTest, ThePageBarShowsOneButtonPerPageAndAPageClickLoadsIt)
{
    // Both ids are on page 2, so the first pass ends with no rows and the rows seen after the
    // click can come only from the new page.
    RecordingViewer viewer (weakManager(), { 22, 30 });
    viewer.setSize (800, 400);
    ASSERT_TRUE (passFinished (viewer));
    // 45 threads at 20 per page need three pages. Button indices start at 0, so button 1 stands
    // for page 2.
    ASSERT_EQ (viewer.getNumPageButtons(), 3);
    EXPECT_TRUE (viewer.getPageButton (0)->getToggleState());
    EXPECT_EQ (viewer.getPageButton (1)->getTooltip(), "Page 2");
    EXPECT_TRUE (viewer.getPagesLabel().isVisible());
    EXPECT_FALSE (viewer.getPrevPagesButton().isVisible());

    viewer.buttonClicked (viewer.getPageButton (1));
    ASSERT_TRUE (passFinished (viewer, 2));
    EXPECT_EQ (viewer.getCurrentPage(), 2);
    EXPECT_EQ (viewer.rowThreadIds(), (std::vector<int> { 22, 30 }));
    EXPECT_TRUE (viewer.getPageButton (1)->getToggleState());
    EXPECT_EQ (viewer.events.back(), "finished 2");

    // Refresh reloads the current page, not page 1.
    viewer.buttonClicked (&viewer.getRefreshButton());
    ASSERT_TRUE (passFinished (viewer, 3));
    EXPECT_EQ (requestedPages(), (std::vector<std::string> { "1", "2", "2" }));
}

TEST_F (ThreadsTableViewerTest, SortingByNameReloadsPageOneAndShowsAHiddenColumn)
{
    RecordingViewer viewer (weakManager(), {});
    viewer.setSize (800, 400);
    ASSERT_TRUE (passFinished (viewer));
    // Leaves page 1 first; otherwise the return to page 1 caused by sorting could not be told from
    // staying there.
    viewer.gotoPageAsync (3);
    ASSERT_TRUE (passFinished (viewer, 2));

    // Hides the column that is about to become the sort column, so that its return can be checked.
    viewer.getTable().getHeader().setColumnVisible (14, false);
    viewer.sortOrderChanged (14, true);
    ASSERT_TRUE (passFinished (viewer, 3));
    EXPECT_EQ (viewer.getSortOrder(), 15);
    EXPECT_TRUE (viewer.getTable().getHeader().isColumnVisible (14));
    EXPECT_EQ (forum.getServer().requestsWithAction ("get_threads").back().field ("start_page"), "1");

    viewer.sortOrderChanged (14, false);
    ASSERT_TRUE (passFinished (viewer, 4));
    EXPECT_EQ (viewer.getSortOrder(), 14);
    // One request each for the first load, page 3 and the two sort changes: a sort change must not
    // fetch twice.
    EXPECT_EQ (requestedPages().size(), 4u);
}

TEST_F (ThreadsTableViewerTest, TheColumnLayoutIsStoredOnceChangedAndRestoredWithNameVisible)
{
    auto* settings = app->getSettings();
    const auto key = cmn::ThreadsTableViewer::getLayoutKey (layoutPrefix);
    {
        // The inner scope matters: the layout is looked up after the viewer has been destroyed.
        RecordingViewer viewer (weakManager(), {});
        ASSERT_TRUE (passFinished (viewer));
    }
    EXPECT_FALSE (settings->containsKey (key)) << "closing without a change stores nothing";

    juce::String stored;
    {
        RecordingViewer viewer (weakManager(), {});
        ASSERT_TRUE (passFinished (viewer));
        auto& header = viewer.getTable().getHeader();
        header.setColumnWidth (16, header.getColumnWidth (16) + 10);
        header.setColumnVisible (14, false);
        header.setSortColumnId (10, false);
        // The header reports changes asynchronously, so messages are pumped for 50 ms before the
        // viewer closes. The predicate stays false to use the whole time.
        qor::test::pumpMessagesUntil ([&] { return false; }, 50);
        stored = header.toString();
    }
    EXPECT_EQ (settings->getValue (key), stored);

    // The stored layout hides column 14 and sorts by 10 backwards. The new viewer must show column
    // 14 again and go back to its default sort, 6 forwards.
    RecordingViewer restored (weakManager(), {});
    auto& header = restored.getTable().getHeader();
    EXPECT_TRUE (header.isColumnVisible (14));
    EXPECT_EQ (header.getSortColumnId(), 6);
    EXPECT_TRUE (header.isSortedForwards());
    EXPECT_EQ (restored.getSortOrder(), 7);

    // A layout with another number of columns gives the default columns.
    settings->setValue (key, stored);
    // The stored layout has seven columns and this viewer three, so the count stays 3 and column
    // 14 is visible although the layout hides it.
    RecordingViewer fewer (weakManager(), {}, { 2, 14, 16 });
    EXPECT_EQ (fewer.getTable().getHeader().getNumColumns (false), 3);
    EXPECT_TRUE (fewer.getTable().getHeader().isColumnVisible (14));
}

TEST_F (ThreadsTableViewerTest, WithoutAForumManagerNothingIsRequested)
{
    RecordingViewer viewer (nullptr, { 1 });
    viewer.setSize (800, 400);
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed 200
    // ms to give an unwanted request time to show up.
    qor::test::pumpMessagesUntil ([&] { return false; }, 200);
    EXPECT_TRUE (requestedPages().empty());
    EXPECT_EQ (viewer.getCurrentNode(), nullptr);
    EXPECT_EQ (viewer.getNumPageButtons(), 0);
    EXPECT_FALSE (viewer.getPagesLabel().isVisible());
    EXPECT_TRUE (viewer.getRefreshButton().isVisible());
}

TEST_F (ThreadsTableViewerTest, AFailedRequestStillEndsThePassWithAFinish)
{
    // Set before the viewer is built, because its first load starts without being asked for.
    forum.getServer().setActionReply ("get_threads", LoopbackHttpServer::Reply (500, "broken"));
    RecordingViewer viewer (weakManager(), { 1 });
    ASSERT_TRUE (passFinished (viewer));
    EXPECT_EQ (viewer.events, (std::vector<juce::String> { "reset", "finished 0" }));
    EXPECT_EQ (viewer.getNumPageButtons(), 0);
}

TEST_F (ThreadsTableViewerTest, PagesAskedForDuringALoadAreCoalescedIntoTheNewest)
{
    RecordingViewer viewer (weakManager(), {});
    viewer.setSize (800, 400);
    ASSERT_TRUE (passFinished (viewer));

    // Pages 3 and 4 are asked for while page 2's request is held, from calls that run inside the
    // load's own message loop, as clicks on page buttons would.
    forum.getServer().setActionReply ("get_threads", LoopbackHttpServer::Reply (200, {}, true));
    viewer.gotoPageAsync (2);
    // Queued now and run once the pump below dispatches messages. The lambdas capture locals by
    // reference, so they have to run before this test body ends.
    juce::MessageManager::callAsync ([&] {
        // Blocks the message thread for up to 1000 × 10 ms until the server has page 2's request.
        // Asking for the later pages sooner could replace page 2 before it was sent.
        for (int i = 0; i < 1000 && requestedPages().size() < 2; ++i)
            juce::Thread::sleep (10); // the load's request runs on its own thread
        viewer.gotoPageAsync (3);
        viewer.gotoPageAsync (4);
        // Posted rather than called directly, so messages already queued by the two page calls are
        // handled while page 2 is still held.
        juce::MessageManager::callAsync ([&] {
            // The held reply is cleared before the release; otherwise page 4's request would be
            // held as well.
            forum.getServer().clearActionReply ("get_threads");
            forum.getServer().release();
        });
    });
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return requestedPages().size() >= 3 && viewer.getCurrentNode()->page == 4; }, 15000));
    EXPECT_EQ (viewer.getCurrentPage(), 4);
    EXPECT_EQ (requestedPages(), (std::vector<std::string> { "1", "2", "4" }));
}

TEST_F (ThreadsTableViewerTest, StoppingAWorkerInsideAHangingDownloadReturnsPromptly)
{
    forum.getServer().setActionReply ("attachment_data", LoopbackHttpServer::Reply (200, {}, true));
    auto viewer = std::make_unique<RecordingViewer> (weakManager(), std::set<int> {});
    viewer->waitInDownload = true;
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return viewer->enteredDownload.load(); }, 15000));

    // A page change stops the pass without its finish step.
    viewer->enteredDownload = false;
    auto started = juce::Time::getMillisecondCounter();
    viewer->gotoPageAsync (2);
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return viewer->enteredDownload.load(); }, 15000));
    // Below the connection time-out: the stop cancelled the download.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    EXPECT_EQ (viewer->finishedPasses, 0);
    EXPECT_EQ (viewer->events, (std::vector<juce::String> { "reset", "reset" }));

    started = juce::Time::getMillisecondCounter();
    // The second download is still held here, so the destructor has to end it by stopping the
    // worker.
    viewer.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    // Comes after both timed steps, so a released reply cannot be what ended either download.
    forum.getServer().release();
}
} // namespace

namespace
{
// Counts deliveries, not selections: several change messages sent before the loop runs are merged
// into one callback.
class ChangeCounter : public juce::ChangeListener
{
public:
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

TEST_F (ThreadsTableViewerTest, ABurstOfSelectionChangesGivesOneChangeMessage)
{
    RecordingViewer viewer (weakManager(), { 1, 2, 3, 4 });
    viewer.setSize (800, 400);
    ASSERT_TRUE (passFinished (viewer));
    ChangeCounter counter;
    viewer.addChangeListener (&counter);
    viewer.getTable().selectRow (0);
    viewer.getTable().selectRow (2);
    viewer.getTable().selectRow (3);
    EXPECT_EQ (counter.count, 0) << "delivered asynchronously";
    // Waits for a second callback that should not come, so a passing run uses the full 300 ms.
    qor::test::pumpMessagesUntil ([&] { return counter.count > 1; }, 300);
    EXPECT_EQ (counter.count, 1);
    // The counter is declared after the viewer and is destroyed first, so it has to be removed
    // before the scope ends.
    viewer.removeChangeListener (&counter);
}

TEST_F (ThreadsTableViewerTest, OddRowsAreTintedAndTheSelectedRowFilled)
{
    cmn::BaseLookAndFeel lf;
    RecordingViewer viewer (weakManager(), { 1 });
    viewer.setLookAndFeel (&lf);
    // Fills the image before painting, so a row that draws no background leaves exactly this
    // colour at the sampled centre pixel.
    const auto sentinel = juce::Colour (0xff123456);
    const auto paintedColour = [&] (int row, bool selected) {
        juce::Image image (juce::Image::ARGB, 20, 10, true);
        juce::Graphics g (image);
        g.fillAll (sentinel);
        viewer.paintRowBackground (g, row, 20, 10, selected);
        return image.getPixelAt (10, 5);
    };
    EXPECT_EQ (paintedColour (0, false), sentinel);
    EXPECT_EQ (paintedColour (2, false), sentinel);
    EXPECT_NE (paintedColour (1, false), sentinel);
    EXPECT_EQ (paintedColour (1, false), paintedColour (5, false));
    EXPECT_NE (paintedColour (0, true), sentinel);
    EXPECT_NE (paintedColour (0, true), paintedColour (1, false));
    // The tint lies 3 % of the way from the button colour to the text colour, and row 5 gets the
    // same tint as row 1.
    EXPECT_EQ (paintedColour (1, false), lf.buttonColour.interpolatedWith (lf.textColour, 0.03f));
    // Detached while the look-and-feel is still alive.
    viewer.setLookAndFeel (nullptr);
}

TEST_F (ThreadsTableViewerTest, TheBarKeepsItsWindowAroundTheCurrentPageAndWideningShowsEveryPage)
{
    // 240 threads at 20 per page give 12 pages, too many for the bar at a width of 420. Page 5 is
    // button index 4.
    std::vector<juce::var> threads;
    for (int id = 1; id <= 240; ++id)
        threads.push_back (FakeForum::makeThread (id));
    forum.setThreads (threads);
    RecordingViewer viewer (weakManager(), {});
    viewer.setSize (420, 300);
    ASSERT_TRUE (passFinished (viewer));
    viewer.gotoPageAsync (5);
    ASSERT_TRUE (passFinished (viewer, 2));
    ASSERT_EQ (viewer.getNumPageButtons(), 12);
    EXPECT_TRUE (viewer.getPageButton (4)->isVisible());
    EXPECT_TRUE (viewer.getNextPagesButton().isVisible());
    const int firstAfterLoad = viewer.getFirstVisiblePage();

    // triggerClick() only posts the click, so the loop has to run before the window moves.
    viewer.getNextPagesButton().triggerClick();
    qor::test::pumpMessagesUntil ([&] { return viewer.getFirstVisiblePage() != firstAfterLoad; }, 2000);
    EXPECT_NE (viewer.getFirstVisiblePage(), firstAfterLoad);

    // One pixel wider is enough; setting the same size again would not cause a resize.
    viewer.setSize (421, 300); // a resize puts the window back around the current page
    EXPECT_EQ (viewer.getFirstVisiblePage(), firstAfterLoad);

    viewer.setSize (2000, 300);
    EXPECT_FALSE (viewer.getPrevPagesButton().isVisible());
    EXPECT_FALSE (viewer.getNextPagesButton().isVisible());
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE (viewer.getPageButton (i)->isVisible()) << i;
}

TEST_F (ThreadsTableViewerTest, DestroyingTheViewerWithStepsQueuedLeavesThemDoingNothing)
{
    // Accepts the whole of page 1, so the pass has as many row steps as possible to leave behind.
    std::set<int> all;
    for (int id = 1; id <= 20; ++id)
        all.insert (id);
    auto viewer = std::make_unique<RecordingViewer> (weakManager(), all);
    const auto log = viewer->log;
    // Stops at the first logged hook, the reset, so the viewer is destroyed soon after its pass
    // begins.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! log->empty(); }, 15000));
    viewer.reset();
    // A copy of the contents, taken after destruction; an entry added later by a leftover step
    // would make the two differ.
    const auto logged = *log;
    qor::test::pumpMessagesUntil ([&] { return log->size() > logged.size(); }, 300);
    EXPECT_EQ (*log, logged);
}
} // namespace

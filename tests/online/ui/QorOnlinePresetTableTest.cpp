/*
 * Runs the online preset table against a loopback forum whose threads carry factory presets,
 * pictures or broken files as attachments. The forum's threads and attachments are set before the
 * table is made, because making it already starts the first validation pass. The table's worker
 * then downloads and reads the attachments while the test pumps the message thread until a counted
 * number of passes has ended. Rows, cached presets and the server's record of requests are
 * compared afterwards. The map of expected names links the two sides: it is filled as threads are
 * built and read when a row's preset is checked by its thread id.
 */
#include "online/ui/QorOnlinePresetTable.h"

#include "common/core/ResourceStore.h"
#include "common/ui/lookandfeel/BaseLookAndFeel.h"
#include "engine/QorFileManager.h"
#include "engine/QorPresetContainer.h"
#include "engine/QorPresetManager.h"
#include "engine/device/QorDevice.h"
#include "engine/device/QorDeviceManager.h"
#include "engine/device/QorPresetData.h"
#include "engine/midi/QorMidiCtrlManager.h"
#include "tests/engine/EngineTestSupport.h"
#include "tests/online/forum/ForumFixtures.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <map>

namespace
{
using qor::test::FakeForum;
using qor::test::LoopbackHttpServer;

/** A table that counts its finished passes. */
class CountingPresetTable : public qor::QorOnlinePresetTable
{
public:
    using qor::QorOnlinePresetTable::QorOnlinePresetTable;

    // The count goes up after the base class has ended the pass, so a test that sees the new count
    // also finds what the base class does at the end already done.
    void validationFinished() override
    {
        qor::QorOnlinePresetTable::validationFinished();
        ++finishedPasses;
    }

    /** The thread ids of the rows, in row order. */
    std::vector<int> rowThreadIds() const
    {
        std::vector<int> ids;
        // A visible row is an index into the node's threads and not a thread id, so each one is
        // looked up there. With rows 0 and 2 visible and threads 7, 8 and 9, the result is 7, 9.
        for (int index : getVisibleRows())
            ids.push_back (getCurrentNode()->threads[(size_t) index]->threadId);
        return ids;
    }

    // Counts from the table's construction and is not set back by a page change or a retry, so
    // tests wait for running totals.
    int finishedPasses = 0;
};

/** One attachment of a fixture post. */
struct Attached
{
    // Serves as the attachment id in the thread and as the id in its download address, so content
    // has to be stored in the forum under the same number. Without stored content the entry stands
    // for a file the forum lacks.
    int id;
    juce::String fileName;
    // When false the attachment is written without its "links" object, so the table finds a file
    // name but no address to load it from.
    bool withDataLink = true;
};

// Holds what a table needs around it: the application, an open device and a forum manager that
// talks to the loopback server. Tables are locals of the tests and so are gone before TearDown,
// which matters because they are built from a reference to the device manager and a raw pointer to
// the forum manager.
class QorOnlinePresetTableTest : public qor::test::ForumTestBase
{
protected:
    void SetUp() override
    {
        // The application comes before the device is opened and the forum manager is made, and
        // TearDown drops it after both.
        app = qor::test::TestApp::create();
        deviceManager->openDeviceNow();
        ASSERT_TRUE (deviceManager->isDeviceOpen());
        forumManager = std::make_unique<cmn::ForumManager> (qor::test::makeForumConfig (forum.getApiUrl(), cacheFolder(), 6000));
    }

    // The managers go first, then a short pump delivers messages they left in the queue while the
    // application still exists. Dropping the application before the pump would leave nothing to
    // deliver them in.
    void TearDown() override
    {
        forumManager.reset();
        deviceManager.reset();
        qor::test::pumpMessagesFor (20);
        app.reset();
        ForumTestBase::TearDown();
    }

    std::unique_ptr<CountingPresetTable> makeTable()
    {
        auto table = std::make_unique<CountingPresetTable> (*deviceManager, forumManager.get());
        table->setSize (800, 400);
        return table;
    }

    // The passes argument is the total since the table was made, so a wait for one more pass after
    // the first needs 2. The test is "at least", so a pass that ended before the call counts too.
    // False means that the 20000 ms ran out.
    static bool passFinished (CountingPresetTable& table, int passes = 1)
    {
        return qor::test::pumpMessagesUntil ([&] { return table.finishedPasses >= passes; }, 20000);
    }

    /** The factory container of a cell, written again as a one-record container of the version. */
    static std::string factoryContainer (int cell, int version)
    {
        // Factory resources have consecutive ids, so the cell is simply added to the first one.
        // The stream below reads this block in place, without a copy, so the block has to outlive
        // it.
        juce::MemoryBlock stored;
        EXPECT_TRUE (cmn::loadResource (qor::QorPresetManager::firstFactoryResource + cell, stored));
        juce::MemoryInputStream in (stored, false);
        qor::QorPresetInfoList records;
        qor::QorPresetContainer::ReadResult header;
        EXPECT_TRUE (qor::QorPresetContainer::read (in, records, header, nullptr).wasOk());
        EXPECT_FALSE (records.empty());
        // A factory container may hold more than one record. Keeping just the first makes the name
        // that factoryName reads back the single one in the attachment.
        records.resize (1);
        const auto bytes = qor::QorPresetContainer::compose (records, version, false, {});
        // The length is passed along because the container is binary, and a zero byte would
        // otherwise end the string early.
        return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
    }

    /** The name of the preset the factory container of a cell holds, as the device reads it. */
    juce::String factoryName (int cell) const
    {
        // Goes through the current version's container whatever version the forum serves, so the
        // expected name does not depend on the version written in an attachment.
        const auto bytes = factoryContainer (cell, current());
        juce::MemoryInputStream in (bytes.data(), bytes.size(), false);
        qor::QorPresetInfoList records;
        qor::QorPresetContainer::ReadResult header;
        qor::QorPresetContainer::read (in, records, header, nullptr);
        // The device turns the raw record into a preset, so this needs an installed device. Tests
        // that close the device build their threads first.
        return deviceManager->getDevice()->createPresetData (records.front()->rawData)->name;
    }

    /** Installs a new open device, as the device manager's opening worker does. */
    void reopenDevice()
    {
        auto device = std::make_shared<qor::QorDevice> (deviceManager.get());
        {
            // The open flag is set under the device's own lock, and the inner block ends the lock
            // before the device is handed to the manager.
            const juce::ScopedLock sl (device->deviceLock);
            device->isOpen = true;
        }
        deviceManager->installOpenedDevice (std::move (device));
    }

    static int current() { return qor::QorFileManager::getCurrentVersionNumber(); }

    /** A thread as the forum sends it, its first post holding the attachments in order. */
    juce::var presetThread (int threadId, const std::vector<Attached>& files, int postCount = 1)
    {
        auto thread = FakeForum::makeThread (threadId);
        juce::Array<juce::var> list;
        for (const auto& file : files)
        {
            // The raw object is owned through the reference-counted var it is wrapped in when it
            // joins the list, so nothing here deletes it.
            auto* attachment = new juce::DynamicObject();
            attachment->setProperty ("attachment_id", file.id);
            attachment->setProperty ("filename", file.fileName);
            attachment->setProperty ("post_id", threadId * 10);
            if (file.withDataLink)
            {
                auto* links = new juce::DynamicObject();
                links->setProperty ("data", forum.getBase() + "/forums/attachments/" + juce::String (file.id) + "/data");
                attachment->setProperty ("links", juce::var (links));
            }
            list.add (juce::var (attachment));
        }
        // The var shares its object instead of copying it, so setting the property on the first
        // post changes the thread that is returned.
        thread["first_post"].getDynamicObject()->setProperty ("attachments", list);
        thread.getDynamicObject()->setProperty ("thread_post_count", postCount);
        return thread;
    }

    /** A thread whose one attachment is the factory preset of the cell, of the version. */
    juce::var factoryThread (int threadId, int cell, int version = 0)
    {
        // Thread 5 gets attachment 1005. Attachments that tests number by hand start at 2001, so
        // the two ranges stay apart for the small thread ids in use.
        const int id = 1000 + threadId;
        // Version 0, the default, stands for the current version. A test passes current() + 1 or
        // current() - 1 to get a newer or an older container.
        forum.setAttachment (id, factoryContainer (cell, version != 0 ? version : current()));
        expectedNames[threadId] = factoryName (cell);
        return presetThread (threadId, { { id, "Preset " + juce::String (threadId) + ".vndvo" } });
    }

    /** A thread whose one attachment is a picture. */
    juce::var pictureThread (int threadId)
    {
        const int id = 1000 + threadId;
        // No expected name is recorded, since a picture must not become a row. Should one be
        // listed, its name would be compared with the empty string that the map creates for an
        // unknown id.
        forum.setAttachment (id, forum.getAvatarBytes());
        return presetThread (threadId, { { id, "cabinet.png" } });
    }

    /** Every cached entry up to the table's rows is the preset of that row's thread. */
    ::testing::AssertionResult cacheFollowsRows (CountingPresetTable& table)
    {
        const auto ids = table.rowThreadIds();
        // Having more presets than rows is accepted, because the worker may have cached a preset
        // whose row is not listed yet. A row without a preset is the failure.
        if (table.getNumPresets() < (int) ids.size())
            return ::testing::AssertionFailure() << ids.size() << " rows but " << table.getNumPresets() << " presets";
        for (size_t r = 0; r < ids.size(); ++r)
        {
            const auto entry = table.getRowPreset ((int) r);
            if (entry.preset == nullptr || entry.preset->name != expectedNames[ids[r]])
                return ::testing::AssertionFailure() << "row " << r << " (thread " << ids[r] << ") holds another preset";
        }
        return ::testing::AssertionSuccess();
    }

    std::vector<std::string> requestedPages()
    {
        std::vector<std::string> pages;
        // Pages come in the order the server received the requests and as the text of the form
        // field, so they are compared with strings such as "1" and "2".
        for (auto& request : forum.getServer().requestsWithAction ("get_threads"))
            pages.push_back (request.field ("start_page"));
        return pages;
    }

    std::unique_ptr<qor::test::TestApp> app;
    qor::test::TempSettings settings;
    qor::QorMidiCtrlManager midi;
    // Declared after the settings and the MIDI manager because it is built with pointers to both.
    // Members are destroyed in reverse order, so it is also gone before them.
    std::shared_ptr<qor::QorDeviceManager> deviceManager = std::make_shared<qor::QorDeviceManager> (&settings.get(), &midi);
    std::unique_ptr<cmn::ForumManager> forumManager;
    std::map<int, juce::String> expectedNames;
};

TEST (QorOnlinePresetTableFiles, ThePresetExtensionIsWhatFollowsTheLastDotInAnyCase)
{
    struct Case { const char* name; bool accepted; };
    // A name without a dot counts as a whole, which is why plain "vndvo" is accepted. In
    // "preset.vndvo.zip" the last dot leaves "zip", so the earlier extension does not help.
    for (auto c : { Case { "Crunch.vndvo", true }, Case { "Lead.VNDVO", true }, Case { "a.b.VnDvO", true },
                    Case { "vndvo", true }, Case { ".vndvo", true }, Case { "preset.vndvo.zip", false },
                    Case { "preset.vndvo_Backup", false }, Case { "preset.vnd", false }, Case { "cabinet.png", false },
                    Case { "", false } })
        EXPECT_EQ (qor::QorOnlinePresetTable::hasPresetExtension (c.name), c.accepted) << c.name;
}

TEST_F (QorOnlinePresetTableTest, OnlyThreadsWhoseFirstAttachmentReadsAsAPresetBecomeRowsWithTheirPresets)
{
    const auto valid = factoryContainer (3, current());
    forum.setAttachment (2001, valid.substr (0, 7));                                        // too short to be read
    forum.setAttachment (2002, "This is no preset container, only some text of a post.");   // refused by the reader
    forum.setAttachment (2003, forum.getAvatarBytes());
    forum.setAttachment (2004, valid);
    // The content is a valid preset on purpose. Threads 6 and 9 both point to it, so the only
    // grounds for leaving them out are the file name in one and the absent address in the other.
    forum.setAttachment (2006, valid);

    std::vector<juce::var> threads {
        factoryThread (1, 0),
        presetThread (2, { { 2001, "Short.vndvo" } }),
        presetThread (3, { { 2002, "Text.vndvo" } }),
        presetThread (4, { { 2003, "cabinet.png" }, { 2004, "Second.vndvo" } }), // only the first attachment counts
        factoryThread (5, 1, current() + 1),                                          // from a newer version
        presetThread (6, { { 2006, "Renamed.vndvo.zip" } }),
        presetThread (7, {}),                                                         // nothing attached
        presetThread (8, { { 2008, "Missing.vndvo" } }),                              // the forum has no such file
        presetThread (9, { { 2006, "Unlinked.vndvo", false } }),                     // no data address
        factoryThread (10, 2, current() - 1),                                         // from an older version
    };
    // Named with a dot and the extension in capitals.
    forum.setAttachment (2011, factoryContainer (4, current()));
    // Attachments added by hand do not pass through factoryThread, so the expected name has to be
    // recorded here for cacheFollowsRows to find it.
    expectedNames[11] = factoryName (4);
    threads.push_back (presetThread (11, { { 2011, "Lead.Tone.VNDVO" } }));
    forum.setThreads (threads);

    auto table = makeTable();
    ASSERT_TRUE (passFinished (*table));
    EXPECT_EQ (table->rowThreadIds(), (std::vector<int> { 1, 5, 10, 11 }));
    ASSERT_EQ (table->getNumPresets(), 4);
    EXPECT_TRUE (cacheFollowsRows (*table));
    EXPECT_FALSE (table->getRowPreset (0).newer);
    EXPECT_TRUE (table->getRowPreset (1).newer) << "a newer version's preset is listed and flagged";
    EXPECT_FALSE (table->getRowPreset (2).newer);
    EXPECT_FALSE (table->getRowPreset (3).newer);
    // Four rows use the indexes 0 to 3, so 4 is the first one past the end. It has to give an
    // entry without a preset.
    EXPECT_EQ (table->getRowPreset (4).preset, nullptr);
    EXPECT_FALSE (table->getMessageLabel().isVisible());
    EXPECT_FALSE (table->getRetryButton().isVisible());

    // The table's own request, and only first attachments with a data address were downloaded.
    const auto threadRequests = forum.getServer().requestsWithAction ("get_threads");
    ASSERT_EQ (threadRequests.size(), 1u);
    EXPECT_EQ (threadRequests.front().field ("forum_id"), "27");
    EXPECT_EQ (threadRequests.front().field ("num_per_page"), "20");
    std::vector<std::string> downloaded;
    for (auto& request : forum.getServer().requestsWithAction ("attachment_data"))
        downloaded.push_back (request.field ("id"));
    // The order is that of the threads. 2001, 2002 and 2008 were fetched although they gave no
    // row, since their names and addresses were fine. 2003 and 2006 are absent because they were
    // ruled out before any download.
    EXPECT_EQ (downloaded, (std::vector<std::string> { "1001", "2001", "2002", "1005", "2008", "1010", "2011" }));

    // A selected row hands out its own preset.
    table->getTable().selectRow (2);
    // The rows are threads 1, 5, 10 and 11, so row 2 is thread 10.
    EXPECT_EQ (table->getSelectedRowPreset().preset->name, expectedNames[10]);
}

TEST_F (QorOnlinePresetTableTest, WithTheDeviceClosedNothingIsListedAndRetryLoadsPageOneAgain)
{
    std::vector<juce::var> threads;
    // Four factory cells are shared by all 25 threads. With 20 threads to a page that gives a full
    // first page and five threads on a second.
    for (int id = 1; id <= 25; ++id)
        threads.push_back (factoryThread (id, id % 4));
    forum.setThreads (threads);

    // Comes after the threads are built, because working out their expected names needs the open
    // device.
    deviceManager->closeDevice();
    auto table = makeTable();
    EXPECT_FALSE (table->getMessageLabel().isVisible()) << "hidden until the first pass ends";
    ASSERT_TRUE (passFinished (*table));
    EXPECT_EQ (table->getTable().getNumRows(), 0);
    EXPECT_EQ (table->getNumPresets(), 0);
    EXPECT_TRUE (table->getMessageLabel().isVisible());
    EXPECT_TRUE (table->getRetryButton().isVisible());
    EXPECT_EQ (table->getMessageLabel().getText(), cmn::BaseForumViewer::getServerMessage());
    EXPECT_TRUE (forum.getServer().requestsWithAction ("attachment_data").empty()) << "no device: nothing downloaded";

    // Retry asks for page 1 again, also after another page was shown; with the device open the
    // presets come and the message goes.
    table->gotoPageAsync (2);
    // A pass over a page that lists nothing still ends and is counted, so the second total is
    // reached with the device closed.
    ASSERT_TRUE (passFinished (*table, 2));
    reopenDevice();
    table->getRetryButton().triggerClick();
    ASSERT_TRUE (passFinished (*table, 3));
    EXPECT_EQ (requestedPages(), (std::vector<std::string> { "1", "2", "1" }));
    EXPECT_EQ (table->getCurrentPage(), 1);
    EXPECT_EQ (table->getTable().getNumRows(), 20);
    EXPECT_TRUE (cacheFollowsRows (*table));
    EXPECT_FALSE (table->getMessageLabel().isVisible());
    EXPECT_FALSE (table->getRetryButton().isVisible());
}

TEST_F (QorOnlinePresetTableTest, ThePageChangeEmptiesTheCacheAndEachPassFillsItWithItsRows)
{
    std::vector<juce::var> threads;
    // Threads 4, 8, 12, 16 and 20 are pictures, so the first page of 20 keeps 15 rows. Visible
    // rows and thread indexes therefore differ, which would show a cache filled by the wrong one.
    for (int id = 1; id <= 20; ++id)
        threads.push_back (id % 4 == 0 ? pictureThread (id) : factoryThread (id, id));
    for (int id = 21; id <= 23; ++id)
        threads.push_back (factoryThread (id, id));
    forum.setThreads (threads);

    auto table = makeTable();
    ASSERT_TRUE (passFinished (*table));
    EXPECT_EQ (table->getTable().getNumRows(), 15);
    EXPECT_EQ (table->getNumPresets(), 15);
    EXPECT_TRUE (cacheFollowsRows (*table));

    // Page buttons count from zero, so button 1 leads to page 2. The handler is called directly,
    // with no click message in between.
    table->buttonClicked (table->getPageButton (1));
    ASSERT_TRUE (passFinished (*table, 2));
    EXPECT_EQ (table->rowThreadIds(), (std::vector<int> { 21, 22, 23 }));
    // Three, not 18: the 15 presets of the first page must be gone, or row 0 would hand out a
    // preset of page one.
    EXPECT_EQ (table->getNumPresets(), 3);
    EXPECT_TRUE (cacheFollowsRows (*table));
}

TEST_F (QorOnlinePresetTableTest, RowsAndCacheStayTogetherWhileTheMessageThreadReadsAndPagesChange)
{
    // The worker fills the cache while the message thread selects rows, reads their presets and
    // changes pages in the middle of passes: every row always has its own preset.
    std::vector<juce::var> threads;
    // Every fifth thread is a picture. Each of the three pages of 20 holds four of them, which
    // leaves 16 rows.
    for (int id = 1; id <= 60; ++id)
        threads.push_back (id % 5 == 0 ? pictureThread (id) : factoryThread (id, id));
    forum.setThreads (threads);

    auto table = makeTable();
    // Gathers the result of all checks, because they run inside a callback that is called many
    // times. Once false it stays false, and the && skips the later checks.
    bool consistent = true;
    const auto readWhilePumping = [&] (int passes) {
        return qor::test::pumpMessagesUntil (
            [&] {
                const int rows = table->getTable().getNumRows();
                if (rows > 0)
                {
                    table->getTable().selectRow (rows - 1);
                    const auto entry = table->getSelectedRowPreset();
                    const auto ids = table->rowThreadIds();
                    // The last row was selected, so its preset belongs to the last thread id. The
                    // newest row is where a preset that lags behind its row would show.
                    consistent = consistent && entry.preset != nullptr && entry.preset->name == expectedNames[ids.back()];
                }
                consistent = consistent && cacheFollowsRows (*table);
                return table->finishedPasses >= passes;
            },
            20000);
    };

    for (int change = 0; change < 6; ++change)
    {
        // Each change comes once the pass has listed a row or two, so most passes are cut short.
        ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return table->getTable().getNumRows() >= 2 || table->finishedPasses > change; }, 20000));
        table->gotoPageAsync (change % 3 + 1);
        // Checked before any message is pumped, so rows and cache have to agree as soon as the
        // page change returns.
        consistent = consistent && cacheFollowsRows (*table);
    }
    ASSERT_TRUE (readWhilePumping (1));
    // How many passes have ended by now depends on timing, so the last wait counts from the value
    // read here and not from a fixed number.
    const int passes = table->finishedPasses;
    table->gotoPageAsync (1);
    ASSERT_TRUE (readWhilePumping (passes + 1));
    EXPECT_TRUE (consistent);
    EXPECT_EQ (table->getTable().getNumRows(), 16);
    EXPECT_EQ (table->getNumPresets(), 16);
}

TEST_F (QorOnlinePresetTableTest, DestroyingTheTableDuringADownloadStopsTheWorkerFirst)
{
    std::vector<juce::var> threads;
    for (int id = 1; id <= 3; ++id)
        threads.push_back (factoryThread (id, id));
    forum.setThreads (threads);
    // The last argument makes the server hold the reply until release() is called, which keeps the
    // worker inside its download.
    forum.getServer().setActionReply ("attachment_data", LoopbackHttpServer::Reply (200, {}, true));

    auto table = makeTable();
    // Waiting for the request to arrive makes sure that the worker is in the download when the
    // table is destroyed. Without the wait, the table could go before the download had begun.
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! forum.getServer().requestsWithAction ("attachment_data").empty(); }, 20000));
    const auto started = juce::Time::getMillisecondCounter();
    table.reset();
    // Well below the connection time-out: the stop cancelled the held download.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 4000u);
    // Lets the server finish the held reply, and the short pump then delivers whatever is still
    // queued, with the table already gone.
    forum.getServer().release();
    qor::test::pumpMessagesFor (50);
}

TEST_F (QorOnlinePresetTableTest, ADeviceClosedDuringADownloadLeavesThatThreadAndTheRestOut)
{
    std::vector<juce::var> threads;
    for (int id = 1; id <= 4; ++id)
        threads.push_back (factoryThread (id, id));
    forum.setThreads (threads);
    // One held reply serves every attachment. It is a valid preset, so the closed device is the
    // sole reason for a thread to be left out.
    forum.getServer().setActionReply ("attachment_data", LoopbackHttpServer::Reply (200, factoryContainer (1, current()), true));

    auto table = makeTable();
    ASSERT_TRUE (qor::test::pumpMessagesUntil ([&] { return ! forum.getServer().requestsWithAction ("attachment_data").empty(); }, 20000));
    // A weak pointer, so the test does not itself keep the device alive and can see at the end
    // when the last owner lets it go.
    std::weak_ptr<qor::QorDevice> closed = deviceManager->getDevice();
    deviceManager->closeDevice();
    // The release has to follow the closing: the download then completes with good bytes but finds
    // no open device to read them with.
    forum.getServer().release();
    ASSERT_TRUE (passFinished (*table));
    EXPECT_EQ (table->getTable().getNumRows(), 0);
    EXPECT_EQ (table->getNumPresets(), 0);
    EXPECT_TRUE (table->getRetryButton().isVisible());
    EXPECT_EQ (forum.getServer().requestsWithAction ("attachment_data").size(), 1u) << "later threads are not downloaded";
    // The last reference may be dropped a little after the pass ends, so the check pumps messages
    // instead of looking once.
    EXPECT_TRUE (qor::test::pumpMessagesUntil ([&] { return closed.expired(); })) << "the closed device is let go";
}

TEST_F (QorOnlinePresetTableTest, RetrySitsCentredAtTwoThirdsOfTheMessageArea)
{
    // At u = 16 (gap 5, H = 29) in an 800 x 400 view: a 116 x 29 button.
    EXPECT_EQ (qor::QorOnlinePresetTable::retryBoundsFor (800, 400, 16, 5), juce::Rectangle<int> (342, 263, 116, 29));
    // The button's size does not depend on the view. Its left edge does: (400 - 116) / 2 = 142
    // here, and (800 - 116) / 2 = 342 above.
    EXPECT_EQ (qor::QorOnlinePresetTable::retryBoundsFor (400, 300, 16, 5), juce::Rectangle<int> (142, 196, 116, 29));

    // Without threads the pass ends with an empty list, which is the state that shows the message
    // and the button.
    forum.setThreads ({});
    auto table = makeTable();
    ASSERT_TRUE (passFinished (*table));
    const auto label = table->getMessageLabel().getBounds();
    const auto retry = table->getRetryButton().getBounds();
    const int u = cmn::getLookAndFeelUnitHeight();
    EXPECT_EQ (retry.getHeight(), juce::roundToInt (1.8 * u));
    EXPECT_EQ (retry.getWidth(), 4 * retry.getHeight());
    // Halving odd widths in whole pixels can move a centre by one, so a difference of one pixel is
    // accepted.
    EXPECT_LE (std::abs (retry.getCentreX() - label.getCentreX()), 1);
    EXPECT_EQ (retry.getY(), label.getY() + 2 * label.getHeight() / 3);
    EXPECT_TRUE (label.contains (retry));
}

TEST (QorOnlinePresetTableComments, TheCellShowsTheCommentCountAndIconsCentredAsAGroup)
{
    const juce::Font font (15.0f);
    // The icons are squares with the font's height as their side, 15 for this font.
    const int s = juce::roundToInt (font.getHeight());
    const int width = 120, height = 27;
    const auto textWidth = [&] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)); };

    using Table = qor::QorOnlinePresetTable;
    // The preset post alone: nothing.
    EXPECT_FALSE (Table::layoutCommentsCell (false, 1, width, height, font).drawsAnything);
    // The second argument counts posts and includes the preset's own, so comments are posts minus
    // one. A count of 0 must not turn into -1 comments.
    EXPECT_FALSE (Table::layoutCommentsCell (false, 0, width, height, font).drawsAnything);

    // Two posts: one comment, with the comments icon after the text.
    const auto one = Table::layoutCommentsCell (false, 2, width, height, font);
    EXPECT_EQ (one.text, "1  ");
    EXPECT_TRUE (one.videoIcon.isEmpty());
    EXPECT_EQ (one.commentsIcon.getX(), one.textBox.getX() + textWidth ("1  "));
    EXPECT_EQ (one.commentsIcon.getWidth(), s);

    // A video and three comments: the text, the comments icon, a gap and the video icon.
    const auto both = Table::layoutCommentsCell (true, 4, width, height, font);
    EXPECT_EQ (both.text, "    3  ");
    // The cell is inset by 4 on the left and right, which leaves 112 of the 120 pixels for placing
    // the group.
    const int group = s + s + textWidth (both.text);
    EXPECT_EQ (both.textBox.getX(), 4 + (width - 8 - group) / 2) << "centred as a group";
    EXPECT_EQ (both.commentsIcon.getX(), both.textBox.getX() + textWidth (both.text));
    // The gap is half the inset height: (27 - 4) / 2 = 11 in whole pixels.
    EXPECT_EQ (both.videoIcon.getX(), both.commentsIcon.getRight() + (height - 4) / 2);
    EXPECT_EQ (both.videoIcon.getWidth(), s);
    EXPECT_EQ (both.videoIcon.getY(), 2 + (height - 4 - s) / 2);

    // A video and no comments: the video icon alone, centred.
    const auto video = Table::layoutCommentsCell (true, 1, width, height, font);
    EXPECT_TRUE (video.text.isEmpty());
    EXPECT_TRUE (video.commentsIcon.isEmpty());
    // With a side of 15 this is x = 4 + (112 - 15) / 2 = 52 and y = 2 + (23 - 15) / 2 = 6.
    EXPECT_EQ (video.videoIcon, juce::Rectangle<int> (4 + (width - 8 - s) / 2, 2 + (height - 4 - s) / 2, s, s));

    // A cell narrower than the group keeps its boxes inside it.
    const auto narrow = Table::layoutCommentsCell (true, 40, 30, height, font);
    // Only 22 pixels are usable here, less than the two icons of 15 need. The video icon may
    // shrink down to nothing, but its width must not turn negative.
    EXPECT_LE (narrow.videoIcon.getRight(), 30 - 4);
    EXPECT_GE (narrow.videoIcon.getWidth(), 0);
}
} // namespace

/*
 * Checks how a player's reports reach its listeners. A posted notification waits in the message
 * queue until deliverPosted() runs it, while a time position can also be delivered before the call
 * returns. Player supplies the bare minimum of a player, and ReportLog writes down each report
 * with its sender, so the tests can compare whole sequences. Where the player outlives the log,
 * the test removes the listener first, so that no dangling pointer stays behind.
 */
#include "transport/QorBasePlayer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PostedMessages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace qor;

namespace
{
struct Player : public QorBasePlayer
{
    Player() : QorBasePlayer (nullptr) {}
    void start() override { started = true; }
    bool isStarted() override { return started; }
    void stop() override { started = false; }
    bool started = false;
};

struct ReportLog : public QorBasePlayer::Listener
{
    void playerStarted (QorBasePlayer* p) override { add ("started", p); }
    void playerStopped (QorBasePlayer* p) override { add ("stopped", p); }
    void playerHasDataChanges (QorBasePlayer* p) override { add ("data", p); }
    void playerLoopRestarted (QorBasePlayer* p) override { add ("loop", p); }
    void playerTimePosChanged (QorBasePlayer* p, int position) override { add ("pos " + std::to_string (position), p); }

    void add (const std::string& what, QorBasePlayer* p)
    {
        // A report that starts with "pos" may arrive on another thread, since an immediate time
        // position runs in its caller; the rest must come on the message thread.
        EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread() || what.rfind ("pos", 0) == 0);
        reports.push_back (what);
        players.push_back (p);
    }

    std::vector<std::string> reports;
    std::vector<QorBasePlayer*> players;
};

using qor::test::deliverPosted;
} // namespace

TEST (QorBasePlayer, ReportsArePostedInOrderWithThePlayer)
{
    Player player;
    ReportLog log;
    player.addListener (&log);

    // From another thread, as the audio and worker threads report.
    std::thread worker ([&] {
        player.notifyAboutStarted (true);
        player.notifyAboutDataHasChanged (false);
        player.notifyAboutLoopRestarted (true);
        player.notifyAboutTimePosChanged (7, true);
        player.notifyAboutStopped (false);
    });
    // The join makes sure that all five reports are posted before the check, so an empty log means
    // queued, not late.
    worker.join();
    EXPECT_TRUE (log.reports.empty()) << "nothing before the message loop runs";

    deliverPosted();
    EXPECT_EQ (log.reports, (std::vector<std::string> { "started", "data", "loop", "pos 7", "stopped" }));
    EXPECT_EQ (log.players, std::vector<QorBasePlayer*> (5, &player));
    player.removeListener (&log);
}

TEST (QorBasePlayer, QuietFlagDropsOnlyStartedAndStopped)
{
    Player player;
    ReportLog log;
    player.addListener (&log);
    player.quiet = true;
    player.notifyAboutStarted();
    player.notifyAboutStopped();
    player.notifyAboutDataHasChanged();
    player.notifyAboutLoopRestarted();
    player.notifyAboutTimePosChanged (3, true);
    // The flag counts at the time of the call, not of delivery: it is false again when the queue
    // runs, yet one "stopped" arrives, not two.
    player.quiet = false;
    player.notifyAboutStopped();
    deliverPosted();
    EXPECT_EQ (log.reports, (std::vector<std::string> { "data", "loop", "pos 3", "stopped" }));
    player.removeListener (&log);
}

TEST (QorBasePlayer, ImmediateTimePositionRunsBeforeReturning)
{
    Player player;
    ReportLog log;
    player.addListener (&log);
    player.notifyAboutTimePosChanged (12, false);
    EXPECT_EQ (log.reports, std::vector<std::string> { "pos 12" });
    player.notifyAboutTimePosChanged (13, true);
    EXPECT_EQ (log.reports.size(), 1u);
    deliverPosted();
    EXPECT_EQ (log.reports, (std::vector<std::string> { "pos 12", "pos 13" }));
    player.removeListener (&log);
}

TEST (QorBasePlayer, ReportPostedJustBeforeDestructionReachesNobody)
{
    ReportLog log;
    {
        // The player dies with three reports still queued. Delivering them afterwards must not
        // call the log, which is still alive to notice.
        Player player;
        player.addListener (&log);
        player.notifyAboutStarted();
        player.notifyAboutDataHasChanged();
        player.notifyAboutTimePosChanged (1, true);
    }
    deliverPosted();
    EXPECT_TRUE (log.reports.empty());
}

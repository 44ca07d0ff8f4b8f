// The product's start-up vendor-site probe: it runs on the background pool, so a vendor site that
// never answers does not hold up the first page, and the update address waits for its result.
// A program of its own: the vendor site is found once per process.
#include "tests/app/AppFixture.h"

#include "app/QorClientWnd.h"
#include "app/QorWelcomeViewBase.h"
#include "common/core/NetworkProbes.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/MessagePump.h"

#include <future>

namespace
{
using qor::QorMain;

class QorUpdateCheckTest : public qor::test::QorMainFixture
{
};

TEST_F (QorUpdateCheckTest, AVendorSiteThatNeverAnswersDoesNotHoldUpStartUp)
{
    qor::test::LoopbackHttpServer server;
    server.setReply ("/_check_online.txt", { 200, "ok", true }); // held until released
    const auto heldBase = server.getBase();
    ::setenv ("QOR_VENDOR_SITES", (heldBase + " http://127.0.0.1:1").toRawUTF8(), 1);

    auto& app = *QorMain::getInstance();
    app.initialise();
    app.start ({});
    auto* client = dynamic_cast<qor::QorClientWnd*> (app.getMainClient());
    ASSERT_NE (client, nullptr);

    // The probe is in flight and the welcome page is already there.
    ASSERT_TRUE (server.waitForRequests ("/_check_online.txt", 1));
    EXPECT_NE (dynamic_cast<qor::QorWelcomeViewBase*> (client->getCurrentPage().get()), nullptr);
    EXPECT_EQ (cmn::NetworkProbes::getVendorCandidates(), juce::StringArray (heldBase, "http://127.0.0.1:1"));

    // The update address waits for the probe's answer, then carries the site that answered.
    auto address = std::async (std::launch::async, [client] { return client->getUpdateCheckUrl(); });
    server.release();
    EXPECT_EQ (address.get(), heldBase + "/vantrel_dvo.json");

    // Found once per process: asking again makes no request.
    EXPECT_EQ (client->getUpdateCheckUrl(), heldBase + "/vantrel_dvo.json");
    EXPECT_EQ (server.requestsFor ("/_check_online.txt"), 1);
}
} // namespace

// The engine's services as the application gives them.
#include "ui/device/QorAppEngineServices.h"

#include "common/app/BackgroundJobManager.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

// Compares the installed engine services with the application object: both must resolve the same
// data file, and the job pool is null until the application has started.
TEST (QorAppEngineServices, GiveTheServiceObjectsDataFilesAndJobPool)
{
    auto app = qor::test::TestApp::create();
    auto* services = qor::QorEngineServices::getInstalled();
    ASSERT_NE (services, nullptr);
    EXPECT_EQ (services->getAppDataFile ("looper", "cfg", false), app->getAppDataFile ("looper", "cfg", false));
    EXPECT_EQ (services->getAppDataFile ("looper", "cfg", false).getFileName(), "looper.cfg");
    EXPECT_EQ (services->getJobPool(), nullptr) << "no pool before the application starts";

    app->initialise();
    app->start ({});
    ASSERT_NE (app->getBackgroundJobManager(), nullptr);
    // Compared by address, so the services must hand out the job manager's own pool and not a
    // second one.
    EXPECT_EQ (services->getJobPool(), &app->getBackgroundJobManager()->getPool());
    app->closeAllWindows();
}

// The device's start-up with damaged XML files in its data folder.
#include "effects/model/QorEffectFactory.h"
#include "engine/device/QorDevice.h"
#include "tests/support/MessagePump.h"
#include "tests/support/TestApp.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

// Favourite ranks nested 30000 deep (which overflowed the stack of JUCE's parser at every
// start) and a garbage recent list: the device starts with empty lists, both files are kept as
// ".bad", and one message names them.
TEST (QorDeviceDamagedFiles, DamagedUsageListsGiveOneMessageAndTheDeviceStarts)
{
    auto app = test::TestApp::create();
    const auto folder = app->getRoot().getChildFile ("data");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    juce::String deep ("<known_values>");
    for (int i = 0; i < 30000; ++i)
        deep << "<rank>";
    ASSERT_TRUE (folder.getChildFile ("Dravo.rank").replaceWithText (deep));
    ASSERT_TRUE (folder.getChildFile ("Dravo.recent").replaceWithText ("\x01 not a list"));

    {
        auto device = std::make_shared<QorDevice> (nullptr, folder);
        EXPECT_TRUE (device->getEffectFactory()->getFavourites().isEmpty());
        EXPECT_TRUE (device->getEffectFactory()->getRecentlyUsed().isEmpty());
        EXPECT_NE (device->getCell (QorDevice::numCells - 1), nullptr);
    }

    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    ASSERT_TRUE (test::pumpMessagesUntil ([&delivered] { return delivered; }));
    const auto messages = app->alerts().shown.size();
    ASSERT_GE (messages, 1u);
    int naming = 0;
    for (const auto& shown : app->alerts().shown)
        naming += shown.alert.message.contains ("Dravo.rank.bad") && shown.alert.message.contains ("Dravo.recent.bad") ? 1 : 0;
    EXPECT_EQ (naming, 1) << "one message names both files";
    EXPECT_EQ (folder.getChildFile ("Dravo.rank.bad").loadFileAsString(), deep);
}
} // namespace

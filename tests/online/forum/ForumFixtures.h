#pragma once

// The fixtures of the forum client's tests: a fake forum on the loopback, a manager pointed at it
// with its own cache folder, and the guard that fails any request off the loopback.
#include "online/forum/ForumManager.h"
#include "tests/support/FakeForum.h"
#include "tests/support/Timeouts.h"

#include <gtest/gtest.h>

namespace qor::test
{
inline cmn::ForumConfig makeForumConfig (const juce::String& apiUrl, const juce::File& cacheFolder,
                                         int connectionTimeoutMs = cmn::ForumConfig::defaultConnectionTimeoutMs)
{
    cmn::ForumConfig config;
    config.apiUrl = apiUrl;
    config.apiKey = FakeForum::apiKey;
    config.cacheFolder = cacheFolder;
    config.connectionTimeoutMs = connectionTimeoutMs;
    return config;
}

class ForumTestBase : public ::testing::Test
{
protected:
    void TearDown() override { scratch.deleteRecursively(); }

    cmn::ForumManager makeManager (int connectionTimeoutMs = cmn::ForumConfig::defaultConnectionTimeoutMs)
    {
        return cmn::ForumManager (makeForumConfig (forum.getApiUrl(), cacheFolder(), connectionTimeoutMs));
    }

    juce::File cacheFolder() const { return scratch.getChildFile ("cache").getChildFile ("forum"); }

    const juce::File scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("qor-forum-" + juce::Uuid().toString());
    const ScopedLoopbackNetwork network;
    FakeForum forum; // after the guard: stopped before the guard goes
};
} // namespace qor::test

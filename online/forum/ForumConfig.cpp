/*
 * Builds the forum client's process-wide settings once and returns the same constant record
 * afterwards. The API key waits in a mutex-guarded holder until the first getProcessConfig call
 * copies it into the record, so it has to be set before then.
 */
#include "online/forum/ForumConfig.h"

#include "common/core/Version.h"
#include "online/forum/ForumManager.h"

#include <mutex>

namespace cmn
{
namespace
{
struct ProcessForumKey
{
    std::mutex lock;
    juce::String key;
};

ProcessForumKey& processForumKey()
{
    static ProcessForumKey key;
    return key;
}
} // namespace

void ForumConfig::setProcessApiKey (const juce::String& key)
{
    auto& holder = processForumKey();
    std::lock_guard<std::mutex> guard (holder.lock);
    holder.key = key;
}

const ForumConfig& ForumConfig::getProcessConfig()
{
    static const ForumConfig config = [] {
        ForumConfig made;
        made.apiUrl = ForumManager::getApiUrl();
        {
            // The inner scope releases the lock as soon as the key is copied, before the cache
            // folder is worked out.
            auto& holder = processForumKey();
            std::lock_guard<std::mutex> guard (holder.lock);
            made.apiKey = holder.key;
        }
        made.cacheFolder = getDefaultCacheFolder();
        return made;
    }();
    return config;
}

juce::File ForumConfig::getDefaultCacheFolder()
{
    // Only an absolute $XDG_CACHE_HOME counts; a relative one is ignored, as the convention says.
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto base = juce::File::isAbsolutePath (xdg) ? juce::File (xdg)
                                                        : juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                                              .getChildFile (".cache");
    // The product name becomes a single path component, so characters a file name cannot hold are
    // removed.
    return base.getChildFile (juce::File::createLegalFileName (Version().productName)).getChildFile ("forum");
}
} // namespace cmn

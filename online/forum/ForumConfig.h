#pragma once

#include <juce_core/juce_core.h>

namespace cmn
{
/** Where the forum client talks to and where it keeps its attachment cache. The process's record
    is filled once, on first use; tests build their own and hand it to the manager. [any] */
struct ForumConfig
{
    /** The settings key of the client's API key; the application registers its default value. */
    static constexpr const char* apiKeySetting = "qor.forum.api.key";

    static constexpr int defaultConnectionTimeoutMs = 6000;
    /** The longest any one request may take, its redirects included, however slowly the server
        answers. */
    static constexpr int defaultRequestTimeoutMs = 60000;

    juce::String apiUrl;   ///< empty: there is no forum, every request fails
    juce::String apiKey;   ///< a secret of the build: sent, never logged or shown
    juce::File cacheFolder; ///< the attachment cache; no cache when it is not set
    int connectionTimeoutMs = defaultConnectionTimeoutMs;
    int requestTimeoutMs = defaultRequestTimeoutMs;
    /** Hosts besides the API's own that avatars may come from; pictures named on any other host
        are not fetched. */
    juce::StringArray mediaHosts;

    /** Hands the API key from the settings to the process's record; call it once at start, before
        the first forum request (a later call has no effect once the record is built). */
    static void setProcessApiKey (const juce::String& key);

    /** The process's record: the forum's API address, the key given above and the user's cache
        folder; built on first use and kept for the life of the process. */
    static const ForumConfig& getProcessConfig();

    /** The cache folder below the user's cache folder ($XDG_CACHE_HOME, or ~/.cache): the
        product's name, then "forum". */
    static juce::File getDefaultCacheFolder();
};
} // namespace cmn

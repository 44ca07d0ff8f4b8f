#include "common/app/LatestVersionChecker.h"

#include "common/core/GuardedJson.h"
#include "common/core/NetworkProbes.h"
#include "common/core/Version.h"
#include "common/core/WebRequest.h"

namespace cmn
{
namespace
{
int leadingVersionInteger (const juce::String& token)
{
    return token.trimStart().getIntValue();
}

bool isGreaterVersion (const LatestVersionChecker::VersionNumbers& a, const LatestVersionChecker::VersionNumbers& b)
{
    if (a.major != b.major)
        return a.major > b.major;
    if (a.minor != b.minor)
        return a.minor > b.minor;
    return a.patch > b.patch;
}

LatestVersionChecker::VersionNumbers runningVersionNumbers()
{
    LatestVersionChecker::VersionNumbers v;
    getRunningVersionNumbers (v.major, v.minor, v.patch);
    return v;
}
} // namespace

bool parseVersionText (const juce::String& text, int& major, int& minor, int& patch)
{
    juce::StringArray tokens;
    tokens.addTokens (text, ".", "");
    if (tokens.size() != 3)
        return false;
    major = leadingVersionInteger (tokens[0]);
    minor = leadingVersionInteger (tokens[1]);
    patch = leadingVersionInteger (tokens[2]);
    return true;
}

void getRunningVersionNumbers (int& major, int& minor, int& patch)
{
    const Version version;
    major = version.major;
    minor = version.minor;
    patch = version.patch;
}

//==============================================================================
LatestVersionChecker::LatestVersionChecker (juce::String address)
    : LatestVersionChecker (AddressProvider ([address] { return address; }))
{
}

LatestVersionChecker::LatestVersionChecker (AddressProvider provider)
    : juce::Thread ("VersionCheker"), addressProvider (std::move (provider)), latestVersion (runningVersionNumbers())
{
}

LatestVersionChecker::~LatestVersionChecker()
{
    // The request polls the thread's exit flag itself and ends within a second.
    stopThread (stopTimeoutMs);
    stopTimer();
}

juce::String LatestVersionChecker::getOperatingSystemMemberName()
{
#if JUCE_MAC
    return "OSX";
#elif JUCE_WINDOWS
    return "Windows";
#elif JUCE_LINUX
    return "Linux";
#else
    return juce::SystemStats::getOperatingSystemName();
#endif
}

juce::String LatestVersionChecker::getLastAddress() const
{
    const juce::ScopedLock sl (documentLock);
    return lastAddress;
}

bool LatestVersionChecker::startCheck (StartMode mode)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (isThreadRunning())
        return false;

    probeOnThread = mode == StartMode::probeOnCheckerThread;
    if (mode == StartMode::resolveNow)
    {
        auto address = addressProvider ? addressProvider() : juce::String();
        const juce::ScopedLock sl (documentLock);
        lastAddress = std::move (address);
    }
    return startThread (juce::Thread::Priority::low);
}

juce::var LatestVersionChecker::fetchDocument (const juce::String& address)
{
    // The document is fetched from its own host only: a redirect elsewhere is refused, and so
    // is a document that is too long or nested too deep to parse safely.
    WebRequest::Options options;
    options.post = false;
    options.connectionTimeoutMs = connectionTimeoutMs;
    options.overallTimeoutMs = requestTimeoutMs;
    options.maxBodyBytes = (size_t) maxDocumentBytes;
    options.redirects = WebRequest::Redirects::SameHost;
    options.maxRedirects = maxRedirects;
    options.shouldAbort = WebRequest::abortWhenThreadShouldExit (this);
    const auto web = WebRequest::fetch (juce::URL (address), options);
    const bool answered = web.status == WebRequest::Status::Answered;
    // A server that answered has its status, also when its document is then refused.
    statusCode = web.statusCode > 0 ? web.statusCode : -1;

    juce::var document;
    if (answered && web.statusCode == 200 && ! threadShouldExit())
    {
        GuardedJson::Limits limits;
        limits.maxBytes = (size_t) maxDocumentBytes;
        if (GuardedJson::parse (web.body, document, limits).failed())
            document = juce::var();
    }
    return document;
}

void LatestVersionChecker::run()
{
    completed.store (false, std::memory_order_release);
    newerVersionAvailable = false;
    statusCode = -1;

    juce::String address;
    if (probeOnThread.load())
    {
        if (! isInternetAvailable() || threadShouldExit())
        {
            if (! threadShouldExit())
                startTimer (evaluationDelayMs);
            return;
        }
        address = addressProvider ? addressProvider() : juce::String();
        const juce::ScopedLock sl (documentLock);
        lastAddress = address;
    }
    else
    {
        address = getLastAddress();
    }

    auto document = fetchDocument (address);
    if (threadShouldExit())
        return;

    {
        const juce::ScopedLock sl (documentLock);
        result = std::move (document);
    }
    completed.store (true, std::memory_order_release);
    if (! threadShouldExit())
        startTimer (evaluationDelayMs);
}

void LatestVersionChecker::evaluate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    stopTimer();

    if (completed.load (std::memory_order_acquire) && statusCode.load() == 200)
    {
        juce::var document;
        {
            const juce::ScopedLock sl (documentLock);
            document = result;
        }
        const auto member = document.isObject() ? document.getProperty (getOperatingSystemMemberName(), juce::var())
                                                : juce::var();
        if (member.isObject())
        {
            const auto version = member.getProperty ("version", juce::var()).toString();
            const auto notes = member.getProperty ("notes", juce::var()).toString();
            const auto url = member.getProperty ("url", juce::var()).toString();
            const auto size = member.getProperty ("size", juce::var()).toString().trimStart().getLargeIntValue();

            VersionNumbers offered;
            if (version.isNotEmpty() && url.isNotEmpty()
                && parseVersionText (version, offered.major, offered.minor, offered.patch))
            {
                latestVersion = offered;
                if (isGreaterVersion (offered, runningVersionNumbers()))
                {
                    newerVersionAvailable = true;
                    downloadAddress = url;
                    releaseNotes = notes;
                    downloadSize = size;
                }
            }
        }
    }

    // Taken out first: a listener that starts a new check registers for that check only.
    auto toTell = listeners.getListeners();
    listeners.clear();
    for (auto* listener : toTell)
        listener->latestVersionCheckFinished (*this);
}
} // namespace cmn

#include "common/app/LatestVersionChecker.h"

#include "common/core/NetworkProbes.h"
#include "common/core/Version.h"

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
    signalThreadShouldExit();
    cancelRequest();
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

void LatestVersionChecker::cancelRequest()
{
    const juce::ScopedLock sl (documentLock);
    if (request != nullptr)
        request->cancel();
}

juce::var LatestVersionChecker::fetchDocument (const juce::String& address)
{
    const juce::URL url (address);
    NetworkProbes::notifyRequest (url);

    juce::WebInputStream stream (url, false);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);
    {
        const juce::ScopedLock sl (documentLock);
        request = &stream;
    }
    // A stop asked for before the request was published cancels it here.
    if (threadShouldExit())
        stream.cancel();

    // As juce::URL does: a connection that failed on the way reports an error, not a stream.
    const bool opened = stream.connect (nullptr) && ! stream.isError();
    statusCode = opened ? stream.getStatusCode() : -1;

    juce::var document;
    if (opened && statusCode.load() == 200 && ! threadShouldExit())
    {
        juce::MemoryOutputStream body;
        char buffer[8192];
        bool tooLong = false;
        while (! stream.isExhausted() && ! threadShouldExit())
        {
            const auto n = stream.read (buffer, (int) sizeof (buffer));
            if (n <= 0)
                break;
            body.write (buffer, (size_t) n);
            if (body.getDataSize() > (size_t) maxDocumentBytes)
            {
                tooLong = true;
                break;
            }
        }
        if (! tooLong && ! juce::JSON::parse (body.toUTF8(), document).wasOk())
            document = juce::var();
    }

    const juce::ScopedLock sl (documentLock);
    request = nullptr;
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

#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace cmn
{
/** Asks the vendor's web site whether a newer version exists.

    A check runs on the thread "VersionCheker": it fetches the update-info document (from its own
    host only, within an overall time limit, parsed under limits of size and nesting; a JSON object
    with one member per operating system, each with "version", "notes", "url" and "size") and then
    starts a timer whose callback evaluates the document on the message thread, tells every
    listener and forgets them. The caller may instead wait for the thread and evaluate directly
    (evaluate), which cancels the pending timer event.

    The thread writes only the status code, the document and the two flags; the document is
    stored before `completed` is set and read only once `completed` is seen set, so a late thread
    never changes a document the message thread is reading. */
class LatestVersionChecker : public juce::Thread, private juce::Timer
{
public:
    /** Told after each evaluation, then forgotten. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void latestVersionCheckFinished (LatestVersionChecker& checker) = 0;
    };

    /** Gives the update-info address when a check needs it. Called on the message thread for a
        check that resolves the address at once, on the checker thread otherwise. [any] */
    using AddressProvider = std::function<juce::String()>;

    static constexpr int connectionTimeoutMs = 10000;
    /** The longest the whole fetch may take, however slowly the site answers. */
    static constexpr int requestTimeoutMs = 30000;
    static constexpr int maxRedirects = 10;
    static constexpr int evaluationDelayMs = 1000;
    static constexpr int stopTimeoutMs = 20000;
    /** A longer document is not read: it counts as one that is not valid JSON. */
    static constexpr int maxDocumentBytes = 1 << 20;

    explicit LatestVersionChecker (juce::String address);
    explicit LatestVersionChecker (AddressProvider addressProvider);
    /** Stops the thread (waiting at most 20000 ms); a request in flight sees the exit request
        and ends within a second. */
    ~LatestVersionChecker() override;

    /** How a check finds its address and whether it first probes the internet. */
    enum class StartMode
    {
        resolveNow,          ///< the address is asked for now, on the caller's thread
        probeOnCheckerThread ///< the thread asks isInternetAvailable, then for the address
    };

    /** Starts a check at low priority; false (and nothing started) while the thread still runs
        from an earlier check. [message] */
    bool startCheck (StartMode mode);

    /** Evaluates the last check and tells the listeners (the timer's callback). [message] */
    void evaluate();

    //==============================================================================
    bool isCompleted() const noexcept { return completed.load (std::memory_order_acquire); } // [any]
    bool isNewerVersionAvailable() const noexcept { return newerVersionAvailable.load(); } // [any]
    int getStatusCode() const noexcept { return statusCode.load(); }                       // [any]
    /** The address the last check asked for; empty before the first check. [any] */
    juce::String getLastAddress() const;

    /** Of the newer version found by the last evaluation that found one. [message] */
    const juce::String& getDownloadAddress() const noexcept { return downloadAddress; }
    const juce::String& getReleaseNotes() const noexcept { return releaseNotes; }
    juce::int64 getDownloadSize() const noexcept { return downloadSize; }

    struct VersionNumbers
    {
        int major = 0, minor = 0, patch = 0;
        bool operator== (const VersionNumbers&) const = default;
    };
    /** The last offered version that parsed; the running version before. [message] */
    VersionNumbers getLatestVersion() const noexcept { return latestVersion; }

    /** The member of the update-info document that describes this operating system. */
    static juce::String getOperatingSystemMemberName();

    void addListener (Listener* listener) { listeners.add (listener); }       // [message]
    void removeListener (Listener* listener) { listeners.remove (listener); } // [message]

    void run() override;

private:
    void timerCallback() override { evaluate(); }
    juce::var fetchDocument (const juce::String& address);

    const AddressProvider addressProvider;
    std::atomic<bool> probeOnThread { false }; // [any] set before the thread starts
    std::atomic<int> statusCode { -1 };        // [any]
    std::atomic<bool> completed { false };     // [any] release after the document is stored
    std::atomic<bool> newerVersionAvailable { false }; // [any] cleared by the thread
    juce::CriticalSection documentLock;        // guards result and lastAddress
    juce::var result;                          // [any] under documentLock
    juce::String lastAddress;                  // [any] under documentLock

    juce::String downloadAddress; // [message]
    juce::String releaseNotes;    // [message]
    juce::int64 downloadSize = 0; // [message]
    VersionNumbers latestVersion; // [message]
    juce::ListenerList<Listener> listeners; // [message]

    JUCE_DECLARE_NON_COPYABLE (LatestVersionChecker)
};

/** Splits the text at "."; only for exactly three parts are the numbers set, each to the leading
    decimal integer of its part, and true returned. "1.10.0" gives 1, 10, 0; "2.0" is refused. */
bool parseVersionText (const juce::String& text, int& major, int& minor, int& patch);

/** The running version's three numbers, from the version record. */
void getRunningVersionNumbers (int& major, int& minor, int& patch);
} // namespace cmn

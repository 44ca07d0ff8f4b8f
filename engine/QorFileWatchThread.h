#pragma once

#include "common/core/ListenerList.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace qor
{
/** A background thread ("FileWatch") that polls the modification times of a fixed number of
    files and tells its listeners, on the message thread, which entry changed.

    A sweep never records a new time: a change is reported at every sweep until the listener
    records it with setWatchedFile. An owner that writes a watched file itself holds getLock()
    around the write and the following setWatchedFile, so a sweep never sees its own write. */
class QorFileWatchThread : public juce::Thread
{
public:
    class Listener
    {
    public:
        virtual void watchedFileChanged (int index) = 0; // [message]

    protected:
        ~Listener() = default;
    };

    /** Pause between two sweeps, and between two files of a sweep. */
    static constexpr int sweepIntervalMs = 1000;
    static constexpr int perFilePauseMs = 30;

    explicit QorFileWatchThread (int numFiles);
    ~QorFileWatchThread() override; // [message]

    /** Records the file and its current time for the entry; a missing file or a directory leaves
        the entry unchanged. [any] */
    void setWatchedFile (int index, const juce::File& file);

    /** Records the file and its current state for the entry even when it is missing (time 0):
        after a write that failed, the entry then stays quiet until the file changes again,
        instead of being reported, and written again, at every sweep. [any] */
    void markWatchedFile (int index, const juce::File& file);

    /** Whether the next sweep would report the entry: its file's time differs from the one
        recorded. [any] */
    bool hasChanged (int index) const;

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]

    /** Guards the entries; recursive. [any] */
    juce::CriticalSection& getLock() noexcept { return lock; }

    /** Starts the thread at background priority when it is not running. */
    void restart();
    /** Wakes the thread and stops it, waiting at most 2000 ms. */
    void stop();

    int getNumFiles() const noexcept { return numFiles; }

    /** Changes the pause between sweeps; takes effect from the next pause. */
    void setSweepInterval (int ms) noexcept { interval = juce::jmax (1, ms); }

    /** A file's modification time in whole milliseconds; 0 for an empty path or a path whose
        status cannot be read. [any] */
    static std::int64_t readModificationTime (const juce::String& path);

    void run() override;

private:
    struct Entry
    {
        juce::String path;
        std::int64_t lastModified = 0;
    };

    class HandleCallback;

    void notifyListeners (int index);

    std::atomic<int> interval { sweepIntervalMs };
    int numFiles;
    mutable juce::CriticalSection lock;
    std::vector<Entry> files;
    juce::WaitableEvent wakeUpEvent;
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorFileWatchThread)
    JUCE_DECLARE_NON_COPYABLE (QorFileWatchThread)
};

} // namespace qor

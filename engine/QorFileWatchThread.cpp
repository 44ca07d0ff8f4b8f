#include "engine/QorFileWatchThread.h"

#include <sys/stat.h>

namespace qor
{
class QorFileWatchThread::HandleCallback final : public juce::CallbackMessage
{
public:
    HandleCallback (QorFileWatchThread& w, int i) : watcher (&w), index (i) {}

    void messageCallback() override
    {
        if (auto* w = watcher.get())
            w->notifyListeners (index);
    }

private:
    juce::WeakReference<QorFileWatchThread> watcher;
    int index;
};

QorFileWatchThread::QorFileWatchThread (int n)
    : juce::Thread ("FileWatch"), numFiles (juce::jmax (0, n)), files ((size_t) numFiles)
{
}

QorFileWatchThread::~QorFileWatchThread()
{
    stop();
    masterReference.clear();
}

void QorFileWatchThread::setWatchedFile (int index, const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (index < 0 || index >= numFiles || ! file.existsAsFile())
        return;

    auto& entry = files[(size_t) index];
    entry.path = file.getFullPathName();
    entry.lastModified = readModificationTime (entry.path);
}

void QorFileWatchThread::markWatchedFile (int index, const juce::File& file)
{
    const juce::ScopedLock sl (lock);

    if (index < 0 || index >= numFiles || file == juce::File())
        return;

    auto& entry = files[(size_t) index];
    entry.path = file.getFullPathName();
    entry.lastModified = readModificationTime (entry.path);
}

bool QorFileWatchThread::hasChanged (int index) const
{
    const juce::ScopedLock sl (lock);
    if (index < 0 || index >= numFiles)
        return false;
    const auto& entry = files[(size_t) index];
    return readModificationTime (entry.path) != entry.lastModified;
}

void QorFileWatchThread::restart()
{
    if (isThreadRunning())
        return;

    wakeUpEvent.reset();
    // The lowest priority that still gets the processor on a busy machine: on Linux the
    // background class is SCHED_IDLE, which never runs while another thread wants the CPU, so a
    // stop (device close, restore, quit) could wait out its whole time-out and then kill the
    // thread by force.
    startThread (juce::Thread::Priority::low);
}

void QorFileWatchThread::stop()
{
    if (! isThreadRunning())
        return;

    signalThreadShouldExit();
    wakeUpEvent.signal();
    stopThread (2000);
}

std::int64_t QorFileWatchThread::readModificationTime (const juce::String& path)
{
    if (path.isEmpty())
        return 0;

    struct stat info {};
    if (::stat (path.toRawUTF8(), &info) != 0)
        return 0;

    return (std::int64_t) info.st_mtim.tv_sec * 1000 + (std::int64_t) info.st_mtim.tv_nsec / 1000000;
}

void QorFileWatchThread::run()
{
    while (! threadShouldExit())
    {
        for (int i = 0; i < numFiles && ! threadShouldExit(); ++i)
        {
            bool changed = false;
            {
                const juce::ScopedLock sl (lock);
                const auto& entry = files[(size_t) i];
                changed = readModificationTime (entry.path) != entry.lastModified;
            }

            if (changed)
                (new HandleCallback (*this, i))->post();

            if (threadShouldExit())
                return;

            wakeUpEvent.wait (perFilePauseMs);
        }

        // A stop that woke the pause above ends the sweep early: leave now rather than sleep a
        // whole interval with the wake-up already spent.
        if (threadShouldExit())
            return;

        wakeUpEvent.wait (interval);
    }
}

void QorFileWatchThread::notifyListeners (int index)
{
    listeners.call ([index] (Listener& l) { l.watchedFileChanged (index); });
}

} // namespace qor

#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace cmn
{
/** Listeners called in the order they were added.

    A listener may remove itself or any other listener, or add new ones, from inside a call:
    a removed listener that has not been called yet is not called; a listener added during a call
    is first called by the next call. Calls may nest. The list may even be destroyed from inside
    a call: the call then stops.

    Not thread-safe: one thread (normally the message thread) uses it. Adding allocates. */
template <typename ListenerType>
class ListenerList
{
public:
    ListenerList() = default;
    ListenerList (const ListenerList&) = delete;
    ListenerList& operator= (const ListenerList&) = delete;

    ~ListenerList()
    {
        for (auto* it = activeCalls; it != nullptr; it = it->next)
            it->listDestroyed = true;
    }

    /** Adds a listener at the end; a null pointer or one already present is ignored. */
    void add (ListenerType* listener)
    {
        if (listener != nullptr && ! contains (listener))
            listeners.push_back (listener);
    }

    /** Removes a listener; one not present is ignored. */
    void remove (ListenerType* listener)
    {
        const auto found = std::find (listeners.begin(), listeners.end(), listener);
        if (found == listeners.end())
            return;

        const auto index = static_cast<std::size_t> (found - listeners.begin());
        listeners.erase (found);

        for (auto* it = activeCalls; it != nullptr; it = it->next)
        {
            if (index < it->end)
                --it->end;
            if (index < it->position)
                --it->position;
        }
    }

    void clear()
    {
        listeners.clear();
        for (auto* it = activeCalls; it != nullptr; it = it->next)
            it->position = it->end = 0;
    }

    bool contains (const ListenerType* listener) const noexcept
    {
        return std::find (listeners.begin(), listeners.end(), listener) != listeners.end();
    }

    int size() const noexcept { return static_cast<int> (listeners.size()); }
    bool isEmpty() const noexcept { return listeners.empty(); }

    /** Calls callback (ListenerType&) for every listener, in order. */
    template <typename Callback>
    void call (Callback&& callback)
    {
        callExcluding (nullptr, callback);
    }

    /** The same, skipping one listener (the one that caused the change, say). */
    template <typename Callback>
    void callExcluding (ListenerType* excluded, Callback&& callback)
    {
        Iteration it (*this);

        while (it.position < it.end)
        {
            auto* listener = listeners[it.position++];
            if (listener == excluded)
                continue;

            callback (*listener);

            if (it.listDestroyed)
                return; // nothing of the list may be touched any more
        }
    }

private:
    // One per call in progress, on the caller's stack, so that remove() can keep it in step.
    struct Iteration
    {
        // The list holds this stack object's address only while the call runs: the destructor
        // takes it out again, which GCC's dangling-pointer analysis cannot see.
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
        explicit Iteration (ListenerList& l) noexcept
            : list (l), end (l.listeners.size()), next (l.activeCalls)
        {
            list.activeCalls = this;
        }
#if defined(__GNUC__) && ! defined(__clang__) && __GNUC__ >= 12
 #pragma GCC diagnostic pop
#endif

        ~Iteration()
        {
            if (! listDestroyed)
                list.activeCalls = next; // calls end in the reverse order of their start
        }

        Iteration (const Iteration&) = delete;
        Iteration& operator= (const Iteration&) = delete;

        ListenerList& list;
        std::size_t position = 0;
        std::size_t end = 0;
        Iteration* next = nullptr;
        bool listDestroyed = false;
    };

    std::vector<ListenerType*> listeners;
    Iteration* activeCalls = nullptr;
};
} // namespace cmn

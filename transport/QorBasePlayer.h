#pragma once

#include "common/core/ListenerList.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace qor
{
class QorTransport;

/**
    The common base of the players the transport owns (looper, ideas recorder, backing-track
    player, rhythm player): one way to start and stop them and one way for them to report.

    Reports go to the listeners (in this system, the transport) on the message thread: each is
    posted with a weak reference to the player, so a report still queued when the player goes
    does nothing. Only the immediate form of the time-position report runs on the caller's
    thread. While the quiet flag is set, started and stopped reports are dropped, so a player can
    restart itself to change a setting without anyone seeing it.
*/
class QorBasePlayer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void playerStarted (QorBasePlayer* player) = 0;
        virtual void playerStopped (QorBasePlayer* player) = 0;
        virtual void playerHasDataChanges (QorBasePlayer* player) = 0;
        virtual void playerLoopRestarted (QorBasePlayer* player) = 0;
        /** The unit is the player's: whole seconds for the recorder, its own position for the looper. */
        virtual void playerTimePosChanged (QorBasePlayer* player, int position) = 0;
    };

    explicit QorBasePlayer (QorTransport* owner);
    virtual ~QorBasePlayer();

    virtual void start() = 0;
    virtual bool isStarted() = 0;
    virtual void stop() = 0;

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]

    // Reports, from any thread. The flag of the first four is kept for the players' calls; the
    // reports are posted whatever it says.
    void notifyAboutStarted (bool unused = true);
    void notifyAboutStopped (bool unused = true);
    void notifyAboutDataHasChanged (bool unused = true);
    void notifyAboutLoopRestarted (bool unused = true);
    /** async posts the report; otherwise the listeners are called before this returns. */
    void notifyAboutTimePosChanged (int position, bool async);

    QorTransport* getOwner() const noexcept { return owner; }

    /** While true, started and stopped reports reach nobody. Set and cleared by the players. */
    std::atomic<bool> quiet { false };

private:
    template <typename Call>
    void post (Call&& call);

    QorTransport* const owner;
    cmn::ListenerList<Listener> listeners;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorBasePlayer)
    JUCE_DECLARE_NON_COPYABLE (QorBasePlayer)
};
} // namespace qor

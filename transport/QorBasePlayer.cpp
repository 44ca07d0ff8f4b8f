/*
 * Delivers a player's reports to its listeners. Data, loop, started and stopped reports go through
 * post, which queues a callback on the message thread; the time position is either queued the same
 * way or handed over directly. The callback looks the player up again when it runs, so the
 * listeners called are those registered then, not when the report was made.
 */
#include "transport/QorBasePlayer.h"

namespace qor
{
QorBasePlayer::QorBasePlayer (QorTransport* ownerToUse) : owner (ownerToUse)
{
    // The weak-reference master exists before any thread can post through it.
    [[maybe_unused]] const juce::WeakReference<QorBasePlayer> self (this);
}

QorBasePlayer::~QorBasePlayer()
{
    // Reports still queued find the player gone; then no listener is called any more.
    masterReference.clear();
    listeners.clear();
}

template <typename Call>
void QorBasePlayer::post (Call&& call)
{
    juce::WeakReference<QorBasePlayer> self (this);
    juce::MessageManager::callAsync ([self, call]
    {
        if (auto* p = self.get())
            p->listeners.call ([&] (Listener& l) { call (l, p); });
    });
}

void QorBasePlayer::notifyAboutStarted (bool)
{
    // The flag counts when the report is made: setting it later does not hold back one already
    // queued.
    if (! quiet.load())
        post ([] (Listener& l, QorBasePlayer* p) { l.playerStarted (p); });
}

void QorBasePlayer::notifyAboutStopped (bool)
{
    if (! quiet.load())
        post ([] (Listener& l, QorBasePlayer* p) { l.playerStopped (p); });
}

void QorBasePlayer::notifyAboutDataHasChanged (bool)
{
    post ([] (Listener& l, QorBasePlayer* p) { l.playerHasDataChanges (p); });
}

void QorBasePlayer::notifyAboutLoopRestarted (bool)
{
    post ([] (Listener& l, QorBasePlayer* p) { l.playerLoopRestarted (p); });
}

void QorBasePlayer::notifyAboutTimePosChanged (int position, bool async)
{
    if (async)
        post ([position] (Listener& l, QorBasePlayer* p) { l.playerTimePosChanged (p, position); });
    else
        listeners.call ([this, position] (Listener& l) { l.playerTimePosChanged (this, position); });
}
} // namespace qor

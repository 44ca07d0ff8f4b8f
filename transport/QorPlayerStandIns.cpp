/*
 * Guards the rhythm player's pattern with a spin lock, so that a reader on another thread gets a
 * whole pattern and not one half overwritten.
 */
#include "transport/QorPlayerStandIns.h"

#include "transport/QorRhythmPatterns.h"

namespace qor
{
QorRhythmPattern QorRhythmPattern::fromPlayer (const QorRhythmPlayer* player)
{
    return player != nullptr ? player->getPattern() : QorRhythmPatterns::getDefaultPattern();
}

QorRhythmPlayer::QorRhythmPlayer (QorTransport* owner)
    : QorStandInPlayer (owner), pattern (QorRhythmPatterns::getDefaultPattern())
{
}

QorRhythmPattern QorRhythmPlayer::getPattern() const
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    // The copy is made before the lock is released.
    return pattern;
}

void QorRhythmPlayer::setPattern (const QorRhythmPattern& newPattern)
{
    const juce::SpinLock::ScopedLockType lock (patternLock);
    pattern = newPattern;
}
} // namespace qor

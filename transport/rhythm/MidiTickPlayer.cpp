#include "transport/rhythm/MidiTickPlayer.h"

#include <algorithm>
#include <utility>

namespace qor
{
namespace
{
constexpr double minimumMsPerTick = 0.0001;
} // namespace

MidiTickPlayer::MidiTickPlayer (Clock c) : clock (std::move (c))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
}

void MidiTickPlayer::setBpm (double newBpm)
{
    const juce::ScopedLock sl (lock);
    bpm = newBpm;
    retimeIfRunning();
}

double MidiTickPlayer::getBpm() const
{
    const juce::ScopedLock sl (lock);
    return bpm;
}

void MidiTickPlayer::setTempoFactor (double factor)
{
    tempoFactor.store (factor);
    const juce::ScopedLock sl (lock);
    retimeIfRunning();
}

int MidiTickPlayer::getEffectiveTempo() const
{
    const juce::ScopedLock sl (lock);
    return juce::roundToInt (tempoFactor.load() * bpm);
}

void MidiTickPlayer::setPosition (std::int64_t tick)
{
    const juce::ScopedLock sl (lock);
    position = tick;
    retimeIfRunning();
}

std::int64_t MidiTickPlayer::getPosition() const
{
    const juce::ScopedLock sl (lock);
    return position;
}

void MidiTickPlayer::setEndTick (std::int64_t tick)
{
    const juce::ScopedLock sl (lock);
    endTick = tick;
}

void MidiTickPlayer::extendEndTick (std::int64_t tick)
{
    const juce::ScopedLock sl (lock);
    endTick = std::max (endTick, tick);
}

std::int64_t MidiTickPlayer::getEndTick() const
{
    const juce::ScopedLock sl (lock);
    return endTick;
}

double MidiTickPlayer::getRemainingMs() const
{
    const juce::ScopedLock sl (lock);
    return remainingMs;
}

double MidiTickPlayer::getMsPerTick() const
{
    const juce::ScopedLock sl (lock);
    return msPerTick;
}

bool MidiTickPlayer::isRunning() const
{
    const juce::ScopedLock sl (lock);
    return running;
}

bool MidiTickPlayer::isAtLoopEnd() const
{
    const juce::ScopedLock sl (lock);
    return position > endTick || remainingMs <= 0.0;
}

void MidiTickPlayer::retimeIfRunning()
{
    if (running)
        retime();
}

void MidiTickPlayer::retime()
{
    // A stopped tempo, an end at the last timing start, or no span left before the end leave the
    // timing as it is: each would divide by zero or count backwards.
    const int tempo = getEffectiveTempo();
    const auto span = endTick - position;
    if (tempo <= 0 || endTick == timingStartTick || span <= 0)
        return;

    timingStartTick = position;
    timingStartMs = clock();
    // The next advance counts the remaining time from this reading, not from the step before it.
    nowMs = timingStartMs;
    remainingMs = (double) span * 1000.0 * 60.0 / (tempo * (double) ticksPerQuarterNote) + carryMs;
    msPerTick = std::max (remainingMs / (double) span, minimumMsPerTick);
    timingSpanTicks = (double) span;
    timingSpanMs = msPerTick > minimumMsPerTick ? remainingMs : minimumMsPerTick * (double) span;
}

void MidiTickPlayer::begin()
{
    const juce::ScopedLock sl (lock);
    running = true;
    nowMs = clock();
    remainingMs = 0.0;
    carryMs = 0.0;
    retime();
}

void MidiTickPlayer::end()
{
    const juce::ScopedLock sl (lock);
    running = false;
    timingStartMs = 0.0;
    timingStartTick = 0;
}

void MidiTickPlayer::advance()
{
    const juce::ScopedLock sl (lock);
    previousMs = nowMs;
    nowMs = clock();
    // Elapsed time x span / span time rather than elapsed / msPerTick: the rounded tick length
    // would put a whole beat's time at one tick short of the beat.
    position = timingStartTick + (std::int64_t) ((nowMs - timingStartMs) * timingSpanTicks / timingSpanMs);
    remainingMs -= nowMs - previousMs;
    // At exactly no time left the computed position may round to one tick short of the end;
    // the end is reached all the same.
    if (remainingMs <= 0.0)
    {
        position = endTick;
        carryMs = remainingMs;
    }
}

void MidiTickPlayer::wrapTo (std::int64_t loopStartTick)
{
    const juce::ScopedLock sl (lock);
    position = loopStartTick;
    retime();
    carryMs = 0.0;
}
} // namespace qor

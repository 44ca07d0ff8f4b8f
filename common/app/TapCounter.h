#pragma once

#include <functional>
#include <vector>

namespace cmn
{
/** Turns a series of taps on a button into a tempo in beats per minute.

    A caller's click runs resetIfIdle with its current tempo, then tap, rounds the result and
    applies it when it is at least 30 and differs from its current tempo. The clock defaults to
    juce::Time::getMillisecondCounterHiRes and can be replaced (tests drive it by hand). [message] */
class TapCounter
{
public:
    using Clock = std::function<double()>;

    TapCounter();
    explicit TapCounter (Clock clockToUse);
    virtual ~TapCounter() = default;

    /** When the pause since the last tap exceeds resetGapMs: restarts the counting from now with
        the caller's current tempo. */
    void resetIfIdle (double currentBpm);

    /** Registers a tap and returns the tempo: the caller's tempo until four intervals are stored,
        then the mean of the per-interval tempi within minIntervalMs..maxIntervalMs, clamped. */
    double tap();

    double getLastTapMs() const noexcept { return lastTapMs; }
    double getResetGapMs() const noexcept { return resetGapMs; }
    const std::vector<double>& getIntervals() const noexcept { return intervals; }

    double minBpm = 30.0;
    double maxBpm = 320.0;
    double minIntervalMs = 60000.0 / 320.0;
    double maxIntervalMs = 60000.0 / 30.0;
    double resetGapMs = 60000.0 / 29.0;
    int maxIntervals = 20;

private:
    // Taps closer than this are one bouncing click, not two beats.
    static constexpr double doubleTapMs = 50.0;

    Clock clock;
    std::vector<double> intervals;
    double lastTapMs = 0.0;
    double bpm = 0.0;
};
} // namespace cmn

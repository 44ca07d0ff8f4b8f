#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace juce
{
class AsyncUpdater;
class Colour;
}

namespace cmn
{
/**
    Peak level and held clip state of one signal of up to 16 channels, for level meters.

    The owner pushes every audio block on the audio thread; one process-wide worker thread
    (CalcTread, "LevelWatcher") turns the pushed samples into a decaying peak and a clip flag per
    channel, 1024 samples at a time. A watcher measures only while at least one meter is attached:
    the first attached meter starts it and the last detached one stops it, so an unwatched signal
    costs the audio thread one flag test.

    The sample rings are allocated with the watcher and live as long as it does: start and stop
    only reset their indices, and stop waits until no push is in progress, so a push that passed
    its test of the active flag never writes into freed or reset memory. The audio thread wakes the
    worker through an atomic flag (futex wake), never a lock, and only once a channel holds a whole
    block to measure. At rest (every level 0, no clip held, nothing pending) a silent push is not
    stored and wakes nobody: it could change nothing.

    A meter that finds every level silent may rest instead of polling: it asks to be woken
    (requestWakeFromSilence), and once a measured level rises above the silence floor or a clip
    is set the watcher calls every attached meter's levelLeftSilence on the message thread.
*/
class LevelWatcher
{
public:
    /** Wall-clock milliseconds since 1970; replaceable for tests. */
    using Clock = std::int64_t (*)() noexcept;

    static constexpr int maxChannels = 16;
    static constexpr int ringSize = 2049;        // one slot always stays empty
    static constexpr int calcBlockSize = 1024;
    static constexpr double maxLevel = 1.1;
    static constexpr double decayFactor = (double) 0.999915f;
    static constexpr double silenceFloor = (double) 0.001f;
    static constexpr std::int64_t clipHoldMs = 2000;

    /** What a meter attached to a watcher offers it (the meter components derive from this). */
    class Meter
    {
    public:
        virtual ~Meter() = default;
        /** [message] The watcher is being destroyed: the meter is left without a watcher. */
        virtual void levelWatcherGone (LevelWatcher& watcher) = 0;
        /** [message] A level rose above the silence floor (or a clip was set) after a meter asked
            to be woken from silence. */
        virtual void levelLeftSilence (LevelWatcher&) {}
    };

    class CalcTread;
    class MeterCompBase;   // the on-screen meters' base, in the meters library
    class MeterComp;       // a level bar with gain sliders, in the meters library

    explicit LevelWatcher (const juce::String& name, int numChannels = 2, Clock clock = &wallClockMs);
    virtual ~LevelWatcher();

    const juce::String& getName() const noexcept { return name; }
    int getNumChannels() const noexcept { return numChannels; }

    void setSampleRate (double rate) noexcept { sampleRate = rate; }
    double getSampleRate() const noexcept { return sampleRate; }
    void setBlockSize (int size) noexcept { blockSize = size; }
    int getBlockSize() const noexcept { return blockSize; }

    /** [any] The channel's peak level (0 to 1.1) and clip flag; 0, not clipped, for a channel out
        of range or an inactive watcher. */
    virtual double getLevel (int channel, bool& clipped) const;

    /** [message] Joins the calculation thread (creating it when it is the first started watcher). */
    virtual void start();
    /** [message] Leaves the calculation thread (ending it when it was the last one). */
    virtual void stop();

    bool isActive() const noexcept { return active.load (std::memory_order_acquire) != 0; }

    /** [audio] Appends the block's channels (up to the watcher's count); nothing while inactive. */
    void pushSamples (const juce::AudioBuffer<float>& block) noexcept;
    /** [audio] Appends one channel's samples; clears the silent flag even while inactive. */
    void pushChannelSamples (const float* samples, int count, int channel) noexcept;
    /** [audio] Zeroes every channel's level and clip and drops pending samples, once per silence. */
    void resetLevels() noexcept;
    /** [audio] The same for one channel, whether or not a silence is in progress. */
    void clearChannel (int channel) noexcept;

    /** [message] A level bar with horizontal and vertical gain sliders for this watcher's channels,
        attached to this watcher. Defined with the meter components: callers link the meters
        library, the engine (which links only this one) never does. */
    std::unique_ptr<MeterComp> createMeterComp (juce::Colour background);

    /** [message] Meter attachment: starts the watcher with its first meter, stops it with its last. */
    void attachMeter (Meter* meter);
    void detachMeter (Meter* meter);
    int getNumMeters() const noexcept { return meters.size(); }

    /** [any] Whether a level this watcher reports can wake resting meters: true when it measures
        pushed samples; false for a watcher that answers getLevel from elsewhere (its meters poll). */
    virtual bool canWakeFromSilence() const noexcept { return true; }
    /** [message] Asks for levelLeftSilence on every attached meter once a measured level leaves
        silence. A meter asks, then reads the levels again before it rests: a level measured
        meanwhile either shows in that read or wakes it. False when the watcher cannot wake. */
    bool requestWakeFromSilence() noexcept;

    /** [any] Count of 1024-sample blocks measured so far, and a wait until it reaches a count. */
    std::uint64_t getMeasuredBlockCount() const noexcept { return measuredBlocks.load(); }
    void waitForMeasuredBlocks (std::uint64_t count) const noexcept;

    /** [any] Whether the process-wide calculation thread exists, and whether it lists a watcher. */
    static bool isCalculationThreadRunning();
    static bool isInCalculationList (const LevelWatcher* watcher);

    static std::int64_t wallClockMs() noexcept;

private:
    struct Channel;

    /** [any] The samples waiting in the channel's ring. */
    static int pendingIn (const Channel& ch) noexcept;
    /** [audio] True when every channel's level is 0 with no clip held and nothing pending, and
        the samples are all 0: measuring them would change nothing. */
    bool isAtRest (const float* samples, int count) const noexcept;
    void countRestingSamples (int channel, int count) noexcept;   // [audio]
    void appendAndWake (const float* samples, int count, int channel) noexcept;   // [audio]
    /** [audio] Appends what fits; returns the samples then pending in the ring. */
    int appendToRing (Channel& ch, const float* samples, int count) noexcept;
    void clearChannelState (Channel& ch) noexcept;
    void measure();   // [calc] one block per channel with enough pending samples
    void wakeMetersIfLevelLeftSilence() noexcept;   // [calc]

    const juce::String name;
    const int numChannels;
    const Clock clock;
    double sampleRate = 0.0;
    int blockSize = 0;

    std::atomic<bool> silent { false };        // [audio]
    std::atomic<int> active { 0 };             // [any]
    std::atomic<int> pushesInProgress { 0 };   // [any]
    std::unique_ptr<Channel[]> channels;
    juce::Array<Meter*> meters;                // [message]
    std::atomic<std::atomic<int>*> wakeUp { nullptr };  // [any] the thread's wake flag while started
    std::atomic<std::uint64_t> measuredBlocks { 0 };
    std::atomic<bool> wakeFromSilenceWanted { false };   // [any] a meter rests until a level moves
    std::unique_ptr<juce::AsyncUpdater> silenceLeft;     // calls the meters on the message thread
    bool started = false;                      // [message]

    JUCE_DECLARE_NON_COPYABLE (LevelWatcher)
};
} // namespace cmn

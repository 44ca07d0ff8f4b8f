#pragma once

#include "common/level/LevelWatcher.h"
#include "transport/loop/QorAuditionHost.h"
#include "transport/loop/QorAuditionLoop.h"
#include "transport/loop/QorRecordChunkPool.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qor
{
/**
    The audition: one phrase recorded from the device's input and played back in a loop into the
    input, before the input gain, so that it runs through the chain beside the live signal. The
    device manager owns it, prepares and releases it with the device, and calls processBlock on
    every stereo block; the audition popup and the toolbar button drive it and listen to it (a
    change message follows every change of state).

    The loop's file is kept in "AuditionFiles" beside "audition.cfg", which names it, so that the
    phrase comes back at the next start.

    Threads and order: the control calls (startRecording, startPlayback, stop) are [message].
    Each one first switches the state and waits until the audio thread has left the block in
    progress; only then does it finish the recording or replace the loop. The audio thread reads
    the state once per block and uses the loop only while the state is not idle, so a loop is
    never released under it. prepareToPlay and releaseResources run on whichever thread starts or
    stops the device, while no block runs; the finishing steps that need the message thread
    (the write's timer) are posted there. The lengths and positions the popup reads are atomics.
*/
class QorAudition : public juce::ChangeBroadcaster
{
public:
    enum State
    {
        idle = 0,
        playing = 1,
        recording = 2
    };

    /** Restores the loop named in "audition.cfg" when it reads as a playable file. [message] */
    explicit QorAudition (std::unique_ptr<QorAuditionHost> host);
    /** Ends a running recording, lets a pending write run, records the loop's file in
        "audition.cfg" (when a loop exists), then releases the loop. [message] */
    ~QorAudition() override;

    // ---- Control (message thread) ----
    /** Ends whatever runs and records a new phrase in a new loop; the previous loop goes (a
        file of it stays on disk). Stays idle when the audition folder cannot be created. */
    void startRecording();
    /** Ends whatever runs (a recording becomes the loop) and plays the loop from its start.
        Nothing without a loop. */
    void startPlayback();
    /** Ends recording or playback. */
    void stop();

    // ---- Device (the thread that starts or stops it, while no block runs) ----
    /** Stores the device figures; the loop's length becomes its duration at this rate and the
        play position returns to 0. */
    void prepareToPlay (double sampleRate, int blockSize);
    /** Does what stop does, sets the block size to 0 and resets the level watcher. [any] */
    void releaseResources();

    /** Plays the loop into the first two channels, or records them as the input mode routes
        them (1: channel 0 on both, 2: channel 1 on both, else 0 and 1). The block holds at least
        two channels and at most the prepared block size. [audio] */
    void processBlock (juce::AudioBuffer<float>& buffer, int inputMode) noexcept;

    // ---- Read by the popup and the button ----
    int getState() const noexcept { return state.load(); }
    /** A loop exists (Play may be offered). [message] */
    bool hasLoop() const noexcept { return loop != nullptr; }
    std::shared_ptr<QorAuditionLoop> getLoop() const noexcept { return loop; }
    std::int64_t getRecordedLength() const noexcept { return recordedLength.load(); }
    std::int64_t getLoopLength() const noexcept { return loopLength.load(); }
    std::int64_t getPlayPosition() const noexcept { return playPosition.load(); }
    double getPlayPositionSeconds() const noexcept { return playPositionSeconds.load(); }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getBlockSize() const noexcept { return blockSize.load(); }
    /** The audition folder; empty until a recording has settled it. [message] */
    juce::String getFolder() const { return folder; }
    /** The one-second chunks recordings take (null before the first recording); its reserve is
        topped up on a timer. [message] */
    const std::shared_ptr<QorRecordChunkPool>& getChunkPool() const noexcept { return chunkPool; }
    /** The one-channel "Level" watcher the device manager feeds with the chain's mono input. */
    const std::shared_ptr<cmn::LevelWatcher>& getLevelWatcher() const noexcept { return level; }

private:
    /** The common first step of every control call: switches to idle, waits for the audio
        thread, finishes a recording (a 0-sample one leaves no loop) and resets the position. */
    void endWhateverRuns();
    void waitForAudioThread() const noexcept;
    /** Cuts, fades and schedules the write of a recording that has ended (posted here when it
        ended on another thread). [message] */
    void completePendingFinish();
    bool settleFolder();
    juce::String chooseLoopFile() const;
    void replaceLoop (std::shared_ptr<QorAuditionLoop> newLoop);
    void restoreFromConfig();
    void writeConfig();

    std::unique_ptr<QorAuditionHost> host;
    const std::shared_ptr<cmn::LevelWatcher> level;
    /** Orders the control calls against prepare and release, which may come from the thread that
        starts or stops the device. Never taken by the audio thread. */
    juce::CriticalSection controlLock;
    std::shared_ptr<QorRecordChunkPool> chunkPool;          // [message] one-second chunks

    std::atomic<int> state { idle };
    std::atomic<int> inUse { 0 };                           // [audio] 1 while a block runs
    std::atomic<bool> pendingFinish { false };              // a recording ended, not yet finished
    std::shared_ptr<QorAuditionLoop> loop;                  // guarded by controlLock
    std::atomic<QorAuditionLoop*> activeLoop { nullptr };   // what the audio thread uses
    juce::String folder;                                    // [message]

    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> blockSize { 0 };
    std::atomic<std::int64_t> recordedLength { 0 }, loopLength { 0 }, playPosition { 0 };
    std::atomic<double> playPositionSeconds { 0.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (QorAudition)
    JUCE_DECLARE_NON_COPYABLE (QorAudition)
};
} // namespace qor

#pragma once

#include "common/core/ListenerList.h"
#include "common/level/LevelWatcher.h"
#include "transport/recorder/BaseRecorderHistory.h"
#include "transport/recorder/BaseRecorderSettings.h"
#include "transport/recorder/RecorderFileWriter.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace cmn
{
/**
    The ideas recorder's engine: writes what the program hears into an audio file.

    It is the first callback of the audio device, and it never reads the device input. During a
    cycle the sources add their blocks with a source flag (addSourceData); the blocks whose flag
    the recording takes are summed at unity gain into the accumulation buffer, which the
    engine's own callback at the start of the next cycle hands to the file writer. The file
    therefore lags the sources by exactly one cycle, without gaps.

    Threads and hand-over: the owner (message thread) starts a recording with startWriting, which
    sets every field and then publishes the writer through one atomic pointer; finishRecording
    clears it and waits until the audio thread has left the callback and any addSourceData in
    progress (both raise an in-use count around their work) before it touches the writer or the
    buffer. The audio thread takes no lock and never allocates: the buffer is sized when the
    device starts and when a recording starts. The elapsed whole seconds go to the listeners from
    a message-thread poll of an atomic, never from a message posted by the audio thread.

    Subclasses fill the hooks that start and stop the other players and show files.
*/
class BaseRecorder : public juce::AudioIODeviceCallback, private juce::Timer
{
public:
    /** Every call on the message thread. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void recorderStarted (BaseRecorder* recorder) = 0;
        virtual void recorderStopped (BaseRecorder* recorder) = 0;
        /** Another whole second was recorded: getLastPostedSecond. */
        virtual void recorderTimeChanged (BaseRecorder* recorder) = 0;
        virtual void recorderHistoryChanged (BaseRecorder* recorder) = 0;
    };

    /** The actions the settings' "post" value chooses, at start and at finish. */
    enum PostFlag : int
    {
        postStartRhythm = 0x40,
        postStartBackingTrack = 0x10,
        postCustomAction = 0x80,
        postStopPlayback = 0x20,
        postShowHistory = 0x1,
        postRevealFile = 0x4,
        postCopyPath = 0x8,
        postOpenFile = 0x2
    };

    static constexpr int numChannels = 2;
    /** The writer's FIFO, per channel. */
    static constexpr int writerFifoSamples = 32768;
    /** The accumulation buffer holds at least this many samples, more when the device's buffer
        is larger; longer cycles are cut and their surplus counted as lost. */
    static constexpr int minimumCycleCapacity = 4096;
    static constexpr int timePollMs = 100;

    /** Loads the settings and the history (either may be null) and starts the writer thread. */
    BaseRecorder (std::shared_ptr<BaseRecorderSettings> settings, std::shared_ptr<BaseRecorderHistory> history);
    /** Closes a file still open, stops the writer thread and saves the settings and history. */
    ~BaseRecorder() override;

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override; // [audio]
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    /** Adds a block of this cycle when the running recording takes its source; the block starts
        at sample 0 and covers the cycle. No lock, no allocation. [audio] */
    void addSourceData (const juce::AudioBuffer<float>& block, unsigned sourceFlag) noexcept;

    //==============================================================================
    /** Begins writing into file through formatWriter (already open on it, numChannels
        channels) with the sources of sourceMask: resets the counts, wraps the writer in the
        FIFO writer, sizes the buffer, publishes the writer and tells the listeners. A recording
        still running is finished first. [message] */
    void startWriting (std::unique_ptr<juce::AudioFormatWriter> formatWriter, const juce::File& file, unsigned sourceMask);

    /**
        Ends the recording, if one runs: detaches and closes the file, tells the listeners, runs
        the custom and stop-playback actions, then (naming asked) asks for the file's name
        without waiting, and updates the history and runs the finish actions once the file is
        where it belongs. The engine is idle again when this returns. [message]
    */
    void finishRecording();

    /** Whether a writer is published. [any] */
    bool isWriting() const noexcept { return activeWriter.load (std::memory_order_acquire) != nullptr; }

    //==============================================================================
    const std::shared_ptr<BaseRecorderSettings>& getSettings() const noexcept { return settings; }
    const std::shared_ptr<BaseRecorderHistory>& getHistory() const noexcept { return history; }
    const std::shared_ptr<LevelWatcher>& getLevelWatcher() const noexcept { return levelWatcher; }
    /** The file being written; empty while idle. [message] */
    const juce::String& getFilePath() const noexcept { return filePath; }
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getNumChannels() const noexcept { return numChannels; }
    /** The last whole second told to the listeners; -1 while idle and at the start. [message] */
    int getLastPostedSecond() const noexcept { return lastPostedSecond; }
    /** Samples handed to the writer since the recording started. [any] */
    std::int64_t getSamplesHandedOver() const noexcept { return samplesHandedOver.load (std::memory_order_relaxed); }
    /** The thread that drains the writer into the file. */
    juce::TimeSliceThread& getWriterThread() noexcept { return writerThread; }

    void addListener (Listener* l) { listeners.add (l); }       // [message]
    void removeListener (Listener* l) { listeners.remove (l); } // [message]
    /** Calls recorderHistoryChanged on every listener (the history window does, after it
        deleted recordings). [message] */
    void notifyHistoryChanged();

    /** "Recording error:" and the detail, in the program's error box. [any] */
    static void showRecordingError (const juce::String& detail);
    /** "Unable to create folder _FLDNAME_", a line break and the system's text, as a recording
        error. [any] */
    static void showCreateFolderError (const juce::String& folderPath, const juce::String& systemError);

protected:
    //==============================================================================
    // Hooks, each given the post flags in force. [message]
    virtual void startRhythmPlayback (int /*postFlags*/) {}
    virtual void finishCustomAction (int /*postFlags*/) {}
    virtual void startBackingTrackPlayback (int postFlags) = 0;
    virtual void stopAnyPlayback (int postFlags) = 0;
    virtual void showHistory() = 0;
    virtual void revealFile (const juce::File& file) = 0;
    virtual void openFile (const juce::File& file) = 0;
    /** The source channel that feeds recorded channel c for a block of sourceFlag (masked by
        the recording's sources), recordingSources being all the recording takes (where a
        source's modifiers are); the channel itself here. [audio] */
    virtual int mapSourceChannel (int channel, unsigned /*sourceFlag*/, unsigned /*recordingSources*/) const noexcept
    {
        return channel;
    }

private:
    /** Held by the audio thread around its use of the published writer. */
    struct ScopedUse
    {
        explicit ScopedUse (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1, std::memory_order_seq_cst); }
        ~ScopedUse() { count.fetch_sub (1, std::memory_order_release); }
        std::atomic<int>& count;
    };

    void timerCallback() override;
    /** Clears the published writer and waits until the audio thread no longer uses it. */
    RecorderFileWriter* detachWriter() noexcept;
    void ensureCapacity (int blockSize);
    /** Asks where the temporary recording goes, then completes the finishing there. */
    void askForFile (const juce::File& temporary, const juce::String& extension, int postFlags);
    /** Adds or updates the history item of the finished file and runs the finish actions. */
    void completeFinishing (const juce::File& file, int postFlags);

    std::shared_ptr<BaseRecorderSettings> settings;
    std::shared_ptr<BaseRecorderHistory> history;
    juce::String filePath;                          // [message]
    unsigned sourceMask = 0;                        // written before publishing, read by [audio]
    std::atomic<double> sampleRate { 0.0 };         // [any]
    int deviceBlockSize = 0;                        // [message] at device start
    std::atomic<std::int64_t> samplesHandedOver { 0 }; // [audio] while recording
    std::atomic<int> recordedSecond { -1 };         // [audio] whole seconds handed over
    int lastPostedSecond = -1;                      // [message]
    juce::TimeSliceThread writerThread { "Audio Recorder Thread" };
    std::unique_ptr<RecorderFileWriter> writer;     // [message]
    std::atomic<RecorderFileWriter*> activeWriter { nullptr }; // [any] the writer the audio thread sees
    std::atomic<int> audioInUse { 0 };              // [any] raised by the audio thread around its work
    std::atomic<std::int64_t> truncatedSamples { 0 }; // [audio] cycle samples beyond the buffer
    juce::AudioBuffer<float> accumulation;          // sized [message], samples [audio] while recording
    int cycleSamples = 0;                           // [audio] while recording; 0 before the first cycle
    int clearedSamples = 0;                         // [audio] leading samples known to be zero
    std::shared_ptr<LevelWatcher> levelWatcher;
    ListenerList<Listener> listeners;               // [message]

    JUCE_DECLARE_WEAK_REFERENCEABLE (BaseRecorder)
    JUCE_DECLARE_NON_COPYABLE (BaseRecorder)
};
} // namespace cmn

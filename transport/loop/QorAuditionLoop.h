#pragma once

#include "common/core/Ramp.h"
#include "transport/loop/QorAuditionHost.h"
#include "transport/loop/QorLoopWriteTimer.h"
#include "transport/loop/QorLoopingFileSource.h"
#include "transport/loop/QorRecordStorage.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>

namespace qor
{
/**
    One audition phrase: recorded into chunked memory, played from there at once, and half a
    second after the recording ends written to its loop file on the job pool. Once the file has
    been read back, its reader is published and the audio thread switches to it within the block
    that first finds the file's audio ready, so the switch loses no sample; the memory is then
    given back on the message thread.

    A phrase keeps the rate it was recorded at: its file is written at that rate, and its memory
    plays only on a device running at that rate (the file plays at any rate).

    Threads: appendInputData and addLoopToBuffer are [audio] and take no lock; the owner makes
    sure the audio thread does not use the loop while it is prepared, finished or destroyed.
    Everything else is [message] unless marked. The write task runs on the pool and takes the
    file lock, which the audio thread never takes.
*/
class QorAuditionLoop : public std::enable_shared_from_this<QorAuditionLoop>
{
public:
    /** A loop file played at the device rate, opened by its content and read ahead by 131072
        samples on its own "loop reader" thread, looping over the whole file. */
    class LoopFileReader : public QorLoopingFileSource
    {
    public:
        /** Opens the file with the given formats; an empty or relative path gives an invalid
            reader. */
        LoopFileReader (juce::AudioFormatManager& formats, const juce::String& path);
    };

    /** Writes the recording to the loop file half a second after its creation, on the host's job
        pool, reads it back and hands the reader to the loop; once the file plays, lets the
        loop's memory go. Failures go to the host's error box; a partial file is deleted. */
    class WriteToFileTask : public juce::ThreadPoolJob, private juce::AsyncUpdater
    {
    public:
        static constexpr int delayMs = 500;
        /** Below this many free bytes (60 MiB) after a write, the user is warned. */
        static constexpr juce::int64 lowDiskBytes = 62914560;

        /** Starts the half-second timer. [message] */
        WriteToFileTask (QorAuditionLoop& loop, const juce::String& path);
        /** Takes a queued task out of the pool, or waits up to 10000 ms for a running one. [message] */
        ~WriteToFileTask() override;

        /** [pool thread, or the message thread without a pool] */
        JobStatus runJob() override;

        /** Runs a write that has not run yet on the calling thread (or waits for it when it is
            queued): for the end of the program, so that a phrase just recorded is not lost. [message] */
        void completeNow();

        bool isQueued() const noexcept { return pool != nullptr; }
        /** The job has run to its end (written or failed). [any] */
        bool hasRun() const noexcept { return ran.load(); }

    private:
        /** The half second is over: queues the write, or runs it without a pool. [message] */
        void queue();
        void handleAsyncUpdate() override;
        bool writeFile (const juce::File& target);

        QorAuditionLoop& loop;
        const juce::String path;
        juce::ThreadPool* pool = nullptr;  // [message] set once queued
        std::atomic<bool> lowDisk { false }, readerInstalled { false }, ran { false };
        QorLoopWriteTimer timer;           // [message]

        JUCE_DECLARE_NON_COPYABLE (WriteToFileTask)
    };

    static constexpr int numChannels = 2;

    /** A loop for the host; with a non-empty path, the loop file it plays (kept only when it
        opens as a playable file: see hasReader). */
    QorAuditionLoop (QorAuditionHost& host, const juce::String& loopFile);
    /** Deletes the write task first (waiting for a running write), then the reader, then the
        memory. */
    ~QorAuditionLoop();

    /** Stores the device figures, sizes the scratch buffer for blocks of blockSize and prepares
        the reader at the rate. Call while the audio thread does not use the loop. [any] */
    void prepareToPlay (int blockSize, double sampleRate);

    /** Empties the memory and sets the loop up to record at the prepared rate into chunks of
        the pool (one second each), with a fade-in of floor(0.05 x rate) steps; the file is
        written to writePath once the recording has finished. */
    void beginRecording (std::shared_ptr<QorRecordChunkPool> pool, const juce::String& writePath);
    /** The end of a recording, once the audio thread has left it: the memory is cut to what was
        recorded and its last 50 ms fade to 0; samples that could not be stored are reported.
        Returns the recorded length. [any] */
    std::int64_t endRecording();
    /** Schedules the write of the finished recording (replacing an earlier task). Nothing for
        an empty recording or without a write path. [message] */
    void scheduleWrite();
    /** endRecording followed by scheduleWrite. [message] */
    void finishRecording();

    /** Lets the memory go once the file has taken over; true when it has. */
    bool releaseMemoryIfFilePlays();
    /** A write still to come runs now (see WriteToFileTask::completeNow). */
    void completePendingWrite();

    // ---- Audio thread ----
    /** Appends n recorded frames of the two channels (a null channel records silence). */
    void appendInputData (const float* const* channels, int numSamples) noexcept;
    /** Adds numSamples samples of the loop, read at positionSeconds (taken to the nearest device
        sample), into the first two of the channels (null channels are skipped). Plays from
        memory until the file's reader holds the position, then from the file. */
    void addLoopToBuffer (float* const* channels, int numChannels, int numSamples, double positionSeconds) noexcept;

    // ---- Figures ----
    /** The loop's length in samples at the rate: its duration x rate, as the reader counts it.
        0 without audio. [message] */
    std::int64_t getLengthAt (double rate) const;
    /** The file the loop plays from; empty until its file has been written. [any] */
    juce::String getLoopFile() const;
    juce::String getWritePath() const { return writePath; }
    bool hasReader() const noexcept { return reader.load() != nullptr; }
    bool isPlayingFromFile() const noexcept { return playingFromFile.load(); }
    /** The rate the phrase was recorded at (the file's for a restored loop). */
    double getRecordedRate() const noexcept { return recordedRate; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    const QorRecordStorage& getRecording() const noexcept { return recordBuffer; }
    WriteToFileTask* getWriteTask() const noexcept { return writeTask.get(); }

private:
    void installReader (std::unique_ptr<LoopFileReader> newReader, const juce::String& path);
    void renderSource (float* const* dest, std::int64_t position, int n) noexcept;
    void readMemory (float* const* dest, std::int64_t position, int n) const noexcept;

    QorAuditionHost& host;
    std::unique_ptr<WriteToFileTask> writeTask;             // [message]
    QorRecordStorage recordBuffer;
    juce::AudioBuffer<float> scratchBuffer;                 // [audio] sized in prepareToPlay
    cmn::LinearRamp fadeIn { 1.0f };                        // [audio] while recording
    juce::String writePath;                                 // [message]

    mutable juce::CriticalSection fileLock;                 // never taken by the audio thread
    juce::String loopFile;                                  // guarded by fileLock
    std::unique_ptr<LoopFileReader> ownedReader;            // guarded by fileLock
    std::atomic<LoopFileReader*> reader { nullptr };
    std::atomic<bool> playingFromFile { false };

    // Written under fileLock while the audio thread does not use the loop.
    double sampleRate = 0.0, recordedRate = 0.0;
    int blockSize = 0;
    std::int64_t writePosition = 0;                         // [audio] while recording

    JUCE_DECLARE_NON_COPYABLE (QorAuditionLoop)
};
} // namespace qor

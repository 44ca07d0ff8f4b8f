#pragma once

#include "common/core/Ramp.h"
#include "common/level/LevelWatcher.h"
#include "transport/looper/QorLooperStereoGain.h"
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
    One recorded pass of the looper: its audio, its level, pan, mute and solo, its meter, and the
    loop file that takes over from memory once written.

    A layer records into chunked memory (QorRecordStorage, from the looper's chunk pool) and plays
    from there at once. Half a second after its recording ends its WriteToFileTask writes the
    audio to its loop file on the application's job pool, opens the file again by its content and
    publishes the reader, already read ahead from the loop start. The audio thread keeps playing
    from memory until the reader holds the position being played, then switches within the block,
    so the switch loses no sample; the memory is then given back on the message thread.

    Threads: the audio thread calls appendInputData and addLoopToBuffer and takes no lock in them;
    the message thread does everything else. The owner makes sure the audio thread does not use a
    layer while it is prepared, finished or destroyed. Output gains cross as atomics taken at the
    start of a block; the reader is published by an atomic pointer.
*/
class QorLooperLayer : public std::enable_shared_from_this<QorLooperLayer>
{
public:
    /** What a layer needs of the looper that owns it. [message] */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /** Stops the looper and tells the user ("Looper error: " and the text). */
        virtual void reportError (const juce::String& message) = 0;
        /** Recomputes every layer's audible flag from the mutes and solos. */
        virtual void updateLayersAudibility() = 0;
        virtual bool isStarted() = 0;
    };

    /** A loop file played at the device rate, opened by its content, read ahead by 131072
        samples on its own "loop reader" thread and looped over the loop length. */
    class LoopFileReader : public QorLoopingFileSource
    {
    public:
        /** Opens the file with the program's audio formats; an empty path gives an invalid
            reader. */
        explicit LoopFileReader (const juce::String& path);
    };

    /** Writes the layer's memory to its loop file, half a second after its creation, on the
        application's job pool; then installs a reader of the file in the layer and, once the
        file plays, lets the layer's memory go. Failures reach the owner's reportError on the
        message thread. */
    class WriteToFileTask : public juce::ThreadPoolJob, private juce::AsyncUpdater
    {
    public:
        static constexpr int delayMs = 500;
        /** Below this many free bytes (60 MiB) after a write, the user is warned. */
        static constexpr juce::int64 lowDiskBytes = 62914560;

        /** Free bytes on the file's volume; replaceable for tests (null restores the system's). */
        using FreeSpaceQuery = juce::int64 (*) (const juce::File&);
        static void setFreeSpaceQuery (FreeSpaceQuery query) noexcept;

        /** Starts the half-second timer. [message] */
        WriteToFileTask (Owner& owner, QorLooperLayer& layer, const juce::String& path);
        /** Takes a queued task out of the pool, or waits up to 10000 ms for a running one. [message] */
        ~WriteToFileTask() override;

        /** [pool thread] */
        JobStatus runJob() override;

        /** Writes now, on the calling thread, unless the write has run: a queued write leaves the
            pool, a running one is waited for (up to 10000 ms). [message] */
        void runNow();

        bool isQueued() const noexcept { return pool != nullptr; }
        /** The job has run to its end (written or failed). [any] */
        bool hasRun() const noexcept { return ran.load(); }

    private:
        /** The half second is over: queues the write on the services' job pool. [message] */
        void queue();
        void handleAsyncUpdate() override;
        void report (const juce::String& message);
        /** The pool asked the job to stop, and runNow is not running it to its end. */
        bool stopAsked() noexcept { return ! runningOnCaller.load() && shouldExit(); }
        bool writeFile (const juce::File& target);

        Owner& owner;
        QorLooperLayer& layer;
        const juce::String path;
        const double fileRate;              // the rate and channels the layer recorded at
        const int channels;
        juce::ThreadPool* pool = nullptr;   // [message] set once queued
        juce::CriticalSection reportLock;
        juce::StringArray reports;          // guarded by reportLock: raised on the pool thread
        std::atomic<bool> lowDisk { false }, readerInstalled { false }, ran { false }, runningOnCaller { false };
        QorLoopWriteTimer timer;            // [message]

        JUCE_DECLARE_NON_COPYABLE (WriteToFileTask)
    };

    /** How the looper starts a recording into this layer. */
    struct RecordingSetup
    {
        std::shared_ptr<QorRecordChunkPool> pool; // chunks of numChannels x one second
        std::int64_t writePosition = 0;           // the loop position the recording starts at
        std::int64_t loopLength = 0;              // 0 for the first layer (free length)
        int numChannels = 2;
        juce::String targetFile;                  // empty: the layer stays in memory
        double sampleRate = 0.0;
        /** The longest recording kept (0: one hour); an overdub keeps one loop. */
        std::int64_t maxLength = 0;
    };

    /** A layer for the owner; with a non-empty path, the loop file it plays (kept when it opens
        as a playable file). [message] */
    QorLooperLayer (Owner& owner, const juce::String& loopFile);
    /** Deletes the write task first (waiting for a running write), then the reader, then the
        memory. [message] */
    ~QorLooperLayer();

    // ---- Message thread ----
    /** Stores the figures, prepares the reader and the work buffer, gives the gain ramps
        floor(0.05 x rate) steps and sets them at once, and tells the meter. */
    void prepareToPlay (int blockSize, double sampleRate);
    /** Recomputes the two output gains from level, pan and the audible flag: ramped when
        smoothly, else at once. */
    void updateGains (bool smoothly);
    void setMute (bool mute);
    void setSolo (bool solo);
    /** Level in dB (clamped to -100..12) and pan (-1..1); then call updateGains. */
    void setLevelDb (double dB) noexcept;
    void setPan (double newPan) noexcept;
    void setAudible (bool isAudible) noexcept { audible.store (isAudible); }

    /** Empties the memory and sets the layer up to record from setup.writePosition, with a
        50 ms fade-in. */
    void beginRecording (const RecordingSetup& setup);
    /** The end of a recording: the first layer's memory grows by (firstLayerLength + block size
        - write position) frames when that is positive; an overdub's becomes exactly one loop
        long (the write position becomes the loop length when it wrapped). Then the last 50 ms
        fade out to 0, lost frames are reported, and a write task for the target file (if any)
        replaces an earlier one. */
    void finishRecording (std::int64_t firstLayerLength);
    /** The loop length in frames at the layer's rate, for a layer whose loop is fixed after its
        recording (the first layer) or restored; the reader loops over it (0: the whole file). */
    void setLoopLength (std::int64_t frames);
    /** The device stopped: the reader lets its thread go, rate and block size become 0 and
        the meter is reset. */
    void deviceStopped();
    /** Runs a write still waiting (for its timer or in the pool) to its end now. [message] */
    void finishPendingWrite();
    /** Lets the memory go once the file has taken over and no hold keeps it; true when it
        has. */
    bool releaseMemoryIfFilePlays();
    /** Keeps the memory from being let go until the returned token is dropped (on any thread):
        a reader apart from the audio thread, such as the mix export, reads it meanwhile. */
    std::shared_ptr<void> holdMemory();

    /** The loop file at path opened by its content with the program's formats (or the same
        formats registered here when no services are installed); null when it does not read. */
    static std::unique_ptr<juce::AudioFormatReader> openLoopFile (const juce::String& path);

    /** Copies n frames of the memory from position (wrapping round its length) into two
        channels; silence when it is empty. [any] while nothing writes the memory */
    void readMemory (float* const* dest, std::int64_t position, int n) const noexcept;

    // ---- Audio thread ----
    /** Where the recording begins: the loop position playing when the audio thread took the
        layer over (an overdub), before its first append. */
    void setWritePosition (std::int64_t frames) noexcept { writePosition = juce::jmax<std::int64_t> (0, frames); }
    /** Appends n recorded frames at the write position (wrapping round the loop length of an
        overdub; null channels record silence). */
    void appendInputData (const float* const* channels, int n) noexcept;
    /** Adds n samples of the layer at positionSeconds (taken to the nearest sample, so that a
        position handed over in seconds never lands one sample early) into outputs 0 and 1
        (further outputs untouched), with the gains, and feeds the meter when asked. It plays
        from memory until the file's reader holds the position, then from the file. */
    void addLoopToBuffer (float* const* outputs, int numOutputs, int n, bool feedMeter, double positionSeconds) noexcept;

    // ---- Fields read by the looper, its strips and the tests ----
    juce::String name;
    juce::uint32 colour = 0xff000000;
    /** The written loop file; empty until written. [message] */
    juce::String getFile() const;
    std::shared_ptr<cmn::LevelWatcher> getLevelWatcher() const noexcept { return levelWatcher; }
    bool isMuted() const noexcept { return mute.load(); }
    bool isSoloed() const noexcept { return solo.load(); }
    bool isAudible() const noexcept { return audible.load(); }
    double getLevelDb() const noexcept { return levelDb; }
    double getPan() const noexcept { return pan; }
    float getTargetGainLeft() const noexcept { return gains.getTargetLeft(); }
    float getTargetGainRight() const noexcept { return gains.getTargetRight(); }
    bool isWrapped() const noexcept { return wrapped; }
    std::int64_t getWritePosition() const noexcept { return writePosition; }
    std::int64_t getLoopLength() const noexcept { return loopLength; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    const QorRecordStorage& getRecording() const noexcept { return recordBuffer; }
    /** Frames the recording could not keep (the chunk reserve ran dry). [any] */
    std::int64_t getMissingSamples() const noexcept { return recordBuffer.getMissingFrames(); }
    bool hasReader() const noexcept { return reader.load() != nullptr; }
    /** The installed reader, or null. [any] */
    LoopFileReader* getReader() const noexcept { return reader.load(); }
    /** The file has taken over from memory. [any] */
    bool isPlayingFromFile() const noexcept { return playingFromFile.load(); }
    WriteToFileTask* getWriteTask() const noexcept { return writeTask.get(); }

private:
    void installReader (std::unique_ptr<LoopFileReader> newReader, const juce::String& path);
    void renderSource (float* const* dest, std::int64_t position, int n) noexcept;

    Owner& owner;
    std::shared_ptr<cmn::LevelWatcher> levelWatcher;
    std::atomic<bool> mute { false }, solo { false }, audible { true };
    double levelDb = 0.0, pan = 0.0; // [message]

    QorLooperStereoGain gains;
    cmn::LinearRamp fadeIn { 1.0f };                        // [audio] while recording

    std::unique_ptr<WriteToFileTask> writeTask;             // [message]
    QorRecordStorage recordBuffer;
    juce::AudioBuffer<float> workBuffer;                    // [audio] sized in prepareToPlay
    juce::String targetFile;                                // [message]

    mutable juce::CriticalSection fileLock;                 // never taken by the audio thread
    juce::String file;                                      // guarded by fileLock
    std::unique_ptr<LoopFileReader> ownedReader;            // guarded by fileLock
    std::atomic<LoopFileReader*> reader { nullptr };
    std::atomic<bool> playingFromFile { false };
    std::shared_ptr<std::atomic<int>> memoryHolds = std::make_shared<std::atomic<int>> (0);

    int sampleRateInt = 0, numChannels = 2;
    // Written on the message thread under fileLock (the writer's thread reads them there too);
    // the audio thread reads them while no preparation runs.
    int blockSize = 0;
    double sampleRate = 0.0;
    std::int64_t loopLength = 0;
    std::int64_t writePosition = 0;                         // [audio] while recording
    bool wrapped = false;

    JUCE_DECLARE_NON_COPYABLE (QorLooperLayer)
};
} // namespace qor

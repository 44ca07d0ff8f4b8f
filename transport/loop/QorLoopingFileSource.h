#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace qor
{
/**
    A file played at the device rate through a read-ahead ring: the looper's layers, the audition
    loop and the history preview play their files through it.

    The file is opened by its content: every registered format is tried on the stream in turn, so
    WAV data under another extension opens. A thread of the source's own reads the file ahead of
    the audio thread into a single-producer, single-consumer ring of stereo samples (a mono file
    plays on both channels), converting the file's rate to the device rate on the way. With
    looping on it runs over the loop length (in device samples) and straight on across the loop
    point, so a wrap never waits for the disk; with looping off it runs on in silence after the
    end.

    The audio thread asks for a block at a loop position. When the ring holds that position the
    block comes from the ring; otherwise the ring is repositioned a little ahead and the caller
    plays what it has (a memory copy, or silence) until the block that reaches that position. The
    audio thread never wakes the reader thread (that would take a lock): the thread looks at its
    requests every few milliseconds.

    Threads: construction, prepare, release and destruction are [message]; read and isReadyAt are
    [audio] (one thread); the reader thread owns the file.
*/
class QorLoopingFileSource
{
public:
    static constexpr int defaultReadAheadSamples = 131072;

    /** Opens the file (nothing for an empty path, a file no format reads, one with no samples
        or no rate); the thread, named threadName, starts in prepare. */
    QorLoopingFileSource (juce::AudioFormatManager& formats, const juce::File& file,
                          const juce::String& threadName = "loop reader",
                          int readAheadSamples = defaultReadAheadSamples);
    /** Plays a reader already opened (null gives an invalid source). */
    QorLoopingFileSource (std::unique_ptr<juce::AudioFormatReader> openedReader, const juce::File& file,
                          const juce::String& threadName = "loop reader",
                          int readAheadSamples = defaultReadAheadSamples);
    virtual ~QorLoopingFileSource();

    /** The first reader one of the registered formats makes of the file's content, kept only
        when it is playable (samples, a rate, and every byte its header promises); else null. */
    static std::unique_ptr<juce::AudioFormatReader> openByContent (juce::AudioFormatManager& formats, const juce::File& file);

    /** True when the file opened with more than 0 samples and a positive rate. [any] */
    bool isValid() const noexcept { return reader != nullptr; }
    const juce::File& getFile() const noexcept { return file; }
    double getFileSampleRate() const noexcept { return reader != nullptr ? reader->sampleRate : 0.0; }
    std::int64_t getFileLengthInSamples() const noexcept { return reader != nullptr ? reader->lengthInSamples : 0; }

    /** Sets the device rate and the loop length in file frames (0 or less, or beyond the file,
        takes the whole file), then fills the ring from position 0 and (re)starts the thread.
        Nothing for an invalid source. Call while no read runs. [message] */
    void prepare (double deviceSampleRate, std::int64_t loopLengthInFileFrames, bool looping = true);
    /** Stops the thread; read gives nothing until the next prepare. [message] */
    void release();
    bool isPrepared() const noexcept { return prepared; }

    /** The loop length (or the file's length without looping) in device samples. [any] */
    std::int64_t getLoopLength() const noexcept { return loopLength; }

    /** Fills the end of a block of n samples starting at the loop position: the return value is
        the offset from which dest holds file samples; dest before it is untouched (n when the
        ring does not reach this block yet). Channels beyond two, and null channels, are left
        alone. Should the ring run short inside the block, the rest is silence and the ring is
        repositioned. [audio] */
    int read (float* const* dest, int numChannels, int n, std::int64_t position) noexcept;

    /** True when a read of n samples at position would come whole from the ring. [audio] */
    bool isReadyAt (std::int64_t position, int n) const noexcept;

    /** Waits until the reader thread has finished one more pass (a fill or a reposition), at
        most timeoutMs; false on time-out. For tests and the message thread. [any] */
    bool waitForReaderPass (int timeoutMs);

private:
    /** The reader's thread, a member so that a class built on the source can be destroyed while
        it runs: the source stops it before any of its own members go. */
    class ReaderThread : public juce::Thread
    {
    public:
        ReaderThread (const juce::String& name, QorLoopingFileSource& s) : juce::Thread (name), source (s) {}
        void run() override { source.run(); }

    private:
        QorLoopingFileSource& source;
    };

    void run();
    bool serveRequest();
    int fill();
    int produce (int count);
    void readFileFrames (std::int64_t start, int count);
    std::int64_t wrapPosition (std::int64_t position) const noexcept;
    void requestPosition (std::int64_t position) noexcept;
    int available() const noexcept;

    const juce::File file;
    std::unique_ptr<juce::AudioFormatReader> reader;
    const int capacity;

    // Set in prepare while the thread is stopped.
    bool prepared = false, looping = true;
    double ratio = 1.0;                     // file frames per device sample
    std::int64_t loopLength = 0;            // device samples
    std::int64_t loopLengthInFile = 0;      // file frames
    int lead = 4096;                        // how far ahead a reposition aims, device samples
    std::vector<float> ring[2];
    juce::AudioBuffer<float> fileBlock;     // [reader thread]
    juce::LagrangeInterpolator interpolators[2]; // [reader thread]

    // [reader thread]: where the next produced sample lies.
    std::int64_t producePosition = 0;      // device samples in the loop
    std::int64_t fileReadPosition = 0;     // file frames
    std::int64_t servedRequest = 0;

    // Producer to consumer.
    std::atomic<std::uint64_t> writeIndex { 0 };
    std::atomic<std::uint64_t> publishedStartIndex { 0 };
    std::atomic<std::int64_t> publishedStartPosition { 0 };
    std::atomic<std::int64_t> publishedGeneration { 0 };

    // Consumer to producer: the generation and position of the latest reposition request.
    std::atomic<std::int64_t> requestedGeneration { 0 };
    std::atomic<std::int64_t> requestedPosition { 0 };
    std::atomic<std::uint64_t> readIndex { 0 };

    // [audio] the consumer's view.
    std::int64_t readPosition = 0;  // loop position of the sample at readIndex
    std::int64_t wantedGeneration = 0;
    std::int64_t targetPosition = 0; // where the pending or served reposition starts
    bool following = true;          // the ring's generation is the wanted one and readIndex is in it

    juce::WaitableEvent passDone;
    ReaderThread thread;

    JUCE_DECLARE_NON_COPYABLE (QorLoopingFileSource)
};
} // namespace qor

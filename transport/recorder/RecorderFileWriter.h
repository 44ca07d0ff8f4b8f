#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace cmn
{
/**
    Hands audio from the audio thread to a file: the audio thread copies each block into a FIFO,
    a client of a time-slice thread drains it into the format writer.

    Unlike juce::AudioFormatWriter::ThreadedWriter, a write never wakes the thread (waking takes
    the thread's lock): the client polls every few milliseconds while it is registered, which the
    FIFO's length covers many times over. A block that does not fit whole is refused and counted.
*/
class RecorderFileWriter : private juce::TimeSliceClient
{
public:
    static constexpr int maxChannels = 8;

    /** Takes the format writer and joins the thread. [message] */
    RecorderFileWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter, juce::TimeSliceThread& thread,
                        int fifoSamplesPerChannel);
    /** Closes the file if that was not done. [message] */
    ~RecorderFileWriter() override;

    /** Leaves the thread, writes what is left in the FIFO and closes the format writer, which
        completes the file; the writer takes nothing more afterwards. [message] */
    void close();

    /** Queues numSamples samples of the writer's channels; false, and the block counted as lost,
        when the FIFO has no room for all of it. Never allocates, locks or waits. [audio] */
    bool write (const float* const* channels, int numSamples) noexcept;

    /** Samples refused by write or by the format writer since the start. [any] */
    std::int64_t getLostSamples() const noexcept { return lostSamples.load (std::memory_order_relaxed); }

    int getNumChannels() const noexcept { return numChannels; }

private:
    int useTimeSlice() override;
    /** Drains the FIFO into the file; returns the samples written. [writer thread] */
    int writePending();

    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::TimeSliceThread& thread;
    const int numChannels;
    juce::AbstractFifo fifo;
    juce::AudioBuffer<float> buffer;
    /** The FIFO's channels, taken once: the two threads touch only the samples, never the
        buffer object. */
    std::array<float*, maxChannels> channelData {};
    std::atomic<std::int64_t> lostSamples { 0 };

    JUCE_DECLARE_NON_COPYABLE (RecorderFileWriter)
};
} // namespace cmn

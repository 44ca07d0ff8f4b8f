/*
 * Carries audio from a real-time producer to a file through a ring buffer with one writer and one
 * reader. The producer copies a block in and publishes it, and the time-slice client later passes
 * the same memory to the format writer without another copy. Closing first removes the client,
 * then drains the remainder on the calling thread.
 */
#include "transport/recorder/RecorderFileWriter.h"

#include <array>

namespace cmn
{
namespace
{
// How long the drain waits between looks at an empty FIFO: a 32768-sample FIFO holds about
// 680 ms at 48 kHz.
constexpr int recorderPollMs = 5;
} // namespace

RecorderFileWriter::RecorderFileWriter (std::unique_ptr<juce::AudioFormatWriter> formatWriter,
                                        juce::TimeSliceThread& t, int fifoSamplesPerChannel)
    : writer (std::move (formatWriter)),
      thread (t),
      numChannels (juce::jlimit (1, maxChannels, writer != nullptr ? (int) writer->getNumChannels() : 1)),
      fifo (fifoSamplesPerChannel + 1), // one slot of the FIFO always stays empty
      buffer (numChannels, fifoSamplesPerChannel + 1)
{
    buffer.clear(); // touches every page here, not on the audio thread's first writes
    for (int c = 0; c < numChannels; ++c)
        channelData[(size_t) c] = buffer.getWritePointer (c);
    // Registered last, because the thread may call useTimeSlice at once and needs the FIFO and
    // channel pointers ready.
    thread.addTimeSliceClient (this);
}

RecorderFileWriter::~RecorderFileWriter()
{
    close();
}

void RecorderFileWriter::close()
{
    // Removal waits for a slice in progress, so the loop below is the FIFO's only reader. A second
    // close finds nothing left to do.
    thread.removeTimeSliceClient (this);
    while (writePending() > 0)
    {
    }
    writer.reset();
}

bool RecorderFileWriter::write (const float* const* channels, int numSamples) noexcept
{
    if (numSamples <= 0)
        return true;

    int start1, size1, start2, size2;
    // The free space may wrap: with 8 slots and the write position at 6, 4 samples become 2 at
    // slot 6 and 2 at slot 0.
    fifo.prepareToWrite (numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
    {
        lostSamples.fetch_add (numSamples, std::memory_order_relaxed);
        return false;
    }
    for (int c = 0; c < numChannels; ++c)
    {
        juce::FloatVectorOperations::copy (channelData[(size_t) c] + start1, channels[c], size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy (channelData[(size_t) c] + start2, channels[c] + size1, size2);
    }
    // Publishes the block only after every channel is copied, so the reader can't see half-filled
    // samples.
    fifo.finishedWrite (size1 + size2);
    return true;
}

int RecorderFileWriter::useTimeSlice()
{
    return writePending() > 0 ? 0 : recorderPollMs;
}

int RecorderFileWriter::writePending()
{
    int start1, size1, start2, size2;
    fifo.prepareToRead (fifo.getNumReady(), start1, size1, start2, size2);
    const int total = size1 + size2;
    if (total == 0)
        return 0;

    std::array<const float*, maxChannels> pointers {};
    const auto writePart = [&] (int start, int size)
    {
        if (size <= 0)
            return;
        for (int c = 0; c < numChannels; ++c)
            pointers[(size_t) c] = channelData[(size_t) c] + start;
        if (writer == nullptr || ! writer->writeFromFloatArrays (pointers.data(), numChannels, size))
            lostSamples.fetch_add (size, std::memory_order_relaxed);
    };
    writePart (start1, size1);
    writePart (start2, size2);
    // Frees the space even when the format writer failed, otherwise the same samples would be
    // tried again and the FIFO would fill up.
    fifo.finishedRead (total);
    return total;
}
} // namespace cmn

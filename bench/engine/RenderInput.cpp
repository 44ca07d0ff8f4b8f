#include "bench/engine/RenderInput.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace qor::bench
{
namespace
{
// The frames a PCM file's bytes cover, from its memory-mapped reader: the map is cut to the
// file's real size. Negative when the format has no such reader.
juce::int64 framesCoveredByTheFile (juce::AudioFormatManager& formats, const juce::AudioFormatReader& reader,
                                    const juce::File& file)
{
    for (int i = 0; i < formats.getNumKnownFormats(); ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (format->getFormatName() != reader.getFormatName())
            continue;

        std::unique_ptr<juce::MemoryMappedAudioFormatReader> mapped (format->createMemoryMappedReader (file));
        if (mapped == nullptr)
            return -1;
        // The declared length is lifted (it may even have overflowed to a negative count): the
        // map asked for is cut to the file, and what remains is what the file holds.
        mapped->lengthInSamples = std::numeric_limits<juce::int64>::max() / 1024;
        if (! mapped->mapEntireFile())
            return 0;
        return mapped->getMappedSection().getEnd();
    }
    return -1;
}
} // namespace

juce::Result RenderInput::read (juce::AudioFormatManager& formats, const juce::File& file, juce::AudioBuffer<float>& dest,
                                double& sampleRate, juce::int64 maxFrames)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return juce::Result::fail ("cannot read " + file.getFullPathName());
    sampleRate = reader->sampleRate;

    // A frame count of 2^31 or more that the reader took as signed leaves it a negative length and
    // nothing to read. For PCM the frames present follow from where the data starts, which one
    // frame read at the start reveals (the stream then stands just after it).
    if (reader->lengthInSamples < 0 && reader->input != nullptr && reader->bitsPerSample >= 8 && reader->numChannels > 0)
    {
        const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) (reader->bitsPerSample / 8);
        const auto size = reader->input->getTotalLength();
        reader->lengthInSamples = size / bytesPerFrame;
        juce::AudioBuffer<float> first ((int) reader->numChannels, 1);
        reader->read (&first, 0, 1, 0, true, true);
        const auto dataStart = reader->input->getPosition() - bytesPerFrame;
        reader->lengthInSamples = dataStart >= 0 && size > dataStart ? (size - dataStart) / bytesPerFrame : 0;
    }

    auto frames = std::max ((juce::int64) 0, reader->lengthInSamples);
    const auto covered = framesCoveredByTheFile (formats, *reader, file);
    const bool bounded = covered >= 0;
    if (bounded)
    {
        // A negative count is a 32-bit frame count the reader took as signed.
        frames = reader->lengthInSamples < 0 ? covered : std::min (frames, covered);
        reader->lengthInSamples = frames; // the reader returns silence beyond its length
    }
    if (bounded && frames > maxFrames)
        return juce::Result::fail (file.getFullPathName() + " is too long to render in one piece");

    // Read in pieces into storage that grows with what was read, so a false length costs nothing.
    constexpr int chunk = 65536;
    std::vector<float> channels[2];
    juce::AudioBuffer<float> piece (2, chunk);
    juce::int64 done = 0;
    int piecesAfterTheEnd = 0;
    while (done < frames)
    {
        // A decoder may still hold samples when its stream has run dry: one more piece, then stop.
        if (! bounded && reader->input != nullptr && reader->input->isExhausted() && ++piecesAfterTheEnd > 1)
            break;

        const int n = (int) std::min ((juce::int64) chunk, frames - done);
        if (done + n > maxFrames)
            return juce::Result::fail (file.getFullPathName() + " is too long to render in one piece");

        piece.clear();
        reader->read (&piece, 0, n, done, true, true);
        for (int c = 0; c < 2; ++c)
            channels[c].insert (channels[c].end(), piece.getReadPointer (c), piece.getReadPointer (c) + n);
        done += n;
    }

    dest.setSize (2, (int) done);
    if (done > 0)
        for (int c = 0; c < 2; ++c)
            dest.copyFrom (c, 0, channels[c].data(), (int) done);
    return juce::Result::ok();
}
} // namespace qor::bench

#include "common/audio/AudioFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace cmn
{
namespace
{
/** What the stream information of a FLAC file tells of its size. */
struct FlacStreamInfo
{
    juce::int64 totalSamples = 0; ///< 0 when the encoder did not know it
    int maxBlockSize = 0;
    int minFrameBytes = 0; ///< 0 when the encoder did not know it
};

/** The stream information of a FLAC file that starts with its marker and that block (as every
    FLAC file does), read from the stream's start; the stream is put back where it was. None for
    anything else. */
std::optional<FlacStreamInfo> readFlacStreamInfo (juce::InputStream& stream)
{
    const auto position = stream.getPosition();
    std::array<juce::uint8, 42> head {};
    const bool read = stream.setPosition (0) && stream.read (head.data(), (int) head.size()) == (int) head.size();
    stream.setPosition (position);

    // "fLaC", then the first block's header: type 0 (stream information) in its low 7 bits.
    if (! read || std::memcmp (head.data(), "fLaC", 4) != 0 || (head[4] & 0x7f) != 0)
        return std::nullopt;

    // Big-endian fields: block sizes (16 bits each), frame sizes (24 bits each), then rate,
    // channels and sample size in 64 bits whose last 4 bits begin the 36-bit sample total.
    const auto* info = head.data() + 8;
    FlacStreamInfo result;
    result.maxBlockSize = (info[2] << 8) | info[3];
    result.minFrameBytes = (info[4] << 16) | (info[5] << 8) | info[6];
    result.totalSamples = ((juce::int64) (info[13] & 0x0f) << 32) | ((juce::int64) info[14] << 24) | ((juce::int64) info[15] << 16)
                          | ((juce::int64) info[16] << 8) | (juce::int64) info[17];
    return result;
}
} // namespace

void registerAudioFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);
}

bool isAudioFile (juce::AudioFormatManager& formats, const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    for (auto* format : formats)
    {
        if (auto stream = file.createInputStream())
            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (stream.release(), true) })
                return true;
    }
    return false;
}

bool holdsDeclaredAudio (juce::AudioFormatReader& reader, juce::int64 sourceBytes)
{
    if (sourceBytes < 0)
        return true;

    const auto declared = reader.lengthInSamples;
    const auto format = reader.getFormatName();
    if (format == "WAV file" || format == "AIFF file")
    {
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);
        return bytesPerFrame <= 0 || declared <= sourceBytes / bytesPerFrame;
    }

    if (format == "FLAC file" && reader.input != nullptr)
    {
        if (const auto info = readFlacStreamInfo (*reader.input))
        {
            // A frame holds at most 65535 samples and takes at least 10 bytes: a 6-byte header,
            // a subframe of one header byte and one value of 4 bits or more (2 bytes once
            // padded), and a 2-byte check sum.
            constexpr int largestBlock = 65535, leastFrameBytes = 10;
            const auto samples = std::max (declared, info->totalSamples);
            const juce::int64 block = info->maxBlockSize >= 16 ? info->maxBlockSize : largestBlock;
            const auto frames = (samples + block - 1) / block;
            return frames <= sourceBytes / std::max (info->minFrameBytes, leastFrameBytes);
        }
    }

    // No compressed format we read packs more than 8192 frames into a byte.
    constexpr juce::int64 framesPerByte = 8192;
    return declared / framesPerByte <= sourceBytes;
}

int recordingQualityOptionFor (juce::AudioFormat& format)
{
    if (! format.isCompressed())
        return 0;
    if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
        return 5;
    if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
        return 6;
    return 0;
}
} // namespace cmn

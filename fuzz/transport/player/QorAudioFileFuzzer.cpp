// Feeds arbitrary bytes to the backing track's loader as the content of a file the user opened.
// Nothing may crash; a load either fails with a message and leaves no track, or leaves a copy
// that reads back through the same formats with at least one frame and a 32-digit digest.
#include "common/audio/AudioFormats.h"
#include "transport/player/QorAudioFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
// A few bytes may claim hours of audio in thousands of channels (a header's fields): the
// loader would copy them all as silence, correctly but for minutes, the readers stepping through
// every channel of every frame. Inputs stop after this many blocks, which also runs the stop
// path, and headers claiming more channels than this are left out.
constexpr int maxBlocks = 16;
constexpr unsigned int maxChannels = 64;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        cmn::registerAudioFormats (formats);

    {
        std::unique_ptr<juce::AudioFormatReader> probe (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, size, false)));
        if (probe != nullptr && probe->numChannels > maxChannels)
            return 0;
    }

    int blocks = 0;
    qor::QorAudioFile::CopyControl control;
    control.shouldStop = [&blocks] { return ++blocks > maxBlocks; };

    qor::QorAudioFile track;
    const auto result = qor::QorAudioFile::copyFromStream (std::make_unique<juce::MemoryInputStream> (data, size, false), formats,
                                                          qor::QorAudioFile::defaultEncodingQuality, "fuzz", track, control);
    if (result.failed())
    {
        if (result.getErrorMessage().isEmpty() || ! track.data.isEmpty() || track.md5.isNotEmpty())
            std::abort();
        return 0;
    }

    if (track.md5.length() != 32 || ! track.md5.containsOnly ("0123456789abcdef"))
        std::abort();
    std::unique_ptr<juce::AudioFormatReader> copy (formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (track.data, false)));
    if (copy == nullptr || copy->lengthInSamples < 1 || copy->numChannels < 1 || copy->numChannels > 2)
        std::abort();
    return 0;
}

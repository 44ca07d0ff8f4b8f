/*
 * Turns the raw bytes of an impulse block into float samples in two stages. parseHead finds where
 * the audio payload starts and what gain comes with it; decode then offers that payload to the
 * audio formats and checks the result against the class bounds. Failures are reported through the
 * valid and readable flags rather than by exceptions for lack of memory. The one piece of shared
 * state is the installed format manager, which each decode looks up afresh.
 */
#include "effects/amps/QorImpulseBlock.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace qor
{
namespace
{
// Not owned here; null selects the built-in manager.
std::atomic<juce::AudioFormatManager*> installedManager { nullptr };

juce::AudioFormatManager& formatManager()
{
    if (auto* m = installedManager.load())
        return *m;
    // Function statics are built once, on first use and thread-safely; the comma expression makes
    // registering the formats part of that single initialisation.
    static juce::AudioFormatManager basic;
    static const bool registered = (basic.registerBasicFormats(), true);
    juce::ignoreUnused (registered);
    return basic;
}

std::uint32_t readWord (const std::uint8_t* p) noexcept
{
    // Assembled byte by byte, so neither the alignment of the block nor the byte order of the
    // machine matters: 56 4E 49 52 gives 0x52494E56.
    return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24);
}

/** The first format that reads the stream, the stream going back to its start after each refusal. */
std::unique_ptr<juce::AudioFormatReader> findReader (std::unique_ptr<juce::MemoryInputStream> stream)
{
    auto& manager = formatManager();
    const auto start = stream->getPosition();
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
    {
        // A format that refused the stream may already have consumed bytes from it.
        stream->setPosition (start);
        // The false keeps the stream alive after a refusal, so that the next format can still try
        // it.
        if (auto* reader = manager.getKnownFormat (i)->createReaderFor (stream.get(), false))
        {
            stream.release();   // the reader owns it now
            return std::unique_ptr<juce::AudioFormatReader> (reader);
        }
    }
    return nullptr;
}
} // namespace

QorImpulseBlock::Head QorImpulseBlock::parseHead (const void* data, std::size_t size) noexcept
{
    Head head;
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    if (bytes == nullptr)
        return head;

    // Without the magic the whole block is payload. This is valid even for size 0; decode turns
    // the empty payload away.
    if (size < 4 || readWord (bytes) != magic)
    {
        head.valid = true;
        head.payloadSize = size;
        return head;
    }

    head.hasMagic = true;
    if (size < 5)
        return head;
    head.version = bytes[4];
    // Versions below 4 have a five-byte head: four of magic, one of version.
    if (head.version < gainVersion)
    {
        head.valid = true;
        head.payloadOffset = 5;
        head.payloadSize = size - 5;
        return head;
    }

    // The gain fills bytes 5 to 8, so a 100-byte version 4 block leaves 91 bytes of payload from
    // offset 9.
    if (size < 9)
        return head;
    float gain;
    const std::uint32_t bits = readWord (bytes + 5);
    std::memcpy (&gain, &bits, sizeof (gain));
    // Tested before the limiting below, since a NaN has no order and would pass through it.
    if (! std::isfinite (gain))
        return head;
    head.hasGain = true;
    head.gain = juce::jlimit (-maxGain, maxGain, gain);
    head.valid = true;
    head.payloadOffset = 9;
    head.payloadSize = size - 9;
    return head;
}

QorImpulseBlock::Decoded QorImpulseBlock::decode (const void* data, std::size_t size)
{
    Decoded result;
    result.head = parseHead (data, size);
    if (! result.head.valid || result.head.payloadSize == 0)
        return result;

    try
    {
        // The stream reads the caller's bytes in place without a copy; it and its reader are gone
        // before decode returns.
        auto stream = std::make_unique<juce::MemoryInputStream> (static_cast<const char*> (data) + result.head.payloadOffset,
                                                                 result.head.payloadSize, false);
        auto reader = findReader (std::move (stream));
        if (reader == nullptr)
            return result;

        const auto frames = reader->lengthInSamples;
        const auto channels = (int) reader->numChannels;
        const double rate = reader->sampleRate;
        // Checked before allocating, which also makes the cast of frames to int lossless. The rate
        // test is negated so that a NaN rate fails as well.
        if (frames <= 0 || frames > maxFrames || channels < 1 || channels > maxChannels
            || ! (rate >= minRate && rate <= maxRate))
            return result;

        result.samples.setSize (channels, (int) frames);
        if (! reader->read (&result.samples, 0, (int) frames, 0, true, channels > 1))
        {
            result.samples.setSize (0, 0);
            return result;
        }
        // A floating-point file may hold NaN or infinities, which would poison the convolution.
        for (int c = 0; c < channels; ++c)
            for (auto* p = result.samples.getWritePointer (c), *end = p + frames; p != end; ++p)
                if (! std::isfinite (*p))
                    *p = 0.0f;
        result.numChannels = channels;
        result.sampleRate = rate;
        result.readable = true;
    }
    catch (const std::bad_alloc&)
    {
        // Also drops samples that were allocated before the failure, so an unreadable result stays
        // empty.
        result.samples.setSize (0, 0);
        result.readable = false;
    }
    return result;
}

void QorImpulseBlock::setFormatManager (juce::AudioFormatManager* manager) noexcept
{
    installedManager.store (manager);
}
} // namespace qor

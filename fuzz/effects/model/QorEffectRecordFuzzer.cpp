// Feeds arbitrary bytes to the effect record reader, as a preset from a user or the forum would.
// The first byte picks the format version; the rest is read as records until the reader stops.
// Whatever it reads must write back and read again as the same effect, writing the same bytes.
#include "effects/model/QorEffectFactory.h"
#include "fuzz/effects/model/SameRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
const std::shared_ptr<qor::QorEffectFactory>& catalogue()
{
    static const auto factory = std::make_shared<qor::QorEffectFactory> (nullptr);
    return factory;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int formatVersion = data[0] & 3;
    juce::MemoryInputStream in (data + 1, size - 1, false);

    while (! in.isExhausted())
    {
        const auto effect = qor::QorEffectInfo::readFromStream (catalogue(), in, formatVersion);
        if (effect == nullptr)
            break;

        juce::MemoryOutputStream out;
        effect->writeToStream (out);
        juce::MemoryInputStream again (out.getData(), out.getDataSize(), false);
        const auto reread = qor::QorEffectInfo::readFromStream (catalogue(), again, 2);
        if (reread == nullptr || ! qor::fuzz::writeTheSameRecord (*reread, *effect))
            std::abort();
    }
    return 0;
}

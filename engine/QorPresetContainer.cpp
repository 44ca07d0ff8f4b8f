/*
 * Turns preset records and optional impulse blocks into one block of bytes and parses such bytes
 * back from a stream. The layout has no offsets, so compose and read must handle the same fields
 * in the same order; a change to one needs the matching change in the other. Reading goes header,
 * records, impulse slots, and stops at the first damaged size or sentinel with the one
 * corrupt-data message.
 */
#include "engine/QorPresetContainer.h"

#include "common/core/StreamText.h"
#include "effects/model/QorTranslation.h"

namespace qor
{
namespace
{
constexpr char magic[4] = { 'D', 'V', 'O', '1' };

/** Whether size bytes may be read: within the cap and, when the stream knows its length,
    within the bytes left. */
bool sizeIsReadable (juce::InputStream& in, std::int64_t size, std::int64_t cap)
{
    // Both caps fit an int, so sizes that pass here survive the narrowing casts made when reading.
    if (size < 0 || size > cap)
        return false;

    // A negative value means the stream's length is unknown; a short read is then caught by
    // comparing the byte count.
    const auto left = in.getNumBytesRemaining();
    return left < 0 || size <= left;
}

bool readBlock (juce::InputStream& in, std::int64_t size, juce::MemoryBlock& dest)
{
    dest.setSize ((size_t) size, true);
    return size == 0 || in.read (dest.getData(), (int) size) == (int) size;
}
} // namespace

juce::String QorPresetContainer::corruptMessage()
{
    return QorTranslation::translate ("The preset data is corrupt.");
}

juce::MemoryBlock QorPresetContainer::compose (const QorPresetInfoList& records, int versionNumber,
                                               bool withImpulses, const ImpulseSource& source)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);

    out.write (magic, sizeof (magic));
    // The version sits above the low byte, which holds the flag: 343 with impulses gives 343 * 256
    // + 1 = 87809, and read gets 343 back by shifting right 8.
    out.writeInt ((versionNumber << 8) | (withImpulses ? 1 : 0));
    out.writeInt ((int) records.size());

    for (const auto& record : records)
    {
        // A null record is written with default fields, so the count already written still matches
        // the records that follow.
        static const QorPresetInfo empty;
        const auto& r = record != nullptr ? *record : empty;

        out.writeInt (recordMarker);
        out.writeInt (r.deviceCodeA);
        out.writeInt (r.deviceCodeB);
        out.writeString (r.deviceVersion);
        out.writeInt (r.cellIndex);

        const int size = r.rawData != nullptr ? r.rawData->size() : 0;
        out.writeInt (size);
        if (size > 0)
            out.write (r.rawData->data(), (size_t) size);

        out.writeInt (sentinel);
    }

    if (withImpulses)
    {
        out.writeInt (source ? numImpulseSlots : 0);

        for (int slot = 0; source && slot < numImpulseSlots; ++slot)
        {
            // A null block becomes a single 0, while a block without data is written as 1, its
            // name and size 0, so read can tell them apart.
            if (auto impulse = source (slot))
            {
                out.writeInt (1);
                out.writeString (impulse->getName());
                out.writeInt64 ((juce::int64) impulse->getData().getSize());
                out.write (impulse->getData().getData(), impulse->getData().getSize());
            }
            else
            {
                out.writeInt (0);
            }
        }
    }

    out.flush();
    block.setSize (out.getDataSize());
    return block;
}

juce::Result QorPresetContainer::read (juce::InputStream& in, QorPresetInfoList& records,
                                       ReadResult& header, ImpulseList* impulses)
{
    char readMagic[4] {};
    in.read (readMagic, sizeof (readMagic)); // not checked: only the body matters

    const auto headerWord = in.readInt();
    header.version = headerWord >> 8;
    // Only reported to the caller: whether the impulse section is read depends on the impulses
    // pointer.
    header.hasImpulseFlag = (headerWord & 0xff) == 1;

    const auto count = in.readInt();

    for (int i = 0; i < count; ++i)
    {
        auto record = std::make_shared<QorPresetInfo>();
        record->version = header.version;

        in.readInt(); // marker
        record->deviceCodeA = in.readInt();
        record->deviceCodeB = in.readInt();
        record->deviceVersion = cmn::readSafeString (in);
        record->cellIndex = in.readInt();

        // Zero or a negative size leaves rawData null, and the sentinel must follow at once.
        const auto size = in.readInt();
        if (size > 0)
        {
            if (! sizeIsReadable (in, size, maxRecordBytes))
                return juce::Result::fail (corruptMessage());

            auto raw = std::make_shared<QorRawPresetData>();
            raw->resize (size);
            if (in.read (raw->data(), size) != size)
                return juce::Result::fail (corruptMessage());

            record->rawData = std::move (raw);
        }

        // Past the end of the stream readInt gives 0, so a count larger than the file holds also
        // ends here.
        if (in.readInt() != sentinel)
            return juce::Result::fail (corruptMessage());

        records.push_back (std::move (record));
    }

    if (impulses == nullptr)
        return juce::Result::ok();

    // An absent section reads as 0 slots, and a count of 250 is cut to 100.
    const auto slotCount = juce::jmin (in.readInt(), numImpulseSlots);

    for (int slot = 0; slot < slotCount; ++slot)
    {
        if (in.readInt() <= 0)
        {
            // The null entry keeps list positions equal to slot numbers.
            impulses->push_back (nullptr);
            continue;
        }

        // A name that runs to the end, a size cut short or a negative size is damage, not an
        // empty slot: storing it would wipe the user's impulse.
        const auto name = cmn::readSafeString (in);
        // With fewer than 8 bytes left readInt64 would give 0, which would pass for an empty
        // block.
        const auto left = in.getNumBytesRemaining();
        if (left >= 0 && left < (juce::int64) sizeof (juce::int64))
            return juce::Result::fail (corruptMessage());

        const auto size = in.readInt64();
        if (! sizeIsReadable (in, size, maxImpulseBytes))
            return juce::Result::fail (corruptMessage());

        juce::MemoryBlock data;
        if (size > 0 && ! readBlock (in, size, data))
            return juce::Result::fail (corruptMessage());

        impulses->push_back (std::make_shared<QorNamedMemBlock> (name, data));
    }

    return juce::Result::ok();
}

} // namespace qor

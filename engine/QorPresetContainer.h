#pragma once

#include "engine/QorPresetInfo.h"

#include "effects/model/QorNamedMemBlock.h"

#include <cstdint>
#include <functional>

namespace qor
{
/** The byte layout of a preset container ("DVO1"): a header, a list of records and, optionally,
    the blocks of the 100 impulse slots. Pure functions over streams and memory; the file
    handling, the extension rule and the impulse store live in QorFileManager.

    Every size read from a container is checked against the bytes left and a cap before anything
    is allocated, so a hostile file can neither exhaust memory nor read past its end. */
struct QorPresetContainer
{
    static constexpr std::int32_t recordMarker = 1;
    static constexpr std::int32_t sentinel = 0x000BA56D;
    static constexpr int numImpulseSlots = 100;
    static constexpr std::int64_t maxRecordBytes = 16 * 1024 * 1024;
    static constexpr std::int64_t maxImpulseBytes = 64 * 1024 * 1024;

    /** Gives the block of an impulse slot 0..99, or null for an empty slot. */
    using ImpulseSource = std::function<std::shared_ptr<QorNamedMemBlock> (int slot)>;

    /** The impulse section of a container as read: one entry per slot read, null for a slot
        whose entry holds no block. */
    using ImpulseList = std::vector<std::shared_ptr<QorNamedMemBlock>>;

    /** The whole container. With impulses, the slot count is 100 when source is set, else 0. */
    static juce::MemoryBlock compose (const QorPresetInfoList& records, int versionNumber,
                                      bool withImpulses, const ImpulseSource& source);

    struct ReadResult
    {
        int version = 0;
        bool hasImpulseFlag = false;
    };

    /** Reads the header and the records, appending good records to records; a bad record fails
        with the corrupt-data message and keeps those read before it. When impulses is given,
        the impulse section that follows is read into it (an absent section reads as empty). */
    static juce::Result read (juce::InputStream& in, QorPresetInfoList& records, ReadResult& header,
                              ImpulseList* impulses);

    /** The translated message of a container whose contents cannot be trusted. */
    static juce::String corruptMessage();
};

} // namespace qor

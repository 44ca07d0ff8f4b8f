#pragma once

#include "engine/device/QorAudioSeams.h"

namespace qor
{
/** The ideas recorder's source flags: which sources a recording takes (the settings' "rec"
    value) and the tag each source gives the blocks it adds. */
struct QorRecordSource
{
    static constexpr unsigned rhythmPlayer = 0x1;
    static constexpr unsigned backingTrack = 0x2;
    static constexpr unsigned reservedPlayer = 0x4; // no source adds it
    static constexpr unsigned input = QorRecorderFeed::dryInputSource;
    /** Modifiers of input, only read: both recorded channels take input channel 0 (left) or 1
        (right); left wins when both are set. */
    static constexpr unsigned inputLeftOnly = 0x20000;
    static constexpr unsigned inputRightOnly = 0x40000;
    static constexpr unsigned effectsOutput = QorRecorderFeed::processedOutputSource;
    /** The part of the flags the input choices of the settings write. */
    static constexpr unsigned inputChoiceMask = 0xF0000;
    /** Effects output, rhythm player and backing track. */
    static constexpr unsigned defaultSources = effectsOutput | rhythmPlayer | backingTrack;

    /** The source channel that feeds recorded channel (0 left, 1 right) for a block of
        sourceFlag in a recording of recordingSources: the input puts one of its channels on
        both when the recording says so; every other source keeps its channels. */
    static constexpr int mapSourceChannel (int recordedChannel, unsigned sourceFlag, unsigned recordingSources) noexcept
    {
        if ((sourceFlag & input) == 0)
            return recordedChannel;
        if ((recordingSources & inputLeftOnly) != 0)
            return 0;
        if ((recordingSources & inputRightOnly) != 0)
            return 1;
        return recordedChannel;
    }
};
} // namespace qor

#pragma once

#include "effects/model/QorEffectInfo.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qor
{
class QorEffectFactory;

/** The byte form of effect records inside raw preset data (little-endian):

        int32 typeId, flags, version, on (1/0), four reserved 0s
        int32 L, then L bytes of parameter block:
            byte 2, int32 P, P entries { byte 1, int8 type, int32 value
                                         | type 12: byte hasBlock [, UTF-8 name, 0, int32 S, S bytes] },
            two binding lists { int32 count, count x { byte 1, int32 slot, int32 target, double min, double max } }
        int32 B, then B x { int32 N, N records }     (read only when the format version is 2 or more)

    Records come from users and from the forum, so the reader trusts nothing: every length and
    count is checked against the bytes left before anything is allocated, nesting is capped, and
    a record that does not fit its data is a read failure. Within the parameter block, reads past
    its end deliver zeros, so an older or shorter block leaves the remaining values alone. */
struct QorEffectRecordStream
{
    /** Deepest splitter nesting read; deeper records fail. */
    static constexpr int maxNesting = 16;
    /** Smallest record: the fixed header (and the branch count from format version 2). */
    static constexpr int minRecordSize = 36;
    static constexpr int minRecordSizeWithBranches = 40;
    /** Smallest entries of a parameter block. */
    static constexpr int bindingSize = 25;
    static constexpr int minParameterEntrySize = 3;
    /** Version of the parameter block written. */
    static constexpr int blockVersion = 2;

    static void write (const QorEffectInfo& effect, juce::OutputStream& out);

    static std::shared_ptr<QorEffectInfo> read (const QorEffectFactory& catalogue, juce::InputStream& in,
                                                std::int32_t formatVersion, juce::String* error);
};
} // namespace qor

#pragma once

#include <cstdint>

namespace qor
{
/** What the graph builder reads of the MIDI controller set-up: whether an expression-pedal
    command has a controller assigned, and the last value it sent. The MIDI controller manager
    implements it; reads take no lock. */
class QorPedalState
{
public:
    /** The MIDI commands of the two expression pedals. */
    static constexpr int volumePedalCommand = 9;
    static constexpr int wahPedalCommand = 10;

    /** The effect type each pedal moves, and the parameter of that effect it moves. */
    static constexpr std::int32_t volumePedalTypeId = 0x00070000;
    static constexpr std::int32_t wahPedalTypeId = 0x00080000;
    static constexpr std::int32_t volumePedalParameter = 0;
    static constexpr std::int32_t wahPedalParameter = 2;

    virtual ~QorPedalState() = default;

    /** For a pedal command: looks at the last mapping of that command; when it has at least one
        controller, stores the command's last received value (0..127) in value and returns true.
        False when no mapping names the command or the deciding mapping has no controller. [any] */
    virtual bool getAssignedPedalValue (int command, std::int32_t& value) const = 0;
};
} // namespace qor

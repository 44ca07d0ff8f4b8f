/*
 * Turns a tube table's bytes, loaded by resource number or handed in, into the head values and
 * pointers that lookup uses. Both constructors finish in attach, which leaves count at 0 for a
 * short table.
 */
#include "effects/amps/QorVacuumTube.h"

#include "common/core/ResourceStore.h"

namespace qor
{
QorVacuumTube::QorVacuumTube (int resourceIndex)
{
    cmn::loadResource (resourceIndex, data);
    attach();
}

QorVacuumTube::QorVacuumTube (juce::MemoryBlock tableBytes) : data (std::move (tableBytes))
{
    attach();
}

void QorVacuumTube::attach()
{
    head = static_cast<const std::uint8_t*> (data.getData());
    table = head != nullptr ? head + kHeadBytes : nullptr;

    if (data.getSize() < (size_t) kHeadBytes)
        return;

    // Bytes 8 to 15 (xMax) are skipped. A count of 100 needs 32 + 800 = 832 bytes.
    std::int32_t entries = 0;
    std::memcpy (&xMin, head, sizeof (double));
    std::memcpy (&pointsPerVolt, head + 16, sizeof (double));
    std::memcpy (&entries, head + 24, sizeof (entries));

    // A table whose head promises more entries than it carries is treated as missing.
    if (entries > 0 && (size_t) kHeadBytes + (size_t) entries * sizeof (double) <= data.getSize())
        count = entries;
}
} // namespace qor

// Feeds arbitrary bytes to the preset container reader, as a dropped, downloaded or imported
// file would. Whatever it reads, impulse section included, must write back and read again as
// the same records and blocks; every record's preset bytes go through the preset reader, and
// what it reads must write back and read again as the same preset.
#include "effects/model/QorEffectFactory.h"
#include "engine/QorPresetContainer.h"
#include "engine/device/QorPresetData.h"
#include "fuzz/effects/model/SameRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// The function-local static builds the factory on the first call and keeps it, so later inputs in
// the same process reuse one catalogue instead of paying for it each time.
const std::shared_ptr<qor::QorEffectFactory>& catalogue()
{
    static const auto factory = std::make_shared<qor::QorEffectFactory> (nullptr);
    return factory;
}

void checkPreset (const std::shared_ptr<qor::QorRawPresetData>& raw)
{
    // The comparison is between two parsed presets, not with the raw bytes, so whatever the first
    // read makes of odd input only has to survive one write and one more read.
    const qor::QorPresetData preset (catalogue(), raw);
    const qor::QorPresetData again (catalogue(), preset.toRawData());
    // The item counts are compared here because the loop below indexes both chains by the first
    // one's size.
    if (again.name != preset.name || again.description != preset.description || again.bpm != preset.bpm
        || again.tempoMode != preset.tempoMode || again.chain.items.size() != preset.chain.items.size())
        std::abort();
    for (int i = 0; i < preset.chain.items.size(); ++i)
        if (! qor::fuzz::writeTheSameRecord (*again.chain.items[i], *preset.chain.items[i]))
            std::abort();
}

bool sameBytes (const qor::QorRawPresetData& a, const qor::QorRawPresetData& b)
{
    // The sizes are settled first, and empty blocks skip memcmp, which may not be given a null
    // pointer even for zero bytes.
    return a.size() == b.size() && (a.isEmpty() || std::memcmp (a.data(), b.data(), (size_t) a.size()) == 0);
}

bool sameRecords (const qor::QorPresetInfoList& a, const qor::QorPresetInfoList& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto& x = *a[i];
        const auto& y = *b[i];
        // Both rawData pointers must agree on being null before either is followed, so the last
        // test can dereference the pair.
        if (x.deviceCodeA != y.deviceCodeA || x.deviceCodeB != y.deviceCodeB || x.deviceVersion != y.deviceVersion
            || x.cellIndex != y.cellIndex || (x.rawData == nullptr) != (y.rawData == nullptr)
            || (x.rawData != nullptr && ! sameBytes (*x.rawData, *y.rawData)))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    juce::MemoryInputStream in (data, size, false);
    qor::QorPresetInfoList records;
    qor::QorPresetContainer::ReadResult header;
    qor::QorPresetContainer::ImpulseList impulses;
    // Refused input is an ordinary outcome for arbitrary bytes; only a mismatch after a successful
    // read aborts.
    if (qor::QorPresetContainer::read (in, records, header, &impulses).failed())
        return 0;

    for (const auto& record : records)
        checkPreset (record->rawData);

    // Writing with the version just read lets header2.version be compared with it below. A slot
    // beyond the list yields null, meaning no impulse there.
    const auto again = qor::QorPresetContainer::compose (records, header.version, true, [&impulses] (int slot) {
        return slot < (int) impulses.size() ? impulses[(size_t) slot] : nullptr;
    });

    juce::MemoryInputStream reread (again, false);
    qor::QorPresetInfoList records2;
    qor::QorPresetContainer::ReadResult header2;
    qor::QorPresetContainer::ImpulseList impulses2;
    if (qor::QorPresetContainer::read (reread, records2, header2, &impulses2).failed()
        || header2.version != header.version || ! sameRecords (records, records2))
        std::abort();

    // An empty slot must come back empty and a filled one with the same content.
    for (size_t slot = 0; slot < impulses.size(); ++slot)
    {
        const auto& a = impulses[slot];
        const auto& b = impulses2[slot];
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && ! a->hasSameContentAs (*b)))
            std::abort();
    }
    return 0;
}

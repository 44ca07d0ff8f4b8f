/*
 * Converts presets to and from a versioned byte stream, copies them deeply and finds what differs
 * between two effects. The reading constructor and toRawData walk the same fields in the same
 * order, so a change to one needs the same change in the other. Reading starts from the defaults
 * and replaces them field by field, which is why an early return still leaves a usable preset.
 * compareEffects works on effects alone and gathers its result in the flags object the caller
 * passes in.
 */
#include "engine/device/QorPresetData.h"

#include "common/core/PresetConstants.h"
#include "common/core/StreamText.h"
#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "effects/model/QorTranslation.h"

#include <bit>

namespace qor
{
namespace
{
bool sameBlockContent (const std::shared_ptr<QorNamedMemBlock>& a, const std::shared_ptr<QorNamedMemBlock>& b)
{
    // A missing block equals nothing, not even another missing block, so two null blocks count as
    // a changed value.
    if (a == nullptr || b == nullptr)
        return false;
    // The cheap tests come first: the same pointer settles it at once and different hashes rule
    // equality out. The bytes are compared only when the hashes agree.
    return a == b || (a->getHash() == b->getHash() && a->hasSameContentAs (*b));
}
} // namespace

QorPresetData::QorPresetData() : name (defaultPresetName)
{
}

QorPresetData::QorPresetData (const std::shared_ptr<QorEffectFactory>& factory,
                              const std::shared_ptr<QorRawPresetData>& bytes)
    : QorPresetData()
{
    if (factory == nullptr || bytes == nullptr)
        return;

    // The stream reads the caller's bytes in place (false means no copy), so it must not outlive
    // them.
    juce::MemoryInputStream in (bytes->getRawDataPointer(), static_cast<size_t> (bytes->size()), false);

    if (in.getNumBytesRemaining() < 4 || in.readInt() != 1)
        return;

    const auto version = in.readInt(); // 0 when the data ends here
    if (version > currentFormatVersion)
        return; // a newer format: keep every default

    name = cmn::readSafeString (in);
    description = cmn::readSafeString (in);
    auxText = cmn::readSafeString (in);

    // Above version 1 the two values are stored as the bit pattern of a float, so 0x3F800000 reads
    // as 1.0. Older data holds whole numbers, so a stored 5 must be converted to 5.0; taking its
    // bits would give a tiny fraction instead.
    if (version > 1)
    {
        chain.presetValue1 = std::bit_cast<float> (in.readInt());
        chain.presetValue2 = std::bit_cast<float> (in.readInt());
    }
    else
    {
        chain.presetValue1 = static_cast<float> (in.readInt());
        chain.presetValue2 = static_cast<float> (in.readInt());
    }

    chain.presetInt1 = in.readInt();
    chain.presetInt2 = in.readInt();
    chain.presetInt3 = in.readInt();
    chain.presetInt4 = in.readInt();
    chainSelection = in.readInt();

    // A count of zero or below leaves the chain empty, and reading goes on with the tempo.
    chain.items.clear();
    const auto count = in.readInt();
    for (std::int32_t i = 0; i < count; ++i)
    {
        // A failed record leaves the stream somewhere inside its bytes: whatever follows would be
        // read out of other records' data. Stop there; the tempo that follows is not reachable.
        auto effect = QorEffectInfo::readFromStream (factory, in, version);
        if (effect == nullptr)
        {
            readError = QorTranslation::translate ("The preset data is corrupt.");
            tempoMode = 0;
            bpm = defaultBpm;
            return;
        }
        chain.items.add (effect);
    }

    // Data that ends after the effects is accepted: it has no tempo, so the preset follows the
    // host at the default bpm and no readError is set.
    if (in.getNumBytesRemaining() < 4)
    {
        tempoMode = 0;
        bpm = defaultBpm;
        return;
    }

    tempoMode = in.readInt();
    if (tempoMode != 0 && tempoMode != 1)
        tempoMode = 0;

    bpm = defaultBpm;
    if (in.getNumBytesRemaining() >= 4)
    {
        // A tempo outside 30 to 320 is replaced, not clamped: 400 becomes 120, not 320.
        bpm = in.readInt();
        if (bpm < minBpm || bpm > maxBpm)
            bpm = defaultBpm;
    }
}

std::shared_ptr<QorPresetData> QorPresetData::clone() const
{
    auto copy = std::make_shared<QorPresetData>();
    copy->cellIndex = cellIndex;
    copy->name = name;
    copy->description = description;
    copy->auxText = auxText;

    // Null entries are dropped, so the copy's chain can be shorter than this one.
    for (const auto& effect : chain.items)
        if (effect != nullptr)
            copy->chain.items.add (QorEffectInfo::clone (*effect));

    copy->chain.presetValue1 = chain.presetValue1;
    copy->chain.presetValue2 = chain.presetValue2;
    copy->chain.presetInt1 = chain.presetInt1;
    copy->chain.presetInt2 = chain.presetInt2;
    copy->chain.presetInt3 = chain.presetInt3;
    copy->chain.presetInt4 = chain.presetInt4;
    copy->chainSelection = chainSelection;
    copy->tempoMode = tempoMode;
    copy->bpm = bpm;
    return copy;
}

std::shared_ptr<QorRawPresetData> QorPresetData::toRawData() const
{
    juce::MemoryOutputStream out;
    out.writeInt (1);
    out.writeInt (formatVersion);
    out.writeString (name);
    out.writeString (description);
    out.writeString (auxText);
    // The bits are written unchanged, so the value survives exactly; the reader undoes this for
    // versions above 1.
    out.writeInt (std::bit_cast<std::int32_t> (chain.presetValue1));
    out.writeInt (std::bit_cast<std::int32_t> (chain.presetValue2));
    out.writeInt (chain.presetInt1);
    out.writeInt (chain.presetInt2);
    out.writeInt (chain.presetInt3);
    out.writeInt (chain.presetInt4);
    out.writeInt (chainSelection);

    // The reader expects exactly count records, so null entries must be left out of both the count
    // and the records. A chain of three entries with one null writes 2 and then two records.
    int count = 0;
    for (const auto& effect : chain.items)
        count += effect != nullptr ? 1 : 0;
    out.writeInt (count);
    for (const auto& effect : chain.items)
        if (effect != nullptr)
            effect->writeToStream (out);

    out.writeInt (tempoMode);
    out.writeInt (bpm);
    return std::make_shared<QorRawPresetData> (out.getData(), out.getDataSize());
}

void QorPresetData::compareEffects (const std::shared_ptr<QorEffectInfo>& a, const std::shared_ptr<QorEffectInfo>& b,
                                    QorChangeFlags& flags)
{
    // A caller can pass the same flags through several comparisons; once structure is raised, the
    // remaining ones cost nothing.
    if (flags.has (QorChangeFlags::structure))
        return;

    // Equal types and parameter counts are settled here, so the parameter loop below can index
    // both effects with one i.
    if (a == nullptr || b == nullptr || a->typeId != b->typeId || a->parameters.size() != b->parameters.size())
    {
        flags.raise (QorChangeFlags::structure);
        return;
    }

    // A different on/off state does not end the comparison; values and bindings are still checked.
    if (a->isOn() != b->isOn())
        flags.raise (QorChangeFlags::onOff);

    if (a->getNumBranches() != b->getNumBranches())
    {
        flags.raise (QorChangeFlags::structure);
        return;
    }

    for (int branch = 0; branch < a->getNumBranches(); ++branch)
    {
        const auto& branchA = a->branches[(size_t) branch];
        const auto& branchB = b->branches[(size_t) branch];
        if (branchA.size() != branchB.size())
        {
            flags.raise (QorChangeFlags::structure);
            return;
        }
        for (int i = 0; i < branchA.size(); ++i)
        {
            // Effects nested in branches are compared by the same rules and raise their
            // differences in the same flags. A structure change found at any depth ends the outer
            // levels too.
            compareEffects (branchA[i], branchB[i], flags);
            if (flags.has (QorChangeFlags::structure))
                return;
        }
    }

    for (size_t i = 0; i < a->parameters.size(); ++i)
    {
        const auto* pa = a->parameters[i].get();
        const auto* pb = b->parameters[i].get();
        if (pa == nullptr || pb == nullptr)
        {
            // Two missing parameters match and are skipped; one missing on a single side is a
            // change of structure.
            if (pa != pb)
            {
                flags.raise (QorChangeFlags::structure);
                return;
            }
            continue;
        }
        if (pa->type != pb->type)
        {
            flags.raise (QorChangeFlags::structure);
            return;
        }

        // Blocks compare by content: an impulse imported again under the same name and size
        // has the same hash but must still reach the chain.
        const bool equal = pa->type == QorParamInfo::typeMemoryBlock
                               ? sameBlockContent (pa->memoryBlock, pb->memoryBlock)
                               : pa->getRoundedValue() == pb->getRoundedValue();
        if (! equal)
        {
            flags.raise (QorChangeFlags::paramValue);
            break;
        }
    }

    // Reached even after a value differed, since the break above leaves only the loop; one call
    // can therefore raise both flags.
    if (! a->hasSameCtrlBindings (b))
        flags.raise (QorChangeFlags::ctrlBindings);
}
} // namespace qor

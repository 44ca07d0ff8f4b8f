// The 128 built-in factory presets: valid one-record containers whose chains hold only
// registered catalogue entries.
#include "common/core/ResourceStore.h"
#include "effects/model/QorEffectFactory.h"
#include "engine/QorFileManager.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace qor;

// Walks the 128 factory presets and checks them at two levels. The file manager first reads the
// packed container and yields one record; readRaw then parses that record's raw bytes field by
// field, building effects through the shared catalogue. collectTypes flattens the resulting effect
// tree, branches included, so that each type id can be looked up in the same catalogue. Names and
// splitters are gathered across the loop and judged after it.
std::shared_ptr<QorEffectFactory> builtInCatalogue()
{
    // Built on the first call and kept for the whole run, so parsing and the later lookups use one
    // catalogue.
    static const auto factory = std::make_shared<QorEffectFactory> (nullptr);
    return factory;
}

struct ReadPreset
{
    juce::String name;
    int tempoMode = -1, bpm = 0;
    std::vector<std::shared_ptr<QorEffectInfo>> effects; // top level, in order
    // Set only when parsing reaches the end of the data; an early return leaves it false.
    bool complete = false;
};

/** Reads the raw preset bytes as the preset format lays them out. */
ReadPreset readRaw (const QorRawPresetData& raw)
{
    ReadPreset preset;
    // The stream reads the caller's memory without copying it, so raw must outlive the stream.
    juce::MemoryInputStream in (raw.data(), (size_t) raw.size(), false);
    if (in.readInt() != 1 || in.readInt() != 2)
        return preset;
    preset.name = in.readString();
    // These two strings are read only to move the stream past them.
    in.readString();
    in.readString();
    // All seven fields are four bytes wide, so reading floats as integers still skips the right 28
    // bytes.
    for (int i = 0; i < 7; ++i)
        in.readInt(); // two floats, four integers, the selection
    const auto count = in.readInt();
    for (int i = 0; i < count; ++i)
    {
        juce::String error;
        auto fx = QorEffectInfo::readFromStream (builtInCatalogue(), in, 2, &error);
        if (fx == nullptr)
            return preset;
        preset.effects.push_back (fx);
    }
    preset.tempoMode = in.readInt();
    preset.bpm = in.readInt();
    // Bytes left over mean the layout was misread. Reading past the end gives zeros instead, which
    // the test's lower bpm limit of 30 rejects.
    preset.complete = in.isExhausted();
    return preset;
}

void collectTypes (const std::vector<std::shared_ptr<QorEffectInfo>>& effects, std::vector<QorEffectTypeId>& out)
{
    for (const auto& fx : effects)
    {
        // A parent is listed before the contents of its branches, and the recursion reaches
        // effects at any depth.
        out.push_back (fx->typeId);
        for (int b = 0; b < fx->getNumBranches(); ++b)
        {
            std::vector<std::shared_ptr<QorEffectInfo>> branch (fx->branches[(size_t) b].begin(), fx->branches[(size_t) b].end());
            collectTypes (branch, out);
        }
    }
}

TEST (FactoryPresetResources, AllCellsAreValidContainersOfRegisteredEffects)
{
    QorFileManager reader (nullptr);
    std::set<juce::String> names;
    int withSplitter = 0;

    for (int cell = 0; cell < 128; ++cell)
    {
        SCOPED_TRACE (cell);
        juce::MemoryBlock data;
        // Cells 0 to 127 map to resources 1286 to 1413.
        ASSERT_TRUE (cmn::loadResource (1286 + cell, data));

        // The fixed header: magic, version 120 without impulses, one record.
        juce::MemoryInputStream header (data, false);
        char magic[4];
        header.read (magic, 4);
        EXPECT_EQ (juce::String (magic, 4), "DVO1");
        // JUCE reads integers little-endian, so the stored bytes are 00 78 00 00, and 0x78 is 120.
        EXPECT_EQ (header.readInt(), 0x00007800);

        juce::MemoryInputStream in (data, false);
        QorPresetInfoList records;
        ASSERT_TRUE (reader.readPresetsStream (&in, records, "factory.vndvo").wasOk());
        ASSERT_EQ (records.size(), 1u);
        EXPECT_TRUE (in.isExhausted()); // the data ends after the record
        const auto& record = *records[0];
        EXPECT_EQ (record.version, 120);
        EXPECT_EQ (record.cellIndex, 0);
        EXPECT_EQ (record.deviceVersion, "4.0");
        ASSERT_NE (record.rawData, nullptr);

        const auto preset = readRaw (*record.rawData);
        ASSERT_TRUE (preset.complete);
        EXPECT_TRUE (preset.name.isNotEmpty());
        names.insert (preset.name);
        EXPECT_TRUE (preset.tempoMode == 0 || preset.tempoMode == 1);
        EXPECT_GE (preset.bpm, 30);
        EXPECT_LE (preset.bpm, 320);

        std::vector<QorEffectTypeId> types;
        collectTypes (preset.effects, types);
        bool hasAmp = false;
        for (const auto id : types)
        {
            const auto& entry = builtInCatalogue()->getEffect (id);
            ASSERT_NE (entry, nullptr) << juce::String::toHexString (id);
            EXPECT_NE (entry->name, "Unknown Effect");
            hasAmp = hasAmp || (entry->group != nullptr && entry->group->id == 2);
            // Counts splitter entries, so one preset holding two of them adds two.
            withSplitter += id == QorEffectFactory::splitterTypeId ? 1 : 0;
        }
        EXPECT_TRUE (hasAmp);
    }

    // The set drops duplicates, so 128 entries mean that no two presets share a name.
    EXPECT_EQ (names.size(), 128u);
    EXPECT_GE (withSplitter, 4);
}

} // namespace

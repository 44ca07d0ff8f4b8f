/*
 * Checks that a preset survives being written to raw bytes and read back, that damaged or outdated
 * bytes fall back to defaults, and that comparing two effects raises the right change bits. The
 * reading tests build bytes either through the preset's own writer or by hand, so they can choose
 * a version, cut the tail short or damage a record, and then construct a QorPresetData from them.
 * The comparison tests change one of two equal effects at a time and look at the resulting flags.
 * Effects come from a test catalogue, which the reader also needs to rebuild them.
 */
#include "effects/model/QorNamedMemBlock.h"
#include "effects/model/QorParamInfo.h"
#include "engine/device/QorPresetData.h"
#include "common/core/PresetConstants.h"
#include "tests/effects/model/TestCatalogue.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

using namespace qor;

namespace
{
// Uses values that differ from the defaults the other tests expect, such as tempo mode 1 instead
// of 0 and 200 bpm instead of 120, so a field that gets lost on the way shows up. The two effects
// are of different types, and the second has one edited parameter.
std::shared_ptr<QorPresetData> makePreset (const QorEffectFactory& catalogue)
{
    auto p = std::make_shared<QorPresetData>();
    p->name = "Lead";
    p->description = "solo sound";
    p->auxText = "aux";
    p->chainSelection = 2;
    p->chain.presetValue1 = 1.25f;
    p->chain.presetValue2 = -3.5f;
    p->chain.presetInt1 = 7;
    p->chain.presetInt2 = -8;
    p->chain.presetInt3 = 9;
    p->chain.presetInt4 = 10;
    p->chain.items.add (test::newEffect (catalogue, test::driveId));
    p->chain.items.add (test::newEffect (catalogue, test::delayId));
    p->chain.items[1]->parameters[1]->value = 33.0;
    p->tempoMode = 1;
    p->bpm = 200;
    return p;
}

// Bytes of a preset written by hand with a chosen version, aux values and tail.
std::shared_ptr<QorRawPresetData> handWritten (int marker, int version, int aux1, int aux2, int tailWords,
                                               int mode = 0, int bpm = 120)
{
    juce::MemoryOutputStream out;
    out.writeInt (marker);
    out.writeInt (version);
    out.writeString ("Hand");
    out.writeString ("");
    out.writeString ("");
    // Written as plain 32-bit words, because their meaning depends on the version: version 1 reads
    // them as integers, version 2 as the bit pattern of a float.
    out.writeInt (aux1);
    out.writeInt (aux2);
    for (int i = 0; i < 4; ++i)
        out.writeInt (0);
    out.writeInt (0); // selection
    out.writeInt (0); // no effects
    if (tailWords > 0)
        out.writeInt (mode);
    if (tailWords > 1)
        out.writeInt (bpm);
    return std::make_shared<QorRawPresetData> (out.getData(), out.getDataSize());
}
} // namespace

TEST (QorPresetData, RoundTripKeepsEveryFieldButTheCell)
{
    const auto catalogue = test::makeTestCatalogue();
    auto original = makePreset (*catalogue);
    // The cell index is not part of the bytes, so the read preset must come back with -1 and not
    // with 17.
    original->cellIndex = 17;

    const QorPresetData back (catalogue, original->toRawData());
    EXPECT_EQ (back.cellIndex, -1);
    EXPECT_EQ (back.name, "Lead");
    EXPECT_EQ (back.description, "solo sound");
    EXPECT_EQ (back.auxText, "aux");
    EXPECT_EQ (back.chainSelection, 2);
    EXPECT_EQ (back.chain.presetValue1, 1.25f);
    EXPECT_EQ (back.chain.presetValue2, -3.5f);
    EXPECT_EQ (back.chain.presetInt1, 7);
    EXPECT_EQ (back.chain.presetInt2, -8);
    EXPECT_EQ (back.chain.presetInt3, 9);
    EXPECT_EQ (back.chain.presetInt4, 10);
    EXPECT_EQ (back.tempoMode, 1);
    EXPECT_EQ (back.bpm, 200);
    ASSERT_EQ (back.chain.items.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (back.chain.items[i]->isSameAs (original->chain.items[i])) << i;

    // Writing the read preset again gives the same bytes.
    EXPECT_EQ (*back.toRawData(), *original->toRawData());
}

TEST (QorPresetData, CloneIsDeepAndKeepsTheCell)
{
    const auto catalogue = test::makeTestCatalogue();
    auto original = makePreset (*catalogue);
    original->cellIndex = 5;
    auto copy = original->clone();
    EXPECT_EQ (copy->cellIndex, 5);
    EXPECT_EQ (*copy->toRawData(), *original->toRawData());
    // If the clone shared its effects with the original, this edit would show through in the
    // original too.
    copy->chain.items[0]->parameters[0]->value = 99.0;
    EXPECT_NE (original->chain.items[0]->parameters[0]->value, 99.0);
}

TEST (QorPresetData, BadMarkerNewerVersionOrMissingInputKeepsDefaults)
{
    const auto catalogue = test::makeTestCatalogue();
    // The hand-written cases carry mode 1 and 200 bpm, so finding 0 and 120 afterwards proves that
    // reading stopped before the tail. The two-byte case ends inside the four-byte marker.
    const std::shared_ptr<QorRawPresetData> cases[] = {
        handWritten (2, 2, 0, 0, 2, 1, 200), // bad marker
        handWritten (1, 3, 0, 0, 2, 1, 200), // newer format
        std::make_shared<QorRawPresetData> ("\x01\x00", 2), // truncated marker
        std::make_shared<QorRawPresetData>(),
    };
    for (const auto& bytes : cases)
    {
        const QorPresetData p (catalogue, bytes);
        EXPECT_EQ (p.name, defaultPresetName);
        EXPECT_TRUE (p.chain.items.isEmpty());
        EXPECT_EQ (p.bpm, 120);
        EXPECT_EQ (p.tempoMode, 0);
    }
    // These bytes are valid, so only the null factory can be the reason for the defaults.
    const QorPresetData noFactory (nullptr, handWritten (1, 2, 0, 0, 2, 1, 200));
    EXPECT_EQ (noFactory.name, defaultPresetName);
    const QorPresetData noBytes (catalogue, nullptr);
    EXPECT_EQ (noBytes.bpm, 120);
}

// The same two words give different numbers by version: in version 1 the integer 3 becomes 3.0f,
// while in version 2 the bits of 2.5f come back as 2.5f. Reading a version 1 word as float bits
// would turn 3 into a tiny fraction.
TEST (QorPresetData, VersionOneReadsAuxFloatsAsIntegers)
{
    const auto catalogue = test::makeTestCatalogue();
    const QorPresetData v1 (catalogue, handWritten (1, 1, 3, 7, 2));
    EXPECT_EQ (v1.chain.presetValue1, 3.0f);
    EXPECT_EQ (v1.chain.presetValue2, 7.0f);

    const QorPresetData v2 (catalogue, handWritten (1, 2, std::bit_cast<int> (2.5f), std::bit_cast<int> (-1.0f), 2));
    EXPECT_EQ (v2.chain.presetValue1, 2.5f);
    EXPECT_EQ (v2.chain.presetValue2, -1.0f);
}

// The tail may end early, and each missing or unusable word falls back on its own. An unknown mode
// 5 becomes 0 but the bpm after it is still read as 200. The bpm limits are inclusive: 30 and 320
// are kept, while 29 and 321 give the default 120 and are not clamped to the nearest limit.
TEST (QorPresetData, TailRules)
{
    struct Case
    {
        int tailWords, mode, bpm;
        int wantMode, wantBpm;
    };
    const Case cases[] = {
        { 0, 1, 200, 0, 120 },  // ends after the effects
        { 1, 1, 200, 1, 120 },  // ends after the mode
        { 2, 1, 200, 1, 200 },
        { 2, 5, 200, 0, 200 },  // unknown mode
        { 2, 1, 29, 1, 120 },   // bpm below range
        { 2, 1, 321, 1, 120 },  // bpm above range
        { 2, 1, 30, 1, 30 },
        { 2, 1, 320, 1, 320 },
    };
    const auto catalogue = test::makeTestCatalogue();
    for (const auto& c : cases)
    {
        const QorPresetData p (catalogue, handWritten (1, 2, 0, 0, c.tailWords, c.mode, c.bpm));
        EXPECT_EQ (p.tempoMode, c.wantMode) << c.tailWords << " " << c.mode << " " << c.bpm;
        EXPECT_EQ (p.bpm, c.wantBpm) << c.tailWords << " " << c.mode << " " << c.bpm;
        EXPECT_EQ (p.name, "Hand");
    }
}

// The default bytes are made by the factory and not by the preset writer, so the two must be kept
// in step. The final comparison fails if the format changes in only one of them.
TEST (QorPresetData, DefaultRawPresetIsAnEmptyPresetNamedEmptyPreset)
{
    const auto bytes = QorEffectFactory::createDefaultRawPreset();
    const QorPresetData p (test::makeTestCatalogue(), bytes);
    EXPECT_EQ (p.name, "Empty Preset");
    EXPECT_TRUE (p.chain.items.isEmpty());
    EXPECT_EQ (p.tempoMode, 0);
    EXPECT_EQ (p.bpm, 120);

    // The same bytes as the writer gives a default preset of that name.
    QorPresetData reference;
    reference.name = "Empty Preset";
    EXPECT_EQ (*bytes, *reference.toRawData());
}

// ---- Comparing effects ----

namespace
{
// Both effects start as separate objects of the same type and compare equal, so a raised bit comes
// from what the test changed.
struct CompareFixture : public testing::Test
{
    std::shared_ptr<QorEffectFactory> catalogue = test::makeTestCatalogue();
    std::shared_ptr<QorEffectInfo> a = test::newEffect (*catalogue, test::driveId);
    std::shared_ptr<QorEffectInfo> b = test::newEffect (*catalogue, test::driveId);

    std::uint16_t compare()
    {
        // Fresh flags for each call keep the bits of an earlier comparison in the same test from
        // carrying over.
        QorChangeFlags flags;
        QorPresetData::compareEffects (a, b, flags);
        return flags.get();
    }
};
} // namespace

TEST_F (CompareFixture, EqualEffectsRaiseNothing)
{
    EXPECT_EQ (compare(), 0);
}

TEST_F (CompareFixture, ParameterValuesCompareRounded)
{
    struct Case
    {
        double va, vb;
        std::uint16_t want;
    };
    const Case cases[] = { { 0.4, 0.6, 0x10 }, { 0.5, 0.4, 0 }, { 2.5, 2.0, 0 }, { 2.5, 3.0, 0x10 }, { 7.0, 7.0, 0 } };
    for (const auto& c : cases)
    {
        a->parameters[2]->value = c.va;
        b->parameters[2]->value = c.vb;
        EXPECT_EQ (compare(), c.want) << c.va << " vs " << c.vb;
    }
}

// The threshold is exclusive: 0.5 still counts as off and equals 0.0, while 1.0 is on and raises
// 0x4.
TEST_F (CompareFixture, OnValueAboveHalfCountsAsOn)
{
    a->on = 0.5f;
    b->on = 0.0f;
    EXPECT_EQ (compare(), 0);
    a->on = 1.0f;
    EXPECT_EQ (compare(), 0x4);
}

// A different type raises the structure bit alone, without parameter bits, since the parameters of
// two types do not correspond. A null effect on one side is allowed and treated the same way.
TEST_F (CompareFixture, DifferentTypeOrMissingEffectIsStructure)
{
    b = test::newEffect (*catalogue, test::delayId);
    EXPECT_EQ (compare(), 0x2);
    b = nullptr;
    EXPECT_EQ (compare(), 0x2);
}

TEST_F (CompareFixture, OnceStructureIsSetNothingChanges)
{
    b->parameters[1]->value = 80.0;
    // Takes the opposite of whatever state the first effect has, so the two differ in any case and
    // would raise 0x4 if the structure bit were not already set.
    b->on = a->isOn() ? 0.0f : 1.0f;
    QorChangeFlags flags (QorChangeFlags::structure);
    QorPresetData::compareEffects (a, b, flags);
    EXPECT_EQ (flags.get(), 0x2);
}

TEST_F (CompareFixture, MemoryBlocksCompareByHash)
{
    a = test::newEffect (*catalogue, test::irId);
    b = test::newEffect (*catalogue, test::irId);
    const auto block = std::make_shared<QorNamedMemBlock> ("cab", juce::MemoryBlock (16, true));
    a->parameters[0]->memoryBlock = block;
    EXPECT_EQ (compare(), 0x10) << "empty on one side";
    // A second block with equal name and bytes, but a different object, so equality cannot come
    // from comparing pointers.
    b->parameters[0]->memoryBlock = std::make_shared<QorNamedMemBlock> ("cab", juce::MemoryBlock (16, true));
    EXPECT_EQ (compare(), 0);
    // The bytes are still the same here; the name alone makes the blocks differ.
    b->parameters[0]->memoryBlock = std::make_shared<QorNamedMemBlock> ("other", juce::MemoryBlock (16, true));
    EXPECT_EQ (compare(), 0x10);
}

TEST_F (CompareFixture, BindingDifferenceRaisesBindingBit)
{
    QorCtrlBinding binding {};
    binding.slot = 1;
    // Only the first effect gets the binding, so the difference is one binding against none.
    a->addCtrlBinding (a->ctrlBindings2, a->ctrlLock2, binding);
    EXPECT_EQ (compare(), 0x400);
}

namespace
{
/** The bytes of preset with its second effect record damaged: the record's parameter-block
    length claims far more than the data holds. */
std::shared_ptr<QorRawPresetData> withDamagedSecondRecord (const QorPresetData& preset)
{
    // Works on a clone because effects are removed from it. The preset must have at least two
    // effects for there to be a second record to damage.
    auto firstOnly = preset.clone();
    while (firstOnly->chain.items.size() > 1)
        firstOnly->chain.items.removeLast();
    // With only the first effect left, the bytes are header, first record and two four-byte tempo
    // words. Taking off those 8 bytes gives the offset at which the second record starts in the
    // full preset.
    const auto secondRecord = (size_t) firstOnly->toRawData()->size() - 8; // before the tempo words
    auto raw = preset.toRawData();
    const std::int32_t hugeLength = 0x7fffff00;
    // Overwrites the four bytes of the length field, 32 bytes into the record. memcpy is used
    // because the address need not be aligned for an int.
    std::memcpy (raw->data() + secondRecord + 32, &hugeLength, 4);
    return raw;
}
} // namespace

TEST (QorPresetDataRead, ReadingStopsAtTheFirstDamagedRecord)
{
    const auto catalogue = test::makeTestCatalogue();
    auto preset = makePreset (*catalogue);
    // An intact third effect behind the damaged one shows that the reader gives up there and does
    // not skip ahead to the next record.
    preset->chain.items.add (test::newEffect (*catalogue, test::irId));
    ASSERT_EQ (preset->chain.items.size(), 3);

    const QorPresetData read (catalogue, withDamagedSecondRecord (*preset));
    EXPECT_EQ (read.readError, "The preset data is corrupt.");
    EXPECT_EQ (read.name, "Lead");
    ASSERT_EQ (read.chain.items.size(), 1) << "nothing is read out of the damaged record's bytes";
    EXPECT_TRUE (read.chain.items[0]->isSameAs (preset->chain.items[0]));
    EXPECT_EQ (read.tempoMode, 0) << "the tempo lies behind the damage";
    EXPECT_EQ (read.bpm, 120);

    // The undamaged preset reads whole and reports nothing.
    const QorPresetData whole (catalogue, preset->toRawData());
    EXPECT_TRUE (whole.readError.isEmpty());
    EXPECT_EQ (whole.chain.items.size(), 3);
    EXPECT_EQ (whole.bpm, 200);
}

// The flag must follow name and bytes, not identity or size alone. Swapping an impulse counts as a
// changed parameter value and must not raise the structure bit.
TEST (QorPresetDataCompare, ImpulsesCompareByContent)
{
    const auto catalogue = test::makeTestCatalogue();
    const auto block = [] (const char* name, std::uint8_t fill) {
        juce::MemoryBlock data (64);
        data.fillWith (fill);
        return std::make_shared<QorNamedMemBlock> (name, data);
    };
    const auto shared = block ("Room", 1);
    struct Case { const char* what; std::shared_ptr<QorNamedMemBlock> a, b; bool raises; };
    const Case cases[] = {
        { "the same block", shared, shared, false },
        { "equal copies", block ("Room", 1), block ("Room", 1), false },
        { "re-imported: same name and size, new bytes", block ("Room", 1), block ("Room", 2), true },
        { "another name", block ("Room", 1), block ("Hall", 1), true },
        { "one side empty", block ("Room", 1), nullptr, true },
    };
    for (const auto& c : cases)
    {
        auto a = test::newEffect (*catalogue, test::irId);
        auto b = test::newEffect (*catalogue, test::irId);
        a->parameters[0]->memoryBlock = c.a;
        b->parameters[0]->memoryBlock = c.b;
        QorChangeFlags flags (0);
        QorPresetData::compareEffects (a, b, flags);
        EXPECT_EQ (flags.has (QorChangeFlags::paramValue), c.raises) << c.what;
        EXPECT_FALSE (flags.has (QorChangeFlags::structure)) << c.what;
    }
}

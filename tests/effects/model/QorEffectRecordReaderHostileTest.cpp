/*
 * Feeds QorEffectInfo::readFromStream with cut, overwritten and impossible records and checks that
 * the outcome is either a null effect with an error text or an effect whose odd values do no harm
 * when applied. The bytes come from a real splitter that the writer saved and the tests then
 * damage, or from RecordBytes sequences laid out by hand. Truncated and badly sized records are
 * read twice, from a stream that knows its length and from one that does not, because a claimed
 * size can be compared with the remaining bytes only in the first. Other tests put two records in
 * one stream, to show that a wrong count in the first does not shift the start of the second.
 */
#include "effects/model/QorEffectRecordStream.h"
#include "effects/model/QorNamedMemBlock.h"
#include "tests/effects/model/RecordBytes.h"
#include "tests/effects/model/TestCatalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
using namespace qor;
using qor::test::RecordBytes;

// The largest positive value: it passes a test for negative numbers, so only a comparison with the
// data really present can catch it.
constexpr std::int32_t huge = std::numeric_limits<std::int32_t>::max();

// A stream that does not know its length, like a socket: the reader cannot check sizes in
// advance and must not allocate what the sender merely claims.
class UnsizedStream : public juce::InputStream
{
public:
    // The false means that the bytes are not copied, so the block has to outlive the stream.
    explicit UnsizedStream (const juce::MemoryBlock& b) : inner (b, false) {}
    // JUCE uses -1 for a length that is not known.
    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override { return inner.isExhausted(); }
    int read (void* dest, int n) override { return inner.read (dest, n); }
    juce::int64 getPosition() override { return inner.getPosition(); }
    bool setPosition (juce::int64 p) override { return inner.setPosition (p); }

private:
    juce::MemoryInputStream inner;
};

class HostileRecords : public ::testing::Test
{
protected:
    std::shared_ptr<QorEffectFactory> catalogue = qor::test::makeTestCatalogue();

    std::shared_ptr<QorEffectInfo> read (const juce::MemoryBlock& bytes, juce::String& error, int formatVersion = 2)
    {
        juce::MemoryInputStream in (bytes, false);
        return QorEffectInfo::readFromStream (catalogue, in, formatVersion, &error);
    }

    std::shared_ptr<QorEffectInfo> readUnsized (const juce::MemoryBlock& bytes, juce::String& error)
    {
        UnsizedStream in (bytes);
        return QorEffectInfo::readFromStream (catalogue, in, 2, &error);
    }

    // The record holds a 64-byte memory block, a nested effect in each branch and a binding, so
    // that cuts and overwritten bytes land in many kinds of field and not just in headers.
    juce::MemoryBlock validSplitter() const
    {
        auto splitter = qor::test::newEffect (*catalogue, effectTypeIds::splitter);
        auto ir = qor::test::newEffect (*catalogue, qor::test::irId);
        ir->parameters[0]->memoryBlock = std::make_shared<QorNamedMemBlock> ("ir", juce::MemoryBlock (64, true));
        splitter->branches[0].add (ir);
        splitter->branches[1].add (qor::test::newEffect (*catalogue, qor::test::driveId));
        // The second number is the target: 0 stands for the on/off switch and n for parameters[n -
        // 1]. Here slot 1 controls parameters[1] over the range 0 to 1.
        splitter->addCtrlBinding (splitter->ctrlBindings1, splitter->ctrlLock1, { 1, 2, 0.0, 1.0 });
        juce::MemoryOutputStream out;
        splitter->writeToStream (out);
        return out.getMemoryBlock();
    }
};

TEST_F (HostileRecords, EveryTruncationIsAReadFailure)
{
    const auto full = validSplitter();
    juce::String error;
    // The whole record has to read first; without that, the null results below would prove nothing
    // about the cuts.
    ASSERT_NE (read (full, error), nullptr);
    // Runs from the empty prefix to the one that lacks just the last byte.
    for (size_t n = 0; n < full.getSize(); ++n)
    {
        const juce::MemoryBlock prefix (full.getData(), n);
        // Cleared before each read, so that text left by the previous failure cannot satisfy the
        // check.
        error.clear();
        EXPECT_EQ (read (prefix, error), nullptr) << n;
        EXPECT_TRUE (error.isNotEmpty()) << n;
        error.clear();
        EXPECT_EQ (readUnsized (prefix, error), nullptr) << n;
        EXPECT_TRUE (error.isNotEmpty()) << n;
    }
}

struct BadRecord
{
    const char* what;
    juce::MemoryBlock bytes;
};

// Each case breaks one length or count and leaves the fields before it well formed, so the reader
// gets as far as the bad number. The branch section of an unknown type is checked too, since its
// items have to be read past even though they are not kept.
std::vector<BadRecord> badRecords()
{
    std::vector<BadRecord> cases;
    const auto add = [&cases] (const char* what, const RecordBytes& r) { cases.push_back ({ what, r.data() }); };

    { RecordBytes r; r.header (qor::test::driveId).i32 (-4).i32 (0); add ("negative block length", r); }
    { RecordBytes r; r.header (qor::test::driveId).i32 (huge).i32 (0); add ("huge block length", r); }
    {
        // A version 2 block with no parameters claims 2147483647 bindings and holds one.
        RecordBytes block; block.u8 (2).i32 (0).i32 (huge).binding (1, 0, 0, 1);
        RecordBytes r; r.header (qor::test::driveId).block (block).i32 (0); add ("huge binding count", r);
    }
    {
        // The bytes 1, 12, 1 open a memory block entry; the name and the byte count follow, here
        // -1.
        RecordBytes block; block.u8 (2).i32 (1).u8 (1).u8 (12).u8 (1).text ("ir").i32 (-1);
        RecordBytes r; r.header (qor::test::irId).block (block).i32 (0); add ("negative memory block size", r);
    }
    {
        // Claims 2147483647 bytes with a single one behind it, so memory must not be reserved on
        // the strength of the count.
        RecordBytes block; block.u8 (2).i32 (1).u8 (1).u8 (12).u8 (1).text ("ir").i32 (huge).u8 (0);
        RecordBytes r; r.header (qor::test::irId).block (block).i32 (0); add ("huge memory block size", r);
    }
    {
        // The drive has no use for a memory block and would pass over it, but the 1000 claimed
        // bytes still have to exist.
        RecordBytes block; block.u8 (2).i32 (1).u8 (1).u8 (12).u8 (1).text ("ir").i32 (1000);
        RecordBytes r; r.header (qor::test::driveId).block (block).i32 (0); add ("huge skipped memory block", r);
    }
    { RecordBytes r; r.header (effectTypeIds::splitter).i32 (0).i32 (huge); add ("huge branch count", r); }
    { RecordBytes r; r.header (effectTypeIds::splitter).i32 (0).i32 (1).i32 (huge); add ("huge item count", r); }
    { RecordBytes r; r.header (0x00420000).i32 (0).i32 (1).i32 (huge); add ("huge item count under the placeholder", r); }
    return cases;
}

TEST_F (HostileRecords, ImpossibleSizesAndCountsAreRejected)
{
    for (const auto& c : badRecords())
    {
        juce::String error;
        EXPECT_EQ (read (c.bytes, error), nullptr) << c.what;
        EXPECT_TRUE (error.isNotEmpty()) << c.what;
        error.clear();
        EXPECT_EQ (readUnsized (c.bytes, error), nullptr) << c.what;
        EXPECT_TRUE (error.isNotEmpty()) << c.what;
    }
}

// Counts and sizes differ here: a negative count means no entries and the record is accepted,
// while a negative block length or memory block size is an error.
TEST_F (HostileRecords, NegativeCountsReadNothing)
{
    RecordBytes block;
    // Version 2, then -7 parameters and -1 for each of the two binding lists; the record itself
    // ends with -3 branches.
    block.u8 (2).i32 (-7).i32 (-1).i32 (-1);
    RecordBytes record;
    record.header (effectTypeIds::splitter).block (block).i32 (-3);
    juce::String error;
    const auto fx = read (record.data(), error);
    ASSERT_NE (fx, nullptr) << error;
    // With no entry applied, the parameter keeps the 1.0 it has in the catalogue.
    EXPECT_EQ (fx->parameters[0]->value, 1.0);
    EXPECT_TRUE (fx->branches[0].isEmpty());
}

// Each level is a splitter with an empty block and one branch of one item, which is the next
// level. Depth 0 has no branches, so depth n makes n + 1 splitters, one inside the other.
juce::MemoryBlock nestedSplitters (int depth)
{
    RecordBytes r;
    r.header (effectTypeIds::splitter).i32 (0);
    if (depth == 0)
        r.i32 (0);
    else
        r.i32 (1).i32 (1).bytes (nestedSplitters (depth - 1));
    return r.data();
}

TEST_F (HostileRecords, NestingIsCappedAtSixteen)
{
    juce::String error;
    const auto deepest = read (nestedSplitters (QorEffectRecordStream::maxNesting), error);
    ASSERT_NE (deepest, nullptr) << error;
    int levels = 0;
    // Counts the steps down and not the splitters, so the innermost one adds nothing and the
    // result equals the depth passed in.
    for (auto fx = deepest; ! fx->branches[0].isEmpty(); fx = fx->branches[0][0])
        ++levels;
    EXPECT_EQ (levels, QorEffectRecordStream::maxNesting);

    EXPECT_EQ (read (nestedSplitters (QorEffectRecordStream::maxNesting + 1), error), nullptr);
    // Far beyond the cap, the reader has to give up at the limit instead of recursing through the
    // whole input.
    EXPECT_EQ (read (nestedSplitters (1000), error), nullptr);
}

TEST_F (HostileRecords, RandomGarbageNeverEscapesTheReader)
{
    // The fixed seed gives the same sequence on each run, so the round number in a failure message
    // is enough to repeat it.
    std::mt19937 rng (1234);
    const auto valid = validSplitter();
    for (int round = 0; round < 2000; ++round)
    {
        juce::MemoryBlock bytes (valid);
        // Overwrites one to six bytes. A new byte may equal the old one or land in a harmless
        // field, which is why an effect is as good a result as an error below.
        const int flips = 1 + (int) (rng() % 6);
        for (int f = 0; f < flips; ++f)
            bytes[(int) (rng() % bytes.getSize())] = (char) rng();
        juce::String error;
        juce::MemoryInputStream in (bytes, false);
        const auto fx = QorEffectInfo::readFromStream (catalogue, in, 2, &error);
        EXPECT_TRUE (fx != nullptr || error.isNotEmpty()) << round;
        EXPECT_LE (in.getPosition(), (juce::int64) bytes.getSize());
    }
}
} // namespace

namespace
{
TEST_F (HostileRecords, BindingEndsAreKeptAsStoredAndAppliedOverTheFullRange)
{
    const double nan = std::nan ("");
    const double inf = std::numeric_limits<double>::infinity();
    RecordBytes block;
    block.u8 (2).i32 (3).number (10).number (1, 2).number (30);
    // Targets 1 and 3 are parameters[0] and parameters[2]. The second list is written with a count
    // of 0, as the byte comparison below needs the complete form.
    block.i32 (2).binding (1, 1, nan, 0.5).binding (2, 3, 0.25, inf).i32 (0);
    RecordBytes record;
    record.header (qor::test::driveId).block (block).i32 (0);
    juce::String error;
    const auto fx = read (record.data(), error);
    ASSERT_NE (fx, nullptr) << error;
    // NaN is not equal to itself, so an equality check could not succeed here.
    EXPECT_TRUE (std::isnan (fx->ctrlBindings1[0].minimum));
    EXPECT_EQ (fx->ctrlBindings1[0].maximum, 0.5);
    EXPECT_EQ (fx->ctrlBindings1[1].minimum, 0.25);
    EXPECT_EQ (fx->ctrlBindings1[1].maximum, inf);

    // Saved again, the record is byte for byte what was read.
    juce::MemoryOutputStream out;
    fx->writeToStream (out);
    EXPECT_EQ (out.getMemoryBlock(), record.data());

    // Applied, a NaN minimum stands for 0 and an infinite maximum for 1 of the target's range:
    // Drive (0..100) at half travel of 0..0.5 is 25; Level (0..100) at full travel of 0.25..1 is 100.
    ASSERT_TRUE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 1, 0.5f, true));
    EXPECT_EQ (fx->parameters[0]->getRoundedValue(), 25);
    ASSERT_TRUE (fx->applyCtrlValue (fx->ctrlBindings1, fx->ctrlLock1, 2, 1.0f, true));
    EXPECT_EQ (fx->parameters[2]->getRoundedValue(), 100);
    EXPECT_TRUE (std::isfinite (fx->parameters[0]->value) && std::isfinite (fx->parameters[2]->value));
}

TEST_F (HostileRecords, ParameterCountBeyondTheBlockReadsZerosAndStaysAligned)
{
    // The block claims far more entries than it holds: the one present is applied, the rest read
    // as zeros, and the record after it is read from its own first byte.
    const std::int32_t counts[] = { 3, 1000, huge };
    for (const auto count : counts)
    {
        RecordBytes block;
        // Holds one entry and no binding lists at all, so even a count of 3 runs past the end of
        // the block.
        block.u8 (2).i32 (count).number (42);
        RecordBytes records;
        records.header (qor::test::driveId).block (block).i32 (0);
        RecordBytes second;
        second.u8 (2).i32 (1).number (7).i32 (0).i32 (0);
        // Appended to the same stream, directly behind the first record.
        records.header (qor::test::delayId).block (second).i32 (0);

        const auto bytes = records.data();
        juce::MemoryInputStream in (bytes, false);
        juce::String error;
        const auto first = QorEffectInfo::readFromStream (catalogue, in, 2, &error);
        ASSERT_NE (first, nullptr) << count << " " << error;
        EXPECT_EQ (first->parameters[0]->getRoundedValue(), 42) << count;
        EXPECT_EQ (first->parameters[1]->getRoundedValue(), 0) << count;
        EXPECT_EQ (first->parameters[2]->getRoundedValue(), 0) << count;

        const auto next = QorEffectInfo::readFromStream (catalogue, in, 2, &error);
        ASSERT_NE (next, nullptr) << count << " " << error;
        EXPECT_EQ (next->typeId, qor::test::delayId) << count;
        EXPECT_EQ (next->parameters[0]->getRoundedValue(), 7) << count;
        // The block's length, and not its parameter count, decides where the next record starts; a
        // reader that followed the count would have eaten into the second record.
        EXPECT_TRUE (in.isExhausted()) << count;
    }
}
} // namespace

namespace
{
TEST_F (HostileRecords, BlockNamesThatAreNotUtf8AreReadSafely)
{
    RecordBytes valid;
    // The bytes c3 a9 are the UTF-8 form of é.
    valid.u8 (2).i32 (1).u8 (1).u8 (12).u8 (1).text ("Caf\xc3\xa9").i32 (1).u8 (5).i32 (0).i32 (0);
    RecordBytes broken;
    // The byte f0 announces a four-byte character, but the name ends there. The expected name has
    // a question mark in its place.
    broken.u8 (2).i32 (1).u8 (1).u8 (12).u8 (1).text ("ab\xf0").i32 (1).u8 (5).i32 (0).i32 (0);

    const std::pair<const RecordBytes*, juce::String> cases[] {
        { &valid, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")) }, { &broken, "ab?" } };
    for (const auto& [block, name] : cases)
    {
        RecordBytes record;
        record.header (qor::test::irId).block (*block).i32 (0);
        juce::String error;
        const auto fx = read (record.data(), error);
        ASSERT_NE (fx, nullptr) << error;
        ASSERT_NE (fx->parameters[0]->memoryBlock, nullptr);
        EXPECT_EQ (fx->parameters[0]->memoryBlock->getName(), name);
    }
}
} // namespace

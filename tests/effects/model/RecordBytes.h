#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

// Builds effect record bytes by hand, field by field, little-endian: the tests' own picture of
// the stored form, independent of the writer.
namespace qor::test
{
struct RecordBytes
{
    juce::MemoryOutputStream out;

    RecordBytes& i32 (std::int32_t v) { out.writeInt (v); return *this; }
    RecordBytes& u8 (int v) { out.writeByte ((char) v); return *this; }
    RecordBytes& f64 (double v) { out.writeDouble (v); return *this; }
    RecordBytes& text (const char* s) { out.write (s, std::strlen (s) + 1); return *this; }
    RecordBytes& bytes (const juce::MemoryBlock& b) { out << b; return *this; }

    /** Type, flags, version, on and the four reserved words. */
    RecordBytes& header (std::int32_t typeId, std::int32_t on = 1, std::int32_t flags = 0, std::int32_t version = 1)
    {
        return i32 (typeId).i32 (flags).i32 (version).i32 (on).i32 (0).i32 (0).i32 (0).i32 (0);
    }

    RecordBytes& block (const RecordBytes& content)
    {
        i32 ((std::int32_t) content.out.getDataSize());
        out.write (content.out.getData(), content.out.getDataSize());
        return *this;
    }

    RecordBytes& number (std::int32_t value, int type = 1) { return u8 (1).u8 (type).i32 (value); }
    RecordBytes& binding (std::int32_t slot, std::int32_t target, double min, double max)
    {
        return u8 (1).i32 (slot).i32 (target).f64 (min).f64 (max);
    }

    juce::MemoryBlock data() const { return out.getMemoryBlock(); }
};
} // namespace qor::test

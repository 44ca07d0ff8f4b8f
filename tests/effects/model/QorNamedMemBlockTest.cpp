/*
 * Checks how a named memory block forms its name and its hash: the name is trimmed, an empty one
 * is replaced, and the hash runs over that name followed by the byte count in decimal. Expected
 * hashes come from a worked number, from referenceHash or from the static hashOf. The content
 * stays out of the hash, so it is compared on its own.
 */
#include "effects/model/QorNamedMemBlock.h"

#include <gtest/gtest.h>

namespace
{
using qor::QorNamedMemBlock;

// Reference: h = 31·h + c over the code points, in unsigned 32-bit arithmetic.
std::int32_t referenceHash (const std::u32string& text)
{
    // Unsigned, so a long text wraps modulo 2^32; the same overflow in signed arithmetic would be
    // undefined.
    std::uint32_t h = 0;
    for (char32_t c : text)
        h = h * 31u + (std::uint32_t) c;
    return (std::int32_t) h;
}

juce::MemoryBlock bytes (size_t n, char fill = 'x')
{
    juce::MemoryBlock m (n);
    if (n > 0) // the toolkit's fill passes an empty block's null data to memset
        m.fillWith ((juce::uint8) fill);
    return m;
}

TEST (QorNamedMemBlock, HashCoversTheTrimmedNameAndTheDecimalSize)
{
    const QorNamedMemBlock block ("  abc \t", bytes (7));
    EXPECT_EQ (block.getName(), "abc");
    EXPECT_EQ (block.getHash(), 2987029); // "abc7": ((97·31 + 98)·31 + 99)·31 + 55
    EXPECT_EQ (block.getData(), bytes (7));
}

TEST (QorNamedMemBlock, HashOfANameAndSizeIsTheHashOfTheBlock)
{
    // The raw names go to both sides untrimmed, so hashOf has to trim and replace empty names just
    // as the constructor does.
    for (const auto* name : { "  abc \t", "abc", "   ", "", "Room 2" })
        for (const size_t size : { (size_t) 0, (size_t) 7, (size_t) 48000 })
        {
            SCOPED_TRACE (std::string ("'") + name + "' " + std::to_string (size));
            EXPECT_EQ (QorNamedMemBlock::hashOf (name, (std::int64_t) size), QorNamedMemBlock (name, bytes (size)).getHash());
        }
    EXPECT_NE (QorNamedMemBlock::hashOf ("abc", 7), QorNamedMemBlock::hashOf ("abc", 8));
}

TEST (QorNamedMemBlock, EmptyNameBecomesUntitled)
{
    const QorNamedMemBlock block ("   ", bytes (1234));
    EXPECT_EQ (block.getName(), "Untitled");
    EXPECT_EQ (block.getHash(), referenceHash (U"Untitled1234"));
}

TEST (QorNamedMemBlock, LongAndNonAsciiNamesHashByCodePointWithWrapping)
{
    // The accented letter takes two UTF-8 bytes and the emoji four, yet each must enter the hash
    // as one code point.
    const auto name = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xf0\x9f\x8e\xb8 long impulse response name"));
    const QorNamedMemBlock block (name, bytes (48000));
    EXPECT_EQ (block.getHash(), referenceHash (U"Caf\u00e9 \U0001F3B8 long impulse response name48000"));
}

TEST (QorNamedMemBlock, SameNameAndSizeHashAlikeButContentTellsThemApart)
{
    const QorNamedMemBlock a ("Room", bytes (16, 'a'));
    const QorNamedMemBlock b ("Room", bytes (16, 'b'));
    const QorNamedMemBlock c ("Room", bytes (16, 'a'));
    EXPECT_EQ (a.getHash(), b.getHash());
    EXPECT_FALSE (a.hasSameContentAs (b));
    EXPECT_TRUE (a.hasSameContentAs (c));
}
} // namespace

/*
 * Checks that text read from a stream or from raw UTF-8 is always usable: well-formed strings come
 * back unchanged, bad bytes become question marks, and a missing end mark or a null pointer does
 * no harm.
 */
#include "common/core/StreamText.h"

#include <gtest/gtest.h>

namespace
{
juce::String readFrom (const char* bytes, size_t size)
{
    // The stream reads the caller's bytes without copying them.
    juce::MemoryInputStream in (bytes, size, false);
    return cmn::readSafeString (in);
}

TEST (StreamText, ValidTextsReadAsWritten)
{
    juce::MemoryOutputStream out;
    const auto cafe = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9"));
    out.writeString (cafe);
    out.writeString ("second");
    out.writeString ({});

    juce::MemoryInputStream in (out.getData(), out.getDataSize(), false);
    EXPECT_EQ (cmn::readSafeString (in), cafe);
    EXPECT_EQ (cmn::readSafeString (in), "second");
    EXPECT_EQ (cmn::readSafeString (in), "");
    // Holds only if each read also consumed its string's zero byte.
    EXPECT_TRUE (in.isExhausted());
}

TEST (StreamText, BrokenUtf8BecomesQuestionMarksAndUnterminatedTextEndsAtTheEnd)
{
    struct Case { const char* bytes; size_t size; const char* expected; };
    // A size may include the literal's own zero byte, as in the first row: three bytes plus the
    // end mark. Each bad byte gives its own mark, so \xc0\x80 becomes two.
    const Case cases[] = {
        { "ab\xf0", 4, "ab?" },           // truncated sequence, then the zero byte
        { "\x9f\xff", 3, "??" },          // bytes that never start a sequence
        { "abc", 3, "abc" },              // no zero byte before the end
        { "a\xc0\x80z", 5, "a??z" },       // an over-long zero character
        { "", 0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (readFrom (c.bytes, c.size), c.expected) << c.expected;

    EXPECT_EQ (cmn::safeStringFromUtf8 (nullptr, 5), "");
    EXPECT_EQ (cmn::safeStringFromUtf8 ("x\0y", 3), "x");
}
} // namespace

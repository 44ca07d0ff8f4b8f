/*
 * Checks the folding of code points and strings, and the recognition of device names that contain
 * a word for microphone. A second copy of the folding table is built as a map and compared with
 * cmn::foldCodePoint over the whole Unicode range; another test picks out rows that depart from
 * ordinary lower-casing. The string tests build on that folding: cmn::toLowerCaseUtf8 applies it
 * to a text, and cmn::isMicrophoneName is tried with capitals in several scripts that reach their
 * listed word, or miss it, through the folding.
 */
#include "common/audio/MicrophoneName.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// The bytes are wrapped as UTF-8 because juce::String's plain const char* constructor is meant for
// ASCII and would not decode the multi-byte sequences used below.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

juce::String fromCodePoints (std::initializer_list<juce::juce_wchar> cps)
{
    juce::String s;
    for (auto c : cps)
        s += c;
    return s;
}

// The folding table written out row by row, independently of the implementation's layout:
// every code point it lists with the one it becomes.
std::map<juce::juce_wchar, juce::juce_wchar> expectedFolding()
{
    std::map<juce::juce_wchar, juce::juce_wchar> m;
    // Adds the code points from a to b, both included, each mapped to itself plus delta. With
    // parity 0 or 1 the others in between are skipped, which suits blocks where capital and small
    // letters alternate; the default -1 takes them all.
    auto range = [&] (juce::juce_wchar a, juce::juce_wchar b, int delta, int parity = -1)
    {
        for (auto c = a; c <= b; ++c)
            if (parity < 0 || (int) (c % 2) == parity)
            {
                // A code point given twice would be overwritten silently by the next line and
                // could hide a typing error in the rows.
                EXPECT_EQ (m.count (c), 0u) << std::hex << (unsigned) c << " listed twice";
                m[c] = (juce::juce_wchar) ((int) c + delta);
            }
    };
    const int even = 0, odd = 1;
    range (0x41, 0x5A, 32), range (0xC0, 0xD6, 32), range (0xD8, 0xDE, 32), range (0x391, 0x3A1, 32);
    range (0x3A3, 0x3AB, 32), range (0x410, 0x42F, 32);
    range (0x400, 0x40F, 80);
    range (0x531, 0x53F, 48), range (0x10A0, 0x10C5, 48), range (0x10C7, 0x10C7, 48), range (0x10CD, 0x10CD, 48);
    range (0x388, 0x38A, 37);
    range (0x38E, 0x38F, 63);
    // A negative delta moves down: 0x3FD - 130 is 0x37B.
    range (0x3FD, 0x3FF, -130);
    for (auto [a, b] : { std::pair { 0x1F08, 0x1F0F }, { 0x1F18, 0x1F1F }, { 0x1F28, 0x1F2F }, { 0x1F48, 0x1F4D },
                         { 0x1F58, 0x1F5F }, { 0x1F68, 0x1F6F }, { 0x1F88, 0x1F8F }, { 0x1F98, 0x1F9F },
                         { 0x1FA8, 0x1FAF }, { 0x1FB8, 0x1FB8 }, { 0x1FB9, 0x1FB9 }, { 0x1FC8, 0x1FCC },
                         { 0x1FD8, 0x1FDB }, { 0x1FE8, 0x1FEC } })
        range ((juce::juce_wchar) a, (juce::juce_wchar) b, -8);
    range (0x104B0, 0x104BF, 40);
    range (0x104C0, 0x104D3, 24);
    // Alternating pairs with the capital on the even number: 0x100 becomes 0x101, while 0x101 gets
    // no entry and so must stay as it is.
    for (auto [a, b] : { std::pair { 0x100, 0x136 }, { 0x14A, 0x176 }, { 0x182, 0x184 }, { 0x1A0, 0x1A4 },
                         { 0x1DE, 0x1EE }, { 0x1F2, 0x1F4 }, { 0x1F8, 0x21E }, { 0x222, 0x232 }, { 0x370, 0x372 },
                         { 0x3D8, 0x3EE }, { 0x460, 0x480 }, { 0x48A, 0x4BE }, { 0x4D0, 0x52E }, { 0x540, 0x556 },
                         { 0x1E00, 0x1E94 }, { 0x1E9E, 0x1EFE } })
        range ((juce::juce_wchar) a, (juce::juce_wchar) b, 1, even);
    for (juce::juce_wchar c : { 0x198, 0x1AC, 0x1B8, 0x1BC, 0x1C8, 0x376 })
        range (c, c, 1);
    for (auto [a, b] : { std::pair { 0x139, 0x147 }, { 0x179, 0x17D }, { 0x1B3, 0x1B5 }, { 0x1CB, 0x1DB }, { 0x4C1, 0x4CD } })
        range ((juce::juce_wchar) a, (juce::juce_wchar) b, 1, odd);
    for (juce::juce_wchar c : { 0x187, 0x18B, 0x191, 0x1A7, 0x1AF, 0x1C5, 0x23B, 0x3D1, 0x3F7, 0x3FB })
        range (c, c, 1);
    // These skip the form in the middle: 0x1C4 goes to 0x1C6. The middle one, 0x1C5, is in the
    // list above with delta 1 and lands on 0x1C6 too.
    for (juce::juce_wchar c : { 0x1C4, 0x1C7, 0x1CA, 0x1F1 })
        range (c, c, 2);
    // Single pairs with no common distance; delta is worked out per pair, +38 for 0x386 and -35
    // for 0x3F4.
    for (auto [from, to] : { std::pair { 0x37F, 0x3F3 }, { 0x386, 0x3AC }, { 0x38C, 0x3CC }, { 0x3CF, 0x3F4 },
                             { 0x3F4, 0x3D1 }, { 0x3F9, 0x3F2 } })
        range ((juce::juce_wchar) from, (juce::juce_wchar) from, to - from);
    return m;
}
} // namespace

TEST (MicrophoneName, FoldingTableHoldsRowByRowAndLeavesEveryOtherCodePoint)
{
    const auto expected = expectedFolding();
    EXPECT_EQ (expected.size(), 708u);

    int changed = 0;
    for (juce::juce_wchar c = 1; c <= 0x10FFFF; ++c)
    {
        // Surrogates are halves of UTF-16 pairs and not characters, so they are left out of the
        // comparison.
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const auto it = expected.find (c);
        const auto want = it != expected.end() ? it->second : c;
        const auto got = cmn::foldCodePoint (c);
        ASSERT_EQ (got, want) << "U+" << std::hex << (unsigned) c;
        // No row maps a code point to itself, so counting the changed ones must give the size of
        // the map again.
        changed += got != c ? 1 : 0;
    }
    EXPECT_EQ (changed, 708);
}

TEST (MicrophoneName, FoldingDepartsFromTheUnicodeLowerCaseWhereTheTableSays)
{
    struct Case
    {
        juce::juce_wchar from, to;
    };
    // The last five stay as they are, among them 0x541, which is the value 0x540 folds to.
    for (auto [from, to] : { Case { 0x130, 0x131 }, { 0x1E9E, 0x1E9F }, { 0x10A0, 0x10D0 }, { 0x3D1, 0x3D2 },
                             { 0x3CF, 0x3F4 }, { 0x3F4, 0x3D1 }, { 0x1FCC, 0x1FC4 }, { 0x104C0, 0x104D8 },
                             { 0x178, 0x178 }, { 0x1FBA, 0x1FBA }, { 0xDF, 0xDF }, { 0xD7, 0xD7 }, { 0x541, 0x541 } })
        EXPECT_EQ (cmn::foldCodePoint (from), to) << std::hex << (unsigned) from;

    // Each code point is folded once: U+03F4 becomes U+03D1 and is not moved on to U+03D2.
    EXPECT_EQ (cmn::toLowerCaseUtf8 (fromCodePoints ({ 0x3F4, 0x3D1 })), fromCodePoints ({ 0x3D1, 0x3D2 }));
}

TEST (MicrophoneName, FoldingKeepsTheLengthAndTheArgument)
{
    const auto text = utf8 ("A\xc3\x80\xf0\x90\x92\xb0z \xe1\x82\xa0!"); // A, U+00C0, U+104B0, z, U+10A0, !
    const auto copy = text;
    const auto folded = cmn::toLowerCaseUtf8 (text);
    EXPECT_EQ (text, copy);
    EXPECT_EQ (folded.length(), text.length());
    EXPECT_EQ (folded, fromCodePoints ({ 'a', 0xE0, 0x104D8, 'z', ' ', 0x10D0, '!' }));
    // The byte count matches as well because each pair here needs equally many bytes: two for
    // U+00C0 and U+00E0, three for U+10A0 and U+10D0, four for U+104B0 and U+104D8.
    EXPECT_EQ (folded.getNumBytesAsUTF8(), text.getNumBytesAsUTF8());
}

TEST (MicrophoneName, NamesThatSayMicrophone)
{
    struct Case
    {
        const char* name;
        bool microphone;
    };
    const Case cases[] = {
        { "USB MICROPHONE", true },
        { "\xd0\x9c\xd0\x98\xd0\x9a\xd0\xa0\xd0\x9e\xd0\xa4\xd0\x9e\xd0\x9d REALTEK", true }, // МИКРОФОН REALTEK
        { "Mikrofonarray", true },
        { "MacBook Pro Microphone", true },
        { "Built-in Input", false },
        { "", false },
        { "Line In", false },
        { "Mic In", false }, // "mic" alone is not one of the words
        // Greek capitals with a tonos fold to the listed word.
        { "\xce\x9c\xce\x99\xce\x9a\xce\xa1\xce\x8c\xce\xa6\xce\xa9\xce\x9d\xce\x9f", true }, // ΜΙΚΡΌΦΩΝΟ
        // Armenian: U+053D folds by 48, but the capitals from U+0540 move to their next code point,
        // so the capital form does not reach the listed word.
        { "\xd4\xbd\xd5\x88\xd5\x8d\xd4\xb1\xd5\x93\xd5\x88\xd5\x82", false }, // ԽՈՍԱՓՈՂ
        { "\xd5\xad\xd5\xb8\xd5\xbd\xd5\xa1\xd6\x83\xd5\xb8\xd5\xb2", true },  // խոսափող
    };
    for (const auto& c : cases)
        EXPECT_EQ (cmn::isMicrophoneName (utf8 (c.name)), c.microphone) << c.name;
}

TEST (MicrophoneName, JoinerAndTrailingBarBelongToTheirWords)
{
    // Sinhala: with the zero-width joiner after the fifth code point it passes, without it not.
    const auto sinhala = utf8 ("\xe0\xb6\xb8\xe0\xb6\xba\xe0\xb7\x92\xe0\xb6\x9a\xe0\xb7\x8a");
    const auto rest = utf8 ("\xe0\xb6\xbb\xe0\xb7\x9d\xe0\xb7\x86\xe0\xb7\x9d\xe0\xb6\xb1\xe0\xb6\xba");
    EXPECT_TRUE (cmn::isMicrophoneName (sinhala + juce::String::charToString (0x200D) + rest));
    EXPECT_FALSE (cmn::isMicrophoneName (sinhala + rest));

    // Odia: only with its blank and vertical bar.
    const auto odia = utf8 ("\xe0\xac\xae\xe0\xac\xbe\xe0\xac\x87\xe0\xac\x95\xe0\xad\x8d\xe0\xac\xb0\xe0\xad\x8b"
                            "\xe0\xac\xab\xe0\xad\x8b\xe0\xac\xa8\xe0\xad\x8d");
    EXPECT_FALSE (cmn::isMicrophoneName (odia));
    // The text on both sides shows that the word is found inside a longer name.
    EXPECT_TRUE (cmn::isMicrophoneName ("USB " + odia + " | 2"));
}

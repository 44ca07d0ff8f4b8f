/*
 * Checks an MD5 generator against known digests, then checks that neither cutting the input into
 * pieces nor earlier use of the same object changes a result. The vector tests go through md5Hex,
 * which makes one addBytes, finish and toHex pass on a fresh generator, and compare hex text. The
 * piecewise test compares what finish returns directly. The last test keeps one generator alive to
 * show that finish and reset both leave it ready for a new message.
 */
#include "common/core/MD5Generator.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string md5Hex (const std::string& text)
{
    cmn::MD5Generator md5;
    md5.addBytes (text.data(), text.size());
    // The string is copied before this statement ends, so a temporary returned by toHex is still
    // alive while data() is read.
    return md5.toHex (md5.finish()).data();
}

// The same size and seed give the same bytes in each run, so a failure can be repeated.
std::vector<std::uint8_t> seededBytes (size_t size, juce::int64 seed)
{
    juce::Random random (seed);
    std::vector<std::uint8_t> bytes (size);
    for (auto& b : bytes)
        b = (std::uint8_t) random.nextInt (256);
    return bytes;
}

TEST (MD5Generator, RfcTestSuite)
{
    struct Case { std::string text; const char* digest; };
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e" },
        { "a", "0cc175b9c0f1b6a831c399e269772661" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72" },
        { "message digest", "f96b697d7cb7938d525a2f31aaf161d0" },
        { "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f" },
        { "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
          "57edf4a22be3c955ac49da2e2107b67a" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (md5Hex (c.text), c.digest) << '"' << c.text << '"';
}

// Runs of "a" whose lengths put the padding's turning points (55, 56, 63, 64 bytes in the last
// block) to work, and the million-"a" vector; digests from an independent MD5 implementation.
TEST (MD5Generator, LengthsAroundThePaddingBoundaries)
{
    struct Case { size_t length; const char* digest; };
    const Case cases[] = {
        { 55, "ef1772b6dff9a122358552954ad0df65" },   { 56, "3b0c8ac703f828b04c6c197006d17218" },
        { 57, "652b906d60af96844ebd21b674f35e93" },   { 63, "b06521f39153d618550606be297466d5" },
        { 64, "014842d480b571495a4a0363793f7367" },   { 65, "c743a45e0d2e6a95cb859adae0248435" },
        { 119, "8a7bd0732ed6a28ce75f6dabc90e1613" },  { 120, "5f61c0ccad4cac44c75ff505e1f1e537" },
        { 1000, "cabe45dcc9ae5b66ba86600cca6b8ba8" }, { 1000000, "7707d6ae4e027c70eea2a935c2296f21" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (md5Hex (std::string (c.length, 'a')), c.digest) << c.length;
}

TEST (MD5Generator, BytesFedInPiecesGiveTheDigestOfAllAtOnce)
{
    const auto bytes = seededBytes (5000, 7);
    cmn::MD5Generator whole;
    whole.addBytes (bytes.data(), bytes.size());
    const auto expected = whole.finish();

    juce::Random random (11);
    for (int round = 0; round < 20; ++round)
    {
        cmn::MD5Generator pieces;
        size_t done = 0;
        while (done < bytes.size())
        {
            // The draw is 0 to 7 in the first ten rounds and 0 to 199 after them, so pieces range
            // from a fraction of a 64-byte block to several blocks. The min keeps the last piece
            // within the 5000 bytes.
            const auto n = std::min (bytes.size() - done, (size_t) random.nextInt (round < 10 ? 8 : 200));
            pieces.addBytes (bytes.data() + done, n); // pieces of 0 bytes too
            done += n;
        }
        EXPECT_EQ (pieces.finish(), expected) << round;
    }
}

TEST (MD5Generator, FinishStartsOver)
{
    cmn::MD5Generator md5;
    md5.addBytes ("abc", 3);
    // Only the restart matters here: were abc still in the state, the next digest would be that of
    // "abca".
    md5.finish();
    md5.addBytes ("a", 1);
    EXPECT_STREQ (md5.toHex (md5.finish()).data(), "0cc175b9c0f1b6a831c399e269772661");
    md5.addBytes ("xyz", 3);
    md5.reset();
    EXPECT_STREQ (md5.toHex (md5.finish()).data(), "d41d8cd98f00b204e9800998ecf8427e");
}
} // namespace

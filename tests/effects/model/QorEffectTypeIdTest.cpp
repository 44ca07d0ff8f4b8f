/*
 * Pins down how effect type ids are written as text, split into family and model, and read back
 * from loose hex, and which icon resource belongs to an id. Cases sit in small tables walked by
 * one loop, and the id or text is streamed into the message so a mismatch shows which row failed.
 */
#include "effects/model/QorEffectIconTable.h"
#include "effects/model/QorEffectTypeId.h"

#include <gtest/gtest.h>

namespace
{
using namespace qor;

TEST (QorEffectTypeId, TextFormIsEightUpperCaseHexDigits)
{
    EXPECT_EQ (effectTypeIdToText (0x00500600), "0x00500600");
    EXPECT_EQ (effectTypeIdToText (0x000B0E00), "0x000B0E00");
    EXPECT_EQ (effectTypeIdToText (0), "0x00000000");
    // With the top bit set the text still has eight digits and no minus sign.
    EXPECT_EQ (effectTypeIdToText ((QorEffectTypeId) 0xFFFFFFFFu), "0xFFFFFFFF");
    // 0x000E0400 carries 0x0E from bit 16 upwards and 4 in the byte at bits 8 to 15.
    EXPECT_EQ (effectFamily (0x000E0400), 0x0E);
    EXPECT_EQ (effectModel (0x000E0400), 4);
}

TEST (QorEffectTypeId, LooseHexTakesEveryHexDigitAndSkipsTheRest)
{
    // Characters that are not hex digits are passed over, so the x of a prefix costs nothing and
    // text without digits gives 0. Nine digits keep the last eight: 123456789 loses its leading 1.
    const std::pair<const char*, std::uint32_t> cases[] {
        { "0x00500600", 0x00500600u }, { "00500600", 0x00500600u }, { "ff00cc00", 0xff00cc00u },
        { " 1a ", 0x1au }, { "", 0u }, { "zz", 0u }, { "123456789", 0x23456789u },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ (parseLooseHex (text), value) << text;
}

TEST (QorEffectIconTable, HoldsTheBuiltInIcons)
{
    EXPECT_EQ (QorEffectIconTable::getEntries().size(), 109u);
    // A result of 0 means the id has no icon. 0x00010001 differs from the first row only in its
    // lowest byte and still gets 0, so the lookup compares the whole id.
    const std::pair<QorEffectTypeId, int> cases[] {
        { 0x00010000, 1051 }, { 0x00010300, 1058 }, { 0x00060000, 1062 }, { 0x00090000, 1065 }, { 0x000B0500, 1041 },
        { 0x000B0F00, 1036 }, { 0x000D1400, 1004 }, { 0x000D0C00, 988 }, { 0x000E0700, 985 }, { 0x000E0800, 985 },
        { 0x000E0C00, 979 }, { 0x00120300, 1011 }, { 0x00280000, 1030 }, { 0x002F0000, 1026 }, { 0x00390000, 1100 },
        { 0x003A0000, 1086 }, { 0x003C0300, 1090 }, { 0x00500600, 1046 }, { 0x00500700, 1067 }, { 0x10000000, 1103 },
        { 0x00040000, 0 }, { 0x000B0A00, 0 }, { 0x000D0D00, 0 }, { 0x003C0100, 0 }, { 0x00500100, 0 }, { 0x00010001, 0 },
    };
    for (const auto& [id, resource] : cases)
        EXPECT_EQ (QorEffectIconTable::getResource (id), resource) << effectTypeIdToText (id);
}
} // namespace

/*
 * Builds the constant parameter descriptions of the speaker models and the stomp box, and maps a
 * type id to its cabinet table. The twelve cabinets share one layout, so makeCabinet lays down the
 * common ranges, takes only the defaults per model and then widens single ranges by variant bits.
 * The other two tables are listed record by record through small helpers that fill in the fixed
 * fields. All of them are filled at run time during static initialisation, so a static initialiser
 * in another source file must not read their contents: the order between files is not fixed.
 */
#include "effects/model/QorParamTables.h"

namespace qor::paramtables
{
namespace
{
/** Variants of the common cabinet layout. */
enum CabinetVariant : unsigned
{
    // Each variant other than Plain is a separate bit, so they combine with | into the unsigned
    // argument of makeCabinet.
    Plain = 0,
    LowFirstBand = 1,  // record 1 starts at 10 Hz
    LowQ = 2,          // records 9 and 12 start at Q 0.1
    UnitTexts = 4,     // frequency and gain records carry "Hz" and "dB"
};

// defaults is in record order. A list with fewer than 13 numbers still compiles and leaves the
// rest at 0, which lies below the frequency and Q ranges.
CabinetTable makeCabinet (const std::array<float, cabinetRecords>& defaults, unsigned variant)
{
    const juce::String hz = (variant & UnitTexts) != 0 ? "Hz" : "";
    const juce::String db = (variant & UnitTexts) != 0 ? "dB" : "";

    CabinetTable table;
    table[0] = { ParamKind::FrequencyHz, {}, hz, 1991.0f, 1.0f, 10.0f, 2000.0f, defaults[0], {} };
    for (int band = 0; band < 4; ++band)
    {
        // Bands start at records 1, 4, 7 and 10; band 3 fills 10, 11 and 12, the end of the table.
        const auto first = (size_t) (1 + 3 * band);
        table[first] = { ParamKind::FrequencyHz, {}, hz, 14901.0f, 1.0f, 100.0f, 15000.0f, defaults[first], {} };
        // The gain count is carried as stored, although the range spans 361 steps.
        table[first + 1] = { ParamKind::SignedGain, {}, db, 370.0f, 0.1f, -18.0f, 18.0f, defaults[first + 1], {} };
        // The count includes both ends: (10 - 0.3) / 0.1 + 1 = 98.
        table[first + 2] = { ParamKind::Plain, {}, {}, 98.0f, 0.1f, 0.3f, 10.0f, defaults[first + 2], {} };
    }
    // The variant changes must follow the loop, which would overwrite them.
    if ((variant & LowFirstBand) != 0)
    {
        // Needed where the default of record 1 is below 100 Hz, such as 73 in cabTweed1X12.
        // Minimum and count change together: 15000 - 10 + 1 = 14991.
        table[1].min = 10.0f;
        table[1].valueCount = 14991.0f;
    }
    if ((variant & LowQ) != 0)
    {
        for (size_t record : { 9u, 12u })
        {
            // Makes room for the default Q of 0.1 in the last two bands, which the common minimum
            // of 0.3 would exclude. The count grows by the two added steps, from 98 to 100.
            table[record].min = 0.1f;
            table[record].valueCount = 100.0f;
        }
    }
    return table;
}

// The step is fixed at 1, so valueCount has to equal max - min + 1; Volume has 20 - (-20) + 1 =
// 41. Nothing checks this.
ParamDesc irRecord (const char* name, float valueCount, float min, float max, float defaultValue)
{
    return { ParamKind::Plain, name, {}, valueCount, 1.0f, min, max, defaultValue, { 1, 0, 0 } };
}

// Leaves the name empty and puts text where the cabinets carry their unit. The flag becomes the
// first of the three trailing bytes.
ParamDesc stompRecord (const char* text, float valueCount, float min, float max, float defaultValue, std::uint8_t flag)
{
    return { ParamKind::Plain, {}, text, valueCount, 1.0f, min, max, defaultValue, { flag, 0, 0 } };
}
} // namespace

// clang-format off
const CabinetTable cabAd120Vtx  = makeCabinet ({ 248, 154, 9,   1.8f, 322,   3.6f,  0.8f, 2947, -2.2f, 3,    1046,  -5,    2    }, Plain);
const CabinetTable cabBlack2X10 = makeCabinet ({ 200, 100, 8,   2,    2223, -11.6f, 8,    1861,  5,    2.8f, 12000, -6.6f, 0.3f }, Plain);
const CabinetTable cabBlack2X12 = makeCabinet ({ 100, 100, 6,   1.2f, 12000, -13,   0.3f, 1000,  0,    0.1f, 1000,   0,    0.1f }, LowQ);
// Both bits are set, so record 1 runs from 10 Hz, which admits its default of 90, and the unit
// texts are filled in.
const CabinetTable cabTweed1X8  = makeCabinet ({ 60,  90,  5.1f, 1.1f, 190,   1.5f,  0.5f, 3219,  1,    0.3f, 12000,  0,    0.6f }, LowFirstBand | UnitTexts);
const CabinetTable cabTweed1X12 = makeCabinet ({ 120, 73,  9,   2.1f, 12000, -6.6f, 0.3f, 1000,  0,    0.1f, 1000,   0,    0.1f }, LowFirstBand | LowQ);
const CabinetTable cabTweed4X10 = makeCabinet ({ 130, 110, 6,   0.6f, 12000, -6.6f, 0.3f, 1000,  0,    0.1f, 1000,   0,    0.1f }, LowQ);
const CabinetTable cabUkH304X12 = makeCabinet ({ 100, 80,  4,   2,    600,  -13.8f, 8.4f, 1408, -7.9f, 5,    12000, -7,    0.4f }, LowFirstBand);
const CabinetTable cabUkT754X12 = makeCabinet ({ 90,  120, 6,   2,    1432, -5.1f,  2.7f, 925,   5.1f, 2.9f, 11580, -8,    0.4f }, Plain);
const CabinetTable cabUsV304X12 = makeCabinet ({ 110, 100, 9,   1.8f, 2766, -7.4f,  2,    684,  -7.4f, 1.8f, 12000, -3,    0.4f }, Plain);
const CabinetTable cabVoxAc15   = makeCabinet ({ 80,  94,  8,   1.4f, 12000, -6.6f, 0.3f, 1000,  0,    0.1f, 1000,   0,    0.1f }, LowFirstBand | LowQ);
const CabinetTable cabVoxAc30   = makeCabinet ({ 60,  180, 4,   1.2f, 12000, -6.6f, 0.3f, 1000,  0,    0.1f, 1000,   0,    0.1f }, LowQ);
const CabinetTable cabVoxAd412  = makeCabinet ({ 90,  140, 12,  2.5f, 2313,  2.5f,  1.6f, 1136, -5.1f, 3,    12000, -9,    0.4f }, Plain);

// The position in the list is the record index, so reordering changes which parameter an index
// reaches.
const std::array<ParamDesc, irCabinetRecords> irCabinet = {
    irRecord ("Model",    21,   0,  20,  0),
    irRecord ("Mic_Pos",   3,   0,   2,  1),
    irRecord ("Mic_Dist",  3,   0,   2,  1),
    irRecord ("loCut",   251,   0, 250,  0),
    irRecord ("hiCut",    40,   0,  39, 39),
    irRecord ("Mix",     101,   0, 100, 100),
    irRecord ("Volume",   41, -20,  20,  0),
};

// Records in tenths still step by 1: the default -240 of record 13 means -24 dB, and its 361
// values run from -36 dB to 0 dB.
const std::array<ParamDesc, stompBoxRecords> stompBox = {
    stompRecord ("",       8,    0,     7,     0,     1),  // circuit type
    stompRecord ("",       7,    0,     6,     0,     1),  // oversampling (0 = none)
    stompRecord ("",     101,    0,   100,    50,     1),  // drive
    stompRecord ("",     101,    0,   100,   100,     1),  // knobs 3..9
    stompRecord ("",     101,    0,   100,   100,     1),
    stompRecord ("",     101,    0,   100,    50,     1),
    stompRecord ("",     101,    0,   100,    50,     1),
    stompRecord ("",     101,    0,   100,    50,     1),
    stompRecord ("",     101,    0,   100,   100,     1),
    stompRecord ("",     101,    0,   100,   100,     1),
    stompRecord ("dB",    49,  -24,    24,     0,     1),
    stompRecord ("Hz",  19991,  10, 20000,    80,     1),
    stompRecord ("Hz",  19991,  10, 20000,  2500,     1),
    stompRecord ("dB",   361, -360,     0,  -240,     1),  // tenths of a dB
    stompRecord ("Hz",  19991,  10, 20000,    10,     1),
    stompRecord ("dB",   361, -180,   180,     0,     0),  // tenths of a dB
    stompRecord ("Hz",  19991,  10, 20000,  2500,     1),
    stompRecord ("dB",   361, -180,   180,     0,     0),  // tenths of a dB
    stompRecord ("",     100,    1,   100,     3,     0),  // tenths
    stompRecord ("Hz",  19991,  10, 20000, 20000,     1),
    stompRecord ("dB",   361, -180,   180,     0,     0),  // tenths of a dB
};
// clang-format on

const CabinetTable* cabinetTableFor (std::int32_t typeId) noexcept
{
    // The ids have a gap: 0x115 ends in the default branch and gives nullptr, so a table cannot be
    // found by subtracting 0x114. The returned pointer refers to a static table and must not be
    // deleted.
    switch (typeId)
    {
        case 0x114: return &cabAd120Vtx;
        case 0x116: return &cabBlack2X10;
        case 0x117: return &cabBlack2X12;
        case 0x118: return &cabTweed1X8;
        case 0x119: return &cabTweed1X12;
        case 0x11A: return &cabTweed4X10;
        case 0x11B: return &cabUkH304X12;
        case 0x11C: return &cabUkT754X12;
        case 0x11D: return &cabUsV304X12;
        case 0x11E: return &cabVoxAc15;
        case 0x11F: return &cabVoxAc30;
        case 0x120: return &cabVoxAd412;
        default: return nullptr;
    }
}
} // namespace qor::paramtables

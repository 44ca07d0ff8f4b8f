/*
 * Builds the tables that describe amp parameters: a range, a unit kind, a default and flags for
 * each row. Ranges come from one shared list of shapes, while the defaults of an engine model are
 * layered from fixed knob positions, the voicing of its family and its own row in the model list.
 * A call to make first has defaultsFor find the model by id and fill 58 values, then joins each
 * value with its shape through makeRow. The two eight-row tables skip the model lookup and carry
 * their defaults inline. The functions share only constant data, so they can be called in any
 * order.
 */
#include "effects/amps/AmpParamTables.h"

#include <algorithm>

namespace qor::AmpParamTables
{
namespace
{
// The part of a table row that does not depend on the model; makeRow adds the default and the
// final maximum to it.
struct RowShape
{
    ParamKind kind;
    float min, max;
    // Ends up as 1 or 0 in the first of the three flag bytes of the finished row.
    bool firstFlag;
};

// Range, unit kind and first flag of the 58 engine parameters (the same in every model, except
// the power-stage output scale of one model).
constexpr RowShape kShapes[kEngineParams] = {
    { ParamKind::Plain, 0, 100, true },              // 0
    { ParamKind::Plain, 0, 100, true },              // 1
    { ParamKind::Plain, 0, 100, false },             // 2
    { ParamKind::Plain, 0, 100, false },             // 3
    { ParamKind::Plain, 0, 100, false },             // 4
    { ParamKind::Plain, 0, 100, false },             // 5
    { ParamKind::Plain, 0, 100, false },             // 6
    { ParamKind::Plain, 0, 40, true },               // 7
    { ParamKind::Switch, 0, 1, false },              // 8
    { ParamKind::FrequencyHz, 10, 2000, false },     // 9
    { ParamKind::Plain, 0, 9, false },               // 10
    { ParamKind::Plain, 0, 100, false },             // 11
    { ParamKind::FrequencyHz, 10, 20000, false },    // 12
    { ParamKind::SignedGain, -180, 180, false },     // 13
    { ParamKind::Plain, 1, 100, false },             // 14
    { ParamKind::FrequencyHz, 10, 20000, false },    // 15
    { ParamKind::SignedGain, -180, 180, false },     // 16
    { ParamKind::Plain, 1, 100, false },             // 17
    { ParamKind::SignedGain, -600, 0, false },       // 18
    { ParamKind::FrequencyHz, 10, 20000, false },    // 19
    { ParamKind::SignedGain, -180, 180, false },     // 20
    { ParamKind::Plain, 1, 100, false },             // 21
    { ParamKind::FrequencyHz, 10, 20000, false },    // 22
    { ParamKind::SignedGain, -180, 180, false },     // 23
    { ParamKind::Plain, 1, 100, false },             // 24
    { ParamKind::FrequencyHz, 10, 20000, false },    // 25
    { ParamKind::SignedGain, -180, 180, false },     // 26
    { ParamKind::Plain, 1, 100, false },             // 27
    { ParamKind::FrequencyHz, 10, 20000, false },    // 28
    { ParamKind::SignedGain, -180, 180, false },     // 29
    { ParamKind::Plain, 1, 100, false },             // 30
    { ParamKind::FrequencyHz, 100, 12000, false },   // 31
    { ParamKind::SignedGain, -600, 180, false },     // 32
    { ParamKind::FrequencyHz, 10, 1000, false },     // 33
    { ParamKind::Switch, 0, 1, false },              // 34
    { ParamKind::Switch, 0, 1, false },              // 35
    { ParamKind::Switch, 0, 1, false },              // 36
    { ParamKind::Plain, 0, 100, false },             // 37
    { ParamKind::Plain, 0, 150, false },             // 38
    { ParamKind::Plain, 10, 20000, false },          // 39
    { ParamKind::Plain, -180, 180, false },          // 40
    { ParamKind::Plain, 10, 20000, false },          // 41
    { ParamKind::Plain, -180, 180, false },          // 42
    { ParamKind::Plain, 10, 20000, false },          // 43
    { ParamKind::Plain, -180, 180, false },          // 44
    { ParamKind::Plain, 1, 100, false },             // 45
    { ParamKind::Plain, 10, 20000, false },          // 46
    { ParamKind::Plain, -180, 180, false },          // 47
    { ParamKind::Plain, 1, 100, false },             // 48
    { ParamKind::Plain, 10, 20000, false },          // 49
    { ParamKind::Plain, -180, 180, false },          // 50
    { ParamKind::Plain, 1, 100, false },             // 51
    { ParamKind::Plain, 10, 20000, false },          // 52
    { ParamKind::Plain, -180, 180, false },          // 53
    { ParamKind::Plain, 0, 100, false },             // 54
    { ParamKind::Plain, -100, 100, false },          // 55
    { ParamKind::Plain, 0, 100, false },             // 56
    { ParamKind::Plain, 0, 100, false },             // 57
};

// Voicing of indices 9 and 11..33 by family: coupling high-pass, bright cap, the two pre-EQ
// bands, power-stage input trim, the four power-section bands, presence shelf and interstage
// high-pass. Clean is the reference voicing; crunch pushes the mids into the clipper; high gain
// tightens the lows before the clipper and scoops the power section.
enum class Family { Clean, Crunch, HighGain };

// One row per Family, in the order of the enumerators, because defaultsFor uses the enum value as
// the row index. Column 0 is parameter 9 and column c from 1 on is parameter c + 10; parameter 10
// is left out because it comes from the model's switches. Column 8 (parameter 18) holds -15 in
// each row only to keep the columns in step: the model's own trim replaces it.
constexpr float kFamilyVoicing[3][24] = {
    // 9    11   12    13   14  15     16   17  18   19   20   21  22   23   24  25    26  27  28    29  30  31    32   33
    { 130, 64, 240, 0, 25, 7324, 0, 10, -15, 135, 0, 10, 695, 0, 5, 1687, 60, 10, 5117, 40, 12, 1545, 120, 80 },
    { 110, 52, 720, 30, 9, 3200, 20, 8, -15, 110, 20, 8, 800, -10, 6, 2000, 30, 10, 4500, 20, 10, 2000, 80, 60 },
    { 320, 40, 850, 40, 8, 2600, 30, 10, -15, 100, 30, 8, 520, -40, 6, 1800, 20, 10, 4000, 30, 10, 2500, 60, 110 },
};

// What sets one model apart from its family. The arrays are positional: defaultsFor copies them by
// index, so a value moved within an array lands in another parameter without any compile error.
struct ModelDefaults
{
    // The lookup key; it has to be unique, since the search stops at the first match.
    int typeId;
    Family family;
    // 8, 10, 34, 35, 36, 37, 38, 39, 40, 55, 56, 57
    float switches[12];
    float output;            // 5
    // Written after the family voicing, so it always wins over the voicing's value for parameter
    // 18.
    float trimTenthDb;       // 18: levels the models against each other
    // 41..53: post-EQ, each model's own colour (the clean reference and a few others flat)
    float postEq[13];
    // 12..14: a pre-EQ band 1 of its own (all zero: the family's). A broad boost in front of the
    // clipper lets a clean model compress a hot DI like the others, so that the models stay level
    // with each other at both soft and hot input.
    float preEqBand1[3] {};
};


// A flat post EQ.
#define QOR_FLAT { 40, 0, 240, 0, 7, 1000, 0, 7, 3800, 0, 7, 18000, 0 }

// The braces follow the field order of ModelDefaults, and a row that ends after its post EQ leaves
// preEqBand1 at zero and so keeps the family's band. In the first row the switches give parameter
// 10 the value 1, parameter 38 the value 137 and parameter 40 the value -38. The order of the rows
// does not matter to the lookup.
constexpr ModelDefaults kModels[] = {
    { 0x000D0100, Family::Clean, { 0, 1, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -15, QOR_FLAT },
    { 0x000D0200, Family::HighGain, { 0, 8, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -136, { 60, 20, 400, 0, 7, 1500, 20, 7, 3800, 0, 7, 12000, -20 } },
    { 0x000D0300, Family::Clean, { 0, 1, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -113, { 40, 0, 240, 15, 7, 1000, -15, 7, 3800, 15, 7, 18000, 0 }, { 700, 180, 5 } },
    { 0x000D0400, Family::Clean, { 0, 4, 1, 0, 1, 20, 61, 2282, 35, 0, 50, 0 }, 50, -115, { 40, -10, 240, 0, 7, 600, -25, 5, 3800, 20, 7, 16000, 10 } },
    { 0x000D0500, Family::Clean, { 0, 3, 1, 0, 1, 20, 61, 2282, 35, 0, 50, 0 }, 50, -106, { 80, 25, 240, 0, 7, 1000, 10, 7, 3000, -10, 7, 14000, -25 } },
    { 0x000D0600, Family::Clean, { 0, 1, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -137, { 40, -20, 240, 0, 7, 1200, 30, 6, 3800, 0, 7, 18000, -15 }, { 700, 180, 5 } },
    { 0x000D0700, Family::Clean, { 1, 2, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -20, { 40, -15, 240, -15, 7, 1000, 0, 7, 2500, 30, 7, 18000, 15 } },
    { 0x000D0800, Family::Clean, { 0, 2, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -131, { 40, 10, 240, 0, 7, 800, -20, 7, 2200, 25, 6, 10000, -25 }, { 700, 150, 5 } },
    { 0x000D0900, Family::Clean, { 0, 4, 0, 0, 0, 17, 137, 1373, -38, 0, 50, 0 }, 50, -116, QOR_FLAT },
    { 0x000D0A00, Family::Crunch, { 1, 1, 1, 0, 1, 20, 61, 2282, 35, 0, 50, 0 }, 50, -18, { 40, 10, 300, 15, 7, 1000, 0, 7, 3800, -10, 7, 16000, -15 }, { 720, 150, 9 } },
    { 0x000D0B00, Family::Crunch, { 1, 2, 1, 0, 1, 20, 61, 2282, 35, 0, 50, 0 }, 50, -51, QOR_FLAT },
    { 0x000D0C00, Family::Crunch, { 1, 3, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -106, { 40, 0, 240, 0, 7, 1800, 25, 8, 3800, 0, 7, 18000, -10 } },
    { 0x000D0E00, Family::HighGain, { 1, 5, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -108, { 90, 30, 240, 0, 7, 1000, -10, 7, 3000, 30, 7, 18000, -10 } },
    { 0x000D0F00, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -95, { 40, -25, 500, -25, 6, 1000, 0, 7, 3800, 0, 7, 9000, 25 } },
    { 0x000D1000, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -109, { 40, 0, 240, 0, 7, 750, 35, 6, 3800, -15, 7, 18000, 0 } },
    { 0x000D1100, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -77, { 70, 30, 240, 0, 7, 600, -30, 5, 3800, 10, 7, 18000, 0 } },
    { 0x000D1200, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -99, { 40, 15, 240, 0, 7, 1300, 25, 6, 5000, -30, 7, 18000, 0 } },
    { 0x000D1300, Family::Crunch, { 1, 4, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -130, { 40, -20, 240, -25, 7, 1000, 10, 7, 2200, 30, 6, 18000, -15 } },
    { 0x000D1400, Family::HighGain, { 1, 6, 1, 1, 1, 20, 115, 1373, -16, 0, 50, 0 }, 50, -95, { 120, 30, 240, 20, 7, 800, 0, 7, 2500, -20, 6, 12000, -20 } },
    { 0x000E0200, Family::HighGain, { 1, 7, 1, 1, 0, 37, 115, 1426, 22, -10, 45, 32 }, 60, -182,
      { 80, 20, 240, -20, 7, 1000, 0, 7, 3800, 15, 7, 18000, 0 } },
    { 0x000E0300, Family::HighGain, { 1, 8, 1, 1, 1, 20, 115, 14667, 124, -10, 45, 0 }, 50, -115,
      { 60, 15, 400, 0, 7, 1000, -10, 7, 3800, 0, 7, 16000, -20 } },
    { 0x000E0400, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 1373, -16, 0, 44, 38 }, 50, -80,
      { 40, -15, 240, 25, 7, 1000, 0, 7, 3800, -15, 7, 18000, 0 } },
    { 0x000E0500, Family::HighGain, { 1, 5, 1, 1, 1, 20, 115, 894, -2, 0, 50, 39 }, 50, -116,
      { 50, 20, 240, 0, 7, 750, -40, 6, 3800, 15, 7, 18000, 0 } },
    { 0x000E0600, Family::HighGain, { 1, 6, 1, 0, 1, 20, 115, 16720, 56, 0, 46, 39 }, 50, -80,
      { 40, 0, 240, 0, 7, 1000, 10, 7, 3800, 0, 7, 18000, -10 } },
    { 0x000E0700, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 16720, 70, -20, 46, 34 }, 50, -135,
      { 40, 10, 240, 0, 7, 1600, 20, 7, 3800, 10, 7, 12000, -25 } },
    { 0x000E0C00, Family::HighGain, { 1, 7, 1, 1, 1, 20, 115, 3602, -34, 6, 44, 35 }, 50, -63,
      { 60, 20, 240, 0, 7, 800, -20, 7, 3800, 0, 7, 18000, -15 } },
};
#undef QOR_FLAT

// The pointer refers to the constant table above, so it stays valid for the whole run and the
// caller never frees it.
const ModelDefaults* findModel (int typeId) noexcept
{
    // A linear scan is enough for 26 rows and does not need them sorted by id.
    for (const auto& m : kModels)
        if (m.typeId == typeId)
            return &m;
    // Null is the signal for an unknown id; defaultsFor turns it into all-zero defaults.
    return nullptr;
}

// The maximum is passed apart from the shape so that make can narrow it for a single model without
// touching the shared list. The default is stored as given, without clamping to the range.
ParamDesc makeRow (const RowShape& shape, float maxValue, float defaultValue)
{
    ParamDesc row;
    row.kind = shape.kind;
    row.step = 1.0f;
    row.min = shape.min;
    row.max = maxValue;
    // Counts both ends of the range: -180 to 180 in steps of 1 gives 361 values, and a switch from
    // 0 to 1 gives 2.
    row.valueCount = (maxValue - shape.min) / row.step + 1.0f;
    row.defaultValue = defaultValue;
    row.flags = { (std::uint8_t) (shape.firstFlag ? 1 : 0), 0, 0 };
    return row;
}
} // namespace

// Fills the array in layers, and the order matters where they overlap: the family voicing goes in
// first, then the model's trim and optional pre-EQ band replace parts of it. For a known id the
// steps together write each index from 0 to 57.
std::array<float, kEngineParams> defaultsFor (int typeId)
{
    // The braces zero the array, which is what an unknown id gets back.
    std::array<float, kEngineParams> d {};
    const auto* m = findModel (typeId);
    if (m == nullptr)
        return d;

    // Parameter 5 is missing from this list because its default is the model's own output value.
    for (int i : { 0, 1, 2, 3, 4, 6 })
        d[(size_t) i] = 50.0f;
    d[5] = m->output;
    d[7] = 20.0f;

    // The cast relies on Family counting from 0 in the same order as the rows of kFamilyVoicing.
    const auto& voicing = kFamilyVoicing[(int) m->family];
    d[9] = voicing[0];
    // Parameter 11 reads column 1 and parameter 33 reads column 23, the last one.
    for (int i = 11; i <= 33; ++i)
        d[(size_t) i] = voicing[i - 10];
    // Has to follow the loop, which has just put the family's -15 here.
    d[18] = m->trimTenthDb;
    // A first value of zero means that the model has no band of its own; the range of parameter 12
    // starts at 10, so zero is free to serve as that mark. For 0x000D0300 the values 700, 180 and
    // 5 replace the clean family's 240, 0 and 25.
    if (m->preEqBand1[0] > 0.0f)
        for (int i = 0; i < 3; ++i)
            d[(size_t) (12 + i)] = m->preEqBand1[i];

    // Parallel to the switches array: entry i names the parameter that receives switches[i]. For
    // 0x000D0200, switches[1] is 8 and goes to parameter 10. A change of order here must be made
    // in the model rows too.
    const int switchIndices[12] = { 8, 10, 34, 35, 36, 37, 38, 39, 40, 55, 56, 57 };
    for (int i = 0; i < 12; ++i)
        d[(size_t) switchIndices[i]] = m->switches[i];

    // Covers parameters 41 to 53; a flat post EQ puts 40 in the first and 0 in the last.
    for (int i = 0; i < 13; ++i)
        d[(size_t) (41 + i)] = m->postEq[i];
    // The one index that no other step sets.
    d[54] = 0.0f;
    return d;
}

// An unknown id still yields 58 rows with their usual ranges, but with zero for each default.
std::array<ParamDesc, kEngineParams> make (int typeId)
{
    const auto defaults = defaultsFor (typeId);
    std::array<ParamDesc, kEngineParams> table;
    for (int i = 0; i < kEngineParams; ++i)
    {
        float maxValue = kShapes[i].max;
        // The one range that depends on the model: parameter 38 stops at 138 instead of 150, so
        // its value count is 139 rather than 151. The model's default of 137 still fits.
        if (i == 38 && typeId == 0x000D0900)
            maxValue = 138.0f;
        table[(size_t) i] = makeRow (kShapes[i], maxValue, defaults[(size_t) i]);
    }
    return table;
}

// Borrows the first eight engine shapes, so a change to the range or first flag of parameters 0 to
// 7 shows up here as well.
std::array<ParamDesc, kFourteenParams> makeFourteen()
{
    std::array<ParamDesc, kFourteenParams> table;
    // Own defaults, by position: 58 for the sixth row and 20 for the last, whose range is 0 to 40.
    const float defaults[kFourteenParams] = { 50, 50, 50, 50, 50, 58, 50, 20 };
    for (int i = 0; i < kFourteenParams; ++i)
    {
        auto shape = kShapes[i];
        // Works on a copy, so the shared shape keeps its kind. The first eight shapes are Plain
        // already; this keeps the table Plain whatever they become.
        shape.kind = ParamKind::Plain;
        table[(size_t) i] = makeRow (shape, shape.max, defaults[i]);
    }
    return table;
}

// Uses shapes of its own because the first row is a selector: 0 to 18 gives 19 values. Each of the
// eight rows sets the first flag, whereas among the first eight engine rows only 0, 1 and 7 do.
std::array<ParamDesc, kModelsHeadParams> makeModelsHead()
{
    // Model number, then the six forwarded knobs, then the level.
    constexpr RowShape shapes[kModelsHeadParams] = {
        { ParamKind::Plain, 0, 18, true },  { ParamKind::Plain, 0, 100, true }, { ParamKind::Plain, 0, 100, true },
        { ParamKind::Plain, 0, 100, true }, { ParamKind::Plain, 0, 100, true }, { ParamKind::Plain, 0, 100, true },
        { ParamKind::Plain, 0, 100, true }, { ParamKind::Plain, 0, 40, true },
    };
    // Matches the shapes above by position; the selector starts at model 0.
    constexpr float defaults[kModelsHeadParams] = { 0, 50, 50, 50, 50, 50, 50, 20 };
    std::array<ParamDesc, kModelsHeadParams> table;
    for (int i = 0; i < kModelsHeadParams; ++i)
        table[(size_t) i] = makeRow (shapes[i], shapes[i].max, defaults[i]);
    return table;
}
} // namespace qor::AmpParamTables

/*
 * Converts parameter values to whole steps, maps controller positions onto a parameter's range and
 * turns note values into milliseconds. A tempoCount of 16 or 20 splits the range: 0 to maximum -
 * tempoCount are plain values, and the steps above select notes. getTempoSyncedValue finds the
 * note's code in the table of that size, and noteLength gives its length in quarter notes.
 */
#include "effects/model/QorParamInfo.h"

#include "common/core/MathUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace qor
{
namespace
{
// Ordered from the shortest to the longest note within each note value (triplet, plain, dotted).
constexpr std::array<std::int32_t, 16> noteTable16 { 3, 2, 4, 6, 5, 7, 9, 8, 10, 12, 11, 13, 116, 115, 117, 219 };
// The first 15 codes equal those of noteTable16; the last five, 18 to 22, stand for 4 to 8 quarter
// notes.
constexpr std::array<std::int32_t, 20> noteTable20 { 3, 2, 4, 6, 5, 7, 9, 8, 10, 12, 11, 13, 116, 115, 117, 18, 19, 20, 21, 22 };

constexpr std::int32_t fallbackNoteMs = 500;

// The length of a note code as a multiple num/den of a quarter note; den 0 for a code without a length.
struct NoteLength
{
    double num = 0.0, den = 0.0;
};

NoteLength noteLength (std::int32_t code) noexcept
{
    switch (code)
    {
        case 2:   return { 1, 8 };
        case 3:   return { 1, 12 };
        case 4:   return { 3, 16 };
        case 5:   return { 1, 4 };
        case 6:   return { 1, 6 };
        case 7:   return { 3, 8 };
        case 8:   return { 1, 2 };
        case 9:   return { 1, 3 };
        case 10:  return { 3, 4 };
        case 11:  return { 1, 1 };
        case 12:  return { 2, 3 };
        case 13:  return { 3, 2 };
        case 115: return { 2, 1 };
        case 116: return { 4, 3 };
        case 117: return { 3, 1 };
        case 219: return { 4, 1 };
        default:  break;
    }
    if (code >= 15 && code <= 113)
        return { (double) (code - 14), 1 };
    // Multiples of a half note, given in quarters: code 119 is 2 and code 120 is 4.
    if (code >= 119 && code <= 217)
        return { 2.0 * (double) (code - 118), 1 };
    return {};
}
} // namespace

std::int32_t QorParamInfo::roundValue (double v) noexcept
{
    // NaN fails both comparisons below and would reach the cast. Converting NaN or an out-of-range
    // double to an integer is undefined in C++, hence the limits.
    if (std::isnan (v))
        return 0;
    if (v >= (double) std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (v <= (double) std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return (std::int32_t) cmn::roundHalfEven (v);
}

double QorParamInfo::controllerValue (std::int32_t position) const noexcept
{
    std::int32_t lower = 0, upper = maximum;
    if (tempoCount >= 1 && ! getNoteTable (tempoCount).empty())
    {
        // The controller stays in the part where the value already is. With maximum 1016 and
        // tempoCount 16, a value of 1005 gives the range 1001..1016, while 500 gives 0..1000,
        // where position 127 means 1000.
        if (getRoundedValue() > maximum - tempoCount)
            lower = maximum - tempoCount + 1;
        else
            upper = maximum - tempoCount;
    }
    return lower + std::max (upper - lower, 0) * (double) position / 127.0;
}

std::span<const std::int32_t> QorParamInfo::getNoteTable (std::int32_t count) noexcept
{
    if (count == (std::int32_t) noteTable16.size())
        return noteTable16;
    if (count == (std::int32_t) noteTable20.size())
        return noteTable20;
    return {};
}

juce::String QorParamInfo::getNoteSyncText (std::int32_t code)
{
    static constexpr const char* triplet = " Triplet";
    static constexpr const char* dotted = " Dotted";

    const auto withSuffix = [] (const char* note, std::int32_t variant) -> juce::String
    {
        return juce::String (note) + (variant == 1 ? triplet : variant == 2 ? dotted : "");
    };

    if (code >= 2 && code <= 13)
    {
        static constexpr const char* notes[] { "1/32", "1/16", "1/8", "1/4" };
        // Code 7 gives index 1 and variant 2, so the text is 1/16 Dotted.
        return withSuffix (notes[(code - 2) / 3], (code - 2) % 3);
    }
    if (code >= 15 && code <= 113)
        return juce::String (code - 14) + "x 1/4";
    if (code >= 115 && code <= 117)
        return withSuffix ("1/2", code - 115);
    if (code >= 119 && code <= 217)
        return juce::String (code - 118) + "x 1/2";
    if (code == 219)
        return "1/1";
    return {};
}

std::int32_t QorParamInfo::getTempoSyncedValue (std::int32_t bpm) const noexcept
{
    const auto rounded = getRoundedValue();
    const auto plain = (std::int64_t) maximum - tempoCount;
    if (tempoCount <= 0 || rounded <= plain)
        return rounded;

    const auto table = getNoteTable (tempoCount);
    // With maximum 1016 and tempoCount 16, value 1005 gives index 4, which is code 5, a quarter of
    // a quarter note; at 120 bpm that is 500 / 4 = 125 ms.
    const auto index = (std::int64_t) rounded - plain - 1;
    if (index < 0 || index >= (std::int64_t) table.size())
        return rounded;

    const auto fallback = (std::int32_t) std::min<std::int64_t> (plain, fallbackNoteMs);
    if (bpm <= 0)
        return fallback;

    const double quarterMs = 60000.0 / (double) juce::jlimit (30, 320, (int) bpm);
    const auto length = noteLength (table[(size_t) index]);
    if (length.den == 0.0)
        return fallback;

    // Capped at the largest plain value: four quarters at 30 bpm are 8000 ms, but with plain at
    // 1000 the result is 1000.
    return (std::int32_t) std::min<std::int64_t> (roundValue (length.num * quarterMs / length.den), plain);
}
} // namespace qor

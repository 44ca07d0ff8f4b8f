/*
 * Supplies the data and the vowel selection that turn the shared talk-filter engine into a vowel
 * filter. The constructor hands the base the fixed image and installs the parameter table.
 * setParameter handles the vowel pair itself and passes the other indices to setCommonParameter,
 * which calls back into applyPosition when the position changes.
 */
#include "effects/time/modulation/QorTalkMod.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
// Rows must stay in the order of the base's Param enum, since setCommonParameter looks up the
// detector limits by index. The Vowels row is the one the enum calls Voice.
const std::array<ParamDesc, QorTalkBase::NumParams> QorTalkMod::kParams { {
    { ParamKind::Plain, "Decay", "", 91.0f, 1.0f, 0.0f, 90.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Vowels", "", 10.0f, 1.0f, 0.0f, 9.0f, 4.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Position", "", 91.0f, 1.0f, 0.0f, 90.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Down", "", 2.0f, 1.0f, 0.0f, 1.0f, 1.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Sensitivity", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector Cut", "Hz", 1991.0f, 1.0f, 10.0f, 2000.0f, 200.0f, { 0, 0, 0 } },
} };

// The summed band-pass outputs of all four filters on both outputs; the vowels come from the
// Vowels entry.
const TalkImage QorTalkMod::kImage {
    0.999511838f,
    { 0.375f, 0.375f, 0.375f, 0.375f },
    0.0287780799f,  // about 202 Hz
    0.0f, 0.0f,
    0.5f,
    0.0f,
    { 0.0f, 0.0f, 0.0f },
    { 0.0f, 0.0f, 0.0f },
    0.125f,
};

namespace
{
// Five formant sets (filters 2 to 4): 699/1401/2655, 502/1706/2655, 298/2470/3113,
// 502/1199/2558 and 298/990/2458 Hz.
constexpr std::array<float, 3> formantAh { 0.099517837f, 0.19931033f, 0.37597662f };
// Shares its third coefficient with formantAh, so filter 4 stands still when that pair is swept.
constexpr std::array<float, 3> formantEh { 0.071441658f, 0.24243167f, 0.37597662f };
constexpr std::array<float, 3> formantEe { 0.042449955f, 0.35006717f, 0.43994147f };
// Shares its first coefficient with formantEh, so filter 2 stays put between those two.
constexpr std::array<float, 3> formantOh { 0.071441658f, 0.17056276f, 0.36239627f };
// Likewise shares its first coefficient with formantEe.
constexpr std::array<float, 3> formantOo { 0.042449955f, 0.14086916f, 0.34848025f };
} // namespace

// Every pairing of the five sets.
const std::array<QorTalkMod::VowelPair, 10> QorTalkMod::kVowelPairs { {
    { formantEh, formantAh },
    { formantEe, formantAh },
    { formantOh, formantAh },
    { formantOo, formantAh },
    { formantEe, formantEh },
    { formantOh, formantEh },
    { formantOo, formantEh },
    { formantOh, formantEe },
    { formantOo, formantEe },
    { formantOo, formantOh },
} };

QorTalkMod::QorTalkMod (double sampleRate) : QorTalkBase (sampleRate, kImage)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorTalkMod::applyPosition()
{
    // Passes on the stored Position unsquared; process does the squaring. Squaring here as well
    // would give a fourth power.
    positionTarget.store (getParamState (Position));
}

void QorTalkMod::setParameter (int index, float value)
{
    if (index == Voice)
    {
        setParamState (index, value);
        // Any value outside the table loads its last row.
        const int k = kit::roundHalfEven (static_cast<double> (value));
        // Value 4 picks row 4, with formantEe as vowel A and formantEh as vowel B. The stored
        // parameter keeps the value as given, even when the last row is used in its place.
        const auto& pair = kVowelPairs[(size_t) (k >= 0 && k <= 9 ? k : 9)];
        for (size_t j = 0; j < 3; ++j)
        {
            // These are not glided: process loads them at the start of a block and uses them for
            // all of it.
            vowelA[j].store (pair.a[j]);
            vowelB[j].store (pair.b[j]);
        }
        return;
    }
    setCommonParameter (index, value);
}
} // namespace qor

/*
 * Adds patterned repeats to the shared delay engine. A Pattern value is turned into a table entry,
 * whose ratio and two weights go to the base's tap setters; the other controls are left to the
 * base alone.
 */
#include "effects/time/delay/QorRhythmDelay.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
const std::array<ParamDesc, QorRhythmDelay::NumParams> QorRhythmDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 4000.0f, 1.0f, 0.0f, 3999.0f, 503.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ducking", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Pattern", "", 11.0f, 1.0f, 0.0f, 10.0f, 5.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 68.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::TimeMs, "Release", "", 3991.0f, 1.0f, 10.0f, 4000.0f, 500.0f, { 0, 0, 0 } },
} };

// Each entry reads ratio, weightB, weightA, with B ahead of A. Entry 0 mutes the fractional tap, 1
// to 5 sound both taps, and 6 to 10 mute the main one.
const std::array<QorRhythmDelay::PatternEntry, 11> QorRhythmDelay::kPatterns { {
    { 1.0f, 0.0f, 1.0f },        { 0.25f, 1.0f, 1.0f }, { 1.0f / 3.0f, 1.0f, 1.0f }, { 0.5f, 1.0f, 1.0f },
    { 2.0f / 3.0f, 1.0f, 1.0f }, { 0.75f, 1.0f, 1.0f }, { 0.25f, 1.0f, 0.0f },       { 1.0f / 3.0f, 1.0f, 0.0f },
    { 0.5f, 1.0f, 0.0f },        { 2.0f / 3.0f, 1.0f, 0.0f }, { 0.75f, 1.0f, 0.0f },
} };

QorRhythmDelay::QorRhythmDelay (double sampleRate) : QorDelayBase (sampleRate, DelayRouting { -1, false, true, false, 1.0f }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorRhythmDelay::setParameter (int index, float value)
{
    QorDelayBase::setParameter (index, value);
    if (index != Pattern)
        return;
    // NaN fails the self-comparison and selects pattern 0, because clamping it would leave it NaN
    // and give no valid index. For other values the clamp keeps the index within the eleven
    // entries.
    const float v = value == value ? std::clamp (value, 0.0f, 10.0f) : 0.0f;
    const auto& p = kPatterns[(size_t) kit::roundHalfEven (v)];
    setTapRatio (p.tapRatio);
    // Weight A is passed first although the entry stores B first: value 8 gives ratio 0.5 and
    // weights 0 and 1.
    setTapWeights (p.weightA, p.weightB);
}
} // namespace qor

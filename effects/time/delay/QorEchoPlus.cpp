/*
 * Configures the shared echo engine with a fixed, very slow LFO and maps control values to its
 * targets. A value is stored first, because the setter that follows reads it back to derive the
 * target process glides to.
 */
#include "effects/time/delay/QorEchoPlus.h"

#include "effects/model/kit/ModelKit.h"

#include <bit>

#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorEchoPlus::NumParams> QorEchoPlus::kParams { {
    { ParamKind::TimeMs, "Time", "", 1975.0f, 1.0f, 0.0f, 1974.0f, 289.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 38.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 65.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Low Cut", "", 101.0f, 1.0f, 0.0f, 100.0f, 19.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 65.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

// The first voicing word is 1 - 1241 / 2^23, so process scales the triangle by 1241 samples, and
// the longest set time the ring can hold is 130449 samples.
QorEchoPlus::QorEchoPlus (double sampleRate) : QorEchoBase (sampleRate, EchoVoicing { std::bit_cast<float> (0x3F7FF64Eu), 0.875f, 0.0f })
{
    // The slow fixed LFO: 0.046 Hz.
    setLfoIncrement (kit::roundHalfEven (197568500.0 / (double) blockRate));
    setParameterTable (kParams.data(), NumParams);
    setDelayGlideHz (1.0);
}

void QorEchoPlus::setParameter (int index, float value)
{
    switch (index)
    {
        // The offset turns 0 to 1974 into 26 to 2000 ms; setDelayTime reads the stored sum, so the
        // order matters.
        case Time: setParamState (index, value + 26.0f); setDelayTime (index); break;
        case Feedback: storeNormalised (index, value); setFeedback (index); break;
        case Tone: storeNormalised (index, value); setTone (index); break;
        case LowCut: storeNormalised (index, value); setLowCut (index); break;
        case Mix: storeNormalised (index, value); setMix (index); break;
        case Spare: setParamState (index, value); break;
        case Level: storeNormalised (index, value); setLevel (index); break;
        default: break;
    }
}

void QorEchoPlus::setLowCut (int index) noexcept
{
    // Squaring x makes the pole fall slowly at first: x = 0.5 gives about 0.9667, a corner near
    // 238 Hz.
    const double x = stored (index);
    const double pA = std::exp (-6.2831855 / (double) blockRate);
    const double pB = std::exp (-6283.1855 / (double) blockRate);
    setHighPassPole (static_cast<float> (pB + (pA - pB) * (1.0 - x * x)));
}
} // namespace qor

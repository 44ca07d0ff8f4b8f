/*
 * Shapes the shared echo engine into one whose time follows the playing. The constructor fixes the
 * voicing, the delay glide and the low cut, and setParameter translates each control into a stored
 * state and a call to the matching base setter.
 */
#include "effects/time/delay/QorSweepDelay.h"

#include "effects/model/kit/ModelKit.h"

#include <bit>

namespace qor
{
const std::array<ParamDesc, QorSweepDelay::NumParams> QorSweepDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 1975.0f, 1.0f, 0.0f, 1974.0f, 431.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 39.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 70.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Sensitivity", "", 101.0f, 1.0f, 0.0f, 100.0f, 53.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 70.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
} };

// Two of the voicing values are written as bit patterns, which pins the exact floats without any
// decimal rounding.
QorSweepDelay::QorSweepDelay (double sampleRate) : QorEchoBase (sampleRate, EchoVoicing { std::bit_cast<float> (0x3F7FF74Eu), 1.0f, std::bit_cast<float> (0x3F7FE002u) })
{
    setParameterTable (kParams.data(), NumParams);
    setDelayGlideHz (0.69);
    setLowCutHz (10.0f);
}

void QorSweepDelay::setParameter (int index, float value)
{
    switch (index)
    {
        // The stored time is 26 above the control, so 0..1974 becomes 26..2000 and the time never
        // reaches zero within that range. The setter receives only the index, so the value has to
        // be stored before the call, as in the cases below.
        case Time: setParamState (index, value + 26.0f); setDelayTime (index); break;
        case Feedback: storeNormalised (index, value); setFeedback (index); break;
        case Tone: storeNormalised (index, value); setTone (index); break;
        case Sensitivity: setSensitivity (storeNormalised (index, value)); break;
        case Mix: storeNormalised (index, value); setMix (index); break;
        case Spare: setParamState (index, value); break;
        case Level: storeNormalised (index, value); setLevel (index); break;
        default: break;
    }
}
} // namespace qor

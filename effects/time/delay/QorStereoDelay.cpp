/*
 * Configures the shared delay engine as two independent channels through the routing and control
 * map given to the base constructor. The class adds no parameter or audio code of its own, so both
 * run in the base.
 */
#include "effects/time/delay/QorStereoDelay.h"

namespace qor
{
// In each row the first number is the fourth minus the third plus one, as in 1000 - 10 + 1 = 991
// for Detector cut, so a changed range changes it too.
const std::array<ParamDesc, QorStereoDelay::NumParams> QorStereoDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 4000.0f, 1.0f, 0.0f, 3999.0f, 755.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ducking", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 68.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::TimeMs, "Release", "", 3991.0f, 1.0f, 10.0f, 4000.0f, 500.0f, { 0, 0, 0 } },
} };

QorStereoDelay::QorStereoDelay (double sampleRate) : QorDelayBase (sampleRate, DelayRouting { 0, false, false, false, 1.0f }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

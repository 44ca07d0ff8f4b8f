#include "effects/time/delay/QorCrossDelay.h"

namespace qor
{
const std::array<ParamDesc, QorCrossDelay::NumParams> QorCrossDelay::kParams { {
    { 4, "Time", "", 4000.0f, 1.0f, 0.0f, 3999.0f, 755.0f, { 0, 1, 1 } },
    { 0, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { 0, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { 0, "Ducking", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { 0, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 68.0f, { 1, 0, 0 } },
    { 1, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { 0, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { 8, "Detector cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 200.0f, { 0, 0, 0 } },
    { 4, "Release", "", 3991.0f, 1.0f, 10.0f, 4000.0f, 500.0f, { 0, 0, 0 } },
} };

QorCrossDelay::QorCrossDelay (double sampleRate) : QorDelayBase (sampleRate, DelayRouting { 1, true, false, false, 0.5f }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

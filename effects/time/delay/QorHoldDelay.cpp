#include "effects/time/delay/QorHoldDelay.h"

namespace qor
{
const std::array<ParamDesc, QorHoldDelay::NumParams> QorHoldDelay::kParams { {
    { 4, "Time", "", 8000.0f, 1.0f, 0.0f, 7999.0f, 3999.0f, { 0, 1, 1 } },
    { 0, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { 0, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { 0, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 85.0f, { 1, 0, 0 } },
    { 2, "Hold", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 1, 0 } },
    { 1, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { 0, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { 4, "Fade", "", 100.0f, 1.0f, 1.0f, 100.0f, 20.0f, { 0, 0, 0 } },
} };

QorHoldDelay::QorHoldDelay (double sampleRate) : QorHoldBase (sampleRate, HoldVoicing { false, 1.0f, false }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

#include "effects/time/delay/QorReverseDelay.h"

namespace qor
{
const std::array<ParamDesc, QorReverseDelay::NumParams> QorReverseDelay::kParams { {
    { 4, "Time", "", 7975.0f, 1.0f, 0.0f, 7974.0f, 3974.0f, { 0, 1, 1 } },
    { 0, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { 0, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { 0, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { 1, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { 0, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { 2, "Hold", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { 4, "Fade", "", 100.0f, 1.0f, 1.0f, 100.0f, 20.0f, { 0, 0, 0 } },
} };

QorReverseDelay::QorReverseDelay (double sampleRate) : QorHoldBase (sampleRate, HoldVoicing { true, 26.0f, true }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

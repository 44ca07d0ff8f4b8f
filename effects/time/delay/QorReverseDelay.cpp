/*
 * Configures the shared hold engine as a reverse delay: the constructor hands the base its voicing
 * and control map, then registers the parameter table. Parameter changes and audio run in the
 * base.
 */
#include "effects/time/delay/QorReverseDelay.h"

namespace qor
{
// Rows must stay in the order of the Param enum, whose values are the row numbers; kControls in
// the header lists its roles in that order too.
const std::array<ParamDesc, QorReverseDelay::NumParams> QorReverseDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 7975.0f, 1.0f, 0.0f, 7974.0f, 3974.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Hold", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::TimeMs, "Fade", "", 100.0f, 1.0f, 1.0f, 100.0f, 20.0f, { 0, 0, 0 } },
} };

QorReverseDelay::QorReverseDelay (double sampleRate) : QorHoldBase (sampleRate, HoldVoicing { true, 26.0f, true }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

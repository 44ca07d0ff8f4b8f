/*
 * Builds the forward-running hold delay from a parameter table and a voicing; storing, smoothing
 * and audio are left to the hold engine.
 */
#include "effects/time/delay/QorHoldDelay.h"

namespace qor
{
// The rows must keep the order of kControls, since the same index selects from both.
const std::array<ParamDesc, QorHoldDelay::NumParams> QorHoldDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 8000.0f, 1.0f, 0.0f, 7999.0f, 3999.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 85.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Hold", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 1, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::TimeMs, "Fade", "", 100.0f, 1.0f, 1.0f, 100.0f, 20.0f, { 0, 0, 0 } },
} };

// The voicing selects forward playback, 1 ms added to Time and a constant dry gain. The longest
// time, 7999 + 1 ms, is 352800 samples, which the ring holds.
QorHoldDelay::QorHoldDelay (double sampleRate) : QorHoldBase (sampleRate, HoldVoicing { false, 1.0f, false }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

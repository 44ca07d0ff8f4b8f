/*
 * Configures the shared delay engine as one mono line with a tap for each output, through the
 * routing and control map given to the base constructor. Tap Ratio, like the other controls, is
 * handled in the base.
 */
#include "effects/time/delay/QorTwoTapDelay.h"

namespace qor
{
const std::array<ParamDesc, QorTwoTapDelay::NumParams> QorTwoTapDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 4000.0f, 1.0f, 0.0f, 3999.0f, 755.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ducking", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tap Ratio", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 68.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::TimeMs, "Release", "", 3991.0f, 1.0f, 10.0f, 4000.0f, 500.0f, { 0, 0, 0 } },
} };

// The last routing value, 0.5, equals the 50 that ends the Tap Ratio row divided by 100; keep the
// two in step when either changes.
QorTwoTapDelay::QorTwoTapDelay (double sampleRate) : QorDelayBase (sampleRate, DelayRouting { -1, false, false, true, 0.5f }, kControls)
{
    setParameterTable (kParams.data(), NumParams);
}
} // namespace qor

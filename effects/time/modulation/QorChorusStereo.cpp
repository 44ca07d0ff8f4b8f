/*
 * Configures the chorus base as a stereo chorus and maps its six controls onto the base's targets.
 * The constructor supplies the voicing first and the parameter table second; setParameter then
 * stores each value and publishes the matching target.
 */
#include "effects/time/modulation/QorChorusStereo.h"

namespace qor
{
// A start of 12 ms and a span of 12 ms, both in seconds, give the 12 to 24 ms sweep.
const QorChorusBase::Voicing QorChorusStereo::kVoicing {
    0.012f, 0.012f, false, WetInverted, 1.0f,
    0.0314223804f, 0.0628448799f, 0.0314223804f, 0.0428103246f, -0.0441902913f,
    0.994333386f, 0.988666773f,
};

const std::array<ParamDesc, QorChorusStereo::NumParams> QorChorusStereo::kParams { {
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 18.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 31.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Manual", "", 91.0f, 1.0f, 0.0f, 90.0f, 34.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 1493.0f, { 0, 0, 0 } },
} };

QorChorusStereo::QorChorusStereo (double sampleRate) : QorChorusBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorChorusStereo::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed: setSpeed (index, value); break;
        // The manual position's share is what depth leaves over: n = 0.31 gives 0.69.
        case Depth: manualShareTarget.store (1.0f - storeNormalised (index, value)); break;
        case Manual:
        {
            const float n = storeNormalised (index, value);
            // The square gives finer steps near the top of the control: n = 0.9 gives 0.01, n =
            // 0.5 gives 0.25.
            manualPositionTarget.store ((1.0f - n) * (1.0f - n));
            break;
        }
        case Mix: mixTarget.store (storeNormalised (index, value)); break;
        case Spare: setParamState (index, value); break;
        case SweepSmoothing: setSweepSmoothing (index, value); break;
        default: break;
    }
}
} // namespace qor

/*
 * Turns control values into the targets that QorChorusBase::process loads at the start of a block.
 * The constructor hands the base its voicing before registering the parameter table. Nothing here
 * writes feedbackTarget or routing, so the line runs without feedback and the right output keeps
 * its own dry and wet gains.
 */
#include "effects/time/modulation/QorChorusClassic.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
// a1 and a2 act on the filter output after its scaling by 4, so 0.277 feeds back as 1.108. The dry
// gain of 0 lasts until Output stores another.
const QorChorusBase::Voicing QorChorusClassic::kVoicing {
    0.0016f, 0.004f, false, SeparateRightGains, 0.0f,
    0.0114194164f, 0.0228390712f, 0.0114194164f, 0.277020723f, -0.0994160324f,
    0.995743990f, 0.991487980f,
};

const std::array<ParamDesc, QorChorusClassic::NumParams> QorChorusClassic::kParams { {
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 34.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Manual Share", "", 101.0f, 1.0f, 0.0f, 100.0f, 58.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Manual", "", 91.0f, 1.0f, 0.0f, 90.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Output", "", 3.0f, 1.0f, 0.0f, 2.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 466.0f, { 0, 0, 0 } },
} };

QorChorusClassic::QorChorusClassic (double sampleRate) : QorChorusBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorChorusClassic::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed: setSpeed (index, value); break;
        case ManualShare: manualShareTarget.store (storeNormalised (index, value)); break;
        case Manual:
        {
            const float n = storeNormalised (index, value);
            // Falls as the control rises: n = 0 gives position 1, and n = 0.5 gives 0.25, a delay
            // of 1.6 + 0.25 * 4 = 2.6 ms at full manual share.
            manualPositionTarget.store ((1.0f - n) * (1.0f - n));
            break;
        }
        case Output:
        {
            setParamState (index, value);
            // Dry and wet on both sides at -3 dB unless the dry-left/wet-right or wet-only
            // arrangement is chosen; any other value is the first arrangement.
            const int m = kit::roundHalfEven (static_cast<double> (value));
            const float dry = m == 1 ? 1.0f : m == 2 ? 0.0f : 0.7079456f;
            const float mix = m == 1 ? 0.0f : m == 2 ? 1.0f : 0.7079456f;
            const float rightDry = m == 1 || m == 2 ? 0.0f : 0.7079456f;
            // This routing applies the mix on the left only, so the right wet level needs its own
            // gain.
            const float rightWet = m == 1 || m == 2 ? 1.0f : 0.7079456f;
            dryGain.store (dry);
            mixTarget.store (mix);
            rightDryGain.store (rightDry);
            rightWetGain.store (rightWet);
            break;
        }
        case Spare: setParamState (index, value); break;
        case SweepSmoothing: setSweepSmoothing (index, value); break;
        default: break;
    }
}
} // namespace qor

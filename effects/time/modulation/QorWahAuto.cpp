/*
 * Turns the auto-wah's control values into the targets that the base's process reads. setParameter
 * handles entries 0 to 2 itself and hands the others to setCommonParameter; a voicing change comes
 * back from there through the virtual applyVoicing, which stores this model's sweep ends before
 * the base applies the rest of the row.
 */
#include "effects/time/modulation/QorWahAuto.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
const std::array<ParamDesc, QorWahBase::NumParams> QorWahAuto::kParams { {
    { ParamKind::Plain, "Sensitivity", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Direction", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Response", "", 101.0f, 1.0f, 0.0f, 100.0f, 42.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Voicing", "", 2.0f, 1.0f, 0.0f, 1.0f, 1.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector Cut", "Hz", 500.0f, 1.0f, 1.0f, 500.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Boost Frequency", "Hz", 14901.0f, 1.0f, 100.0f, 15000.0f, 100.0f, { 0, 0, 0 } },
    { ParamKind::SignedGain, "Boost Gain", "", 361.0f, 1.0f, -180.0f, 180.0f, 30.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Boost Width", "", 98.0f, 1.0f, 3.0f, 100.0f, 5.0f, { 0, 0, 0 } },
} };

const WahImage QorWahAuto::kImage { 0.999755979f, 0.272705108f };

QorWahAuto::QorWahAuto (double sampleRate) : QorWahBase (sampleRate, kImage, true)
{
    // The table goes in first, because setCommonParameter looks up its entry there before it
    // handles the voicing.
    setParameterTable (kParams.data(), NumParams);
    // The voicing has the last word over the boost: a new auto-wah runs with its voicing's
    // boost, not the table's.
    setParameter (Voicing, kParams[Voicing].defaultValue);
}

void QorWahAuto::applyVoicing()
{
    const auto& row = kVoicings[kit::roundHalfEven (getParamState (Voicing)) == 0 ? 0 : 1];
    toeAllPass.store (row.autoToeAllPass);
    heelAllPass.store (row.autoHeelAllPass);
    QorWahBase::applyVoicing();
}

void QorWahAuto::setParameter (int index, float value)
{
    switch (index)
    {
        // process multiplies this by 32 and caps the detector at 1, so at 0.5 a high-passed level
        // of 1/16 already reaches the cap.
        case Sensitivity: sensitivityTarget.store (storeNormalised (index, value)); break;
        case Direction:
        {
            // Only a direction that rounds to 1 inverts.
            const int d = kit::roundHalfEven (static_cast<double> (value));
            setParamState (index, static_cast<float> (d));
            inverted.store (d == 1);
            break;
        }
        case Response:
        {
            const double n = storeNormalised (index, value);
            // A per-sample smoothing coefficient: n = 0 gives about 0.001565, a time constant of
            // 639 samples, and n = 1 about 0.0000391, or some 25600 samples.
            responseTarget.store (static_cast<float> ((1.0 - n) * (1.0 - n) * 0.001525998349 + 0.000039100651));
            break;
        }
        default: setCommonParameter (index, value); break;
    }
}
} // namespace qor

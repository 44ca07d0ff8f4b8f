/*
 * Maps the pedal's controls onto the targets that QorPhaserBase loads at the start of each chunk;
 * the audio work itself stays in the base class. The constructor fixes equal dry and wet gains and
 * registers the parameter table, and from then on setParameter does the mapping. Model and
 * SweepSmoothing depend on order: a smoothing value set before a voicing is chosen is replaced by
 * the voicing's own.
 */
#include "effects/time/modulation/QorPhaserBlkOrg.h"

#include "effects/model/kit/ModelKit.h"
#include "effects/model/kit/ModulationSpeedTable.h"

#include <algorithm>

namespace qor
{
namespace
{
constexpr float unityDryWet = 0.707916319f;  // -3 dB on each path
} // namespace

const std::array<ParamDesc, QorPhaserBlkOrg::NumParams> QorPhaserBlkOrg::kParams { {
    { ParamKind::Selector, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Reso", "", 101.0f, 1.0f, 0.0f, 100.0f, 26.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Freq", "", 91.0f, 1.0f, 0.0f, 90.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Model", "", 3.0f, 1.0f, 0.0f, 2.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 428.0f, { 0, 0, 0 } },
} };

// The engine's coefficient is offset - lfo * scale, so an LFO travel of 0 to 1 takes the first row
// from about 0.978 down to 0.613. Selector 1 taps stage 4; -1 taps stage 10 and takes the dry
// signal from before the feedback sum.
const std::array<QorPhaserBlkOrg::Voicing, 3> QorPhaserBlkOrg::kVoicings { {
    { 0.977783322f, 0.364654571f, 1, 428.0f },
    { 0.965728879f, 0.274230987f, 1, 428.0f },
    { 0.914001584f, 0.15228273f, -1, 395.0f },
} };

QorPhaserBlkOrg::QorPhaserBlkOrg (double sampleRate) : QorPhaserBase (sampleRate)
{
    dryGain.store (unityDryWet);
    wetGain.store (unityDryWet);
    setParameterTable (kParams.data(), NumParams);
}

void QorPhaserBlkOrg::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed:
            // applySpeed reads the rate back from index 0, so Speed must stay the first enum value
            // and this store must come first.
            setParamState (index, rateFromTable (kit::modulationSpeedTable, value, kit::scaledSpeedLimit));
            applySpeed();
            break;
        case Depth: depthComplementTarget.store (1.0f - storeNormalised (index, value)); break;
        case Reso:
        {
            const float n = storeNormalised (index, value);
            // A squared law from 0 at n = 0 to -0.8 at n = 1; n = 0.26 gives 0.8 * 0.5476 - 0.8 =
            // -0.362.
            feedbackTarget.store (0.8f * (1.0f - n) * (1.0f - n) - 0.8f);
            break;
        }
        case Freq: centreTarget.store (storeNormalised (index, value)); break;
        case Model:
        {
            setParamState (index, value);
            // Any value other than 0 and 1 is the third voicing.
            const int m = kit::roundHalfEven (static_cast<double> (value));
            const auto& v = kVoicings[(size_t) (m == 0 || m == 1 ? m : 2)];
            coefficientOffset.store (v.offset);
            coefficientScale.store (v.scale);
            stageSelector.store (v.stageSelector);
            applyDependentValue (SweepSmoothing, v.sweepSmoothing);
            break;
        }
        case SweepSmoothing:
        {
            // A negative corner would make the LFO smoother diverge, so the range holds here.
            const auto& desc = kParams[SweepSmoothing];
            // The control counts tenths of a hertz: 428 is stored as 42.8 Hz.
            setParamState (index, std::clamp (value, desc.min, desc.max) * 0.1f);
            applySweepSmoothing (index);
            break;
        }
        default: break;
    }
}
} // namespace qor

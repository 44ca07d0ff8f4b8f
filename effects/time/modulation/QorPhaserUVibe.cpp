/*
 * Sets up the shared phaser engine as a two-stage vibe and maps its controls onto the engine's
 * targets. The constructor writes the sweep range, stage choice, feedback and centre once, and
 * setParameter leaves those alone, changing only rate, depth, mix and smoothing.
 */
#include "effects/time/modulation/QorPhaserUVibe.h"

#include "effects/model/kit/ModulationSpeedTable.h"

#include <algorithm>

namespace qor
{
const std::array<ParamDesc, QorPhaserUVibe::NumParams> QorPhaserUVibe::kParams { {
    { ParamKind::Selector, "Speed", "", 91.0f, 1.0f, 0.0f, 90.0f, 40.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 1000.0f, { 0, 0, 0 } },
} };

QorPhaserUVibe::QorPhaserUVibe (double sampleRate) : QorPhaserBase (sampleRate)
{
    // A fixed deep sweep over two stages, no feedback.
    coefficientOffset.store (0.999969602f);
    // An LFO travel of 0 to 1 takes the coefficient from about 1.0 down to 0.138.
    coefficientScale.store (0.862243772f);
    stageSelector.store (0);
    feedbackTarget.store (0.0f);
    // The engine squares this to 0.0784, the level the LFO settles at when depth is zero.
    centreTarget.store (0.279999882f);
    setParameterTable (kParams.data(), NumParams);
}

void QorPhaserUVibe::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed:
            setParamState (index, rateFromTable (kit::vibeSpeedTable, value, kit::vibeSpeedLimit));
            applySpeed();
            break;
        case Depth: depthComplementTarget.store (1.0f - storeNormalised (index, value)); break;
        case Mix:
        {
            const float n = storeNormalised (index, value);
            // Each path falls slowly at first as the mix moves away from it: n = 0.25 gives dry
            // 0.9375 and wet 0.4375.
            dryGain.store (1.0f - n * n);
            wetGain.store (1.0f - (1.0f - n) * (1.0f - n));
            break;
        }
        case SweepSmoothing:
        {
            // A negative corner would make the LFO smoother diverge, so the range holds here.
            const auto& desc = kParams[SweepSmoothing];
            // Stored in hertz before applySweepSmoothing reads it back: 1000 becomes 100 Hz.
            setParamState (index, std::clamp (value, desc.min, desc.max) * 0.1f);
            applySweepSmoothing (index);
            break;
        }
        default: break;
    }
}
} // namespace qor

/*
 * Sets up the talk base as an envelope filter and supplies the two control mappings that differ
 * from it. The constructor passes the filter image and then the control table. setParameter
 * handles the damping itself and forwards every other index to the base.
 */
#include "effects/time/modulation/QorFiltron.h"

namespace qor
{
const std::array<ParamDesc, QorTalkBase::NumParams> QorFiltron::kParams { {
    { ParamKind::Plain, "Decay", "", 91.0f, 1.0f, 0.0f, 90.0f, 28.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 72.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Resonance", "", 101.0f, 1.0f, 0.0f, 100.0f, 60.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Position", "", 91.0f, 1.0f, 0.0f, 90.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Down", "", 2.0f, 1.0f, 0.0f, 1.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Selector, "Sensitivity", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector Cut", "Hz", 1991.0f, 1.0f, 10.0f, 2000.0f, 200.0f, { 0, 0, 0 } },
} };

// The low-pass outputs of filters 3 and 4, fed by the left and right inputs alone.
const TalkImage QorFiltron::kImage {
    0.999511838f,
    { 0.0f, 0.0f, 0.0f, 0.0f },
    1.0f,
    1.0f, 1.0f,
    0.0f,
    1.0f,
    { 1.0f, 0.69934088f, 0.69934088f },      // about 5015 Hz
    { 1.0f, 0.0119934101f, 0.0119934101f },  // about 84 Hz
    0.125f,
};

QorFiltron::QorFiltron (double sampleRate) : QorTalkBase (sampleRate, kImage)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorFiltron::applyPosition()
{
    // Works from the stored parameter state, so the new position must be stored before this is
    // called. A value of 0.5 becomes 0.25.
    const float n = getParamState (Position);
    positionTarget.store (static_cast<float> (static_cast<double> (n) * static_cast<double> (n)));
}

void QorFiltron::setParameter (int index, float value)
{
    if (index == Voice)
    {
        const double n = storeNormalised (index, value);
        // Damping falls from 1 at n = 0 to 0.03125 at n = 1, and the floor keeps it from reaching
        // zero, where the resonance would be unbounded. With n = 0.6 it is 0.16 * 0.96875 +
        // 0.03125 = 0.18625.
        dampingTarget.store (static_cast<float> ((1.0 - n) * (1.0 - n) * 0.96875 + 0.03125));
        return;
    }
    setCommonParameter (index, value);
}
} // namespace qor

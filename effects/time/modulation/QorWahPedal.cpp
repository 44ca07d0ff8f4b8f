/*
 * Sets the two all-pass ends and the position of the pedal wah's sweep; process glides to the
 * position and blends the ends by its cube. Voicing, detector cut and boost are left to the base.
 */
#include "effects/time/modulation/QorWahPedal.h"

namespace qor
{
const std::array<ParamDesc, QorWahBase::NumParams> QorWahPedal::kParams { {
    { ParamKind::Plain, "Heel", "", 101.0f, 1.0f, 0.0f, 100.0f, 35.0f, { 0, 0, 0 } },
    { ParamKind::Switch, "Toe", "", 101.0f, 1.0f, 0.0f, 100.0f, 40.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Pedal", "", 101.0f, 1.0f, 0.0f, 100.0f, 83.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Voicing", "", 2.0f, 1.0f, 0.0f, 1.0f, 1.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector Cut", "Hz", 500.0f, 1.0f, 1.0f, 500.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Boost Frequency", "Hz", 14901.0f, 1.0f, 100.0f, 15000.0f, 100.0f, { 0, 0, 0 } },
    { ParamKind::SignedGain, "Boost Gain", "", 361.0f, 1.0f, -180.0f, 180.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Boost Width", "", 98.0f, 1.0f, 3.0f, 100.0f, 5.0f, { 0, 0, 0 } },
} };

// The output gain of 0 keeps the output at 0 until a voicing row stores its own.
const WahImage QorWahPedal::kImage { 0.999755979f, 0.0f };

QorWahPedal::QorWahPedal (double sampleRate) : QorWahBase (sampleRate, kImage, false)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorWahPedal::setParameter (int index, float value)
{
    switch (index)
    {
        case Heel:
        {
            const double n = storeNormalised (index, value);
            heelAllPass.store (static_cast<float> ((1.0 - n) * 0.00162298 + 0.99746072));
            break;
        }
        case Toe:
        {
            const double n = storeNormalised (index, value);
            // Falls from 0.98921 at n = 0 to 0.90944 at n = 1, below even the heel's lowest
            // 0.99746, so the toe stays the higher end of the sweep.
            toeAllPass.store (static_cast<float> ((1.0 - n) * 0.07977975 + 0.90943509));
            break;
        }
        // A position of 0.83 puts the sweep at 0.83^3, about 0.57 of the way from heel to toe.
        case Pedal: positionTarget.store (storeNormalised (index, value)); break;
        default: setCommonParameter (index, value); break;
    }
}
} // namespace qor

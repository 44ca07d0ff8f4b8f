/*
 * Holds the flanger's fixed voicing and control table, and converts control values into targets
 * for the shared chorus base. Construction passes the voicing to the base and then registers the
 * table. After that, setParameter does the work: it records a control's value as parameter state
 * and publishes what is derived from it. No audio is processed here.
 */
#include "effects/time/modulation/QorChorusFlanger.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
// The first two values are seconds: the sweep starts at 0.5 ms and spans 15.5 ms, which puts its
// far end at 16 ms.
const QorChorusBase::Voicing QorChorusFlanger::kVoicing {
    0.0005f, 0.0155f, true, WetOnBoth, 1.0f,
    0.0322306193f, 0.0644614771f, 0.0322306193f, 0.0428103246f, -0.0441902913f,
    0.994333386f, 0.988666773f,
};

// Rows must stay in the order of the Param enum, since an index from that enum selects the
// control's row.
const std::array<ParamDesc, QorChorusFlanger::NumParams> QorChorusFlanger::kParams { {
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 7.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 71.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 35.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Manual", "", 91.0f, 1.0f, 0.0f, 90.0f, 67.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Phase", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 75.0f, { 1, 0, 0 } },
    { ParamKind::Switch, "Sync", "", 1.0f, 1.0f, 0.0f, 1.0f, 1.0f, { 0, 1, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 93.0f, { 0, 0, 0 } },
} };

QorChorusFlanger::QorChorusFlanger (double sampleRate) : QorChorusBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorChorusFlanger::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed: setSpeed (index, value); break;
        // Depth is published as its complement: n = 1 leaves the manual position a share of 0, n =
        // 0 a share of 1.
        case Depth: manualShareTarget.store (1.0f - storeNormalised (index, value)); break;
        case Feedback:
        {
            const float n = storeNormalised (index, value);
            // The curve rises quickly and flattens towards 1: n = 0.35 gives 1 - 0.65 * 0.65 =
            // 0.5775.
            feedbackTarget.store (1.0f - (1.0f - n) * (1.0f - n));
            break;
        }
        case Manual:
        {
            const float n = storeNormalised (index, value);
            // Reversed and squared, so a higher control value gives a smaller position: n = 0.5
            // gives 0.25 and n = 1 gives 0.
            manualPositionTarget.store ((1.0f - n) * (1.0f - n));
            break;
        }
        case Phase: setPhaseSetValue (storeNormalised (index, value)); break;
        case Mix: mixTarget.store (storeNormalised (index, value)); break;
        case Sync:
            // Any value that rounds to non-zero restarts the sweep at the phase point, once.
            setParamState (index, value);
            // Ties round to even, so 0.5 counts as 0 while 0.6 counts as 1.
            setPhaseSetRequest (kit::roundHalfEven (static_cast<double> (value)));
            break;
        case Spare: setParamState (index, value); break;
        case SweepSmoothing: setSweepSmoothing (index, value); break;
        default: break;
    }
}
} // namespace qor

/*
 * Configures the stereo delay engine as a ping-pong echo. This code supplies the parameter table
 * and the routing; the ring, the filters, the ducking and the sample loop belong to QorDelayBase,
 * whose setters turn stored values into targets for process.
 */
#include "effects/time/delay/QorCrossDelay.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>

namespace qor
{
// The rows follow the order of Param, and kControls in the class lists the same order; a control
// moved in one must move in all three, or an index would reach the wrong setting.
const std::array<ParamDesc, QorCrossDelay::NumParams> QorCrossDelay::kParams { {
    { ParamKind::TimeMs, "Time", "", 4000.0f, 1.0f, 0.0f, 3999.0f, 755.0f, { 0, 1, 1 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 44.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Tone", "", 101.0f, 1.0f, 0.0f, 100.0f, 76.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Ducking", "", 101.0f, 1.0f, 0.0f, 100.0f, 0.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 68.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Level", "", 101.0f, 1.0f, 0.0f, 100.0f, 100.0f, { 1, 0, 0 } },
    { ParamKind::FrequencyHz, "Detector cut", "", 991.0f, 1.0f, 10.0f, 1000.0f, 200.0f, { 0, 0, 0 } },
    { ParamKind::TimeMs, "Release", "", 3991.0f, 1.0f, 10.0f, 4000.0f, 500.0f, { 0, 0, 0 } },
} };

// Mode 1 with the cross-feed flag swaps the filtered signals between the ring channels, and the
// taps stay separate, one per output. The ratio 0.5 puts the second tap at half the time: 1000 ms
// gives 44100 samples for the left and 22050 for the right.
QorCrossDelay::QorCrossDelay (double sampleRate) : QorDelayBase (sampleRate, DelayRouting { 1, true, false, false, 0.5f })
{
    setParameterTable (kParams.data(), NumParams);
}

void QorCrossDelay::setParameter (int index, float value)
{
    switch (index)
    {
        case Time: storeLimited (index, value, 1.0f); setDelayTime (index); break;
        case Feedback: storeNormalised (index, value); setFeedback (index); break;
        case Tone: storeNormalised (index, value); setTone (index); break;
        case Ducking: storeNormalised (index, value); setDucking (index); break;
        case Mix: storeNormalised (index, value); setMix (index); break;
        case Spare: setParamState (index, value); break;
        case Level: storeNormalised (index, value); setLevel (index); break;
        case DetectorCut: storeLimited (index, value); setDetectorCut (index); break;
        case Release: storeLimited (index, value); setRelease (index); break;
        default: break;
    }
}
} // namespace qor

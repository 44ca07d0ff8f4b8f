/*
 * Runs the shared chorus engine as a long modulated delay: Time places the tap, Depth lets a
 * little of the LFO through around it, and Feedback returns the wet signal to the line.
 * setParameter only stores targets, which process picks up at its next block. The dry gain stays
 * at the voicing's 1, so Mix changes the wet level alone.
 */
#include "effects/time/modulation/QorChorusDelay.h"

#include "effects/model/kit/ModelKit.h"

namespace qor
{
// The longest delay, 0.0005 + 1.3995 = 1.4 s, is 61,740 samples at the engine's 44.1 kHz; a wider
// span must still fit the 131,072-sample line.
const QorChorusBase::Voicing QorChorusDelay::kVoicing {
    0.0005f, 1.3995f, false, WetOnBoth, 1.0f,
    0.0036051278f, 0.00721049402f, 0.0036051278f, 0.394218743f, -0.18215014f,
    0.994333386f, 0.988666773f,
};

const std::array<ParamDesc, QorChorusDelay::NumParams> QorChorusDelay::kParams { {
    { ParamKind::FrequencyHz, "Speed", "", 101.0f, 1.0f, 0.0f, 100.0f, 41.0f, { 1, 1, 1 } },
    { ParamKind::Plain, "Depth", "", 101.0f, 1.0f, 0.0f, 100.0f, 38.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Feedback", "", 101.0f, 1.0f, 0.0f, 100.0f, 28.0f, { 1, 0, 0 } },
    { ParamKind::Plain, "Time", "", 91.0f, 1.0f, 0.0f, 90.0f, 47.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Output", "", 3.0f, 1.0f, 0.0f, 2.0f, 0.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Mix", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 1, 0, 0 } },
    { ParamKind::Selector, "Spare", "", 12.0f, 1.0f, 0.0f, 11.0f, 6.0f, { 0, 0, 0 } },
    { ParamKind::FrequencyHz, "Sweep Smoothing", "", 2001.0f, 1.0f, 0.0f, 2000.0f, 1000.0f, { 0, 0, 0 } },
} };

QorChorusDelay::QorChorusDelay (double sampleRate) : QorChorusBase (sampleRate, kVoicing)
{
    setParameterTable (kParams.data(), NumParams);
}

void QorChorusDelay::setParameter (int index, float value)
{
    switch (index)
    {
        case Speed: setSpeed (index, value); break;
        case Depth:
        {
            // The LFO's share of the 1.3995 s width stays between 0 and 0.0171 (about 24 ms).
            const float n = storeNormalised (index, value);
            // Squared for finer control of shallow sweeps: n = 0 gives share 1, a still tap, and n
            // = 0.5 leaves the LFO 0.0043 of the width, about 6 ms.
            const auto rest = static_cast<float> (1.0 - static_cast<double> (n) * static_cast<double> (n));
            manualShareTarget.store (0.982857108f + 0.0171428919f * rest);
            break;
        }
        case Feedback:
        {
            const float n = storeNormalised (index, value);
            // Reaches 1 at the top; the clamp on the line input in process keeps the loop bounded.
            feedbackTarget.store (n * n);
            break;
        }
        case Time:
        {
            const float n = storeNormalised (index, value);
            // With Depth at 0, n = 0.5 gives 0.25 * 1.3995 + 0.0005, about 0.35 s.
            manualPositionTarget.store (n * n);
            break;
        }
        case Output:
        {
            setParamState (index, value);
            // 1: dry left, wet right; 2: wet inverted on the right; anything else: wet on both.
            const int m = kit::roundHalfEven (static_cast<double> (value));
            // Unlike the gliding targets, the routing switches whole at a block's start.
            routing.store (m == 1 ? DryLeftWetRight : m == 2 ? WetInverted : WetOnBoth);
            break;
        }
        case Mix: mixTarget.store (storeNormalised (index, value)); break;
        case Spare: setParamState (index, value); break;
        case SweepSmoothing: setSweepSmoothing (index, value); break;
        default: break;
    }
}
} // namespace qor

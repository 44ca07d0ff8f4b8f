/*
 * Shapes a signal with four second-order shelves in series, their levels following three control
 * ramps. prepare turns the two corner frequencies into trigonometric constants and clears the
 * histories. For each sample, process converts the controls to decibels through shelfLevels, then
 * to amplitudes, and passes the sample along the chain. The sections share their histories: what
 * one has put out is what the next has taken in, so all of them move on together at the end of a
 * sample.
 */
#include "effects/preamp/ToneDefault.h"

#include "effects/preamp/PreampStages.h"

#include <cmath>
#include <numbers>

namespace qor
{
namespace
{
/** One cookbook shelf (slope 1) in direct form I. a is the shelf amplitude 10^(dB/40); cosW and
    sqrt2SinW the corner's cos w0 and sqrt(2) sin w0. history holds y[n-1], y[n-2] at [1], [2];
    inputs x[n], x[n-1], x[n-2]. */
double defaultStackShelf (bool high, double a, double cosW, double sqrt2SinW, double x0, double x1, double x2,
                          const std::array<double, 3>& history) noexcept
{
    const double rootTerm = std::sqrt (a) * sqrt2SinW;  // 2 sqrt(A) alpha at slope 1
    // Low and high shelves differ only in the signs of these terms, so one set of formulas serves
    // both. With a = 1 the b and a coefficients coincide, and a section whose input and output
    // histories match passes x0 unchanged.
    const double sign = high ? -1.0 : 1.0;
    const double ap = a + 1.0, am = a - 1.0;
    const double b0 = a * (ap - sign * am * cosW + rootTerm);
    const double b1 = sign * 2.0 * a * (am - sign * ap * cosW);
    const double b2 = a * (ap - sign * am * cosW - rootTerm);
    const double a0 = ap + sign * am * cosW + rootTerm;
    const double a1 = -sign * 2.0 * (am + sign * ap * cosW);
    const double a2 = ap + sign * am * cosW - rootTerm;
    return (b0 * x0 + b1 * x1 + b2 * x2 - a1 * history[1] - a2 * history[2]) / a0;
}
} // namespace

QorTubePreamp::Tone_Default::Tone_Default (QorTubePreamp& owningPreamp) noexcept
    : PreampToneStack (owningPreamp, toneStackGain (1))
{
}

void QorTubePreamp::Tone_Default::reset()
{
    x = {};
    for (auto& s : sections)
        s.y = {};
}

void QorTubePreamp::Tone_Default::prepare (int, double sampleRate)
{
    // The corners use the clamped rate, and the histories are cleared because they were recorded
    // with the previous constants.
    rate = preamp::clampSchematicRate (sampleRate);
    const double wHigh = 2.0 * std::numbers::pi * highCornerHz / rate;
    const double wLow = 2.0 * std::numbers::pi * lowCornerHz / rate;
    cosHigh = std::cos (wHigh);
    sqrt2SinHigh = std::numbers::sqrt2 * std::sin (wHigh);
    cosLow = std::cos (wLow);
    sqrt2SinLow = std::numbers::sqrt2 * std::sin (wLow);
    reset();
}

QorTubePreamp::Tone_Default::ShelfLevels QorTubePreamp::Tone_Default::shelfLevels (double bass, double middle,
                                                                                  double treble) noexcept
{
    // With middle at 0.8 both middle shelves get +3 dB and the outer shelves -3 dB. The overlap
    // between the corners rises towards +6 dB, while the offsets cancel at the lowest and highest
    // frequencies. Treble at 0.8 as well puts its shelf at 6 - 3 = +3 dB.
    const double middleOffsetDb = -10.0 * (middle - 0.5);
    return { 20.0 * (bassLaw (bass) - 0.5) + middleOffsetDb, 10.0 * (middle - 0.5),
             20.0 * (treble - 0.5) + middleOffsetDb };
}

void QorTubePreamp::Tone_Default::process (void*, const float* in, float* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto& preamp = preampOwner();
    auto& bassRamp = preamp.bassRamp();
    auto& middleRamp = preamp.middleRamp();
    auto& trebleRamp = preamp.trebleRamp();

    for (int i = 0; i < numSamples; ++i)
    {
        const double bass = bassRamp.getNext();
        const double middle = middleRamp.getNext();
        const double treble = trebleRamp.getNext();
        const auto levels = shelfLevels (bass, middle, treble);
        // The divisor is 40 because a shelf's full gain is the square of its amplitude: 6 dB gives
        // about 1.41 here and about 2 in the signal.
        const double bassA = std::pow (10.0, levels.bassDb / 40.0);
        const double middleA = std::pow (10.0, levels.middleDb / 40.0);
        const double trebleA = std::pow (10.0, levels.trebleDb / 40.0);

        x[0] = (double) in[i];
        struct Stage { bool high; double a, cosW, sqrt2SinW; };
        // The position in this table selects the section whose history is used, so the order must
        // stay fixed while the filter runs.
        const Stage stages[4] = { { false, bassA, cosLow, sqrt2SinLow },
                                  { false, middleA, cosHigh, sqrt2SinHigh },
                                  { true, middleA, cosLow, sqrt2SinLow },
                                  { true, trebleA, cosHigh, sqrt2SinHigh } };

        // Each section's output history is the next section's input history.
        const std::array<double, 3>* input = &x;
        for (size_t s = 0; s < sections.size(); ++s)
        {
            auto& y = sections[s].y;
            // y is both the history argument and the target. That works because the function reads
            // only y[1] and y[2], and y[0] is stored after it returns.
            y[0] = defaultStackShelf (stages[s].high, stages[s].a, stages[s].cosW, stages[s].sqrt2SinW,
                                      (*input)[0], (*input)[1], (*input)[2], y);
            input = &y;
        }

        out[i] = (float) (gain * sections.back().y[0]);

        // The shift waits until the whole chain has run, since each section still needs its
        // predecessor's y[1] and y[2] from before this sample.
        x[2] = x[1];
        x[1] = x[0];
        for (auto& s : sections)
        {
            s.y[2] = s.y[1];
            s.y[1] = s.y[0];
        }
    }
}
} // namespace qor

#include "effects/stomps/drive/QorScreamer.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
namespace
{
// The filter's denominator A2 s^2 + A1 s + A0, as the bilinear transform needs it: 4 A2, 2 A1, A0.
constexpr double fourA2 = 3.6443426611082201e-10;
constexpr double twoA1 = 3.23311541086178e-06;
constexpr double a0 = 0.0051539111593004797;

// Numerator N = nSlope * drive + nFloor; the section computes N (2 w1 - (w + w2)).
constexpr double nSlope = 6.8207644943852797e-09;
constexpr double nFloor = 6.8207644943852799e-10;
constexpr double twoNSlope = 1.3641528988770601e-08;
constexpr double twoNFloor = 1.3641528988770599e-09;

constexpr double driveGlide = 0.993;   // time constant about 142 samples
} // namespace

const std::array<ParamDesc, QorScreamer::NumParams> QorScreamer::kParams { {
    { ParamKind::Plain, "Drive", "", 11.0f, 1.0f, 0.0f, 10.0f, 5.0f, { 1, 0, 0 } },
} };

QorScreamer::QorScreamer (double sampleRate) : QorEffectDsp (sampleRate)
{
    setParameterTable (kParams.data(), NumParams);
}

double QorScreamer::highFrequencyGain (double d) noexcept
{
    return (nSlope * d + nFloor) / fourA2;
}

void QorScreamer::setParameter (int index, float value)
{
    if (index != Drive)
        return;
    const auto& desc = kParams[(size_t) index];
    const float n = kit::normalise (value, desc.min, desc.max);
    setParamState (index, n);
    drive.store (n);
}

void QorScreamer::prepare (int newBlockSize, double newSampleRate)
{
    // Only the rate is used here, and the frame's rate stays as built: the base takes the block
    // size (for the scratch of processedFiniteCopy) with the rate the model already has.
    QorEffectDsp::prepare (newBlockSize, (double) getSampleRate());
    const double sr = std::clamp (std::isfinite (newSampleRate) ? newSampleRate : 1.0, 1.0, 192000.0);
    const double sr2 = sr * sr;
    const double d0 = fourA2 * sr2 + twoA1 * sr + a0;
    c0 = 0.010307822318600999 - 7.2886853222164402e-10 * sr2;   // 2 A0 - 8 A2 sr^2
    b1 = fourA2 * sr2 - twoA1 * sr + a0;
    invD0 = 1.0 / d0;
    rateSquaredOverD0 = sr2 / d0;
    outputCoupling.prepare (sr);
}

void QorScreamer::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (processedFiniteCopy (context, in, out, numSamples))
        return;
    if (numSamples <= 0 || in == nullptr || out == nullptr || out[0] == nullptr)
        return;

    const double target = static_cast<double> (drive.load()) * (1.0 - driveGlide);
    const float* x = in[0];
    float* y = out[0];
    for (int i = 0; i < numSamples; ++i)
    {
        glidedDrive = driveGlide * glidedDrive + target;
        const double input = x != nullptr ? static_cast<double> (x[i]) : 0.0;
        const double w = input - (c0 * w1 + b1 * w2) * invD0;
        const double v = rateSquaredOverD0 * ((twoNSlope * glidedDrive + twoNFloor) * w1
                                              - (nSlope * glidedDrive + nFloor) * (w + w2));
        y[i] = static_cast<float> (outputCoupling.process (std::clamp (v, clipLow, clipHigh)));
        w2 = w1;
        w1 = w;
    }
}
} // namespace qor

#include "effects/stomps/dynamics/QorVolumePedal.h"

#include "effects/model/kit/ModelKit.h"

#include <algorithm>
#include <cmath>

namespace qor
{
const std::array<ParamDesc, QorVolumePedal::NumParams> QorVolumePedal::kParams { {
    { ParamKind::Plain, "Pedal Pos.", "", 101.0f, 1.0f, 0.0f, 100.0f, 50.0f, { 0, 0, 0 } },
    { ParamKind::Plain, "Pan", "", 201.0f, 1.0f, 0.0f, 200.0f, 100.0f, { 0, 0, 0 } },
} };

QorVolumePedal::QorVolumePedal (double sampleRate) : QorEffectDsp (sampleRate)
{
    numInputChannels = 2;
    numOutputChannels = 2;
    setParameterTable (kParams.data(), NumParams);
}

void QorVolumePedal::setParameter (int index, float value)
{
    if (index < 0 || index >= NumParams)
        return;
    const auto& desc = kParams[(size_t) index];
    setParamState (index, kit::normalise (value, desc.min, desc.max));

    // Both gains follow from both stored values: the position, and the balance -1..1, which
    // turns the far side down and leaves the near side at the full pedal gain.
    const float position = std::clamp (getParamState (PedalPosition), 0.0f, 1.0f);
    const float balance = std::clamp (2.0f * (getParamState (Pan) - 0.5f), -1.0f, 1.0f);
    const float left = balance > 0.0f ? std::max (1.0f - balance, 0.0f) : 1.0f;
    const float right = balance < 0.0f ? std::max (1.0f - std::abs (balance), 0.0f) : 1.0f;
    ramps[0].setTarget (position * left);
    ramps[1].setTarget (position * right);
}

void QorVolumePedal::prepare (int newBlockSize, double newSampleRate)
{
    QorEffectDsp::prepare (newBlockSize, newSampleRate);
    // 50 ms at the rate as the frame holds it; the rate is limited only so that the sample
    // count stays an int.
    const double rate = std::clamp (static_cast<double> (getSampleRate()), 0.0, 192000.0);
    const int length = std::isfinite (rate) ? static_cast<int> (std::floor (0.05 * rate)) : 0;
    for (auto& ramp : ramps)
        ramp.setRampLength (length);   // and ends the ramp at its target
}

void QorVolumePedal::process (void*, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0 || in == nullptr || out == nullptr)
        return;

    for (int ch = 0; ch < 2; ++ch)
    {
        auto& ramp = ramps[(size_t) ch];
        ramp.update();
        float* y = out[ch];
        const float* x = in[ch];
        if (y == nullptr)
        {
            ramp.skip (numSamples);
            continue;
        }
        for (int i = 0; i < numSamples; ++i)
            y[i] = (x != nullptr ? kit::flushInput (x[i]) : 0.0f) * ramp.getNext();
    }
}
} // namespace qor

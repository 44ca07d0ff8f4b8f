/*
 * Runs two complete amp models side by side in settings but not in sound: parameters reach both,
 * while a block passes through the selected one only. The selector is an atomic that process reads
 * once per block.
 */
#include "effects/amps/QorAmpFourteen.h"

#include "effects/amps/AmpParamTables.h"

namespace qor
{
namespace
{
constexpr float kOutputScale = 0.7f;
}

const std::array<ParamDesc, 8> QorAmpFourteen::kParams = AmpParamTables::makeFourteen();

QorAmpFourteen::QorAmpFourteen (double sampleRate)
    : QorAmpModelBase (sampleRate), blueChannel (sampleRate), redChannel (sampleRate)
{
    setParameterTable (kParams.data(), (int) kParams.size());
}

void QorAmpFourteen::setParameter (int index, float value)
{
    // The selector has no float form; it changes through setParameterSteps alone.
    if (index == kChannelParam)
        return;
    blueChannel.setParameter (index, value);
    redChannel.setParameter (index, value);
}

void QorAmpFourteen::setParameterSteps (int index, int steps)
{
    if (index == kChannelParam)
    {
        // Any positive step count selects red; zero and negative counts select blue.
        channel.exchange (steps > 0 ? 1 : 0);
        return;
    }
    // The base step interface of each channel: its own row, its own stored value.
    blueChannel.setParameterSteps (index, steps);
    redChannel.setParameterSteps (index, steps);
}

std::int32_t QorAmpFourteen::getParameterSteps (int index) const
{
    if (index == kChannelParam)
        return getChannel();
    // Blue can answer for both, since each change is sent to the two channels alike.
    return blueChannel.getParameterSteps (index);
}

void QorAmpFourteen::prepare (int newBlockSize, double newSampleRate)
{
    QorAmpModelBase::prepare (newBlockSize, newSampleRate);
    blueChannel.prepare (newBlockSize, newSampleRate);
    redChannel.prepare (newBlockSize, newSampleRate);
}

void QorAmpFourteen::process (void* context, const float* const* in, float* const* out, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;
    if (getChannel() == 0)
        blueChannel.process (context, in, out, numSamples);
    else
        redChannel.process (context, in, out, numSamples);
    // Only channel 0 of the output is scaled.
    juce::FloatVectorOperations::multiply (out[0], kOutputScale, numSamples);
}
} // namespace qor

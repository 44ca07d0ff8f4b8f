/*
 * Supplies the defaults of an effect core: buffer calls end in the pointer overload and normalised
 * values in the integer parameter calls, so a subclass overriding those gets the rest.
 */
#include "common/dsp/FilterBase.h"

#include "common/core/MathUtil.h"

#include <algorithm>

namespace cmn
{
FilterBase::FilterBase (int newBlockSize, float newSampleRate)
{
    FilterBase::setSampleRate (newSampleRate);
    FilterBase::setBlockSize (newBlockSize);
}

void FilterBase::setSampleRate (float sr)
{
    sampleRateInt = static_cast<int> (sr);
    sampleRate = sr;
    invSampleRate = 1.0f / sr;
}

void FilterBase::setBlockSize (int numSamples)
{
    blockSize = numSamples;
}

void FilterBase::process (juce::AudioBuffer<float>& buffer, int mode)
{
    const int n = buffer.getNumSamples();

    if (buffer.getNumChannels() == 2)
    {
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);
        // Input and output alias, and in mode 1 outL is also inR, so an override must read both
        // inputs before writing outL.
        process (left, mode == 1 ? left : right, left, right, n);
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* mono = buffer.getWritePointer (0);
        process (mono, nullptr, mono, nullptr, n);
    }
}

void FilterBase::process (const float*, const float*, float*, float*, int) {}

void FilterBase::setParameter (int, int) {}

int FilterBase::getParameter (int) const
{
    return 0;
}

void FilterBase::setParameterNormalised (int index, float v)
{
    // v is not clamped: 0.5 gives 63.5, hence 64, but 2.0 gives 254.
    setParameter (index, roundHalfEvenToInt (v * 127.0f));
}

float FilterBase::getParameterNormalised (int index) const
{
    // Values above 127 all read back as 1, so they do not survive a round trip.
    return std::clamp (static_cast<float> (getParameter (index)) / 127.0f, 0.0f, 1.0f);
}

void FilterBase::setProgram (int index)
{
    program = index;
}
} // namespace cmn

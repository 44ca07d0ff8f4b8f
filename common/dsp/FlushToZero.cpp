/*
 * Switches and queries denormal handling by handing both requests straight to
 * juce::FloatVectorOperations, keeping no state of its own.
 */
#include "common/dsp/FlushToZero.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace cmn
{
void FlushToZero::enableForCurrentThread() noexcept
{
    juce::FloatVectorOperations::disableDenormalisedNumberSupport (true);
}

bool FlushToZero::isEnabledForCurrentThread() noexcept
{
    return juce::FloatVectorOperations::areDenormalsDisabled();
}
} // namespace cmn

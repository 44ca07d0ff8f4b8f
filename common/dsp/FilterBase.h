#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace cmn
{
/** The two-channel effect core of the drive models: a sample rate, a block size, integer parameters
    on a 0..127 scale addressed by index, numbered programs and a process call over separate input
    and output channels.

    Cores take no lock: the owner serialises parameter writes and processing.
*/
class FilterBase
{
public:
    /** Calls the base setSampleRate and setBlockSize (a subclass's overrides are not in place yet). */
    FilterBase (int blockSize, float sampleRate);
    virtual ~FilterBase() = default;

    FilterBase (const FilterBase&) = delete;
    FilterBase& operator= (const FilterBase&) = delete;

    virtual void setSampleRate (float sampleRate);
    virtual void setBlockSize (int numSamples);
    virtual void reset() {}

    /** Processes a buffer in place. Two channels: left and right, where mode 1 feeds channel 0 to
        both sides (a mono source). One channel: mono in place. Other counts are left alone. [audio] */
    virtual void process (juce::AudioBuffer<float>& buffer, int mode);

    /** outR and inR may be null. [audio] */
    virtual void process (const float* inL, const float* inR, float* outL, float* outR, int numSamples);

    virtual void setParameter (int index, int value);
    virtual int getParameter (int index) const;
    /** v·127 rounded to the nearest integer (ties to even). */
    virtual void setParameterNormalised (int index, float v);
    /** getParameter / 127, clamped to 0..1. */
    virtual float getParameterNormalised (int index) const;
    virtual void setProgram (int index);

    /** The fixed delay of the output behind the input, in samples at the core's rate (the round
        trips of its oversampled stages); 0 for a core without one. */
    virtual int getLatencySamples() const noexcept { return 0; }

    int getProgram() const noexcept { return program; }
    int getBlockSize() const noexcept { return blockSize; }
    float getSampleRate() const noexcept { return sampleRate; }

protected:
    int blockSize = 0;
    int sampleRateInt = 0;
    float sampleRate = 0.0f;
    float invSampleRate = 0.0f;
    int program = -1; // -1 until a program has been applied
};
} // namespace cmn

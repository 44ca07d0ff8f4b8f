#pragma once

#include "common/dsp/PolyphaseOversampler.h"
#include "common/dsp/ShaperCurves.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace cmn
{
/** The distortion stage of the drive cores: oversamples a mono block 1, 2, 4, 8 or 12 times, applies
    one of thirty transfer curves shaped by a drive value 0..1, and brings the block back to the base
    rate. The drive ramp belongs to the caller and advances once per oversampled sample, so a drive
    change glides inside the block (a ramp of L steps completes in L / factor base-rate samples).

    The oversampling runs through one fixed polyphase FIR each way, so every base-rate sample
    becomes exactly `factor` oversampled ones and back: the output does not depend on how the
    stream is cut into blocks, and every block, the first included, comes back complete. The price
    is a fixed delay (getLatency()) when oversampling.
*/
class WaveShaper
{
public:
    enum Oversampling
    {
        x1 = 0,
        x2 = 1,
        x4 = 2,
        x8 = 3,
        x12 = 4
    };

    /** The type is fixed for life; types outside 0..4 are treated as x1. */
    WaveShaper (int oversamplingType, float sampleRate);
    virtual ~WaveShaper() = default;

    WaveShaper (const WaveShaper&) = delete;
    WaveShaper& operator= (const WaveShaper&) = delete;

    /** Sizes the oversampled work buffer so that blocks up to this length never allocate. Not [audio]. */
    void prepare (int maxBlockSize);

    /** Shapes the block in place with the given curve (0..29; others leave the samples as they are).
        While the drive ramp moves at the start of the call it is advanced once per oversampled sample;
        otherwise its target is used for the whole block. preGain matters to curve 23 only. [audio] */
    void process (float* block, int numSamples, int curve, juce::SmoothedValue<float>& drive, bool preGain) noexcept;

    /** With this on, the curves that fold or pulse many times over the input range (1, 2, 3, 5,
        10, 11 and 16) give their mean over each step between two oversampled inputs, taken through
        the curve's antiderivative, which keeps what lies above the oversampled Nyquist frequency
        from folding back as inharmonic lines. It delays those curves by half an oversampled
        sample (curve 2, averaged over two steps, by a whole one). Off by default. [audio] */
    void setAntiderivativeCurves (bool on) noexcept { antiderivativeCurves = on; }

    /** Restores the envelope, slow average and release; the two fed-back biases are kept. [audio] */
    void reset() noexcept;

    int getOversamplingType() const noexcept { return oversamplingType; }
    int getFactor() const noexcept { return factor; }
    const shaper::State& getState() const noexcept { return state; }
    /** The delay of the oversampling round trip in base-rate samples (0 at x1). */
    int getLatency() const noexcept { return factor > 1 ? oversampler.getLatency() : 0; }

private:
    void shapeWork (float* data, int numSamples, int curve, juce::SmoothedValue<float>& drive, bool preGain) noexcept;

    int oversamplingType;
    int factor = 1;
    PolyphaseOversampler oversampler;
    float oversampledPeriod;
    shaper::State state;
    bool antiderivativeCurves = false;
    juce::AudioBuffer<float> work { 1, 0 };
};
} // namespace cmn

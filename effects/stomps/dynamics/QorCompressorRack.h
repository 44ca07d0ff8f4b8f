#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>
#include <atomic>

namespace qor
{
/**
    A mono studio compressor in double precision: a rectified-average level detector (0.1 s),
    an attack/release envelope, threshold, ratio, soft knee and output gain. Threshold and output
    gain move in linear 50 ms ramps; attack, release, knee and ratio take effect at the next block.

    Each setter writes a target into an atomic; the audio thread takes the targets over at the
    start of a block. Before the first prepare the ramps jump.
*/
class QorCompressorRack final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00010300;
    enum Param { Threshold, Ratio, Attack, Release, Knee, OutputLevel, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    /** A linear ramp of doubles. A new target within the smallest normal double, or within the
        double epsilon times the larger magnitude, of the present one changes nothing; with a
        length of 0 the value jumps. */
    struct Ramp
    {
        double current = 0.0, target = 0.0, step = 0.0;
        int remaining = 0, length = 0;

        void setTarget (double value) noexcept;
        void jumpTo (double value) noexcept;
        double next() noexcept;
    };

    explicit QorCompressorRack (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The target of a parameter in the model's unit: dB, ratio, seconds, dB, linear gain. [any] */
    double getTarget (int index) const noexcept;

    // Detector states, for inspection between blocks.  // [audio]
    double getDetectorLevel() const noexcept { return detectorLevel; }
    double getEnvelopeLevel() const noexcept { return envelopeLevel; }

private:
    static_assert (std::atomic<double>::is_always_lock_free, "the audio thread must never wait for a target");
    std::array<std::atomic<double>, NumParams> targets;   // [any] written by setParameter

    // [audio] after prepare
    Ramp thresholdRamp, outputRamp;
    double detectorCoeff = 0.0, oneMinusDetectorCoeff = 0.0;  // exp(-10 / rate): a 0.1 s average
    double samplePeriod = 0.0;
    double detectorLevel = 0.0;
    double envelopeLevel = 0.0;
};
} // namespace qor

#pragma once

#include "effects/stomps/drive/QorDriveBase.h"
#include "effects/stomps/drive/QorDriveFuzz.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace qor
{
/**
    "Zulus": the boutique fuzz run at twice the chain rate, with 3 dB more at the output.

    Owns a complete fuzz model (its own 18-row table and defaults) and forwards Drive, Level and
    Tone to it; the fuzz's other rows keep their defaults. The fuzz is designed for the chain rate
    but runs on the 2x signal, so its whole voicing sounds an octave up and its glides settle in
    half the time. The fuzz is never prepared or reset: its state survives prepare. The
    oversampler's delay is not compensated.

    Replaces the engine of its base entirely. No lock on the audio path: the fuzz's controls are
    relaxed words that its own process glides to. A block longer than the prepared size runs in
    chunks of that size, so process never allocates.
*/
class QorZulusDrive final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0F00;
    enum Param { Drive, Level, Tone, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr float outputGain = 1.4125376f;   // +3 dB
    /** The oversampler's length before the first prepare. */
    static constexpr int initialBlockSize = 512;

    explicit QorZulusDrive (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    /** The twofold oversampler's delay plus the inner fuzz's, which runs at twice the rate. [any] */
    int getLatencySamples() const noexcept override { return latency; }
    void applyDrive (float) noexcept override {}

    /** The inner fuzz, for inspection. */
    const QorDriveFuzz& getFuzz() const noexcept { return fuzz; }
    /** The block length the oversampler is prepared for. */
    int getOversamplerLength() const noexcept { return oversamplerLength; }

private:
    QorDriveFuzz fuzz;
    juce::dsp::Oversampling<float> oversampler;
    int oversamplerLength = 0;
    int latency = 0;
};
} // namespace qor

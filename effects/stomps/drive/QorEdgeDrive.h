#pragma once

#include "common/dsp/ChannelResampler.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/drive/EdgeDriveCircuit.h"
#include "effects/stomps/drive/QorDriveBase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace qor
{
/**
    "Edgedrive": a high-gain overdrive computed as a discretised circuit at its own 96000 Hz.
    Two instances of the circuit differ in their fixed gain-pot position and make-up gain; Drive
    crossfades from the low-gain to the high-gain one, Tone moves both tone controls and Level
    scales the sum. A channel resampler takes each block to 96000 Hz and back, in pieces of a fixed
    length whatever the host's block size.

    Replaces the drive engine of its base entirely. The parameters are relaxed words, so the audio
    thread takes no lock; the buffers are sized in prepare. Level and Drive glide per sample at
    the circuit rate (the control glide, -60 dB in 40 ms), so turning them never clicks; the first
    block after prepare starts at the values as they stand.
*/
class QorEdgeDrive final : public QorDriveBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000B0C00;
    enum Param { Drive, Level, Tone, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr double circuitRate = 96000.0;

    explicit QorEdgeDrive (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]
    void applyDrive (float) noexcept override {}
    /** The round trip to the circuit rate and back (about 65 samples at 44.1 kHz), 0 when the
        chain runs at the circuit's own rate. */
    int getLatencySamples() const noexcept override { return latency; }

    float getDriveBlend() const noexcept { return driveBlend.load(); }   // [any]
    float getLevelGain() const noexcept { return levelGain.load(); }     // [any]
    float getCircuitTone() const noexcept { return lowGain.getTone(); }  // [any]
    /** Samples at the circuit rate in the last block processed. [audio] */
    int getLastCircuitSamples() const noexcept { return lastCircuitSamples; }
    bool isResampling() const noexcept { return resampler.isActive(); }

private:
    void runCircuits (float* block, int m) noexcept;

    static constexpr int resamplerTaps = 32;
    static constexpr int resamplerBlock = 256;   // device samples per converter call
    cmn::ChannelResampler resampler { circuitRate, resamplerTaps };
    EdgeDriveCircuit lowGain { 0.1f, 9.0f };
    EdgeDriveCircuit highGain { 0.9f, 3.0f };
    kit::RelaxedFloat driveBlend { 0.5f };
    kit::RelaxedFloat levelGain { 0.5f };
    juce::AudioBuffer<float> scratch;
    int lastCircuitSamples = 0;
    bool resamplerReady = false;
    // Audio-thread copies of Level and Drive as heard.
    float levelNow = 0.0f, blendNow = 0.0f;
    bool glidesStarted = false;
    float glideCoefficient = 0.0f;
    int latency = 0;
};
} // namespace qor

#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"
#include "effects/stomps/sim/WidenerDither.h"

#include <array>
#include <memory>

namespace qor
{
/**
    A double-tracker that thickens a stereo signal with two delayed copies of itself. Each
    channel is squeezed into a bounded range by a sine curve (scaled down by Headroom first),
    written into a delay line and summed with two voices: delayed copies whose delays (up to 4790
    samples) glide with a 1000-sample time constant, each with its own level and polarity. A
    delay more than 1000 samples away is not glided: the voice cross-fades from the old read
    position to the new one over 1024 samples instead of jumping there. An arcsine curve expands
    the sum again, and Out scales it (full gain from 50 on). The delays count samples.

    setParameter publishes six values by relaxed atomic exchange; process reads each once per
    block. The voices' gains, Headroom and Out glide per sample towards them (-60 dB in 40 ms),
    from where the first block finds them. The lines, glided delays, gains and dither generators
    persist for the model's life.
*/
class QorDblTrack final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00500700;
    enum Param { Dly1, Phs1, Lev1, Dly2, Phs2, Lev2, Headroom, Out, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 952;
    static constexpr int lineLength = 10000;
    static constexpr int halfSpan = 4800;        // write positions run 1..4800, each written twice
    static constexpr double maxDelay = 4790.0;   // samples
    static constexpr long double curveLimit = 1.2533141373154999L;   // sqrt (pi / 2)
    static constexpr std::int32_t rightSeed = 850010;

    explicit QorDblTrack (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The glided delay of voice 0 or 1 in samples. [audio] */
    double getVoiceDelay (int voice) const noexcept { return voiceDelay[(size_t) voice]; }

    /** The delay target for a normalised Dly value: n^4 x 4790 samples. */
    static double delayTarget (float n) noexcept;

private:
    // [any] the published values, exchanged whole by setParameter and read once per block.
    kit::RelaxedFloat headroomValue { 1.0f }, delay1Value, voice1Gain, delay2Value, voice2Gain, outValue;

    // [audio] left line then right line.
    std::unique_ptr<double[]> lines;
    int writePosition = 0;
    std::array<double, 2> voiceDelay { 9001.0, 9001.0 };   // beyond any delay until the first sample places it
    static constexpr int fadeLength = 1024;
    std::array<double, 2> fadeFromDelay {};   // the read position a voice fades out from
    std::array<int, 2> fadeLeft {};            // samples of that fade still to play
    // The gliding values: voice 1 and 2 gains, Headroom, Out (as published); set by the first block.
    std::array<float, 4> glidingNow {};
    bool glidesStarted = false;
    float glideCoefficient;
    std::array<WidenerDither, 2> dither { WidenerDither (0), WidenerDither (rightSeed) };
};
} // namespace qor

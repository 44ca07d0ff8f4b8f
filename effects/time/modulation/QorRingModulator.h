#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    Ring modulator: the input times a parabolic-sine carrier of 0 to about 4 kHz (the frequency
    follows the Frequency control to the fourth power), low-passed by a state-variable filter
    whose corner the Tone sets, mixed with the direct signal. Mono.

    Below a carrier of about 15.6 Hz the carrier is pulled towards a constant 1, so that at
    Frequency 0 the ring path passes the input unmodulated.
*/
class QorRingModulator final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00170000;
    enum Param { Direct, Ring, Tone, Frequency, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1024;
    static constexpr float toneBase = 0.0119934101f;  // low-pass g at Tone 0, about 84 Hz
    static constexpr float toneSpan = 0.687347472f;   // added at Tone 90, about 5 kHz
    static constexpr float rateScale = 0.181396499f;  // carrier: 0.5 * rateScale * 44100 Hz at full factor
    static constexpr double levelScale = 0.706268728;

    explicit QorRingModulator (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The carrier frequency in Hz once a Frequency value has settled. */
    static double carrierHzFor (float frequencyValue) noexcept;

    float getDirectTarget() const noexcept { return directTarget.load(); } // [any]
    float getRingTarget() const noexcept { return ringTarget.load(); }     // [any]

private:
    kit::RelaxedFloat toneTarget { 0.0f }, directTarget { 0.0f }, ringTarget { 0.0f }, frequencyTarget { 0.0f }; // [any]

    struct State
    {
        float ringInUse = 1.0f, frequencyInUse = 0.0f;
        float direct = 0, ring = 0, tone = 0, frequency = 0;
        std::uint32_t phase = 0;
        float bp = 0, lp = 0;
    } state; // [audio]
};
} // namespace qor

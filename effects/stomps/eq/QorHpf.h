#pragma once

#include "effects/model/QorEffectDsp.h"

#include <array>

namespace qor
{
/**
    The hidden DC blocker a chain may carry ahead of its other effects: a one-pole, one-zero
    high-pass with its pole fixed at 0.99987 (a corner near 0.91 Hz at 44100 Hz). Its one
    parameter, "HPF Fc", is stored and read back but does not move the pole. Mono.
*/
class QorHpf final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00500100;
    enum Param { Fc, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 952;
    /** The fixed pole, the float with bits 0x3F7FF77B. */
    static const float pole;

    explicit QorHpf (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

private:
    float x1 = 0.0f, y1 = 0.0f;   // [audio] previous input and output
};
} // namespace qor

#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>

namespace qor
{
/**
    "Booster": a stereo level stage. The lower half of "Gain" raises the level along a curve from
    silence to +3 dB, the upper half multiplies that by a linear boost of up to four times
    (+15 dB in all). The two gains are relaxed words read once per block; once prepared, the gains
    applied glide to them per sample (-60 dB in 40 ms) so that a turned knob does not zip.
*/
class QorGain final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00030000;
    enum Param { Gain, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorGain (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void prepare (int blockSize, double sampleRate) override;
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    float getLevelGain() const noexcept { return levelGain.load(); }   // [any]
    float getBoostGain() const noexcept { return boostGain.load(); }   // [any]

private:
    kit::RelaxedFloat levelGain { 0.0f }, boostGain { 0.0f };   // [any]
    // [audio] The gains applied now; before prepare the glide coefficient is 0 and they jump.
    float levelNow = 0.0f, boostNow = 0.0f, glideCoefficient = 0.0f;
};
} // namespace qor

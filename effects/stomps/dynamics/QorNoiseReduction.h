#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/stomps/dynamics/NoiseReducerCore.h"

#include <array>

namespace qor
{
/**
    "Noise Reducer": a stereo gain between a floor and unity keyed by the dry input, the
    player's signal as it enters the chain, so it opens and closes the same wherever it stands.
    "Sens" sets the floor and the opening level, "Mode" Soft or Hard the curve.
*/
class QorNoiseReduction final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x00020000;
    enum Param { Sens, Mode, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorNoiseReduction (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    float getFloorGain() const noexcept { return core.getFloorGain(); }   // [any]
    float getOpenScale() const noexcept { return core.getOpenScale(); }   // [any]

private:
    bool isHard() const noexcept { return getParamState (Mode) > 0.5f; }

    NoiseReducerCore core;
};
} // namespace qor

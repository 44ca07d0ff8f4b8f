#pragma once

#include "effects/model/QorEffectDsp.h"
#include "effects/model/kit/RelaxedValue.h"

#include <array>
#include <cstdint>

namespace qor
{
/**
    Tremolo: each channel's level is switched by a square gate, open for a duty the Spread sets
    (about 84 % of each turn at 0, half at 100), its edges softened by a one-pole (Edge). The
    right gate runs Spread half-turns behind the left one, so at Spread 100 the channels take
    turns. The closed gate leaves (1 - Depth)^2 of the level; outputs are limited to [-1, 1].
*/
class QorTremolo final : public QorEffectDsp
{
public:
    static constexpr std::int32_t kTypeId = 0x001F0000;
    enum Param { Rate, Depth, Spread, Level, Division, Edge, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    static constexpr int memoryBlockBytes = 1024;
    static constexpr float blockRate = 44100.0f;

    explicit QorTremolo (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void process (void* context, const float* const* in, float* const* out, int numSamples) noexcept override; // [audio]

    /** The gate rate in Hz that a Rate value selects. */
    static float rateHzFor (float value) noexcept;

    float getThreshold() const noexcept { return threshold.load(); }  // [any]
    float getEdgePole() const noexcept { return edgePole.load(); }    // [any]

private:
    kit::RelaxedFloat edgePole { 1.0f }, incrementTarget { 0.0f }, rightOffset { 0.0f }, threshold { 0.15625f }; // [any]
    kit::RelaxedFloat depthComplementTarget { 0.0f }, levelTarget { 0.0f };                                   // [any]

    struct State
    {
        float floorGain = 0, gateL = 0, gateR = 0;
        float increment = 0, depthComplement = 0, level = 0;
        std::uint32_t phase = 0;
    } state; // [audio]
};
} // namespace qor

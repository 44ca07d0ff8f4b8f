#pragma once

#include "effects/time/modulation/QorPhaserBase.h"

namespace qor
{
/** The two-stage vibe phaser: a fixed deep sweep of two all-pass stages without feedback, with
    speed (1 to 10 Hz), depth and a dry/wet mix whose middle gives 0.75 of each path. */
class QorPhaserUVibe final : public QorPhaserBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00150000;
    enum Param { Speed, Depth, Mix, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorPhaserUVibe (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

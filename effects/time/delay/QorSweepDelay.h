#pragma once

#include "effects/time/delay/QorEchoBase.h"

#include <array>

namespace qor
{
/** An echo whose time the envelope of the dry input pulls shorter, by up to 1113 samples: loud
    playing drops the echoes in time, and they drift back as it stops. */
class QorSweepDelay final : public QorEchoBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00280000;
    enum Param { Time, Feedback, Tone, Sensitivity, Mix, Spare, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorSweepDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

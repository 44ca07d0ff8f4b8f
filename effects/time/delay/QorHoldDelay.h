#pragma once

#include "effects/time/delay/QorHoldBase.h"

#include <array>

namespace qor
{
/** A delay of up to 8 s whose Hold switch makes the recorded loop repeat without decay while new
    input is still added on top. */
class QorHoldDelay final : public QorHoldBase
{
public:
    static constexpr std::int32_t kTypeId = 0x002F0000;
    enum Param { Time, Feedback, Tone, Mix, Hold, Spare, Level, Fade, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<HoldControl, NumParams> kControls {
        HoldControl::Time, HoldControl::Feedback, HoldControl::Tone, HoldControl::Mix,
        HoldControl::Hold, HoldControl::Spare, HoldControl::Level, HoldControl::Fade
    };

    explicit QorHoldDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

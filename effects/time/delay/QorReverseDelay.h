#pragma once

#include "effects/time/delay/QorHoldBase.h"

#include <array>

namespace qor
{
/** A reverse delay: plays the most recent half of the delay time backwards in gated chunks; Mix
    crossfades from dry alone (0) to wet alone (100), both at 0.75 in the middle. */
class QorReverseDelay final : public QorHoldBase
{
public:
    static constexpr std::int32_t kTypeId = 0x002A0000;
    enum Param { Time, Feedback, Tone, Mix, Spare, Level, Hold, Fade, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<HoldControl, NumParams> kControls {
        HoldControl::Time, HoldControl::Feedback, HoldControl::Tone, HoldControl::Mix,
        HoldControl::Spare, HoldControl::Level, HoldControl::Hold, HoldControl::Fade
    };

    explicit QorReverseDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

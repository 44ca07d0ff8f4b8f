#pragma once

#include "effects/time/delay/QorDelayBase.h"

#include <array>

namespace qor
{
/** A mono line whose left output carries the main tap at the set time and whose right output
    carries a second tap at Tap Ratio / 100 of it. */
class QorTwoTapDelay final : public QorDelayBase
{
public:
    static constexpr std::int32_t kTypeId = 0x002D0000;
    enum Param { Time, Feedback, Tone, Ducking, TapRatio, Mix, Spare, Level, DetectorCut, Release, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<DelayControl, NumParams> kControls {
        DelayControl::Time, DelayControl::Feedback, DelayControl::Tone, DelayControl::Ducking,
        DelayControl::TapRatio, DelayControl::Mix, DelayControl::Spare, DelayControl::Level,
        DelayControl::DetectorCut, DelayControl::Release
    };

    explicit QorTwoTapDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

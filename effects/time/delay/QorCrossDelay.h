#pragma once

#include "effects/time/delay/QorDelayBase.h"

#include <array>

namespace qor
{
/** A ping-pong delay: the filtered feedback of each side is written into the other side's ring
    channel, and the right output reads at half the time, so a left input returns on the right
    after D/2 and then crosses back and forth. */
class QorCrossDelay final : public QorDelayBase
{
public:
    static constexpr std::int32_t kTypeId = 0x002B0000;
    enum Param { Time, Feedback, Tone, Ducking, Mix, Spare, Level, DetectorCut, Release, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<DelayControl, NumParams> kControls {
        DelayControl::Time, DelayControl::Feedback, DelayControl::Tone, DelayControl::Ducking,
        DelayControl::Mix, DelayControl::Spare, DelayControl::Level, DelayControl::DetectorCut,
        DelayControl::Release
    };

    explicit QorCrossDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

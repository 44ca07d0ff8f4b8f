#pragma once

#include "effects/time/delay/QorDelayBase.h"

#include <array>

namespace qor
{
/** A stereo delay of two independent channels, each echoing at the set time through its own
    feedback and tone filter. */
class QorStereoDelay final : public QorDelayBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00290000;
    enum Param { Time, Feedback, Tone, Ducking, Mix, Spare, Level, DetectorCut, Release, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static constexpr std::array<DelayControl, NumParams> kControls {
        DelayControl::Time, DelayControl::Feedback, DelayControl::Tone, DelayControl::Ducking,
        DelayControl::Mix, DelayControl::Spare, DelayControl::Level, DelayControl::DetectorCut,
        DelayControl::Release
    };

    explicit QorStereoDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

#pragma once

#include "effects/time/modulation/QorChorusBase.h"

#include <array>

namespace qor
{
/**
    The chorus delay: a delay of up to 1.4 s set by its time control, lightly swept by its depth
    (at most about 24 ms), with feedback through the line and three output arrangements.
*/
class QorChorusDelay final : public QorChorusBase
{
public:
    static constexpr std::int32_t kTypeId = 0x001D0000;
    enum Param { Speed, Depth, Feedback, Time, Output, Mix, Spare, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static const Voicing kVoicing;

    explicit QorChorusDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/time/modulation/QorChorusBase.h"

#include <array>

namespace qor
{
/**
    The flanger: a cubed sweep over 0.5 to 16 ms with strong feedback; its sync control restarts
    the sweep at the phase control's point of the cycle.
*/
class QorChorusFlanger final : public QorChorusBase
{
public:
    static constexpr std::int32_t kTypeId = 0x001E0000;
    enum Param { Speed, Depth, Feedback, Manual, Phase, Mix, Sync, Spare, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static const Voicing kVoicing;

    explicit QorChorusFlanger (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

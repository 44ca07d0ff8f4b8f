#pragma once

#include "effects/time/modulation/QorChorusBase.h"

#include <array>

namespace qor
{
/**
    The stereo chorus: a long sweep (12 to 24 ms) whose wet signal is added on the left and
    subtracted on the right, with depth, manual position and mix controls.
*/
class QorChorusStereo final : public QorChorusBase
{
public:
    static constexpr std::int32_t kTypeId = 0x001A0000;
    enum Param { Speed, Depth, Manual, Mix, Spare, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static const Voicing kVoicing;

    explicit QorChorusStereo (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

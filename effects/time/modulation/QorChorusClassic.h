#pragma once

#include "effects/time/modulation/QorChorusBase.h"

#include <array>

namespace qor
{
/**
    The classic chorus: a short sweep (1.6 to 5.6 ms) through a darker input filter. Its manual
    share freezes the sweep at the manual position as it rises; its output selects dry and wet
    on both sides at -3 dB each, dry left with wet right, or wet on both sides.
*/
class QorChorusClassic final : public QorChorusBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00190000;
    enum Param { Speed, ManualShare, Manual, Output, Spare, SweepSmoothing, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;
    static const Voicing kVoicing;

    explicit QorChorusClassic (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

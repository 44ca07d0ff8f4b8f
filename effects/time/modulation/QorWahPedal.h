#pragma once

#include "effects/model/QorPedalState.h"
#include "effects/time/modulation/QorWahBase.h"

namespace qor
{
/** The pedal wah: the wah engine swept by its pedal entry alone (the envelope follower stays
    off). Heel and toe set the two ends of the sweep: about 300 to 500 Hz at the heel and 1.03 to
    3 kHz at the toe. The "Wah Pedal" controller reaches the pedal entry. */
class QorWahPedal final : public QorWahBase
{
public:
    static constexpr std::int32_t kTypeId = QorPedalState::wahPedalTypeId;
    enum Param { Heel, Toe, Pedal };
    static const std::array<ParamDesc, NumParams> kParams;
    static const WahImage kImage;

    explicit QorWahPedal (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

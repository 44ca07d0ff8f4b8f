#pragma once

#include "effects/time/modulation/QorWahBase.h"

namespace qor
{
/** The auto-wah: the wah engine swept by the envelope of its input. Sensitivity scales the
    detector, Direction 1 starts at the toe and sweeps down as the envelope rises, Response sets
    the follower's time constant from about 14.5 ms to 580 ms. The voicing also sets the sweep's
    ends, about 400 Hz to 2.06 kHz (voicing 0) or 393 Hz to 2.16 kHz (voicing 1). */
class QorWahAuto final : public QorWahBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00090000;
    enum Param { Sensitivity, Direction, Response };
    static const std::array<ParamDesc, NumParams> kParams;
    static const WahImage kImage;

    explicit QorWahAuto (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void applyVoicing() override;                           // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/time/delay/QorEchoBase.h"

#include <array>

namespace qor
{
/** A warm echo: the delay only glides, nothing modulates it; the DC blocker sits at 10 Hz. */
class QorAnalogDelay final : public QorEchoBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00250000;
    enum Param { Time, Feedback, Tone, Mix, Spare, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorAnalogDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

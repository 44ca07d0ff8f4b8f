#pragma once

#include "effects/time/delay/QorEchoBase.h"

#include <array>

namespace qor
{
/** "ModDly": a digital delay whose time a triangle LFO at the "Speed" rate swings by 133.5 samples
    either way, for chorus and flanger sounds at short times. */
class QorModDelay final : public QorEchoBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00270000;
    enum Param { Time, Feedback, Tone, Speed, Mix, Spare, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorModDelay (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]

private:
    /** Speed: the LFO rate from the speed table by the rounded, clamped value. */
    void setSpeed (float value) noexcept;
};
} // namespace qor

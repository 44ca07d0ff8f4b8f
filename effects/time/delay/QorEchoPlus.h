#pragma once

#include "effects/time/delay/QorEchoBase.h"

#include <array>

namespace qor
{
/** A tape-like echo: a slow 0.046 Hz triangle swings the delay by 620 samples either way, and Low
    Cut thins the echoes between 1 Hz and 1 kHz. */
class QorEchoPlus final : public QorEchoBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00260000;
    enum Param { Time, Feedback, Tone, LowCut, Mix, Spare, Level, NumParams };
    static const std::array<ParamDesc, NumParams> kParams;

    explicit QorEchoPlus (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]

private:
    /** Low Cut: the DC blocker's pole from the normalised value, 1 Hz at 0 to 1000 Hz at 1. */
    void setLowCut (int index) noexcept;
};
} // namespace qor

#pragma once

#include "effects/time/modulation/QorTalkBase.h"

namespace qor
{
/** The envelope filter: a resonant two-pole low-pass on each channel (left on filter 3, right on
    filter 4) that sweeps from about 84 Hz to 5 kHz with the player's attack. Resonance sets the
    damping; the manual position is squared here and again in the sweep, so the rest position is
    Position^4. */
class QorFiltron final : public QorTalkBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00220000;
    static const std::array<ParamDesc, NumParams> kParams;
    static const TalkImage kImage;

    explicit QorFiltron (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
    void applyPosition() override;                          // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A clean, early break-up voice; its image and bass table are shared with QorAmpFourteenRed. */
class QorAmpFdDeluxe final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0300;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpFdDeluxe (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

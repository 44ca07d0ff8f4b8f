#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A high-gain voice; image and bass table shared with QorAmpPvNum. */
class QorAmpMsJCM2000 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0F00;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMsJCM2000 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

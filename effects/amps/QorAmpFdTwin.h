#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A loud clean voice with a stiff power section and negative feedback. */
class QorAmpFdTwin final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0400;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpFdTwin (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

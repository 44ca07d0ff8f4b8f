#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A high-gain lead voice (coarse bass table). */
class QorAmpSlo100 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D1200;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpSlo100 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A low-gain crunch voice (coarse bass table). */
class QorAmpMsJTM45 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0A00;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMsJTM45 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A clean voice whose Presence control cuts. */
class QorAmpVxAc30 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0800;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpVxAc30 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

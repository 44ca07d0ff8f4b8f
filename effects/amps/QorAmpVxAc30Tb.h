#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A clean, bright voice whose Presence control cuts, with a linear Middle taper. */
class QorAmpVxAc30Tb final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0900;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpVxAc30Tb (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

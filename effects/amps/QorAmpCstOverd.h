#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A high-gain voice sharing its bass table with QorAmpFdTwin. */
class QorAmpCstOverd final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0200;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpCstOverd (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A crunch-to-lead voice sharing its bass table with QorAmpMsPlexi. */
class QorAmpMsJCM800 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0C00;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMsJCM800 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

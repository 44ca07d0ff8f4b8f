#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A crunch voice sharing its bass table with QorAmpMsJCM800. */
class QorAmpMsPlexi final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0B00;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMsPlexi (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

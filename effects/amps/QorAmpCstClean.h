#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "JcClean": the clean reference voice of the amp family (fine bass table). */
class QorAmpCstClean final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0100;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpCstClean (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

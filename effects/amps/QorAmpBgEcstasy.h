#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A crunch voice with a tone stack designed from its network components. */
class QorAmpBgEcstasy final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D1300;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpBgEcstasy (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

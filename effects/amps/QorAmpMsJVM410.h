#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A high-gain voice with a tone stack designed from its network components. */
class QorAmpMsJVM410 final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D1000;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMsJVM410 (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "Comet": a high-gain voice with a circuit tone stack. */
class QorAmpComet final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0300;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpComet (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

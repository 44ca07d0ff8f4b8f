#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "Mega Black": a high-gain voice with a circuit tone stack. */
class QorAmpMegaBlackface final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0C00;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpMegaBlackface (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "PvNum": a high-gain voice with a circuit tone stack. */
class QorAmpPvNum final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0200;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpPvNum (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

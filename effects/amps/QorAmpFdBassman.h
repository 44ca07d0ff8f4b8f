#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** A clean voice with a deep bass range; its bass table clamps to the knob range. */
class QorAmpFdBassman final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0500;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpFdBassman (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

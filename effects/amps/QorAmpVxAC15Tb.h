#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** The top-boost channel of the class-A fifteen-watt voice. */
class QorAmpVxAC15Tb final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0700;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpVxAC15Tb (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

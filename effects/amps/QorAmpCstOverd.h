#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** The overdrive channel of the same combo: high preamp gain, clean power section. */
class QorAmpCstOverd final : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000D0200;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpCstOverd (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

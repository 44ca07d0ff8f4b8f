#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "FourteenB": the blue channel of "Fourteen Cali". */
class QorAmpFourteenBlue : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0600;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpFourteenBlue (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

#pragma once

#include "effects/amps/QorAmpModelBase.h"

namespace qor
{
/** "FourteenR": the red channel of "Fourteen Cali". */
class QorAmpFourteenRed : public QorAmpModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x000E0700;
    static const std::array<ParamDesc, kNumParams> kParams;

    explicit QorAmpFourteenRed (double sampleRate);

    std::int32_t getTypeId() const noexcept override { return kTypeId; }
    void setParameter (int index, float value) override;   // [chain-update]
};
} // namespace qor

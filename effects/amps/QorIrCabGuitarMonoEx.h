#pragma once

#include "effects/amps/QorIrCabExBase.h"

namespace qor
{
/** The "Guitar IRs Cab HD": 12 cabinets × 4 microphones × 3 positions × 3 distances. */
class QorIrCabGuitarMonoEx final : public QorIrCabExBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00120100;
    inline static const auto& kIrTable = irtables::kHd;

    explicit QorIrCabGuitarMonoEx (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

#pragma once

#include "effects/amps/QorIrCabBase.h"

namespace qor
{
/** The "Guitar IRs Cab": 18 guitar cabinets × 3 positions × 3 distances. */
class QorIrCabGuitarMono final : public QorIrCabBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00120000;
    inline static const auto& kIrTable = irtables::kGuitar;

    explicit QorIrCabGuitarMono (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

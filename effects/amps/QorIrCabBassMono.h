#pragma once

#include "effects/amps/QorIrCabBase.h"

namespace qor
{
/** The built-in bass cabinet: 5 cabinets × 3 positions × 3 distances. */
class QorIrCabBassMono final : public QorIrCabBase
{
public:
    static constexpr std::int32_t kTypeId = 0x00130000;
    inline static const auto& kIrTable = irtables::kBass;

    explicit QorIrCabBassMono (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor

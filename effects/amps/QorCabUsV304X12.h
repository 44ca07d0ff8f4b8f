#pragma once

#include "effects/amps/QorCabModelBase.h"

namespace qor
{
/** Cabinet filter model UsV304X12 (cabinet simulator selector 11). */
class QorCabUsV304X12 final : public QorCabModelBase
{
public:
    static constexpr std::int32_t kTypeId = 0x11D;

    explicit QorCabUsV304X12 (double sampleRate);
    std::int32_t getTypeId() const noexcept override { return kTypeId; }
};
} // namespace qor
